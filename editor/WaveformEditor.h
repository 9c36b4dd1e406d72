#pragma once

#include "engine/CustomWaveHandOver.h"
#include "kit/ValueBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The panel in which the user draws the eight custom waves ("CUSTOM 1" to "CUSTOM 8"), each as 32
    vertical point sliders, and fills them from a row of shape buttons (clear, triangle, square,
    ramp, random) or a private copy buffer (COPY, PASTE).

    The editor keeps its own copy of the table and never writes the processor or the voices: every
    edit ends in a change message, and its owner (the plug-in window) copies the whole table into
    the engine and switches the oscillator to `oscWaveNumber`. The owner also writes
    `customWaves`, `selectedWave` and `oscWaveNumber` directly and then calls selectWave or
    refreshPoints. Message thread only. */
class WaveformEditor : public juce::Component,
                       public juce::Slider::Listener,
                       public juce::Button::Listener,
                       public juce::ChangeBroadcaster,
                       public juce::ActionBroadcaster,
                       public juce::ChangeListener,
                       public juce::Timer
{
public:
    /** One point of a custom wave: a vertical bar slider clipped to a rounded rectangle. It ignores
        the mouse; the editor hands it the presses, drags and wheel moves that land on it. */
    class EditorSlider : public juce::Slider
    {
    public:
        /** Named "Slider" followed by the point index. */
        explicit EditorSlider (int pointIndex);
        void paint (juce::Graphics&) override;

        static constexpr float kCornerSize = 3.0f;
    };

    using Wave = std::array<float, VantrelOrbel::WaveNumbering::kCustomSteps>;

    static constexpr int kWaveCount = VantrelOrbel::WaveNumbering::kCustomWaveCount;
    static constexpr int kPointCount = VantrelOrbel::WaveNumbering::kCustomSteps;
    /** Engine and display number of "Custom 1". */
    static constexpr int kFirstCustomWaveNumber = VantrelOrbel::WaveNumbering::kFirstCustomWave;
    /** Points lie in -0.75 to +0.75, in steps of 1/512. */
    static constexpr double kPointLimit = 0.75;
    static constexpr double kPointInterval = 1.0 / 512.0;
    /** Panel size given by the window. */
    static constexpr int kWidth = 300;
    static constexpr int kHeight = 360;
    /** A drag this far below the point columns still draws into the column under the pointer. */
    static constexpr int kDragSlackBelow = 4;
    /** Caption: fades in over this, stays this long, fades out over this (milliseconds). */
    static constexpr int kCaptionFadeInMs = 100;
    static constexpr int kCaptionHoldMs = 700;
    static constexpr int kCaptionFadeOutMs = 200;

    WaveformEditor();
    ~WaveformEditor() override;

    /** Creates and lays out the selector, the 256 point sliders, the caption and the seven
        buttons for the current width; old sliders are deleted. */
    void rebuildControls();
    /** Loads the selected wave's 32 sliders from `customWaves` without notification, once all
        sliders exist. */
    void refreshPoints();
    /** Shows and edits wave n (0 to 7): the selector shows it without a change message, only its
        sliders are visible, and they take its values. */
    void selectWave (int n);

    // The buttons' shapes, written into one wave.
    static void clearShape (Wave& v) noexcept;
    static void triangleShape (Wave& v) noexcept;
    static void squareShape (Wave& v) noexcept;
    static void rampShape (Wave& v) noexcept;
    /** Random points in -0.75 to +0.75; a point whose sign differs from the previous point's is
        drawn once more (and kept whatever its sign), so the wave crosses zero less often. */
    static void randomShape (Wave& v, juce::Random& random);

    //==============================================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void sliderValueChanged (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    //==============================================================================================
    /** One array per custom wave; once built, slider i of an array is point i. */
    std::array<juce::OwnedArray<EditorSlider>, kWaveCount> pointSliders;
    /** The slider the mouse handlers remember (not owned). */
    EditorSlider* lastPoint = nullptr;
    juce::TextButton clearButton { "WEB_CLEAR" }, randomButton { "WEB_RANDOM" }, triangleButton { "WEB_TRIANGLE" },
        squareButton { "WEB_SQUARE" }, rampButton { "WEB_RAMP" };
    juce::TextButton copyButton { "COPY" }, pasteButton { "PASTE" };
    /** Draws for RANDOM; seeded from the clock at construction. */
    juce::Random random;
    /** The editor's copy of the custom waves, wave-major. */
    VantrelOrbel::CustomWaveTable customWaves {};
    /** The COPY / PASTE buffer, private to this editor (not the system clipboard). */
    Wave copyBuffer {};
    /** The wave shown and edited, 0 to 7 (0 = Custom 1). */
    int selectedWave = 0;
    /** The wave number the owner applies on a change message (display numbering). */
    int oscWaveNumber = kFirstCustomWaveNumber;
    orbel::ValueBox customSelector;
    /** Briefly names the last button action. */
    juce::Label caption;
    juce::ComponentAnimator captionAnimator;
    juce::GlowEffect captionGlow;

private:
    /** The first of the selected wave's sliders that `hit` accepts, or null. */
    template <typename Hit>
    EditorSlider* findPoint (Hit&& hit) const;
    /** The first slider of the first wave (the reference of the layout), or null before it. */
    EditorSlider* referencePoint() const;
    bool allSlidersExist() const;
    void showOnlySelectedWave();
    void showCaption (const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WaveformEditor)
};
