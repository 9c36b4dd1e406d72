/*
 * Checks the small decorative and clickable components in two ways: by painting them into an image
 * and probing or counting its pixels, and by calling their mouse handlers directly or asking a
 * parent which component lies at a point. Sizes are set before each snapshot because the probe
 * coordinates are worked out from them. The bubble tests also hang the bubble under an owner that
 * carries the fixture's look-and-feel, and run the message loop so that fades and change messages
 * can take effect.
 */
#include "tests/kit/KitTestSupport.h"

#include "kit/Link.h"
#include "kit/OrbelBubble.h"
#include "kit/OrbelLabel.h"
#include "kit/OrbelLookAndFeel.h"
#include "kit/OrbelTopBox.h"
#include "kit/OrbelTopNotificationAmount.h"
#include "kit/RoundedBox.h"

#include "TestEnvironment.h"

using namespace zapling::test;

namespace
{
class SmallPanelsTest : public ::testing::Test
{
protected:
    // GoogleTest runs this once before it constructs the first fixture, so the folders are already
    // redirected when the look-and-feel member is created.
    static void SetUpTestSuite() { redirectUserFolders(); }

    orbel::OrbelLookAndFeel lookAndFeel;
};

// Asks the predicate about each pixel in turn; an image without pixels gives 0.
int countPixels (const juce::Image& image, const std::function<bool (juce::Colour)>& matches)
{
    int n = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += matches (image.getPixelAt (x, y)) ? 1 : 0;

    return n;
}

//==============================================================================
TEST_F (SmallPanelsTest, TheBadgeDrawsNothingUntilItsCountIsPositiveThenTheNumberOnRed)
{
    orbel::OrbelTopNotificationAmount badge;
    badge.setSize (22, 16);
    const juce::Colour red (0xffe74f47);

    struct Case
    {
        int count;
        bool drawn;
    };

    // Zero and a negative count must leave the image fully transparent; one and two digits must
    // both draw.
    for (const auto c : { Case { 0, false }, Case { -3, false }, Case { 1, true }, Case { 12, true } })
    {
        badge.count = c.count;
        const auto image = snapshotOf (badge);
        const auto inked = countPixels (image, [] (juce::Colour p) { return p.getAlpha() != 0; });

        if (! c.drawn)
        {
            EXPECT_EQ (inked, 0) << c.count;
            continue;
        }

        // Red fills the box inside a 1-pixel margin; the number is drawn in near-white on it.
        EXPECT_TRUE (pixelIs (image, 2, 2, red)) << c.count;
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << c.count;
        // The box's red has a green channel of 0x4f (79), well under the 0xc0 (192) limit, so the
        // background is not counted and only the near-white digits are.
        const auto ink = countPixels (image, [] (juce::Colour p) { return p.getGreen() > 0xc0; });
        EXPECT_GT (ink, 4) << c.count;
    }

    // Two digits take more ink than one.
    badge.count = 1;
    const auto one = countPixels (snapshotOf (badge), [] (juce::Colour p) { return p.getGreen() > 0xc0; });
    badge.count = 12;
    const auto twelve = countPixels (snapshotOf (badge), [] (juce::Colour p) { return p.getGreen() > 0xc0; });
    EXPECT_GT (twelve, one);
}

TEST_F (SmallPanelsTest, RoundedPanelsFillTheirBoxAndShowTheOuterOutlineAsALipBelow)
{
    orbel::OrbelTopBox topBox;
    orbel::RoundedBox roundedBox;

    // The casts give both list entries one type, which the deduced initializer list needs. The
    // same two objects are listed again below as plain components.
    for (auto* panel : { static_cast<orbel::FramedPanel*> (&topBox), static_cast<orbel::FramedPanel*> (&roundedBox) })
    {
        // Colours that tell the three layers apart.
        panel->fillColour = juce::Colour (0xff00ff00);
        panel->innerOutlineColour = juce::Colour (0xffff0000);
        panel->outerOutlineColour = juce::Colour (0xff0000ff);
        panel->cornerSize = 0;
    }

    for (auto* component : { static_cast<juce::Component*> (&topBox), static_cast<juce::Component*> (&roundedBox) })
    {
        component->setSize (40, 20);
        const auto image = snapshotOf (*component);

        EXPECT_TRUE (pixelIs (image, 20, 10, juce::Colour (0xff00ff00)));
        // The bottom row shows only the outer outline (half covered by its 1-pixel line).
        const auto lip = image.getPixelAt (20, 19);
        EXPECT_GT (lip.getBlue(), 0x60);
        // Zero red and zero green mean that neither the inner outline nor the fill reaches row 19,
        // the last of the 20.
        EXPECT_EQ (lip.getRed(), 0);
        EXPECT_EQ (lip.getGreen(), 0);
        // The top edge is the inner outline drawn over the outer one.
        EXPECT_GT (image.getPixelAt (20, 1).getRed(), 0x60);
        EXPECT_EQ (image.getPixelAt (20, 0).getGreen(), 0);
    }
}

TEST_F (SmallPanelsTest, DecorationsLetClicksThroughToWhatLiesBeneath)
{
    orbel::OrbelTopBox topBox;
    orbel::RoundedBox roundedBox;
    orbel::OrbelTopNotificationAmount badge;

    for (auto* c : { static_cast<juce::Component*> (&topBox), static_cast<juce::Component*> (&roundedBox),
                     static_cast<juce::Component*> (&badge) })
    {
        juce::Component parent;
        parent.setSize (100, 100);
        // getComponentAt finds nothing in an invisible component, so the parent has to be visible
        // for the check to mean anything.
        parent.setVisible (true);
        parent.addAndMakeVisible (*c);
        c->setBounds (10, 10, 50, 50);
        // The point is (10, 10) inside the child, well within its 50 by 50 bounds, so getting the
        // parent back shows that the child declined the hit.
        EXPECT_EQ (parent.getComponentAt (20, 20), &parent);
        // The child outlives this parent, which ends with the loop pass, so it is detached first.
        parent.removeChildComponent (c);
    }
}

TEST_F (SmallPanelsTest, TheConnectorRunsFromADotAtTheBottomLeftUpAndAlongTheTop)
{
    Link link;
    link.setSize (60, 30);
    const auto image = snapshotOf (link);
    const juce::Colour line (Link::lineColour);

    EXPECT_TRUE (pixelIs (image, 4, 27, line));  // the dot, centred on the start (4, h - 3)
    // The line probes ask only for more than half opacity, which leaves room for antialiased
    // edges; the dot alone is checked for its colour.
    EXPECT_GT (image.getPixelAt (4, 15).getAlpha(), 0x80); // up the left side
    EXPECT_GT (image.getPixelAt (30, 2).getAlpha(), 0x80); // along the top
    EXPECT_EQ (image.getPixelAt (30, 15).getAlpha(), 0);    // open inside
    EXPECT_EQ (image.getPixelAt (59, 2).getAlpha(), 0);     // stops 2 short of the right edge
}

TEST_F (SmallPanelsTest, ALabelCallsItsHandlerOnAPressAndOtherwiseDoesNothingNotEvenEdit)
{
    OrbelLabel label ("caption", "Filter");
    label.setSize (80, 20);
    label.setEditable (true); // a plain label would start editing on a press

    label.mouseEnter (mouseEventAt (label, 5, 5));
    label.mouseDown (mouseEventAt (label, 5, 5));
    EXPECT_FALSE (label.isBeingEdited());
    EXPECT_EQ (label.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    int calls = 0;
    label.clickHandler = [&calls] { ++calls; };
    // The handler was set after the first mouseEnter, so the pointer enters again before the
    // cursor is checked.
    label.mouseEnter (mouseEventAt (label, 5, 5));
    EXPECT_EQ (label.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    label.mouseDown (mouseEventAt (label, 5, 5));
    label.mouseDown (mouseEventAt (label, 6, 5));
    // Two presses with no release between them give two calls, so the handler runs on the press
    // itself.
    EXPECT_EQ (calls, 2);
    EXPECT_FALSE (label.isBeingEdited());
}

TEST_F (SmallPanelsTest, TheBubbleIsDismissedByAClickEvenWhileFadingInAndAnnouncesItOnce)
{
    juce::Component owner;
    owner.setLookAndFeel (&lookAndFeel);
    owner.setSize (200, 100);
    orbel::OrbelBubble bubble;
    // Unlike addAndMakeVisible, addChildComponent leaves the bubble hidden, which is the state the
    // first checks need.
    owner.addChildComponent (bubble);
    bubble.setBounds (10, 10, 150, 38);
    ChangeCounter changes (bubble);

    EXPECT_FALSE (bubble.isVisible());
    EXPECT_EQ (bubble.getAlpha(), 0.0f);

    // A click on the hidden bubble does nothing.
    bubble.mouseDown (mouseEventAt (bubble, 5, 5));
    EXPECT_EQ (changes.delivered(), 0);

    // Clicked right after the fade-in began.
    bubble.fadeIn (300);
    EXPECT_TRUE (bubble.isVisible());
    bubble.mouseDown (mouseEventAt (bubble, 5, 5));
    // No messages ran between the start of the fade and the press, so the click has to end a fade
    // that has barely begun.
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_EQ (bubble.getAlpha(), 0.0f);
    EXPECT_EQ (changes.delivered(), 1);

    // Nothing left running brings it back, and a second click is not a second dismissal.
    pumpMessages (400);
    // The 400 ms of messages outlast the 300 ms fade, so a fade still running would have shown the
    // bubble again by now.
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_EQ (bubble.getAlpha(), 0.0f);
    bubble.mouseDown (mouseEventAt (bubble, 5, 5));
    EXPECT_EQ (changes.delivered(), 1);

    // Fully faded in, then clicked.
    bubble.fadeIn (30);
    ASSERT_TRUE (pumpUntil ([&] { return bubble.getAlpha() == 1.0f; }));
    bubble.mouseDown (mouseEventAt (bubble, 5, 5));
    EXPECT_FALSE (bubble.isVisible());
    EXPECT_EQ (changes.delivered(), 2);

    owner.setLookAndFeel (nullptr);
}

TEST_F (SmallPanelsTest, TheBubbleDrawsItsTextOnTheLookAndFeelsBubbleColours)
{
    juce::Component owner;
    owner.setLookAndFeel (&lookAndFeel);
    owner.setSize (200, 60);
    orbel::OrbelBubble bubble;
    owner.addAndMakeVisible (bubble);
    bubble.setBounds (0, 0, 160, 38);
    // Making the bubble visible is not the same as making it opaque: it starts with an alpha of 0.
    bubble.setAlpha (1.0f);
    bubble.font = juce::Font (14.0f);

    bubble.text = {};
    const auto empty = snapshotOf (bubble);
    // With no text, nothing covers the centre of the 160 by 38 bubble, so the probe reads the
    // plain background colour.
    EXPECT_TRUE (pixelIs (empty, 80, 19, juce::Colour (0xf2d2d2d2)));

    bubble.text = "Hello there!";
    const auto withText = snapshotOf (bubble);
    // The background's brightness is about 0.82 (0xd2 of 0xff), so it fails the 0.4 limit.
    // Transparent pixels read as black and would pass it, which is why the alpha is tested too.
    const auto dark = countPixels (withText, [] (juce::Colour p) { return p.getBrightness() < 0.4f && p.getAlpha() > 0x80; });
    EXPECT_GT (dark, 20);

    owner.setLookAndFeel (nullptr);
}
} // namespace
