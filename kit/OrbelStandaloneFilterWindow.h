#pragma once

#include "core/SaveFailures.h"
#include "kit/OrbelStandalonePluginHolder.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <memory>

namespace orbel
{

/** The standalone program's main window: it owns the holder (processor and audio device) and
    shows the processor's editor as its content. An "Options" button in the title bar opens a
    menu with the audio/MIDI settings. Closing the window quits the program.

    While no audio device is open (a machine without a sound card, a device that is busy or gone),
    a strip below the title bar says so and names the settings dialog as the place to choose one.
    A save that fails (the session, the settings, the MIDI-learn bindings: a full disk, a
    read-only folder) shows in a strip of its own, naming the file and the reason, until that
    file is saved again.

    Whenever the window becomes the active one, the editor's on-screen keyboard takes the
    keyboard focus, so that the computer keys play notes without a click on it first. It keeps
    it while the window is active: a click on a knob or the background leaves it where it is,
    and a button, list or menu that takes it on a click hands it back; only a text field (a
    value being typed) holds it until it closes.

    Message thread only. */
class OrbelStandaloneFilterWindow : public juce::DocumentWindow,
                                    public juce::Button::Listener,
                                    private juce::ChangeListener,
                                    private juce::FocusChangeListener,
                                    private SaveFailures::Listener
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

    /** Where a click on a component that takes no focus of its own sends it: to the on-screen
        keyboard, rather than to the first control nearby that would take it. */
    std::unique_ptr<juce::ComponentTraverser> createKeyboardFocusTraverser() override;

    /** The menu behind "Options": the settings item only. */
    juce::PopupMenu makeOptionsMenu();

    /** The title bar and the notice strips below it that are showing. */
    juce::BorderSize<int> getContentComponentBorder() override;

    /** The strip between the title bar and the editor that says, while no audio device is open,
        that nothing can be heard and where to choose a device. Hidden while one is open. */
    const juce::Label& getNoDeviceNotice() const noexcept { return noDeviceNotice; }
    /** The strip that names a file whose save failed and why; hidden while every save works. */
    const juce::Label& getSaveFailureNotice() const noexcept { return saveFailureNotice; }

    static constexpr int optionsButtonWidth = 60;
    static constexpr const char* noDeviceText =
        "No audio device could be opened: choose one in Options > Audio/MIDI Settings...";
    static constexpr int noDeviceNoticeHeight = 28;
    static constexpr juce::uint32 noDeviceNoticeColour = 0xff7a2e1e;
    static constexpr float noDeviceNoticeFontHeight = 15.0f;
    /** A notice's text may be squeezed to this share of its width before it is cut short: a
        failed save names a full path. */
    static constexpr float noticeMinimumHorizontalScale = 0.6f;

private:
    void deleteEditor();
    /** Shows the notice exactly while the holder has no audio device open. */
    void updateNoDeviceNotice();
    /** Shows the newest failure of a file that is still failing, or hides the strip. */
    void updateSaveFailureNotice();
    /** Shows or hides a strip; the window grows or shrinks by it, so the editor keeps its size. */
    void showNotice (juce::Label& notice, bool show);
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** A control of this window that took the focus (a button on its click) gives it back to
        the on-screen keyboard; a text field keeps it. */
    void globalFocusChanged (juce::Component* focusedComponent) override;
    /** The editor's on-screen keyboard, when it has one showing. */
    juce::Component* findOnScreenKeyboard() const;
    void saveFailed (const juce::File& file, const juce::String& reason) override;
    void saveRecovered (const juce::File& file) override;

    juce::TextButton optionsButton { "Options" };
    juce::Label noDeviceNotice;
    juce::Label saveFailureNotice;
    // Files whose last save failed, in the order they failed: full path, then the line shown.
    juce::StringPairArray failedSaves { false };
    std::unique_ptr<OrbelStandalonePluginHolder> pluginHolder;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelStandaloneFilterWindow)
};

} // namespace orbel
