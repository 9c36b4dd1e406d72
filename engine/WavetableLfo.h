#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

/**
    Low-frequency oscillator of the engine library.

    Reads one of five 1024-point shapes (linear interpolation, sample and hold
    read raw), smooths the result with a 100 Hz one-pole low-pass and scales it
    by an amount that glides to a new target over 10 ms. Runs at a free rate
    in Hz or at a rate locked to the host tempo, and can be restarted so that
    it passes its start phase at a chosen sample of the coming block.

    Threads: getNextValue, restart and setSyncedRate run on the audio thread.
    setRate and setAmount may be called from any thread while the audio thread
    ticks; they only write atomics. prepare runs while no tick is running.
*/
class WavetableLfo
{
public:
    /** Points per shape (one cycle). */
    static constexpr int kTableSize = 1024;

    /** Shape type numbers understood by getNextValue. */
    enum Shape : int
    {
        sine = 0,
        triangle = 1,
        rampUp = 2,
        square = 3,
        sampleAndHold = 4,
        squareAlt = 5,
        rampUpAlt = 6,
        rampDown = 7,
        invertedTriangle = 8,
        rampDownAlt = 9
    };

    /** Builds the five shapes, seeds the random generator from the clock and
        starts the amount gliding from 0.01 to 1 over 441 ticks. */
    WavetableLfo();

    /** Stores the sample rate, recomputes the increment, sets the amount ramp
        length to 10 ms (no ramp running) and the 100 Hz smoothing. */
    void prepare (double sampleRate);

    /** Free rate in Hz; ignored when equal to the current rate, otherwise at
        least 0.01 Hz. Any thread. */
    void setRate (float hz);

    /** Tempo-locked rate: factor cycles per 4/4 bar, rate = tempo / 240 * factor.
        Ignored when tempo and factor repeat the previous call, unless force is
        set or a free rate was set in between. Audio thread. */
    void setSyncedRate (bool force, double tempo, float factor);
    void setSyncedRate (double tempo, float factor) { setSyncedRate (false, tempo, factor); }

    /** Rate and increment without the equality test and without the floor. */
    void setRateDirect (float hz);

    /** Places the phase so that after offsetSamples ticks it arrives at the
        start phase; the tick after that reads the start phase exactly.
        Audio thread. */
    void restart (int offsetSamples);

    /** One tick of the given shape type: the smoothed value times the amount.
        Audio thread; allocation-free and lock-free. */
    float getNextValue (int type);

    /** New target of the amount ramp (0 to 1); the ramp starts at the next tick
        when the target differs. Any thread. */
    void setAmount (float target);

    /** Target of the amount ramp as last set (any thread). */
    float getAmountTarget() const noexcept { return requestedAmount.load (std::memory_order_relaxed); }

    /** Amount applied by the last tick (audio thread). */
    float getAmount() const noexcept { return amountCurrent; }

    /** Ticks an amount change takes: 10 ms at the prepared sample rate. */
    int getAmountRampLength() const noexcept { return amountLength; }

    float getRate() const noexcept { return rate.load (std::memory_order_relaxed); }
    float getIncrement() const noexcept { return increment.load (std::memory_order_relaxed); }
    double getSampleRate() const noexcept { return sampleRate; }

    /** Phase (0 to below 1024) that a restart lands on. */
    void setStartPhase (int phase);
    int getStartPhase() const noexcept { return startPhase; }

    /** Phase the next tick will read (before wrapping). */
    float getPhase() const noexcept { return phase; }

    /** Table position read by the last tick. */
    int getLastIndex() const noexcept { return lastIndex; }
    float getLastFraction() const noexcept { return lastFraction; }

    /** Smoothed value of the last tick, before the amount. */
    float getLastValue() const noexcept { return lastValue; }

    /** Reseeds the sample-and-hold generator (reproducible sequences in tests). */
    void setRandomSeed (juce::int64 seed) { random.setSeed (seed); }

private:
    /** Sets rate and increment; false when the rate was unchanged. */
    bool applyRate (float hz);
    void refillRandomTable();

    // Cut-off of the smoothing low-pass: rounds the corners of the square and
    // the steps of sample and hold (time constant about 1.6 ms).
    static constexpr double kSmoothingHz = 100.0;
    // Length of an amount change.
    static constexpr double kAmountRampSeconds = 0.01;
    // Slowest rate; also what 0 and negative rates become.
    static constexpr float kMinRateHz = 0.01f;
    // Seconds per minute times beats per 4/4 bar: tempo / 240 is one cycle per bar.
    static constexpr double kBeatSecondsPerBar = 240.0;

    const float tableSize = static_cast<float> (kTableSize);

    // Smoothing y = smoothNew * x + smoothPrevious * y (audio thread; prepare).
    // The initial pair only serves until prepare computes the 100 Hz pair.
    double smoothNew = 0.9408354887;
    double smoothPrevious = 0.0591645113;
    double smoothState = 0.0;

    float phase = 0.0f;      // audio thread
    float lastValue = 0.0f;  // audio thread
    int startPhase = 0;      // set before restarts, read by the audio thread

    // Written by setRate from any thread and by setSyncedRate on the audio
    // thread; read by every tick.
    std::atomic<float> rate { 1.0f };
    double sampleRate = 44100.0; // prepare only
    std::atomic<float> increment { static_cast<float> (kTableSize) * 1.0f / 44100.0f };

    // Amount ramp, owned by the audio thread. requestedAmount is written by
    // setAmount on any thread and picked up by the next tick. A new LFO glides
    // from 0.01 to 1 over 441 ticks (10 ms at 44100 Hz).
    float amountCurrent = 0.01f;
    float amountTarget = 1.0f;
    float amountStep = (1.0f - 0.01f) / 441.0f;
    int amountCountdown = 441;
    int amountLength = 441;
    std::atomic<float> requestedAmount { 1.0f };

    float sineTable[kTableSize + 1];
    float triangleTable[kTableSize + 1];
    float rampTable[kTableSize + 1];
    float squareTable[kTableSize + 1];
    float randomTable[kTableSize + 1];

    int lastIndex = 0;         // audio thread
    float lastFraction = 0.0f; // audio thread

    // Arguments of the last setSyncedRate (audio thread). The flag is cleared
    // by setRate (any thread) when it changes the rate, so that switching from
    // a free rate back to the same synced values takes effect again.
    float cachedTempo = 120.123f;
    float cachedFactor = 1.0f;
    std::atomic<bool> syncedCacheValid { false };

    juce::Random random;     // audio thread (sample and hold refills)
    int restartCountdown = 0; // audio thread; -1 when no restart is pending

    JUCE_DECLARE_NON_COPYABLE (WavetableLfo)
};
