#pragma once

#include "core/OrbelParameterBase.h"
#include "core/ZaplingAudioProcessor.h"

#include <array>
#include <optional>
#include <utility>

/** One of the product's 33 automatable parameters. Inside the program a parameter is known by its
    literal name (see `Index` for the order and `indexForName`); the host knows it by its index, whose
    decimal text is the parameter ID. Setting the value pushes it into the engine at once. */
class ZaplingAudioProcessor::OrbelParameter : public VantrelOrbel::OrbelParameterBase
{
public:
    /** Index of every parameter; the host ID is the decimal text of the index. */
    enum Index : int
    {
        OscWave, OscFineTune, OscTune, OscVol, SubOscVol,
        Attack, Decay, Sustain, Release,
        Cutoff, Resonance, MonoPoly, Glide,
        DelayTime, DelayFeedback, DelayWet, DelaySync,
        Bits, SampleRate,
        LFORate, LFOWave, LFODest, LFOAmt, LFOSync,
        Bypass, StepperRate, FilterMode,
        PitchAttack, PitchDecay, PitchSustain, PitchRelease, PitchAmount,
        SubOscTune,
        numParameters
    };
    static_assert (numParameters == ZaplingAudioProcessor::kNumParameters, "parameter table and processor disagree");

    /** The full form. */
    OrbelParameter (int index, const juce::String& name, int curveType, const juce::StringArray& choices,
                    float defaultValue, float rangeStart, float rangeEnd, bool metaParameter,
                    bool automatable, bool discrete, ZaplingAudioProcessor& owner);

    /** The short form for parameters whose default is 0 (see OrbelParameterBase's short form). */
    OrbelParameter (const juce::String& name, int index, ZaplingAudioProcessor& owner, int curveType);

    /** Builds the parameter of the given index from the product's table (name, curve, default). */
    static std::unique_ptr<OrbelParameter> create (int index, ZaplingAudioProcessor& owner);

    /** The literal name of a parameter index, or an empty text for an index outside 0..32. */
    static juce::String nameForIndex (int index);
    /** The index of a literal name (exact match, spaces included), or -1. Not for the audio thread. */
    static int indexForName (const juce::String& name);

    /** Clamps, stores (sequentially consistent) and pushes the value into the engine. A value that
        changes nothing for the engine restarts, resets and retriggers nothing (hosts repeat values).
        Runs on the caller's thread, the audio thread included: no allocation, no text work, no lock
        of its own. */
    void setValue (float newValue) override;
    juce::String getText (float normalisedValue, int maximumStringLength) const override;
    /** Inverts getText: a text that getText showed gives a value that shows the same text again.
        A text that is no value (valueForTypedText refuses it) gives the current value, so that
        setting it changes nothing. */
    float getValueForText (const juce::String& text) const override;

    /** The value a typed text stands for, not clamped (setValue clamps), never infinite or not a
        number. A value is one of the parameter's words ("on", "1/8T" while synced, "PITCH"), or a
        number followed by nothing or by a unit the parameter's text shows ("440Hz", "-12 st",
        "50%"), white space around it allowed. Nothing for anything else: junk ("abc", "-", "5k",
        empty), "nan", "inf", a number a float cannot hold ("1e999"), and any number while the
        LFO rate follows the tempo. */
    std::optional<float> valueForTypedText (const juce::String& text) const override;

    /** The table's inverse of the text forms, before any correction or check (see
        getValueForText): text that starts with no number reads as 0. */
    float getTableValueForText (const juce::String& text) const;

    /** Name of a tempo division index 0..10; any other index is named "1/8". */
    static juce::String syncDivisionName (int index);
    /** The exponential sweep from a at x = 0 to b at x = 1 (logarithms rounded to float). */
    static float logInterpolate (float x, float a, float b) noexcept;
    /** A value clamped into 0..1; not-a-number and -0 become 0. */
    static float clampNormalised (float x) noexcept;

    /** The sub-oscillator tune state that a SubOscTune value selects: 0 (-24), 1 (-12) or 2 (0 st). */
    static int subOscTuneStateFor (float x) noexcept;
    /** The engine wave number 0..25 that an OscWave value selects. */
    static int engineWaveFor (float x) noexcept;
    /** Engine wave number to the number the user sees. */
    static int displayWaveFor (int engineWave) noexcept;
    /** (LFO shape code, LFO-wave list index) that an LFOWave value selects. */
    static std::pair<int, int> lfoShapeAndIndexFor (float x) noexcept;
    /** LFO destination 0 pitch, 1 volume, 2 cutoff, 3 sample rate that an LFODest value selects. */
    static int lfoDestinationFor (float x) noexcept;

    /** The processor whose engine the parameter drives. */
    ZaplingAudioProcessor& owner;

private:
    /** The text shown for x, with the sub-oscillator state given (the text of SubOscTune shows the
        processor's state, not x). */
    juce::String textFor (float x, int tuneState) const;
    /** The text that would be shown after setting x. */
    juce::String textAfterSetting (float x) const;
    /** The table's inverse for the number t read from the text. */
    float tableValueFor (const juce::String& text, float t) const;
    /** The value inside the band of values that show this text (whose number is t), or nothing
        when it is no text of the parameter's form. */
    std::optional<float> valueShowing (const juce::String& text, float t) const;
    /** The value of one of the parameter's words, or nothing. */
    std::optional<float> valueOfWord (const juce::String& word) const;
    /** True while the parameter's text is a word only (no number is a value). */
    bool isWordOnly() const;
    /** True when the text shows this unit after its number (compared ignoring case). */
    bool showsUnit (const juce::String& unit) const;
    bool isSwitchOn (int switchIndex) const noexcept;
    void dispatch (float x, float previous);
    /** Asks the block road to restart the tempo-synced LFOs. */
    void requestLfoRestart() noexcept;

    /** The name's index, looked up once at construction so that setValue never compares texts. */
    const int nameIndex;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelParameter)
};
