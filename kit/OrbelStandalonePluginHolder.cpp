/*
 * Hosts one processor for the standalone program, connecting it to the audio and MIDI devices and
 * carrying its state and the device set-up from run to run. MIDI goes straight to the player,
 * while audio passes through this class first, so that the input can be muted and the output peak
 * measured. Construction creates the processor, opens the device, restores the saved state and
 * only then starts listening for changes; destruction runs roughly backwards, saving while
 * everything still exists. The settings dialog edits the same device manager and mute value, so
 * its changes take effect directly.
 */
#include "kit/OrbelStandalonePluginHolder.h"

#include "kit/OrbelStandaloneFilterWindow.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <cstdio>

namespace orbel
{

namespace
{
// Keys of the settings file.
constexpr const char* kAudioSetupKey = "audioSetup";
constexpr const char* kProcessorStateKey = "filterState";

constexpr int kNumMidiChannels = 16;
// Item ids of the MIDI-channel submenu: "All", then the channels 1 to 16.
constexpr int kAllChannelsItemId = 1;
// Channel n gets id n + 1, so the channels run from 2 to 17 and don't collide with "All" at 1.
constexpr int kFirstChannelItemId = 2;
} // namespace

//==============================================================================
OrbelStandalonePluginHolder::OrbelStandalonePluginHolder (const juce::File& settingsFile,
                                                          const juce::Array<PluginInOuts>& channels)
    : channelConfiguration (channels)
{
    // Without a file, settings stays null: nothing is restored, saved or watched for changes.
    if (settingsFile != juce::File())
        settings = std::make_unique<StandaloneSettingsFile> (settingsFile);

    // Comes first because startAudio needs the processor's channel counts and the mute below needs
    // its feedback flag.
    createPlugin();

    // A processor that could feed a microphone back into the speakers starts with its input muted.
    shouldMuteInput.addListener (this);
    shouldMuteInput = processorHasPotentialFeedbackLoop;

    startAudio();
    reloadPluginState();

    // From here on, what changes is the user's doing: the start itself saves nothing.
    if (settings != nullptr)
    {
        // The snapshot that changeListenerCallback compares with. Change messages are delivered
        // later, so one sent while the device was opening may still arrive; it matches this
        // snapshot and is ignored.
        deviceSetupSeen = deviceManager.createStateXml();
        deviceManager.addChangeListener (this);
        processor->addListener (this);
    }
}

OrbelStandalonePluginHolder::~OrbelStandalonePluginHolder()
{
    // Listeners go before the save and the teardown, so that closing the device isn't taken for a
    // change by the user. Without a settings file they were never added, and removing them does
    // nothing.
    processor->removeListener (this);
    deviceManager.removeChangeListener (this);
    // Must come while the device manager and the processor are still intact, since both are asked
    // for their state.
    saveSettings();

    // The same empty identifier and callback as in startAudio, as removal has to match what was
    // added. Both inputs to the player stop before it lets go of the processor, and that happens
    // before the processor is deleted.
    deviceManager.removeMidiInputDeviceCallback ({}, &player);
    deviceManager.removeAudioCallback (this);
    deviceManager.closeAudioDevice();
    player.setProcessor (nullptr);
    shouldMuteInput.removeListener (this);

    // The window has deleted the processor's editor by now.
    jassert (processor == nullptr || processor->getActiveEditor() == nullptr);
    processor.reset();
}

//==============================================================================
void OrbelStandalonePluginHolder::createPlugin()
{
    processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Standalone);
    // Leaves only the main buses, so the channel totals read below and in startAudio include no
    // side-chain or extra outputs.
    processor->disableNonMainBuses();
    processor->setRateAndBufferSizeDetails (44100.0, defaultBufferSize);

    int ins = processor->getTotalNumInputChannels();
    int outs = processor->getTotalNumOutputChannels();

    // A given configuration replaces the processor's counts for the feedback decision only;
    // startAudio still opens the device with the processor's own. Only its first entry is read,
    // and negative counts become 0.
    if (! channelConfiguration.isEmpty())
    {
        ins = juce::jmax (0, (int) channelConfiguration[0].numIns);
        outs = juce::jmax (0, (int) channelConfiguration[0].numOuts);
    }

    // 2 inputs and 2 outputs give true; a synthesiser with 0 inputs and 2 outputs gives false, and
    // then the dialog shows no mute button.
    processorHasPotentialFeedbackLoop = ins > 0 && outs > 0;
}

void OrbelStandalonePluginHolder::startAudio()
{
    // Null on a first run, and on each run of a holder without a file; both then enable every MIDI
    // input found below.
    const juce::XmlElement* savedSetup = settings != nullptr ? settings->getXml (kAudioSetupKey) : nullptr;

    juce::AudioDeviceManager::AudioDeviceSetup preferred;
    preferred.bufferSize = defaultBufferSize;

    // The true lets a default device stand in when the saved one can't be opened. A failure isn't
    // fatal: the callbacks are still attached below, ready for a device chosen later in the
    // dialog.
    const auto error = deviceManager.initialise (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels(),
                                                 savedSetup, true, {}, &preferred);

    // The window says so too; this is for whoever started the program from a terminal.
    if (deviceManager.getCurrentAudioDevice() == nullptr)
        std::fprintf (stderr, "No audio device could be opened%s%s\n", error.isEmpty() ? "" : ": ", error.toRawUTF8());

    // A first run plays from every MIDI keyboard that is plugged in; later runs keep the choice.
    if (savedSetup == nullptr)
        for (auto& input : juce::MidiInput::getAvailableDevices())
            deviceManager.setMidiInputDeviceEnabled (input.identifier, true);

    deviceManager.addMidiInputDeviceCallback ({}, &player);
    player.setProcessor (processor.get());
    // Last on purpose: if a device is already open, this calls audioDeviceAboutToStart at once,
    // and the player can prepare the processor only if it has been given one.
    deviceManager.addAudioCallback (this);
}

void OrbelStandalonePluginHolder::reloadPluginState()
{
    if (settings == nullptr)
        return;

    // A state from an earlier run; the processor checks what it reads.
    juce::MemoryBlock data;

    // Text that doesn't decode, or decodes to no bytes, leaves the processor in the state it was
    // created with.
    if (data.fromBase64Encoding (settings->getText (kProcessorStateKey)) && data.getSize() > 0)
        processor->setStateInformation (data.getData(), (int) data.getSize());
}

juce::Result OrbelStandalonePluginHolder::saveSettings()
{
    if (settings == nullptr)
        return juce::Result::ok(); // a holder without a file keeps nothing

    // What the framework's device set-up may hold; anything else in the saved one (a newer
    // version's additions) is kept as it was.
    static const StandaloneSettingsFile::KnownNames deviceSetupNames {
        { "deviceType", "audioDeviceName", "audioOutputDeviceName", "audioInputDeviceName", "audioDeviceRate",
          "audioDeviceBufferSize", "audioDeviceInChans", "audioDeviceOutChans", "defaultMidiOutput",
          "defaultMidiOutputDevice" },
        { "MIDIINPUT" }
    };

    // When the device manager has no set-up to report, the entry already in the settings stays as
    // it is.
    if (auto setup = deviceManager.createStateXml())
        settings->setXml (kAudioSetupKey, *setup, deviceSetupNames);

    if (processor != nullptr)
    {
        juce::MemoryBlock data;
        processor->getStateInformation (data);
        // MemoryBlock's own text form, with the byte count and a dot in front of the data, so 3
        // bytes begin with "3."; it has to be read back with fromBase64Encoding, as
        // reloadPluginState does.
        settings->setText (kProcessorStateKey, data.toBase64Encoding());
    }

    return settings->save();
}

//==============================================================================
void OrbelStandalonePluginHolder::showAudioSettingsDialog()
{
    int maxIns = 0, maxOuts = 0;

    if (! channelConfiguration.isEmpty())
    {
        maxIns = juce::jmax (0, (int) channelConfiguration[0].numIns);
        maxOuts = juce::jmax (0, (int) channelConfiguration[0].numOuts);
    }

    // A main bus, where there is one, overrides the configuration. Its default layout is used
    // rather than the current one, so a bus that is switched off still counts with its usual
    // channels.
    if (auto* bus = processor->getBus (true, 0))
        maxIns = bus->getDefaultLayout().size();

    if (auto* bus = processor->getBus (false, 0))
        maxOuts = bus->getDefaultLayout().size();

    auto content = std::make_unique<SettingsComponent> (*this, deviceManager, maxIns, maxOuts);
    // Sized twice: the first call gives the device selector a width to lay itself out in, the
    // second takes up the height it ended with.
    content->setSize (dialogWidth, dialogHeight);
    content->setSize (content->getRecommendedSize().getWidth(), content->getRecommendedSize().getHeight());

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = dialogTitle;
    options.dialogBackgroundColour = content->getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId);
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    // The dialog owns the content from here on, which is why the colour was read from it earlier.
    // The content keeps a reference to this holder, so the holder must outlive the dialog.
    options.content.setOwned (content.release());
    options.launchAsync();
}

//==============================================================================
bool OrbelStandalonePluginHolder::isStandalone (const juce::AudioProcessor& p)
{
    return p.wrapperType == juce::AudioProcessor::wrapperType_Standalone;
}

bool OrbelStandalonePluginHolder::showAudioSettingsDialogFor (const juce::AudioProcessor& p)
{
    if (! isStandalone (p))
        return false;

    // The processor passed in settles only whether this is the standalone program; the holder
    // comes from the first window of the right type on the desktop. With no such window the answer
    // is false and nothing opens.
    for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
    {
        if (auto* window = dynamic_cast<OrbelStandaloneFilterWindow*> (juce::Desktop::getInstance().getComponent (i)))
        {
            if (auto* holder = window->getPluginHolder())
            {
                holder->showAudioSettingsDialog();
                return true;
            }
        }
    }

    return false;
}

void OrbelStandalonePluginHolder::addMidiChannelItems (juce::PopupMenu& submenu, int current,
                                                       std::function<void (int)> choose)
{
    auto item = [&submenu, &choose] (int itemId, const juce::String& text, bool ticked, int channel)
    {
        juce::PopupMenu::Item entry (text);
        entry.itemID = itemId;
        entry.isTicked = ticked;
        // The callback is copied into each item, because the item is chosen after this method has
        // returned and its arguments are gone. An empty callback makes the item do nothing.
        entry.action = [choose, channel] { if (choose) choose (channel); };
        submenu.addItem (std::move (entry));
    };

    // -1 stands for all channels, both in the current value that is ticked and in what the
    // callback receives.
    item (kAllChannelsItemId, "All", current == -1, -1);
    submenu.addSeparator();

    for (int channel = 1; channel <= kNumMidiChannels; ++channel)
        item (kFirstChannelItemId + channel - 1, juce::String (channel), current == channel, channel);
}

//==============================================================================
void OrbelStandalonePluginHolder::valueChanged (juce::Value& value)
{
    // Copies the setting into the atomic that the audio callback reads, so the audio thread never
    // touches the juce::Value.
    muteInput = (bool) value.getValue();
}

void OrbelStandalonePluginHolder::audioProcessorParameterChanged (juce::AudioProcessor*, int, float)
{
    // Runs on whichever thread changed the parameter, possibly the audio thread, so nothing slow
    // such as a save belongs here.
    sessionSave.changed();
}

void OrbelStandalonePluginHolder::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // The editor's edits that are no parameter (sequencer, custom waves, locks and the like).
    if (details.nonParameterStateChanged)
        sessionSave.changed();
}

void OrbelStandalonePluginHolder::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // The device manager also sends messages when its set-up is unchanged, so the set-ups are
    // compared. Two missing ones count as equal, and one missing against one present counts as a
    // change.
    auto setup = deviceManager.createStateXml();
    const bool same = setup == nullptr ? deviceSetupSeen == nullptr
                                       : deviceSetupSeen != nullptr && setup->isEquivalentTo (deviceSetupSeen.get(), false);

    if (same)
        return;

    deviceSetupSeen = std::move (setup);
    sessionSave.changed();
}

void OrbelStandalonePluginHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                                    float* const* outputChannelData, int numOutputChannels,
                                                                    int numSamples, const juce::AudioIODeviceCallbackContext& context)
{
    // A muted input reaches the processor as no input at all.
    const int ins = muteInput.load (std::memory_order_relaxed) ? 0 : numInputChannels;
    // Must run before the measuring below, since it is what fills the output buffers.
    player.audioDeviceIOCallbackWithContext (inputChannelData, ins, outputChannelData, numOutputChannels,
                                             numSamples, context);

    float peak = 0.0f;

    for (int c = 0; c < numOutputChannels; ++c)
        if (outputChannelData[c] != nullptr)
        {
            const auto range = juce::FloatVectorOperations::findMinAndMax (outputChannelData[c], numSamples);
            // The lowest sample is negated so that both directions count: a range of -0.8 to 0.5
            // gives 0.8. Channels the device passes as null are skipped.
            peak = juce::jmax (peak, -range.getStart(), range.getEnd());
        }

    // Raises the shared peak without a lock and never lowers it. A failed exchange reloads seen,
    // so if another thread changed the value meanwhile, the comparison is made again: with 0.8
    // here and 0.3 stored, 0.8 is written, but a stored 0.9 ends the loop.
    for (auto seen = outputPeak.load (std::memory_order_relaxed);
         peak > seen && ! outputPeak.compare_exchange_weak (seen, peak);)
    {
    }
}

void OrbelStandalonePluginHolder::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    // The player passes the device's rate and block size on to the processor here, so playback
    // depends on this call being forwarded.
    player.audioDeviceAboutToStart (device);
}

void OrbelStandalonePluginHolder::audioDeviceStopped()
{
    player.audioDeviceStopped();
}

//==============================================================================
OrbelStandalonePluginHolder::SettingsComponent::SettingsComponent (OrbelStandalonePluginHolder& holder,
                                                                   juce::AudioDeviceManager& dm,
                                                                   int maxIns, int maxOuts)
    : owner (holder),
      deviceSelector (dm, 0, maxIns, 0, maxOuts,
                      true,                                         // MIDI inputs listed
                      holder.processor->producesMidi(),             // MIDI output only for a processor that makes MIDI
                      false,                                        // channels one by one
                      false),                                       // advanced settings shown
      shouldMuteLabel ("Feedback Loop:", "Feedback Loop:"),
      shouldMuteButton ("Mute audio input")
{
    // Promises that paint covers the whole area, so paint has to keep filling all of it.
    setOpaque (true);

    shouldMuteButton.setClickingTogglesState (true);
    // Button and holder share one value: a click reaches valueChanged and so the audio callback,
    // and a change made elsewhere shows on the button.
    shouldMuteButton.getToggleStateValue().referTo (owner.shouldMuteInput);

    addAndMakeVisible (deviceSelector);

    if (owner.processorHasPotentialFeedbackLoop)
    {
        addAndMakeVisible (shouldMuteButton);
        addAndMakeVisible (shouldMuteLabel);
        // Attached on the left, the label follows the button by itself, so resized places only the
        // button and leaves room beside it.
        shouldMuteLabel.attachToComponent (&shouldMuteButton, true);
    }
}

OrbelStandalonePluginHolder::SettingsComponent::~SettingsComponent() = default;

void OrbelStandalonePluginHolder::SettingsComponent::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void OrbelStandalonePluginHolder::SettingsComponent::resized()
{
    // Placing the selector below triggers childBoundsChanged, which would call setSize and come
    // back here; the flag blocks that and is restored when the method ends.
    const juce::ScopedValueSetter<bool> guard (isResizing, true);
    auto r = getLocalBounds();

    if (owner.processorHasPotentialFeedbackLoop)
    {
        const auto w = (float) r.getWidth();
        // At a width of 400 the button starts at 140 and is 240 wide, leaving the left 35 per cent
        // for the label.
        shouldMuteButton.setBounds ((int) (w * 0.35f), itemHeight / 2, (int) (w * 0.6f), itemHeight);
        r.removeFromTop (itemHeight + itemHeight / 2);
    }

    deviceSelector.setBounds (r);
}

void OrbelStandalonePluginHolder::SettingsComponent::childBoundsChanged (juce::Component* child)
{
    // Handles the selector changing its own height, as when another device type shows other
    // controls: the component then grows or shrinks with it.
    if (! isResizing && child == &deviceSelector)
    {
        const auto size = getRecommendedSize();
        setSize (size.getWidth(), size.getHeight());
    }
}

juce::Rectangle<int> OrbelStandalonePluginHolder::SettingsComponent::getRecommendedSize() const
{
    // Must equal the strip that resized takes off the top, or the selector would get a different
    // height from the one it asked for. With an item height of 24 and a selector 300 high, the
    // result is 336.
    const int extra = owner.processorHasPotentialFeedbackLoop ? itemHeight + itemHeight / 2 : 0;
    return { 0, 0, getWidth(), deviceSelector.getHeight() + extra };
}

} // namespace orbel
