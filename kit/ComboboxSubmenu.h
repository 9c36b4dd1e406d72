#pragma once

#include "core/GlobalSettings.h"
#include "kit/OpenerWatch.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace orbel
{

/** The preset browser of the top bar: a label with the current preset's name that opens, on a
    click, a menu of every preset file below the presets folder (one sub-menu per folder) and an
    item that opens the folder in the desktop's file manager.

    Presets are numbered in menu order (a depth-first walk: a folder's sub-folders before its own
    files), so previous and next walk through them and wrap around. The browser loads nothing: a
    pick or a step sends a change message and the listener loads `getCurrentPresetPath()`.

    The scan lists every preset whatever the bytes of its name: paths are held as PathBytes text
    (so they open again and travel in the state), names are shown as they read. It follows
    symbolic links to folders but visits every real folder once, so a link loop ends; it is
    bounded in depth and size. Each folder's own presets are counted before its
    sub-folders are scanned, so presets deep down never crowd a folder above them (the top level
    least of all) out of the cap.

    The scanned list is kept: the folder is read again when the menu opens, when asked to, and
    before a step when any folder of the last scan changed since (a stat of each, not a read). The
    menu is made from the list when it is shown, so its tick always shows the current preset.

    Message thread only. */
class ComboboxSubmenu : public juce::Component,
                       public juce::ChangeBroadcaster,
                       private juce::Timer
{
public:
    ComboboxSubmenu();
    ~ComboboxSubmenu() override;

    /** Shows a preset and selects its item. `text` is "Init" (the start-up preset: nothing in the
        menu is selected) or a path; with `labelOnly` the label just shows `text`. With `rebuild`
        the menu is rebuilt from the disk first. */
    void setPreset (const juce::String& text, bool labelOnly, bool rebuild);

    /** Rebuilds the menu now, or (delayed) a second later with nothing selected meanwhile, so
        that the next step starts at the first preset. */
    void rebuildPresetMenu (bool delayed);

    /** Select the neighbouring preset, wrapping around; send a change message. */
    void nextPreset();
    void previousPreset();

    /** The selected preset's full path; empty when none is selected. */
    juce::String getCurrentPresetPath() const;

    /** What a pick from the menu does: 0 nothing, the folder item opens the presets folder, a
        preset id selects and announces it (even when it is already selected). */
    void menuItemChosen (int itemId);

    /** The label and the menu are drawn with this look-and-feel. */
    void setMenuLookAndFeel (juce::LookAndFeel* lookAndFeel);
    void setLabelFont (const juce::Font& font);

    /** Folder options: each rebuilds the menu now, except the empty-folder flag, which the next
        build uses. */
    void setRootFolder (const juce::String& path);
    void setExtraFolders (const juce::StringArray& folders);
    void setExcludedFolderNames (const juce::StringArray& names);
    void setHideEmptyFolders (bool shouldHide);

    /** Marks the shown preset as changed (" *" after its name) or unchanged again. */
    void setModified (bool isModified);

    void mouseDown (const juce::MouseEvent&) override;
    void lookAndFeelChanged() override;
    void resized() override;

    /** When set, a click calls it instead of opening the menu. */
    std::function<void (const juce::MouseEvent&)> mouseHandler;

    /** Called with the folder when "Open presets folder" could not open it: the desktop has no
        opener, or nothing that opens a folder (no file manager). It may come a moment after the
        pick, once the opener has ended. */
    std::function<void (const juce::File& folder)> onFolderNotOpened;

    // The state, for the window and tests.
    /** The menu as it is shown: the kept list, the current preset ticked. */
    juce::PopupMenu getMenu() const;
    int getSelectedId() const noexcept { return selectedId; }
    int getNextId() const noexcept { return nextId; }
    const juce::StringArray& getPaths() const noexcept { return paths; }
    juce::String getLabelText() const { return label.getText(); }
    /** True once the folder has been scanned. */
    bool isMenuBuilt() const noexcept { return menuBuilt; }
    /** Follows the opener that "Open presets folder" started. */
    const OpenerWatch& getOpenerWatch() const noexcept { return openerWatch; }
    /** The root override when set, else the presets folder. */
    juce::File getRootFolder() const;

    /** A path as the browser looks it up: backslashes become slashes and a drive prefix
        ("C:" to "Z:") at its start is removed. */
    static juce::String normalisePath (const juce::String& path);

    static constexpr int openFolderItemId = 99999;
    static constexpr const char* openFolderText = "Open presets folder";
    static constexpr const char* initPresetName = "Init";
    static constexpr const char* presetPattern = "*.vlp";
    static constexpr const char* presetExtension = ".vlp";

    static constexpr int rebuildDelayMs = 1000;      // lets the desktop finish moving a deleted file
    static constexpr int maxFolderDepth = 16;        // nesting below a scanned folder
    static constexpr int maxFolders = 2000;          // folders scanned per build (a link to "/" ends here)
    static constexpr int maxPresets = 10000;         // items per build
    /** A folder modified this close before a scan may change again within the same tick of the
        file system's clock (up to two seconds on some) without its times changing; such a
        folder is read again at the next step. */
    static constexpr int racyChangeMs = 2000;
    static constexpr float labelFontHeight = 14.0f;
    static constexpr juce::uint32 labelColour = 0xffd2d2d2;

    // The menu's look: at most two columns of 24-pixel rows, at least as wide as the browser.
    static constexpr int menuColumns = 2;
    static constexpr int menuItemHeight = 24;

private:
    /** A menu entry of the kept list: a folder (id 0) with its entries, or a preset. */
    struct Entry
    {
        juce::String name;
        int id = 0;
        std::vector<Entry> children;
    };

    /** What the system said of a scanned folder; any difference means it changed. */
    struct FolderStamp
    {
        std::string path;
        juce::uint64 device = 0, inode = 0;
        juce::int64 modifiedNs = 0, changedNs = 0;

        bool operator== (const FolderStamp&) const;
        bool operator!= (const FolderStamp& other) const { return ! operator== (other); }
    };

    void timerCallback() override;

    /** Reads the folder again into the kept list; the selected preset stays selected when it is
        still there. */
    void scan();
    /** Scans again when a folder of the last scan changed since (or none was made yet). */
    void scanIfChanged();
    bool foldersChanged() const;
    /** The folders listed at the top level: the extra folders, else the root. */
    std::vector<juce::File> topLevelFolders() const;

    /** Adds a folder's sub-folders, then its presets (counted before the sub-folders were). */
    void addFolderContents (std::vector<Entry>& target, const juce::File& folder, int depth,
                            const std::vector<juce::File>& ownPresets);
    /** The folder's presets in menu order, as many as the cap still allows (and counted). */
    std::vector<juce::File> takePresetFiles (const juce::File& folder);
    bool enterFolder (const juce::File& realFolder);
    static FolderStamp stampOf (const std::string& path);

    juce::PopupMenu makeMenu (const std::vector<Entry>& entries) const;

    static void menuCallback (int result, ComboboxSubmenu* browser);

    /** Opens the folder in the file manager; tells onFolderNotOpened when that fails. */
    void openRootFolder();

    bool menuBuilt = false;
    bool modified = false;
    OpenerWatch openerWatch;
    juce::Label label;
    juce::WeakReference<juce::LookAndFeel> menuLookAndFeel;
    std::vector<Entry> entries;  // the kept list, top level first
    juce::StringArray paths;     // the path of the preset with item id i is at i - 1
    juce::String rootOverride;
    juce::StringArray excludedNames;
    bool hideEmptyFolders = false;
    juce::StringArray extraFolders;
    int nextId = 1;
    int selectedId = 0; // 0 or -1: nothing selected
    GlobalSettings settings;

    // The last scan: every folder it read (the bytes of their real paths), the folder and preset
    // budgets left, and the real paths of the top-level folders it started from.
    std::set<std::string> visitedFolders;
    std::vector<FolderStamp> stamps;
    juce::StringArray scannedTopLevel;
    int foldersLeft = 0;
    int presetsLeft = 0;
    /** Folder times after this (ns since 1970) were too close to the last scan to be trusted. */
    juce::int64 trustedBeforeNs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboboxSubmenu)
};

} // namespace orbel
