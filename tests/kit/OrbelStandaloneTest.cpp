#include "tests/kit/KitTestSupport.h"

#include "DisplayTestSupport.h"

#include "core/GlobalSettings.h"
#include "core/SaveFailures.h"
#include "core/ZaplingAudioProcessor.h"
#include "editor/ZaplingPluginWindow.h"
#include "kit/OrbelBubbleEditValueKnob.h"
#include "kit/OrbelStandaloneFilterWindow.h"
#include "kit/OrbelStandalonePluginHolder.h"
#include "kit/WindowClock.h"
#include "tests/core/UserFolderSandbox.h"

#include <algorithm>
#include <memory>
#include <vector>

using namespace zapling::test;
using Holder = orbel::OrbelStandalonePluginHolder;
using Selector = orbel::OrbelAudioDeviceSelectorComponent;

namespace
{
// Output levels: a held note at full velocity is far above the first, a finished release below
// the second.
constexpr float kSoundingPeak = 0.01f;
constexpr float kSilentPeak = 0.0005f;

template <typename ComponentType>
ComponentType* findChild (juce::Component& root)
{
    for (auto* child : root.getChildren())
    {
        if (auto* found = dynamic_cast<ComponentType*> (child))
            return found;

        if (auto* found = findChild<ComponentType> (*child))
            return found;
    }

    return nullptr;
}

juce::DialogWindow* findSettingsDialog()
{
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* dialog = dynamic_cast<juce::DialogWindow*> (desktop.getComponent (i)))
            if (dialog->getName() == Holder::dialogTitle)
                return dialog;

    return nullptr;
}

/** A showing label whose text contains `text`, anywhere below `root`. */
juce::Label* findShowingLabelWith (juce::Component& root, const juce::String& text)
{
    for (auto* child : root.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
            if (label->getText().contains (text) && label->isShowing())
                return label;

        if (auto* found = findShowingLabelWith (*child, text))
            return found;
    }

    return nullptr;
}

std::vector<int> listedIds (const juce::ComboBox& box)
{
    std::vector<int> ids;

    for (int i = 0; i < box.getNumItems(); ++i)
        ids.push_back (box.getItemId (i));

    return ids;
}

std::vector<int> allowedSizesOf (juce::AudioIODevice& device)
{
    std::vector<int> sizes;

    for (auto size : device.getAvailableBufferSizes())
        if (Selector::isAllowedBufferSize (size))
            sizes.push_back (size);

    return sizes;
}

/** The standalone window with its holder, playing into ALSA's null device, in a private data
    folder (whose ALSA configuration makes the null device the default one). */
class StandaloneGui : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (! haveDisplay())
            GTEST_SKIP() << "no X display (DISPLAY is unset)";

        keepGoingAfterXErrors();
        ASSERT_TRUE (sandbox.home.getChildFile (".asoundrc").replaceWithText ("pcm.!default {\n    type null\n}\n"));
        orbel::GlobalSettings ("Zapling", "Vantrel").setMakerInt (orbel::GlobalSettings::notificationsKey, 0, true);

        // No settings file: nothing is read from or written to the data folder.
        window = std::make_unique<orbel::OrbelStandaloneFilterWindow> ("Zapling", juce::Colour (0xff2c2c2d),
                                                                       std::make_unique<Holder> (juce::File()));
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        window->setVisible (true);
        ASSERT_NE (holder().deviceManager.getCurrentAudioDevice(), nullptr) << "ALSA's null device did not open";
    }

    void TearDown() override
    {
        while (auto* dialog = findSettingsDialog())
            delete dialog;

        window.reset();
    }

    Holder& holder() { return *window->getPluginHolder(); }
    ZaplingAudioProcessor& processor() { return dynamic_cast<ZaplingAudioProcessor&> (*holder().getProcessor()); }

    /** Opens the settings dialog from the window's options menu and answers its content. */
    Holder::SettingsComponent* openSettingsDialog()
    {
        holder().showAudioSettingsDialog();
        juce::DialogWindow* dialog = nullptr;
        if (! pumpUntil ([&] { return (dialog = findSettingsDialog()) != nullptr; }))
            return nullptr;
        return dynamic_cast<Holder::SettingsComponent*> (dialog->getContentComponent());
    }

    /** The loudest output sample over the next `ms` milliseconds. */
    float peakOver (int ms)
    {
        holder().takeOutputPeak();
        pumpMessages (ms);
        return holder().takeOutputPeak();
    }

    UserFolderSandbox sandbox;
    std::unique_ptr<orbel::OrbelStandaloneFilterWindow> window;
};

//==============================================================================
TEST_F (StandaloneGui, TheSettingsDialogOffersOnlyTheAllowedBufferSizes)
{
    // A plug-in's processor has no standalone window to open it from.
    {
        ZaplingAudioProcessor plugin;
        EXPECT_FALSE (Holder::showAudioSettingsDialogFor (plugin));
    }

    // The options menu of the window starts with the standalone items; the first opens the dialog.
    auto* pluginWindow = findChild<ZaplingPluginWindow> (*window);
    ASSERT_NE (pluginWindow, nullptr);
    pluginWindow->initMorePopupMenu();
    juce::PopupMenu::MenuItemIterator items (pluginWindow->optionsMenu);
    ASSERT_TRUE (items.next());
    const auto settingsItem = items.getItem();
    ASSERT_TRUE (items.next());
    EXPECT_EQ (items.getItem().text, "MIDI Channel");
    EXPECT_NE (items.getItem().subMenu, nullptr);
    ASSERT_TRUE (items.next());
    EXPECT_TRUE (items.getItem().isSeparator);
    EXPECT_EQ (settingsItem.text, "Audio/MIDI Settings...");
    ASSERT_TRUE (settingsItem.action != nullptr);
    settingsItem.action();

    juce::DialogWindow* dialog = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (dialog = findSettingsDialog()) != nullptr; }));

    auto* content = dynamic_cast<Holder::SettingsComponent*> (dialog->getContentComponent());
    ASSERT_NE (content, nullptr);
    // A synthesiser takes no audio in: no feedback row, the dialog is as high as the selector.
    EXPECT_FALSE (content->isFeedbackRowShown());
    EXPECT_EQ (content->getRecommendedSize().getHeight(), content->getDeviceSelector().getHeight());

    auto* device = holder().deviceManager.getCurrentAudioDevice();
    auto* box = content->getDeviceSelector().findBufferSizeBox();
    ASSERT_NE (box, nullptr);

    // The device offers sizes in between (48, 96, ...); the list shows only the allowed ones.
    const auto allowed = allowedSizesOf (*device);
    ASSERT_GT (device->getAvailableBufferSizes().size(), (int) allowed.size());
    EXPECT_EQ (listedIds (*box), allowed);
    EXPECT_EQ (box->getSelectedId(), device->getCurrentBufferSizeSamples());

    for (int i = 0; i < box->getNumItems(); ++i)
    {
        const int size = box->getItemId (i);
        EXPECT_EQ (box->getItemText (i), juce::String (size) + " samples ("
                                             + juce::String (size * 1000.0 / device->getCurrentSampleRate(), 1) + " ms)");
    }

    // Choosing a size reopens the device; the panel's refill is trimmed again.
    const int chosen = box->getSelectedId() == 256 ? 1024 : 256;
    box->setSelectedId (chosen, juce::sendNotificationSync);
    ASSERT_TRUE (pumpUntil ([&]
    {
        auto* current = holder().deviceManager.getCurrentAudioDevice();
        return current != nullptr && current->getCurrentBufferSizeSamples() == chosen;
    }));
    pumpMessages (100);

    box = content->getDeviceSelector().findBufferSizeBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (listedIds (*box), allowedSizesOf (*holder().deviceManager.getCurrentAudioDevice()));
    EXPECT_EQ (box->getSelectedId(), chosen);
}

TEST_F (StandaloneGui, TheBufferSizeListShowsTheSizeTheDeviceRunsAtAlsoWhenItIsNoneOfTheListedOnes)
{
    // A size the device offers that the list leaves out.
    constexpr int unlisted = 480;
    ASSERT_FALSE (Selector::isAllowedBufferSize (unlisted));
    auto setup = holder().deviceManager.getAudioDeviceSetup();
    setup.bufferSize = unlisted;
    ASSERT_EQ (holder().deviceManager.setAudioDeviceSetup (setup, true), juce::String());
    auto* device = holder().deviceManager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_EQ (device->getCurrentBufferSizeSamples(), unlisted);

    auto* content = openSettingsDialog();
    ASSERT_NE (content, nullptr);
    auto* box = content->getDeviceSelector().findBufferSizeBox();
    ASSERT_NE (box, nullptr);

    // Shown and selected, in its place among the listed sizes; the other in-between sizes stay out
    // (the trim after the panel's refill is posted).
    auto expected = allowedSizesOf (*device);
    expected.insert (std::upper_bound (expected.begin(), expected.end(), unlisted), unlisted);
    EXPECT_TRUE (pumpUntil ([&] { return listedIds (*box) == expected; }));
    EXPECT_EQ (listedIds (*box), expected);
    EXPECT_EQ (box->getSelectedId(), unlisted);
    EXPECT_EQ (box->getText(), juce::String (unlisted) + " samples ("
                                   + juce::String (unlisted * 1000.0 / device->getCurrentSampleRate(), 1) + " ms)");
    shoot (content->getDeviceSelector(), 1.0f, "standalone-settings-480-samples.png");

    // Once another size is chosen, the list is the listed sizes again.
    box->setSelectedId (256, juce::sendNotificationSync);
    ASSERT_TRUE (pumpUntil ([&]
    {
        auto* current = holder().deviceManager.getCurrentAudioDevice();
        return current != nullptr && current->getCurrentBufferSizeSamples() == 256;
    }));
    ASSERT_TRUE (pumpUntil ([&]
    {
        auto* refilled = content->getDeviceSelector().findBufferSizeBox();
        return refilled != nullptr && listedIds (*refilled) == allowedSizesOf (*holder().deviceManager.getCurrentAudioDevice());
    }));
    EXPECT_EQ (content->getDeviceSelector().findBufferSizeBox()->getSelectedId(), 256);
}

TEST_F (StandaloneGui, AnEmptyMidiInputListSaysSoWhereItCanBeSeen)
{
    auto* content = openSettingsDialog();
    ASSERT_NE (content, nullptr);
    auto& selector = content->getDeviceSelector();
    auto* list = selector.findMidiInputList();
    ASSERT_NE (list, nullptr);
    // The test machine has no MIDI ports (no ALSA sequencer in the test environment).
    ASSERT_EQ (list->getModel()->getNumRows(), 0) << "this check needs a machine without MIDI inputs";

    // Text shows in the list's top half: pixels far from its background colour.
    const auto image = shoot (selector, 1.0f, "standalone-settings-no-midi-inputs.png");
    const auto background = list->findColour (juce::ListBox::backgroundColourId);
    const auto area = list->getBounds().reduced (2).withHeight (list->getHeight() / 2 - 2);
    int textPixels = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! closeTo (image.getPixelAt (x, y), background, 40))
                ++textPixels;

    EXPECT_GT (textPixels, 100) << "nothing is written over the empty list";
    auto* notice = findShowingLabelWith (selector, "No MIDI inputs available");
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getText(), "(No MIDI inputs available)");
    // Clicks still reach the list below.
    bool clicksOnNotice = true, clicksOnChildren = true;
    notice->getInterceptsMouseClicks (clicksOnNotice, clicksOnChildren);
    EXPECT_FALSE (clicksOnNotice);
}

TEST_F (StandaloneGui, WithoutAnAudioDeviceTheWindowSaysSoAndWhereToChooseOne)
{
    auto* editor = window->getEditor();
    ASSERT_NE (editor, nullptr);
    const auto editorSize = editor->getBounds().getSmallestIntegerContainer().withZeroOrigin();
    const int heightWithDevice = window->getHeight();
    EXPECT_EQ (findShowingLabelWith (*window, "No audio device"), nullptr);

    // The device goes (unplugged, taken by another program, or none at start).
    holder().deviceManager.closeAudioDevice();
    juce::Label* notice = nullptr;
    ASSERT_TRUE (pumpUntil ([&] { return (notice = findShowingLabelWith (*window, "No audio device")) != nullptr; }));
    EXPECT_TRUE (notice->getText().contains ("Options > Audio/MIDI Settings...")) << notice->getText();

    // A strip between the title bar and the editor, which keeps its size; the window grows.
    const auto strip = notice->getBoundsInParent();
    EXPECT_EQ (notice->getParentComponent(), window.get());
    EXPECT_GE (strip.getY(), window->getTitleBarHeight());
    EXPECT_LE (strip.getBottom(), editor->getBoundsInParent().getY());
    EXPECT_EQ (editor->getBounds().getSmallestIntegerContainer().withZeroOrigin(), editorSize);
    EXPECT_EQ (window->getHeight(), heightWithDevice + strip.getHeight());
    shoot (*window, 1.0f, "standalone-no-device.png");

    // A device again: the strip goes and the window is as it was.
    holder().deviceManager.restartLastAudioDevice();
    ASSERT_NE (holder().deviceManager.getCurrentAudioDevice(), nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return findShowingLabelWith (*window, "No audio device") == nullptr; }));
    EXPECT_EQ (window->getHeight(), heightWithDevice);
}

TEST_F (StandaloneGui, AFailedSaveShowsInAStripNamingTheFileAndTheReasonUntilTheFileIsSavedAgain)
{
    auto* editor = window->getEditor();
    ASSERT_NE (editor, nullptr);
    const auto editorSize = editor->getBounds().getSmallestIntegerContainer().withZeroOrigin();
    const int heightBefore = window->getHeight();
    const auto file = sandbox.root.getChildFile ("Settings/ZaplingStandalone.xml");
    EXPECT_FALSE (window->getSaveFailureNotice().isVisible());

    // Told twice (a save every second on a full disk): one strip, naming the file and the reason.
    for (int i = 0; i < 2; ++i)
        orbel::SaveFailures::told (file, juce::Result::fail ("No space left on device"));

    juce::Label* notice = findShowingLabelWith (*window, "No space left on device");
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice, &window->getSaveFailureNotice());
    EXPECT_EQ (notice->getText(), "Could not save " + file.getFullPathName() + ": No space left on device");
    EXPECT_LE (notice->getBoundsInParent().getBottom(), editor->getBoundsInParent().getY());
    EXPECT_EQ (editor->getBounds().getSmallestIntegerContainer().withZeroOrigin(), editorSize);
    EXPECT_EQ (window->getHeight(), heightBefore + notice->getHeight());

    // With the no-device strip as well, the two stand one under the other.
    holder().deviceManager.closeAudioDevice();
    ASSERT_TRUE (pumpUntil ([&] { return window->getNoDeviceNotice().isShowing(); }));
    EXPECT_EQ (window->getNoDeviceNotice().getBottom(), notice->getY());
    EXPECT_LE (notice->getBottom(), editor->getBoundsInParent().getY());
    shoot (*window, 1.0f, "standalone-save-failed.png");
    holder().deviceManager.restartLastAudioDevice();
    ASSERT_TRUE (pumpUntil ([&] { return ! window->getNoDeviceNotice().isVisible(); }));

    // Saved again: the strip goes and the window is as it was.
    orbel::SaveFailures::told (file, juce::Result::ok());
    EXPECT_FALSE (notice->isVisible());
    EXPECT_EQ (window->getHeight(), heightBefore);
}

TEST_F (StandaloneGui, KeyAPlaysIntoTheOutputAndFocusLossEndsTheNote)
{
    auto* pluginWindow = findChild<ZaplingPluginWindow> (*window);
    ASSERT_NE (pluginWindow, nullptr);
    auto* strip = pluginWindow->keyboardStrip.get();
    ASSERT_NE (strip, nullptr);

    // The strip runs along the bottom, below the 750 x 452 panel.
    const int k = processor().keyboardHeight;
    EXPECT_TRUE (strip->isVisible());
    EXPECT_EQ (pluginWindow->getHeight(), 452 + k);
    EXPECT_EQ (strip->getBounds(), juce::Rectangle<int> (0, 452 - 2, 750, k));

    // The notes the computer keys play (C4 to E5) are in view.
    for (int note : { 72, 88 })
    {
        EXPECT_GE (strip->getKeyStartPosition (note), 0.0f) << note;
        EXPECT_LE (strip->getKeyStartPosition (note) + strip->getKeyWidth(), (float) strip->getWidth()) << note;
    }

    bool aIsDown = false;
    strip->isKeyDown = [&aIsDown] (const juce::KeyPress& key) { return aIsDown && key.getKeyCode() == 'a'; };
    strip->grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return strip->hasKeyboardFocus (false); }));
    EXPECT_LT (peakOver (200), kSilentPeak);

    aIsDown = true;
    EXPECT_TRUE (strip->keyStateChanged (true));
    EXPECT_TRUE (processor().keyboardState.isNoteOn (1, 72));
    EXPECT_GT (peakOver (300), kSoundingPeak);

    // The focus goes elsewhere while the key is still down: the note ends and its release fades.
    strip->giveAwayKeyboardFocus();
    EXPECT_FALSE (processor().keyboardState.isNoteOn (1, 72));
    EXPECT_TRUE (pumpUntil ([&] { return peakOver (100) < kSilentPeak; }, 10000));
}

/** A press and a release of the left button at `where` (in the component's own coordinates),
    through the window's peer as the X server delivers them. */
void clickThroughPeer (juce::Component& component, juce::Point<int> where)
{
    auto* peer = component.getPeer();
    ASSERT_NE (peer, nullptr);
    const auto inPeer = peer->getComponent().getLocalPoint (&component, where).toFloat();
    const auto now = juce::Time::currentTimeMillis();
    const auto source = juce::MouseInputSource::InputSourceType::mouse;
    peer->handleMouseEvent (source, inPeer, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier),
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, now);
    peer->handleMouseEvent (source, inPeer, {}, juce::MouseInputSource::defaultPressure,
                            juce::MouseInputSource::defaultOrientation, now + 1);
}

/** Every component that had the keyboard focus, in order, as the framework reports them. */
struct FocusLog : juce::FocusChangeListener
{
    FocusLog() { juce::Desktop::getInstance().addFocusChangeListener (this); }
    ~FocusLog() override { juce::Desktop::getInstance().removeFocusChangeListener (this); }
    void globalFocusChanged (juce::Component* focused) override { seen.push_back (focused); }

    std::vector<juce::Component*> seen;
};

/** Runs the messages posted so far, the framework's focus callback among them. */
void runPostedMessages()
{
    bool reached = false;
    juce::MessageManager::callAsync ([&reached] { reached = true; });
    ASSERT_TRUE (pumpUntil ([&] { return reached; }));
}

TEST_F (StandaloneGui, TheComputerKeysKeepPlayingThroughClicksInTheWindowWhileNoTextFieldHasTheFocus)
{
    auto* pluginWindow = findChild<ZaplingPluginWindow> (*window);
    ASSERT_NE (pluginWindow, nullptr);
    auto* strip = pluginWindow->keyboardStrip.get();
    ASSERT_NE (strip, nullptr);
    // The window becomes the active one: the framework gives the focus to the window itself,
    // which hands it on to the on-screen keyboard.
    {
        FocusLog log;
        ASSERT_TRUE (giveKeyboardFocus (*window));
        ASSERT_TRUE (pumpUntil ([&]
        {
            return std::find (log.seen.begin(), log.seen.end(), window.get()) != log.seen.end()
                   && strip->hasKeyboardFocus (false);
        }));
    }

    // A click on a knob (or the background) leaves the focus where it is: a note held on a
    // computer key keeps sounding through a drag.
    bool aIsDown = true;
    strip->isKeyDown = [&aIsDown] (const juce::KeyPress& key) { return aIsDown && key.getKeyCode() == 'a'; };
    EXPECT_TRUE (strip->keyStateChanged (true));
    auto& knob = pluginWindow->cutoffKnob;
    clickThroughPeer (knob, knob.getLocalBounds().getCentre());
    EXPECT_TRUE (strip->hasKeyboardFocus (false));
    clickThroughPeer (*pluginWindow, { 5, 200 });
    EXPECT_TRUE (strip->hasKeyboardFocus (false));
    runPostedMessages();
    EXPECT_TRUE (strip->hasKeyboardFocus (false));
    EXPECT_TRUE (processor().keyboardState.isNoteOn (1, 72));
    aIsDown = false;
    strip->keyStateChanged (false);

    // A value being typed keeps it until its field closes.
    knob.openValueEntry();
    ASSERT_NE (knob.editBubble, nullptr);
    auto& field = knob.editBubble->editor;
    ASSERT_TRUE (field.hasKeyboardFocus (false));
    runPostedMessages();
    EXPECT_TRUE (field.hasKeyboardFocus (false));
    knob.editBubble->setVisible (false);
    ASSERT_TRUE (pumpUntil ([&] { return strip->hasKeyboardFocus (false); }));

    // A button that takes the focus on its click hands it back.
    auto& options = pluginWindow->optionsButton;
    clickThroughPeer (options, options.getLocalBounds().getCentre());
    ASSERT_TRUE (pumpUntil ([&] { return strip->hasKeyboardFocus (false); }));
    juce::PopupMenu::dismissAllActiveMenus();
    ASSERT_TRUE (pumpUntil ([&] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0
                                         && window->isActiveWindow() && strip->hasKeyboardFocus (false); }));
}

//==============================================================================
// The standalone-only options items, as the plug-in window's options menu uses them.
TEST (StandaloneMenu, MidiChannelItemsTickTheChannelAndAChoiceIsKept)
{
    UserFolderSandbox sandbox;
    orbel::GlobalSettings ("Zapling", "Vantrel").setMakerInt (orbel::GlobalSettings::notificationsKey, 0, true);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
    ZaplingAudioProcessor processor;
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    ASSERT_TRUE (Holder::isStandalone (processor));

    for (int current : { -1, 5 })
    {
        juce::PopupMenu submenu;
        Holder::addMidiChannelItems (submenu, current, [&processor] (int channel) { processor.chooseMidiChannel (channel); });

        juce::StringArray texts, ticked;
        int separators = 0;

        for (juce::PopupMenu::MenuItemIterator it (submenu); it.next();)
        {
            auto& item = it.getItem();

            if (item.isSeparator)
            {
                ++separators;
                continue;
            }

            texts.add (item.text);

            if (item.isTicked)
                ticked.add (item.text);
        }

        EXPECT_EQ (texts.joinIntoString (" "), "All 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16");
        EXPECT_EQ (separators, 1);
        EXPECT_EQ (ticked, juce::StringArray (current == -1 ? "All" : juce::String (current)));
    }

    // Choosing "7" sets the channel and saves it; "All" goes back to every channel.
    juce::PopupMenu submenu;
    Holder::addMidiChannelItems (submenu, -1, [&processor] (int channel) { processor.chooseMidiChannel (channel); });

    auto choose = [&submenu] (const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (submenu); it.next();)
            if (it.getItem().text == text && it.getItem().action)
                it.getItem().action();
    };

    choose ("7");
    EXPECT_EQ (processor.midiChannel.load(), 7);
    EXPECT_EQ (orbel::GlobalSettings ("Zapling", "Vantrel").readProcessorValues (true).midiChannel, 7);
    choose ("All");
    EXPECT_EQ (processor.midiChannel.load(), -1);
    EXPECT_EQ (orbel::GlobalSettings ("Zapling", "Vantrel").readProcessorValues (true).midiChannel, -1);

    // A value from elsewhere outside 1..16 counts as every channel.
    processor.chooseMidiChannel (17);
    EXPECT_EQ (processor.midiChannel.load(), -1);
}

TEST_F (StandaloneGui, TheKeyboardLooksAtItsNotesOnTheWindowsTicks)
{
    auto* pluginWindow = findChild<ZaplingPluginWindow> (*window);
    ASSERT_NE (pluginWindow, nullptr);
    ASSERT_NE (pluginWindow->keyboardStrip, nullptr);

    // One period on the windows' clock serves the synchronisation, the keyboard and the painting:
    // an idle window wakes the program once per tick.
    EXPECT_EQ (pluginWindow->keyboardStrip->getDisplayRefreshPeriod(), processor().guiSyncPeriodMs);
    EXPECT_TRUE (pluginWindow->isSynchronising());
    EXPECT_EQ (orbel::WindowClock::getInstance().getNumPeriods(), 1);
}
} // namespace
