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
    attackCoefficient.store (other.attackCoefficient.load (relaxed), relaxed);
    decayCoefficient.store (other.decayCoefficient.load (relaxed), relaxed);
    releaseCoefficient.store (other.releaseCoefficient.load (relaxed), relaxed);
    sustainLevel.store (other.sustainLevel.load (relaxed), relaxed);
    attackRatio.store (other.attackRatio.load (relaxed), relaxed);
    decayReleaseRatio.store (other.decayReleaseRatio.load (relaxed), relaxed);
    return *this;
}

float EnvelopeGenerator::computeCoefficient (float samples, float ratio) noexcept
{
    // samples = 0: -log (...) / 0 is minus infinity and exp gives exactly 0.
    return std::exp (-std::log ((1.0f + ratio) / ratio) / samples);
}

float EnvelopeGenerator::attackBaseFor (float coefficient, float ratio) noexcept
{
    return (1.0f + ratio) * (1.0f - coefficient);
}

float EnvelopeGenerator::decayBaseFor (float coefficient, float ratio, float sustain) noexcept
{
    return (sustain - ratio) * (1.0f - coefficient);
}

float EnvelopeGenerator::releaseBaseFor (float coefficient, float ratio) noexcept
{
    return -ratio * (1.0f - coefficient);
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

void EnvelopeGenerator::release() noexcept
{
    if (stage != Stage::idle)
        stage = Stage::release;
}

// Audio thread: no allocation, no lock; relaxed loads only.
float EnvelopeGenerator::step() noexcept
{
    attackJustCompleted = false;

    switch (stage)
    {
        case Stage::idle:
        case Stage::sustain:
            break;

        case Stage::attack:
        {
            const float c = attackCoefficient.load (relaxed);
            level = level * c + attackBaseFor (c, attackRatio.load (relaxed));
            if (level >= 1.0f)
            {
                level = 1.0f;
                stage = Stage::decay;
                attackJustCompleted = true;
            }
            break;
        }

        case Stage::decay:
        {
            const float c = decayCoefficient.load (relaxed);
            const float sustain = sustainLevel.load (relaxed);
            level = level * c + decayBaseFor (c, decayReleaseRatio.load (relaxed), sustain);
            if (level <= sustain)
            {
                level = sustain;
                stage = Stage::sustain;
            }
            break;
        }

        case Stage::release:
        {
            const float c = releaseCoefficient.load (relaxed);
            level = level * c + releaseBaseFor (c, decayReleaseRatio.load (relaxed));
            if (level <= 0.0f)
            {
                level = 0.0f;
                stage = Stage::idle;
            }
            break;
        }
    }

    return level;
}
