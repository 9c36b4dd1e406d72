// GoogleTest comes before the JUCE headers: the X11 headers they pull in define None.
#include <gtest/gtest.h>

#include "kit/OrbelLookAndFeel.h"
#include "kit/mLookAndFeel.h"

#include "TestEnvironment.h"

#include <thread>
#include <vector>

namespace
{
// Checks the colours, fonts, tooltip geometry, menu parents and drawing of two look-and-feel
// objects by calling their methods directly, without opening a window. The drawing tests render
// into a transparent image and read its pixels back, so any alpha above zero means ink. Where both
// objects are asked the same question, the test pins down what they share and where the product
// one differs. User folders are redirected once, before the first fixture is built, and each test
// then gets fresh look-and-feel objects.
class LookAndFeelTest : public ::testing::Test
{
protected:
    // Nothing here should touch the user's files; make sure of it.
    static void SetUpTestSuite() { zapling::test::redirectUserFolders(); }

    // Must stay the first member: members are built in declaration order and destroyed in reverse,
    // so JUCE is running before either look-and-feel exists and until both are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    orbel::OrbelLookAndFeel plain;
    mLookAndFeel product;
};

// The final true clears the pixels to transparent black; without it the alpha checks would read
// uninitialised memory.
juce::Image blankCanvas (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true);
}

// Judges by alpha alone, so opaque black counts as ink. An image with no pixels is blank.
bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                return false;

    return true;
}

// Scans from x0 up to but not including x1, and one inked pixel is enough; it does not prove that
// the whole span is filled.
bool rowHasInk (const juce::Image& image, int y, int x0, int x1)
{
    for (int x = x0; x < x1; ++x)
        if (image.getPixelAt (x, y).getAlpha() != 0)
            return true;

    return false;
}

//==============================================================================
TEST_F (LookAndFeelTest, ColourTableIsBuiltOnTheDarkAndLightBaseColours)
{
    using namespace juce;

    // argb holds alpha in its top byte: 0xf2d2d2d2 is the grey d2 at 242/255, about 95 % opaque.
    struct Entry
    {
        int id;
        uint32 argb;
    };

    // Derived colours are given by their resulting values.
    const Entry table[] = {
        { PopupMenu::backgroundColourId, 0x00000000 },
        { PopupMenu::textColourId, 0xff202020 },
        { PopupMenu::highlightedBackgroundColourId, 0xffd2d2d2 },
        { PopupMenu::highlightedTextColourId, 0xff151515 },
        { PopupMenu::headerTextColourId, 0xff202020 },
        { Label::textColourId, 0xff202020 },
        { Label::textWhenEditingColourId, 0xff202020 },
        { ComboBox::textColourId, 0xffd2d2d2 },
        { ComboBox::arrowColourId, 0xffd2d2d2 },
        { BubbleComponent::backgroundColourId, 0xf2d2d2d2 },
        { BubbleComponent::outlineColourId, 0x73969696 },
        { TooltipWindow::backgroundColourId, 0xffd2d2d2 },
        { TooltipWindow::textColourId, 0xff202020 },
        { TextButton::buttonColourId, 0x80d2d2d2 },
        { TextButton::buttonOnColourId, 0xff3b3b3b },
        { TextButton::textColourOffId, 0xff000000 },
        { TextButton::textColourOnId, 0xff202020 },
        { ToggleButton::textColourId, 0xff202020 },
        { ToggleButton::tickColourId, 0xff202020 },
        { TextEditor::backgroundColourId, 0x00000000 },
        { TextEditor::textColourId, 0xff202020 },
        { TextEditor::outlineColourId, 0x00000000 },
        { TextEditor::focusedOutlineColourId, 0x00000000 },
        { TextEditor::highlightColourId, 0xffa1a1a1 },
        { TextEditor::highlightedTextColourId, 0xff181818 },
        { CaretComponent::caretColourId, 0xff535353 },
        { ScrollBar::thumbColourId, 0xffa1a1a1 },
        { ListBox::backgroundColourId, 0x00000000 },
        { ListBox::textColourId, 0xff202020 },
        { Slider::thumbColourId, 0xff788593 },
        { Slider::trackColourId, 0xff35495e },
        { Slider::backgroundColourId, 0xff18191a },
    };

    // Both objects are held to the same values, so a colour changed for the product alone fails
    // here as well.
    for (const auto& e : table)
    {
        SCOPED_TRACE (String::toHexString (e.id));
        EXPECT_EQ (plain.findColour (e.id).getARGB(), e.argb);
        EXPECT_EQ (product.findColour (e.id).getARGB(), e.argb);
    }

    // The popup row test works out its expected highlight from this same 0.06, so a new default
    // has to be changed in both places.
    EXPECT_FLOAT_EQ (plain.popupHighlightDarkening, 0.06f);
    EXPECT_FLOAT_EQ (plain.popupHighlightAlpha, 1.0f);
    EXPECT_FLOAT_EQ (plain.tickOffsetY, 0.0f);
}

TEST_F (LookAndFeelTest, TypefacesAreEmbeddedSharedAndChosenByExactStyle)
{
    using juce::Font;

    const auto regular = orbel::OrbelLookAndFeel::getRegularTypeface();
    const auto bold = orbel::OrbelLookAndFeel::getBoldTypeface();
    const auto pixel = orbel::OrbelLookAndFeel::getPixelTypeface();

    // These are ASSERTs because the pointers are dereferenced just below.
    ASSERT_NE (regular, nullptr);
    ASSERT_NE (bold, nullptr);
    ASSERT_NE (pixel, nullptr);
    EXPECT_EQ (regular->getName(), "Open Sans");
    EXPECT_EQ (bold->getName(), "Open Sans");
    // Regular and bold report the same family name, so the style is what tells them apart.
    EXPECT_EQ (bold->getStyle(), "Bold");
    EXPECT_NE (pixel->getName(), "Open Sans");

    // Other threads get the very same handles.
    std::vector<juce::Typeface::Ptr> seen (24);
    // The vector of results has its full size before the threads start and each thread writes its
    // own element, so no lock is needed. Index i modulo 3 picks the typeface, giving eight threads
    // to each.
    std::vector<std::thread> threads;

    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back ([&seen, i] {
            seen[i] = i % 3 == 0   ? orbel::OrbelLookAndFeel::getRegularTypeface()
                      : i % 3 == 1 ? orbel::OrbelLookAndFeel::getBoldTypeface()
                                   : orbel::OrbelLookAndFeel::getPixelTypeface();
        });

    // Joining makes the threads' writes visible to the comparisons below; destroying a thread that
    // was not joined would end the program.
    for (auto& t : threads)
        t.join();

    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ (seen[i], i % 3 == 0 ? regular : (i % 3 == 1 ? bold : pixel));

    // The raw pointer does not own its typeface; the handles above keep it alive for the whole
    // test.
    struct Case
    {
        int styleFlags;
        juce::Typeface* plainExpected;
    };

    // Bold is chosen when the flags equal Font::bold exactly, not when the bold bit is merely set:
    // bold with italic or with underline falls back to regular.
    const Case cases[] = {
        { Font::plain, regular.get() },
        { Font::bold, bold.get() },
        { Font::italic, regular.get() },
        { Font::bold | Font::italic, regular.get() },
        { Font::bold | Font::underlined, regular.get() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.styleFlags);
        const Font font (12.0f, c.styleFlags);
        EXPECT_EQ (plain.getTypefaceForFont (font).get(), c.plainExpected);
        // The product answers with the pixel typeface whatever the style flags in the table.
        EXPECT_EQ (product.getTypefaceForFont (font).get(), pixel.get());
    }

    // A second instance shares the handles.
    orbel::OrbelLookAndFeel another;
    EXPECT_EQ (another.getTypefaceForFont (Font (10.0f, Font::bold)), bold);
}

TEST_F (LookAndFeelTest, LabelFontsFollowTheLabelName)
{
    using juce::Font;

    const auto regular = orbel::OrbelLookAndFeel::getRegularTypeface();
    const auto bold = orbel::OrbelLookAndFeel::getBoldTypeface();

    juce::Label title ("pluginName");
    // A deliberately different font: the result must take its typeface, height and kerning from
    // the label's name and nothing from this.
    title.setFont (Font (10.0f, Font::italic));
    const auto titleFont = plain.getLabelFont (title);
    EXPECT_EQ (titleFont.getTypefacePtr(), bold);
    EXPECT_FLOAT_EQ (titleFont.getHeight(), 27.0f);
    EXPECT_FLOAT_EQ (titleFont.getExtraKerningFactor(), 0.01f);

    // This name opts out: the label's own font comes back unchanged, where an italic font would
    // otherwise be given the regular typeface.
    juce::Label untouched ("ignoreFont");
    const Font own (19.0f, Font::italic);
    untouched.setFont (own);
    EXPECT_TRUE (plain.getLabelFont (untouched) == own);

    juce::Label boldLabel ("cutoff");
    // Any other name keeps the label's height and has its typeface picked by the exact-style rule,
    // so pure bold gives bold here, and bold italic gives regular below.
    boldLabel.setFont (Font (12.0f, Font::bold));
    EXPECT_EQ (plain.getLabelFont (boldLabel).getTypefacePtr(), bold);
    EXPECT_FLOAT_EQ (plain.getLabelFont (boldLabel).getHeight(), 12.0f);

    juce::Label plainLabel ("resonance");
    plainLabel.setFont (Font (13.0f, Font::bold | Font::italic));
    EXPECT_EQ (plain.getLabelFont (plainLabel).getTypefacePtr(), regular);
    EXPECT_FLOAT_EQ (plain.getLabelFont (plainLabel).getHeight(), 13.0f);

    EXPECT_EQ (product.getLabelFont (plainLabel).getTypefacePtr(), orbel::OrbelLookAndFeel::getPixelTypeface());
}

TEST_F (LookAndFeelTest, TooltipOpensAwayFromTheNearEdgesAndStaysInside)
{
    const juce::Rectangle<int> area (0, 0, 800, 600);
    const juce::String tip ("Cutoff frequency of the filter");

    // The point lies in the left and upper halves of the area, so the tip opens right and down: x
    // = 100 + 24 and y = 100 + 6.
    const auto topLeft = plain.getTooltipBounds (tip, { 100, 100 }, area);
    EXPECT_EQ (topLeft.getX(), 124);
    EXPECT_EQ (topLeft.getY(), 106);
    EXPECT_GT (topLeft.getWidth(), 18);
    EXPECT_GT (topLeft.getHeight(), 9);

    // Past the middle on both axes the tip opens left and up, so its far edges are fixed instead:
    // right = 688 and bottom = 494, whatever the text measures.
    const auto bottomRight = plain.getTooltipBounds (tip, { 700, 500 }, area);
    EXPECT_EQ (bottomRight.getRight(), 700 - 12);
    EXPECT_EQ (bottomRight.getBottom(), 500 - 6);

    // The extreme corners, including two that are near different edges on each axis, and a point
    // one pixel past the centre (400, 300).
    for (auto corner : { juce::Point<int> (799, 599), juce::Point<int> (799, 0), juce::Point<int> (0, 599),
                         juce::Point<int> (401, 301) })
    {
        const auto bounds = plain.getTooltipBounds (tip, corner, area);
        EXPECT_TRUE (area.contains (bounds)) << corner.toString();
    }

    // A long tip wraps at 400 pixels.
    const auto wide = plain.getTooltipBounds (juce::String::repeatedString ("wave ", 60), { 10, 10 }, area);
    // The tip is 300 characters long, too much for one line. The 18 is the room added around the
    // wrapped text, and the greater height shows that it did wrap.
    EXPECT_LE (wide.getWidth(), 400 + 18);
    EXPECT_GT (wide.getHeight(), topLeft.getHeight());
}

TEST_F (LookAndFeelTest, ButtonFaceNeedsMoreThanOnePixelEachWay)
{
    const juce::Colour face (0xff3070a0);

    // Width and height fail separately in the first two cases, and 2 x 2 is the smallest face that
    // must appear. The canvas stays 32 x 32, so ink outside the button's bounds would be noticed
    // too.
    for (auto [w, h, expectInk] : { std::tuple (1, 20, false), std::tuple (20, 1, false), std::tuple (0, 0, false),
                                    std::tuple (2, 2, true), std::tuple (30, 16, true) })
    {
        juce::TextButton button ("Ok");
        button.setSize (w, h);
        auto canvas = blankCanvas (32, 32);
        {
            // The inner scope ends the Graphics before the pixels are read, so that all its
            // drawing has reached the image.
            juce::Graphics g (canvas);
            plain.drawButtonBackground (g, button, face, false, false);
        }
        EXPECT_EQ (! isBlank (canvas), expectInk) << w << " x " << h;
    }

    // The face is filled at 0.9 alpha when enabled.
    juce::TextButton button ("Ok");
    button.setSize (30, 16);
    auto canvas = blankCanvas (30, 16);
    {
        juce::Graphics g (canvas);
        plain.drawButtonBackground (g, button, face, false, false);
    }
    // 0.9 x 255 is 229.5, so the tolerance of 1 accepts either rounding.
    EXPECT_NEAR (canvas.getPixelAt (15, 8).getAlpha(), 230, 1);
}

TEST_F (LookAndFeelTest, PopupRowsDrawHighlightTickIconAndSeparator)
{
    const juce::Rectangle<int> row (0, 0, 200, 24);
    // darker() divides each channel by 1.06, so 0xd2 (210) becomes 198.
    const auto highlight = juce::Colour (0xffd2d2d2).darker (0.06f);

    // Every colour here is a grey: the darkest red channel is the darkest ink.
    auto darkestIn = [] (const juce::Image& image, juce::Rectangle<int> area) {
        // An unpainted pixel reads as red 0 and would pass for the darkest ink, so the area given
        // must be fully painted, as it is on a highlighted row.
        int darkest = 255;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                darkest = juce::jmin (darkest, (int) image.getPixelAt (x, y).getRed());
        return darkest;
    };

    // Highlighted rows: the highlight is always at full strength; an inactive row's text is faded.
    for (bool active : { true, false })
    {
        auto canvas = blankCanvas (200, 24);
        {
            juce::Graphics g (canvas);
            plain.drawPopupMenuItem (g, row, false, active, true, false, false, "Lock all parameters", {}, nullptr,
                                     nullptr);
        }
        // A spot left of the sampled text. The match is exact for both states, so fading an
        // inactive row must not touch its highlight.
        EXPECT_EQ (canvas.getPixelAt (12, 5).getARGB(), highlight.getARGB()) << "active " << active;

        const int darkest = darkestIn (canvas, { 30, 3, 150, 18 });

        if (active)
        {
            EXPECT_LT (darkest, 0x60);
        }
        else
        {
            // Text at 30 % over the highlight gives 0.7 x 198 + 0.3 x 21 = 144.9, cut to 144; less
            // 2 for rounding, nothing may be darker than 142.
            EXPECT_GE (darkest, (int) (0.7f * (float) highlight.getRed() + 0.3f * 0x15) - 2);
        }
    }

    // An item with both an icon and a tick shows the icon only.
    juce::DrawableRectangle icon;
    icon.setRectangle (juce::Parallelogram<float> (juce::Rectangle<float> (0.0f, 0.0f, 2.0f, 2.0f)));
    // Red makes the icon distinguishable from the tick, since its red and green channels differ
    // while a grey's are equal.
    icon.setFill (juce::Colours::red);
    const juce::Rectangle<int> tickArea (14, 8, 6, 6);

    for (bool withIcon : { false, true })
    {
        auto canvas = blankCanvas (200, 24);
        {
            juce::Graphics g (canvas);
            plain.drawPopupMenuItem (g, row, false, true, false, true, false, "Velocity", {},
                                     withIcon ? &icon : nullptr, nullptr);
        }

        bool greyInk = false;
        for (int y = tickArea.getY(); y < tickArea.getBottom(); ++y)
            for (int x = tickArea.getX(); x < tickArea.getRight(); ++x)
            {
                const auto c = canvas.getPixelAt (x, y);
                // Counts painted pixels with equal red and green, which the tick has and the icon
                // lacks.
                greyInk = greyInk || (c.getAlpha() > 0 && c.getRed() == c.getGreen());
            }

        EXPECT_EQ (greyInk, ! withIcon) << "icon " << withIcon;
    }

    // Separator: one row at the middle, 5 pixels in from each side, at 30 % of the text colour.
    auto canvas = blankCanvas (60, 9);
    {
        juce::Graphics g (canvas);
        plain.drawPopupMenuItem (g, { 0, 0, 60, 9 }, true, true, false, false, false, {}, {}, nullptr, nullptr);
    }
    // In a height of 9 the middle row is 9 / 2 = 4, so rows 3 and 5 must stay empty.
    EXPECT_TRUE (rowHasInk (canvas, 4, 5, 55));
    EXPECT_FALSE (rowHasInk (canvas, 3, 0, 60));
    EXPECT_FALSE (rowHasInk (canvas, 5, 0, 60));
    EXPECT_EQ (canvas.getPixelAt (4, 4).getAlpha(), 0);
    // 0.3 x 255 is 76.5, so the expected alpha is computed with withAlpha() rather than written as
    // a number that depends on the rounding.
    EXPECT_EQ (canvas.getPixelAt (30, 4).getAlpha(), juce::Colour (0xff202020).withAlpha (0.3f).getAlpha());
}

TEST_F (LookAndFeelTest, ToolButtonsDrawIconsAndUnknownToolNamesDrawNothing)
{
    struct Case
    {
        const char* text;
        bool ink;
    };

    // "xWEB_CLEAR" has the marker away from its start and must still draw nothing, not even its
    // text; "Reset" has no marker and must leave ink.
    const Case cases[] = { { "WEB_CLEAR", true },    { "WEB_RANDOM", true }, { "WEB_TRIANGLE", true },
                           { "WEB_SQUARE", true },   { "WEB_RAMP", true },   { "WEB_INVERT", true },
                           { "WEB_UNKNOWN", false }, { "xWEB_CLEAR", false }, { "Reset", true } };

    for (const auto& c : cases)
    {
        juce::TextButton button (c.text);
        button.setButtonText (c.text);
        button.setSize (40, 20);
        auto canvas = blankCanvas (40, 20);
        {
            juce::Graphics g (canvas);
            product.drawButtonText (g, button, false, false);
        }
        EXPECT_EQ (! isBlank (canvas), c.ink) << c.text;
    }

    // The clear icon is a line across the middle row.
    juce::TextButton clear ("WEB_CLEAR");
    clear.setSize (40, 20);
    auto canvas = blankCanvas (40, 20);
    {
        juce::Graphics g (canvas);
        product.drawButtonText (g, clear, false, false);
    }
    // Ink in row 10 of 20 and none in row 3 tells a horizontal line from a filled or taller shape.
    EXPECT_GT (canvas.getPixelAt (20, 10).getAlpha(), 0);
    EXPECT_EQ (canvas.getPixelAt (20, 3).getAlpha(), 0);
}

TEST_F (LookAndFeelTest, ProductSliderBarGrowsFromTheCentreLine)
{
    juce::Slider slider;
    slider.setSize (20, 40);
    // Colours set on the slider itself take precedence over the look-and-feel's. Black against
    // white leaves no doubt at the 0.5 brightness threshold used below.
    slider.setColour (juce::Slider::backgroundColourId, juce::Colours::black);
    slider.setColour (juce::Slider::thumbColourId, juce::Colours::white);

    auto draw = [&] (float position) {
        auto canvas = blankCanvas (20, 40);
        juce::Graphics g (canvas);
        product.drawLinearSlider (g, 0, 0, 20, 40, position, 0.0f, 40.0f, juce::Slider::LinearBarVertical, slider);
        // The image is a handle to shared pixels and g is destroyed on return, so the caller sees
        // the finished drawing.
        return canvas;
    };

    auto isBar = [] (const juce::Image& image, int y) { return image.getPixelAt (10, y).getBrightness() > 0.5f; };

    // Positions are in pixels with y growing downwards: 30 gives a bar from 20 to 30, so 25 is
    // inside it while 12 and 35 are outside.
    const auto below = draw (30.0f); // position under the centre line (y = 20)
    EXPECT_TRUE (isBar (below, 20));
    EXPECT_TRUE (isBar (below, 25));
    EXPECT_FALSE (isBar (below, 12));
    EXPECT_FALSE (isBar (below, 35));

    const auto above = draw (8.0f);
    EXPECT_TRUE (isBar (above, 20));
    EXPECT_TRUE (isBar (above, 12));
    EXPECT_FALSE (isBar (above, 5));
    EXPECT_FALSE (isBar (above, 25));

    // With no distance to cover the bar must not vanish: a mark stays on the centre line.
    const auto atCentre = draw (20.0f);
    EXPECT_TRUE (isBar (atCentre, 20));
    EXPECT_FALSE (isBar (atCentre, 30));
}

TEST_F (LookAndFeelTest, PopupMenusAttachToTheTargetsParentOrGrandparent)
{
    juce::Component window, panel, knob, lonely, explicitParent;
    window.addChildComponent (panel);
    panel.addChildComponent (knob);
    window.setName ("window");

    // The plain object picks the target's parent, the product one its grandparent.
    const auto nested = juce::PopupMenu::Options().withTargetComponent (&knob);
    EXPECT_EQ (plain.getParentComponentForMenuOptions (nested), &panel);
    EXPECT_EQ (product.getParentComponentForMenuOptions (nested), &window);

    // The panel has a parent but no grandparent. The plain object still prefers that parent to the
    // one set explicitly, while the product falls back to the explicit one.
    const auto shallow = juce::PopupMenu::Options().withTargetComponent (&panel).withParentComponent (&explicitParent);
    EXPECT_EQ (plain.getParentComponentForMenuOptions (shallow), &window);
    EXPECT_EQ (product.getParentComponentForMenuOptions (shallow), &explicitParent);

    // With no parent of any kind the result is null, which JUCE takes as a menu in its own desktop
    // window.
    const auto alone = juce::PopupMenu::Options().withTargetComponent (&lonely);
    EXPECT_EQ (plain.getParentComponentForMenuOptions (alone), nullptr);
    EXPECT_EQ (product.getParentComponentForMenuOptions (alone), nullptr);
}

TEST_F (LookAndFeelTest, CornerResizerIsFadedUnlessTheMouseIsOver)
{
    auto maxAlpha = [this] (bool mouseOver) {
        auto canvas = blankCanvas (24, 24);
        {
            juce::Graphics g (canvas);
            plain.drawCornerResizer (g, 24, 24, mouseOver, false);
        }
        int best = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
            {
                const auto c = canvas.getPixelAt (x, y);
                // The image stores premultiplied 8-bit colour, so faint pixels recover their red
                // coarsely. Above alpha 32 one step is at most 255 / 33, about 7.7, within the
                // tolerance of 8.
                if (c.getAlpha() > 32)
                {
                    EXPECT_NEAR (c.getRed(), 0xd3, 8);
                }
                best = juce::jmax (best, (int) c.getAlpha());
            }
        return best;
    };

    EXPECT_EQ (maxAlpha (true), 255);
    // 0x4c is 76, about 30 % of full alpha; the strongest pixel is compared because antialiased
    // edges are fainter.
    EXPECT_NEAR (maxAlpha (false), 0x4c, 1);
}

} // namespace
