#include "kit/RepaintPacer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace orbel
{

namespace
{
RepaintPacer* instance = nullptr; // message thread

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}
} // namespace

//==============================================================================
/** Sits in a top-level component's place for a cached picture of it, and only listens: every
    repaint asked for in the component or in any component inside it passes here on its way to
    the window. The framework never asks a window's top-level component to paint through it;
    should the component be put inside another one, it paints as it would without. */
class RepaintPacer::Watch final : public juce::CachedComponentImage
{
public:
    explicit Watch (juce::Component& c) : owner (c) {}

    void paint (juce::Graphics& g) override { owner.paintEntireComponent (g, false); }
    bool invalidateAll() override { return requested(); }
    bool invalidate (const juce::Rectangle<int>&) override { return requested(); }
    void releaseResources() override {}

private:
    static bool requested()
    {
        if (auto* pacer = RepaintPacer::getInstanceWithoutCreating())
            pacer->requestFrame();

        return true; // the repaint goes on to the window as before
    }

    juce::Component& owner;
};

//==============================================================================
RepaintPacer::RepaintPacer() = default;

RepaintPacer::~RepaintPacer()
{
    if (auto* clock = WindowClock::getInstanceWithoutCreating())
        clock->removeListener (*this);

    instance = nullptr;
}

RepaintPacer& RepaintPacer::getInstance()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (instance == nullptr)
        instance = new RepaintPacer(); // deleted with the framework's other objects at its shutdown

    return *instance;
}

RepaintPacer* RepaintPacer::getInstanceWithoutCreating() noexcept
{
    return instance;
}

RepaintPacer::Use::Use()
{
    RepaintPacer::getInstance().addUser();
}

RepaintPacer::Use::~Use()
{
    if (auto* pacer = RepaintPacer::getInstanceWithoutCreating())
        pacer->removeUser();
}

void RepaintPacer::addUser()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (users++ == 0)
    {
        hideRefreshRates();
        WindowClock::getInstance().addListener (*this, lookPeriodMs);
    }
}

void RepaintPacer::removeUser()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (--users > 0)
        return;

    users = 0;
    frameTimer.stop();

    if (auto* clock = WindowClock::getInstanceWithoutCreating())
        clock->removeListener (*this);

    restoreRefreshRates();
}

//==============================================================================
void RepaintPacer::hideRefreshRates()
{
    // The framework's displays are its own, read by every window it makes (and again whenever a
    // window's bounds change): writing them here is how the windows' frame timers are kept off.
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());

    for (auto& display : displays.displays)
    {
        if (display.verticalFrequencyHz == hiddenRefreshHz)
            continue;

        // A display change brings the rates back: they are kept again, the newest one counting.
        const auto area = display.totalArea;
        hiddenRates.erase (std::remove_if (hiddenRates.begin(), hiddenRates.end(), [area] (const auto& r) { return r.first == area; }),
                           hiddenRates.end());
        hiddenRates.emplace_back (area, display.verticalFrequencyHz);

        if (display.isMain)
        {
            // As the framework rounds it; a display that states none counts as the framework's
            // fallback.
            const auto hz = juce::roundToInt (display.verticalFrequencyHz.value_or (0.0));
            framePeriodMs = 1000 / (hz > 0 ? hz : fallbackRefreshHz);
        }

        display.verticalFrequencyHz = hiddenRefreshHz;
    }
}

void RepaintPacer::restoreRefreshRates()
{
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());

    for (auto& display : displays.displays)
    {
        if (display.verticalFrequencyHz != hiddenRefreshHz)
            continue;

        const auto kept = std::find_if (hiddenRates.begin(), hiddenRates.end(),
                                        [&display] (const auto& r) { return r.first == display.totalArea; });
        display.verticalFrequencyHz = kept != hiddenRates.end() ? kept->second : std::optional<double>();
    }

    hiddenRates.clear();
}

//==============================================================================
void RepaintPacer::watch (juce::Component& component)
{
    // A component with a cached picture of its own keeps it (the framework's windows have none).
    if (component.getCachedComponentImage() == nullptr)
        component.setCachedComponentImage (new Watch (component));
}

void RepaintPacer::paintNow()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Out of use, the windows' own frame timers paint.
    if (users == 0)
        return;

    hideRefreshRates();

    // A frame is a look that paints what components asked for; a look with no such request (the
    // clock's, before a window's tick moves anything) holds back no frame after it.
    if (std::exchange (requestedSinceLastFrame, false))
        lastPaintMs = now();

    bool picturesOnTheirWay = false;

    for (int i = 0; i < juce::ComponentPeer::getNumPeers(); ++i)
    {
        auto* peer = juce::ComponentPeer::getPeer (i);

        if (peer == nullptr)
            continue;

        watch (peer->getComponent());

        // What the framework's frame timer does: the pictures the window system has taken are
        // counted off, then whatever is pending is painted (unless the last picture is still on
        // its way, in which case it waits for a later frame).
        auto* windowSystem = juce::XWindowSystem::getInstance();
        const auto window = (::Window) peer->getNativeHandle();
        windowSystem->processPendingPaintsForWindow (window);
        peer->performAnyPendingRepaintsNow();
        picturesOnTheirWay = picturesOnTheirWay || windowSystem->getNumPaintsPendingForWindow (window) > 0;
    }

    if (picturesOnTheirWay)
        requestFrame();
}

bool RepaintPacer::isLooking() const
{
    auto* clock = WindowClock::getInstanceWithoutCreating();
    return clock != nullptr && clock->getPeriodOf (*this) == lookPeriodMs;
}

void RepaintPacer::windowClockTick()
{
    paintNow();
}

void RepaintPacer::requestFrame()
{
    if (users == 0)
        return;

    lastRequestMs = now();
    requestedSinceLastFrame = true;

    if (! frameTimer.isRunning())
        frameTimer.start (juce::jmax (0, (int) std::ceil (lastPaintMs + framePeriodMs - lastRequestMs)));
}

void RepaintPacer::frameDue()
{
    paintNow();

    // Frames go on while requests come in, and a little longer.
    if (! frameTimer.isRunning() && users > 0 && now() - lastRequestMs < lingerMs)
        frameTimer.start (framePeriodMs);
}

} // namespace orbel
