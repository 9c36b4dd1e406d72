#include "EditorTestSupport.h"

#include "core/DesktopTrash.h"
#include "core/OrbelParameter.h"
#include "core/PathBytes.h"
#include "core/PresetFiles.h"
#include "kit/LinkLauncher.h"
#include "kit/OrbelKnob.h"
#include "tests/TestEnvironment.h"
#include "tests/Watchdog.h"
#include "tests/core/ScopedTmpfs.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

// The top bar of the window: its layout, the links and options menus walked without showing them,
// and the preset and news actions, in a private user folder.

using namespace zapling::test;
using Parameter = ZaplingAudioProcessor::OrbelParameter;

namespace
{
/** A menu as text: "name" ("*" ticked, "(off)" disabled), "name:[...]" for sub-menus, "---". */
juce::String describe (const juce::PopupMenu& menu)
{
    juce::StringArray items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator)
            items.add ("---");
        else if (item.subMenu != nullptr)
            items.add (item.text + ":[" + describe (*item.subMenu) + "]");
        else
            items.add (item.text + (item.isTicked ? "*" : "") + (item.isEnabled ? "" : "(off)"));
    }

    return items.joinIntoString (" ");
}

/** The item reached through the sub-menus named by a path such as "Display/Brightness/+30%". */
const juce::PopupMenu::Item* findItem (const juce::PopupMenu& menu, const juce::String& path)
{
    const auto first = path.upToFirstOccurrenceOf ("/", false, false);
    const auto rest = path.fromFirstOccurrenceOf ("/", false, false);

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        if (item.isSeparator || item.text != first)
            continue;

        if (rest.isEmpty())
            return &item;

        if (item.subMenu != nullptr)
            return findItem (*item.subMenu, rest);
    }

    return nullptr;
}

void makeLink (const juce::File& link, const juce::File& target)
{
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
}

/** The attribute names of a settings file, in the order the file holds them. */
juce::StringArray attributeNames (const juce::File& file)
{
    juce::StringArray names;

    if (auto xml = juce::parseXML (file))
        for (int i = 0; i < xml->getNumAttributes(); ++i)
            names.add (xml->getAttributeName (i));

    return names;
}

/** Windows that find the skin's pictures ready, each in a user folder of its own. */
struct TopBarTest : SkinReadyEditorFixture
{
    void open()
    {
        processor = makeProcessor();
        editor = openEditor (*processor);
        window = editor->window.get();
        window->failureReporter = [this] (const juce::String& title, const juce::String& message)
        {
            failures.add (title + ": " + message);
        };
    }

    void TearDown() override
    {
        if (editor != nullptr)
            closeEditor (*processor, editor);
    }

    juce::File presetsFolder() const { return orbel::GlobalSettings ("Zapling", "Vantrel").getPresetsFolder(); }

    /** Saves the current sound as a preset under the presets folder. */
    juce::File savePreset (const juce::String& relativePath)
    {
        const auto file = presetsFolder().getChildFile (relativePath);
        EXPECT_EQ (processor->savePresetFile (file.getFullPathName()), juce::String());
        return file;
    }

    float value (int index) const { return processor->parameters[(size_t) index]->getValue(); }
    void setValue (int index, float v) { processor->parameters[(size_t) index]->setValueNotifyingHost (v); }

    std::unique_ptr<ZaplingAudioProcessor> processor;
    std::unique_ptr<ZaplingProcessorEditor> editor;
    ZaplingPluginWindow* window = nullptr;
    juce::StringArray failures;
};

struct LaunchRecorder
{
    std::vector<juce::StringArray> launches;
    orbel::LinkLauncher::ScopedLaunchFunction scope { [this] (const juce::StringArray& a)
                                                      {
                                                          launches.push_back (a);
                                                          return true;
                                                      } };
};
} // namespace

//==============================================================================
TEST_F (TopBarTest, EveryControlSitsWhereTheLayoutPutsItAndASecondBuildChangesNothing)
{
    open();
    auto& w = *window;

    struct Expected
    {
        const char* what;
        juce::Component* component;
        juce::Rectangle<int> bounds;
        const char* title;
    };

    const Expected table[] = {
        { "logo button", &w.logoButton, { 0, 0, 150, 46 }, "" },
        { "preset frame", &w.presetFrame, { 253, 9, 322, 29 }, "" },
        { "previous", &w.prevPresetButton, { 255, 10, 21, 12 }, "Prev Preset" },
        { "next", &w.nextPresetButton, { 255, 24, 21, 12 }, "Next Preset" },
        { "browser", &w.presetBrowser, { 276, 10, 202, 25 }, "Preset Box" },
        { "save", &w.savePresetButton, { 479, 10, 25, 25 }, "Save Preset" },
        { "delete", &w.deletePresetButton, { 511, 10, 25, 25 }, "Delete Preset" },
        { "randomizer", &w.randomizerButton, { 543, 10, 25, 25 }, "Randomizer" },
        { "right frame", &w.rightFrame, { 650, 9, 92, 29 }, "" },
        { "notifications", &w.notificationsButton, { 655, 13, 20, 20 }, "Notifications" },
        { "badge", &w.notificationBadge, { 667, 10, 11, 16 }, "" },
        { "options", &w.optionsButton, { 685, 13, 20, 20 }, "Options" },
        { "bypass", &w.bypassButton, { 715, 13, 20, 20 }, "Bypass" },
        { "stepper power", &w.stepperToggle, { 202, 12, 35, 20 }, "" },
    };

    for (int pass = 0; pass < 2; ++pass)
    {
        for (const auto& row : table)
        {
            SCOPED_TRACE (juce::String (row.what) + ", build " + juce::String (pass + 1));
            EXPECT_EQ (row.component->getParentComponent(), &w);
            EXPECT_TRUE (row.component->isVisible());
            EXPECT_EQ (row.component->getBounds(), row.bounds);
            if (*row.title != 0)
            {
                EXPECT_EQ (row.component->getTitle(), row.title);
            }
        }

        // The preset actions stay inside the preset frame.
        EXPECT_LE (w.randomizerButton.getRight(), w.presetFrame.getRight());

        // Frames: dark fill, near-black inner outline, faint outer lip.
        for (auto* frame : { &w.presetFrame, &w.rightFrame })
        {
            EXPECT_EQ (frame->fillColour, juce::Colour (0xff232323));
            EXPECT_EQ (frame->innerOutlineColour, juce::Colour (0xff0a0a0b));
            EXPECT_EQ (frame->outerOutlineColour, juce::Colour (0xff333535).withAlpha (0.7f));
        }

        // Bypass is the first parameter switch, once, and is kept out of the locks.
        ASSERT_FALSE (w.parameterButtonList.isEmpty());
        EXPECT_EQ (w.parameterButtonList.getFirst(), &w.bypassButton);
        EXPECT_EQ (std::count (w.parameterButtonList.begin(), w.parameterButtonList.end(), &w.bypassButton), 1);
        EXPECT_EQ (w.bypassButton.parameter, processor->parameters[Parameter::Bypass]);
        EXPECT_FALSE (w.bypassButton.lockable);
        EXPECT_TRUE (w.bypassButton.locked);
        EXPECT_FALSE (w.bypassButton.lockIcon.isVisible());
        w.bypassButton.buildContextMenu();
        EXPECT_EQ (w.bypassButton.contextMenu.getNumItems(), 0);

        // The links menu: the web site, a separator, five more.
        EXPECT_EQ (describe (w.linksMenu), "www.vantrel.com --- Join the chat Photos Posts Community page Video channel");

        // The news panel hangs from the bell.
        w.notificationWindow.show (1);
        EXPECT_EQ (w.notificationWindow.getPanelBounds().getPosition(), juce::Point<int> (674 - 300, 16 + 24));
        w.notificationWindow.setVisible (false);

        w.graphicsUpdatedCallback(); // as after a re-tint
    }
}

TEST_F (TopBarTest, ButtonsShowTheirPicturesAndBypassShowsPlayingWhileOff)
{
    open();
    auto& w = *window;

    const std::pair<orbel::OrbelButton*, const char*> pictures[] = {
        { &w.prevPresetButton, "prev_off_2x.png" },     { &w.nextPresetButton, "next_off_2x.png" },
        { &w.savePresetButton, "save_off_2x.png" },     { &w.deletePresetButton, "delete_off_2x.png" },
        { &w.randomizerButton, "random_off_2x.png" },   { &w.notificationsButton, "bell_off_2x.png" },
        { &w.optionsButton, "more_off_2x.png" },        { &w.bypassButton, "bypass_on_2x.png" },
    };

    for (const auto& [button, file] : pictures)
    {
        SCOPED_TRACE (file);
        const auto expected = decodeEmbedded (file);
        EXPECT_EQ (button->getNormalImage().getBounds(), expected.getBounds());
        EXPECT_EQ (button->imageScaleDivisor, 2);
        EXPECT_EQ (button->getNormalImage().getPixelAt (expected.getWidth() / 2, expected.getHeight() / 2),
                   expected.getPixelAt (expected.getWidth() / 2, expected.getHeight() / 2));
    }

    const auto bypassed = decodeEmbedded ("bypass_off_2x.png");
    EXPECT_EQ (w.bypassButton.getDownImage().getPixelAt (20, 20), bypassed.getPixelAt (20, 20));
    EXPECT_FALSE (w.bypassButton.getToggleState());
    setValue (Parameter::Bypass, 1.0f);
    w.bypassButton.updateFromParameter();
    EXPECT_TRUE (w.bypassButton.getToggleState());
}

TEST_F (TopBarTest, TheLogoOpensTheLinksMenuAndEachLinkGoesThroughTheLauncher)
{
    open();
    LaunchRecorder recorder;

    for (juce::PopupMenu::MenuItemIterator it (window->linksMenu); it.next();)
        if (it.getItem().action)
            it.getItem().action();

    ASSERT_EQ (recorder.launches.size(), 6u);
    EXPECT_EQ (recorder.launches[0], (juce::StringArray { "xdg-open", "https://www.vantrel.com" }));

    for (const auto& launch : recorder.launches)
        EXPECT_TRUE (orbel::LinkLauncher::isSafeWebLink (launch[1])) << launch[1];

    // The web-page item reads its address from the maker store and refuses a hostile one.
    orbel::GlobalSettings settings ("Zapling", "Vantrel");
    settings.setMakerString (orbel::PluginNotifications::webSiteKey, "https://x.example/\"; rm -rf ~", true);
    recorder.launches.clear();
    window->onWebPageSelected();
    EXPECT_TRUE (recorder.launches.empty());

    settings.setMakerString (orbel::PluginNotifications::webSiteKey, "https://vantrel.example/page", true);
    window->onWebPageSelected();
    EXPECT_EQ (recorder.launches, (std::vector<juce::StringArray> { { "xdg-open", "https://vantrel.example/page" } }));
}

//==============================================================================
namespace
{
juce::String numbers (int from, int to, int ticked)
{
    juce::StringArray items;
    for (int n = from; n <= to; ++n)
        items.add (juce::String (n) + (n == ticked ? "*" : ""));
    return items.joinIntoString (" ");
}

juce::String skinSteps()
{
    return "-30% -25% -20% -15% -10% -5% 0%* +5% +10% +15% +20% +25% +30%";
}

/** Every voice of the processor agrees on a value. */
template <typename Get>
bool everyVoice (ZaplingAudioProcessor& processor, Get&& get)
{
    for (int v = 0; v < processor.synth->getNumVoices(); ++v)
        if (! get (*static_cast<VantrelOrbel::OscillatorVoice2*> (processor.synth->getVoiceUnlocked (v))))
            return false;
    return processor.synth->getNumVoices() == ZaplingAudioProcessor::kNumVoices;
}
} // namespace

TEST_F (TopBarTest, TheOptionsMenuHoldsEveryItemTickedFromTheCurrentSettings)
{
    open();
    window->initMorePopupMenu();

    const auto expected = "Global Settings:[Volume Boost:[No Boost* --- +3 dB +6 dB +9 dB +12 dB] "
                          "Load Custom Waves With Presets*] --- "
                          "Sequencer Steps:[" + numbers (1, 8, 8) + "] "
                          "Pitch Bend Range:[Up:[" + numbers (0, 12, 2) + "] Down:[" + numbers (0, 12, 2) + "]] "
                          "Velocity:[Enabled* --- Soft Linear* Hard] "
                          "LFO Range:[Normal* Extended] --- "
                          "Preset Clipboard:[Copy Preset Paste Preset] --- "
                          "Show Notifications Left-Handed Mouse --- Accelerate Graphics "
                          "Display:[Brightness:[" + skinSteps() + "] Contrast:[" + skinSteps() + "] --- Reset] "
                          "Window Size:[75% 100%* 125%] --- Visit Web Page About";
    EXPECT_EQ (describe (window->optionsMenu), expected) << "two separators in a row show as one";

    // The settings icon of the global settings; no standalone items in a plug-in.
    ASSERT_NE (findItem (window->optionsMenu, "Global Settings"), nullptr);
    EXPECT_NE (findItem (window->optionsMenu, "Global Settings")->image, nullptr);

    // Values set by hand: a brightness off the steps ticks nothing; scales tick by their bands.
    struct ScaleCase
    {
        double scale;
        const char* ticked;
    };

    for (const auto& c : { ScaleCase { 0.5, "75%" }, ScaleCase { 0.7493, "75%" }, ScaleCase { 0.99, "100%" },
                           ScaleCase { 1.01, "100%" }, ScaleCase { 1.0101, "125%" }, ScaleCase { 2.0, "125%" } })
    {
        processor->windowScale = c.scale;
        window->initMorePopupMenu();
        const auto* size = findItem (window->optionsMenu, "Window Size");
        ASSERT_NE (size, nullptr);
        EXPECT_EQ (describe (*size->subMenu), juce::String ("75% 100% 125%").replace (c.ticked, juce::String (c.ticked) + "*"))
            << c.scale;
    }

    processor->brightness = 0.12f;
    window->initMorePopupMenu();
    EXPECT_EQ (describe (*findItem (window->optionsMenu, "Display/Brightness")->subMenu), skinSteps().replace ("0%*", "0%"));
}

TEST_F (TopBarTest, EachOptionDoesWhatItsItemSaysAndIsTickedTheNextTimeTheMenuOpens)
{
    open();
    auto choose = [this] (const juce::String& path)
    {
        window->initMorePopupMenu(); // as before every showing
        const auto* item = findItem (window->optionsMenu, path);
        ASSERT_NE (item, nullptr) << path;
        ASSERT_TRUE (item->isEnabled) << path;
        ASSERT_TRUE (item->action != nullptr) << path;
        item->action();
    };
    auto ticked = [this] (const juce::String& path)
    {
        window->initMorePopupMenu();
        const auto* item = findItem (window->optionsMenu, path);
        return item != nullptr && item->isTicked;
    };
    orbel::GlobalSettings settings ("Zapling", "Vantrel");
    auto product = [&] { return juce::parseXML (settings.getProductSettingsFile()); };

    choose ("Global Settings/Volume Boost/+9 dB");
    EXPECT_EQ (processor->gainBoost.load(), 3);
    EXPECT_EQ (product()->getIntAttribute ("GainBoost"), 3);
    EXPECT_TRUE (ticked ("Global Settings/Volume Boost/+9 dB"));

    choose ("Global Settings/Load Custom Waves With Presets");
    EXPECT_FALSE (processor->updateCustomWaves);
    EXPECT_EQ (product()->getIntAttribute ("UpdateCustomWaves", -1), 0);

    choose ("Sequencer Steps/3");
    EXPECT_EQ (processor->arpSteps, 3);
    EXPECT_TRUE (everyVoice (*processor, [] (auto& v) { return v.stepCount.load() == 3; }));
    EXPECT_TRUE (ticked ("Sequencer Steps/3"));
    EXPECT_FALSE (ticked ("Sequencer Steps/8"));

    choose ("Pitch Bend Range/Up/7");
    choose ("Pitch Bend Range/Down/12");
    EXPECT_EQ (processor->pitchBendUp, 7);
    EXPECT_EQ (processor->pitchBendDown, 12);
    EXPECT_TRUE (everyVoice (*processor, [] (auto& v) { return v.bendUpRange.load() == 7 && v.bendDownRange.load() == 12; }));
    EXPECT_TRUE (ticked ("Pitch Bend Range/Up/7"));

    choose ("Velocity/Soft");
    EXPECT_EQ (processor->velocityCurve, 2);
    EXPECT_TRUE (everyVoice (*processor, [] (auto& v) { return v.velocityCurve.load() == 2; }));
    choose ("Velocity/Enabled");
    EXPECT_FALSE (processor->velocityOn);
    EXPECT_TRUE (everyVoice (*processor, [] (auto& v) { return ! v.velocitySensitive.load(); }));
    window->initMorePopupMenu();
    EXPECT_EQ (describe (*findItem (window->optionsMenu, "Velocity")->subMenu), "Disabled --- Soft*(off) Linear(off) Hard(off)")
        << "curves are kept but cannot be chosen while velocity is off";
    choose ("Velocity/Disabled");
    EXPECT_TRUE (processor->velocityOn);

    // The LFO rate is worked out again for the new range.
    setValue (Parameter::LFOSync, 0.0f);
    setValue (Parameter::LFORate, 1.0f);
    const auto normalTop = processor->globalLfo.getRate();
    choose ("LFO Range/Extended");
    EXPECT_TRUE (processor->lfoRangeExtended.load());
    EXPECT_GT (processor->globalLfo.getRate(), normalTop * 10.0f);
    choose ("LFO Range/Normal");
    EXPECT_FLOAT_EQ (processor->globalLfo.getRate(), normalTop);

    // Maker-wide settings, under the keys the settings store reads.
    auto maker = [&] { return juce::parseXML (settings.getMakerSettingsFile()); };
    ASSERT_FALSE (ticked ("Show Notifications")); // the fixture switched them off
    choose ("Show Notifications");
    EXPECT_EQ (maker()->getIntAttribute ("VL-pn1", -1), 1);
    EXPECT_TRUE (ticked ("Show Notifications"));

    choose ("Left-Handed Mouse");
    EXPECT_TRUE (processor->leftHandedMouse);
    EXPECT_EQ (maker()->getIntAttribute ("VL-LHMouse", -1), 1);
    for (auto* button : window->parameterButtonList)
        EXPECT_TRUE (button->leftHanded);
    for (auto* knob : window->knobList)
        EXPECT_TRUE (knob->leftHanded);
    EXPECT_TRUE (window->stepperToggle.leftHanded);
    window->graphicsUpdatedCallback();
    EXPECT_TRUE (window->bypassButton.leftHanded) << "a rebuild keeps the handedness";
    EXPECT_TRUE (settings.readProcessorValues (false).leftHandedMouse);

    choose ("Accelerate Graphics");
    EXPECT_TRUE (processor->accelerateGui);
    EXPECT_EQ (maker()->getIntAttribute ("VL-AccelerateGUI", -1), 1);
    // The menu copies the stored flag in when it is built.
    settings.loadMakerSettings (true);
    settings.setMakerInt ("VL-AccelerateGUI", 0, true);
    EXPECT_FALSE (ticked ("Accelerate Graphics"));
    EXPECT_FALSE (processor->accelerateGui);
    // A key written by another product meanwhile survives the toggles.
    settings.setMakerString ("VL-Other", "kept", true);
    choose ("Left-Handed Mouse");
    EXPECT_EQ (maker()->getStringAttribute ("VL-Other"), "kept");
    EXPECT_EQ (maker()->getIntAttribute ("VL-LHMouse", -1), 0);

    // Window sizes: the editor is resized and the scale saved.
    choose ("Window Size/75%");
    EXPECT_EQ (editor->getBounds().getWidth(), 562);
    EXPECT_EQ (editor->getBounds().getHeight(), (int) (452 * 0.75));
    EXPECT_NEAR (processor->windowScale, 0.75, 0.001);
    EXPECT_NEAR (product()->getDoubleAttribute ("WindowSize"), 0.75, 0.001);
    EXPECT_TRUE (ticked ("Window Size/75%"));
    choose ("Window Size/125%");
    EXPECT_EQ (editor->getWidth(), 937);
    EXPECT_EQ (editor->getHeight(), (int) (452 * 1.25));
    EXPECT_TRUE (ticked ("Window Size/125%"));
    choose ("Window Size/100%");
    EXPECT_EQ (editor->getWidth(), 750);

    // The about box, shown over the window.
    choose ("About");
    EXPECT_TRUE (window->aboutBox.isVisible());
}

TEST_F (TopBarTest, ASettingsSaveThatFailsIsShownInTheWindowOnceNamingTheFileAndTheReason)
{
    open();
    const auto file = orbel::GlobalSettings ("Zapling", "Vantrel").getProductSettingsFile();
    ASSERT_TRUE (processor->saveProductSettings());
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);
    const auto before = file.loadFileAsString();

    // Chosen twice: the second failure of the same file is not shown again.
    for (const auto* path : { "Global Settings/Volume Boost/+9 dB", "Global Settings/Volume Boost/+12 dB" })
    {
        window->initMorePopupMenu();
        const auto* item = findItem (window->optionsMenu, path);
        ASSERT_NE (item, nullptr);
        item->action();
    }

    ASSERT_EQ (failures.size(), 1) << failures.joinIntoString ("\n");
    EXPECT_EQ (failures[0], "Could Not Save Settings: Could not save " + file.getFullPathName() + ": the file is read-only");
    EXPECT_EQ (file.loadFileAsString(), before);

    // Once the file can be written, a save works and a later failure is shown again.
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0644), 0);
    EXPECT_TRUE (processor->saveProductSettings());
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0444), 0);
    EXPECT_FALSE (processor->saveProductSettings());
    EXPECT_EQ (failures.size(), 2);
    ::chmod (file.getFullPathName().toRawUTF8(), 0644);
    processor->saveProductSettings();
}

TEST_F (TopBarTest, ProductSettingsAreWrittenAsTheSixPluginKeysInOrderInOneSave)
{
    open();
    orbel::GlobalSettings settings ("Zapling", "Vantrel");
    settings.getProductSettingsFile().deleteFile();

    window->initMorePopupMenu();
    findItem (window->optionsMenu, "Global Settings/Volume Boost/+3 dB")->action();

    EXPECT_EQ (attributeNames (settings.getProductSettingsFile()),
               (juce::StringArray { "WindowSize", "GainBoost", "UpdateCustomWaves", "HelpTourDone", "Brightness", "Contrast" }))
        << "the MIDI channel only in a standalone build";
}

TEST_F (TopBarTest, ABrightnessStepShowsTheOverlayThenABrighterSkinAndResetGoesBack)
{
    Watchdog watchdog (120);
    open();
    orbel::GlobalSettings settings ("Zapling", "Vantrel");
    const auto untinted = window->background.getImage().getPixelAt (700, 400);

    window->initMorePopupMenu();
    findItem (window->optionsMenu, "Display/Brightness/+30%")->action();
    EXPECT_TRUE (window->isWaitingForSkin());
    EXPECT_TRUE (window->loadingOverlay.isVisible());
    EXPECT_FLOAT_EQ (processor->brightness, 0.3f);
    EXPECT_NEAR (juce::parseXML (settings.getProductSettingsFile())->getDoubleAttribute ("Brightness"), 0.3, 1e-6);

    ASSERT_TRUE (pumpUntil ([&] { return ! window->isWaitingForSkin(); }, 60000));
    EXPECT_FALSE (window->loadingOverlay.isVisible());
    const auto brighter = window->background.getImage().getPixelAt (700, 400);
    EXPECT_GT (brighter.getBrightness(), untinted.getBrightness());

    // The top bar was rebuilt, not doubled.
    EXPECT_EQ (window->parameterButtonList.indexOf (&window->bypassButton), 0);
    EXPECT_EQ (describe (window->linksMenu).upToFirstOccurrenceOf (" ---", false, false), "www.vantrel.com");

    window->initMorePopupMenu();
    EXPECT_TRUE (findItem (window->optionsMenu, "Display/Brightness/+30%")->isTicked);
    findItem (window->optionsMenu, "Display/Reset")->action();
    EXPECT_EQ (processor->brightness, 0.0f);
    EXPECT_EQ (processor->contrast, 0.0f);
    ASSERT_TRUE (pumpUntil ([&] { return ! window->isWaitingForSkin(); }, 60000));
    EXPECT_EQ (window->background.getImage().getPixelAt (700, 400), untinted);
    EXPECT_EQ (juce::parseXML (settings.getProductSettingsFile())->getDoubleAttribute ("Brightness", -1.0), 0.0);
}

//==============================================================================
namespace
{
/** Presets in the user folder with a Cutoff of their own: nested folders, the Init preset, a file
    that is no preset, a link back up (a loop) and a link to a folder outside. */
struct PresetFolderTest : TopBarTest
{
    void makePresets()
    {
        const std::pair<const char*, float> presets[] = {
            { "Bass/Deep/Sub.vlp", 0.1f }, { "Bass/Round.vlp", 0.2f }, { "Init.vlp", 0.5f }, { "Lead.vlp", 0.3f },
        };

        for (const auto& [path, cutoff] : presets)
        {
            setValue (Parameter::Cutoff, cutoff);
            setValue (Parameter::Resonance, 0.1f);
            files.add (savePreset (path).getFullPathName());
        }

        presetsFolder().getChildFile ("notes.txt").replaceWithText ("no preset");
        makeLink (presetsFolder().getChildFile ("Bass/Deep/up"), presetsFolder());

        outside = sandbox.root.getChildFile ("elsewhere/Shared");
        outside.createDirectory();
        setValue (Parameter::Cutoff, 0.9f);
        EXPECT_EQ (processor->savePresetFile (outside.getChildFile ("Far.vlp").getFullPathName()), juce::String());
        makeLink (presetsFolder().getChildFile ("Shared"), outside);
    }

    juce::StringArray files;
    juce::File outside;
};
} // namespace

TEST_F (PresetFolderTest, TheBrowserWalksTheFolderAndLoadsPresetsKeepingBypassAndLockedParameters)
{
    Watchdog watchdog (120);
    open();
    makePresets();
    auto& browser = window->presetBrowser;
    browser.rebuildPresetMenu (false);

    // Depth first: a folder's sub-folders, then its files; the loop is left out, the link followed.
    const juce::StringArray expectedPaths { files[0], files[1], outside.getChildFile ("Far.vlp").getFullPathName(),
                                            files[2], files[3] };
    EXPECT_EQ (browser.getPaths(), expectedPaths);
    EXPECT_EQ (browser.getNextId(), 6);

    setValue (Parameter::Bypass, 1.0f);
    setValue (Parameter::Resonance, 0.77f);
    processor->lockedParameters.add ("Resonance");

    auto step = [&] (orbel::OrbelButton& button, int expectedId, const char* name, float cutoff)
    {
        SCOPED_TRACE (name);
        button.onClick();
        EXPECT_EQ (browser.getSelectedId(), expectedId);
        // The browser announces the choice; the window loads it.
        ASSERT_TRUE (pumpUntil ([&] { return processor->presetPath == expectedPaths[expectedId - 1]; }, 10000));
        EXPECT_EQ (browser.getLabelText(), name);
        EXPECT_NEAR (value (Parameter::Cutoff), cutoff, 1e-4);
        EXPECT_EQ (value (Parameter::Bypass), 1.0f);
        EXPECT_NEAR (value (Parameter::Resonance), 0.77f, 1e-6);
    };

    step (window->nextPresetButton, 1, "Sub", 0.1f);
    step (window->prevPresetButton, 5, "Lead", 0.3f);
    step (window->nextPresetButton, 1, "Sub", 0.1f);
    step (window->nextPresetButton, 2, "Round", 0.2f);

    // A pick from the menu loads too (Init selects its own item by path).
    browser.menuItemChosen (4);
    ASSERT_TRUE (pumpUntil ([&] { return processor->presetPath == files[2]; }, 10000));
    EXPECT_NEAR (value (Parameter::Cutoff), 0.5f, 1e-4);
}

TEST_F (PresetFolderTest, ASavedPresetLoadsBackAndIsSelectedAndAFailedSaveIsShown)
{
    open();
    makePresets();
    auto& browser = window->presetBrowser;

    // No preset selected: the dialog starts in the user folder, made for it, with no name.
    ASSERT_FALSE (presetsFolder().getChildFile ("User").exists());
    browser.setPreset ("Init", false, true);
    const auto start = window->getInitialSaveFile();
    EXPECT_EQ (start, presetsFolder().getChildFile ("User"));
    EXPECT_TRUE (start.isDirectory());
    // A preset: the dialog starts at it, unless it is a factory preset.
    browser.setPreset (files[3], false, true);
    EXPECT_EQ (window->getInitialSaveFile(), juce::File (files[3]));
    const auto factory = savePreset ("Factory/Warm.vlp");
    browser.setPreset (factory.getFullPathName(), false, true);
    EXPECT_EQ (window->getInitialSaveFile(), presetsFolder().getChildFile ("User/Warm.vlp"));

    setValue (Parameter::Cutoff, 0.42f);
    const auto mine = presetsFolder().getChildFile ("User/My Sound.vlp");
    window->onSavePresetFileChosen (mine);
    EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString ("\n");
    ASSERT_TRUE (mine.existsAsFile());
    EXPECT_EQ (processor->presetPath, mine.getFullPathName());
    EXPECT_EQ (browser.getLabelText(), "My Sound");
    EXPECT_EQ (browser.getCurrentPresetPath(), mine.getFullPathName()) << "the menu was rebuilt with the new file";
    EXPECT_EQ (tickedItems (browser.getMenu()).joinIntoString (", "), "My Sound") << "the tick follows at once";

    setValue (Parameter::Cutoff, 0.0f);
    ASSERT_TRUE (processor->loadPresetFile (mine.getFullPathName()));
    EXPECT_NEAR (value (Parameter::Cutoff), 0.42f, 1e-4);

    // A path that cannot be written: reported, nothing else changes.
    const auto blocked = presetsFolder().getChildFile ("notes.txt/Bad.vlp");
    window->onSavePresetFileChosen (blocked);
    ASSERT_EQ (failures.size(), 1);
    EXPECT_EQ (failures[0], juce::String ("Could Not Save Preset: ") + PresetFiles::kSaveFailedMessage);
    EXPECT_EQ (processor->presetPath, mine.getFullPathName());
    EXPECT_EQ (browser.getLabelText(), "My Sound");

    // Saving over a preset of the folder replaces it (the dialog asked first).
    setValue (Parameter::Cutoff, 0.61f);
    window->onSavePresetFileChosen (juce::File (files[3]));
    EXPECT_EQ (failures.size(), 1);
    setValue (Parameter::Cutoff, 0.0f);
    ASSERT_TRUE (processor->loadPresetFile (files[3]));
    EXPECT_NEAR (value (Parameter::Cutoff), 0.61f, 1e-4);

    // Without an extension the preset still is a ".vlp" file.
    window->onSavePresetFileChosen (presetsFolder().getChildFile ("User/Plain"));
    EXPECT_TRUE (presetsFolder().getChildFile ("User/Plain.vlp").existsAsFile());
    EXPECT_EQ (browser.getLabelText(), "Plain");
    const auto plainPath = processor->presetPath;

    // Replacing an existing file is refused unless it is a preset of the folder: neither a file
    // outside it nor one reached through a link out of it is overwritten.
    const auto farFile = outside.getChildFile ("Far.vlp");
    const auto farBefore = farFile.loadFileAsString();
    const auto foreign = sandbox.root.getChildFile ("elsewhere/notes.vlp");
    foreign.replaceWithText ("someone else's");
    for (const auto& file : { farFile, presetsFolder().getChildFile ("Shared/Far.vlp"), foreign })
        window->onSavePresetFileChosen (file);
    EXPECT_EQ (failures.size(), 4);
    EXPECT_EQ (farFile.loadFileAsString(), farBefore);
    EXPECT_EQ (foreign.loadFileAsString(), "someone else's");
    EXPECT_EQ (processor->presetPath, plainPath);

    // A cancelled dialog does nothing.
    window->onSavePresetFileChosen (juce::File());
    EXPECT_EQ (failures.size(), 4);
    EXPECT_EQ (processor->presetPath, plainPath);
}

TEST_F (PresetFolderTest, OnAFullDiskASavedPresetKeepsItsOlderFileByteForByteAndTheWindowSaysSo)
{
    if (! ScopedTmpfs::isRoot())
        GTEST_SKIP() << "mounting a small disk needs root (CI runs as root)";

    open();
    ScopedTmpfs disk (presetsFolder().getChildFile ("User"), 64 * 1024);
    ASSERT_TRUE (disk.mounted());
    const auto preset = presetsFolder().getChildFile ("User/Mine.vlp");
    window->onSavePresetFileChosen (preset);
    ASSERT_TRUE (failures.isEmpty()) << failures.joinIntoString ("\n");
    const auto older = preset.loadFileAsString();
    ASSERT_TRUE (older.isNotEmpty());

    // Room for a part of the preset only.
    ASSERT_TRUE (disk.fillLeaving (4096));
    setValue (Parameter::Cutoff, 0.77f);
    window->onSavePresetFileChosen (preset);

    ASSERT_EQ (failures.size(), 1);
    EXPECT_EQ (failures[0], juce::String ("Could Not Save Preset: ") + PresetFiles::kSaveFailedMessage);
    EXPECT_EQ (preset.loadFileAsString(), older) << "the older preset was not kept byte for byte";
    EXPECT_EQ (preset.getParentDirectory().findChildFiles (juce::File::findFiles, false, ".*").size(), 0)
        << "a temporary file was left behind";
}

TEST_F (PresetFolderTest, ReplacingAnotherFileThanTheNameTypedIsAskedAboutFirst)
{
    open();
    makePresets();
    juce::StringArray questions;
    std::function<void (bool)> answer;
    window->questionAsker = [&] (const juce::String& title, const juce::String& message, std::function<void (bool)> a)
    {
        questions.add (title + ": " + message);
        answer = std::move (a);
    };

    setValue (Parameter::Cutoff, 0.2f);
    const auto keep = savePreset ("User/Keep.vlp");
    const auto kept = keep.loadFileAsString();

    struct Case
    {
        const char* typed;
        bool asked; // by the window; the dialog asked about the name typed when it existed
    };

    // The file written is Keep.vlp whatever extension, or case of it, was typed.
    const Case cases[] = { { "Keep", true }, { "Keep.VLP", true }, { "Keep.txt", true }, { "Keep.vlp", false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);
        const auto typed = presetsFolder().getChildFile ("User").getChildFile (c.typed);
        ASSERT_TRUE (keep.replaceWithText (kept));
        processor->presetPath = "before";
        setValue (Parameter::Cutoff, 0.7f);
        questions.clear();
        answer = nullptr;

        window->onSavePresetFileChosen (typed);

        if (! c.asked)
        {
            EXPECT_TRUE (questions.isEmpty());
            EXPECT_NE (keep.loadFileAsString(), kept);
            continue;
        }

        ASSERT_EQ (questions.size(), 1);
        EXPECT_EQ (questions[0], "Replace Preset: A preset of this name exists. Replace Keep.vlp?");
        EXPECT_EQ (keep.loadFileAsString(), kept) << "nothing written before the answer";

        answer (false);
        EXPECT_EQ (keep.loadFileAsString(), kept);
        EXPECT_EQ (processor->presetPath, "before");

        window->onSavePresetFileChosen (typed);
        ASSERT_EQ (questions.size(), 2);
        answer (true);
        EXPECT_NE (keep.loadFileAsString(), kept);
        EXPECT_EQ (processor->presetPath, keep.getFullPathName());
        EXPECT_EQ (window->presetBrowser.getLabelText(), "Keep");
        EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString ("\n");
    }

    // A name that is new after ".vlp" is added asks nothing.
    questions.clear();
    window->onSavePresetFileChosen (presetsFolder().getChildFile ("User/Fresh.VLP"));
    EXPECT_TRUE (questions.isEmpty());
    EXPECT_TRUE (presetsFolder().getChildFile ("User/Fresh.vlp").existsAsFile());
    // The answer of a window that is gone reaches nothing.
    window->onSavePresetFileChosen (presetsFolder().getChildFile ("User/Keep"));
    ASSERT_TRUE (answer != nullptr);
    closeEditor (*processor, editor);
    answer (true);
}

TEST_F (PresetFolderTest, ALinkInTheFolderThatLeadsNowhereNeverWritesOutsideIt)
{
    open();
    makePresets();
    const auto escape = presetsFolder().getChildFile ("Escape.vlp");
    const auto target = outside.getChildFile ("new.vlp");
    makeLink (escape, target);

    window->onSavePresetFileChosen (escape);
    ASSERT_EQ (failures.size(), 1);
    EXPECT_EQ (failures[0], juce::String ("Could Not Save Preset: ") + PresetFiles::kSaveFailedMessage);
    EXPECT_FALSE (target.exists());
    EXPECT_TRUE (escape.isSymbolicLink());

    // One that leads to a new preset inside the folder writes it there.
    const auto alias = presetsFolder().getChildFile ("Alias.vlp");
    makeLink (alias, presetsFolder().getChildFile ("Bass/Fresh.vlp"));
    window->onSavePresetFileChosen (alias);
    EXPECT_EQ (failures.size(), 1);
    EXPECT_TRUE (presetsFolder().getChildFile ("Bass/Fresh.vlp").existsAsFile());
}

TEST_F (PresetFolderTest, ANameTypedOutOfThePresetsFolderIsRefusedButAFolderLinkedIntoItIsUsable)
{
    open();
    makePresets();
    const auto user = presetsFolder().getChildFile ("User");
    user.createDirectory();
    const auto made = sandbox.root.getChildFile ("made");

    // As a dialog hands the typed name over: made tidy by the framework, or as typed.
    const juce::File escapes[] = {
        user.getChildFile ("../../../../x"),
        user.getChildFile (made.getChildFile ("deeper/x").getRelativePathFrom (user)),
        juce::File::createFileWithoutCheckingPath (user.getFullPathName() + "/../../../../x"),
        juce::File::createFileWithoutCheckingPath (user.getFullPathName() + "/Pads/../../../../../made/x"),
    };

    for (const auto& chosen : escapes)
    {
        SCOPED_TRACE (chosen.getFullPathName());
        failures.clear();
        window->onSavePresetFileChosen (chosen);
        ASSERT_EQ (failures.size(), 1);
        EXPECT_EQ (failures[0], juce::String ("Could Not Save Preset: ") + PresetFiles::kSaveFailedMessage);
        EXPECT_FALSE (user.getChildFile ("../../../../x.vlp").exists());
        EXPECT_FALSE (made.exists()) << "no folder is made outside";
        EXPECT_FALSE (user.getChildFile ("Pads").exists());
    }

    // A folder the user linked into the presets folder takes new presets, through the link and
    // by its own path (where the dialog starts after a preset of it was picked).
    failures.clear();
    const auto throughLink = presetsFolder().getChildFile ("Shared/New Pad");
    window->onSavePresetFileChosen (throughLink);
    EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString ("\n");
    EXPECT_TRUE (outside.getChildFile ("New Pad.vlp").existsAsFile());
    EXPECT_EQ (processor->presetPath, throughLink.getFullPathName() + PresetFiles::kExtension);

    window->onSavePresetFileChosen (outside.getChildFile ("Newer.vlp"));
    EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString ("\n");
    EXPECT_TRUE (outside.getChildFile ("Newer.vlp").existsAsFile());

    // A new sub-folder inside the presets folder is still made for a name typed into it.
    window->onSavePresetFileChosen (user.getChildFile ("Pads/Soft"));
    EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString ("\n");
    EXPECT_TRUE (user.getChildFile ("Pads/Soft.vlp").existsAsFile());
}

TEST_F (PresetFolderTest, APresetNamedInLatin1IsListedLoadedAndDeleted)
{
    open();
    makePresets();
    auto& browser = window->presetBrowser;

    // "Leadé.vlp" with é as the one byte 0xE9, as a Latin-1 system names it.
    setValue (Parameter::Cutoff, 0.66f);
    const auto written = savePreset ("written.vlp");
    const auto bytes = PathBytes::toBytes (presetsFolder().getFullPathName()) + "/Lead\xe9.vlp";
    ASSERT_EQ (::rename (written.getFullPathName().toRawUTF8(), bytes.c_str()), 0);
    const auto path = PathBytes::toText (bytes.c_str());
    setValue (Parameter::Cutoff, 0.0f);

    // Listed after Lead.vlp; the step to it loads it and the processor holds its path.
    browser.setPreset (files[3], false, true);
    ASSERT_EQ (browser.getLabelText(), "Lead");
    window->nextPresetButton.onClick();
    ASSERT_TRUE (pumpUntil ([&] { return processor->presetPath == path; }, 10000));
    EXPECT_EQ (browser.getLabelText(), juce::String::fromUTF8 ("Lead\xc3\xa9"));
    EXPECT_NEAR (value (Parameter::Cutoff), 0.66f, 1e-4);

    // Deleted, it goes to the trash under its own bytes, its origin noted byte for byte.
    window->onDeletePresetConfirmed (1, browser.getCurrentPresetPath());
    EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString ("\n");
    EXPECT_FALSE (PathBytes::isRegularFile (path));
    const auto trash = PathBytes::toBytes (sandbox.xdgDataHome.getChildFile ("Trash").getFullPathName());
    EXPECT_TRUE (PathBytes::isRegularFile (PathBytes::toText ((trash + "/files/Lead\xe9.vlp").c_str())));
    std::ifstream noteFile (trash + "/info/Lead\xe9.vlp.trashinfo");
    const std::string note ((std::istreambuf_iterator<char> (noteFile)), std::istreambuf_iterator<char>());
    EXPECT_NE (note.find ("/Lead%E9.vlp\n"), std::string::npos) << note;
}

TEST_F (PresetFolderTest, DeleteMovesOnlyPresetsOfTheFolderToTheTrashAndReportsAFailingTrash)
{
    Watchdog watchdog (120);
    open();
    makePresets();
    auto& browser = window->presetBrowser;
    const auto trash = sandbox.xdgDataHome.getChildFile ("Trash");

    // Cancel, then OK.
    browser.setPreset (files[3], false, true);
    window->onDeletePresetConfirmed (0, files[3]);
    EXPECT_TRUE (juce::File (files[3]).existsAsFile());

    window->onDeletePresetConfirmed (1, files[3]);
    EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString ("\n");
    EXPECT_FALSE (juce::File (files[3]).exists());
    EXPECT_TRUE (trash.getChildFile ("files/Lead.vlp").existsAsFile());
    const auto info = trash.getChildFile ("info/Lead.vlp.trashinfo").loadFileAsString();
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath=" + juce::String (files[3]).replace (" ", "%20") + "\nDeletionDate="))
        << info;

    // Nothing selected until the menu is rebuilt a second later; then next starts at the first.
    EXPECT_EQ (browser.getSelectedId(), -1);
    ASSERT_TRUE (pumpUntil ([&] { return ! browser.getPaths().contains (files[3]); }, 10000));
    browser.nextPreset();
    EXPECT_EQ (browser.getSelectedId(), 1);

    // A second file of the same name gets a name of its own in the trash.
    setValue (Parameter::Cutoff, 0.6f);
    savePreset ("Lead.vlp");
    window->onDeletePresetConfirmed (1, files[3]);
    EXPECT_TRUE (trash.getChildFile ("files/Lead.2.vlp").existsAsFile());
    EXPECT_TRUE (trash.getChildFile ("info/Lead.2.vlp.trashinfo").existsAsFile());

    // A preset reached through a link out of the folder, a file that is no preset and a path
    // outside the folder are never deleted.
    const auto far = outside.getChildFile ("Far.vlp");
    for (const auto& path : { presetsFolder().getChildFile ("Shared/Far.vlp").getFullPathName(), far.getFullPathName(),
                              presetsFolder().getChildFile ("notes.txt").getFullPathName() })
    {
        window->onDeletePresetConfirmed (1, path);
        EXPECT_TRUE (juce::File (path).existsAsFile()) << path;
    }
    EXPECT_TRUE (far.existsAsFile());
    EXPECT_TRUE (presetsFolder().getChildFile ("notes.txt").existsAsFile());
    EXPECT_TRUE (failures.isEmpty());

    // A preset on another file system than the trash (the rename answers so) is copied into
    // the trash, then removed.
    {
        DesktopTrash::ScopedFaults crossDevice ([] (DesktopTrash::Step step) { return step == DesktopTrash::Step::rename ? EXDEV : 0; });
        const auto before = juce::File (files[0]).loadFileAsString();
        window->onDeletePresetConfirmed (1, files[0]);
        EXPECT_TRUE (failures.isEmpty()) << failures.joinIntoString ("\n");
        EXPECT_FALSE (juce::File (files[0]).exists());
        EXPECT_EQ (trash.getChildFile ("files/Sub.vlp").loadFileAsString(), before);
    }

    // No trash can be made: the failure is shown and the preset stays.
    trash.deleteRecursively();
    trash.replaceWithText ("not a folder");
    window->onDeletePresetConfirmed (1, files[1]);
    EXPECT_TRUE (juce::File (files[1]).existsAsFile());
    ASSERT_EQ (failures.size(), 1);
    EXPECT_TRUE (failures[0].startsWith ("Preset Not Deleted: The trash folder cannot be made")) << failures[0];
}

TEST_F (PresetFolderTest, DeleteAsksOnlyAboutTheSelectedPresetByNameAndAfterwardsNamesNone)
{
    Watchdog watchdog (120);
    open();
    makePresets();
    auto& browser = window->presetBrowser;
    juce::StringArray questions;
    std::function<void (bool)> answer;
    window->questionAsker = [&] (const juce::String& title, const juce::String& message, std::function<void (bool)> a)
    {
        questions.add (title + ": " + message);
        answer = std::move (a);
    };
    const auto nothingToDelete = juce::String ("Delete Preset: ") + ZaplingPluginWindow::nothingToDeleteText;

    // The start-up sound is no preset: nothing is asked, and the window says why.
    EXPECT_EQ (browser.getLabelText(), OrbelProcessor::kNoPresetPath);
    window->deletePresetButton.onClick();
    EXPECT_TRUE (questions.isEmpty());
    ASSERT_EQ (failures.size(), 1);
    EXPECT_EQ (failures[0], nothingToDelete);

    // Lead picked from the menu and loaded: Delete asks about it by name.
    browser.rebuildPresetMenu (false);
    browser.menuItemChosen (browser.getPaths().indexOf (files[3]) + 1);
    ASSERT_TRUE (pumpUntil ([&] { return processor->presetPath == files[3]; }, 10000));
    window->deletePresetButton.onClick();
    ASSERT_EQ (questions.size(), 1);
    EXPECT_EQ (questions[0], "Delete Preset: Move to the trash: Lead?");
    answer (true);
    EXPECT_FALSE (juce::File (files[3]).exists());

    // Gone, it is named nowhere: the label shows no preset, and Delete finds none, before and
    // after the menu is read again, and in the next editor.
    EXPECT_EQ (browser.getLabelText(), OrbelProcessor::kNoPresetPath);
    EXPECT_EQ (processor->presetPath, OrbelProcessor::kNoPresetPath);
    window->deletePresetButton.onClick();
    EXPECT_EQ (questions.size(), 1);
    ASSERT_EQ (failures.size(), 2);
    EXPECT_EQ (failures[1], nothingToDelete);

    ASSERT_TRUE (pumpUntil ([&] { return ! browser.getPaths().contains (files[3]); }, 10000));
    EXPECT_EQ (browser.getLabelText(), OrbelProcessor::kNoPresetPath);
    EXPECT_TRUE (browser.getCurrentPresetPath().isEmpty());

    closeEditor (*processor, editor);
    editor = openEditor (*processor);
    EXPECT_EQ (editor->window->presetBrowser.getLabelText(), OrbelProcessor::kNoPresetPath);
}

TEST_F (TopBarTest, APresetsFolderNoFileManagerOpensIsNamedInTheWindow)
{
    open();
    auto& browser = window->presetBrowser;
    const auto told = juce::String ("Presets Folder Not Opened: ") + ZaplingPluginWindow::folderNotOpenedText
                      + presetsFolder().getFullPathName();

    // No opener on the desktop: told at once.
    const auto bin = sandbox.root.getChildFile ("bin");
    ASSERT_TRUE (bin.createDirectory());
    {
        ScopedSearchPath path (bin);
        browser.menuItemChosen (orbel::ComboboxSubmenu::openFolderItemId);
    }
    ASSERT_EQ (failures.size(), 1);
    EXPECT_EQ (failures[0], told);

    // An opener that finds no file manager: told once it has ended.
    makeStandInOpener (bin, "exit 3");
    {
        ScopedSearchPath path (bin);
        browser.menuItemChosen (orbel::ComboboxSubmenu::openFolderItemId);
    }
    ASSERT_TRUE (pumpUntil ([&] { return failures.size() == 2; }, 10000));
    EXPECT_EQ (failures[1], told);

    // One that opens it: nothing to tell.
    makeStandInOpener (bin, "exit 0");
    {
        ScopedSearchPath path (bin);
        browser.menuItemChosen (orbel::ComboboxSubmenu::openFolderItemId);
    }
    ASSERT_TRUE (pumpUntil ([&] { return ! browser.getOpenerWatch().isWatching(); }, 10000));
    EXPECT_EQ (failures.size(), 2);
}

TEST_F (TopBarTest, TheBellShowsTheNewsOrAPlaceholderAndClearsTheBadge)
{
    // A fresh cache announcing a newer version; the download goes to a closed port and fails.
    orbel::GlobalSettings settings ("Zapling", "Vantrel");
    settings.setMakerInt (orbel::GlobalSettings::notificationsKey, 1, false);
    settings.setMakerString (orbel::PluginNotifications::newsServerKey, "http://127.0.0.1:9/", true);
    ASSERT_TRUE (settings.getNewsFile().replaceWithText ("<VantrelNews version=\"1.9.0\" id=\"new-version-1.9.0\"/>"));

    open();
    auto& list = window->notificationWindow.getList();
    ASSERT_EQ (processor->notifications.getNumNotifications(), 1);
    EXPECT_EQ (window->notificationBadge.count, 1);

    window->notificationsButton.onClick();
    EXPECT_TRUE (window->notificationWindow.isVisible());
    ASSERT_EQ (list.getNumEntries(), 1);
    EXPECT_TRUE (list.getEntry (0)->getContent().getText().startsWith ("New Version Available: v.1.9.0"));
    EXPECT_EQ (window->notificationBadge.count, 0);
    EXPECT_EQ (window->notificationBadge.getBounds(), juce::Rectangle<int> (667, 10, 11, 16));
    EXPECT_EQ (processor->notifications.hasNewNotification(), 0);

    // A rebuild reads the cleared flag.
    window->graphicsUpdatedCallback();
    EXPECT_EQ (window->notificationBadge.count, 0);

    // An empty feed: one placeholder whose link goes nowhere.
    settings.getNewsFile().deleteFile();
    processor->notifications.parseNotifications();
    ASSERT_EQ (processor->notifications.getNumNotifications(), 0);
    window->notificationWindow.setVisible (false);
    window->notificationsButton.onClick();
    ASSERT_EQ (list.getNumEntries(), 1);
    EXPECT_EQ (list.getEntry (0)->getLink(), "#");
    EXPECT_TRUE (list.getEntry (0)->getContent().getText().startsWith (ZaplingPluginWindow::noNewsTitle));
    EXPECT_EQ (list.getEntry (0)->getIconName(), juce::String (orbel::NotificationList::blankFaceIcon));

    // Switched off: the other placeholder, and the badge is left alone.
    settings.setMakerInt (orbel::GlobalSettings::notificationsKey, 0, true);
    window->notificationBadge.count = 1;
    window->notificationWindow.setVisible (false);
    window->notificationsButton.onClick();
    ASSERT_EQ (list.getNumEntries(), 1);
    EXPECT_TRUE (list.getEntry (0)->getContent().getText().startsWith (ZaplingPluginWindow::newsOffTitle));
    EXPECT_EQ (list.getEntry (0)->getIconName(), juce::String (orbel::NotificationList::blankFaceIcon));
    EXPECT_EQ (list.getEntry (0)->getLink(), "#");
    EXPECT_EQ (window->notificationBadge.count, 1);
}
