#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <optional>

namespace VantrelOrbel
{
/** The in-house automatable parameter: a normalised value 0..1 held in an atomic, a default, and the
    generic text forms selected by a curve type. Products derive from it to give the value its meaning
    (text forms and what setting it does). */
class OrbelParameterBase : public juce::AudioProcessorParameterWithID
{
public:
    /** Curve types: which generic text form a parameter without a form of its own shows. */
    static constexpr int kCurvePlainNumber = 0;
    static constexpr int kCurvePercent = 1;
    /** Curve types above this one make a discrete parameter. */
    static constexpr int kLastContinuousCurve = 6;
    /** Version hint of every parameter ID. */
    static constexpr int kParameterVersionHint = 1;

    /** The parameter's host ID is the decimal text of its index. */
    OrbelParameterBase (int index,
                        const juce::String& name,
                        int curveType,
                        const juce::StringArray& choices,
                        float defaultValue,
                        float rangeStart,
                        float rangeEnd,
                        bool metaParameter,
                        bool automatable,
                        bool discrete);

    /** The short form: default 0, range 0..1, automatable, not meta, discrete above curve type 6. */
    OrbelParameterBase (const juce::String& name, int index, int curveType);

    ~OrbelParameterBase() override;

    float getValue() const override;
    float getDefaultValue() const override;
    int getNumSteps() const override;
    bool isDiscrete() const override;
    bool isAutomatable() const override;
    bool isMetaParameter() const override;

    /** Replaces the default (the start-up preset's values become the defaults). Message thread. */
    void setDefaultValue (float newDefault) noexcept;

    /** The generic text form of the curve type: 0 the plain number, 1 int(100 x) followed by "%". */
    juce::String getGenericText (float normalisedValue) const;

    /** The value a text typed for this parameter stands for, or nothing when the text is no value
        of it (junk, or no finite number): the text is refused and the value stays as it was. */
    virtual std::optional<float> valueForTypedText (const juce::String& text) const = 0;

    /** The one conversion from typed text to a value (0..1) for every road that sets a parameter
        from text: the knob's value entry and the CLAP adapter (the framework's VST2 client calls
        getValueForText, which gives the current value for a refused text). Ours answer through
        valueForTypedText; any other parameter through getValueForText, refused when that gives no
        finite number. */
    static std::optional<float> valueOfTypedText (const juce::AudioProcessorParameter& parameter, const juce::String& text);

    /** Read by any thread (host, editor, audio); written by setDefaultValue on the message thread. */
    std::atomic<float> defaultValue;
    /** The current normalised value, always within 0..1. Written by setValue on whichever thread sets
        the parameter (sequentially consistent store); read by every thread. */
    std::atomic<float> value;
    const int curveType;
    const bool metaParameter;
    const bool automatable;
    const bool discrete;
    const float rangeStart, rangeEnd;
    const juce::StringArray choices;
    const juce::String nameCopy;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelParameterBase)
};
} // namespace VantrelOrbel
