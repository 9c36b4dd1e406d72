/*
 * Keeps three things in step for the standalone window: the editor it shows, the notice strips
 * above it and the keyboard focus. The strips are driven by device-manager changes and by reported
 * save failures, and both routes end in showNotice, which sizes the window around the editor.
 * Focus arrives through activation, focusGained, globalFocusChanged or the traverser; each of them
 * looks the on-screen keyboard up afresh with findOnScreenKeyboard, so the window stores no
 * pointer to it. Teardown has a fixed order: listeners, then the editor, then the holder.
 */
#include "kit/OrbelStandaloneFilterWindow.h"

#include "kit/OrbelMidiKeyboardComponent.h"

namespace orbel
{

namespace
{
/** The window's focus order with one change: the default component, where a click on a
    component that wants no focus sends it, is the on-screen keyboard. */
class OnScreenKeyboardFocusTraverser : public juce::KeyboardFocusTraverser
{
public:
    explicit OnScreenKeyboardFocusTraverser (juce::Component* keyboardToUse)
        : keyboard (keyboardToUse) {}

    juce::Component* getDefaultComponent (juce::Component* parent) override
    {
        // With no keyboard showing, the framework's own choice applies, so clicks still give the
        // focus to something.
        return keyboard != nullptr ? keyboard : juce::KeyboardFocusTraverser::getDefaultComponent (parent);
    }

private:
    // Not owned and not watched: a traverser must not be used after the keyboard it was made with
    // is deleted.
    juce::Component* keyboard;
};
} // namespace

OrbelStandaloneFilterWindow::OrbelStandaloneFilterWindow (const juce::String& title, juce::Colour backgroundColour,
                                                          std::unique_ptr<OrbelStandalonePluginHolder> holder)
    : juce::DocumentWindow (title, backgroundColour,
                            juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      pluginHolder (std::move (holder))
{
    setUsingNativeTitleBar (false);
    setTitleBarButtonsRequired (juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton, false);

    Component::addAndMakeVisible (optionsButton);
    optionsButton.addListener (this);
    optionsButton.setTriggeredOnMouseDown (true);
    // The computer keys belong to the on-screen keyboard, never to this button.
    optionsButton.setWantsKeyboardFocus (false);

    for (auto* notice : { &noDeviceNotice, &saveFailureNotice })
    {
        notice->setFont (juce::Font (noDeviceNoticeFontHeight));
        notice->setJustificationType (juce::Justification::centred);
        notice->setMinimumHorizontalScale (noticeMinimumHorizontalScale); // a long path still fits
        notice->setColour (juce::Label::backgroundColourId, juce::Colour (noDeviceNoticeColour));
        notice->setColour (juce::Label::textColourId, juce::Colours::white);
        // Added hidden, so that getContentComponentBorder counts no strip until showNotice makes
        // one visible.
        Component::addChildComponent (*notice);
    }

    noDeviceNotice.setText (noDeviceText, juce::dontSendNotification);

    if (auto* processor = pluginHolder->getProcessor())
    {
        // May be null, for a processor without an editor; the window then stays empty, and the
        // later code tests editor before using it.
        editor.reset (processor->createEditorIfNeeded());

        if (editor != nullptr)
        {
            // The window follows the editor's size; the editor's own corner resizes it.
            setContentNonOwned (editor.get(), true);
            setResizable (false, false);
        }
    }

    // The holder opened its device before this window could listen, so the strip is set once by
    // hand here; later changes arrive through changeListenerCallback.
    pluginHolder->deviceManager.addChangeListener (this);
    updateNoDeviceNotice();
    juce::Desktop::getInstance().addFocusChangeListener (this);
    SaveFailures::addListener (this);

    centreWithSize (getWidth(), getHeight());
}

OrbelStandaloneFilterWindow::~OrbelStandaloneFilterWindow()
{
    // The holder's last save has no window left to show in (stderr has it).
    SaveFailures::removeListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
    pluginHolder->deviceManager.removeChangeListener (this);
    optionsButton.removeListener (this);
    deleteEditor();
    pluginHolder.reset();
}

void OrbelStandaloneFilterWindow::deleteEditor()
{
    // The content was set as non-owned, so this only detaches the editor; the reset below is what
    // deletes it.
    clearContentComponent();

    // The processor hears of it from the editor's destructor; it must go before the processor.
    editor.reset();
}

void OrbelStandaloneFilterWindow::closeButtonPressed()
{
    // Saved while the window still listens to SaveFailures, so that a failure can show in its
    // strip. The holder's destructor saves again, after that listener has gone.
    if (pluginHolder != nullptr)
        pluginHolder->saveSettings();

    if (onCloseRequest)
        onCloseRequest();
    else if (auto* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

void OrbelStandaloneFilterWindow::buttonClicked (juce::Button*)
{
    makeOptionsMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (optionsButton));
}

juce::PopupMenu OrbelStandaloneFilterWindow::makeOptionsMenu()
{
    juce::PopupMenu menu;
    // The menu is shown asynchronously and its item may run after the window is deleted, hence the
    // SafePointer rather than a plain this.
    menu.addItem ("Audio/MIDI Settings...", [safe = juce::Component::SafePointer<OrbelStandaloneFilterWindow> (this)]
    {
        if (safe != nullptr && safe->pluginHolder != nullptr)
            safe->pluginHolder->showAudioSettingsDialog();
    });
    return menu;
}

void OrbelStandaloneFilterWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();

    if (isActiveWindow())
        focusOnScreenKeyboard();
}

void OrbelStandaloneFilterWindow::focusGained (FocusChangeType)
{
    // Passed on after the framework has finished handing the focus to this window.
    juce::MessageManager::callAsync ([safe = juce::Component::SafePointer<OrbelStandaloneFilterWindow> (this)]
    {
        // By the time this message runs the window may be gone or the focus may have moved on, for
        // example into a text field; in both cases it is left alone.
        if (safe != nullptr && safe->hasKeyboardFocus (false))
            safe->focusOnScreenKeyboard();
    });
}

juce::Component* OrbelStandaloneFilterWindow::findOnScreenKeyboard() const
{
    // Searches depth first and returns the first keyboard met, however deeply the editor nests it.
    // The lambda captures itself by reference to recurse, which works because it is called only
    // within this method.
    std::function<orbel::OrbelMidiKeyboardComponent* (juce::Component&)> find = [&find] (juce::Component& parent)
        -> orbel::OrbelMidiKeyboardComponent*
    {
        for (auto* child : parent.getChildren())
        {
            if (auto* keyboard = dynamic_cast<orbel::OrbelMidiKeyboardComponent*> (child))
                return keyboard;

            if (auto* found = find (*child))
                return found;
        }

        return nullptr;
    };

    auto* keyboard = editor != nullptr ? find (*editor) : nullptr;
    // A hidden keyboard counts as none, since a component that isn't showing can't take the focus.
    return keyboard != nullptr && keyboard->isShowing() ? keyboard : nullptr;
}

bool OrbelStandaloneFilterWindow::focusOnScreenKeyboard()
{
    auto* keyboard = findOnScreenKeyboard();

    if (keyboard == nullptr)
        return false;

    // This test also ends the chain of callbacks: grabbing the focus brings another
    // globalFocusChanged, this time for the keyboard, which finds the focus already in place and
    // grabs nothing.
    if (! keyboard->hasKeyboardFocus (false))
        keyboard->grabKeyboardFocus();

    return keyboard->hasKeyboardFocus (false);
}

std::unique_ptr<juce::ComponentTraverser> OrbelStandaloneFilterWindow::createKeyboardFocusTraverser()
{
    return std::make_unique<OnScreenKeyboardFocusTraverser> (findOnScreenKeyboard());
}

void OrbelStandaloneFilterWindow::globalFocusChanged (juce::Component* focusedComponent)
{
    // Called a moment after the change, once the framework has finished it.
    if (focusedComponent == nullptr || ! isParentOf (focusedComponent)
        || dynamic_cast<juce::TextInputTarget*> (focusedComponent) != nullptr)
        return;

    // Reached only for a child of this window that takes no text. The window itself is not its own
    // parent, so its focus is left to focusGained.
    focusOnScreenKeyboard();
}

void OrbelStandaloneFilterWindow::resized()
{
    juce::DocumentWindow::resized();
    const int titleHeight = getTitleBarHeight();
    // Centres a button of up to 20 pixels in the title bar: a height of 26 puts it at y = 3, while
    // a height of 16 gives y = 0 and a button 16 high.
    optionsButton.setBounds (8, juce::jmax (0, (titleHeight - 20) / 2), optionsButtonWidth, juce::jmin (20, titleHeight));

    // The strips that show, one under the other.
    const auto border = juce::DocumentWindow::getContentComponentBorder();
    // Starts from the base class's border, because this class's own version already includes the
    // visible strips. With a base top of 30 and both strips showing, they sit at 30 and 58 and the
    // content starts at 86.
    int top = border.getTop();

    for (auto* notice : { &noDeviceNotice, &saveFailureNotice })
    {
        notice->setBounds (border.getLeft(), top, getWidth() - border.getLeftAndRight(), noDeviceNoticeHeight);

        if (notice->isVisible())
            top += noDeviceNoticeHeight;
    }
}

juce::BorderSize<int> OrbelStandaloneFilterWindow::getContentComponentBorder()
{
    auto border = juce::DocumentWindow::getContentComponentBorder();

    for (auto* notice : { &noDeviceNotice, &saveFailureNotice })
        if (notice->isVisible())
            border.setTop (border.getTop() + noDeviceNoticeHeight);

    return border;
}

void OrbelStandaloneFilterWindow::updateNoDeviceNotice()
{
    showNotice (noDeviceNotice, pluginHolder->deviceManager.getCurrentAudioDevice() == nullptr);
}

void OrbelStandaloneFilterWindow::updateSaveFailureNotice()
{
    // The last entry is the newest failure. If A fails, then B, then A again, A shows; once A is
    // saved, B shows, and the strip hides only when B is saved too.
    const auto& lines = failedSaves.getAllValues();

    if (! lines.isEmpty())
        saveFailureNotice.setText (lines[lines.size() - 1], juce::dontSendNotification);

    showNotice (saveFailureNotice, ! lines.isEmpty());
}

void OrbelStandaloneFilterWindow::showNotice (juce::Label& notice, bool show)
{
    if (show == notice.isVisible())
        return;

    notice.setVisible (show);

    // Visibility must change before this call, which adds getContentComponentBorder to the
    // editor's size: an editor 400 high keeps its 400 while the window grows by the strip's 28.
    if (editor != nullptr)
        setContentComponentSize (editor->getWidth(), editor->getHeight());

    // Without an editor the window's size doesn't change, so the strips would not be laid out
    // unless asked for here.
    resized();
}

void OrbelStandaloneFilterWindow::changeListenerCallback (juce::ChangeBroadcaster*)
{
    updateNoDeviceNotice();
}

void OrbelStandaloneFilterWindow::saveFailed (const juce::File& file, const juce::String& reason)
{
    // Newest last.
    failedSaves.remove (juce::StringRef (file.getFullPathName()));
    // Setting an existing key would keep its old place in the array, so the entry is removed first
    // to move it to the end.
    failedSaves.set (file.getFullPathName(), SaveFailures::describe (file, reason));
    updateSaveFailureNotice();
}

void OrbelStandaloneFilterWindow::saveRecovered (const juce::File& file)
{
    failedSaves.remove (juce::StringRef (file.getFullPathName()));
    updateSaveFailureNotice();
}

} // namespace orbel
