// GoogleTest first: the X11 headers that the framework pulls in define macros such as None.
#include <gtest/gtest.h>

#include "core/OrbelParameter.h"
#include "core/ZaplingAudioProcessor.h"

#include <cmath>
#include <limits>
#include <vector>

using Parameter = ZaplingAudioProcessor::OrbelParameter;

namespace
{
struct DispatchFixture : ::testing::Test
{
    std::unique_ptr<ZaplingAudioProcessor> processor = std::make_unique<ZaplingAudioProcessor>();

    Parameter& param (int index) { return *processor->parameters[(size_t) index]; }
};

TEST_F (DispatchFixture, OscWaveBandsSelectTheWaveAndItsDisplayNumber)
{
    struct Case
    {
        float x;
        int engineWave, displayWave;
    };
    const std::vector<Case> cases {
        { 0.0f, 0, 0 },    { 0.03f, 0, 0 },   // 0.03f lies just below 0.03
        { 0.04f, 1, 1 },   { 0.2f, 9, 9 },    { 0.22f, 10, 14 }, { 0.24f, 11, 15 }, // 11 is "Noise"
        { 0.26f, 12, 11 }, { 0.28f, 13, 12 }, { 0.3f, 14, 13 },  { 0.32f, 15, 16 },
        { 0.34f, 16, 10 }, // "String"
        { 0.36f, 17, 17 }, { 0.5f, 17, 17 },  { 0.52f, 18, 18 }, // Custom 1
        { 0.64f, 24, 24 }, { 0.66f, 25, 25 }, { 1.0f, 25, 25 },
    };

    for (const auto& c : cases)
    {
        param (Parameter::OscWave).setValue (c.x);
        EXPECT_EQ (Parameter::engineWaveFor (c.x), c.engineWave) << c.x;
        EXPECT_EQ (processor->currentWaveNumber, c.displayWave) << c.x;
    }
}

TEST_F (DispatchFixture, ListBoxBandsOfSubOscTuneLfoWaveAndLfoDestination)
{
    auto& tune = param (Parameter::SubOscTune);
    const std::vector<std::pair<float, int>> tuneCases {
        { 0.0f, 0 }, { 0.1f, 1 }, // 0.1f lies just above 0.1
        { 0.15f, 1 }, { 0.2f, 2 }, { 0.25f, 2 }, { 1.0f, 2 },
    };
    for (const auto& [x, state] : tuneCases)
    {
        tune.setValue (x);
        EXPECT_EQ (processor->subOscTuneState, state) << x;
    }

    struct WaveCase
    {
        float x;
        int shape, listIndex;
    };
    const std::vector<WaveCase> waveCases {
        { 0.0f, 0, 0 }, { 0.25f, 1, 1 }, { 0.45f, 2, 2 }, { 0.65f, 3, 4 },
        { 0.85f, 4, 5 }, { 0.95f, 4, 5 }, { 0.99f, 7, 3 }, { 1.0f, 7, 3 },
    };
    for (const auto& c : waveCases)
    {
        param (Parameter::LFOWave).setValue (c.x);
        EXPECT_EQ (processor->lfoShape.load(), c.shape) << c.x;
        EXPECT_EQ (processor->lfoWaveIndex, c.listIndex) << c.x;
    }

    const std::vector<std::pair<float, int>> destinationCases {
        { 0.0f, 0 }, { 0.1f, 1 }, { 0.15f, 1 }, { 0.2f, 2 }, { 0.25f, 2 }, { 0.3f, 3 }, { 0.35f, 3 },
    };
    for (const auto& [x, destination] : destinationCases)
    {
        param (Parameter::LFODest).setValue (x);
        EXPECT_EQ (processor->lfoDestination, destination) << x;
    }
}

TEST_F (DispatchFixture, ValuesOutsideTheRangeAreStoredAndAppliedClamped)
{
    struct Case
    {
        float x;
        float stored;
        int wave, tuneState;
        bool bypassed;
    };
    const std::vector<Case> cases {
        { 1.5f, 1.0f, 25, 2, true },
        { -0.2f, 0.0f, 0, 0, false },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0, 0, false },
        { std::numeric_limits<float>::infinity(), 1.0f, 25, 2, true },
    };

    for (const auto& c : cases)
    {
        for (int index = 0; index < Parameter::numParameters; ++index)
        {
            param (index).setValue (c.x);
            EXPECT_EQ (param (index).getValue(), c.stored) << param (index).getName (100) << " " << c.x;
        }
        EXPECT_EQ (processor->currentWaveNumber, c.wave);
        EXPECT_EQ (processor->subOscTuneState, c.tuneState);
        EXPECT_EQ (processor->bypassed.load(), c.bypassed);
        EXPECT_EQ (processor->lfoAmount, c.stored);
        EXPECT_EQ (processor->stepperRateValue.load(), c.stored);
    }
}

TEST_F (DispatchFixture, SwitchesTurnOnAtHalf)
{
    param (Parameter::Bypass).setValue (0.5f);
    EXPECT_TRUE (processor->bypassed.load());
    param (Parameter::Bypass).setValue (0.49f);
    EXPECT_FALSE (processor->bypassed.load());

    param (Parameter::MonoPoly).setValue (0.49f);
    EXPECT_TRUE (processor->synth->isMono());
    param (Parameter::MonoPoly).setValue (0.5f);
    EXPECT_FALSE (processor->synth->isMono());
}

TEST_F (DispatchFixture, MonoPolySwitchSilencesEveryNote)
{
    auto& synth = *processor->synth;
    synth.setCurrentPlaybackSampleRate (44100.0);
    synth.noteOn (1, 60, 1.0f);
    synth.noteOn (1, 64, 1.0f);

    const auto countPlaying = [&synth]
    {
        int playing = 0;
        for (int v = 0; v < synth.getNumVoices(); ++v)
            if (synth.getVoice (v)->getCurrentlyPlayingNote() >= 0)
                ++playing;
        return playing;
    };
    ASSERT_EQ (countPlaying(), 2);

    param (Parameter::MonoPoly).setValue (0.0f);
    EXPECT_TRUE (synth.isMono());
    EXPECT_EQ (countPlaying(), 0);
    EXPECT_EQ (synth.getNumHeldNotes(), 0);
    EXPECT_FALSE (synth.modeSwitchInProgress.load());
}

TEST_F (DispatchFixture, SyncSwitchesReapplyTheTimeAndRate)
{
    auto& delaySync = param (Parameter::DelaySync);
    auto& delayTime = param (Parameter::DelayTime);

    delaySync.setValue (1.0f);
    delayTime.setValue (0.65f);
    EXPECT_EQ (processor->delayDivision.load(), 6);

    delaySync.setValue (0.0f);
    delayTime.setValue (0.35f); // unsynced: the division stays
    EXPECT_EQ (processor->delayDivision.load(), 6);

    delaySync.setValue (0.51f); // switching on applies the time set meanwhile
    EXPECT_EQ (processor->delayDivision.load(), 3);
    delayTime.setValue (1.0f);
    EXPECT_EQ (processor->delayDivision.load(), 10);

    auto& rate = param (Parameter::LFORate);
    rate.setValue (0.3f);
    EXPECT_EQ (processor->lfoRateValue.load(), 0.3f);
    EXPECT_TRUE (processor->restartArmed.load());
    EXPECT_EQ (processor->restartState.load(), 0);

    processor->restartArmed = false;
    processor->restartState = -1;
    param (Parameter::LFOSync).setValue (1.0f);
    EXPECT_TRUE (processor->restartArmed.load());
    EXPECT_EQ (processor->restartState.load(), 0);
    EXPECT_EQ (processor->lfoRateValue.load(), 0.3f);
    EXPECT_EQ (rate.getValue(), 0.3f);
}

TEST_F (DispatchFixture, PlainValuesReachTheirProcessorFields)
{
    param (Parameter::StepperRate).setValue (0.125f);
    EXPECT_EQ (processor->stepperRateValue.load(), 0.125f);

    param (Parameter::LFOAmt).setValue (0.7f);
    EXPECT_EQ (processor->lfoAmount, 0.7f);
}
} // namespace
