/*
 * Exercises the about box inside a plain parent component: its layout, its opening and closing,
 * and the speech bubble that repeated logo presses bring up. Mouse presses are passed straight to
 * mouseDown, and the results are read back through visibility, bounds, text and change messages.
 * The argument of show() sets how many presses outside the logo strip it takes to close the box.
 * Presses on the strip are counted separately, and that count decides when the bubble appears and
 * what it says.
 */
#include "tests/kit/KitTestSupport.h"

#include "kit/AboutWindow.h"
#include "kit/OrbelLookAndFeel.h"

#include "TestEnvironment.h"

#include <regex>

using namespace zapling::test;

namespace
{
// The plug-in window's design size.
constexpr int windowWidth = 750;
constexpr int windowHeight = 452;

class AboutWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { redirectUserFolders(); }

    // addChildComponent adds the box without showing it, so it stays hidden until a test calls
    // show(). It fills the window from 0, 0, which makes box and window coordinates the same.
    AboutWindowTest()
    {
        window.setLookAndFeel (&lookAndFeel);
        window.setSize (windowWidth, windowHeight);
        window.addChildComponent (about);
        about.setBounds (window.getLocalBounds());
    }

    ~AboutWindowTest() override { window.setLookAndFeel (nullptr); }

    juce::Rectangle<int> panel() const { return about.getPanelBounds(); }

    void pressAt (int x, int y) { about.mouseDown (mouseEventAt (about, x, y)); }
    // 30 below the panel's top lies well inside the logo strip, which covers 11 to 59.
    void pressLogo() { pressAt (panel().getCentreX(), panel().getY() + 30); }
    // The panel's corner is at 255, 76 in the design size, so 5, 5 is clear of it.
    void pressOutside() { pressAt (5, 5); }
    void pressLogoTimes (int n)
    {
        for (int i = 0; i < n; ++i)
            pressLogo();
    }

    // Members are destroyed in reverse order: the box goes first, then its parent, and the
    // look-and-feel outlives both.
    orbel::OrbelLookAndFeel lookAndFeel;
    juce::Component window;
    AboutWindow about;
};

//==============================================================================
TEST_F (AboutWindowTest, ThePanelIsCentredAndItsContentLaidOutDownIt)
{
    about.show (1);
    const auto X = (windowWidth - 240) / 2;
    const auto Y = (windowHeight - 300) / 2;
    EXPECT_EQ (panel(), juce::Rectangle<int> (X, Y, 240, 300));

    struct Row
    {
        AboutWindow::LabelId id;
        int y, height;
        float fontHeight;
        bool bold;
    };

    // The y values count from the panel's top. Each name starts 16 below its heading although rows
    // are 22 high, so the pairs overlap by 6; the footer ends at 256 + 42 = 298, just inside the
    // panel's 300.
    const Row rows[] = {
        { AboutWindow::productNameLabel, 73, 20, 16.0f, true },
        { AboutWindow::versionLabel, 93, 20, 12.0f, false },
        { AboutWindow::creditHeading1, 125, 22, 14.0f, true },
        { AboutWindow::creditName1, 141, 22, 14.0f, false },
        { AboutWindow::creditHeading2, 170, 22, 14.0f, true },
        { AboutWindow::creditName2, 186, 22, 14.0f, false },
        { AboutWindow::creditHeading3, 215, 22, 14.0f, true },
        { AboutWindow::creditName3, 231, 22, 14.0f, false },
        { AboutWindow::legalFooterLabel, 256, 42, 14.0f, false },
    };

    for (const auto& row : rows)
    {
        const auto& label = about.getLabel (row.id);
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (X, Y + row.y, 240, row.height)) << row.id;
        EXPECT_EQ (label.getFont().getHeight(), row.fontHeight) << row.id;
        EXPECT_EQ (label.getFont().isBold(), row.bold) << row.id;
        EXPECT_TRUE (label.isVisible()) << row.id;
        EXPECT_FALSE (label.getText().isEmpty()) << row.id;
        EXPECT_TRUE (label.getJustificationType() == juce::Justification::centred) << row.id;
        // Presses on a label reach the about box.
        EXPECT_EQ (about.getComponentAt (label.getBounds().getCentre()), &about) << row.id;
    }

    EXPECT_EQ (about.getLabel (AboutWindow::productNameLabel).getText(), "Zapling");
    EXPECT_TRUE (std::regex_match (about.getLabel (AboutWindow::versionLabel).getText().toStdString(),
                                   std::regex (R"(Version 1\.8\.0 \(build [a-z0-9_-]+\))")));
    EXPECT_EQ (about.getLabel (AboutWindow::legalFooterLabel).getText().containsChar ('\n'), true);

    // The square logo fills the 48-high strip, centred across the panel, drawn in the label colour.
    const auto* logo = about.getLogo();
    ASSERT_NE (logo, nullptr);
    // The drawable keeps its own coordinates, so its transform is applied to get its place in the
    // box. A 48-wide square centred in 240 starts at (240 - 48) / 2 = 96.
    const auto logoArea = logo->getDrawableBounds().transformedBy (logo->getTransform());
    EXPECT_NEAR (logoArea.getX(), X + 96.0f, 0.5f);
    EXPECT_NEAR (logoArea.getY(), Y + 11.0f, 0.5f);
    EXPECT_NEAR (logoArea.getHeight(), 48.0f, 0.5f);

    const auto image = snapshotOf (about);
    EXPECT_TRUE (pixelIs (image, X + 120, Y + 13, juce::Colour (0xff202020), 40)); // the top of the ring
    EXPECT_TRUE (pixelIs (image, X + 5, Y + 150, juce::Colour (0xf2d2d2d2)));      // the panel
    EXPECT_EQ (image.getPixelAt (X - 3, Y + 150).getAlpha(), 0);                    // the rest is clear
}

TEST_F (AboutWindowTest, ResizingReCentresThePanelAndRebuildsTheLogoAndLabels)
{
    about.show (1);
    const auto* firstLogo = about.getLogo();

    // Twice the design size leaves the panel at 240 by 300 and only moves it: (1500 - 240) / 2 =
    // 630 and (904 - 300) / 2 = 302. The name label follows at 302 + 73 = 375, and the bubble sits
    // 15 in and 78 down.
    about.setSize (1500, 904);
    EXPECT_EQ (panel(), juce::Rectangle<int> (630, 302, 240, 300));
    EXPECT_EQ (about.getLabel (AboutWindow::productNameLabel).getBounds(), juce::Rectangle<int> (630, 375, 240, 20));
    // The old pointer is only compared, as the resize replaces the drawable it referred to.
    EXPECT_NE (about.getLogo(), firstLogo);
    EXPECT_EQ (about.getBubble().getBounds(), juce::Rectangle<int> (645, 380, 210, 38));
}

TEST_F (AboutWindowTest, PressesOutsideTheLogoStripCloseItAndPressesOnTheStripNever)
{
    const auto X = (windowWidth - 240) / 2;
    const auto Y = (windowHeight - 300) / 2;

    // The strip's limits are inclusive: x = X + 240 still counts, although the panel's last pixel
    // column is X + 239. A press lower down on the panel, such as Y + 200, closes the box just
    // like one beside it.
    struct Case
    {
        int x, y;
        bool onStrip;
    };

    // The strip runs across the panel's full width, from just below 10 to 59 under its top.
    const Case cases[] = {
        { X + 120, Y + 11, true },  { X + 120, Y + 59, true }, { X, Y + 30, true },  { X + 240, Y + 30, true },
        { X + 120, Y + 10, false }, { X + 120, Y + 60, false }, { X - 1, Y + 30, false }, { X + 241, Y + 30, false },
        { X + 120, Y + 200, false }, { 3, 3, false },
    };

    for (const auto& c : cases)
    {
        // Reopening for each case restores the allowance of one outside press, whether or not the
        // last case closed the box.
        about.show (1);
        ASSERT_TRUE (about.isVisible());

        pressAt (c.x, c.y);
        EXPECT_EQ (about.isVisible(), c.onStrip) << c.x - X << ", " << c.y - Y;
    }

    // Opened with 1, a whole run of logo presses leaves it open; with 2 the second outside press closes it.
    about.show (1);
    pressLogoTimes (50);
    EXPECT_TRUE (about.isVisible());

    about.show (2);
    pressOutside();
    EXPECT_TRUE (about.isVisible());
    pressOutside();
    EXPECT_FALSE (about.isVisible());
    // Closing takes effect at once, with no fade to wait for.
    EXPECT_EQ (about.getAlpha(), 0.0f);
}

TEST_F (AboutWindowTest, TheOpeningFadesInQuickly)
{
    about.show (1);
    EXPECT_TRUE (about.isVisible());
    // The box is visible before it is opaque, so full alpha has to be waited for instead of read
    // straight after show().
    EXPECT_LT (about.getAlpha(), 1.0f);
    EXPECT_TRUE (pumpUntil ([&] { return about.getAlpha() == 1.0f; }, 1000));
}

TEST_F (AboutWindowTest, LogoPressesRevealTheBubbleAtTheFourthAndChangeItsTextAtFixedCounts)
{
    about.show (1);
    auto& bubble = about.getBubble();
    ChangeCounter changes (bubble);

    pressLogoTimes (3);
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_EQ (changes.delivered(), 0);

    pressLogo(); // 4
    EXPECT_TRUE (bubble.isVisible());
    EXPECT_EQ (changes.delivered(), 1);
    EXPECT_EQ (bubble.text, AboutWindow::bubbleTexts[0]);

    struct Step
    {
        int press;
        int text;
    };

    int pressed = 4;

    // The steps mostly pair the last press of one text with the first of the next: 5 and 6, 7 and
    // 8, 37 and 38, 41 and 42. The press numbers are running totals, so going from 10 to 37 adds
    // 27 presses; 60 shows that the last text stays.
    for (const auto step : { Step { 5, 0 }, Step { 6, 1 }, Step { 7, 1 }, Step { 8, 2 }, Step { 10, 3 },
                             Step { 37, 3 }, Step { 38, 4 }, Step { 41, 4 }, Step { 42, 5 }, Step { 60, 5 } })
    {
        pressLogoTimes (step.press - pressed);
        pressed = step.press;

        EXPECT_EQ (bubble.text, AboutWindow::bubbleTexts[(size_t) step.text]) << step.press;
    }

    EXPECT_TRUE (about.isVisible());
    // Still the single message from the fourth press: a new text in a bubble already showing sends
    // none.
    EXPECT_EQ (changes.delivered(), 1);
}

TEST_F (AboutWindowTest, APressOnTheBubbleDismissesItOnceAndDoesNotCountTowardsClosing)
{
    about.show (1);
    auto& bubble = about.getBubble();
    pressLogoTimes (4);
    ASSERT_TRUE (bubble.isVisible());
    ChangeCounter changes (bubble);

    // The framework gives the press to the bubble, then to the about box as its mouse listener.
    const auto onBubble = mouseEventAt (about, bubble.getBounds().getCentre().toFloat(), &bubble);
    // The bubble's centre lies below the logo strip, where a press would normally close a box
    // opened with 1. The box staying open shows that it tells this event apart by the component it
    // came from.
    bubble.mouseDown (onBubble);
    about.mouseDown (onBubble);

    EXPECT_FALSE (bubble.isVisible());
    EXPECT_EQ (changes.delivered(), 1);
    EXPECT_TRUE (about.isVisible());
}

TEST_F (AboutWindowTest, ReopeningHidesTheBubbleAndCountsLogoPressesFromZero)
{
    about.show (1);
    auto& bubble = about.getBubble();
    pressLogoTimes (6);
    ASSERT_TRUE (bubble.isVisible());
    ASSERT_EQ (bubble.text, AboutWindow::bubbleTexts[1]);

    pressOutside();
    ASSERT_FALSE (about.isVisible());

    about.show (1);
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_EQ (bubble.text, AboutWindow::bubbleTexts[0]);

    // Six presses were made before closing, yet the bubble again waits for the fourth, so the
    // earlier presses do not carry over.
    pressLogoTimes (3);
    EXPECT_FALSE (bubble.isVisible());
    pressLogo();
    EXPECT_TRUE (bubble.isVisible());
}
} // namespace
