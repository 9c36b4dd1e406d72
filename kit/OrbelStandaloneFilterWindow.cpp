#include "kit/OrbelStandaloneFilterWindow.h"

namespace orbel
{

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

    if (auto* processor = pluginHolder->getProcessor())
    {
        editor.reset (processor->createEditorIfNeeded());

        if (editor != nullptr)
        {
            // The window follows the editor's size; the editor's own corner resizes it.
            setContentNonOwned (editor.get(), true);
            setResizable (false, false);
        }
    }

    centreWithSize (getWidth(), getHeight());
}

OrbelStandaloneFilterWindow::~OrbelStandaloneFilterWindow()
{
    optionsButton.removeListener (this);
    deleteEditor();
    pluginHolder.reset();
}

void OrbelStandaloneFilterWindow::deleteEditor()
{
    clearContentComponent();

    // The processor hears of it from the editor's destructor; it must go before the processor.
    editor.reset();
}

void OrbelStandaloneFilterWindow::closeButtonPressed()
{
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
    menu.addItem ("Audio/MIDI Settings...", [safe = juce::Component::SafePointer<OrbelStandaloneFilterWindow> (this)]
    {
        if (safe != nullptr && safe->pluginHolder != nullptr)
            safe->pluginHolder->showAudioSettingsDialog();
    });
    return menu;
}

void OrbelStandaloneFilterWindow::resized()
{
    juce::DocumentWindow::resized();
    const int titleHeight = getTitleBarHeight();
    optionsButton.setBounds (8, juce::jmax (0, (titleHeight - 20) / 2), optionsButtonWidth, juce::jmin (20, titleHeight));
}

} // namespace orbel
