#include "editor/ZaplingPluginWindow.h"

#include "core/ZaplingAudioProcessor.h"
#include "editor/ZaplingPluginWindowKnobLayout.h"
#include "editor/ZaplingProcessorEditor.h"
#include "kit/OrbelStandalonePluginHolder.h"
#include "kit/QueuedWindowEvents.h"
#include "kit/SharedData.h"

// The window's frame: construction, the skin's loading and rebuilds, the timers and the keyboard
// strip. The sections live in files of their own: ZaplingPluginWindowTopBar.cpp,
// ZaplingPluginWindowMainPanel.cpp and ZaplingPluginWindowWavePanels.cpp.

namespace
{
// Fill behind every child, seen only where no picture covers the window.
const juce::Colour kWindowColour { ZaplingProcessorEditor::backgroundColour };
// The framework names every popup-menu window so.
constexpr const char* kMenuWindowName = "menu";

// A click on the window hides an open value entry after this long, in ms.
constexpr int kValueEntryHideOnWindowClickMs = 100;
} // namespace

//==============================================================================
ZaplingPluginWindow::ZaplingPluginWindow (ZaplingAudioProcessor& p, ZaplingProcessorEditor& e)
{
    editorButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    processor = &p;
    editor = &e;

    setLookAndFeel (p.lookAndFeel.get());
    setSize (ZaplingProcessorEditor::designWidth, ZaplingProcessorEditor::designHeight + e.extraHeight);

    // The skin is asked for before anything is built from it. A window that finds the store's
    // pictures current builds with them; otherwise its request is answered, after this
    // constructor, by a rebuild. (Built first and asked after, a pass that ended in between
    // would leave the window built without pictures and with no answer to come.)
    skinViewer = std::make_unique<SharedData::Viewer> (*p.sharedData);
    ++pendingSkinRequests;
    const bool skinReady = p.sharedData->prepareImages (SharedData::guardedBy (*this, [this] { graphicsUpdatedCallback(); }));

    if (skinReady)
        --pendingSkinRequests;

    loadButtonImages();
    initTopBar();
    initUI();
    initKeyboardStrip();
    initMorePopupMenu();

    linksMenu.setLookAndFeel (p.lookAndFeel.get());
    optionsMenu.setLookAndFeel (p.lookAndFeel.get());

    // The pacer's looks at the windows share these ticks.
    jassert (p.guiSyncPeriodMs == orbel::RepaintPacer::lookPeriodMs);
    orbel::WindowClock::getInstance().addListener (*this, p.guiSyncPeriodMs);

    // The keyboard looks at its notes on the same ticks.
    if (keyboardStrip != nullptr)
        keyboardStrip->setDisplayRefreshPeriod (p.guiSyncPeriodMs);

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
    if (! skinReady)
        showLoadingOverlay();

    // In the standalone program its own window shows failed saves.
    if (! orbel::OrbelStandalonePluginHolder::isStandalone (p))
        orbel::SaveFailures::addListener (this);
}

ZaplingPluginWindow::~ZaplingPluginWindow()
{
    orbel::SaveFailures::removeListener (this);

    if (auto* clock = orbel::WindowClock::getInstanceWithoutCreating())
        clock->removeListener (*this);

    setLookAndFeel (nullptr);
    optionsMenu.setLookAndFeel (nullptr);
    linksMenu.setLookAndFeel (nullptr);
    waveformEditor.setLookAndFeel (nullptr);
    waveformEditor.customSelector.setLookAndFeel (nullptr);
    for (auto [box, name] : listBoxesByName())
        box->setLookAndFeel (nullptr);
    stepperPanel.setLookAndFeel (nullptr);
    stepperPanel.rateMenu.setLookAndFeel (nullptr);
    editorButton.setLookAndFeel (nullptr);

    // A drag still under way ends its gesture now, while this window can still pass it on; then
    // the knobs stop reporting here.
    for (const auto& placement : kKnobLayout)
    {
        auto& knob = this->*placement.knob;
        knob.endDrag();
        knob.removeListener (this);
    }

    dismissOwnMenus();

    // The members go in reverse order; the lock-marks timer stops with the MultiTimer base. A
    // skin completion still on its way finds the window gone and does nothing.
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
    // A click beside the controls lets an open value entry fade out.
    for (auto* knob : knobList)
        if (knob->editBubble != nullptr)
            knob->startValueEntryTimer (kValueEntryHideOnWindowClickMs);
}

void ZaplingPluginWindow::stateEdited()
{
    processor->updateHostDisplay (juce::AudioProcessor::ChangeDetails().withNonParameterStateChanged (true));
}

void ZaplingPluginWindow::saveFailed (const juce::File& file, const juce::String& reason)
{
    showFailure (juce::MessageBoxIconType::WarningIcon, settingsSaveFailedTitle, orbel::SaveFailures::describe (file, reason));
}

void ZaplingPluginWindow::parentHierarchyChanged()
{
    orbel::RepaintPacer::getInstance().requestFrame();
}

void ZaplingPluginWindow::windowClockTick()
{
    timerCallback (syncTimerId);
}

bool ZaplingPluginWindow::isSynchronising() const
{
    auto* clock = orbel::WindowClock::getInstanceWithoutCreating();
    return clock != nullptr && clock->getPeriodOf (*this) == processor->guiSyncPeriodMs;
}

void ZaplingPluginWindow::timerCallback (int timerId)
{
    if (timerId == syncTimerId)
    {
        synchroniseControls();

        // Last: the events may close this window. Whatever they ask to be painted (the window
        // system's requests among them) is painted at the loop's next turn.
        if (orbel::QueuedWindowEvents::dispatch())
            if (auto* pacer = orbel::RepaintPacer::getInstanceWithoutCreating())
                pacer->requestFrame();

        return;
    }

    if (timerId == lockMarksTimerId)
    {
        applyLockMarks();
        stopTimer (lockMarksTimerId);
    }
}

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
