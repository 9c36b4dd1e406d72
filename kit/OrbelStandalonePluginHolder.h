#pragma once

#include "kit/DebouncedSave.h"
#include "kit/OrbelAudioDeviceSelectorComponent.h"
#include "kit/StandaloneSettingsFile.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <atomic>
#include <functional>
#include <memory>

namespace orbel
{

/** Runs the processor as a program of its own: it makes the processor (as a standalone one),
    opens an audio device and the MIDI inputs through its device manager, and plays the
    processor into the device. It remembers the device set-up and the processor's state in a
    settings file between runs, and offers the audio/MIDI settings dialog.

    The session is saved when it changes, a short while after the last change (DebouncedSave),
    so that a program that is killed, or a machine that loses power, loses at most the last
    moments; and once more when the holder goes. Changes are heard, never polled for: parameter
    changes and the editor's other edits through the processor's listener (parameters may
    change on the audio thread: a MIDI controller), device changes through the device manager.

    Made and deleted on the message thread by the standalone window; the device's callbacks run
    on the audio thread. */
class OrbelStandalonePluginHolder : private juce::AudioIODeviceCallback,
                                    private juce::Value::Listener,
                                    private juce::AudioProcessorListener,
                                    private juce::ChangeListener
{
public:
    /** A pair of input and output channel counts the processor can run with. */
    struct PluginInOuts
    {
        short numIns, numOuts;
    };

    /** Makes the processor, restores the device set-up and the processor's state from
        `settingsFile` (when it holds them) and starts the audio. An empty file means: nothing is
        read or written. */
    explicit OrbelStandalonePluginHolder (const juce::File& settingsFile,
                                          const juce::Array<PluginInOuts>& channels = {});
    ~OrbelStandalonePluginHolder() override;

    /** Builds and launches the "Audio/MIDI Settings" dialog (asynchronously; it owns its content). */
    void showAudioSettingsDialog();

    /** Writes the device set-up and the processor's state into the settings file; says why
        when it could not (SaveFailures hears of it too). */
    juce::Result saveSettings();

    /** The save that follows changes of the session. */
    const DebouncedSave& getSessionSave() const noexcept { return sessionSave; }

    /** The largest output sample (absolute) sent to the device since the last call; resets it. */
    float takeOutputPeak() noexcept { return outputPeak.exchange (0.0f); }

    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }

    //==============================================================================
    // What the plug-in window's standalone-only options items do.

    /** True when the processor runs inside this standalone program. */
    static bool isStandalone (const juce::AudioProcessor&);
    /** Finds the standalone window's holder and opens its settings dialog. Does nothing and
        answers false outside a standalone program or while no standalone window is open. */
    static bool showAudioSettingsDialogFor (const juce::AudioProcessor&);
    /** Fills a MIDI-channel submenu: "All", a separator, "1" to "16", the item of `current`
        (-1 for all) ticked; choosing one calls `choose` with -1 or the channel. */
    static void addMidiChannelItems (juce::PopupMenu& submenu, int current, std::function<void (int)> choose);

    //==============================================================================
    class SettingsComponent;

    std::unique_ptr<juce::AudioProcessor> processor;
    juce::AudioDeviceManager deviceManager;
    juce::AudioProcessorPlayer player;
    /** Channel configurations the processor can run with; empty: its buses decide. */
    juce::Array<PluginInOuts> channelConfiguration;
    /** True when the processor takes audio in and gives audio out, so a microphone can feed
        the speakers: the dialog then offers to mute the input. */
    bool processorHasPotentialFeedbackLoop = false;
    /** True mutes the audio input (the processor then hears silence). */
    juce::Value shouldMuteInput;

    static constexpr const char* dialogTitle = "Audio/MIDI Settings";
    /** The dialog's size before it takes its content's recommended height. */
    static constexpr int dialogWidth = 500, dialogHeight = 550;
    /** What the device is asked for when no saved set-up exists, in samples. */
    static constexpr int defaultBufferSize = 512;

private:
    void createPlugin();
    void startAudio();
    void reloadPluginState();

    void valueChanged (juce::Value&) override;

    // What changes the session. Parameter changes arrive on any thread, the audio thread
    // included: they only tell sessionSave (real-time safe).
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    // Audio thread: no allocation, no lock, no I/O.
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels,
                                           int numSamples, const juce::AudioIODeviceCallbackContext&) override;
    void audioDeviceAboutToStart (juce::AudioIODevice*) override;
    void audioDeviceStopped() override;

    std::unique_ptr<StandaloneSettingsFile> settings;
    DebouncedSave sessionSave { [this] { saveSettings(); } };
    // The device set-up last seen: the device manager also says "changed" when nothing did.
    std::unique_ptr<juce::XmlElement> deviceSetupSeen;
    // Written on the message thread, read on the audio thread.
    std::atomic<bool> muteInput { false };
    // Raised on the audio thread, taken on the message thread.
    std::atomic<float> outputPeak { 0.0f };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelStandalonePluginHolder)
};

//==============================================================================
/** The content of the settings dialog: the device selector and, only when the processor could
    feed its output back into its input, the row "Feedback Loop:" with the toggle "Mute audio
    input". Message thread only. */
class OrbelStandalonePluginHolder::SettingsComponent : public juce::Component
{
public:
    SettingsComponent (OrbelStandalonePluginHolder& holder, juce::AudioDeviceManager& deviceManager,
                       int maxAudioInputChannels, int maxAudioOutputChannels);
    ~SettingsComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    /** Same width; the selector's height, plus the feedback row when it is shown. */
    juce::Rectangle<int> getRecommendedSize() const;

    OrbelAudioDeviceSelectorComponent& getDeviceSelector() noexcept { return deviceSelector; }
    bool isFeedbackRowShown() const noexcept { return owner.processorHasPotentialFeedbackLoop; }

    /** The framework's device selector rows are this high, in pixels. */
    static constexpr int itemHeight = 24;

private:
    OrbelStandalonePluginHolder& owner;
    OrbelAudioDeviceSelectorComponent deviceSelector;
    juce::Label shouldMuteLabel;
    juce::ToggleButton shouldMuteButton;
    bool isResizing = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsComponent)
};

} // namespace orbel
