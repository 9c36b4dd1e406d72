/*
 * Runs the preset browser against a real folder tree kept in a sandbox and checks what it lists,
 * selects, shows and announces. A test writes preset files, has the menu built, and compares the
 * menu's text form, which describe() puts together, with an expected line. Ids are given from 1 in
 * menu order and also index the browser's path list, so an expected menu fixes what path()
 * returns. Ids hold only until the next scan: after files change, the same preset may have another
 * number.
 */
#include "tests/kit/KitTestSupport.h"

#include "core/GlobalSettings.h"
#include "core/PathBytes.h"
#include "kit/ComboboxSubmenu.h"
#include "tests/core/UserFolderSandbox.h"

#include "TestEnvironment.h"

#include <ctime>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zapling::test;
using Browser = orbel::ComboboxSubmenu;

namespace
{
/** The menu as text: "name=id" for presets ("*" when ticked), "name:[...]" for sub-menus,
    "---" for a separator. */
juce::String describe (const juce::PopupMenu& menu)
{
    juce::StringArray items;

    // The iterator stays on one level by default, so sub-menus come out through describe() calling
    // itself, which is what puts the brackets around each level.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();

        // Separators and sub-menus are sorted out first, because they are written without an id;
        // what remains is a plain item. A ticked Lead with id 2 inside Sub reads "Sub:[Lead=2*]",
        // and a folder with nothing in it reads "Empty:[]".
        if (item.isSeparator)
            items.add ("---");
        else if (item.subMenu != nullptr)
            items.add (item.text + ":[" + describe (*item.subMenu) + "]");
        else
            items.add (item.text + "=" + juce::String (item.itemID) + (item.isTicked ? "*" : "")
                       + (item.isEnabled ? "" : "(disabled)"));
    }

    return items.joinIntoString (" ");
}

/** Sets a folder's modification time an hour back. */
void setModificationTimeToThePast (const juce::File& folder)
{
    constexpr time_t anHour = 3600;
    const struct timespec past { std::time (nullptr) - anHour, 0 };
    // utimensat takes the access time first and the modification time second; both get the same
    // value here.
    const struct timespec times[2] = { past, past };
    // With flags 0 a link would be followed to its target. A failing ASSERT_ macro returns from
    // this helper only, so the test that called it still runs on with the failure recorded.
    ASSERT_EQ (::utimensat (AT_FDCWD, folder.getFullPathName().toRawUTF8(), times, 0), 0) << folder.getFullPathName();
}

// The arguments are in the opposite order to symlink's own, which takes the target first. The
// target need not exist, which is how a dangling link can be made.
void makeLink (const juce::File& link, const juce::File& target)
{
    ASSERT_EQ (::symlink (target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0)
        << link.getFullPathName();
}

class PresetBrowserTest : public ::testing::Test
{
protected:
    PresetBrowserTest()
    {
        // Asked for in the constructor body, when the sandbox member already exists, so that the
        // folder found is the one inside it.
        presets = orbel::GlobalSettings ("Zapling", "Vantrel").getPresetsFolder();
        browser.setSize (202, 25);
    }

    // Creates the folders on the way as well, so "Sub/Deep/Pad.vlp" needs nothing made beforehand.
    // An existing file of that name is overwritten.
    juce::File preset (const juce::String& relativePath)
    {
        auto file = presets.getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText ("<Zapling_SETTINGS/>");
        return file;
    }

    /** Arp, bass, Sub/Lead and Sub/Deep/Pad. */
    void makeFourPresets()
    {
        // On their own these are numbered Pad=1, Lead=2, Arp=3 and bass=4. The tests below use
        // those numbers directly, so another name here would shift them.
        for (auto* name : { "Arp.vlp", "bass.vlp", "Sub/Lead.vlp", "Sub/Deep/Pad.vlp" })
            preset (name);
    }

    // Ids start at 1 and the list at 0. Only an id from the latest scan gives the path that the
    // menu shows for it.
    juce::String path (int id) const { return browser.getPaths()[id - 1]; }

    // Has to stay the first member: members are built in this order and destroyed in reverse, so
    // the sandbox is there before the browser and outlasts it.
    UserFolderSandbox sandbox;
    juce::File presets;
    Browser browser;
};

//==============================================================================
TEST_F (PresetBrowserTest, PresetsAreNumberedDepthFirstWithEachFolderAsASubMenu)
{
    makeFourPresets();
    browser.rebuildPresetMenu (false);

    // Within each level the folders come before the files. Pad in Sub/Deep therefore gets 1, Lead
    // in Sub 2, and the files at the top follow with 3 and 4.
    EXPECT_EQ (describe (browser.getMenu()),
               "Sub:[Deep:[Pad=1] Lead=2] Arp=3 bass=4 --- Open presets folder=99999");
    // The next id is the first one not in use, so the number of presets listed is this value less
    // one.
    EXPECT_EQ (browser.getNextId(), 5);
    EXPECT_EQ (path (1), presets.getChildFile ("Sub/Deep/Pad.vlp").getFullPathName());
    EXPECT_EQ (path (3), presets.getChildFile ("Arp.vlp").getFullPathName());
}

TEST_F (PresetBrowserTest, TheScanFollowsLinksWithoutLoopingAndLeavesOutOtherFiles)
{
    makeFourPresets();
    preset ("Init.vlp");
    // A folder whose name starts with a dot is scanned like the others; the expected menu lists
    // it.
    preset (".Hidden/Secret.vlp");
    presets.getChildFile ("readme.txt").replaceWithText ("not a preset");
    // The extension is matched with its case, so "VLP" in capitals is not a preset.
    presets.getChildFile ("Upper.VLP").replaceWithText ("not this pattern");

    // A link back up to the presets folder, and one to a folder outside it.
    makeLink (presets.getChildFile ("Sub/Deep/loop"), presets);
    const auto outside = sandbox.root.getChildFile ("elsewhere/Shared");
    outside.createDirectory();
    outside.getChildFile ("Far.vlp").replaceWithText ("<Zapling_SETTINGS/>");
    makeLink (presets.getChildFile ("Outside"), outside);
    // A second link to the same folder is listed once.
    makeLink (presets.getChildFile ("Sub/again"), outside);
    // A link to nowhere is nothing.
    makeLink (presets.getChildFile ("gone"), sandbox.root.getChildFile ("missing"));

    browser.rebuildPresetMenu (false);

    // The outside folder appears at the top level under its own name, Shared, although the link is
    // called Outside. The second link to it below Sub and the link back up to the presets leave no
    // entry at all, not even an empty sub-menu.
    EXPECT_EQ (describe (browser.getMenu()),
               ".Hidden:[Secret=1] Shared:[Far=2] Sub:[Deep:[Pad=3] Lead=4] "
               "Arp=5 bass=6 Init=7 --- Open presets folder=99999")
        << "folders sort by their own names; a link is listed under its target's";
    EXPECT_EQ (browser.getNextId(), 8);
    // The path leads through the target folder and not through the link, so a preset has one path
    // however it was reached.
    EXPECT_EQ (path (2), outside.getChildFile ("Far.vlp").getFullPathName());
}

TEST_F (PresetBrowserTest, NamesSortNaturallyIgnoringCase)
{
    for (auto* name : { "Bass 10.vlp", "Bass 9.vlp", "bass 1.vlp", "Arp 2.vlp", "arp 11.vlp" })
        preset (name);

    browser.rebuildPresetMenu (false);
    // Digits compare as numbers: 9 comes before 10, where a comparison by characters would put
    // "Bass 10" ahead of "Bass 9". Case makes no difference, so "bass 1" stands with the other
    // two.
    EXPECT_EQ (describe (browser.getMenu()),
               "Arp 2=1 arp 11=2 bass 1=3 Bass 9=4 Bass 10=5 --- Open presets folder=99999");
}

TEST_F (PresetBrowserTest, AnEmptyFolderGivesOnlyTheFolderItemAndSteppingGivesAnEmptyPath)
{
    ChangeCounter changes (browser);
    browser.rebuildPresetMenu (false);
    // The menu leaves out a separator with nothing above it.
    EXPECT_EQ (describe (browser.getMenu()), "Open presets folder=99999");

    browser.nextPreset();
    EXPECT_EQ (browser.getCurrentPresetPath(), "");
    // The count runs on through the test. A step announces itself once even when there is no
    // preset to go to and the path stays empty.
    EXPECT_EQ (changes.delivered(), 1);
    browser.previousPreset();
    EXPECT_EQ (browser.getCurrentPresetPath(), "");
    EXPECT_EQ (changes.delivered(), 2);
}

TEST_F (PresetBrowserTest, NextAndPreviousWrapAroundFromAnyStart)
{
    makeFourPresets();
    browser.rebuildPresetMenu (false);

    // The last two starts have no preset selected, but in different ways: "Init" leaves the
    // selected id at 0, a delete leaves it at -1.
    enum Start { select1, select2, select4, init, afterDelete };
    struct Case
    {
        Start start;
        bool next;
        int expected;
    };

    // Four presets give ids 1 to 4. Next from 4 comes round to 1 and previous from 1 to 4. With
    // nothing selected, next also gives 1 and previous 4, so neither 0 nor -1 may be used as a
    // position to count from.
    const Case cases[] = {
        { select4, true, 1 },   { select1, false, 4 },  { select2, true, 3 },  { select2, false, 1 },
        { init, true, 1 },      { init, false, 4 },     { afterDelete, true, 1 }, { afterDelete, false, 4 },
    };

    for (const auto& c : cases)
    {
        switch (c.start)
        {
            // The two flags are label-only and rebuild. With both off, the path is looked up in
            // the menu built before the loop.
            case select1: browser.setPreset (path (1), false, false); break;
            case select2: browser.setPreset (path (2), false, false); break;
            case select4: browser.setPreset (path (4), false, false); break;
            case init: browser.setPreset ("Init", false, false); break;
            // Drops the selection at once and leaves the rebuild for later. The files are
            // unchanged, so the ids 1 to 4 still hold for the step that follows.
            case afterDelete: browser.rebuildPresetMenu (true); break;
        }

        // Made anew for each case once the start is set, so the expected count is 1 in each round
        // instead of a running total.
        ChangeCounter changes (browser);
        c.next ? browser.nextPreset() : browser.previousPreset();

        EXPECT_EQ (browser.getSelectedId(), c.expected) << c.start << (c.next ? " next" : " previous");
        EXPECT_EQ (browser.getCurrentPresetPath(), path (c.expected)) << c.start;
        EXPECT_EQ (browser.getLabelText(), juce::File (path (c.expected)).getFileNameWithoutExtension());
        EXPECT_EQ (changes.delivered(), 1) << c.start;
    }
}

TEST_F (PresetBrowserTest, InitSelectsNothingWhateverPresetHasTheFirstId)
{
    makeFourPresets();
    preset ("Init.vlp");
    browser.rebuildPresetMenu (false);
    browser.menuItemChosen (3);
    ASSERT_TRUE (describe (browser.getMenu()).contains ("Arp=3*"));

    // The text "Init" stands for no preset at all. Init.vlp is in the menu with id 5, yet it is
    // not selected: the id becomes 0 and the path is empty.
    browser.setPreset ("Init", false, false);
    EXPECT_EQ (browser.getLabelText(), "Init");
    EXPECT_EQ (browser.getSelectedId(), 0);
    EXPECT_EQ (browser.getCurrentPresetPath(), "");

    // A newly built menu must not bring the tick back to Arp, which was selected before.
    browser.rebuildPresetMenu (false);
    EXPECT_FALSE (describe (browser.getMenu()).contains ("*"));
}

TEST_F (PresetBrowserTest, APathIsShownAndItsPresetSelected)
{
    makeFourPresets();
    const auto lead = presets.getChildFile ("Sub/Lead.vlp");

    // The first call builds the menu after the lookup, so nothing is selected yet.
    browser.setPreset (lead.getFullPathName(), false, false);
    EXPECT_EQ (browser.getLabelText(), "Lead");
    EXPECT_EQ (browser.getSelectedId(), 0);
    EXPECT_TRUE (browser.isMenuBuilt());

    // The same call once more, now with a menu to look in, finds Lead under id 2.
    browser.setPreset (lead.getFullPathName(), false, false);
    EXPECT_EQ (browser.getSelectedId(), 2);
    EXPECT_TRUE (describe (browser.getMenu()).contains ("Lead=2*]")) << "the tick follows at once";

    // A preset saved meanwhile, selected with a rebuild: the tick moves to it.
    const auto saved = preset ("Sub/Saved.vlp");
    // With the rebuild flag set the menu is made before the lookup, so one call is enough for a
    // file the last scan did not know: Saved gets id 3 and its tick.
    browser.setPreset (saved.getFullPathName(), false, true);
    EXPECT_EQ (describe (browser.getMenu()), "Sub:[Deep:[Pad=1] Lead=2 Saved=3*] Arp=4 bass=5 --- Open presets folder=99999");
    saved.deleteFile();
    // Scans again without the deleted file and puts the selection back on Lead, id 2, which the
    // next checks start from.
    browser.setPreset (lead.getFullPathName(), false, true);

    // A file that is gone still names the label; the selection stays.
    browser.setPreset (presets.getChildFile ("Gone.vlp").getFullPathName(), false, false);
    EXPECT_EQ (browser.getLabelText(), "Gone");
    EXPECT_EQ (browser.getSelectedId(), 2);

    // A file outside the menu selects nothing; label-only shows the text as it is.
    const auto stray = sandbox.root.getChildFile ("Stray.vlp");
    // Unlike Gone.vlp this file exists on disk. Being absent from the menu, it takes the selection
    // from 2 to 0, where the missing file left it alone.
    stray.replaceWithText ("<Zapling_SETTINGS/>");
    browser.setPreset (stray.getFullPathName(), false, false);
    EXPECT_EQ (browser.getSelectedId(), 0);
    browser.setPreset ("Any text.vlp", true, false);
    EXPECT_EQ (browser.getLabelText(), "Any text.vlp");
    EXPECT_EQ (browser.getSelectedId(), 0);

    // Reached through a link to the data folder, the preset is still found.
    const auto linkedData = sandbox.root.getChildFile ("linked-data");
    makeLink (linkedData, sandbox.dataFolder());
    // Another spelling of Lead's path: the part below the data folder is kept and hung under the
    // link. Compared as text it differs from the path in the menu, though both name the same file.
    const auto viaLink = linkedData.getChildFile (presets.getRelativePathFrom (sandbox.dataFolder())).getChildFile ("Sub/Lead.vlp");
    // Makes sure the link resolves, so that a failure below can only concern the lookup. The
    // selection was 0 before it, so the 2 expected there comes from this call.
    ASSERT_TRUE (viaLink.existsAsFile());
    browser.setPreset (viaLink.getFullPathName(), false, false);
    EXPECT_EQ (browser.getSelectedId(), 2);
}

TEST_F (PresetBrowserTest, ADrivePrefixIsRemovedOnlyAtTheStart)
{
    struct Case
    {
        const char* in;
        const char* out;
    };

    // The prefix goes for capital C, D and Z and stays for A, B and a small c. Backslashes turn
    // into slashes in either case. "D:" alone leaves nothing, and a drive-like text further along
    // the path is not touched.
    const Case cases[] = {
        { "C:\\Presets\\Lead.vlp", "/Presets/Lead.vlp" },
        { "Z:/Presets/Lead.vlp", "/Presets/Lead.vlp" },
        { "/home/u/Live D: set/Keys.vlp", "/home/u/Live D: set/Keys.vlp" },
        { "/data/C:/Z:/x.vlp", "/data/C:/Z:/x.vlp" },
        { "c:\\lower\\case.vlp", "c:/lower/case.vlp" },
        { "A:\\floppy.vlp", "A:/floppy.vlp" },
        { "B:", "B:" },
        { "D:", "" },
        { "", "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (Browser::normalisePath (c.in), c.out) << c.in;

    // A preset in a folder whose name holds a drive-like text is still found.
    makeFourPresets();
    const auto keys = preset ("Live D: set/Keys.vlp");
    browser.rebuildPresetMenu (false);
    // If "D:" were cut out of the middle, the path would name a folder that does not exist and
    // nothing would be selected.
    browser.setPreset (keys.getFullPathName(), false, false);
    EXPECT_EQ (browser.getCurrentPresetPath(), keys.getFullPathName());
}

TEST_F (PresetBrowserTest, APickAnnouncesItsPresetEvenWhenAlreadySelected)
{
    makeFourPresets();
    browser.rebuildPresetMenu (false);
    ChangeCounter changes (browser);

    // Called directly with the id a pop-up menu would hand back, so no menu has to be opened on
    // screen.
    browser.menuItemChosen (3);
    EXPECT_EQ (browser.getCurrentPresetPath(), path (3));
    EXPECT_EQ (browser.getLabelText(), "Arp");
    EXPECT_EQ (changes.delivered(), 1);
    // The id is the same as before, but the pick is announced again: the count goes from 1 to 2.
    // Listeners must not take an announcement to mean that the preset differs from the last one.
    browser.menuItemChosen (3);
    EXPECT_EQ (changes.delivered(), 2);
    browser.menuItemChosen (0); // dismissed
    EXPECT_EQ (changes.delivered(), 2);
    EXPECT_EQ (browser.getSelectedId(), 3);
}

TEST_F (PresetBrowserTest, OpenPresetsFolderGoesThroughTheLauncherAndSelectsNothing)
{
    makeFourPresets();
    // Rebuild and selection in one call, made before the counter exists, so the count of 0 below
    // concerns the folder item alone.
    browser.setPreset (presets.getChildFile ("Arp.vlp").getFullPathName(), false, true);
    ChangeCounter changes (browser);
    // Has to exist before the item is chosen, since the launch is read from its list.
    LaunchRecorder recorder;

    browser.menuItemChosen (Browser::openFolderItemId);

    ASSERT_EQ (recorder.launches.size(), 1u);
    EXPECT_EQ (recorder.launches[0], (juce::StringArray { "xdg-open", orbel::LinkLauncher::folderToUrl (presets) }));
    EXPECT_EQ (changes.delivered(), 0);
    // The item's own id, 99999, must not become the selection; Arp keeps its 3.
    EXPECT_EQ (browser.getSelectedId(), 3);
}

TEST_F (PresetBrowserTest, AfterADeleteTheMenuIsRebuiltASecondLaterAndNextStartsAtTheFirst)
{
    makeFourPresets();
    browser.setPreset (presets.getChildFile ("Arp.vlp").getFullPathName(), false, true);
    ASSERT_EQ (browser.getSelectedId(), 3);

    presets.getChildFile ("Arp.vlp").deleteFile();
    // Passing true clears the selection immediately and puts off the scan. Until that has run, the
    // old menu and its ids remain, Arp included.
    browser.rebuildPresetMenu (true);
    EXPECT_EQ (browser.getSelectedId(), -1);
    EXPECT_EQ (browser.getCurrentPresetPath(), "");
    EXPECT_EQ (browser.getNextId(), 5); // not yet rebuilt

    // The delayed rebuild needs the message loop, which pumpUntil keeps running. Three presets are
    // left, so a next id of 4 shows that the scan is done; 3000 ms leaves room beyond the
    // one-second delay.
    ASSERT_TRUE (pumpUntil ([&] { return browser.getNextId() == 4; }, 3000));
    EXPECT_EQ (describe (browser.getMenu()), "Sub:[Deep:[Pad=1] Lead=2] bass=3 --- Open presets folder=99999");

    browser.nextPreset();
    EXPECT_EQ (browser.getSelectedId(), 1);
    EXPECT_EQ (browser.getLabelText(), "Pad");
}

TEST_F (PresetBrowserTest, FolderOptionsChangeWhatIsScanned)
{
    makeFourPresets();
    presets.getChildFile ("Empty").createDirectory();
    // A folder holding only other files still counts as empty, as the menu with hidden empty
    // folders shows.
    presets.getChildFile ("Empty/notes.txt").replaceWithText ("x");
    presets.getChildFile ("Skip").createDirectory();
    preset ("Skip/Hidden.vlp");

    // The menu is read right after this call: setting the names is enough, with no separate
    // rebuild. Skip disappears together with its preset, which therefore uses up no id.
    browser.setExcludedFolderNames ({ "Skip" });
    EXPECT_EQ (describe (browser.getMenu()),
               "Empty:[] Sub:[Deep:[Pad=1] Lead=2] Arp=3 bass=4 --- Open presets folder=99999");

    browser.setHideEmptyFolders (true);
    browser.rebuildPresetMenu (false);
    EXPECT_EQ (describe (browser.getMenu()), "Sub:[Deep:[Pad=1] Lead=2] Arp=3 bass=4 --- Open presets folder=99999");

    const auto other = sandbox.root.getChildFile ("other");
    // File::create also makes the missing parent folder.
    other.getChildFile ("One.vlp").create();
    browser.setRootFolder (other.getFullPathName());
    EXPECT_EQ (describe (browser.getMenu()), "One=1 --- Open presets folder=99999");
    EXPECT_EQ (browser.getRootFolder(), other);

    browser.setRootFolder ({});
    // The folders are listed in the order given, their contents placed straight into the menu
    // without a sub-menu for the folder itself. Ids run on across them: One=1 from the first, then
    // Pad=2 and Lead=3 from Sub. Arp and bass lie in neither folder and are left out.
    browser.setExtraFolders ({ other.getFullPathName(), presets.getChildFile ("Sub").getFullPathName() });
    EXPECT_EQ (describe (browser.getMenu()), "One=1 Deep:[Pad=2] Lead=3 --- Open presets folder=99999");
}

TEST_F (PresetBrowserTest, AChangedPresetIsMarkedUntilItIsUnchangedAgain)
{
    makeFourPresets();
    browser.setPreset (presets.getChildFile ("Arp.vlp").getFullPathName(), false, true);

    browser.setModified (true);
    EXPECT_EQ (browser.getLabelText(), "Arp *");
    // Marking twice must not add a second star.
    browser.setModified (true);
    EXPECT_EQ (browser.getLabelText(), "Arp *");
    browser.setModified (false);
    EXPECT_EQ (browser.getLabelText(), "Arp");
}

TEST_F (PresetBrowserTest, NestingIsListedToABoundedDepth)
{
    auto folder = presets;
    preset ("p.vlp");

    // Goes four levels deeper than the limit, with one preset on each level, so the number of ids
    // equals the number of levels listed.
    for (int level = 1; level <= Browser::maxFolderDepth + 4; ++level)
    {
        folder = folder.getChildFile ("d" + juce::String (level));
        folder.getChildFile ("p.vlp").create();
    }

    browser.rebuildPresetMenu (false);

    // The top level and the first maxFolderDepth levels below it.
    EXPECT_EQ (browser.getNextId() - 1, Browser::maxFolderDepth + 1);
    // Written out down to d16, so this path has to follow if maxFolderDepth is ever lowered.
    EXPECT_TRUE (browser.getPaths().contains (presets.getChildFile ("d1/d2/d3/d4/d5/d6/d7/d8/d9/d10/d11/d12/d13/d14/d15/d16/p.vlp").getFullPathName()));
}
// Adding, removing or renaming an entry changes the modification time of the folder directly
// holding it, not of those further up. A step that looked only at the presets folder would miss a
// file added in Sub/Deep or behind the link.
TEST_F (PresetBrowserTest, AStepSeesWhatChangedInAnyScannedFolderSinceTheLastScan)
{
    makeFourPresets();
    const auto shared = sandbox.root.getChildFile ("Shared");
    shared.getChildFile ("Far.vlp").create();
    makeLink (presets.getChildFile ("Shared"), shared);

    // Folder times well in the past, so that only a change made after the scan differs.
    for (const auto& folder : { presets, presets.getChildFile ("Sub"), presets.getChildFile ("Sub/Deep"), shared })
        setModificationTimeToThePast (folder);

    browser.rebuildPresetMenu (false);
    browser.setPreset (path (5), false, false);
    ASSERT_EQ (describe (browser.getMenu()), "Shared:[Far=1] Sub:[Deep:[Pad=2] Lead=3] Arp=4 bass=5* --- Open presets folder=99999");

    struct Case
    {
        const char* what;
        std::function<void()> change;
        const char* menu;
    };

    // The cases build on each other and must stay in this order: Aaa from the first is still there
    // in the last. The tick stays with bass while its id goes from 5 to 6, 5, 6 and 6, so the
    // selection follows the preset and not its number.
    const Case cases[] = {
        { "a preset added deep down", [&] { preset ("Sub/Deep/Aaa.vlp"); },
          "Shared:[Far=1] Sub:[Deep:[Aaa=2 Pad=3] Lead=4] Arp=5 bass=6*" },
        { "a preset removed at the top", [&] { presets.getChildFile ("Arp.vlp").deleteFile(); },
          "Shared:[Far=1] Sub:[Deep:[Aaa=2 Pad=3] Lead=4] bass=5*" },
        { "a preset added behind a link", [&] { shared.getChildFile ("Near.vlp").create(); },
          "Shared:[Far=1 Near=2] Sub:[Deep:[Aaa=3 Pad=4] Lead=5] bass=6*" },
        { "a folder renamed", [&] { presets.getChildFile ("Sub").moveFileTo (presets.getChildFile ("Bus")); },
          "Bus:[Deep:[Aaa=1 Pad=2] Lead=3] Shared:[Far=4 Near=5] bass=6*" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.change();
        // From the last preset to the first and back: the steps walk the folder as it is now.
        browser.nextPreset();
        browser.previousPreset();
        EXPECT_EQ (browser.getLabelText(), "bass");
        EXPECT_EQ (describe (browser.getMenu()), juce::String (c.menu) + " --- Open presets folder=99999");
    }
}

// Numbering goes depth first, but places under the cap go to the upper levels first. Otherwise the
// deep folder, which is numbered first, would use them all up.
TEST_F (PresetBrowserTest, TheCapLeavesOutPresetsDeepDownNeverThoseOfTheLevelsAbove)
{
    preset ("Top.vlp");
    preset ("Big/Mid.vlp");
    const auto deeper = presets.getChildFile ("Big/Deeper");
    ASSERT_TRUE (deeper.createDirectory());

    // As many presets as the cap allows, in one folder below the others.
    for (int i = 1; i <= Browser::maxPresets; ++i)
    {
        const auto name = deeper.getChildFile ("p" + juce::String (i) + ".vlp").getFullPathName();
        // O_EXCL turns a name used twice into an error, so the loop ends with exactly maxPresets
        // separate files. With Top and Mid there are two more than fit.
        const int fd = ::open (name.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE (fd, 0) << name;
        ::close (fd);
    }

    browser.rebuildPresetMenu (false);

    ASSERT_EQ (browser.getNextId(), Browser::maxPresets + 1);
    EXPECT_EQ (path (Browser::maxPresets), presets.getChildFile ("Top.vlp").getFullPathName());
    EXPECT_EQ (path (Browser::maxPresets - 1), presets.getChildFile ("Big/Mid.vlp").getFullPathName());
    // Top and Mid take the two highest ids, which leaves maxPresets - 2 for the deep folder.
    // Sorted by number, the two files left out are the last ones, p(maxPresets - 1) and
    // p(maxPresets).
    EXPECT_EQ (path (Browser::maxPresets - 2), deeper.getChildFile ("p" + juce::String (Browser::maxPresets - 2) + ".vlp").getFullPathName());
    EXPECT_EQ (path (1), deeper.getChildFile ("p1.vlp").getFullPathName());
}
TEST_F (PresetBrowserTest, EveryPresetIsListedWhateverTheBytesOfItsNameAndItsPathNamesThoseBytes)
{
    preset ("Arp.vlp");
    // Names in Latin-1 ("Leadé", a folder "Bänk") and bytes that are no text at all.
    const auto folder = PathBytes::toBytes (presets.getFullPathName());
    // None of these bytes is valid UTF-8 where it stands, so the names are built as plain bytes
    // and handed to mkdir and open without passing through a juce::String.
    const std::string lead = folder + "/Lead\xe9.vlp", bank = folder + "/B\xe4nk", pad = bank + "/Pad\xff\xfe.vlp";
    ASSERT_EQ (::mkdir (bank.c_str(), 0755), 0);

    for (const auto& name : { lead, pad })
    {
        const int fd = ::open (name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        ASSERT_GE (fd, 0);
        ::close (fd);
    }

    browser.rebuildPresetMenu (false);
    // A byte that is not UTF-8 is shown as the character with the same number: 0xe9 becomes
    // U+00E9, which is c3 a9 in the expected text, and 0xff becomes U+00FF, c3 bf.
    EXPECT_EQ (describe (browser.getMenu()), juce::String::fromUTF8 ("B\xc3\xa4nk:[Pad\xc3\xbf\xc3\xbe=1] Arp=2 Lead\xc3\xa9=3 --- Open presets folder=99999"));
    // The path must give back the bytes on disk. The UTF-8 spelling shown in the menu would name a
    // different file.
    EXPECT_EQ (PathBytes::toBytes (path (1)), pad);
    EXPECT_EQ (PathBytes::toBytes (path (3)), lead);

    // Selected by its path, shown as it reads; the steps walk through them.
    browser.setPreset (path (3), false, false);
    EXPECT_EQ (browser.getSelectedId(), 3);
    EXPECT_EQ (browser.getLabelText(), juce::String::fromUTF8 ("Lead\xc3\xa9"));
    browser.nextPreset();
    EXPECT_EQ (PathBytes::toBytes (browser.getCurrentPresetPath()), pad);
    EXPECT_EQ (browser.getLabelText(), juce::String::fromUTF8 ("Pad\xc3\xbf\xc3\xbe"));
}
} // namespace
