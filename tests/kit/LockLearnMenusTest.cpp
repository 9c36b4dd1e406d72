/*
 * Checks how mouse button flags are swapped for left-handed use, and that the lock menu's item
 * carries the right padlock in the right colour. The first test feeds a table of button and key
 * flags through forPress and asksForMenu. The second builds the menu for both lock states, finds
 * the item by its text and renders its picture at the same size as the embedded SVGs, so that they
 * can be compared pixel by pixel.
 */
#include "tests/kit/WidgetTestSupport.h"

#include "kit/MouseModifiers.h"
#include "kit/OrbelLookAndFeel.h"

using namespace zapling::test;
using juce::ModifierKeys;
using orbel::LockLearnMenus;
using orbel::MouseModifiers;

namespace
{
TEST (MouseModifiersTest, LeftHandedPressSwapsTheButtonsAndKeepsTheKeys)
{
    // Each row holds the flags pressed, the flags expected with left-handed use on, and whether
    // those swapped flags ask for the menu. Left plus shift, for example, becomes right plus shift
    // and asks for it. The middle button is not swapped: it keeps its flag and gains the right
    // button's.
    const struct
    {
        int pressed, leftHanded;
        bool menu;
    } cases[] = {
        { ModifierKeys::rightButtonModifier, ModifierKeys::leftButtonModifier, false },
        { ModifierKeys::leftButtonModifier, ModifierKeys::rightButtonModifier, true },
        { ModifierKeys::middleButtonModifier, ModifierKeys::middleButtonModifier | ModifierKeys::rightButtonModifier, true },
        { ModifierKeys::leftButtonModifier | ModifierKeys::shiftModifier,
          ModifierKeys::rightButtonModifier | ModifierKeys::shiftModifier, true },
        { ModifierKeys::rightButtonModifier | ModifierKeys::ctrlModifier,
          ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier, true }, // ctrl still asks for the menu
    };

    juce::Component widget;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.pressed);
        const auto press = Mouse::at (widget, { 1.0f, 1.0f }, ModifierKeys (c.pressed));
        EXPECT_EQ (MouseModifiers::forPress (press, false), ModifierKeys (c.pressed));
        EXPECT_EQ (MouseModifiers::forPress (press, true), ModifierKeys (c.leftHanded));
        EXPECT_EQ (MouseModifiers::asksForMenu (MouseModifiers::forPress (press, true)), c.menu);
    }

    EXPECT_TRUE (MouseModifiers::asksForMenu (ModifierKeys (ModifierKeys::rightButtonModifier)));
    EXPECT_TRUE (MouseModifiers::asksForMenu (ModifierKeys (ModifierKeys::leftButtonModifier | ModifierKeys::ctrlModifier)));
    EXPECT_FALSE (MouseModifiers::asksForMenu (ModifierKeys (ModifierKeys::leftButtonModifier | ModifierKeys::altModifier)));
}

/** Renders a drawable into a square picture. */
juce::Image render (const juce::Drawable& drawable, int side = 48)
{
    juce::Image picture (juce::Image::ARGB, side, side, true);
    juce::Graphics g (picture);
    drawable.drawWithin (g, { 0.0f, 0.0f, (float) side, (float) side }, juce::RectanglePlacement::centred, 1.0f);
    return picture;
}

// Compares alpha only, so the same shape in two colours counts as equal. The loops run over the
// size of a, so both pictures must be rendered with the same side.
bool sameInk (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y).getAlpha() != b.getPixelAt (x, y).getAlpha())
                return false;

    return true;
}

std::unique_ptr<juce::Drawable> embeddedDrawing (const char* fileName)
{
    // find reports the length through size, and it has to run first because createFromImageData
    // needs that length with the raw bytes.
    int size = 0;
    auto* data = orbel::EmbeddedResources::find (fileName, size);
    return juce::Drawable::createFromImageData (data, (size_t) size);
}

TEST (LockLearnMenusTest, PadlocksAreDrawnInTheWidgetsLabelColourOpenForLockClosedForUnlock)
{
    // The widget takes its label colour from its parent's look-and-feel.
    const juce::Colour labelColour (0xff3366cc);
    orbel::OrbelLookAndFeel lookAndFeel;
    lookAndFeel.setColour (juce::Label::textColourId, labelColour);
    juce::Component parent, widget;
    parent.setLookAndFeel (&lookAndFeel);
    // The look-and-feel is set on the parent alone; being its child is enough for the widget to
    // find it, so the widget is never made visible.
    parent.addChildComponent (widget);
    ASSERT_EQ (LockLearnMenus::iconColourFor (widget), labelColour);

    const auto openPadlock = render (*embeddedDrawing ("unlock-solid.svg"));
    const auto closedPadlock = render (*embeddedDrawing ("lock-solid.svg"));
    // If the two padlocks rendered alike, the shape check below would pass whichever one the menu
    // carried.
    ASSERT_FALSE (sameInk (openPadlock, closedPadlock));

    for (bool locked : { false, true })
    {
        SCOPED_TRACE (locked);
        juce::PopupMenu menu;
        LockLearnMenus::addLockItems (menu, LockLearnMenus::buttonAndKnobIds, locked, LockLearnMenus::iconColourFor (widget));
        const auto* item = findItem (menu, locked ? "Unlock" : "Lock");
        ASSERT_NE (item, nullptr);
        ASSERT_NE (item->image, nullptr);

        const auto icon = render (*item->image);
        EXPECT_TRUE (sameInk (icon, locked ? closedPadlock : openPadlock));

        int inked = 0;

        for (int y = 0; y < icon.getHeight(); ++y)
            for (int x = 0; x < icon.getWidth(); ++x)
            {
                const auto pixel = icon.getPixelAt (x, y);

                // Only fully opaque pixels are compared, because the half-covered ones at the
                // edges lose colour precision when premultiplied by a small alpha.
                if (pixel.getAlpha() == 255)
                {
                    ++inked;
                    // (to within the rounding of the framework's premultiplied pixels)
                    EXPECT_NEAR (pixel.getRed(), labelColour.getRed(), 1);
                    EXPECT_NEAR (pixel.getGreen(), labelColour.getGreen(), 1);
                    EXPECT_NEAR (pixel.getBlue(), labelColour.getBlue(), 1);
                }
            }

        // A blank picture would get through the loop without one colour check, so a minimum of
        // opaque pixels is required.
        EXPECT_GT (inked, 100);
    }

    // The parent only points to the look-and-feel and does not own it, so the link is cut before
    // the locals go out of scope.
    parent.setLookAndFeel (nullptr);
}

} // namespace
