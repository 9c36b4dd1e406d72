/*
 * Turns segment lengths and ratios into the coefficients by which step multiplies the level. A
 * length setter reads the ratio stored at that moment, so set a ratio before the length it should
 * shape. The bases are derived afresh on each use, so ratio and sustain changes reach a running
 * segment through them.
 */
#include "engine/EnvelopeGenerator.h"

#include <cmath>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;
}

EnvelopeGenerator::EnvelopeGenerator (const EnvelopeGenerator& other) noexcept
{
    *this = other;
}

EnvelopeGenerator& EnvelopeGenerator::operator= (const EnvelopeGenerator& other) noexcept
{
    stage = other.stage;
    level = other.level;
    attackJustCompleted = other.attackJustCompleted;
    attackLength.store (other.attackLength.load (relaxed), relaxed);
    decayLength.store (other.decayLength.load (relaxed), relaxed);
    releaseLength.store (other.releaseLength.load (relaxed), relaxed);
    // Copied rather than recomputed, since a ratio may have changed after the last length setter
    // and recomputing would alter the curve.
    attackCoefficient.store (other.attackCoefficient.load (relaxed), relaxed);
    decayCoefficient.store (other.decayCoefficient.load (relaxed), relaxed);
    releaseCoefficient.store (other.releaseCoefficient.load (relaxed), relaxed);
    sustainLevel.store (other.sustainLevel.load (relaxed), relaxed);
    attackRatio.store (other.attackRatio.load (relaxed), relaxed);
    decayReleaseRatio.store (other.decayReleaseRatio.load (relaxed), relaxed);
    return *this;
}

// With 1 sample and a ratio of 0.01 the result is 1 / 101; the first attack step from level 0 then
// gives 1.01 x 100 / 101 = 1.
float EnvelopeGenerator::computeCoefficient (float samples, float ratio) noexcept
{
    // samples = 0: -log (...) / 0 is minus infinity and exp gives exactly 0.
    return std::exp (-std::log ((1.0f + ratio) / ratio) / samples);
}

float EnvelopeGenerator::getAttackBase() const noexcept
{
    return attackBaseFor (attackCoefficient.load (relaxed), attackRatio.load (relaxed));
}

float EnvelopeGenerator::getDecayBase() const noexcept
{
    return decayBaseFor (decayCoefficient.load (relaxed), decayReleaseRatio.load (relaxed), sustainLevel.load (relaxed));
}

float EnvelopeGenerator::getReleaseBase() const noexcept
{
    return releaseBaseFor (releaseCoefficient.load (relaxed), decayReleaseRatio.load (relaxed));
}

void EnvelopeGenerator::setAttackTime (float samples) noexcept
{
    attackLength.store (samples, relaxed);
    attackCoefficient.store (computeCoefficient (samples, attackRatio.load (relaxed)), relaxed);
}

void EnvelopeGenerator::setDecayTime (float samples) noexcept
{
    decayLength.store (samples, relaxed);
    decayCoefficient.store (computeCoefficient (samples, decayReleaseRatio.load (relaxed)), relaxed);
}

void EnvelopeGenerator::setReleaseTime (float samples) noexcept
{
    releaseLength.store (samples, relaxed);
    releaseCoefficient.store (computeCoefficient (samples, decayReleaseRatio.load (relaxed)), relaxed);
}

// step leaves the level alone in the sustain stage, so a change made then waits for the next
// decay.
void EnvelopeGenerator::setSustainLevel (float newLevel) noexcept
{
    sustainLevel.store (newLevel, relaxed);
}

void EnvelopeGenerator::setAttackTargetRatio (float ratio) noexcept
{
    attackRatio.store (ratio < kMinimumTargetRatio ? kMinimumTargetRatio : ratio, relaxed);
}

void EnvelopeGenerator::setDecayReleaseTargetRatio (float ratio) noexcept
{
    decayReleaseRatio.store (ratio < kMinimumTargetRatio ? kMinimumTargetRatio : ratio, relaxed);
}

void EnvelopeGenerator::start() noexcept
{
    level = 0.0f;
    stage = Stage::attack;
    attackJustCompleted = false;
}

// Keeps the current level, so the fall starts there; from below full level it reaches 0 in fewer
// samples than the set length.
void EnvelopeGenerator::release() noexcept
{
    if (stage != Stage::idle)
        stage = Stage::release;
}
