#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <clap/id.h>

#include <optional>
#include <vector>

/** The processor's parameters as the host sees them: index order, one stable CLAP id each.

    A parameter whose ID is a plain decimal number (the product's IDs are "0" to "32") keeps
    that number as its CLAP id; any other ID is hashed, so ids survive rebuilds and reordering.
    Built once on the main thread; lookups afterwards are read-only and safe on any thread.
*/
class ClapParameterTable
{
public:
    explicit ClapParameterTable (juce::AudioProcessor& processor);

    uint32_t size() const noexcept { return static_cast<uint32_t> (entries.size()); }
    juce::AudioProcessorParameter* parameterAt (uint32_t index) const noexcept;
    clap_id idAt (uint32_t index) const noexcept;

    /** Any thread; no allocation. Returns null for an unknown id. */
    juce::AudioProcessorParameter* find (clap_id id) const noexcept;

    /** Any thread. CLAP_INVALID_ID when the parameter is not in the table. */
    clap_id idOf (int parameterIndex) const noexcept;

    /** The id derived from a parameter ID text (decimal numbers map to themselves). */
    static clap_id idForText (const juce::String& parameterId) noexcept;

    /** The value (0 to 1) that a text typed by the user stands for, or nothing when the text is
        no value of the parameter (OrbelParameterBase::valueOfTypedText). Main thread. */
    static std::optional<double> valueForText (const juce::AudioProcessorParameter& parameter, const juce::String& text);

private:
    struct Entry
    {
        juce::AudioProcessorParameter* parameter;
        clap_id id;
    };

    std::vector<Entry> entries;     // index order
    std::vector<Entry> sortedById;  // for find
};
