/*
 * Drives an envelope one sample at a time through attack, decay, sustain, release and idle, and
 * checks level and stage along the way. Segment lengths are given in samples, so a test can count
 * steps and compare the count with the length it set. One helper steps until a stage ends; another
 * delivers an envelope already holding full level, ready for release. The later tests look beneath
 * the stages at the coefficients, bases and ratios that shape a segment.
 */
#include "engine/EnvelopeGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
using Stage = EnvelopeGenerator::Stage;

// Steps until the stage leaves `stage`; returns the number of steps taken (the last one included).
int stepsWhileIn (EnvelopeGenerator& env, Stage stage, int limit = 10'000'000)
{
    int steps = 0;
    // The limit keeps a stage that never ends, such as sustain without a release, from hanging the
    // run; the count returned is then the limit itself.
    while (env.getStage() == stage && steps < limit)
    {
        env.step();
        ++steps;
    }
    return steps;
}

EnvelopeGenerator envelopeAtFullLevel (float releaseSamples)
{
    EnvelopeGenerator env;
    env.setAttackTime (0.0f);
    env.setDecayTime (0.0f);
    env.setSustainLevel (1.0f);
    env.setReleaseTime (releaseSamples);
    env.start();
    // With both lengths zero, the first step completes the attack at 1 and the second ends the
    // decay at sustain level 1, so the caller gets a steady level and can call release() at once.
    env.step();
    env.step();
    return env;
}
} // namespace

// Single-precision rounding can leave a segment a hair short of its end point after n steps,
// so a segment of n samples ends on step n or n + 1; 441 samples (0.01 s at 44100 Hz) ends on
// step 441 exactly.
TEST (EnvelopeGenerator, attackReachesFullLevelAfterItsLengthInSamples)
{
    for (const float length : { 1.0f, 2.0f, 3.0f, 10.0f, 441.0f, 1000.0f })
    {
        SCOPED_TRACE (length);
        EnvelopeGenerator env;
        env.setAttackTime (length);
        env.setDecayTime (100.0f);
        env.setSustainLevel (0.5f);
        env.start();

        float previous = 0.0f;
        int steps = 0;
        // The bound stops an attack that runs too long: for length 10 the loop gives up after 12
        // steps, which then fails the upper check of 11.
        while (env.getStage() == Stage::attack && steps <= static_cast<int> (length) + 1)
        {
            const float level = env.step();
            ++steps;
            // The completing step returns exactly 1 and raises the flag, so the checks for a
            // rising level below 1 apply just to steps that leave the stage in attack.
            if (env.getStage() == Stage::attack)
            {
                ASSERT_GT (level, previous) << "step " << steps;
                ASSERT_LT (level, 1.0f) << "step " << steps;
                ASSERT_FALSE (env.hasAttackJustCompleted());
            }
            previous = level;
        }

        EXPECT_GE (steps, static_cast<int> (length));
        EXPECT_LE (steps, static_cast<int> (length) + 1);
        EXPECT_EQ (env.getLevel(), 1.0f);
        EXPECT_EQ (env.getStage(), Stage::decay);
        EXPECT_TRUE (env.hasAttackJustCompleted());
        if (length == 441.0f)
        {
            EXPECT_EQ (steps, 441);
        }

        env.step();
        EXPECT_FALSE (env.hasAttackJustCompleted()) << "the flag marks only the completing step";
    }
}

TEST (EnvelopeGenerator, longSegmentsLastAboutTheirLength)
{
    // Single precision loses a little over tens of thousands of steps; the count stays close.
    struct Case
    {
        float length;
        double tolerance; // fraction of the length
    };
    for (const Case c : { Case { 4410.0f, 0.01 }, Case { 44100.0f, 0.01 }, Case { 220500.0f, 0.03 } })
    {
        SCOPED_TRACE (c.length);
        EnvelopeGenerator env;
        env.setAttackTime (c.length);
        env.setDecayTime (c.length);
        // Sustain 0 makes the decay cover the full way from 1 to 0. That leaves nothing to
        // release, so the release is timed on a separate envelope at full level.
        env.setSustainLevel (0.0f);
        env.setReleaseTime (c.length);
        env.start();
        EXPECT_NEAR (stepsWhileIn (env, Stage::attack), c.length, c.length * c.tolerance);
        EXPECT_NEAR (stepsWhileIn (env, Stage::decay), c.length, c.length * c.tolerance);

        auto full = envelopeAtFullLevel (c.length);
        full.release();
        EXPECT_NEAR (stepsWhileIn (full, Stage::release), c.length, c.length * c.tolerance);
    }
}

TEST (EnvelopeGenerator, attackOfZeroIsFullLevelOnTheFirstSample)
{
    EnvelopeGenerator env;
    env.setAttackTime (0.0f);
    EXPECT_EQ (env.getAttackCoefficient(), 0.0f);
    env.setDecayTime (441.0f);
    env.setSustainLevel (0.3f);
    env.start();

    EXPECT_EQ (env.step(), 1.0f);
    EXPECT_TRUE (env.hasAttackJustCompleted());
    EXPECT_EQ (env.getStage(), Stage::decay);
    // Full level lasts a single sample here: the step after the attack already belongs to the
    // decay.
    EXPECT_LT (env.step(), 1.0f);
}

TEST (EnvelopeGenerator, sustainZeroEndsTheDecayAtLevelZeroInItsLength)
{
    for (const float length : { 0.0f, 1.0f, 7.0f, 441.0f })
    {
        SCOPED_TRACE (length);
        EnvelopeGenerator env;
        env.setAttackTime (0.0f);
        env.setDecayTime (length);
        env.setSustainLevel (0.0f);
        env.start();
        // This step completes the zero-length attack, so the count below starts with the first
        // decay step.
        env.step();

        const int steps = stepsWhileIn (env, Stage::decay);
        // The stage changes inside step(), so even a decay of length 0 costs one step; lengths 0
        // and 1 both accept 1 or 2 steps.
        EXPECT_GE (steps, std::max (1, static_cast<int> (length)));
        EXPECT_LE (steps, std::max (1, static_cast<int> (length)) + 1);
        EXPECT_EQ (env.getStage(), Stage::sustain);
        EXPECT_EQ (env.getLevel(), 0.0f);

        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (env.step(), 0.0f) << "sustain holds level 0";
    }
}

TEST (EnvelopeGenerator, releaseFallsToZeroAndGoesIdle)
{
    // A release from full level lands on 0 after its length; single precision may leave a
    // residue that costs one more step.
    for (const float length : { 1.0f, 7.0f, 100.0f, 441.0f })
    {
        SCOPED_TRACE (length);
        auto env = envelopeAtFullLevel (length);
        env.release();
        const int steps = stepsWhileIn (env, Stage::release);
        EXPECT_GE (steps, static_cast<int> (length));
        EXPECT_LE (steps, static_cast<int> (length) + 1);
        EXPECT_EQ (env.getStage(), Stage::idle);
        EXPECT_EQ (env.getLevel(), 0.0f);
        EXPECT_EQ (env.step(), 0.0f);
    }
}

TEST (EnvelopeGenerator, releaseOfLengthZeroEndsInOneStepFromAnyStage)
{
    struct Case
    {
        const char* name;
        int stepsBeforeRelease;
    };
    // attack 10 samples, decay 10 samples to 0.4: after 3 steps in the attack, after 12 in the
    // decay, after 100 in the sustain.
    for (const Case c : { Case { "attack", 3 }, Case { "decay", 12 }, Case { "sustain", 100 } })
    {
        SCOPED_TRACE (c.name);
        EnvelopeGenerator env;
        env.setAttackTime (10.0f);
        env.setDecayTime (10.0f);
        env.setSustainLevel (0.4f);
        env.setReleaseTime (0.0f);
        env.start();
        for (int i = 0; i < c.stepsBeforeRelease; ++i)
            env.step();
        // The level must be above 0 here, or the drop to 0 below would prove nothing.
        ASSERT_GT (env.getLevel(), 0.0f);

        env.release();
        // release() just switches the stage; the step after it brings the level to 0 and moves on
        // to idle.
        EXPECT_EQ (env.getStage(), Stage::release);
        EXPECT_EQ (env.step(), 0.0f);
        EXPECT_EQ (env.getStage(), Stage::idle);
    }
}

TEST (EnvelopeGenerator, releaseFromIdleChangesNothing)
{
    EnvelopeGenerator env;
    env.release();
    EXPECT_EQ (env.getStage(), Stage::idle);
    EXPECT_EQ (env.step(), 0.0f);
    EXPECT_EQ (env.getStage(), Stage::idle);

    // A finished release stays finished when released again.
    auto finished = envelopeAtFullLevel (0.0f);
    finished.release();
    finished.step();
    ASSERT_EQ (finished.getStage(), Stage::idle);
    finished.release();
    EXPECT_EQ (finished.getStage(), Stage::idle);
}

TEST (EnvelopeGenerator, sustainChangeDuringDecayMovesItsEndWithoutRestart)
{
    EnvelopeGenerator env;
    env.setAttackTime (0.0f);
    env.setDecayTime (441.0f);
    env.setSustainLevel (0.0f);
    env.start();
    env.step();
    for (int i = 0; i < 20; ++i)
        env.step();

    const float before = env.getLevel();
    // After 20 of 441 decay steps the level is about 0.66. It has to be above the new sustain
    // level, or the decay would have no way left to fall.
    ASSERT_GT (before, 0.6f);
    env.setSustainLevel (0.6f);

    // The decay carries on from where it was: no jump back to full level, and it settles on the
    // new sustain level.
    const float next = env.step();
    EXPECT_LT (next, before);
    EXPECT_GT (next, 0.6f);
    EXPECT_EQ (env.getStage(), Stage::decay);

    stepsWhileIn (env, Stage::decay);
    EXPECT_EQ (env.getStage(), Stage::sustain);
    EXPECT_EQ (env.getLevel(), 0.6f);
}

TEST (EnvelopeGenerator, startRestartsTheAttackFromZero)
{
    EnvelopeGenerator env;
    env.setAttackTime (4.0f);
    env.setDecayTime (0.0f);
    env.setSustainLevel (0.8f);
    env.setReleaseTime (1000.0f);
    env.start();
    stepsWhileIn (env, Stage::attack);
    // Ends the zero-length decay at 0.8, so that one step of the slow release leaves about 0.79, a
    // level the restart must visibly discard.
    env.step();
    env.release();
    env.step();
    ASSERT_GT (env.getLevel(), 0.5f);

    env.start();
    // The level is 0 as soon as start() returns, before any step.
    EXPECT_EQ (env.getLevel(), 0.0f);
    EXPECT_EQ (env.getStage(), Stage::attack);
    EXPECT_EQ (stepsWhileIn (env, Stage::attack), 4);
}

TEST (EnvelopeGenerator, defaultsBehaveLikeOneSampleSegments)
{
    EnvelopeGenerator fresh;
    EnvelopeGenerator set;
    set.setAttackTime (1.0f);
    set.setDecayTime (1.0f);
    set.setReleaseTime (1.0f);
    set.setSustainLevel (1.0f);

    EXPECT_FLOAT_EQ (fresh.getAttackCoefficient(), set.getAttackCoefficient());
    EXPECT_FLOAT_EQ (fresh.getDecayCoefficient(), set.getDecayCoefficient());
    EXPECT_FLOAT_EQ (fresh.getReleaseCoefficient(), set.getReleaseCoefficient());
    // For one sample and ratio r = 0.0001 the coefficient is r / (1 + r), about 0.00009999. The
    // bases follow as (1 + r)(1 - c) = 1, (1 - r)(1 - c) = 0.9998 and -r(1 - c) = -0.00009999.
    EXPECT_FLOAT_EQ (fresh.getAttackBase(), 1.0f);
    EXPECT_NEAR (fresh.getDecayBase(), 0.9998f, 1e-7f);
    EXPECT_NEAR (fresh.getReleaseBase(), -0.00009999f, 1e-10f);

    // Both go 0 -> 1 in one step, hold, and fall below the voice's end threshold (0.000001)
    // in one step.
    for (auto* env : { &fresh, &set })
    {
        env->start();
        EXPECT_EQ (env->step(), 1.0f);
        EXPECT_EQ (env->step(), 1.0f);
        EXPECT_EQ (env->getStage(), Stage::sustain);
        env->release();
        EXPECT_LE (env->step(), 0.000001f);
        // A tiny residue may be left after the first release step; this one clears it, and does no
        // harm if the envelope is already idle.
        env->step();
        EXPECT_EQ (env->getLevel(), 0.0f);
        EXPECT_EQ (env->getStage(), Stage::idle);
    }
}

TEST (EnvelopeGenerator, ratioSettersFloorTheRatioAndKeepTheCoefficientUntilTheNextLength)
{
    EnvelopeGenerator env;
    env.setAttackTime (50.0f);
    const float coefficient = env.getAttackCoefficient();

    env.setAttackTargetRatio (0.5f);
    EXPECT_EQ (env.getAttackRatio(), 0.5f);
    EXPECT_EQ (env.getAttackCoefficient(), coefficient);
    // The base takes the new ratio at once, 1 + 0.5, but still uses the old coefficient. Until the
    // length is set again the two don't belong together, and the attack would miss its length.
    EXPECT_FLOAT_EQ (env.getAttackBase(), 1.5f * (1.0f - coefficient));

    // With the coefficient recomputed for the new ratio the attack again takes its length.
    env.setAttackTime (50.0f);
    // The new coefficient is the 50th root of 0.5 / 1.5, about 0.978.
    EXPECT_FLOAT_EQ (env.getAttackCoefficient(), EnvelopeGenerator::computeCoefficient (50.0f, 0.5f));
    env.start();
    EXPECT_EQ (stepsWhileIn (env, Stage::attack), 50);

    // Without the floor, ratio 0 would make r / (1 + r) zero whatever the length, and ratio -1
    // would divide by zero.
    for (const float tooSmall : { 0.0f, -1.0f, 1e-12f })
    {
        env.setAttackTargetRatio (tooSmall);
        env.setDecayReleaseTargetRatio (tooSmall);
        EXPECT_EQ (env.getAttackRatio(), EnvelopeGenerator::kMinimumTargetRatio);
        EXPECT_EQ (env.getDecayReleaseRatio(), EnvelopeGenerator::kMinimumTargetRatio);
    }

    env.setDecayReleaseTargetRatio (0.01f);
    env.setReleaseTime (20.0f);
    auto full = envelopeAtFullLevel (20.0f);
    full.setDecayReleaseTargetRatio (0.01f);
    // Set again after the ratio, because the coefficient from the helper belongs to the earlier
    // ratio. Now c is the 20th root of 0.01 / 1.01, about 0.794.
    full.setReleaseTime (20.0f);
    full.release();
    const int steps = stepsWhileIn (full, Stage::release);
    EXPECT_GE (steps, 20);
    EXPECT_LE (steps, 21);
}

TEST (EnvelopeGenerator, computeCoefficientMatchesTheClosedForm)
{
    // c^n = r / (1 + r): checked in double precision against the single-precision result.
    for (const float n : { 1.0f, 10.0f, 441.0f, 22050.0f })
        for (const float r : { 0.0001f, 0.01f, 0.3f })
        {
            const double c = EnvelopeGenerator::computeCoefficient (n, r);
            // An attack from 0 stands at (1 + r)(1 - c^n) after n steps, which is 1 just when c^n
            // = r / (1 + r). The power magnifies the rounding of c by n: for 22050 samples, half a
            // float step near 1 (3e-8) grows to about 6.6e-4 relative, still inside the tolerance
            // of 1e-3 times r.
            EXPECT_NEAR (std::pow (c, static_cast<double> (n)), r / (1.0 + r), 1e-3 * r) << n << " " << r;
        }

    // Length 0 has no n-th root, so it is a case of its own: the result is 0, which gives the
    // one-step segments tested above.
    EXPECT_EQ (EnvelopeGenerator::computeCoefficient (0.0f, 0.01f), 0.0f);
}
