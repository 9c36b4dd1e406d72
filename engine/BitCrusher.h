#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "engine/WavetableLfo.h"

#include <atomic>

/**
    Lo-fi stage after the voices and the delay: reduces the amplitude
    resolution to a number of bits and holds each reduced sample for a number
    of samples (sample-rate reduction by sample and hold). n bits round to a
    grid of 1 / (2^n - 1) from -1, on which 0 is a level: 16 bits give steps of
    1 / 65535, 2 bits the seven levels -1, -2/3, ..., 1. The hold length can
    be moved by its own LFO, which advances one tick per held segment.

    Threads: process, setLfoSyncedRate and restartLfo run on the audio thread.
    The other setters may be called from any thread while the audio thread
    processes; they write atomics only. prepare runs while nothing processes.
*/
class BitCrusher
{
public:
    BitCrusher();

    /** Stores the sample rate and prepares both LFOs. */
    void prepare (double sampleRate);

    /** Bits of resolution (2 to 16 from the processor); taken into force at the
        start of the next block. */
    void setBits (int n);

    /** Hold factor from a 0..1 value: whole part of 49 x + 1, within 1 to 50. */
    void setDownsample (float x);

    /** Hold factor in samples, within 1 to 50. */
    void setHoldFactor (int n);

    /** 0: bits = whole part of 24 * value; 1: hold factor = value * sample rate, at least 1. */
    void setParameter (int index, float value);

    /** Shape type of the hold LFO (WavetableLfo::Shape numbers). */
    void setLfoWave (int type);

    /** Free rate of the hold LFO in Hz. */
    void setLfoRate (float hz);

    /** Tempo-locked rate of the hold LFO (audio thread). */
    void setLfoSyncedRate (double tempo, float factor);

    /** Restarts the hold LFO at its next tick. The LFO ticks once per held
        segment, not per sample, so a sample offset does not apply to it.
        Audio thread. */
    void restartLfo (int sampleOffset = 0);

    /** 0..1; 0 means the LFO does not move the hold length. */
    void setLfoAmount (float amount);

    /** How the LFO output o maps to extra hold samples: 0 uses (o + 1) / 2,
        1 uses -(o + 1) / 2, 2 uses o, any other mode adds one sample. */
    void setLfoMode (int mode);

    /** Rate of the spare LFO, which is prepared but never run. */
    void setSpareLfoRate (float hz);

    /** Crushes channels 0 and 1 (those present) over the first numSamples
        samples of the buffer, in place. Audio thread: no allocation, no lock. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples);

    int getBits() const noexcept { return bits.load (std::memory_order_relaxed); }
    int getBitsInForce() const noexcept { return bitsInForce; }
    float getHoldFactor() const noexcept { return holdFactor.load (std::memory_order_relaxed); }
    int getLfoWave() const noexcept { return lfoWave.load (std::memory_order_relaxed); }
    float getLfoRate() const noexcept { return lfoRate.load (std::memory_order_relaxed); }
    float getLfoAmount() const noexcept { return lfoAmount.load (std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return sampleRate; }

    /** The hold LFO, for observation in tests. */
    const WavetableLfo& getHoldLfo() const noexcept { return holdLfo; }

private:
    int holdLengthForNextSegment (int wholeHoldFactor, float amount, int wave, int mode);

    // Bits: 16 is the default resolution; the limits keep 2^bits - 1 at least
    // 1 (no division by zero) and well inside an int.
    static constexpr int kDefaultBits = 16;
    static constexpr int kMinBits = 1;
    static constexpr int kMaxBits = 24;
    // setParameter (0, value) maps 0..1 onto 0..24 bits.
    static constexpr float kParameterBitsSpan = 24.0f;
    // Hold length in samples.
    static constexpr int kMinHold = 1;
    static constexpr int kMaxHold = 50;
    // setDownsample maps 0..1 onto 1..50 samples.
    static constexpr float kDownsampleSpan = 49.0f;
    // Upper bound of a hold factor given in samples (keeps the whole part inside an int).
    static constexpr float kLargestHold = 1.0e9f;
    // Extra hold samples the LFO adds at full amount: 1 to 40.
    static constexpr float kLfoHoldSpan = 39.0f;

    WavetableLfo spareLfo; // prepared, never run
    WavetableLfo holdLfo;  // audio thread (ticks); its rate setter is thread-safe

    int bitsInForce = kDefaultBits;              // audio thread
    std::atomic<int> bits { kDefaultBits };      // any thread -> audio thread
    std::atomic<float> holdFactor { 1.0f };      // any thread -> audio thread
    double sampleRate = 44100.0;                 // prepare only
    std::atomic<float> lfoRate { 0.0f };         // any thread
    std::atomic<int> lfoWave { 0 };              // any thread -> audio thread
    std::atomic<int> lfoMode { 0 };              // any thread -> audio thread
    std::atomic<float> lfoAmount { 0.0f };       // any thread -> audio thread

    JUCE_DECLARE_NON_COPYABLE (BitCrusher)
};
