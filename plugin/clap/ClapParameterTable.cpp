#include "plugin/clap/ClapParameterTable.h"

#include "core/OrbelParameterBase.h"

#include <algorithm>

namespace
{
// Largest id taken over from a decimal parameter ID; hashed ids are kept below it as well,
// in 31 bits, so they never reach CLAP_INVALID_ID.
constexpr uint64_t kMaxDirectId = 0x7fffffffu;
} // namespace

clap_id ClapParameterTable::idForText (const juce::String& parameterId) noexcept
{
    if (parameterId.isNotEmpty() && parameterId.length() <= 10 && parameterId.containsOnly ("0123456789"))
    {
        const auto number = static_cast<uint64_t> (parameterId.getLargeIntValue());

        if (number <= kMaxDirectId)
            return static_cast<clap_id> (number);
    }

    // FNV-1a over the UTF-8 bytes, folded to 31 bits
    uint32_t hash = 2166136261u;

    for (auto* p = parameterId.toRawUTF8(); *p != 0; ++p)
    {
        hash ^= static_cast<uint8_t> (*p);
        hash *= 16777619u;
    }

    return static_cast<clap_id> (hash & kMaxDirectId);
}

std::optional<double> ClapParameterTable::valueForText (const juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    // The conversion the knob's value entry and the VST2 client use as well.
    if (const auto value = VantrelOrbel::OrbelParameterBase::valueOfTypedText (parameter, text))
        return static_cast<double> (*value);
    return std::nullopt;
}

ClapParameterTable::ClapParameterTable (juce::AudioProcessor& processor)
{
    const auto& parameters = processor.getParameters();
    entries.reserve (static_cast<size_t> (parameters.size()));

    for (auto* parameter : parameters)
    {
        auto id = static_cast<clap_id> (parameter->getParameterIndex());

        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            id = idForText (withId->paramID);

        entries.push_back ({ parameter, id });
    }

    sortedById = entries;
    std::sort (sortedById.begin(), sortedById.end(), [] (const Entry& a, const Entry& b) { return a.id < b.id; });

    // Two IDs that land on the same number: fall back to indices for everything, which is
    // still stable for a given build of the parameter list.
    const auto clash = std::adjacent_find (sortedById.begin(), sortedById.end(),
                                           [] (const Entry& a, const Entry& b) { return a.id == b.id; });

    if (clash != sortedById.end())
    {
        jassertfalse;

        for (size_t i = 0; i < entries.size(); ++i)
            entries[i].id = static_cast<clap_id> (i);

        sortedById = entries;
    }
}

juce::AudioProcessorParameter* ClapParameterTable::parameterAt (uint32_t index) const noexcept
{
    return index < entries.size() ? entries[index].parameter : nullptr;
}

clap_id ClapParameterTable::idAt (uint32_t index) const noexcept
{
    return index < entries.size() ? entries[index].id : CLAP_INVALID_ID;
}

juce::AudioProcessorParameter* ClapParameterTable::find (clap_id id) const noexcept
{
    const auto it = std::lower_bound (sortedById.begin(), sortedById.end(), id,
                                      [] (const Entry& e, clap_id value) { return e.id < value; });

    return (it != sortedById.end() && it->id == id) ? it->parameter : nullptr;
}

clap_id ClapParameterTable::idOf (int parameterIndex) const noexcept
{
    return parameterIndex >= 0 ? idAt (static_cast<uint32_t> (parameterIndex)) : CLAP_INVALID_ID;
}
