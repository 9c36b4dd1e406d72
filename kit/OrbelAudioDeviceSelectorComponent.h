#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <array>

namespace orbel
{

/** The device selector of the standalone program's audio/MIDI settings dialog.

    It is the framework's device selector (device type, output and input devices, their channels,
    sample rate, buffer size, MIDI inputs, level meter, "Test", "Control Panel" and "Reset Device")
    with two differences: the buffer-size list offers only the sizes in `allowedBufferSizes`, of
    those the device has, and the size the device runs at. Each item reads "<size> samples
    (<ms> ms)" and its id is the size. And "(No MIDI inputs available)" shows over the empty
    MIDI input list, which in the framework paints its background over that text.

    The framework's panel refills its buffer-size list whenever the device manager reports a
    change; this component trims it again each time, after the panel. Message thread only. */
class OrbelAudioDeviceSelectorComponent : public juce::AudioDeviceSelectorComponent
{
public:
    OrbelAudioDeviceSelectorComponent (juce::AudioDeviceManager& deviceManager,
                                       int minAudioInputChannels, int maxAudioInputChannels,
                                       int minAudioOutputChannels, int maxAudioOutputChannels,
                                       bool showMidiInputOptions, bool showMidiOutputSelector,
                                       bool showChannelsAsStereoPairs, bool hideAdvancedOptionsWithButton);
    ~OrbelAudioDeviceSelectorComponent() override;

    /** Buffer sizes, in samples, that the dialog offers: shorter ones overload the voices'
        per-block work, longer ones make the keyboard feel late. */
    static constexpr std::array<int, 9> allowedBufferSizes { 16, 32, 64, 128, 256, 512, 1024, 2048, 4096 };
    static constexpr const char* noMidiInputsText = "(No MIDI inputs available)";
    static bool isAllowedBufferSize (int samples) noexcept;

    /** The buffer-size list of the current device's panel, or nullptr while no device is open. */
    juce::ComboBox* findBufferSizeBox() const;
    /** The list of MIDI inputs with their tick boxes. */
    juce::ListBox* findMidiInputList() const;
    /** Shown over the MIDI input list while it is empty. */
    const juce::Label& getNoMidiInputsNotice() const noexcept { return noMidiInputsNotice; }

    void resized() override;

    /** Removes every size outside `allowedBufferSizes` from the buffer-size list, except the
        size the device runs at, which stays listed and selected (and is added when the device
        does not offer it). Called after each refill; safe to call at any time. */
    void limitBufferSizes();

    /** An item of the buffer-size list: "<size> samples (<ms> ms)". */
    static juce::String bufferSizeText (int samples, double sampleRate);
    /** The rate the durations are given at when the device reports none, in Hz. */
    static constexpr double kRateWhenUnknown = 48000.0;

private:
    /** Follows the device manager. The panel refills its lists on the same change message (and
        sometimes at once, before it), so the trim is posted to run after every listener. */
    struct DeviceWatcher : public juce::ChangeListener
    {
        explicit DeviceWatcher (OrbelAudioDeviceSelectorComponent& o) : owner (o) {}
        void changeListenerCallback (juce::ChangeBroadcaster*) override;
        OrbelAudioDeviceSelectorComponent& owner;
    };

    /** Shows the notice over the MIDI input list exactly while the list has no rows. */
    void updateMidiInputsNotice();

    juce::AudioDeviceManager& manager;
    juce::Label noMidiInputsNotice;
    DeviceWatcher watcher { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelAudioDeviceSelectorComponent)
};

} // namespace orbel
