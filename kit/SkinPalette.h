#pragma once

#include <juce_graphics/juce_graphics.h>

// Colours shared by every picture of the skin, those the kit draws (knob strips) and those
// tools/artgen draws into resources/. One light source, from the top left; flat faces with a
// little bevel and a soft shadow toward the bottom right.
namespace orbel::SkinPalette
{
// Editor background colour; the window fills itself with it behind the pictures.
inline const juce::Colour panel { 0xff2c2c2d };
inline const juce::Colour panelRaised { 0xff333336 };
inline const juce::Colour panelHeader { 0xff38383b };
inline const juce::Colour topBar { 0xff232324 };
inline const juce::Colour edgeDark { 0xff141415 };
inline const juce::Colour edgeLight { 0xff48484c };
inline const juce::Colour well { 0xff19191b };
inline const juce::Colour screen { 0xff0f1213 };
inline const juce::Colour caption { 0xffb6c2cc };
inline const juce::Colour iconIdle { 0xffa9b2ba };
inline const juce::Colour iconDim { 0xff62676c };
inline const juce::Colour capTop { 0xff4c4d52 };
inline const juce::Colour capBottom { 0xff2b2c2f };

// Section colours: knobs, section tapes and pictures of one section share one.
inline const juce::Colour grey { 0xffc3cbd3 };
inline const juce::Colour green { 0xff5fd68c };
inline const juce::Colour blue { 0xff4fa9ff };
inline const juce::Colour yellow { 0xffffc94a };
inline const juce::Colour red { 0xffff5f5a };
// Switches that are on, the sequencer and the bypass lamp.
inline const juce::Colour accent { 0xff55d1d6 };
} // namespace orbel::SkinPalette
