/*
 * Turns a phase that advances through one-cycle tables into a smoothed, scaled control value, one
 * per tick. The constructor fills the tables, and prepare derives everything that depends on the
 * sample rate. Rate changes reach the tick through the atomic increment and amount changes through
 * requestedAmount, so setters on other threads leave the phase and the ramp alone. restart sets a
 * phase and a countdown, which getNextValue resolves before it wraps, reads, smooths and scales.
 */
#include "engine/WavetableLfo.h"

#include <cmath>

WavetableLfo::WavetableLfo()
    : random (juce::Time::getHighResolutionTicks())
{
    constexpr int quarter = kTableSize / 4;
    constexpr int half = kTableSize / 2;

    // Runs one entry past the cycle because interpolation reads index + 1, which is 1024 at index
    // 1023.
    for (int i = 0; i <= kTableSize; ++i)
        sineTable[i] = static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * i / kTableSize));

    // Each pass writes one point in all four quarters: up from 0, down from 1, down from 0, up
    // from -1. The peaks are exactly 1 at entry 256 and -1 at entry 768.
    for (int i = 0; i < quarter; ++i)
    {
        const auto q = static_cast<float> (quarter);
        triangleTable[i] = static_cast<float> (i) / q;
        triangleTable[i + quarter] = static_cast<float> (quarter - i) / q;
        triangleTable[i + 2 * quarter] = -static_cast<float> (i) / q;
        triangleTable[i + 3 * quarter] = static_cast<float> (i - quarter) / q;
    }
    triangleTable[kTableSize] = 0.0f;

    for (int i = 0; i < kTableSize; ++i)
        rampTable[i] = 2.0f * static_cast<float> (i) / static_cast<float> (kTableSize - 1) - 1.0f;
    // The ramp ends at 1 and restarts at -1; a middle value of 0 here makes the last interpolated
    // step head halfway to the jump.
    rampTable[kTableSize] = 0.0f;

    for (int i = 0; i < kTableSize; ++i)
        squareTable[i] = i < half ? 1.0f : -1.0f;
    squareTable[kTableSize] = 0.0f;

    refillRandomTable();
}

void WavetableLfo::prepare (double newSampleRate)
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    // For example, 1 Hz at 44100 Hz advances about 0.0232 points per tick.
    increment.store (static_cast<float> (kTableSize * static_cast<double> (rate.load (std::memory_order_relaxed)) / sampleRate),
                     std::memory_order_relaxed);

    amountLength = static_cast<int> (std::floor (kAmountRampSeconds * sampleRate));
    amountTarget = requestedAmount.load (std::memory_order_relaxed);
    amountCurrent = amountTarget;
    amountCountdown = -1;

    // The two weights sum to 1, so a steady input passes at its own level. At 44100 Hz p is about
    // 0.986.
    const double p = std::exp (-juce::MathConstants<double>::twoPi * kSmoothingHz / sampleRate);
    smoothNew = 1.0 - p;
    smoothPrevious = p;
}

bool WavetableLfo::applyRate (float hz)
{
    if (hz == rate.load (std::memory_order_relaxed))
        return false;

    // Written so that NaN also ends at the floor.
    const float r = hz > kMinRateHz ? hz : kMinRateHz;
    rate.store (r, std::memory_order_relaxed);
    increment.store (static_cast<float> (kTableSize * static_cast<double> (r) / sampleRate), std::memory_order_relaxed);
    return true;
}

void WavetableLfo::setRate (float hz)
{
    if (applyRate (hz))
        syncedCacheValid.store (false, std::memory_order_relaxed);
}

void WavetableLfo::setSyncedRate (bool force, double tempo, float factor)
{
    // Audio thread.
    const auto t = static_cast<float> (tempo);

    // Repeated calls with unchanged values return here, before the rate atomics are touched.
    if (! force && syncedCacheValid.load (std::memory_order_relaxed) && t == cachedTempo && factor == cachedFactor)
        return;

    cachedTempo = t;
    cachedFactor = factor;
    // At tempo 120 and factor 4 this gives 120 / 240 * 4 = 2 Hz.
    applyRate (static_cast<float> (tempo / kBeatSecondsPerBar * static_cast<double> (factor)));
    syncedCacheValid.store (true, std::memory_order_relaxed);
}

void WavetableLfo::setRateDirect (float hz)
{
    // A rate of 0 is kept as it is, and the phase then stands still.
    rate.store (hz, std::memory_order_relaxed);
    increment.store (static_cast<float> (kTableSize * static_cast<double> (hz) / sampleRate), std::memory_order_relaxed);
}

void WavetableLfo::restart (int offsetSamples)
{
    // Audio thread.
    const int offset = juce::jmax (0, offsetSamples);
    restartCountdown = offset;

    // Phase that reaches the start phase after `offset` ticks of the current increment.
    const double cycles = static_cast<double> (offset) * static_cast<double> (increment.load (std::memory_order_relaxed)) / kTableSize;
    const double behind = (cycles - std::floor (cycles)) * kTableSize;
    // Adding a whole table keeps the sum positive before the modulo. With increment 20, offset 100
    // and start phase 0, behind is 976 and the phase becomes 48; 48 + 2000 is 2048, again phase 0.
    // Truncation can lose part of a point, which the exact read at countdown 0 makes good.
    const auto whole = static_cast<int> (static_cast<double> (kTableSize) - behind + startPhase);
    phase = static_cast<float> (whole % kTableSize);
}

void WavetableLfo::setStartPhase (int newPhase)
{
    // Staying below 1024 lets the restart tick use this value as a table index without wrapping.
    startPhase = juce::jlimit (0, kTableSize - 1, newPhase);
}

void WavetableLfo::setAmount (float target)
{
    requestedAmount.store (target, std::memory_order_relaxed);
}

// Fills each half of the cycle with one random level, so sample and hold steps twice per cycle.
void WavetableLfo::refillRandomTable()
{
    const float a = 2.0f * random.nextFloat() - 1.0f;
    const float b = 2.0f * random.nextFloat() - 1.0f;

    for (int i = 0; i < kTableSize / 2; ++i)
        randomTable[i] = a;

    for (int i = kTableSize / 2; i <= kTableSize; ++i)
        randomTable[i] = b;
}

float WavetableLfo::getNextValue (int type)
{
    // Audio thread: no allocation, no lock.

    // 1. Restart.
    float p;
    if (restartCountdown == 0)
    {
        restartCountdown = -1;
        p = static_cast<float> (startPhase);
    }
    else
    {
        p = phase;
        if (restartCountdown > 0)
            --restartCountdown;
    }

    // 2. Wrap. A phase that is still a whole table or more past the end (an
    // increment above the table size) restarts at 0, so the read below never
    // leaves the tables; so does a negative or NaN phase.
    bool wrapped = false;
    if (p >= tableSize)
    {
        p -= tableSize;
        wrapped = true;
        if (p >= tableSize)
            p = 0.0f;
    }
    else if (! (p >= 0.0f))
    {
        p = 0.0f;
        wrapped = true;
    }

    // The restart tick does not wrap, so it keeps the current pair of levels.
    if (wrapped && type == sampleAndHold)
        refillRandomTable();

    // 3. Position.
    const int index = static_cast<int> (p); // 0 to 1023 after the wrap
    const float fraction = p - static_cast<float> (index);
    lastIndex = index;
    lastFraction = fraction;
    // Stored unwrapped; the next tick wraps it and so notices the new cycle.
    phase = p + increment.load (std::memory_order_relaxed);

    // 4. Read the shape.
    auto interpolate = [index, fraction] (const float* table)
    {
        return table[index] * (1.0f - fraction) + table[index + 1] * fraction;
    };

    float value;
    switch (type)
    {
        case sine:              value = interpolate (sineTable); break;
        case triangle:          value = interpolate (triangleTable); break;
        case rampUp:
        case rampUpAlt:         value = interpolate (rampTable); break;
        case square:
        case squareAlt:         value = interpolate (squareTable); break;
        case sampleAndHold:     value = randomTable[index]; break;
        case rampDown:
        case rampDownAlt:       value = -interpolate (rampTable); break;
        case invertedTriangle:  value = -interpolate (triangleTable); break;
        // Feeding the smoothed value back in holds the output for an unknown type.
        default:                value = lastValue; break;
    }

    // 5. Smooth.
    smoothState = smoothNew * static_cast<double> (value) + smoothPrevious * smoothState;
    lastValue = static_cast<float> (smoothState);

    // 6. Amount: pick up a new target, then glide.
    const float requested = requestedAmount.load (std::memory_order_relaxed);
    // A change during a glide starts a new full-length ramp from the amount reached so far.
    if (requested != amountTarget)
    {
        amountTarget = requested;
        amountCountdown = amountLength;
        if (amountLength >= 1)
            amountStep = (amountTarget - amountCurrent) / static_cast<float> (amountLength);
        else
            amountCurrent = amountTarget;
    }

    if (amountCountdown > 0)
    {
        --amountCountdown;
        // The last step assigns the target itself, so rounding in the added steps leaves no
        // offset.
        amountCurrent = amountCountdown == 0 ? amountTarget : amountCurrent + amountStep;
    }
    else
    {
        amountCurrent = amountTarget;
    }

    // 7.
    return lastValue * amountCurrent;
}
