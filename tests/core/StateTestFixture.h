#pragma once

// GoogleTest first: the X11 headers that the framework pulls in define macros such as None.
#include <gtest/gtest.h>

#include "core/GlobalSettings.h"
#include "core/OrbelParameter.h"
#include "core/StateDocument.h"
#include "core/ZaplingAudioProcessor.h"
#include "engine/OscillatorVoice2.h"
#include "tests/WaitGuard.h"
#include "tests/core/UserFolderSandbox.h"

#include <cmath>
#include <memory>
#include <vector>

namespace zapling::test
{
using Parameter = ZaplingAudioProcessor::OrbelParameter;
using Voice = VantrelOrbel::OscillatorVoice2;

/** Parameter names as the state document spells them, in index order; written out here so that a
    change of order or spelling in the product shows up as a failure. */
inline const std::vector<juce::String>& documentParameterNames()
{
    static const std::vector<juce::String> names {
        "OscWave", "OscFineTune", "OscTune", "OscVol", "SubOscVol", "Attack", "Decay", "Sustain",
        "Release", "Cutoff", "Resonance", "MonoPoly", "Glide", "DelayTime", "DelayFeedback", "DelayWet",
        "DelaySync", "Bits", "SampleRate", "LFORate", "LFOWave", "LFODest", "LFOAmt", "LFOSync",
        "Bypass", "StepperRate", "FilterMode", "PitchAttack", "PitchDecay", "PitchSustain",
        "PitchRelease", "PitchAmount", "SubOscTune"
    };
    return names;
}

/** A state document with every attribute present, each a random value inside its range, written
    the way the product writes it (decimals from 32-bit floats, so they read back exactly). */
inline std::unique_ptr<juce::XmlElement> randomStateDocument (juce::Random& random)
{
    auto doc = std::make_unique<juce::XmlElement> ("Zapling_SETTINGS");
    const auto decimal = [&] (const juce::String& name, float v) { doc->setAttribute (name, (double) v); };

    for (const auto& name : documentParameterNames())
        decimal (name, random.nextFloat());

    const char* lanes[] = { "PitchSeq", "VolumeSeq", "CutoffSeq", "ResonanceSeq", "WaveformSeq", "SRateSeq", "GlideSeq" };
    for (int i = 0; i < 8; ++i)
    {
        const juce::String n (i);
        doc->setAttribute (lanes[0] + n, random.nextInt (49) - 24);
        decimal (lanes[1] + n, random.nextFloat());
        // Cutoff percent 0 or 1..100: a value strictly between 0 and 1 would be read as a fraction.
        decimal (lanes[2] + n, random.nextInt (8) == 0 ? 0.0f : 1.0f + 99.0f * random.nextFloat());
        decimal (lanes[3] + n, random.nextFloat());
        doc->setAttribute (lanes[4] + n, random.nextInt (26));
        doc->setAttribute (lanes[5] + n, random.nextInt (51));
        decimal (lanes[6] + n, (float) random.nextInt (101));
    }
    for (const char* name : { "PitchSeqSwitch", "VolumeSeqSwitch", "CutoffSeqSwitch", "ResonanceSeqSwitch",
                              "WaveformSeqSwitch", "SRateSeqSwitch", "GlideSeqSwitch" })
        doc->setAttribute (name, random.nextBool() ? 1 : 0);
    doc->setAttribute ("ArpSteps", 1 + random.nextInt (8));
    doc->setAttribute ("EnvelopeSwitch", random.nextBool() ? 1 : 0);
    doc->setAttribute ("Velocity", random.nextBool() ? 1 : 0);
    doc->setAttribute ("Dynamic", random.nextInt (3));
    doc->setAttribute ("LfoRange", random.nextBool() ? 1 : 0);
    doc->setAttribute ("PitchBendUp", random.nextInt (13));
    doc->setAttribute ("PitchBendDown", random.nextInt (13));
    for (int w = 0; w < 8; ++w)
        for (int p = 0; p < 32; ++p)
            decimal ("CustomWave" + juce::String::charToString ((juce::juce_wchar) ('A' + w)) + juce::String (p),
                     1.5f * random.nextFloat() - 0.75f);
    return doc;
}

/** A per-test user folder (news switched off there) and processors made inside it. */
struct StateFixture : ::testing::Test
{
    StateFixture()
    {
        // Processors made here would otherwise start a news download.
        orbel::GlobalSettings ("Zapling", "Vantrel").setMakerInt (orbel::GlobalSettings::notificationsKey, 0, true);
    }

    static std::unique_ptr<ZaplingAudioProcessor> makeProcessor() { return std::make_unique<ZaplingAudioProcessor>(); }

    static juce::MemoryBlock chunkOf (ZaplingAudioProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    static juce::MemoryBlock chunkFrom (const juce::XmlElement& doc)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (doc, block);
        return block;
    }

    static void setChunk (ZaplingAudioProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    static std::unique_ptr<juce::XmlElement> xmlOfChunk (const juce::MemoryBlock& block)
    {
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    /** Every attribute as "name=value" in document order, for comparisons that name the difference. */
    static std::vector<std::string> attributeList (const juce::XmlElement& doc)
    {
        std::vector<std::string> list;
        for (int i = 0; i < doc.getNumAttributes(); ++i)
            list.push_back ((doc.getAttributeName (i) + "=" + doc.getAttributeValue (i)).toStdString());
        return list;
    }

    static std::vector<std::string> stateAttributes (ZaplingAudioProcessor& p)
    {
        return attributeList (*p.createStateXml());
    }

    static std::vector<Voice*> voicesOf (ZaplingAudioProcessor& p)
    {
        std::vector<Voice*> voices;
        for (int i = 0; i < p.synth->getNumVoices(); ++i)
            voices.push_back (dynamic_cast<Voice*> (p.synth->getVoice (i)));
        return voices;
    }

    /** Renders `blocks` blocks of 256 samples with a few notes played at the start, returns the left
        channel. */
    static std::vector<float> render (ZaplingAudioProcessor& p, int blocks)
    {
        constexpr int blockSize = 256;
        p.prepareToPlay (44100.0, blockSize);

        // The delay empties its line on its own thread after a state load and passes the signal
        // unchanged until then: two renders compare only once both lines are empty.
        EXPECT_TRUE (zapling::test::waitUntil ([&p] { return p.delay.isCleared(); }, std::chrono::seconds (10)));
        std::vector<float> out;
        juce::AudioBuffer<float> buffer (2, blockSize);
        for (int b = 0; b < blocks; ++b)
        {
            juce::MidiBuffer midi;
            if (b == 0)
            {
                midi.addEvent (juce::MidiMessage::noteOn (1, 48, (juce::uint8) 100), 0);
                midi.addEvent (juce::MidiMessage::noteOn (1, 55, (juce::uint8) 90), 17);
                midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 40);
            }
            if (b == 3)
                midi.addEvent (juce::MidiMessage::noteOn (1, 64, (juce::uint8) 127), 100);
            if (b == blocks / 2)
                midi.addEvent (juce::MidiMessage::noteOff (1, 48), 5);
            buffer.clear();
            p.processBlock (buffer, midi);
            out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + blockSize);
        }
        p.releaseResources();
        return out;
    }

    UserFolderSandbox sandbox;
};
} // namespace zapling::test
