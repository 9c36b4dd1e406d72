/*
 * Sets every parameter from a second thread while the test's own thread renders 200 blocks with
 * notes starting and ending, and expects finite samples throughout.
 */
#include <gtest/gtest.h>

#include "core/OrbelParameter.h"
#include "core/ZaplingAudioProcessor.h"

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

// Automation from another thread while the audio thread renders: every parameter, many times.
// Short enough for every run; its real use is under ThreadSanitizer (scripts/run-tsan.sh).
TEST (ParameterAutomationThreads, EveryParameterAutomatedWhileRenderingStaysFinite)
{
    ZaplingAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);

    std::atomic<bool> done { false };
    std::thread automation ([&]
    {
        std::mt19937 rng (20261217);
        // Reaches past both ends of 0 to 1, so out-of-range values arrive during rendering too.
        std::uniform_real_distribution<float> value (-0.2f, 1.2f);
        // Ends after 40 rounds, or earlier once rendering is over.
        for (int round = 0; round < 40 && ! done.load(); ++round)
            for (auto* parameter : processor.parameters)
                parameter->setValueNotifyingHost (value (rng));
    });

    bool finite = true;
    juce::AudioBuffer<float> buffer (2, 256);
    for (int block = 0; block < 200; ++block)
    {
        juce::MidiBuffer midi;
        if (block % 10 == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 48 + block % 24, (juce::uint8) 100), 0);
        // Ends the note started five blocks before: block 15 releases 48 + 10 = 58.
        if (block % 10 == 5)
            midi.addEvent (juce::MidiMessage::noteOff (1, 48 + (block - 5) % 24), 0);
        buffer.clear();
        processor.processBlock (buffer, midi);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            finite = finite && std::isfinite (buffer.getSample (0, i));
    }
    done = true;
    // The thread uses processor and done, so it must finish before they are destroyed.
    automation.join();

    EXPECT_TRUE (finite);
}
