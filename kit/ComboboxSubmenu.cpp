#include "kit/ComboboxSubmenu.h"

#include "core/PathBytes.h"
#include "kit/LinkLauncher.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

namespace orbel
{

namespace
{
/** Folders and files in menu order: natural order of the names as shown (with extension),
    ignoring case. */
void sortForMenu (std::vector<juce::File>& files)
{
    std::vector<std::pair<juce::String, juce::File>> keyed;
    keyed.reserve (files.size());

    for (auto& file : files)
        keyed.emplace_back (PathBytes::forDisplay (file.getFileName()), std::move (file));

    std::stable_sort (keyed.begin(), keyed.end(), [] (const auto& a, const auto& b)
    {
        return a.first.compareNatural (b.first, false) < 0;
    });

    for (size_t i = 0; i < files.size(); ++i)
        files[i] = std::move (keyed[i].second);
}

/** Calls back with each entry of a folder (not "." or ".."), whatever the bytes of its name, and
    whether it is a folder, a regular file or neither (links followed). */
template <typename Callback>
void forEachEntry (const juce::File& folder, Callback&& callback)
{
    DIR* dir = ::opendir (PathBytes::toBytes (folder.getFullPathName()).c_str());
    if (dir == nullptr)
        return;

    const juce::ScopeGuard closeFolder { [dir] { ::closedir (dir); } };

    while (const auto* entry = ::readdir (dir))
    {
        if (std::strcmp (entry->d_name, ".") == 0 || std::strcmp (entry->d_name, "..") == 0)
            continue;

        const auto child = folder.getChildFile (PathBytes::toText (entry->d_name));
        bool isFolder = entry->d_type == DT_DIR, isFile = entry->d_type == DT_REG;

        // Links (and file systems that do not say) need a look at what the entry leads to.
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN)
        {
            struct stat info {};
            if (::stat (PathBytes::toBytes (child.getFullPathName()).c_str(), &info) == 0)
            {
                isFolder = S_ISDIR (info.st_mode);
                isFile = S_ISREG (info.st_mode);
            }
        }

        callback (child, isFolder, isFile);
    }
}

/** One read of a folder: its sub-folders (links to folders included) and its preset files
    (".vlp" in lower case; the pattern matches any case), each in menu order. */
void listFolder (const juce::File& folder, std::vector<juce::File>* folders, std::vector<juce::File>* presets)
{
    forEachEntry (folder, [&] (const juce::File& child, bool isFolder, bool isFile)
    {
        if (isFolder && folders != nullptr)
            folders->push_back (child);
        else if (isFile && presets != nullptr && child.getFileName().endsWith (ComboboxSubmenu::presetExtension))
            presets->push_back (child);
    });

    if (folders != nullptr)
        sortForMenu (*folders);
    if (presets != nullptr)
        sortForMenu (*presets);
}

/** True when the folder directly holds a file or folder that matches the preset pattern. */
bool holdsPresetNames (const juce::File& folder)
{
    bool found = false;
    forEachEntry (folder, [&] (const juce::File& child, bool, bool)
    {
        found = found || child.getFileName().endsWithIgnoreCase (ComboboxSubmenu::presetExtension);
    });
    return found;
}

/** The path with every symbolic link resolved; empty when it cannot be resolved. */
juce::String realPathOf (const juce::File& file)
{
    return PathBytes::realPath (file.getFullPathName());
}

juce::String nameWithoutExtension (const juce::String& path)
{
    return PathBytes::forDisplay (juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension());
}

constexpr const char* modifiedMark = " *";
constexpr juce::int64 nsPerSecond = 1000000000;
} // namespace

//==============================================================================
ComboboxSubmenu::ComboboxSubmenu()
    : settings (JucePlugin_Name, JucePlugin_Manufacturer)
{
    addAndMakeVisible (label);
    label.setJustificationType (juce::Justification::centred);
    label.setInterceptsMouseClicks (false, false); // clicks reach the browser
    label.setFont (juce::Font (labelFontHeight));
    label.setColour (juce::Label::textColourId, juce::Colour (labelColour));

    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    menuLookAndFeel = &getLookAndFeel();
}

ComboboxSubmenu::~ComboboxSubmenu()
{
    stopTimer();
    label.setLookAndFeel (nullptr);
}

//==============================================================================
juce::File ComboboxSubmenu::getRootFolder() const
{
    if (rootOverride.isNotEmpty() && juce::File::isAbsolutePath (rootOverride))
        return juce::File (rootOverride);

    return settings.getPresetsFolder();
}

std::vector<juce::File> ComboboxSubmenu::topLevelFolders() const
{
    if (extraFolders.isEmpty())
        return { getRootFolder() };

    std::vector<juce::File> folders;

    for (const auto& path : extraFolders)
        if (juce::File::isAbsolutePath (path))
            folders.emplace_back (path);

    return folders;
}

bool ComboboxSubmenu::FolderStamp::operator== (const FolderStamp& other) const
{
    return path == other.path && device == other.device && inode == other.inode && modifiedNs == other.modifiedNs
           && changedNs == other.changedNs;
}

ComboboxSubmenu::FolderStamp ComboboxSubmenu::stampOf (const std::string& path)
{
    FolderStamp stamp;
    stamp.path = path;
    struct stat info {};

    // A folder that cannot be read stays all zeros, which differs from any folder that can.
    if (::stat (path.c_str(), &info) == 0)
    {
        stamp.device = (juce::uint64) info.st_dev;
        stamp.inode = (juce::uint64) info.st_ino;
        stamp.modifiedNs = (juce::int64) info.st_mtim.tv_sec * nsPerSecond + info.st_mtim.tv_nsec;
        stamp.changedNs = (juce::int64) info.st_ctim.tv_sec * nsPerSecond + info.st_ctim.tv_nsec;
    }

    return stamp;
}

bool ComboboxSubmenu::enterFolder (const juce::File& realFolder)
{
    if (foldersLeft <= 0)
        return false;

    const auto key = PathBytes::toBytes (realFolder.getFullPathName());

    if (! visitedFolders.insert (key).second)
        return false;

    --foldersLeft;
    // Adding, removing or renaming an entry changes a folder's times.
    stamps.push_back (stampOf (key));
    return true;
}

bool ComboboxSubmenu::foldersChanged() const
{
    juce::StringArray topLevel;

    for (const auto& folder : topLevelFolders())
        topLevel.add (realPathOf (folder));

    if (topLevel != scannedTopLevel)
        return true;

    for (const auto& stamp : stamps)
        if (stamp.modifiedNs >= trustedBeforeNs || stampOf (stamp.path) != stamp)
            return true;

    return false;
}

void ComboboxSubmenu::scanIfChanged()
{
    if (! menuBuilt || foldersChanged())
        scan();
}

void ComboboxSubmenu::scan()
{
    const auto selectedPath = getCurrentPresetPath();

    struct timespec now {};
    ::clock_gettime (CLOCK_REALTIME, &now);
    trustedBeforeNs = (juce::int64) now.tv_sec * nsPerSecond + now.tv_nsec - (juce::int64) racyChangeMs * 1000000;

    entries.clear();
    paths.clear();
    nextId = 1;
    visitedFolders.clear();
    stamps.clear();
    scannedTopLevel.clear();
    foldersLeft = maxFolders;
    presetsLeft = maxPresets;

    // The top level's own presets are counted first, so no sub-folder crowds them out of the cap.
    std::vector<std::pair<juce::File, std::vector<juce::File>>> topLevel;

    for (const auto& folder : topLevelFolders())
    {
        const auto real = realPathOf (folder);
        scannedTopLevel.add (real);

        if (real.isNotEmpty() && enterFolder (juce::File (real)))
            topLevel.emplace_back (juce::File (real), takePresetFiles (juce::File (real)));
    }

    for (const auto& [folder, presets] : topLevel)
        addFolderContents (entries, folder, 0, presets);

    menuBuilt = true;

    // The ids may have moved; the selected preset keeps its selection by its path.
    if (const auto index = paths.indexOf (selectedPath); selectedPath.isNotEmpty() && index >= 0)
        selectedId = index + 1;
}

std::vector<juce::File> ComboboxSubmenu::takePresetFiles (const juce::File& folder)
{
    std::vector<juce::File> presets;
    listFolder (folder, nullptr, &presets);

    if ((int) presets.size() > presetsLeft)
        presets.resize ((size_t) juce::jmax (0, presetsLeft));

    presetsLeft -= (int) presets.size();
    return presets;
}

void ComboboxSubmenu::addFolderContents (std::vector<Entry>& target, const juce::File& folder, int depth,
                                         const std::vector<juce::File>& ownPresets)
{
    if (depth < maxFolderDepth)
    {
        // Hidden folders count; links to folders are listed under their target's name.
        std::vector<juce::File> children;
        listFolder (folder, &children, nullptr);

        for (const auto& child : children)
        {
            const auto real = realPathOf (child);

            if (real.isEmpty())
                continue;

            const juce::File subFolder (real);

            if (excludedNames.contains (subFolder.getFileName()))
                continue;

            if (hideEmptyFolders && ! holdsPresetNames (subFolder))
            {
                // Watched all the same: a preset put there shows at the next step.
                stamps.push_back (stampOf (PathBytes::toBytes (real)));
                continue;
            }

            // A folder seen before (a link back up the tree, or a second link to it) is left out.
            if (! enterFolder (subFolder))
                continue;

            Entry entry { PathBytes::forDisplay (subFolder.getFileName()), 0, {} };
            const auto presets = takePresetFiles (subFolder);
            addFolderContents (entry.children, subFolder, depth + 1, presets);
            target.push_back (std::move (entry));
        }
    }

    for (const auto& file : ownPresets)
    {
        target.push_back ({ PathBytes::forDisplay (file.getFileNameWithoutExtension()), nextId++, {} });
        paths.add (file.getFullPathName());
    }
}

juce::PopupMenu ComboboxSubmenu::makeMenu (const std::vector<Entry>& list) const
{
    juce::PopupMenu menu;

    for (const auto& entry : list)
    {
        if (entry.id == 0)
            menu.addSubMenu (entry.name, makeMenu (entry.children), true);
        else
            menu.addItem (entry.id, entry.name, true, entry.id == selectedId);
    }

    return menu;
}

juce::PopupMenu ComboboxSubmenu::getMenu() const
{
    auto menu = makeMenu (entries);
    menu.addSeparator();
    menu.addItem (openFolderItemId, openFolderText, true, false);
    menu.setLookAndFeel (menuLookAndFeel.get());
    return menu;
}

void ComboboxSubmenu::rebuildPresetMenu (bool delayed)
{
    if (! delayed)
    {
        scan();
        return;
    }

    selectedId = -1;
    startTimer (rebuildDelayMs);
}

void ComboboxSubmenu::timerCallback()
{
    stopTimer();
    scan();
}

//==============================================================================
juce::String ComboboxSubmenu::normalisePath (const juce::String& path)
{
    auto result = path.replaceCharacter ('\\', '/');

    if (result.length() >= 2 && result[0] >= 'C' && result[0] <= 'Z' && result[1] == ':')
        result = result.substring (2);

    return result;
}

void ComboboxSubmenu::setPreset (const juce::String& text, bool labelOnly, bool rebuild)
{
    if (rebuild)
        scan();

    if (labelOnly)
    {
        label.setText (text, juce::dontSendNotification);
        return;
    }

    if (text == initPresetName)
    {
        label.setText (initPresetName, juce::dontSendNotification);
        selectedId = 0; // the start-up preset: no menu item is selected
    }
    else
    {
        const auto path = normalisePath (text);
        label.setText (nameWithoutExtension (path), juce::dontSendNotification);

        if (juce::File::isAbsolutePath (path) && PathBytes::isRegularFile (path))
        {
            // The menu lists real paths; a path reached through a link finds its item too.
            auto index = paths.indexOf (path);

            if (index < 0)
                index = paths.indexOf (realPathOf (juce::File (path)));

            selectedId = index + 1;
        }
    }

    if (! menuBuilt)
        scan();
}

juce::String ComboboxSubmenu::getCurrentPresetPath() const
{
    if (selectedId > 0 && selectedId < nextId)
        return paths[selectedId - 1];

    return {};
}

void ComboboxSubmenu::nextPreset()
{
    // The kept list serves, unless the folder changed since it was read.
    scanIfChanged();

    // From no selection (0, or -1 after a delete) the first preset comes next.
    selectedId = juce::jmax (selectedId, 0) + 1;

    if (selectedId >= nextId)
        selectedId = 1;

    setPreset (getCurrentPresetPath(), false, false);
    sendChangeMessage();
}

void ComboboxSubmenu::previousPreset()
{
    scanIfChanged();

    const auto old = selectedId;
    selectedId = old - 1;

    if (old == 1 || selectedId < 0)
        selectedId = nextId - 1;

    setPreset (getCurrentPresetPath(), false, false);
    sendChangeMessage();
}

void ComboboxSubmenu::menuItemChosen (int itemId)
{
    if (itemId == 0)
        return;

    if (itemId == openFolderItemId)
    {
        openRootFolder();
        return;
    }

    // The ids are those of the menu just shown, made from the list the opening read.
    selectedId = itemId;
    setPreset (getCurrentPresetPath(), false, false);
    sendChangeMessage();
}

void ComboboxSubmenu::openRootFolder()
{
    const auto folder = getRootFolder();
    auto tell = [this, folder]
    {
        if (onFolderNotOpened)
            onFolderNotOpened (folder);
    };

    openerWatch.onFailure = tell;

    if (! LinkLauncher::openFolder (folder, &openerWatch))
        tell();
}

//==============================================================================
void ComboboxSubmenu::setMenuLookAndFeel (juce::LookAndFeel* lookAndFeel)
{
    label.setLookAndFeel (lookAndFeel);
    menuLookAndFeel = lookAndFeel;
}

void ComboboxSubmenu::setLabelFont (const juce::Font& font)
{
    label.setFont (font);
    repaint();
}

void ComboboxSubmenu::setRootFolder (const juce::String& path)
{
    rootOverride = path;
    scan();
}

void ComboboxSubmenu::setExtraFolders (const juce::StringArray& folders)
{
    extraFolders = folders;
    scan();
}

void ComboboxSubmenu::setExcludedFolderNames (const juce::StringArray& names)
{
    excludedNames = names;
    scan();
}

void ComboboxSubmenu::setHideEmptyFolders (bool shouldHide)
{
    hideEmptyFolders = shouldHide;
}

void ComboboxSubmenu::setModified (bool isModified)
{
    if (modified == isModified)
        return;

    modified = isModified;
    const auto text = label.getText();

    if (modified && ! text.containsChar ('*'))
        label.setText (text + modifiedMark, juce::dontSendNotification);
    else if (! modified && text.endsWith (modifiedMark))
        label.setText (text.dropLastCharacters ((int) std::strlen (modifiedMark)), juce::dontSendNotification);
}

//==============================================================================
void ComboboxSubmenu::mouseDown (const juce::MouseEvent& e)
{
    if (mouseHandler)
    {
        mouseHandler (e);
        return;
    }

    // What the user is shown is what the folder holds now.
    scan();

    getMenu().showMenuAsync (juce::PopupMenu::Options()
                                 .withTargetComponent (this)
                                 .withMinimumWidth (getWidth())
                                 .withMaximumNumColumns (menuColumns)
                                 .withStandardItemHeight (menuItemHeight),
                             juce::ModalCallbackFunction::forComponent (menuCallback, this));
}

void ComboboxSubmenu::menuCallback (int result, ComboboxSubmenu* browser)
{
    // Not called once the browser is gone.
    if (browser != nullptr)
        browser->menuItemChosen (result);
}

void ComboboxSubmenu::lookAndFeelChanged()
{
    menuLookAndFeel = &getLookAndFeel();
}

void ComboboxSubmenu::resized()
{
    label.setBounds (getLocalBounds());
}

} // namespace orbel
