#include "kit/OrbelAudioDeviceSelectorComponent.h"

#include <algorithm>

namespace orbel
{

namespace
{
// The framework's panel labels its buffer-size list with this text.
constexpr const char* kBufferSizeLabelText = "Audio buffer size:";

juce::ComboBox* findBoxLabelled (const juce::Component& parent, const juce::String& labelText)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            if (label->getText() == labelText)
                if (auto* box = dynamic_cast<juce::ComboBox*> (label->getAttachedComponent()))
                    return box;

        if (auto* found = findBoxLabelled (*child, labelText))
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
    manager.addChangeListener (&watcher);
    limitBufferSizes();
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
            safe->limitBufferSizes();
    });
}

bool OrbelAudioDeviceSelectorComponent::isAllowedBufferSize (int samples) noexcept
{
    return std::find (allowedBufferSizes.begin(), allowedBufferSizes.end(), samples) != allowedBufferSizes.end();
}

juce::ComboBox* OrbelAudioDeviceSelectorComponent::findBufferSizeBox() const
{
    return findBoxLabelled (*this, kBufferSizeLabelText);
}

void OrbelAudioDeviceSelectorComponent::limitBufferSizes()
{
    auto* box = findBufferSizeBox();

    if (box == nullptr)
        return;

    juce::Array<std::pair<int, juce::String>> kept;
    bool trimmed = false;

    for (int i = 0; i < box->getNumItems(); ++i)
    {
        const int id = box->getItemId (i);

        if (isAllowedBufferSize (id))
            kept.add ({ id, box->getItemText (i) });
        else
            trimmed = true;
    }

    if (! trimmed)
        return;

    // The panel's change handler reads the selected id: keep it, and refill without a notification.
    const int selected = box->getSelectedId();
    box->clear (juce::dontSendNotification);

    for (auto& item : kept)
        box->addItem (item.second, item.first);

    box->setSelectedId (selected, juce::dontSendNotification);
}

} // namespace orbel
