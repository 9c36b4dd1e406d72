// Golden renders of the block road: a fixed MIDI sequence played through the processor in blocks of
// uneven sizes, for several waves and settings, compared with stored values within a small
// tolerance. The stored values are every 32nd sample of the output and the sum and energy of every
// block, so a change anywhere in a render shows.
//
// When a change of the sound is intended, run the test program with ZAPLING_PRINT_GOLDEN=1: it
// prints fresh values in the form of RenderGoldenValues.h instead of comparing.

// GoogleTest first: the X11 headers that the framework pulls in define macros such as None.
#include <gtest/gtest.h>

#include "core/OrbelParameter.h"
#include "core/ZaplingAudioProcessor.h"
#include "engine/OscillatorVoice2.h"

#include "RenderGoldenValues.h"
#include "tests/WaitGuard.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using Param = ZaplingAudioProcessor::OrbelParameter;
using VantrelOrbel::OscillatorVoice2;
using Lane = OscillatorVoice2::SequencerLane;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kMaxBlock = 256;
// Block sizes of the render, used in turn: uneven sizes move the MIDI events and the block-end
// work to other places of the signal.
constexpr int kBlockSizes[] = { 256, 192, 64, 256, 37, 219, 128, 256, 1, 255 };
constexpr int kBlockCount = 40;
constexpr int kSampleStride = 32;

// Tolerances: a sample, the sum of a block, and the energy of a block (relative).
constexpr double kSampleTolerance = 2.0e-5;
constexpr double kSumTolerance = 2.0e-4;
constexpr double kEnergyRelativeTolerance = 1.0e-4;

// Values of OscWave that select these engine waves.
constexpr float kSaw = 0.1f;     // engine 4
constexpr float kSquare = 0.04f; // engine 1
constexpr float kNoise = 0.24f;  // engine 11, the 226800-point table
constexpr float kMotor = 0.22f;  // engine 10, a 2195-point table
constexpr float kNoise3 = 0.36f; // engine 17
constexpr float kCustom1 = 0.52f;

struct Event
{
    int block, offset;
    juce::MidiMessage message;
};

// The sequence every case plays: a chord, a late note, releases in the middle of blocks, a bend up
// and back, and a fresh note near the end.
std::vector<Event> sequence()
{
    using M = juce::MidiMessage;
    return {
        { 1, 10, M::noteOn (1, 48, (juce::uint8) 100) },
        { 1, 10, M::noteOn (1, 55, (juce::uint8) 80) },
        { 1, 11, M::noteOn (1, 60, (juce::uint8) 127) },
        { 2, 30, M::noteOn (1, 64, (juce::uint8) 50) },
        { 5, 20, M::noteOn (1, 72, (juce::uint8) 90) },
        { 9, 0, M::pitchWheel (1, 12000) },
        { 12, 100, M::noteOff (1, 55) },
        { 15, 5, M::pitchWheel (1, 8192) },
        { 18, 60, M::noteOff (1, 60) },
        { 22, 0, M::noteOn (1, 43, (juce::uint8) 110) },
        { 27, 17, M::noteOff (1, 48) },
        { 27, 17, M::noteOff (1, 64) },
        { 30, 90, M::noteOff (1, 72) },
        { 34, 3, M::noteOff (1, 43) },
    };
}

struct Rig
{
    ZaplingAudioProcessor processor;

    Rig()
    {
        processor.prepareToPlay (kRate, kMaxBlock);
        // The delay passes the signal unchanged until its line has been cleared on its own thread.
        EXPECT_TRUE (zapling::test::waitUntil ([this] { return processor.delay.isCleared(); }, std::chrono::seconds (10)));
    }

    void set (int index, float value) { processor.parameters[(size_t) index]->setValueNotifyingHost (value); }

    template <typename Fn>
    void forEachVoice (Fn&& fn)
    {
        for (int i = 0; i < processor.synth->getNumVoices(); ++i)
            fn (*dynamic_cast<OscillatorVoice2*> (processor.synth->getVoice (i)));
    }
};

struct Case
{
    const char* name;
    std::function<void (Rig&)> configure;
    std::function<void (Rig&, int block)> beforeBlock; // optional
};

struct Render
{
    std::vector<float> samples;   // every kSampleStride-th sample of channel 0
    std::vector<double> sums;     // per block, channel 0
    std::vector<double> energies; // per block, channel 0
    bool channelsMatch = true;
};

Render render (const Case& c)
{
    Rig rig;
    c.configure (rig);
    const auto events = sequence();

    Render result;
    juce::AudioBuffer<float> buffer (2, kMaxBlock);
    long position = 0;
    for (int block = 0; block < kBlockCount; ++block)
    {
        const int n = kBlockSizes[block % (int) std::size (kBlockSizes)];
        if (c.beforeBlock)
            c.beforeBlock (rig, block);

        juce::MidiBuffer midi;
        for (const auto& e : events)
            if (e.block == block)
                midi.addEvent (e.message, juce::jmin (e.offset, n - 1));

        buffer.setSize (2, n, false, false, true);
        buffer.clear();
        rig.processor.processBlock (buffer, midi);

        double sum = 0.0, energy = 0.0;
        for (int i = 0; i < n; ++i, ++position)
        {
            const float x = buffer.getSample (0, i);
            result.channelsMatch = result.channelsMatch && x == buffer.getSample (1, i);
            sum += x;
            energy += (double) x * x;
            if (position % kSampleStride == 0)
                result.samples.push_back (x);
        }
        result.sums.push_back (sum);
        result.energies.push_back (energy);
    }
    return result;
}

void lanesOn (Rig& rig)
{
    rig.set (Param::StepperRate, 0.0f); // 1/48 bar: 2000 samples per step at 120 bpm and 48 kHz
    rig.forEachVoice ([] (OscillatorVoice2& v) {
        constexpr int pitches[] = { 0, 12, -5, 7, 0, 3, -12, 5 };
        constexpr float cutoffs[] = { 20000.0f, 800.0f, 3000.0f, 300.0f, 12000.0f, 1500.0f, 600.0f, 9000.0f };
        constexpr float volumes[] = { 1.0f, 0.5f, 0.8f, 0.3f, 1.0f, 0.6f, 0.9f, 0.4f };
        constexpr float resonances[] = { 0.2f, 1.0f, 0.5f, 0.8f, 0.1f, 0.9f, 0.3f, 0.7f };
        constexpr int waves[] = { 1, 4, 0, 11, 5, 18, 10, 2 };
        constexpr float glides[] = { 0.0f, 0.02f, 0.0f, 0.05f, 0.01f, 0.0f, 0.03f, 0.0f };
        for (size_t s = 0; s < 8; ++s)
        {
            v.pitchSteps[s] = pitches[s];
            v.cutoffSteps[s] = cutoffs[s];
            v.volumeSteps[s] = volumes[s];
            v.resonanceSteps[s] = resonances[s];
            v.waveSteps[s] = waves[s];
            v.glideSteps[s] = glides[s];
        }
        for (int i = 0; i < OscillatorVoice2::kCustomWaveSteps; ++i)
            v.setCustomWaveValue (0, i, i < 12 ? 0.6f : -0.3f);
        for (auto lane : { Lane::pitch, Lane::cutoff, Lane::resonance, Lane::volume, Lane::waveform, Lane::glide })
            v.setLaneOn (lane, true);
    });

    auto& p = rig.processor;
    for (int s = 0; s < ZaplingAudioProcessor::kNumSteps; ++s)
        p.sampleRateStepValues[(size_t) s] = (float) ((s * 7) % 12) / 49.0f;
    p.laneSwitches[ZaplingAudioProcessor::sampleRateLane] = true;
}

std::vector<Case> cases()
{
    return {
        { "square", [] (Rig&) {}, {} },
        { "saw_sub_filter_envelope",
          [] (Rig& r) {
              r.set (Param::OscWave, kSaw);
              r.set (Param::SubOscVol, 0.8f);
              r.set (Param::SubOscTune, 0.15f);
              r.set (Param::OscTune, 0.6f);
              r.set (Param::OscFineTune, 0.3f);
              r.set (Param::Cutoff, 0.55f);
              r.set (Param::Resonance, 0.9f);
              r.set (Param::Attack, 0.05f);
              r.set (Param::Decay, 0.02f);
              r.set (Param::Sustain, 0.4f);
              r.set (Param::Release, 0.03f);
          },
          {} },
        { "long_tables_high_pass",
          [] (Rig& r) {
              r.set (Param::OscWave, kNoise);
              r.set (Param::FilterMode, 1.0f);
              r.set (Param::Cutoff, 0.4f);
          },
          [] (Rig& r, int block) {
              if (block == 8)
                  r.set (Param::OscWave, kMotor);
              if (block == 20)
                  r.set (Param::OscWave, kNoise3);
          } },
        { "custom_wave_glide_pitch_envelope",
          [] (Rig& r) {
              r.forEachVoice ([] (OscillatorVoice2& v) {
                  for (int i = 0; i < OscillatorVoice2::kCustomWaveSteps; ++i)
                      v.setCustomWaveValue (0, i, 0.75f * std::sin (0.19634954f * (float) i) * (i % 3 == 0 ? 0.5f : 1.0f));
              });
              r.set (Param::OscWave, kCustom1);
              r.set (Param::Glide, 0.05f);
              r.set (Param::PitchAmount, 0.8f);
              r.set (Param::PitchAttack, 0.01f);
              r.set (Param::PitchDecay, 0.02f);
              r.set (Param::PitchSustain, 0.3f);
              r.set (Param::PitchRelease, 0.02f);
          },
          {} },
        { "mono_glide",
          [] (Rig& r) {
              r.set (Param::MonoPoly, 0.0f);
              r.set (Param::Glide, 0.02f);
              r.set (Param::OscWave, kSaw);
          },
          {} },
        { "cutoff_moved_every_block",
          [] (Rig& r) {
              r.set (Param::Resonance, 0.7f);
              r.set (Param::OscWave, kSaw);
          },
          [] (Rig& r, int block) { r.set (Param::Cutoff, 0.35f + 0.05f * (float) (block % 9)); } },
        { "lfo_on_pitch",
          [] (Rig& r) {
              r.set (Param::LFOWave, 0.3f); // triangle
              r.set (Param::LFORate, 0.75f);
              r.set (Param::LFODest, 0.0f);
              r.set (Param::LFOAmt, 0.8f);
          },
          [] (Rig& r, int block) {
              if (block == 25)
                  r.set (Param::LFOAmt, 0.0f);
          } },
        { "lfo_on_cutoff",
          [] (Rig& r) {
              r.set (Param::OscWave, kSaw);
              r.set (Param::Cutoff, 0.3f);
              r.set (Param::Resonance, 0.6f);
              r.set (Param::LFOWave, 0.1f); // sine
              r.set (Param::LFORate, 0.8f);
              r.set (Param::LFODest, 0.25f);
              r.set (Param::LFOAmt, 1.0f);
          },
          {} },
        { "lfo_on_volume_delay_crusher",
          [] (Rig& r) {
              r.set (Param::LFOWave, 0.65f); // square
              r.set (Param::LFORate, 0.7f);
              r.set (Param::LFODest, 0.15f);
              r.set (Param::LFOAmt, 0.6f);
              r.set (Param::DelayTime, 0.99f);
              r.set (Param::DelayFeedback, 0.6f);
              r.set (Param::DelayWet, 0.5f);
              r.set (Param::Bits, 0.3f);
              r.set (Param::SampleRate, 0.1f);
          },
          {} },
        { "lfo_on_sample_rate",
          [] (Rig& r) {
              r.set (Param::OscWave, kSaw);
              r.set (Param::LFOWave, 0.45f); // ramp up
              r.set (Param::LFORate, 0.6f);
              r.set (Param::LFODest, 0.35f);
              r.set (Param::LFOAmt, 0.5f);
              r.set (Param::SampleRate, 0.05f);
          },
          {} },
        { "step_lanes", lanesOn, {} },
    };
}

void printFresh (const std::vector<std::pair<std::string, Render>>& renders)
{
    std::printf ("// Generated by RenderGoldenTest with ZAPLING_PRINT_GOLDEN=1.\n#pragma once\n\n#include <map>\n"
                 "#include <string>\n#include <vector>\n\nnamespace render_golden\n{\nstruct Values\n{\n"
                 "    std::vector<float> samples;\n    std::vector<double> sums, energies;\n};\n\n"
                 "inline const std::map<std::string, Values>& values()\n{\n"
                 "    static const std::map<std::string, Values> table {\n");
    const auto list = [] (const char* format, const auto& v) {
        std::printf ("{");
        for (size_t i = 0; i < v.size(); ++i)
            std::printf (format, (double) v[i], i + 1 < v.size() ? ", " : "");
        std::printf ("}");
    };
    // Float literals: a whole number (exact silence is 0) needs its decimal point before the suffix.
    const auto floats = [] (const std::vector<float>& v) {
        std::printf ("{");
        for (size_t i = 0; i < v.size(); ++i)
        {
            char text[64];
            std::snprintf (text, sizeof (text), "%.9g", (double) v[i]);
            const bool whole = std::strpbrk (text, ".e") == nullptr;
            std::printf ("%s%sf%s", text, whole ? ".0" : "", i + 1 < v.size() ? ", " : "");
        }
        std::printf ("}");
    };
    for (const auto& [name, r] : renders)
    {
        std::printf ("        { \"%s\",\n          { ", name.c_str());
        floats (r.samples);
        std::printf (",\n            ");
        list ("%.17g%s", r.sums);
        std::printf (",\n            ");
        list ("%.17g%s", r.energies);
        std::printf (" } },\n");
    }
    std::printf ("    };\n    return table;\n}\n} // namespace render_golden\n");
}

TEST (RenderGolden, blockRoadRendersMatchTheStoredValues)
{
    const bool print = std::getenv ("ZAPLING_PRINT_GOLDEN") != nullptr;
    std::vector<std::pair<std::string, Render>> renders;

    for (const auto& c : cases())
    {
        SCOPED_TRACE (c.name);
        auto r = render (c);
        EXPECT_TRUE (r.channelsMatch) << "the output is dual mono";

        double peak = 0.0;
        for (auto e : r.energies)
            peak = std::max (peak, e);
        EXPECT_GT (peak, 1.0e-3) << "the case is not silent";

        if (! print)
        {
            const auto& stored = render_golden::values();
            const auto found = stored.find (c.name);
            ASSERT_NE (found, stored.end()) << "no stored values: run with ZAPLING_PRINT_GOLDEN=1";
            const auto& g = found->second;
            ASSERT_EQ (r.samples.size(), g.samples.size());
            ASSERT_EQ (r.sums.size(), g.sums.size());
            int reported = 0;
            for (size_t i = 0; i < g.samples.size() && reported < 5; ++i)
                if (std::abs ((double) r.samples[i] - (double) g.samples[i]) > kSampleTolerance)
                {
                    ADD_FAILURE() << "sample " << i * kSampleStride << ": " << r.samples[i] << ", stored " << g.samples[i];
                    ++reported;
                }
            for (size_t b = 0; b < g.sums.size() && reported < 10; ++b)
            {
                if (std::abs (r.sums[b] - g.sums[b]) > kSumTolerance
                    || std::abs (r.energies[b] - g.energies[b]) > kEnergyRelativeTolerance * std::max (1.0, g.energies[b]))
                {
                    ADD_FAILURE() << "block " << b << ": sum " << r.sums[b] << " energy " << r.energies[b]
                                  << ", stored " << g.sums[b] << " and " << g.energies[b];
                    ++reported;
                }
            }
        }
        renders.emplace_back (c.name, std::move (r));
    }

    if (print)
        printFresh (renders);
}
} // namespace
