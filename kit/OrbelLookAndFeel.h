#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orbel
{

/** The kit's look-and-feel: popup menus, tooltips, text and toggle buttons, labels,
    combo boxes and the window's corner resizer, drawn in Open Sans on a light/dark
    palette. The processor owns one instance; the whole editor uses it.

    Message thread only, except the typeface accessors, which may be called from any
    thread. */
class OrbelLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OrbelLookAndFeel();
    ~OrbelLookAndFeel() override;

    /** Amount by which the highlighted popup-menu row is darkened. */
    float popupHighlightDarkening = 0.06f;
    /** Alpha of the highlighted popup-menu row and of the popup background;
        also the horizontal scale of shortcut-key text. */
    float popupHighlightAlpha = 1.0f;
    /** Vertical offset of the tick dot in popup-menu rows, in pixels. */
    float tickOffsetY = 0.0f;

    // The embedded typefaces, each created once per process on first use (from any
    // thread) and shared by every instance. Null when the font is not embedded.
    static juce::Typeface::Ptr getRegularTypeface();
    static juce::Typeface::Ptr getBoldTypeface();
    static juce::Typeface::Ptr getPixelTypeface();

    /** A font made from the typeface at the given height, or a plain font of that height
        when the typeface is missing. */
    static juce::Font fontFrom (juce::Typeface::Ptr typeface, float height);

    //==============================================================================
    int getMinimumScrollbarThumbSize (juce::ScrollBar&) override;
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&,
                         bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h,
                      bool ticked, bool isEnabled,
                      bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                            bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void drawPopupMenuSectionHeader (juce::Graphics&, const juce::Rectangle<int>& area,
                                     const juce::String& sectionName) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    int getDefaultMenuBarHeight() override;
    juce::Component* getParentComponentForMenuOptions (const juce::PopupMenu::Options&) override;
    int getPopupMenuBorderSize() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;
    juce::PopupMenu::Options getOptionsForComboBoxPopupMenu (juce::ComboBox&, juce::Label&) override;

    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getSliderPopupFont (juce::Slider&) override;

    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                           juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    void drawCornerResizer (juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableFrame (juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

private:
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour);

    /** The parsed corner picture, made on first use; copied for every paint. */
    std::unique_ptr<juce::Drawable> cornerDrawable;
    bool cornerDrawableLoaded = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelLookAndFeel)
};

} // namespace orbel
