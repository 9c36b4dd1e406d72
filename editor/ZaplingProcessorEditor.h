#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class ZaplingAudioProcessor;
class ZaplingPluginWindow;

/** The editor the host opens: a thin shell around the one ZaplingPluginWindow.

    The window is laid out at its design size of 750 x 452 and scaled as a whole, with one
    transform, to whatever size the host or the corner resizer gives the editor. The
    editor keeps its proportions and stays between half and twice the design size; the
    scale is kept in the processor, and the product settings are written 1500 ms after the
    size changed (at most once per 1500 ms during a drag, always with the final scale), or
    when the editor closes before then, so that the next editor opens at the same size.

    Message thread only. */
class ZaplingProcessorEditor : public juce::AudioProcessorEditor,
                               public juce::Timer
{
public:
    static constexpr int designWidth = 750;
    static constexpr int designHeight = 452;
    /** Scale limits: the editor is between half and twice the design size. */
    static constexpr double minScale = 0.5;
    static constexpr double maxScale = 2.0;
    /** The settings are written this long after a size change, in milliseconds: a drag
        writes the file now and then rather than at every step. */
    static constexpr int saveDelayMs = 1500;
    /** Shown where the scaled window does not cover the editor (while a host resizes). */
    static constexpr juce::uint32 backgroundColour = 0xff2c2c2d;

    explicit ZaplingProcessorEditor (ZaplingAudioProcessor&);
    ~ZaplingProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    /** The delayed save: writes the product settings once, then stops. */
    void timerCallback() override;

    /** A width this close below a whole pixel, in pixels, is that pixel: far below a pixel, far
        above what the decimal text of a stored scale loses (about 1e-13 of a pixel). */
    static constexpr double wholePixelTolerance = 1.0e-6;

    /** The size the editor takes for a scale (held to the limits): the width truncated to whole
        pixels, the height in proportion. A size saved as its scale opens at that size again. */
    static juce::Rectangle<int> sizeForScale (double scale, int extraHeight = 0);

    /** Height added below the design area for a standalone build's keyboard strip; 0 in
        the plug-ins. */
    int extraHeight = 0;

    /** The whole user interface. */
    std::unique_ptr<ZaplingPluginWindow> window;

    ZaplingAudioProcessor& zaplingProcessor;

private:
    /** A size that breaks the limits or the proportions (a host that sets the bounds
        without asking the constrainer) is replaced by the nearest allowed one, keeping the
        width. Returns true when it changed the size. */
    bool holdToConstraints();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZaplingProcessorEditor)
};
