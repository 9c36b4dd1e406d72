#pragma once

#include "engine/CustomWaveHandOver.h"
#include "engine/WaveNumbering.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The small display in the main panel that draws one period of the oscillator wave being played,
    as a glowing outline: the monitor's own shapes for the five basic waves, the start of the
    embedded table for the sampled ones, and the drawn points of a custom wave.

    The window writes `waveNumber` (display numbering) and `customWaves` and then calls
    updateWavePath; nothing else changes the picture. It takes no mouse input. The drawing, glow
    included, is cached in an image by the framework, so a repaint without a new path costs one
    image copy. Message thread only. */
class NewWaveformMonitor : public juce::Component
{
public:
    /** Points of the monitor's own shapes (waves 0 to 4) and of the 600-point tables. */
    static constexpr int kShapePoints = 600;
    /** The monitor's own shapes: Triangle, Square, Pulse 25, Pulse 12.5, Saw. */
    static constexpr int kShapeCount = 5;
    /** The square, pulse and saw shapes stay inside +-0.94, clear of the area's edges. */
    static constexpr float kShapePeak = 0.94f;
    /** Colour of the outline and of its glow. */
    static constexpr juce::uint32 kLineColour = 0xff51f6ee;
    static constexpr float kLineThickness = 1.5f;
    static constexpr float kGlowRadius = 2.0f;
    static constexpr float kGlowAlpha = 0.75f;

    NewWaveformMonitor();
    ~NewWaveformMonitor() override;

    /** Rebuilds the path for the current `waveNumber` and `customWaves` in the stored drawing
        area, then repaints. */
    void updateWavePath();

    /** How many points the path takes from its source for a display wave number. */
    static int pointCountFor (int displayWave) noexcept;

    void paint (juce::Graphics&) override;
    void resized() override;

    // Drawing area, set by resized: the component's size less `margin`, from (originX, originY).
    int drawWidth = 300;
    int drawHeight = 300;
    int halfHeight = 150;
    int margin = 8;
    int originX = 4;
    int originY = 2;

    /** The wave drawn, display numbering 0 to 25; written by the window. */
    int waveNumber = 0;
    juce::GlowEffect glow;
    juce::Path wavePath;
    /** The monitor's copy of the custom waves; written by the window. */
    VantrelOrbel::CustomWaveTable customWaves {};
    /** Points of the shape drawn last. */
    int pointCount = kShapePoints;
    /** The display shapes of waves 0 to 4. */
    std::array<std::array<float, kShapePoints>, kShapeCount> shapeTables {};

private:
    /** The values behind a display wave number, or nullptr (nothing to draw). */
    const float* sourceFor (int displayWave) const noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NewWaveformMonitor)
};
