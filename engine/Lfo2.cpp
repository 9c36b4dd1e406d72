#include "engine/Lfo2.h"

#include "engine/WaveTables.h"

#include <algorithm>
#include <cmath>

namespace VantrelOrbel
{
namespace
{
constexpr float kPointsPerCycle = static_cast<float> (WaveNumbering::kTablePoints); // 600-point and long tables
constexpr float kCustomPoints = static_cast<float> (WaveNumbering::kCustomSteps);
constexpr float kGeneratorLength = static_cast<float> (Lfo2::kGeneratorPoints);
constexpr int kGeneratorHalf = Lfo2::kGeneratorPoints / 2;                     // split of the square and random tables
constexpr double kTempoPerBarRate = 240.0; // 60 s x 4 beats: a tempo in beats per minute / 240 = bars per second

using Cursor = Lfo2::Cursor;

inline int indexOf (float wrappedPhase, int points) noexcept
{
    return std::min (static_cast<int> (wrappedPhase), points - 1);
}

// The fixed shapes of the 256-point generator, built once per process. Each has a closing point
// equal to its first, so interpolation across the wrap is continuous.
struct GeneratorShapes
{
    using Table = std::array<float, Lfo2::kGeneratorPoints + 1>;
    Table sine {}, triangle {}, ramp {}, square {}, swell {}, steps {};

    GeneratorShapes()
    {
        constexpr int n = Lfo2::kGeneratorPoints;
        constexpr int quarter = n / 4;
        constexpr double twoPi = 6.283185307179586;
        constexpr int stairSteps = 8;            // levels of the staircase shape
        constexpr double swellCurve = 4.0;       // steepness of the exponential rise

        for (int i = 0; i < n; ++i)
        {
            const auto u = static_cast<size_t> (i);
            sine[u] = static_cast<float> (std::sin (twoPi * i / n));

            if (i < quarter)
                triangle[u] = static_cast<float> (i) / quarter;                 // 0 -> 1
            else if (i < 3 * quarter)
                triangle[u] = 1.0f - static_cast<float> (i - quarter) / quarter; // 1 -> 0 -> -1
            else
                triangle[u] = static_cast<float> (i - 3 * quarter) / quarter - 1.0f; // -1 -> 0

            ramp[u] = 2.0f * static_cast<float> (i) / static_cast<float> (n - 1) - 1.0f;
            square[u] = i < kGeneratorHalf ? 1.0f : -1.0f;
            swell[u] = static_cast<float> (2.0 * std::expm1 (swellCurve * i / n) / std::expm1 (swellCurve) - 1.0);
            steps[u] = static_cast<float> (std::sin (twoPi * std::floor (i * stairSteps / double (n)) / stairSteps));
        }

        for (auto* t : { &sine, &triangle, &ramp, &square, &swell, &steps })
            (*t)[static_cast<size_t> (n)] = (*t)[0];
    }

    static const GeneratorShapes& get()
    {
        static const GeneratorShapes shapes;
        return shapes;
    }
};
} // namespace

Lfo2::Lfo2() : Lfo2 (44100.0) {}

Lfo2::Lfo2 (double newSampleRate) : tables (WaveTables::get())
{
    GeneratorShapes::get(); // build the shared shapes now, off the audio thread

    for (auto& wave : customWaves)
        for (auto& step : wave)
            step.store (0.0f, std::memory_order_relaxed);

    buildWaveTable (4);
    setSampleRate (newSampleRate);
}

Lfo2::~Lfo2() = default;

// Audio thread when the pitch moves (once per sample under an LFO on pitch): no division. Each
// increment is points x frequency / rate rounded to float, as a float division gives it: the
// product points x frequency (a float) times the double reciprocal of the rate is within 3e-16 of
// the exact quotient, while a quotient of two floats lies at least 2^-49 (relative) away from any
// point halfway between two floats (its numerator would need more than 24 bits to land nearer),
// so the rounding to float lands on the same float as the division's.
void Lfo2::updateIncrements() noexcept
{
    const auto hz = frequency.load (std::memory_order_relaxed);
    tableIncrement.store (incrementOf (kPointsPerCycle * hz), std::memory_order_relaxed);
    customIncrement.store (incrementOf (kCustomPoints * hz), std::memory_order_relaxed);
    generatorIncrement.store (incrementOf (kGeneratorLength * hz), std::memory_order_relaxed);
}

void Lfo2::setSampleRate (double newSampleRate) noexcept
{
    const auto rate = static_cast<float> (newSampleRate);
    sampleRate.store (rate, std::memory_order_relaxed);
    // A rate of 0 or below (never given by a host) leaves the oscillator standing instead of
    // dividing by it.
    inverseRate.store (rate > 0.0f ? 1.0 / static_cast<double> (rate) : 0.0, std::memory_order_relaxed);
    updateIncrements();
}

void Lfo2::setFrequency (float hz) noexcept
{
    if (hz == frequency.load (std::memory_order_relaxed))
        return;
    setFrequencyDirect (hz);
}

void Lfo2::setFrequencyDirect (float hz) noexcept
{
    frequency.store (hz, std::memory_order_relaxed);
    updateIncrements();
}

void Lfo2::setSyncedFrequency (double tempo, double factor) noexcept
{
    setFrequency (static_cast<float> (tempo / kTempoPerBarRate * factor));
}

// The three sample calls run one step of a cursor, so that they and the voice's render loop share
// one algorithm.
float Lfo2::getNextTableSample (int tableNumber) noexcept
{
    auto cursor = beginTableCursor (tableNumber);
    const float x = cursor.next();
    endCursor (cursor);
    return x;
}

float Lfo2::getNextLongTableSample (int type, float loopLength) noexcept
{
    auto cursor = beginLongTableCursor (type, loopLength);
    const float x = cursor.next();
    endCursor (cursor);
    return x;
}

float Lfo2::getNextCustomSample (int wave) noexcept
{
    auto cursor = beginCustomCursor (wave);
    const float x = cursor.next();
    endCursor (cursor);
    return x;
}

Cursor Lfo2::beginTableCursor (int tableNumber) const noexcept
{
    Cursor c;
    c.lastIndex = lastIndex;
    c.lastSample = lastSample;
    c.points = tables.getTable (tableNumber);
    c.kind = c.points != nullptr ? Cursor::Kind::table : Cursor::Kind::hold;
    c.phase = tablePhase;
    c.length = kPointsPerCycle;
    c.highestIndex = kTablePoints - 1;
    refreshIncrement (c);
    return c;
}

Cursor Lfo2::beginLongTableCursor (int type, float loopLength) noexcept
{
    Cursor c;
    c.lastIndex = lastIndex;
    c.lastSample = lastSample;
    c.points = tables.getLongTable (type);
    if (c.points == nullptr)
    {
        c.kind = Cursor::Kind::hold;
        return c;
    }

    longLength = loopLength;
    // As in getNextLongTableSample: a loop never reaches past the table it plays.
    const int points = WaveTables::getLongTableLength (type);
    const float tableLength = static_cast<float> (points);
    c.kind = Cursor::Kind::longTable;
    c.phase = longPhase;
    c.length = (longLength > 0.0f && longLength <= tableLength) ? longLength : tableLength;
    c.highestIndex = points - 1;
    c.gain = WaveNumbering::kLongTableGains[static_cast<size_t> (type)];
    refreshIncrement (c);
    return c;
}

Cursor Lfo2::beginCustomCursor (int wave) const noexcept
{
    Cursor c;
    c.lastIndex = lastIndex;
    c.lastSample = lastSample;
    if (wave < 0 || wave >= kCustomWaveCount)
    {
        c.kind = Cursor::Kind::hold;
        return c;
    }
    c.kind = Cursor::Kind::custom;
    c.customPoints = customWaves[wave];
    c.phase = customPhase;
    c.length = kCustomPoints;
    c.highestIndex = kCustomSteps - 1;
    refreshIncrement (c);
    return c;
}

void Lfo2::endCursor (const Cursor& c) noexcept
{
    switch (c.kind)
    {
        case Cursor::Kind::table: tablePhase = c.phase; break;
        case Cursor::Kind::longTable: longPhase = c.phase; break;
        case Cursor::Kind::custom: customPhase = c.phase; break;
        case Cursor::Kind::hold:
        case Cursor::Kind::silence: return;
    }
    lastIndex = c.lastIndex;
    lastSample = c.lastSample;
}

void Lfo2::resetPhase() noexcept
{
    tablePhase = 0.0f;
    longPhase = 0.0f;
}

float Lfo2::nextRandomLevel() noexcept
{
    // xorshift32: enough for a shape nobody hears, and allocation-free
    randomState ^= randomState << 13;
    randomState ^= randomState >> 17;
    randomState ^= randomState << 5;
    return 2.0f * static_cast<float> (randomState >> 8) / 16777216.0f - 1.0f; // 2 x random - 1
}

float Lfo2::getNextSample (int type) noexcept
{
    if (type < 0 || type >= kGeneratorTypeCount)
        return generatorLastValue;

    float p = generatorPhase;
    if (p >= kGeneratorLength || ! (p >= 0.0f))
    {
        p = wrapPhase (p, kGeneratorLength);
        if (type == 4)
            buildWaveTable (4);
    }
    generatorPhase = p + generatorIncrement.load (std::memory_order_relaxed);

    const int index = indexOf (p, kGeneratorPoints);
    if (type == 4)
    {
        generatorLastValue = randomLevels[index < kGeneratorHalf ? 0 : 1];
        return generatorLastValue;
    }

    const auto& shapes = GeneratorShapes::get();
    const GeneratorShapes::Table* tablesByType[] = { &shapes.sine, &shapes.triangle, &shapes.ramp,
                                                     &shapes.square, nullptr, &shapes.swell, &shapes.steps };
    const auto& t = *tablesByType[type];
    const float fraction = p - static_cast<float> (index);
    const auto u = static_cast<size_t> (index);
    generatorLastValue = t[u] + fraction * (t[u + 1] - t[u]);
    return generatorLastValue;
}

float Lfo2::getNextUnipolarSample (int type) noexcept
{
    return (getNextSample (type) + 1.0f) * 0.5f;
}

void Lfo2::buildWaveTable (int type) noexcept
{
    if (type == 4)
    {
        randomLevels[0] = nextRandomLevel();
        randomLevels[1] = nextRandomLevel();
    }
}

void Lfo2::clearCustomWaves() noexcept
{
    for (auto& wave : customWaves)
        for (auto& step : wave)
            step.store (0.0f, std::memory_order_relaxed);
}

} // namespace VantrelOrbel
