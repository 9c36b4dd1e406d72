/*
 * Draws only the caption, so hovering or pressing doesn't change the look.
 */
#include "editor/TextButtonW.h"

void TextButtonW::paint (juce::Graphics& g)
{
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (kFontHeight));
    g.drawText (getButtonText(), getLocalBounds(), juce::Justification::centred, false);
}
