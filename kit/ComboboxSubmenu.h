#pragma once

#include "core/GlobalSettings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <set>
#include <string>

namespace orbel
{

/** The preset browser of the top bar: a label with the current preset's name that opens, on a
    click, a menu of every preset file below the presets folder (one sub-menu per folder) and an
    item that opens the folder in the desktop's file manager.

    Presets are numbered in menu order (a depth-first walk: a folder's sub-folders before its own
    files), so previous and next walk through them and wrap around. The browser loads nothing: a
    pick or a step sends a change message and the listener loads `getCurrentPresetPath()`.

    The scan follows symbolic links to folders but visits every real folder once, so a link loop
    ends; it is bounded in depth and size.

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

    // The state, for the window and tests.
    const juce::PopupMenu& getMenu() const noexcept { return menu; }
    int getSelectedId() const noexcept { return selectedId; }
    int getNextId() const noexcept { return nextId; }
    const juce::StringArray& getPaths() const noexcept { return paths; }
    juce::String getLabelText() const { return label.getText(); }
    bool isMenuBuilt() const noexcept { return menuBuilt; }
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
    static constexpr float labelFontHeight = 14.0f;
    static constexpr juce::uint32 labelColour = 0xffd2d2d2;

    // The menu's look: at most two columns of 24-pixel rows, at least as wide as the browser.
    static constexpr int menuColumns = 2;
    static constexpr int menuItemHeight = 24;

private:
    void timerCallback() override;

    void buildMenu();
    /** Adds a folder's sub-folders as sub-menus, then its presets as items. */
    void addFolderContents (juce::PopupMenu& target, const juce::File& folder, int depth);
    void addPresetFiles (juce::PopupMenu& target, const juce::File& folder);
    bool enterFolder (const juce::File& realFolder);

    static void menuCallback (int result, ComboboxSubmenu* browser);

    bool menuBuilt = false;
    bool modified = false;
    juce::Label label;
    juce::PopupMenu menu;
    juce::StringArray paths; // the path of the preset with item id i is at i - 1
    juce::String rootOverride;
    juce::StringArray excludedNames;
    bool hideEmptyFolders = false;
    juce::StringArray extraFolders;
    int nextId = 1;
    int selectedId = 0; // 0 or -1: nothing selected
    GlobalSettings settings;

    // The current build: real paths of the folders scanned, and the folder budget left.
    std::set<std::string> visitedFolders;
    int foldersLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboboxSubmenu)
};

} // namespace orbel
