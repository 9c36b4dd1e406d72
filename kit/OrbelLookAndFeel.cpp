/*
 * Gives the kit's menus, buttons, labels, combo boxes and tooltips one light and dark appearance
 * on top of the framework's V4 look. The constructor fills the colour table, and the drawing
 * methods read it back through findColour, so most recolouring happens there. Fonts come from
 * embedded typefaces loaded at first use and pass through fontFrom, which copes with a missing
 * one. Some methods depend on each other: tooltip measuring and drawing share one layout routine,
 * and the transparent menu colour relies on the menu background being painted here. Several
 * overrides are empty on purpose, to suppress the framework's drawing.
 */
#include "kit/OrbelLookAndFeel.h"

#include "kit/EmbeddedResources.h"

namespace orbel
{

namespace
{
// Embedded font files (from Debian's fonts-open-sans, and the kit's own pixel font).
constexpr const char* kRegularFontFile = "OpenSans-Regular.ttf";
constexpr const char* kBoldFontFile = "OpenSans-Bold.ttf";
constexpr const char* kPixelFontFile = "ZaplingPixel.ttf";

// Drawing of the window's corner resizer.
constexpr const char* kCornerFile = "corner.svg";

// The two base colours of the palette.
const juce::Colour kDark { 0xff202020 };
// kPopupOutline below is computed from this colour during static initialisation, which runs in
// order of definition, so this has to stay above it.
const juce::Colour kLight { 0xffd2d2d2 };

// Popup outline: the light colour darkened by 0.4 at alpha 0.45 (0x73969696).
const juce::Colour kPopupOutline = kLight.darker (0.4f).withAlpha (0.45f);

// Corner resizer: its black becomes this grey, faded to alpha 0.3 unless the mouse is over it.
const juce::Colour kCornerColour { 0xffd3d3d3 };
constexpr float kCornerIdleAlpha = 0.3f;

// Font heights in pixels.
constexpr float kButtonFontHeight = 16.0f;
constexpr float kPopupFontHeight = 16.0f;
constexpr float kComboFontHeight = 14.0f;
constexpr float kToggleFontHeight = 14.0f;
constexpr float kSliderPopupFontHeight = 14.0f;
constexpr float kSectionHeaderFontHeight = 16.0f;
constexpr float kPluginNameFontHeight = 27.0f;
// A proportion of the font height: at 16 pixels it adds 0.16 pixels between characters.
constexpr float kSmallKerning = 0.01f;

// Widest tooltip line before it wraps, in pixels.
constexpr float kTooltipMaxWidth = 400.0f;

// Returns null when the file is not embedded or cannot be decoded; the callers then fall back to a
// framework font.
juce::Typeface::Ptr loadEmbeddedTypeface (const char* fileName)
{
    int size = 0;

    if (auto* data = EmbeddedResources::find (fileName, size))
    {
        auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);

        // Undecodable data still yields an object, but one without a name.
        if (typeface != nullptr && typeface->getName().isNotEmpty())
            return typeface;
    }

    return nullptr;
}
} // namespace

//==============================================================================
namespace
{
// A member is null when its font failed to load. The failure is kept for the life of the process,
// as loading is not tried again.
struct EmbeddedTypefaces
{
    juce::Typeface::Ptr regular, bold, pixel;
};

// All three are made together, once per process, by whichever thread asks first (the
// language guards concurrent first uses of a function-local static), so the font
// machinery is never entered by two of our first uses at once; they are kept until the
// library is unloaded.
const EmbeddedTypefaces& embeddedTypefaces()
{
    static const EmbeddedTypefaces typefaces { loadEmbeddedTypeface (kRegularFontFile),
                                               loadEmbeddedTypeface (kBoldFontFile),
                                               loadEmbeddedTypeface (kPixelFontFile) };
    return typefaces;
}
} // namespace

juce::Typeface::Ptr OrbelLookAndFeel::getRegularTypeface()
{
    return embeddedTypefaces().regular;
}

juce::Typeface::Ptr OrbelLookAndFeel::getBoldTypeface()
{
    return embeddedTypefaces().bold;
}

juce::Typeface::Ptr OrbelLookAndFeel::getPixelTypeface()
{
    return embeddedTypefaces().pixel;
}

// A null typeface yields the framework's default font at the same height, so layouts keep their
// proportions when an embedded font is missing.
juce::Font OrbelLookAndFeel::fontFrom (juce::Typeface::Ptr typeface, float height)
{
    if (typeface == nullptr)
        return juce::Font (height);

    // A font made from a typeface starts at a default height, so the wanted one has to be applied
    // afterwards.
    return juce::Font (typeface).withHeight (height);
}

//==============================================================================
OrbelLookAndFeel::OrbelLookAndFeel()
{
    using namespace juce;

    // The typefaces are made at their first use, which is painting: making one starts the
    // framework's scan of the system fonts, which a processor without an editor must not pay.
    setUsingNativeAlertWindows (true);

    // A background that is not opaque lets the menu window be transparent, so the corners outside
    // the rounded shape from drawPopupMenuBackground stay clear.
    setColour (PopupMenu::backgroundColourId, Colours::transparentBlack);
    setColour (PopupMenu::textColourId, kDark);
    // Used twice: as the body of the menu and, darkened, as the highlighted row. Changing it
    // affects both.
    setColour (PopupMenu::highlightedBackgroundColourId, kLight);
    setColour (PopupMenu::highlightedTextColourId, kDark.darker (0.5f));
    setColour (PopupMenu::headerTextColourId, kDark);
    setColour (Label::textColourId, kDark);
    setColour (Label::textWhenEditingColourId, kDark);
    setColour (ComboBox::textColourId, kLight);
    setColour (ComboBox::arrowColourId, kLight);
    // Bubbles share the menus' outline formula, written out again on the next line; kPopupOutline
    // has to be changed along with it to keep them alike.
    setColour (BubbleComponent::backgroundColourId, kLight.withAlpha (0.95f));
    setColour (BubbleComponent::outlineColourId, kLight.darker (0.4f).withAlpha (0.45f));
    setColour (TooltipWindow::backgroundColourId, kLight);
    setColour (TooltipWindow::textColourId, kDark);
    setColour (TextButton::buttonColourId, kLight.withAlpha (0.5f));
    setColour (TextButton::buttonOnColourId, Colour (0xff202020).brighter (0.14f));
    setColour (TextButton::textColourOffId, Colour (0xff000000));
    setColour (TextButton::textColourOnId, kDark);
    setColour (ToggleButton::textColourId, kDark);
    setColour (ToggleButton::tickColourId, kDark);
    // Editors paint no background or outline of their own, so whatever lies behind them shows
    // through.
    setColour (TextEditor::backgroundColourId, Colour (0x00000000));
    setColour (TextEditor::textColourId, kDark);
    setColour (TextEditor::outlineColourId, Colour (0x00000000));
    setColour (TextEditor::focusedOutlineColourId, Colour (0x00000000));
    setColour (TextEditor::highlightColourId, kLight.darker (0.3f));
    setColour (TextEditor::highlightedTextColourId, kDark.darker (0.3f));
    setColour (CaretComponent::caretColourId, kDark.brighter (0.3f));
    setColour (ScrollBar::thumbColourId, kLight.darker (0.3f));
    setColour (ListBox::backgroundColourId, Colours::transparentBlack);
    setColour (ListBox::textColourId, kDark);
    setColour (Slider::thumbColourId, Colour (0xff35495e).brighter (0.5f));
    setColour (Slider::trackColourId, Colour (0xff35495e));
    setColour (Slider::backgroundColourId, Colour (0xff18191a));
}

OrbelLookAndFeel::~OrbelLookAndFeel() = default;

//==============================================================================
int OrbelLookAndFeel::getMinimumScrollbarThumbSize (juce::ScrollBar& scrollBar)
{
    // Twice the bar's thickness: a bar 8 pixels wide and 200 high gets a thumb of at least 16
    // pixels. Taking the smaller side makes it work for both orientations.
    return 2 * juce::jmin (scrollBar.getWidth(), scrollBar.getHeight());
}

// Decides by style flags alone; the typeface name that the font asks for is not looked at.
juce::Typeface::Ptr OrbelLookAndFeel::getTypefaceForFont (const juce::Font& font)
{
    // Only exactly-bold fonts use the bold face; bold-italic falls back to regular.
    auto typeface = font.getStyleFlags() == juce::Font::bold ? getBoldTypeface() : getRegularTypeface();

    // Without the embedded face the framework's own lookup takes over, which does consider the
    // requested name.
    if (typeface == nullptr)
        return LookAndFeel_V4::getTypefaceForFont (font);

    return typeface;
}

//==============================================================================
void OrbelLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                             const juce::Colour& backgroundColour,
                                             bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    constexpr float kCornerSize = 6.0f;

    // Multiplies the alpha that the colour already has: the default button colour at 0.5 becomes
    // 0.45 when enabled and 0.25 when disabled.
    auto fill = backgroundColour.withMultipliedAlpha (button.isEnabled() ? 0.9f : 0.5f);

    if (shouldDrawButtonAsHighlighted)
        fill = fill.darker (0.15f);

    // Taken from this look-and-feel and not from the button, so a text colour set on a single
    // button does not change its outline.
    auto outline = findColour (juce::TextButton::textColourOffId);

    if (shouldDrawButtonAsDown)
        outline = outline.darker (0.2f);

    // One pixel less than the button, together with the 0.5 offset below: a button 100 wide gets a
    // path from 0.5 to 99.5, and the 1-pixel stroke then covers exactly 0 to 100.
    const auto width = (float) button.getWidth() - 1.0f;
    const auto height = (float) button.getHeight() - 1.0f;

    if (width <= 0.0f || height <= 0.0f)
        return;

    const bool left = button.isConnectedOnLeft();
    const bool right = button.isConnectedOnRight();
    const bool top = button.isConnectedOnTop();
    const bool bottom = button.isConnectedOnBottom();

    juce::Path path;
    // The flags run top left, top right, bottom left, bottom right. A corner is rounded when
    // neither of its two sides is connected, so a button joined on its right keeps round corners
    // on the left and square ones on the right.
    path.addRoundedRectangle (0.5f, 0.5f, width, height, kCornerSize, kCornerSize,
                              ! (left || top), ! (right || top),
                              ! (left || bottom), ! (right || bottom));

    g.setColour (fill);
    g.fillPath (path);
    g.setColour (outline);
    g.strokePath (path, juce::PathStrokeType (1.0f));
}

// The height is fixed, whatever the button's size; drawButtonText squeezes text that does not fit.
juce::Font OrbelLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return fontFrom (getRegularTypeface(), kButtonFontHeight);
}

void OrbelLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);
    g.setColour (button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId)
                     .withMultipliedAlpha (button.isEnabled() ? 1.0f : 0.5f));

    const int w = button.getWidth();
    const int h = button.getHeight();
    // Capped at half the height, so the text area does not become negative: 30 pixels give an
    // indent of 4, and 6 pixels give 3.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.5f));
    // Grows with the smaller side but stays within the font height. For 80 x 24 it is min (16, 24
    // / 8 + 2) = 5, which leaves 70 pixels for the text.
    const int indent = juce::jmin (juce::roundToInt (font.getHeight()), juce::jmin (w, h) / 8 + 2);

    g.drawFittedText (button.getButtonText(), indent, yIndent, w - 2 * indent, h - 2 * yIndent,
                      juce::Justification::centred, 1);
}

void OrbelLookAndFeel::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const int w = button.getWidth();
    const int h = button.getHeight();

    // The constructor makes this colour transparent, so the focus frame shows when a button or a
    // parent sets another one.
    if (button.hasKeyboardFocus (true))
    {
        g.setColour (button.findColour (juce::TextEditor::focusedOutlineColourId));
        g.drawRect (0, 0, w, h);
    }

    // Sizes the tick mark and not the text. A button 20 high gives 14 and a tick of 15.4; one 16
    // high gives 12 and a tick of 13.2.
    const float fontSize = juce::jmin (kToggleFontHeight, (float) h * 0.75f);
    const float tick = fontSize * 1.1f;

    drawTickBox (g, button, 4.0f, ((float) h - tick) * 0.5f, tick, tick, button.getToggleState(),
                 button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    g.setColour (button.findColour (juce::ToggleButton::textColourId));
    g.setFont (fontFrom (getRegularTypeface(), kToggleFontHeight));

    // Changes the opacity of the colour just set, so it has to follow setColour.
    if (! button.isEnabled())
        g.setOpacity (0.5f);

    // The text starts 5 pixels after the tick's width and ends 2 pixels before the right edge: for
    // a tick of 15.4 that is x = 20 and a width of w - 22. It may wrap to ten lines.
    g.drawFittedText (button.getButtonText(), (int) tick + 5, 0, w - (int) tick - 7, h,
                      juce::Justification::centredLeft, 10);
}

// Draws a ring with a dot inside when ticked. The enabled, highlighted and pressed states are
// ignored, so the mark looks the same in each of them.
void OrbelLookAndFeel::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                    float h, bool ticked, bool, bool, bool)
{
    // A width of 15.4 gives a ring of 10.78 pixels, and the dot inside is 4.78 across.
    const float size = 0.7f * w;
    const float left = x - 2.0f;
    const float top = y - 0.5f + (h - size) * 0.5f + 1.0f;

    // The ring takes its colour from this look-and-feel, while the dot below asks the component,
    // so a single button can recolour its dot but not its ring.
    g.setColour (findColour (juce::ToggleButton::textColourId));
    g.drawEllipse (left, top, size, size, 1.0f);

    if (ticked)
    {
        constexpr float kInset = 3.0f;
        // Held at zero for boxes so small that the inset on both sides would use up the ring.
        const float inner = juce::jmax (size - 2.0f * kInset, 0.0f);
        g.setColour (component.findColour (juce::ToggleButton::tickColourId));
        g.fillEllipse (left + kInset, top + kInset, inner, inner);
    }
}

//==============================================================================
void OrbelLookAndFeel::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    constexpr float kCorner = 2.0f;

    g.fillAll (juce::Colours::transparentBlack);

    // The menu's background colour is transparent, so the visible body is painted here, with the
    // alpha that highlighted rows also use.
    g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId).withAlpha (popupHighlightAlpha));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, kCorner);

    g.setColour (kPopupOutline);
    g.drawRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, kCorner, 1.0f);
}

void OrbelLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                          bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                                          bool hasSubMenu, const juce::String& text,
                                          const juce::String& shortcutKeyText, const juce::Drawable* icon,
                                          const juce::Colour* textColour)
{
    using juce::jmax;
    using juce::jmin;

    const int x = area.getX();
    const int y = area.getY();
    const int w = area.getWidth();
    const int h = area.getHeight();

    if (isSeparator)
    {
        juce::Rectangle<int> line (x + 5, y, jmax (w - 10, 0), h);
        // Skips down to the middle row: for a height of 9, 4.5 - 0.5 = 4 pixels are cut off, and
        // the fifth becomes the 1-pixel line. The outer limits cover areas without height.
        line.removeFromTop (jmin (juce::roundToInt ((float) jmax (h, 0) * 0.5f - 0.5f), h));
        g.setColour (findColour (juce::PopupMenu::textColourId).withAlpha (0.3f));
        g.fillRect (line.removeFromTop (1));
        return;
    }

    // The row less one pixel on each side. In the examples below a row of 120 x 24 at the origin
    // gives 118 x 22.
    const float rw = (float) jmax (w - 2, 0);
    const float rh = (float) jmax (h - 2, 0);

    const auto font = getPopupMenuFont();
    g.setFont (font);

    const auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);

    if (isHighlighted)
    {
        // The order matters: setting the alpha last gives the highlight the same transparency as
        // the menu body, whatever alpha the colour had.
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId)
                         .darker (popupHighlightDarkening)
                         .withAlpha (popupHighlightAlpha));
        g.fillRoundedRectangle (5.0f, 3.0f, rw - 8.0f, rh - 4.0f, 3.0f);
        // A highlighted row uses this colour even when the item brings its own.
        g.setColour (findColour (juce::PopupMenu::highlightedTextColourId));
    }
    else
    {
        g.setColour (colour);
    }

    // Inactive rows fade the tick, arrow and texts; the highlight above stays at full strength.
    if (! isActive)
        g.setOpacity (0.3f);

    // A square column at the left is kept for the icon or tick even when there is neither, so the
    // texts of different rows line up. In the example it is 22 wide, which puts left at 23 and
    // leaves rem at 96.
    const float iconSide = jmin (rw, rh);
    const float left = (float) x + 1.0f + iconSide;
    float rem = rw - iconSide;

    if (icon != nullptr)
    {
        // In the example this is a square of 14 pixels, from 22 - 2 - 6. The inner limits keep the
        // sides from going negative in very small rows.
        const juce::Rectangle<float> iconArea ((float) x + 9.0f, (float) y + 5.0f,
                                               jmax (jmax (iconSide - 2.0f, 0.0f) - 6.0f, 0.0f),
                                               jmax (jmax (rh - 2.0f, 0.0f) - 6.0f, 0.0f));
        // Small icons keep their size and large ones shrink. The opacity is passed as 1, so an
        // icon is drawn at full strength even in an inactive row.
        icon->drawWithin (g, iconArea,
                          juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
    }
    else if (isTicked)
    {
        constexpr float kTickSize = 6.0f;
        g.fillEllipse (jmax (iconSide - 2.0f, 0.0f) / 2.0f + 4.0f,
                       jmax (rh - 2.0f, 0.0f) / 2.0f - 2.0f + tickOffsetY, kTickSize, kTickSize);
    }

    if (hasSubMenu)
    {
        const float a = 0.65f * font.getAscent();
        // Takes the arrow's width away from the text, so that a long item does not run beneath it.
        // If a comes to 8, rem falls from 96 to 88.
        rem -= jmin (rem, (float) (int) a);
        const float ax = left + rem - 5.0f;
        const float cy = (float) y + 1.0f + rh / 2.0f;

        juce::Path arrow;
        // A triangle pointing right, centred on the row. With a at 8 its base stands at 23 + 88 -
        // 5 = 106 and its tip at 110.8.
        arrow.addTriangle (ax, cy - a / 2.0f, ax, cy + a / 2.0f, ax + 0.6f * a, cy);
        g.fillPath (arrow);
    }

    // With the arrow the example gives x = 30 and a width of 88 - 9 = 79; without it the width is
    // 87. Subtracting at most rem keeps the width from going negative.
    const juce::Rectangle<int> textArea (juce::roundToInt (left + 7.0f), juce::roundToInt ((float) y),
                                         juce::roundToInt (rem - jmin (rem, 9.0f)), juce::roundToInt (rh));
    g.drawFittedText (text, textArea, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (popupHighlightAlpha);
        g.setFont (shortcutFont);
        // Uses the same rectangle as the item text, aligned to the other side, and ends in an
        // ellipsis when it is too long.
        g.drawText (shortcutKeyText, textArea.toFloat(), juce::Justification::centredRight, true);
    }
}

void OrbelLookAndFeel::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                   const juce::String& sectionName)
{
    g.setFont (fontFrom (getBoldTypeface(), kSectionHeaderFontHeight));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The text sits at the bottom of the upper four fifths: an area 20 high places it in the first
    // 16 pixels and leaves 4 below, before the items.
    g.drawFittedText (sectionName, area.getX() + 12, area.getY(), area.getWidth() - 16,
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1);
}

// Tooltips are laid out with this font as well, so a change here also alters their size.
juce::Font OrbelLookAndFeel::getPopupMenuFont()
{
    return fontFrom (getRegularTypeface(), kPopupFontHeight).withExtraKerningFactor (kSmallKerning);
}

// Empty, so a menu too tall for its space scrolls without showing arrows.
void OrbelLookAndFeel::drawPopupMenuUpDownArrow (juce::Graphics&, int, int, bool) {}

int OrbelLookAndFeel::getDefaultMenuBarHeight()
{
    return 24;
}

// With a component returned, the menu opens as its child instead of as a separate desktop window.
// The target's parent wins over a parent named in the options; null leads to a desktop window.
juce::Component* OrbelLookAndFeel::getParentComponentForMenuOptions (const juce::PopupMenu::Options& options)
{
    if (auto* target = options.getTargetComponent())
        if (auto* parent = target->getParentComponent())
            return parent;

    return options.getParentComponent();
}

int OrbelLookAndFeel::getPopupMenuBorderSize()
{
    return 2;
}

//==============================================================================
void OrbelLookAndFeel::drawComboBox (juce::Graphics&, int, int, bool, int, int, int, int, juce::ComboBox&) {}

juce::Font OrbelLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return fontFrom (getRegularTypeface(), kComboFontHeight).withExtraKerningFactor (kSmallKerning);
}

// The label covers the full width, with no room set aside for an arrow, because drawComboBox draws
// none.
void OrbelLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (1, 1, box.getWidth(), box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
    label.repaint();
}

// The target set here also decides where the list opens: getParentComponentForMenuOptions places
// it inside the box's parent. Rows are as high as the box's label.
juce::PopupMenu::Options OrbelLookAndFeel::getOptionsForComboBoxPopupMenu (juce::ComboBox& box, juce::Label& label)
{
    return juce::PopupMenu::Options()
        .withTargetComponent (&box)
        .withMinimumWidth (box.getWidth())
        .withMaximumNumColumns (1)
        .withStandardItemHeight (label.getHeight());
}

// The component name acts as a switch: "pluginName" selects the title font and "ignoreFont" leaves
// the label's own font alone. Renaming such a label changes how it looks.
juce::Font OrbelLookAndFeel::getLabelFont (juce::Label& label)
{
    const auto& name = label.getName();

    if (name == "pluginName")
        return fontFrom (getBoldTypeface(), kPluginNameFontHeight).withExtraKerningFactor (kSmallKerning);

    const auto own = label.getFont();

    if (name == "ignoreFont")
        return own;

    // Keeps just the height and the bold choice of the label's own font; other attributes, such as
    // its kerning, are not carried over.
    if (auto typeface = getTypefaceForFont (own))
        return juce::Font (typeface).withHeight (own.getHeight());

    return own;
}

juce::Font OrbelLookAndFeel::getSliderPopupFont (juce::Slider&)
{
    return juce::Font (kSliderPopupFontHeight).withExtraKerningFactor (kSmallKerning);
}

//==============================================================================
juce::TextLayout OrbelLookAndFeel::layoutTooltipText (const juce::String& text, juce::Colour colour)
{
    // Measuring and drawing both come through here, so the lines break at the same places in both.
    // Lines are balanced in length and limited to kTooltipMaxWidth.
    juce::AttributedString string;
    string.setJustification (juce::Justification::centred);
    string.append (text, getPopupMenuFont(), colour);

    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (string, kTooltipMaxWidth);
    return layout;
}

juce::Rectangle<int> OrbelLookAndFeel::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                         juce::Rectangle<int> parentArea)
{
    // The colour has no effect on the size, so any will do here.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    // Adds 9 pixels at each side and 4.5 above and below: a layout of 100 x 20 gives a tooltip of
    // 118 x 29.
    const int w = (int) (layout.getWidth() + 18.0f);
    const int h = (int) (layout.getHeight() + 9.0f);

    // Opens towards the roomier side. In an area 800 wide, a pointer at 700 puts a tip of width
    // 118 at 700 - 118 - 12 = 570, and a pointer at 100 puts it at 124.
    const int x = parentArea.getX() + parentArea.getWidth() / 2 < screenPos.x ? screenPos.x - w - 12
                                                                               : screenPos.x + 24;
    // The same choice vertically: above the pointer in the lower half, below it otherwise.
    const int y = parentArea.getY() + parentArea.getHeight() / 2 < screenPos.y ? screenPos.y - h - 6
                                                                                : screenPos.y + 6;

    // A tip that still crosses an edge is moved back inside, and one larger than the area is cut
    // down to it.
    return juce::Rectangle<int> (x, y, w, h).constrainedWithin (parentArea);
}

void OrbelLookAndFeel::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    constexpr float kCorner = 3.0f;

    g.setColour (findColour (juce::TooltipWindow::backgroundColourId));
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, kCorner);

    // The constructor does not set this colour, so it comes from the base look-and-feel.
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRoundedRectangle (0.5f, 0.5f, (float) juce::jmax (width - 1, 0), (float) juce::jmax (height - 1, 0),
                            kCorner, 1.0f);

    // Laid out again with the real text colour; the centred layout spreads the margins from
    // getTooltipBounds evenly.
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId))
        .draw (g, juce::Rectangle<float> ((float) width, (float) height));
}

//==============================================================================
void OrbelLookAndFeel::drawCornerResizer (juce::Graphics& g, int w, int h, bool isMouseOver, bool)
{
    if (! cornerDrawableLoaded)
    {
        // Set before the attempt, so that a picture that fails to load is not looked up again at
        // each repaint.
        cornerDrawableLoaded = true;
        int size = 0;

        if (auto* data = EmbeddedResources::find (kCornerFile, size))
            cornerDrawable = juce::Drawable::createFromImageData (data, (size_t) size);
    }

    // A missing or unreadable picture leaves the corner blank.
    if (cornerDrawable == nullptr)
        return;

    // Replacing a colour alters the drawable itself. On the cached one the black would be gone
    // after the first paint, and the change between idle and hover could no longer be made.
    auto drawable = cornerDrawable->createCopy();
    drawable->replaceColour (juce::Colour (0xff000000),
                             isMouseOver ? kCornerColour : kCornerColour.withAlpha (kCornerIdleAlpha));
    // Leaves 2 pixels free on each side and stretches the picture to the rest, without keeping its
    // proportions.
    drawable->drawWithin (g, juce::Rectangle<float> (2.0f, 2.0f, (float) (w - 4), (float) (h - 4)),
                          juce::RectanglePlacement::stretchToFit, 1.0f);
}

// Empty, so a resizable window shows no border of the framework's.
void OrbelLookAndFeel::drawResizableFrame (juce::Graphics&, int, int, const juce::BorderSize<int>&) {}

} // namespace orbel
