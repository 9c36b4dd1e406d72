#pragma once

#include "core/GlobalSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** The in-house processor base: the answers every product of the family gives to the host, and the
    settings fields that the editor and the state document share with the processor. */
class OrbelProcessor : public virtual juce::AudioProcessor
{
public:
    /** Separator of the locked parameter names in `lockText`. */
    static constexpr const char* kLockTextSeparator = "|";
    /** `presetPath` before any preset was loaded. */
    static constexpr const char* kNoPresetPath = "none";

    OrbelProcessor();
    ~OrbelProcessor() override;

    bool isBusesLayoutSupported (const BusesLayout&) const override;
    const juce::String getName() const override;
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    bool hasEditor() const override { return true; }

    /** Called by the Bypass parameter on any thread. */
    virtual void setBypass (bool on);

    // Bypass: written by the Bypass parameter on any thread, read on the audio thread and by the
    // window (no voice sounds while it is on).
    std::atomic<bool> bypassed { false };
    juce::String presetPath { kNoPresetPath };
    double windowScale = 1.0;
    float brightness = 0.0f;
    float contrast = 0.0f;
    /** MIDI channel the standalone program listens to, -1 for every channel: written by the
        options menu on the message thread, read on the audio thread. */
    std::atomic<int> midiChannel { -1 };
    juce::StringArray lockedParameters;
    juce::String randomLockText;
    juce::String lockText;
    // Written by prepareToPlay, read on the audio thread (and by the settings readers).
    std::atomic<double> sampleRate { 44100.0 };
    int blockSize = 256;
    juce::AudioBuffer<float> workBuffer;
    int guiSyncPeriodMs = 55;
    bool leftHandedMouse = false;
    bool accelerateGui = false;
    int hostType = 0;
    orbel::GlobalSettings globalSettings { JucePlugin_Name, JucePlugin_Manufacturer };
    int keyboardHeight = 170;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelProcessor)
};
