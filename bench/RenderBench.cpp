// Render cost of the processor's block road at 48 kHz in 256-sample blocks. Each benchmark reports
// "realtime%": the share of one core that rendering in real time would take.

#include "core/ZaplingAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

struct BenchSetup
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    ZaplingAudioProcessor processor;
    juce::AudioBuffer<float> buffer { 2, kBlock };

    BenchSetup()
    {
        processor.prepareToPlay (kRate, kBlock);
        processBlock(); // the first block of a host without transport stops notes once
    }

    void processBlock (juce::MidiBuffer midi = {})
    {
        buffer.clear();
        processor.processBlock (buffer, midi);
    }

    void startNotes (int count)
    {
        juce::MidiBuffer midi;
        for (int i = 0; i < count; ++i)
            midi.addEvent (juce::MidiMessage::noteOn (1, 36 + i, (juce::uint8) 100), 0);
        processBlock (midi);
    }
};

void runRender (benchmark::State& state, int voices, const std::function<void (ZaplingAudioProcessor&)>& configure)
{
    BenchSetup setup;
    if (configure)
        configure (setup.processor);
    setup.startNotes (voices);

    for (auto _ : state)
    {
        setup.processBlock();
        benchmark::DoNotOptimize (setup.buffer.getReadPointer (0)[kBlock - 1]);
    }

    const double blockSeconds = kBlock / kRate;
    state.counters["realtime%"] = benchmark::Counter ((double) state.iterations() * blockSeconds / 100.0,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_IdleVoices (benchmark::State& state) { runRender (state, 0, {}); }
void BM_SoundingVoices (benchmark::State& state) { runRender (state, (int) state.range (0), {}); }
} // namespace

BENCHMARK (BM_IdleVoices);
BENCHMARK (BM_SoundingVoices)->Arg (1)->Arg (8)->Arg (64);

BENCHMARK_MAIN();
