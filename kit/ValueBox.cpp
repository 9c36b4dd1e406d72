/*
 * Fills the selector's parallel lists and shows the chosen text in a label. Separators are kept
 * apart as item counts, so they take up no index in those lists.
 */
#include "kit/ValueBox.h"

namespace orbel
{

ValueBox::ValueBox()
{
    valueLabel.setJustificationType (juce::Justification::centred);
    valueLabel.setFont (juce::Font (fontHeight));
    valueLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (valueLabel);
    lockIcon.toFront (false);
}

ValueBox::~ValueBox() = default;

void ValueBox::addItem (const juce::String& text, float value)
{
    if (text == separatorText)
    {
        // After two items this stores 2, so separatorsBefore (2) returns 1; two separators in a
        // row store 2 twice and it returns 2.
        separatorPositions.add (getNumItems());
        return;
    }

    texts.add (text);
    values.add (value);
    itemIds.add (-1);
}

void ValueBox::resized()
{
    valueLabel.setBounds (getLocalBounds());
}

void ValueBox::showItem (int i)
{
    // An index outside the list, such as -1, clears the text.
    valueLabel.setText (juce::isPositiveAndBelow (i, texts.size()) ? texts[i] : juce::String(), juce::dontSendNotification);
}

bool ValueBox::showEmptyList()
{
    valueLabel.setText (emptyText, juce::dontSendNotification);
    return true;
}

int ValueBox::separatorsBefore (int j) const
{
    int count = 0;

    for (auto position : separatorPositions)
        if (position == j)
            ++count;

    return count;
}

juce::PopupMenu::Options ValueBox::itemMenuOptions (const juce::PopupMenu::Options& options) const
{
    return options.withMinimumWidth (getWidth()).withMaximumNumColumns (1);
}

} // namespace orbel
