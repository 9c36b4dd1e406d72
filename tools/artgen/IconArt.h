#pragma once

#include <juce_graphics/juce_graphics.h>

// Top-bar button pictures (normal and pressed) and the lock marks.
class IconArt
{
public:
    enum class TopBarIcon
    {
        previous,  // 42 x 24
        next,      // 42 x 24
        save,      // 50 x 50
        remove,    // 50 x 50 (delete preset)
        randomize, // 50 x 50
        bell,      // 40 x 40
        more,      // 40 x 40
        power      // 40 x 40 (bypass)
    };

    // `lit` draws the icon in the accent colour with a glow, otherwise in the idle grey.
    static juce::Image topBar (TopBarIcon icon, bool lit);

    // 64 x 64 padlock, closed or open.
    static juce::Image lockMark (bool closed);
};
