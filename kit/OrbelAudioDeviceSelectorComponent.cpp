#include "kit/OrbelAudioDeviceSelectorComponent.h"

#include <algorithm>

namespace orbel
{

namespace
{
// The framework's selector labels its buffer-size list and its MIDI input list with these texts.
constexpr const char* kBufferSizeLabelText = "Audio buffer size:";
constexpr const char* kMidiInputsLabelText = "Active MIDI inputs:";

// The framework's selector would write the notice in grey, half a row high, in the top half of
// the list.
constexpr float kNoticeFontRowShare = 0.5f;

template <typename ComponentType>
ComponentType* findLabelled (const juce::Component& parent, const juce::String& labelText)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            if (label->getText() == labelText)
                if (auto* found = dynamic_cast<ComponentType*> (label->getAttachedComponent()))
                    return found;

        if (auto* found = findLabelled<ComponentType> (*child, labelText))
            return found;
    }

    return nullptr;
}
} // namespace

OrbelAudioDeviceSelectorComponent::OrbelAudioDeviceSelectorComponent (juce::AudioDeviceManager& dm,
                                                                      int minIns, int maxIns, int minOuts, int maxOuts,
                                                                      bool showMidiIns, bool showMidiOut,
                                                                      bool stereoPairs, bool hideAdvanced)
    : juce::AudioDeviceSelectorComponent (dm, minIns, maxIns, minOuts, maxOuts, showMidiIns, showMidiOut,
                                          stereoPairs, hideAdvanced),
      manager (dm)
{
    noMidiInputsNotice.setText (noMidiInputsText, juce::dontSendNotification);
    noMidiInputsNotice.setColour (juce::Label::textColourId, juce::Colours::grey);
    noMidiInputsNotice.setJustificationType (juce::Justification::centred);
    noMidiInputsNotice.setInterceptsMouseClicks (false, false); // clicks reach the list below
    addChildComponent (noMidiInputsNotice);

    manager.addChangeListener (&watcher);
    limitBufferSizes();
    updateMidiInputsNotice();
}

OrbelAudioDeviceSelectorComponent::~OrbelAudioDeviceSelectorComponent()
{
    manager.removeChangeListener (&watcher);
}

void OrbelAudioDeviceSelectorComponent::DeviceWatcher::changeListenerCallback (juce::ChangeBroadcaster*)
{
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<OrbelAudioDeviceSelectorComponent> (&owner)]
    {
        if (safe != nullptr)
        {
            safe->limitBufferSizes();
            safe->updateMidiInputsNotice();
        }
    });
}

bool OrbelAudioDeviceSelectorComponent::isAllowedBufferSize (int samples) noexcept
{
    return std::find (allowedBufferSizes.begin(), allowedBufferSizes.end(), samples) != allowedBufferSizes.end();
}

juce::ListBox* OrbelAudioDeviceSelectorComponent::findMidiInputList() const
{
    return findLabelled<juce::ListBox> (*this, kMidiInputsLabelText);
}

void OrbelAudioDeviceSelectorComponent::resized()
{
    juce::AudioDeviceSelectorComponent::resized();
    updateMidiInputsNotice();
}

void OrbelAudioDeviceSelectorComponent::updateMidiInputsNotice()
{
    auto* list = findMidiInputList();
    const bool empty = list != nullptr && list->getModel() != nullptr && list->getModel()->getNumRows() == 0;

    if (empty)
    {
        // Over the list's top half, where the list itself tries to write it (its viewport is
        // opaque and covers whatever the list paints).
        const auto area = list->getBounds();
        noMidiInputsNotice.setBounds (area.withHeight (area.getHeight() / 2));
        noMidiInputsNotice.setFont (juce::Font (kNoticeFontRowShare * (float) list->getRowHeight()));
        noMidiInputsNotice.toFront (false);
    }

    noMidiInputsNotice.setVisible (empty);
}

juce::ComboBox* OrbelAudioDeviceSelectorComponent::findBufferSizeBox() const
{
    return findLabelled<juce::ComboBox> (*this, kBufferSizeLabelText);
}

juce::String OrbelAudioDeviceSelectorComponent::bufferSizeText (int samples, double sampleRate)
{
    const auto rate = sampleRate > 0.0 ? sampleRate : kRateWhenUnknown;
    return juce::String (samples) + " samples (" + juce::String (samples * 1000.0 / rate, 1) + " ms)";
}

void OrbelAudioDeviceSelectorComponent::limitBufferSizes()
{
    auto* box = findBufferSizeBox();
    auto* device = manager.getCurrentAudioDevice();

    if (box == nullptr || device == nullptr)
        return;

    // The size the device runs at stays listed (and selected), allowed or not: the list must
    // never show nothing, nor another size than the one in use.
    const int current = device->getCurrentBufferSizeSamples();
    juce::Array<std::pair<int, juce::String>> kept;
    bool changed = false, currentListed = false;

    for (int i = 0; i < box->getNumItems(); ++i)
    {
        const int id = box->getItemId (i);

        if (isAllowedBufferSize (id) || id == current)
        {
            kept.add ({ id, box->getItemText (i) });
            currentListed = currentListed || id == current;
        }
        else
        {
            changed = true;
        }
    }

    if (! currentListed && current > 0)
    {
        // Sizes are listed in ascending order; the current one takes its place among them.
        int index = 0;
        while (index < kept.size() && kept.getReference (index).first < current)
            ++index;

        kept.insert (index, { current, bufferSizeText (current, device->getCurrentSampleRate()) });
        changed = true;
    }

    if (! changed && box->getSelectedId() == current)
        return;

    // The panel's change handler reads the selected id; refilled without a notification.
    box->clear (juce::dontSendNotification);

    for (auto& item : kept)
        box->addItem (item.second, item.first);

    box->setSelectedId (current, juce::dontSendNotification);
}

} // namespace orbel
