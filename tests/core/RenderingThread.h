#pragma once

#include "core/ZaplingAudioProcessor.h"
#include "tests/WaitGuard.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace zapling::test
{
/** An audio thread for a processor while the test's thread does something else: renders 256-frame
    blocks back to back with notes held, each under the processor's callback lock as the VST2
    client takes it, and notes the longest time one block took, waiting for the lock included. */
class RenderingThread
{
public:
    static constexpr int kBlockSize = 256;
    static constexpr double kSampleRate = 48000.0;

    explicit RenderingThread (ZaplingAudioProcessor& processorToUse) : processor (processorToUse)
    {
        processor.prepareToPlay (kSampleRate, kBlockSize);
        thread = std::thread ([this] { run(); });
        while (blocks.load() < 2) // running, with the first (allocating) blocks behind it
            std::this_thread::yield();
    }

    ~RenderingThread() { stop(); }

    void stop()
    {
        if (! thread.joinable())
            return;
        stopping = true;
        thread.join();
        processor.releaseResources();
    }

    /** The longest a block may take while the test's thread loads or pastes a document: far
        above one block's work (well under a millisecond in Release), far below the time a block
        would take if it waited for the whole load; stretched by the build and the machine. */
    static long longestBlockAllowedMicroseconds()
    {
        return (long) std::chrono::duration_cast<std::chrono::microseconds> (guard (std::chrono::milliseconds (100))).count();
    }

    /** Forgets the longest block so far. */
    void restartWatch() { longestMicroseconds = 0; }
    long longestBlockMicroseconds() const { return longestMicroseconds.load(); }
    long blocksRendered() const { return blocks.load(); }

private:
    void run()
    {
        juce::AudioBuffer<float> buffer (2, kBlockSize);
        for (long i = 0; ! stopping.load(); ++i)
        {
            juce::MidiBuffer midi;
            if (i % 200 == 0)
                for (int note : { 48, 55, 64 })
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

            const auto start = std::chrono::steady_clock::now();
            {
                const juce::ScopedLock sl (processor.getCallbackLock());
                processor.processBlock (buffer, midi);
            }
            const auto took = std::chrono::duration_cast<std::chrono::microseconds> (std::chrono::steady_clock::now() - start).count();
            if (took > longestMicroseconds.load())
                longestMicroseconds = (long) took;
            ++blocks;
        }
    }

    ZaplingAudioProcessor& processor;
    std::thread thread;
    std::atomic<bool> stopping { false };
    std::atomic<long> blocks { 0 };
    std::atomic<long> longestMicroseconds { 0 };
};
} // namespace zapling::test
