#pragma once

#include "kit/ListSelector.h"

namespace orbel
{

/** A list selector that shows its selected item as a centred text; its list may hold
    separators (an item text "=SEPARATOR=" adds one). See ListSelector. */
class ValueBox : public ListSelector
{
public:
    /** The item text that adds a separator instead of an item. */
    static constexpr const char* separatorText = "=SEPARATOR=";
    /** What an empty box shows. */
    static constexpr const char* emptyText = "x";
    /** Height of the shown text, in pixels. */
    static constexpr float fontHeight = 16.0f;

    ValueBox();
    ~ValueBox() override;

    /** Appends an item; the text "=SEPARATOR=" appends a separator after the items so far.
        Nothing is shown until the next selection. */
    void addItem (const juce::String& text, float value);

    /** For each separator, the number of items that came before it. */
    juce::Array<int> separatorPositions;
    /** Shows the selected text; fills the box; lets clicks through. */
    juce::Label valueLabel;

protected:
    void resized() override;
    void showItem (int i) override;
    bool showEmptyList() override;
    int separatorsBefore (int j) const override;
    juce::PopupMenu::Options itemMenuOptions (const juce::PopupMenu::Options&) const override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ValueBox)
};

} // namespace orbel
