#pragma once

#include <atomic>

// Attack, decay, sustain, release generator built from exponential one-pole segments.
//
// Each segment multiplies the level by a coefficient and adds a base; the segment aims a
// little past its end point (by the attack ratio above 1, by the decay/release ratio below
// the sustain level or below 0), so it lands on the end point after exactly its length in
// samples. A length of 0 gives a coefficient of 0 (exp of minus infinity) and the segment
// ends in one step; this needs exact IEEE arithmetic, so never build with -ffast-math.
//
// Threads: the length, sustain and ratio setters may run on any thread (parameter changes
// arrive on the host's thread, the message thread or the audio thread) while the audio thread
// steps the envelope. Everything they write is a relaxed atomic, and the bases are derived from
// coefficient, ratio and sustain level at the moment of use, so a step never pairs a new
// coefficient with a stale base. start, release and step belong to the audio thread.
class EnvelopeGenerator
{
public:
    enum class Stage : int
    {
        idle = 0,
        attack,
        decay,
        sustain,
        release
    };

    // Smallest target ratio accepted by the ratio setters (a ratio of 0 would need an
    // infinitely long approach).
    static constexpr float kMinimumTargetRatio = 0.000000001f;
    // Default ratios: the attack aims 1 % above full level, decay and release 0.01 % below
    // their end points.
    static constexpr float kDefaultAttackRatio = 0.01f;
    static constexpr float kDefaultDecayReleaseRatio = 0.0001f;

    EnvelopeGenerator() noexcept = default;
    // Copies take a snapshot of the settings (not to be used while another thread sets them).
    EnvelopeGenerator (const EnvelopeGenerator& other) noexcept;
    EnvelopeGenerator& operator= (const EnvelopeGenerator& other) noexcept;

    // Lengths in samples (any thread).
    void setAttackTime (float samples) noexcept;
    void setDecayTime (float samples) noexcept;
    void setReleaseTime (float samples) noexcept;
    // Sustain level 0 to 1 (any thread). A running decay ends at the new level.
    void setSustainLevel (float level) noexcept;
    // Ratios (any thread). The coefficients keep their values until the next length setter.
    void setAttackTargetRatio (float ratio) noexcept;
    void setDecayReleaseTargetRatio (float ratio) noexcept;

    // exp (-ln ((1 + r) / r) / n): the per-sample multiplier that brings a segment aiming
    // r past its end point onto the end point after n samples. n = 0 gives 0.
    static float computeCoefficient (float samples, float ratio) noexcept;

    // Audio thread: level 0, stage attack.
    void start() noexcept;
    // Audio thread: stage release unless idle.
    void release() noexcept;
    // Audio thread: idle at level 0 at once, without a release.
    void reset() noexcept
    {
        stage = Stage::idle;
        level = 0.0f;
        attackJustCompleted = false;
    }
    // Audio thread, once per sample: advances one sample and returns the new level.
    // Allocates nothing, takes no lock. Inline: the voices run it in their sample loops.
    inline float step() noexcept;

    // True when the last step finished the attack (level 1, stage now decay).
    bool hasAttackJustCompleted() const noexcept { return attackJustCompleted; }

    Stage getStage() const noexcept { return stage; }
    float getLevel() const noexcept { return level; }

    float getAttackLength() const noexcept { return attackLength.load (std::memory_order_relaxed); }
    float getDecayLength() const noexcept { return decayLength.load (std::memory_order_relaxed); }
    float getReleaseLength() const noexcept { return releaseLength.load (std::memory_order_relaxed); }
    float getAttackCoefficient() const noexcept { return attackCoefficient.load (std::memory_order_relaxed); }
    float getDecayCoefficient() const noexcept { return decayCoefficient.load (std::memory_order_relaxed); }
    float getReleaseCoefficient() const noexcept { return releaseCoefficient.load (std::memory_order_relaxed); }
    float getSustainLevel() const noexcept { return sustainLevel.load (std::memory_order_relaxed); }
    float getAttackRatio() const noexcept { return attackRatio.load (std::memory_order_relaxed); }
    float getDecayReleaseRatio() const noexcept { return decayReleaseRatio.load (std::memory_order_relaxed); }

    // Bases: the constant added after the multiplication in each segment.
    float getAttackBase() const noexcept;
    float getDecayBase() const noexcept;
    float getReleaseBase() const noexcept;

private:
    static float attackBaseFor (float coefficient, float ratio) noexcept { return (1.0f + ratio) * (1.0f - coefficient); }
    static float decayBaseFor (float coefficient, float ratio, float sustain) noexcept
    {
        return (sustain - ratio) * (1.0f - coefficient);
    }
    static float releaseBaseFor (float coefficient, float ratio) noexcept { return -ratio * (1.0f - coefficient); }

    // Audio thread only.
    Stage stage = Stage::idle;
    float level = 0.0f;
    bool attackJustCompleted = false;

    // Written by the setters (any thread), read by step (audio thread). The initial values are
    // what the setters give for lengths of 1 sample with the default ratios.
    std::atomic<float> attackLength { 1.0f };
    std::atomic<float> decayLength { 1.0f };
    std::atomic<float> releaseLength { 1.0f };
    std::atomic<float> attackCoefficient { 1.0f / 101.0f };
    std::atomic<float> decayCoefficient { 1.0f / 10001.0f };
    std::atomic<float> releaseCoefficient { 1.0f / 10001.0f };
    std::atomic<float> sustainLevel { 1.0f };
    std::atomic<float> attackRatio { kDefaultAttackRatio };
    std::atomic<float> decayReleaseRatio { kDefaultDecayReleaseRatio };

    static_assert (std::atomic<float>::is_always_lock_free, "envelope settings must be lock-free");
};

// Audio thread: no allocation, no lock; relaxed loads only.
float EnvelopeGenerator::step() noexcept
{
    constexpr auto relaxed = std::memory_order_relaxed;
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
