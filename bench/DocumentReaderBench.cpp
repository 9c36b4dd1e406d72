// Parse cost of outside documents: the product's reader (pugixml under checks of its own) against
// the framework's juce::XmlDocument on the same text. The documents are ones both accept: a full
// host chunk, and the worst a strict pre-check in front of the framework's parser would still let
// through (a document of many escapes, one at the attribute limit). Arg 0: reader, 1: framework.
// Then the reader alone on each hostile document the tests feed to every entry point: the figure
// for how quickly they are refused (the tests only guard against a hang).

#include "core/DocumentReader.h"
#include "tools/hostcheck/HostileDocuments.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
std::string hostChunkDocument()
{
    // 395 attributes, as a host chunk holds them: decimals, integers, a path and a lock list.
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<Zapling_SETTINGS";
    for (int i = 0; i < 33; ++i)
        s += " Parameter" + std::to_string (i) + "=\"0.4321000111103058\"";
    for (int i = 0; i < 56; ++i)
        s += " Lane" + std::to_string (i) + "=\"" + std::to_string (i % 25) + "\"";
    for (int i = 0; i < 14; ++i)
        s += " Setting" + std::to_string (i) + "=\"1\"";
    for (int i = 0; i < 256; ++i)
        s += " CustomWave" + std::to_string (i) + "=\"-0.123456791043281\"";
    s += " Preset=\"/home/user/.local/share/Vantrel/Presets/Zapling/Leads/Bright lead.vlp\" ParameterLock=\"Cutoff|Pitch Attack\" RandomLock=\"\"";
    for (int i = 0; i < 33; ++i)
        s += " Parameter" + std::to_string (i) + "MidiLearn=\"-1\"";
    return s + "/>\n";
}

std::string escapesDocument()
{
    std::string s = "<A junk=\"";
    for (int i = 0; i < 40000; ++i)
        s += "&amp;";
    return s + "\"/>";
}

std::string attributesDocument()
{
    std::string s = "<A";
    for (int i = 0; i < DocumentReader::kMaxAttributes; ++i)
        s += " a" + std::to_string (i) + "=\"1\"";
    return s + "/>";
}

void run (benchmark::State& state, const std::string& text)
{
    const juce::String asText (juce::CharPointer_UTF8 (text.c_str()));
    const bool framework = state.range (0) != 0;

    for (auto _ : state)
    {
        if (framework)
            benchmark::DoNotOptimize (juce::XmlDocument::parse (asText));
        else
            benchmark::DoNotOptimize (DocumentReader::parse (text.data(), text.size()).document);
    }
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
}

void BM_ParseHostChunk (benchmark::State& state) { run (state, hostChunkDocument()); }
void BM_Parse40000Escapes (benchmark::State& state) { run (state, escapesDocument()); }
void BM_ParseAttributeLimit (benchmark::State& state) { run (state, attributesDocument()); }

void BM_ParseSortedAttributeLimit (benchmark::State& state)
{
    const auto text = attributesDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize (DocumentReader::parse (text.data(), text.size(), DocumentReader::AttributeOrder::byNameIgnoringCase).document);
}
} // namespace

BENCHMARK (BM_ParseHostChunk)->ArgName ("framework")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Parse40000Escapes)->ArgName ("framework")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ParseAttributeLimit)->ArgName ("framework")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_ParseSortedAttributeLimit)->Unit (benchmark::kMicrosecond);

namespace
{
/** One benchmark per hostile document; Arg 0: attributes as written, 1: sorted by name. */
const bool hostileDocumentsRegistered = []
{
    for (auto& d : hostcheck::hostileDocuments ("Zapling_SETTINGS", " Cutoff=\"0.5\"", "/nonexistent/outside.txt"))
    {
        benchmark::RegisterBenchmark (("BM_ParseHostile/" + d.name).c_str(), [text = d.text] (benchmark::State& state)
        {
            const auto order = state.range (0) != 0 ? DocumentReader::AttributeOrder::byNameIgnoringCase
                                                    : DocumentReader::AttributeOrder::asWritten;
            for (auto _ : state)
                benchmark::DoNotOptimize (DocumentReader::parse (text.data(), text.size(), order).document);
        })->ArgName ("sorted")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
    }
    return true;
}();
} // namespace
