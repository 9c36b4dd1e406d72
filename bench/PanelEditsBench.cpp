// What the editor's panels cost the audio thread and the message thread.
//
// BM_BlockWithCustomWaveTakeOver: one 256-sample block at 48 kHz with idle voices; with argument 1
// a whole custom-wave table is handed over before every block, so the block also copies it into
// all 64 voices (the difference between the two runs is the take-over at a block start).
// BM_SequencerEdit: one step-sequencer panel edit written into the processor and every voice, as
// the window does on each change message of the panel (message thread).

#include "core/ZaplingAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;

void BM_BlockWithCustomWaveTakeOver (benchmark::State& state)
{
    const bool handOver = state.range (0) != 0;
    juce::ScopedJuceInitialiser_GUI juceInit;
    ZaplingAudioProcessor processor;
    processor.prepareToPlay (kRate, kBlock);
    juce::AudioBuffer<float> buffer (2, kBlock);
    juce::MidiBuffer midi;

    VantrelOrbel::CustomWaveTable table {};
    float level = 0.0f;

    for (auto _ : state)
    {
        // Handing over (a copy of 1 KB under an uncontended lock) is timed with the block: pausing
        // the clock would cost more than it does.
        if (handOver)
        {
            table[0][0] = (level = level > 0.7f ? 0.0f : level + 0.01f);
            processor.setCustomWaves (table);
        }

        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }
}

void BM_SequencerEdit (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    ZaplingAudioProcessor processor;

    ZaplingAudioProcessor::SequencerEdit edit;
    for (auto& lane : edit.steps)
        lane.fill (1);
    edit.switches.fill (false); // every lane off: the costliest, each voice returns to its base values
    int step = 0;

    for (auto _ : state)
    {
        edit.steps[ZaplingAudioProcessor::pitchLane][(size_t) (step % 8)] = step % 25;
        ++step;
        processor.applySequencerEdit (edit);
    }
}
} // namespace

BENCHMARK (BM_BlockWithCustomWaveTakeOver)->ArgName ("handOver")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_SequencerEdit)->Unit (benchmark::kMicrosecond);
