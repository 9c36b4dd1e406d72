#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Checks the vector drawings of a folder: each must load with the framework's SVG parser, draw
// visible pixels, use no colour but black (the code recolours black), and respond to recolouring.
class SvgCheck
{
public:
    // Problems found, one line each; empty when every drawing passes.
    static juce::StringArray check (const juce::File& folder);

    static juce::StringArray checkOne (const juce::File& file);
};
