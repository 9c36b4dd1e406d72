// Render cost of the processor's block road at 48 kHz in 256-sample blocks. Each benchmark reports
// "realtime%": the share of one core that rendering in real time would take (the library prints it
// with a time-unit suffix; the number is the percentage).
//
// Every case is set up through the processor's parameters, as a host would, and holds its notes for
// the whole run (sustain 1, so sounding voices never end).

#include "core/GlobalSettings.h"
#include "core/OrbelParameter.h"
#include "core/ZaplingAudioProcessor.h"
#include "tests/TestEnvironment.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <thread>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kAllVoices = ZaplingAudioProcessor::kNumVoices;
// Lowest note of the chord the cases hold: notes 36 upwards, one per voice.
constexpr int kLowestNote = 36;
// The delay clears its line on a thread of its own; until then it passes the signal unchanged.
constexpr auto kDelayClearWait = std::chrono::seconds (5);

using Param = ZaplingAudioProcessor::OrbelParameter;

// Normalised parameter values the cases use.
constexpr float kSquareWave = 0.04f;     // OscWave band of engine wave 1, "Square"
constexpr float kNoiseWave = 0.24f;      // OscWave band of engine wave 11, "Noise" (226800 points)
constexpr float kLfoToPitch = 0.0f;      // LFODest bands: pitch, volume, cutoff
constexpr float kLfoToVolume = 0.15f;
constexpr float kLfoToCutoff = 0.25f;
constexpr float kLfoRate = 0.5f;         // about 0.7 Hz on the free 0.01 to 50 Hz sweep
constexpr float kFewBits = 0.2f;         // 4 bits
constexpr float kLongHold = 0.9f;        // each reduced sample held 45 samples
constexpr float kCutoffLow = 0.55f;      // the cutoff ramp case moves between these two
constexpr float kCutoffHigh = 0.65f;
constexpr float kCutoffUnderLfo = 0.3f;  // about 160 Hz: the LFO sweeps the cutoff without reaching the top

struct BenchSetup
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    ZaplingAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, kBlock };

    BenchSetup()
    {
        processor.prepareToPlay (kRate, kBlock);
        processBlock(); // the first block of a host without transport stops notes once

        const auto deadline = std::chrono::steady_clock::now() + kDelayClearWait;
        while (! processor.delay.isCleared() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    void set (int index, float value) { processor.parameters[(size_t) index]->setValueNotifyingHost (value); }

    void processBlock (juce::MidiBuffer midi = {})
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    void startNotes (int count)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, kLowestNote + i, (juce::uint8) 100), 0);
        processBlock (midi);
    }
};

using Configure = std::function<void (BenchSetup&)>;
using PerBlock = std::function<void (BenchSetup&, int block)>;

void runRender (benchmark::State& state, int voices, const Configure& configure, const PerBlock& perBlock = {})
{
    BenchSetup setup;
    setup.set (Param::OscWave, kSquareWave);
    if (configure)
        configure (setup);
    setup.startNotes (voices);

    int block = 0;
    for (auto _ : state)
    {
        if (perBlock)
            perBlock (setup, block++);
        setup.processBlock();
        benchmark::DoNotOptimize (setup.buffer.getReadPointer (0)[kBlock - 1]);
    }

    const double blockSeconds = kBlock / kRate;
    state.counters["realtime%"] = benchmark::Counter ((double) state.iterations() * blockSeconds / 100.0,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void lfoOn (BenchSetup& s, float destination)
{
    s.set (Param::LFODest, destination);
    s.set (Param::LFORate, kLfoRate);
    s.set (Param::LFOAmt, 1.0f);
}

void crusherOn (BenchSetup& s)
{
    s.set (Param::Bits, kFewBits);
    s.set (Param::SampleRate, kLongHold);
}

void delayOn (BenchSetup& s)
{
    s.set (Param::DelayTime, 0.05f);
    s.set (Param::DelayFeedback, 0.5f);
    s.set (Param::DelayWet, 0.5f);
}

// 64 voices, none sounding.
void BM_IdleVoices (benchmark::State& state) { runRender (state, 0, {}); }

// 1, 8 and 64 voices holding a square.
void BM_SoundingVoices (benchmark::State& state) { runRender (state, (int) state.range (0), {}); }

// 64 voices on the longest table.
void BM_LongTableVoices (benchmark::State& state)
{
    runRender (state, kAllVoices, [] (BenchSetup& s) { s.set (Param::OscWave, kNoiseWave); });
}

// 64 voices whose filter cutoff ramp never rests: the Cutoff parameter moves every block.
void BM_CutoffRampVoices (benchmark::State& state)
{
    runRender (state, kAllVoices, [] (BenchSetup& s) { s.set (Param::Resonance, 0.5f); },
               [] (BenchSetup& s, int block) { s.set (Param::Cutoff, (block & 1) != 0 ? kCutoffLow : kCutoffHigh); });
}

void BM_LfoPitch (benchmark::State& state)
{
    runRender (state, kAllVoices, [] (BenchSetup& s) { lfoOn (s, kLfoToPitch); });
}

// The worst case of the filter: the LFO moves every voice's cutoff every sample.
void BM_LfoCutoff (benchmark::State& state)
{
    runRender (state, kAllVoices, [] (BenchSetup& s) {
        s.set (Param::Cutoff, kCutoffUnderLfo);
        s.set (Param::Resonance, 0.5f);
        lfoOn (s, kLfoToCutoff);
    });
}

void BM_Crusher (benchmark::State& state) { runRender (state, kAllVoices, crusherOn); }

void BM_Delay (benchmark::State& state) { runRender (state, kAllVoices, delayOn); }

// LFO on volume, delay, crusher and 64 voices.
void BM_FullChain (benchmark::State& state)
{
    runRender (state, kAllVoices, [] (BenchSetup& s) {
        lfoOn (s, kLfoToVolume);
        delayOn (s);
        crusherOn (s);
    });
}
} // namespace

BENCHMARK (BM_IdleVoices);
BENCHMARK (BM_SoundingVoices)->Arg (1)->Arg (8)->Arg (64);
BENCHMARK (BM_LongTableVoices);
BENCHMARK (BM_CutoffRampVoices);
BENCHMARK (BM_LfoPitch);
BENCHMARK (BM_LfoCutoff);
BENCHMARK (BM_Crusher);
BENCHMARK (BM_Delay);
BENCHMARK (BM_FullChain);

int main (int argc, char** argv)
{
    // Like the tests, the benchmark never reads or writes the real user's settings, and its
    // processors start no news download.
    const auto scratch = zapling::test::redirectUserFolders();
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        orbel::GlobalSettings ("Zapling", "Vantrel").setMakerInt (orbel::GlobalSettings::notificationsKey, 0, true);
    }

    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    scratch.deleteRecursively();
    return 0;
}
