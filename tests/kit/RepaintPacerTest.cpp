#include "tests/kit/KitTestSupport.h"

#include "kit/FrameworkTimerThread.h"
#include "kit/RepaintPacer.h"
#include "kit/WindowClock.h"

// The pacer paints the windows when something in them changed, in place of the framework's frame
// timer of each window. A window on a real (virtual) X display: the suite's name ends in "Gui", it
// runs under xvfb-run and skips itself without a display.

using namespace zapling::test;

namespace
{
/** A top-level window that counts its paints. */
struct CountingWindow final : juce::Component
{
    CountingWindow()
    {
        setOpaque (true);
        setBounds (40, 40, 200, 120);
    }

    void paint (juce::Graphics& g) override
    {
        ++paints;
        g.fillAll (colour);
    }

    int paints = 0;
    juce::Colour colour { juce::Colours::darkgrey };
};

std::vector<std::optional<double>> refreshRates()
{
    std::vector<std::optional<double>> rates;

    for (const auto& display : juce::Desktop::getInstance().getDisplays().displays)
        rates.push_back (display.verticalFrequencyHz);

    return rates;
}

class RepaintPacerGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no X display (DISPLAY is unset)";

        keepGoingAfterXErrors();
    }
};
} // namespace

TEST_F (RepaintPacerGui, AWindowRunsNoFrameTimerAndIsPaintedWhenItChanges)
{
    const auto ratesBefore = refreshRates();
    ASSERT_FALSE (ratesBefore.empty());
    const int timersBefore = orbel::FrameworkTimerThread::countRunningTimers();

    {
        orbel::RepaintPacer::Use use;
        auto& pacer = orbel::RepaintPacer::getInstance();
        EXPECT_TRUE (pacer.isInUse());
        EXPECT_TRUE (pacer.isLooking());

        for (const auto& rate : refreshRates())
            EXPECT_EQ (rate, orbel::RepaintPacer::hiddenRefreshHz) << "no window starts a frame timer";

        CountingWindow window;
        window.addToDesktop (0);
        window.setVisible (true);

        // Shown, it is painted (at the pacer's next look at the latest) ...
        ASSERT_TRUE (pumpUntil ([&] { return window.paints > 0; }, 10000));
        EXPECT_NE (window.getCachedComponentImage(), nullptr) << "the pacer watches the window";

        // ... and runs no frame timer: no timer of the framework's came with it.
        EXPECT_EQ (orbel::FrameworkTimerThread::countRunningTimers(), timersBefore);

        // A change asked for is painted, and soon: within the frames that follow the request,
        // before the pacer's next look.
        const int paints = window.paints;
        window.colour = juce::Colours::orange;
        window.repaint();
        EXPECT_TRUE (pacer.isFrameDue());
        ASSERT_TRUE (pumpUntil ([&] { return window.paints > paints; }, 10000));

        // Once the requests stop, so do the frames; a look with nothing changed paints nothing.
        ASSERT_TRUE (pumpUntil ([&] { return ! pacer.isFrameDue(); }, 10000));
        const int settled = window.paints;
        pacer.paintNow();
        EXPECT_EQ (window.paints, settled);

        // An area only the window system asked for (one uncovered by another window) waits for no
        // component: the pacer's look paints it (once the window system has taken the last
        // picture, which the look waits for).
        window.getPeer()->repaint ({ 0, 0, 20, 20 });
        EXPECT_FALSE (pacer.isFrameDue()) << "no component asked";
        EXPECT_TRUE (pumpUntil ([&] {
            pacer.paintNow();
            return window.paints > settled;
        }, 10000));
    }

    // Out of use, the displays' refresh rates are what the framework found.
    EXPECT_EQ (refreshRates(), ratesBefore);
    EXPECT_FALSE (orbel::RepaintPacer::getInstance().isInUse());
    EXPECT_FALSE (orbel::RepaintPacer::getInstance().isLooking());
}
