/*
 * Holds the state and generic behaviour shared by the parameters derived from it: a current value
 * and a default in separate atomics, plus descriptive fields fixed at construction. Both values
 * start from the same number, and the getters answer the host from these members. Nothing here
 * changes the current value after construction; setting it is left to the derived class. Typed
 * text takes one static route that picks the right converter, then rejects or clamps the result.
 */
#include "core/OrbelParameterBase.h"

#include "core/Utf8.h"

#include <cmath>

namespace VantrelOrbel
{
OrbelParameterBase::OrbelParameterBase (int index,
                                        const juce::String& name,
                                        int curve,
                                        const juce::StringArray& choiceList,
                                        float defaultNormalised,
                                        float start,
                                        float end,
                                        bool meta,
                                        bool isAutomatableParameter,
                                        bool isDiscreteParameter)
    : juce::AudioProcessorParameterWithID (juce::ParameterID (juce::String (index), kParameterVersionHint),
                                           name,
                                           juce::AudioProcessorParameterWithIDAttributes()
                                               .withMeta (meta)
                                               .withAutomatable (isAutomatableParameter)),
      defaultValue (defaultNormalised),
      value (defaultNormalised),
      curveType (curve),
      metaParameter (meta),
      automatable (isAutomatableParameter),
      discrete (isDiscreteParameter),
      rangeStart (start),
      rangeEnd (end),
      choices (choiceList),
      nameCopy (name)
{
}

OrbelParameterBase::OrbelParameterBase (const juce::String& name, int index, int curve)
    : OrbelParameterBase (index, name, curve, {}, 0.0f, 0.0f, 1.0f, false, true, curve > kLastContinuousCurve)
{
}

OrbelParameterBase::~OrbelParameterBase() = default;

float OrbelParameterBase::getValue() const
{
    return value.load();
}

float OrbelParameterBase::getDefaultValue() const
{
    // Relaxed order is enough because the default is a single number and no other data is
    // published through it.
    return defaultValue.load (std::memory_order_relaxed);
}

int OrbelParameterBase::getNumSteps() const
{
    return juce::AudioProcessor::getDefaultNumParameterSteps();
}

bool OrbelParameterBase::isDiscrete() const
{
    return discrete;
}

bool OrbelParameterBase::isAutomatable() const
{
    return automatable;
}

bool OrbelParameterBase::isMetaParameter() const
{
    return metaParameter;
}

void OrbelParameterBase::setDefaultValue (float newDefault) noexcept
{
    defaultValue.store (newDefault, std::memory_order_relaxed);
}

std::optional<float> OrbelParameterBase::valueOfTypedText (const juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    std::optional<float> value;
    // Our own parameters can refuse a text by returning nothing, while getValueForText must return
    // some float, so for other parameters only malformed text or a non-finite result counts as
    // refusal.
    if (const auto* ours = dynamic_cast<const OrbelParameterBase*> (&parameter))
        value = ours->valueForTypedText (text);
    else if (Utf8::isWellFormed (text))
        if (const float v = parameter.getValueForText (text); std::isfinite (v))
            value = v;

    // This check must come before the clamp, which would turn infinity into 1 and let not-a-number
    // through.
    if (! value.has_value() || ! std::isfinite (*value))
        return std::nullopt;
    return juce::jlimit (0.0f, 1.0f, *value);
}

juce::String OrbelParameterBase::getGenericText (float x) const
{
    // The cast cuts off the fraction instead of rounding, so 0.999 shows as "99%" and only 1.0
    // reaches "100%".
    if (curveType == kCurvePercent)
        return juce::String ((int) (100.0f * x)) + "%";

    return juce::String (x);
}
} // namespace VantrelOrbel
