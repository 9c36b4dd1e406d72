#include "editor/ZaplingPluginWindow.h"

#include "core/ZaplingAudioProcessor.h"
#include "editor/ZaplingProcessorEditor.h"
#include "kit/EmbeddedResources.h"
#include "kit/SharedData.h"

namespace
{
// Fill behind every child, seen only where no picture covers the window.
const juce::Colour kWindowColour { ZaplingProcessorEditor::backgroundColour };

// The top-bar pictures, normal then pressed, for: previous preset, next preset, save,
// delete, randomizer, notifications, options, bypass. The bypass switch shows "on" while
// the sound runs (parameter off) and "off" while it is bypassed.
constexpr const char* kTopBarPictureFiles[ZaplingPluginWindow::numTopBarImages] = {
    "prev_off_2x.png",   "prev_on_2x.png",   "next_off_2x.png", "next_on_2x.png",
    "save_off_2x.png",   "save_on_2x.png",   "delete_off_2x.png", "delete_on_2x.png",
    "random_off_2x.png", "random_on_2x.png", "bell_off_2x.png", "bell_on_2x.png",
    "more_off_2x.png",   "more_on_2x.png",   "bypass_on_2x.png", "bypass_off_2x.png",
};

// Top bar, in design coordinates of the 750 x 452 window.
constexpr const char* kLogoFile = "vantrel-logo.svg";
const juce::Rectangle<float> kLogoArea { 5.0f, 5.0f, 35.0f, 35.0f };
const juce::Rectangle<int> kProductNameBounds { 39, 0, 150, 46 };
// The logo is drawn in black; on the dark bar it and the product name are light grey.
const juce::Colour kTopBarTextColour { 0xffd2d2d2 };
// The look-and-feel draws a label of this name in the large bold face.
constexpr const char* kProductNameComponentName = "pluginName";

// The EDITOR button sits under the waveform display, in place of its caption.
const juce::Rectangle<int> kEditorButtonBounds { 340, 287, 70, 20 };

// The framework names every popup-menu window so.
constexpr const char* kMenuWindowName = "menu";

juce::Image decodeEmbeddedPicture (const char* fileName)
{
    int size = 0;

    if (auto* data = orbel::EmbeddedResources::find (fileName, size))
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);

    return {};
}

std::unique_ptr<juce::Drawable> makeLogo()
{
    int size = 0;

    if (auto* data = orbel::EmbeddedResources::find (kLogoFile, size))
        return juce::Drawable::createFromImageData (data, (size_t) size);

    return nullptr;
}
} // namespace

//==============================================================================
ZaplingPluginWindow::OpenEditorButton::OpenEditorButton() = default;

ZaplingPluginWindow::OpenEditorButton::~OpenEditorButton()
{
    onClick = nullptr;
}

void ZaplingPluginWindow::OpenEditorButton::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void ZaplingPluginWindow::OpenEditorButton::paint (juce::Graphics& g)
{
    constexpr float corner = 4.0f;
    constexpr float outlineThickness = 1.5f;
    constexpr float textHeight = 12.5f;
    const int w = getWidth(), h = getHeight();
    const juce::Rectangle<float> box (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f);

    g.setColour (juce::Colour (0xff565656));
    g.fillRoundedRectangle (box, corner);
    g.setColour (juce::Colour (0xff1d1d1e));
    g.drawRoundedRectangle (box, corner, outlineThickness);

    g.setColour (juce::Colour (0xffb6c2cc));
    g.setFont (juce::Font (textHeight, juce::Font::bold));
    g.drawText ("EDITOR", 2, 1, w - 2, h - 2, juce::Justification::centred, true);
}

//==============================================================================
ZaplingPluginWindow::ZaplingPluginWindow (ZaplingAudioProcessor& p, ZaplingProcessorEditor& e)
{
    editorButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    processor = &p;
    editor = &e;

    setLookAndFeel (p.lookAndFeel.get());
    setSize (ZaplingProcessorEditor::designWidth, ZaplingProcessorEditor::designHeight + e.extraHeight);

    loadButtonImages();
    initTopBar();
    initUI();
    initKeyboardStrip();
    // (the options menu is built here)

    linksMenu.setLookAndFeel (p.lookAndFeel.get());
    optionsMenu.setLookAndFeel (p.lookAndFeel.get());

    startTimer (syncTimerId, p.guiSyncPeriodMs);

    // Hidden overlays above everything else, each covering the whole window; the loading
    // overlay is also always on top.
    for (juce::Component* overlay : { static_cast<juce::Component*> (&aboutBox),
                                      static_cast<juce::Component*> (&notificationWindow),
                                      static_cast<juce::Component*> (&loadingOverlay) })
    {
        addChildComponent (overlay);
        overlay->setBounds (0, 0, getWidth(), getHeight());
    }

    // The first window of the process finds the store without pictures: it shows its
    // loading state while they are made and builds its skin again when they are there.
    ++pendingSkinRequests;

    if (p.sharedData->prepareImages (SharedData::guardedBy (*this, [this] { graphicsUpdatedCallback(); })))
        --pendingSkinRequests;
    else
        showLoadingOverlay();
}

ZaplingPluginWindow::~ZaplingPluginWindow()
{
    setLookAndFeel (nullptr);
    optionsMenu.setLookAndFeel (nullptr);
    linksMenu.setLookAndFeel (nullptr);
    // (and the waveform editor, the four list boxes and the step-sequencer panel)
    editorButton.setLookAndFeel (nullptr);

    dismissOwnMenus();

    // The members go in reverse order; the timers stop with the MultiTimer base. A skin
    // completion still on its way finds the window gone and does nothing.
}

//==============================================================================
void ZaplingPluginWindow::loadButtonImages()
{
    for (size_t i = 0; i < topBarImages.size(); ++i)
        topBarImages[i] = decodeEmbeddedPicture (kTopBarPictureFiles[i]);
}

void ZaplingPluginWindow::initTopBar()
{
    // (the knob list and the parameter-button list, which initUI refills, are emptied here)

    // The skin's background under the whole window, taken afresh from the store.
    addAndMakeVisible (background);
    background.setImage (processor->sharedData->getSkinImage (SharedData::backgroundSlot));
    background.setBounds (0, 0, getWidth(), getHeight() - editor->extraHeight);
    background.setInterceptsMouseClicks (false, false);

    // The logo is made anew; the previous one goes.
    if (logo != nullptr)
        removeChildComponent (logo.get());

    logo = makeLogo();

    if (logo != nullptr)
    {
        addAndMakeVisible (*logo);
        logo->replaceColour (juce::Colours::black, kTopBarTextColour);
        logo->setTransformToFit (kLogoArea, juce::RectanglePlacement::centred);
    }

    addAndMakeVisible (productNameLabel);
    productNameLabel.setName (kProductNameComponentName);
    productNameLabel.setBounds (kProductNameBounds);
    productNameLabel.setJustificationType (juce::Justification::centredLeft);
    productNameLabel.setInterceptsMouseClicks (false, false);
    productNameLabel.setText (juce::String (JucePlugin_Name).toUpperCase(), juce::dontSendNotification);
    productNameLabel.setColour (juce::Label::textColourId, kTopBarTextColour);

    // (the logo button, the preset controls, the notifications, options and bypass buttons,
    //  the links menu and the stepper power switch are built here)

    // Hidden until the synchronisation finds a custom wave selected.
    addChildComponent (editorButton);
    editorButton.setBounds (kEditorButtonBounds);
    editorButton.setLookAndFeel (processor->productLookAndFeel.get());
}

void ZaplingPluginWindow::initUI()
{
    // (the main panel's list boxes, knobs, buttons, captions, waveform display and panels
    //  are built here, in their layout order)

    startTimer (lockMarksTimerId, lockMarksDelayMs);
}

//==============================================================================
void ZaplingPluginWindow::showLoadingOverlay()
{
    loadingOverlay.dots.clear();
    loadingOverlay.setVisible (true);
    loadingOverlay.startTimer (orbel::LoadingOverlay::dotPeriodMs);
}

void ZaplingPluginWindow::hideLoadingOverlay()
{
    loadingOverlay.stopTimer();
    loadingOverlay.setVisible (false);
}

void ZaplingPluginWindow::updateGraphics()
{
    showLoadingOverlay();
    ++pendingSkinRequests;
    processor->sharedData->startRetint (processor->brightness, processor->contrast,
                                        SharedData::guardedBy (*this, [this] { graphicsUpdatedCallback(); }));
}

void ZaplingPluginWindow::graphicsUpdatedCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Every request is answered once; the overlay stays while a later one is still out.
    pendingSkinRequests = juce::jmax (0, pendingSkinRequests - 1);

    initTopBar();
    initUI();

    if (pendingSkinRequests == 0)
        hideLoadingOverlay();
}

//==============================================================================
void ZaplingPluginWindow::dismissOwnMenus()
{
    auto isOwnMenu = [this] (juce::Component& menu)
    {
        if (menu.getName() != kMenuWindowName)
            return false;

        // Menus aimed at a control are shown inside the control's parent: within the editor.
        if (isParentOf (&menu) || (editor != nullptr && editor->isParentOf (&menu)))
            return true;

        const auto* lookAndFeel = &menu.getLookAndFeel();
        return lookAndFeel == processor->lookAndFeel.get() || lookAndFeel == processor->productLookAndFeel.get();
    };

    // Only the root window of an open menu is modal; closing it closes its sub-menus.
    juce::Array<juce::Component::SafePointer<juce::Component>> menus;
    auto& modalManager = *juce::ModalComponentManager::getInstance();

    for (int i = modalManager.getNumModalComponents(); --i >= 0;)
        if (auto* component = modalManager.getModalComponent (i); component != nullptr && isOwnMenu (*component))
            menus.add (component);

    for (auto& menu : menus)
    {
        if (menu != nullptr)
        {
            // As a dismissal: the menu's callback gets 0, no item is chosen.
            menu->exitModalState (0);
            menu->setVisible (false);
        }
    }
}

//==============================================================================
void ZaplingPluginWindow::paint (juce::Graphics& g)
{
    g.fillAll (kWindowColour);
}

void ZaplingPluginWindow::mouseDown (const juce::MouseEvent&)
{
    // (clicks on the window outside its controls are handled here)
}

void ZaplingPluginWindow::timerCallback (int timerId)
{
    if (timerId == syncTimerId)
    {
        // (the controls follow the processor here; each is touched only when its value
        //  changed, so an idle window costs next to nothing)
        return;
    }

    if (timerId == lockMarksTimerId)
    {
        // (the saved lock list is applied to the controls' lock marks here, once)
        stopTimer (lockMarksTimerId);
    }
}

void ZaplingPluginWindow::sliderValueChanged (juce::Slider*) {}
void ZaplingPluginWindow::sliderDragStarted (juce::Slider*) {}
void ZaplingPluginWindow::sliderDragEnded (juce::Slider*) {}
void ZaplingPluginWindow::buttonClicked (juce::Button*) {}
void ZaplingPluginWindow::changeListenerCallback (juce::ChangeBroadcaster*) {}
void ZaplingPluginWindow::actionListenerCallback (const juce::String&) {}
void ZaplingPluginWindow::comboBoxChanged (juce::ComboBox*) {}

//==============================================================================
// The on-screen keyboard strip of the standalone program.

void ZaplingPluginWindow::initKeyboardStrip()
{
    if (processor->wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return;

    const int k = processor->keyboardHeight;
    keyboardStrip = std::make_unique<orbel::OrbelMidiKeyboardComponent> (processor->keyboardState,
                                                                         juce::KeyboardComponentBase::horizontalKeyboard);
    addAndMakeVisible (*keyboardStrip);
    keyboardStrip->setBounds (0, getHeight() - k - 20, getWidth(), k);
    keyboardStrip->setKeyWidth ((float) keyboardKeyWidth);
    keyboardStrip->setScrollButtonWidth (keyboardScrollButtonWidth);
    keyboardStrip->setBlackNoteLengthProportion (keyboardBlackKeyLength);
    keyboardStrip->setLowestVisibleKey (keyboardLowestVisibleKey);

    updateKeyboardLayout();
}

void ZaplingPluginWindow::updateKeyboardLayout()
{
    if (keyboardStrip == nullptr)
        return;

    const int k = processor->keyboardHeight;
    editor->extraHeight = k < 1 ? 0 : k;
    setSize (ZaplingProcessorEditor::designWidth, ZaplingProcessorEditor::designHeight + editor->extraHeight);
    editor->resized();

    keyboardStrip->setVisible (editor->extraHeight > 0);

    if (editor->extraHeight > 0)
        keyboardStrip->setBounds (0, getHeight() - k - keyboardBottomGap, getWidth(), k);

    background.setBounds (0, 0, getWidth(), getHeight() - editor->extraHeight);
    repaint();
}
