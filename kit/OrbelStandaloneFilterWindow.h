#pragma once

#include "kit/OrbelStandalonePluginHolder.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace orbel
{

/** The standalone program's main window: it owns the holder (processor and audio device) and
    shows the processor's editor as its content. An "Options" button in the title bar opens a
    menu with the audio/MIDI settings. Closing the window quits the program.

    Whenever the window becomes the active one, the editor's on-screen keyboard takes the
    keyboard focus, so that the computer keys play notes without a click on it first.

    Message thread only. */
class OrbelStandaloneFilterWindow : public juce::DocumentWindow,
                                    public juce::Button::Listener
{
public:
    OrbelStandaloneFilterWindow (const juce::String& title, juce::Colour backgroundColour,
                                 std::unique_ptr<OrbelStandalonePluginHolder> holder);
    ~OrbelStandaloneFilterWindow() override;

    OrbelStandalonePluginHolder* getPluginHolder() const noexcept { return pluginHolder.get(); }
    /** The processor's editor shown in the window, or nullptr. */
    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    /** Called when the window's close button is pressed: quits the application (when one runs). */
    std::function<void()> onCloseRequest;

    void closeButtonPressed() override;
    void buttonClicked (juce::Button*) override;
    void resized() override;
    /** An activated window hands the keyboard focus to the on-screen keyboard. */
    void activeWindowStatusChanged() override;
    /** The window itself takes the focus when the desktop gives it to the program: it passes
        it on to the on-screen keyboard. */
    void focusGained (FocusChangeType) override;

    /** Gives the keyboard focus to the editor's on-screen keyboard (when it has one showing), so
        that the computer keys play; answers whether it has the focus now. */
    bool focusOnScreenKeyboard();

    /** The menu behind "Options": the settings item only. */
    juce::PopupMenu makeOptionsMenu();

    static constexpr int optionsButtonWidth = 60;

private:
    void deleteEditor();

    juce::TextButton optionsButton { "Options" };
    std::unique_ptr<OrbelStandalonePluginHolder> pluginHolder;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelStandaloneFilterWindow)
};

} // namespace orbel
