// Block times of the audio thread while another thread saves and loads the state over and over, as
// a host does on project switches, undo and preset changes, against the same run with nothing else
// going on. 256-frame blocks at 48 kHz, paced in real time, each under the processor's callback
// lock as the VST2 client takes it; a block's time includes waiting for that lock.
//
// Counters (microseconds): p50, p99 and worst block; "loads" is the number of states loaded while
// the blocks ran (0 in the quiet run).

#include "core/ZaplingAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
/** About five seconds of audio: enough blocks that the 99th percentile is not one block. */
constexpr int kBlocks = 1000;

using Clock = std::chrono::steady_clock;

void BM_BlockTimeWhileStateLoads (benchmark::State& state)
{
    const bool loading = state.range (0) != 0;
    juce::ScopedJuceInitialiser_GUI juceInit;

    for (auto _ : state)
    {
        ZaplingAudioProcessor processor;
        processor.prepareToPlay (kRate, kBlock);

        // Two different states to load in turn: the current one, and one with every parameter moved
        // but Bypass (a bypassed block would cost nothing and flatter the figures).
        juce::MemoryBlock first, second;
        processor.getStateInformation (first);
        for (auto* parameter : processor.getParameters())
            if (parameter->getName (50) != "Bypass")
                parameter->setValue (1.0f - parameter->getValue());
        processor.getStateInformation (second);
        processor.setStateInformation (first.getData(), (int) first.getSize());

        std::vector<double> blockMicroseconds;
        blockMicroseconds.reserve (kBlocks);
        std::atomic<bool> audioDone { false };
        std::atomic<long> loads { 0 };

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, kBlock);
            const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (kBlock / kRate));
            auto due = Clock::now();

            for (int i = 0; i < kBlocks; ++i)
            {
                juce::MidiBuffer midi;
                if (i % 100 == 0)
                    for (int note : { 48, 55, 60, 64, 67 })
                        midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

                const auto start = Clock::now();
                {
                    const juce::ScopedLock sl (processor.getCallbackLock());
                    processor.processBlock (buffer, midi);
                }
                blockMicroseconds.push_back (std::chrono::duration<double, std::micro> (Clock::now() - start).count());

                due += period;
                std::this_thread::sleep_until (due);
            }
            audioDone = true;
        });

        while (loading && ! audioDone.load())
        {
            juce::MemoryBlock saved;
            processor.getStateInformation (saved);
            const auto& next = (loads.load() % 2 == 0) ? second : first;
            processor.setStateInformation (next.getData(), (int) next.getSize());
            ++loads;
        }

        audio.join();
        processor.releaseResources();

        std::sort (blockMicroseconds.begin(), blockMicroseconds.end());
        const auto at = [&] (double fraction) { return blockMicroseconds[(size_t) (fraction * (double) (blockMicroseconds.size() - 1))]; };
        state.counters["p50_us"] = at (0.5);
        state.counters["p99_us"] = at (0.99);
        state.counters["worst_us"] = blockMicroseconds.back();
        state.counters["loads"] = (double) loads.load();
    }
}
} // namespace

BENCHMARK (BM_BlockTimeWhileStateLoads)->ArgName ("loading")->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
