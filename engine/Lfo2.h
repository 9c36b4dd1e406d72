#pragma once

#include "engine/WaveNumbering.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace VantrelOrbel
{
class WaveTables;

// The table oscillator behind every sound of a voice. It plays a 600-point single-cycle table, a
// long multi-cycle table that loops at a given length, or one of eight user-drawn 32-step waves,
// without interpolation. Its phases run freely: nothing resets them when a note starts.
//
// It also carries a small 256-point wave generator (getNextSample) that the synthesiser never plays.
//
// Threads: the sample calls and resetPhase run on the audio thread, which alone touches the phases
// and the last sample. The frequency, the sample rate and the increments are set by the pitch
// computation (audio thread, or a parameter thread through the voice's wave setter) and by
// preparation; they are relaxed atomics. The custom waves are written by the message thread (the
// window, the state reader) while the audio thread reads them; they are relaxed atomics too.
class Lfo2
{
public:
    static constexpr int kTablePoints = WaveNumbering::kTablePoints;     // points of a single-cycle table
    static constexpr int kCustomWaveCount = WaveNumbering::kCustomWaveCount;
    static constexpr int kCustomSteps = WaveNumbering::kCustomSteps;     // points of a custom wave
    static constexpr int kGeneratorPoints = 256;                          // points of the 256-point generator
    static constexpr float kInitialLongLength = 226800.0f;               // the "Noise" loop, points
    static constexpr int kGeneratorTypeCount = 7;                         // sine .. second further table

    Lfo2();                          // at 44100 Hz
    explicit Lfo2 (double sampleRate);
    virtual ~Lfo2();

    Lfo2 (const Lfo2&) = delete;
    Lfo2& operator= (const Lfo2&) = delete;

    // Stores the rate (Hz) and recomputes the increments from the current frequency.
    void setSampleRate (double newSampleRate) noexcept;

    // Does nothing when hz equals the current frequency, so repeated pitch computation costs no
    // division; otherwise stores it and recomputes the increments. Audio thread safe.
    void setFrequency (float hz) noexcept;

    // One sample of a 600-point table (WaveNumbering table numbers 0 to 13); another number returns
    // the last sample. Audio thread: no allocation, no lock.
    float getNextTableSample (int tableNumber) noexcept;

    // One sample of a long table (types 0 Noise, 1 Motor, 2 Noise 2, 3 Noise 3) looping at
    // loopLength points, times the type's gain; another type returns the last sample. Long tables
    // advance 600 points per oscillator cycle, like the single-cycle tables. Audio thread.
    float getNextLongTableSample (int type, float loopLength) noexcept;

    // One sample of custom wave 0 to 7; another number returns the last sample. Audio thread.
    float getNextCustomSample (int wave) noexcept;

    // Sets the table phase and the long phase to 0; the custom phase is kept.
    void resetPhase() noexcept;

    // A stretch of samples of one wave for a caller's sample loop (the voice's render): the phase
    // and the increment live in the cursor, a local of the caller, instead of in the oscillator.
    // begin...Cursor copies them out; Cursor::next gives exactly what getNextTableSample,
    // getNextLongTableSample or getNextCustomSample would; endCursor writes the phase, the last
    // index and the last sample back. After a frequency change, refreshIncrement. Audio thread;
    // nothing else plays the oscillator between begin and end.
    struct Cursor
    {
        enum class Kind
        {
            table,     // a 600-point table
            longTable, // a long table, times its gain
            custom,    // a custom wave
            hold,      // a number outside the list: the last sample again, the phase stands
            silence    // 0, the oscillator untouched (no begin call makes it; the voice's wave > 25)
        };

        Kind kind = Kind::silence;
        const float* points = nullptr;                // table and long table
        const std::atomic<float>* customPoints = nullptr; // custom wave
        float phase = 0.0f;
        float increment = 0.0f;
        float length = 0.0f; // where the phase wraps
        int highestIndex = 0;
        float gain = 1.0f;   // long tables
        int lastIndex = 0;
        float lastSample = 0.0f;

        [[gnu::always_inline]] float next() noexcept
        {
            switch (kind)
            {
                case Kind::table:
                case Kind::longTable:
                case Kind::custom:
                {
                    const float p = wrapPhaseQuickly (phase, length);
                    lastIndex = std::min (static_cast<int> (p), highestIndex);
                    phase = p + increment;
                    if (kind == Kind::table)
                        lastSample = points[lastIndex];
                    else if (kind == Kind::longTable)
                        lastSample = points[lastIndex] * gain;
                    else
                        lastSample = customPoints[lastIndex].load (std::memory_order_relaxed);
                    return lastSample;
                }
                case Kind::hold: return lastSample;
                case Kind::silence: break;
            }
            return 0.0f;
        }

        // next() for a cursor whose kind the caller knows to be K (table, longTable or custom):
        // the same sample and the same state, without the tests of the kind. The wrapped phase
        // lies below `length`, which never exceeds highestIndex + 1 (every begin...Cursor keeps
        // it so), so its whole part needs no limit.
        template <Kind K>
        [[gnu::always_inline]] float nextOf() noexcept
        {
            static_assert (K == Kind::table || K == Kind::longTable || K == Kind::custom);
            const float p = wrapPhaseQuickly (phase, length);
            lastIndex = static_cast<int> (p);
            phase = p + increment;
            if constexpr (K == Kind::table)
                lastSample = points[lastIndex];
            else if constexpr (K == Kind::longTable)
                lastSample = points[lastIndex] * gain;
            else
                lastSample = customPoints[lastIndex].load (std::memory_order_relaxed);
            return lastSample;
        }
    };

    Cursor beginTableCursor (int tableNumber) const noexcept;
    Cursor beginLongTableCursor (int type, float loopLength) noexcept;
    Cursor beginCustomCursor (int wave) const noexcept;
    // The increment for the cursor's kind as the oscillator holds it now.
    [[gnu::always_inline]] void refreshIncrement (Cursor& cursor) const noexcept
    {
        cursor.increment = (cursor.kind == Cursor::Kind::custom ? customIncrement : tableIncrement).load (std::memory_order_relaxed);
    }
    void endCursor (const Cursor& cursor) noexcept;

    // The increment the oscillator would hold for the cursor's kind at frequency hz, without
    // setting it: the very float setFrequency (hz) gives (points x hz / rate, see updateIncrements).
    // For a caller whose frequency moves every sample and that sets the last one at the end.
    [[gnu::always_inline]] float incrementFor (const Cursor& cursor, float hz) const noexcept
    {
        return incrementOf (pointsOf (cursor) * hz);
    }
    // points x hz over the rate, rounded to float (see updateIncrements).
    [[gnu::always_inline]] float incrementOf (float pointsTimesHz) const noexcept
    {
        return incrementAt (pointsTimesHz, getInverseRate());
    }
    // The same with the reciprocal of the rate (getInverseRate) read once by a caller that takes
    // many increments in a row.
    [[gnu::always_inline]] static float incrementAt (float pointsTimesHz, double inverseRateValue) noexcept
    {
        return static_cast<float> (static_cast<double> (pointsTimesHz) * inverseRateValue);
    }
    // The points of one cycle of the cursor's wave: 32 for a custom wave, else 600.
    [[gnu::always_inline]] static float pointsOf (const Cursor& cursor) noexcept
    {
        return cursor.kind == Cursor::Kind::custom ? static_cast<float> (kCustomSteps) : static_cast<float> (kTablePoints);
    }
    double getInverseRate() const noexcept { return inverseRate.load (std::memory_order_relaxed); }

    // Brings a phase into 0 to below `length`. In normal play the phase passes the end by less than
    // one increment, and one subtraction does; the modulo catches increments of a table length or
    // more (a frequency above the sample rate), a negative increment, and a NaN or infinite phase,
    // so that an index read from the result can never leave the table.
    static float wrapPhase (float phase, float length) noexcept
    {
        if (phase >= length)
        {
            phase -= length;
            if (phase >= length)
                phase = std::fmod (phase, length);
        }
        else if (phase < 0.0f)
        {
            phase = std::fmod (phase, length) + length;
        }

        if (! (phase >= 0.0f && phase < length)) // NaN, infinity, or a rounding up to the length
            phase = 0.0f;
        return phase;
    }

    // wrapPhase (phase, length) for a positive, finite length, at the cost of one comparison
    // while the phase lies inside the table: then wrapPhase returns it as it is, and it lies in 0
    // to below `length` exactly when its bits, read as an unsigned integer, lie below the
    // length's (the bits of positive floats order as their values; a negative value, -0 and NaN
    // have larger ones). Anything else, a phase past the end among them, goes to wrapPhase.
    [[gnu::always_inline]] static float wrapPhaseQuickly (float phase, float length) noexcept
    {
        if (__builtin_expect (bitsOf (phase) < bitsOf (length), 1))
            return phase;
        return wrapPhase (phase, length);
    }

    // Eight 32-step waves, values -0.75 to +0.75 as drawn in the waveform editor, all 0 at first.
    // Written directly by the window and the state reader (message thread), read by
    // getNextCustomSample (audio thread).
    std::atomic<float> customWaves[kCustomWaveCount][kCustomSteps];

    float getFrequency() const noexcept { return frequency.load (std::memory_order_relaxed); }
    float getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    float getTableIncrement() const noexcept { return tableIncrement.load (std::memory_order_relaxed); }
    float getCustomIncrement() const noexcept { return customIncrement.load (std::memory_order_relaxed); }
    float getTablePhase() const noexcept { return tablePhase; }
    float getLongPhase() const noexcept { return longPhase; }
    float getCustomPhase() const noexcept { return customPhase; }
    float getLongLength() const noexcept { return longLength; }
    float getLastSample() const noexcept { return lastSample; }
    int getLastIndex() const noexcept { return lastIndex; }

    // --- 256-point wave generator (not played by the synthesiser) ---

    // One sample of type 0 sine, 1 triangle, 2 ramp, 3 square (interpolated), 4 random (two new
    // levels at every wrap, not interpolated), 5 and 6 two further shapes (interpolated); another
    // type returns the last value. Its phase runs 0 to 256 at 256 x frequency / sample rate.
    float getNextSample (int type) noexcept;

    // getNextSample mapped to 0 to 1.
    float getNextUnipolarSample (int type) noexcept;

    // Sets the frequency and all increments without the equality test.
    void setFrequencyDirect (float hz) noexcept;

    // Frequency = tempo / 240 x factor (factor in cycles per bar of four beats), only on change.
    void setSyncedFrequency (double tempo, double factor) noexcept;

    // Rebuilds a table of the generator: 4 draws new random levels; the fixed shapes 0 to 3 are
    // built once per process and stay as they are. 99 names the generator's custom table (filled
    // with -1), which none of its types reads: it is not kept, so that type changes nothing (a
    // kilobyte fewer in each of the fourteen oscillators of every voice).
    void buildWaveTable (int type) noexcept;

    // Sets every step of the eight custom waves to 0.
    void clearCustomWaves() noexcept;

private:
    [[gnu::always_inline]] static std::uint32_t bitsOf (float x) noexcept
    {
        std::uint32_t bits;
        std::memcpy (&bits, &x, sizeof (bits));
        return bits;
    }

    void updateIncrements() noexcept;
    float nextRandomLevel() noexcept;

    const WaveTables& tables;

    float tablePhase = 0.0f;   // 0 to below 600
    float longPhase = 0.0f;    // 0 to below the loop length
    float customPhase = 0.0f;  // 0 to below 32
    float lastSample = 0.0f;   // the value returned last
    float longLength = kInitialLongLength;
    std::atomic<float> frequency { 1.0f };          // Hz
    std::atomic<float> sampleRate { 44100.0f };     // Hz
    std::atomic<double> inverseRate { 1.0 / 44100.0 }; // 1 / sampleRate (0 for a rate of 0 or below)
    std::atomic<float> tableIncrement { 0.0f };     // 600 x frequency / sample rate, points per sample
    std::atomic<float> customIncrement { 0.0f };    // 32 x frequency / sample rate, steps per sample
    int lastIndex = 0;

    // 256-point generator (audio thread or whichever single thread calls it)
    std::atomic<float> generatorIncrement { 0.0f }; // 256 x frequency / sample rate
    float generatorPhase = 0.0f;
    float generatorLastValue = 0.0f;
    std::array<float, 2> randomLevels {};           // the two halves of the random table
    std::uint32_t randomState = 0x2545f491u;        // fixed seed: the generator is never heard
};

} // namespace VantrelOrbel
