#include "kit/ComboboxSubmenu.h"

#include "kit/LinkLauncher.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace orbel
{

namespace
{
/** Folders and files in menu order: natural order of the names (with extension), ignoring case. */
void sortForMenu (std::vector<juce::File>& files)
{
    std::stable_sort (files.begin(), files.end(), [] (const juce::File& a, const juce::File& b)
    {
        return a.getFileName().compareNatural (b.getFileName(), false) < 0;
    });
}

std::vector<juce::File> childrenOf (const juce::File& folder, int whatToLookFor, const juce::String& pattern)
{
    const auto found = folder.findChildFiles (whatToLookFor, false, pattern);
    std::vector<juce::File> files (found.begin(), found.end());
    sortForMenu (files);
    return files;
}

/** The folder with every symbolic link in its path resolved; empty when it cannot be resolved. */
std::string realPathOf (const juce::File& file)
{
    std::string result;

    if (char* resolved = ::realpath (file.getFullPathName().toRawUTF8(), nullptr))
    {
        result = resolved;
        std::free (resolved);
    }

    return result;
}

juce::String nameWithoutExtension (const juce::String& path)
{
    return juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension();
}

constexpr const char* modifiedMark = " *";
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
    menu.setLookAndFeel (&getLookAndFeel());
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

bool ComboboxSubmenu::enterFolder (const juce::File& realFolder)
{
    if (foldersLeft <= 0)
        return false;

    const auto key = realFolder.getFullPathName().toStdString();

    if (! visitedFolders.insert (key).second)
        return false;

    --foldersLeft;
    return true;
}

void ComboboxSubmenu::buildMenu()
{
    menu.clear();
    paths.clear();
    nextId = 1;
    visitedFolders.clear();
    foldersLeft = maxFolders;

    auto scan = [this] (const juce::File& folder)
    {
        const auto real = realPathOf (folder);

        if (! real.empty() && juce::File (real).isDirectory() && enterFolder (juce::File (real)))
            addFolderContents (menu, juce::File (real), 0);
    };

    if (! extraFolders.isEmpty())
    {
        for (const auto& path : extraFolders)
            if (juce::File::isAbsolutePath (path))
                scan (juce::File (path));
    }
    else
    {
        scan (getRootFolder());
    }

    menu.addSeparator();
    menu.addItem (openFolderItemId, openFolderText, true, false);
    menuBuilt = true;
}

void ComboboxSubmenu::addFolderContents (juce::PopupMenu& target, const juce::File& folder, int depth)
{
    if (depth < maxFolderDepth)
    {
        // Hidden folders count; links to folders are listed under their target's name.
        for (const auto& child : childrenOf (folder, juce::File::findDirectories, "*"))
        {
            const auto real = realPathOf (child);

            if (real.empty())
                continue;

            const juce::File subFolder (real);

            if (! subFolder.isDirectory() || excludedNames.contains (subFolder.getFileName()))
                continue;

            if (hideEmptyFolders && subFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, presetPattern) == 0)
                continue;

            // A folder seen before (a link back up the tree, or a second link to it) is left out.
            if (! enterFolder (subFolder))
                continue;

            juce::PopupMenu subMenu;
            addFolderContents (subMenu, subFolder, depth + 1);
            target.addSubMenu (subFolder.getFileName(), subMenu, true);
        }
    }

    addPresetFiles (target, folder);
}

void ComboboxSubmenu::addPresetFiles (juce::PopupMenu& target, const juce::File& folder)
{
    for (const auto& file : childrenOf (folder, juce::File::findFiles, presetPattern))
    {
        // The pattern matches any letter case; preset files are ".vlp" in lower case.
        if (file.getFileExtension() != presetExtension)
            continue;

        if (nextId > maxPresets)
            return;

        const auto id = nextId++;
        target.addItem (id, file.getFileNameWithoutExtension(), true, id == selectedId);
        paths.add (file.getFullPathName());
    }
}

void ComboboxSubmenu::rebuildPresetMenu (bool delayed)
{
    if (! delayed)
    {
        buildMenu();
        return;
    }

    selectedId = -1;
    startTimer (rebuildDelayMs);
}

void ComboboxSubmenu::timerCallback()
{
    stopTimer();
    buildMenu();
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
        buildMenu();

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

        if (juce::File::isAbsolutePath (path) && juce::File (path).existsAsFile())
        {
            // The menu lists real paths; a path reached through a link finds its item too.
            auto index = paths.indexOf (path);

            if (index < 0)
                index = paths.indexOf (juce::String (realPathOf (juce::File (path))));

            selectedId = index + 1;
        }
    }

    if (! menuBuilt)
        buildMenu();
}

juce::String ComboboxSubmenu::getCurrentPresetPath() const
{
    if (selectedId > 0 && selectedId < nextId)
        return paths[selectedId - 1];

    return {};
}

void ComboboxSubmenu::nextPreset()
{
    // From no selection (0, or -1 after a delete) the first preset comes next.
    selectedId = juce::jmax (selectedId, 0) + 1;

    if (selectedId >= nextId)
        selectedId = 1;

    setPreset (getCurrentPresetPath(), false, true);
    sendChangeMessage();
}

void ComboboxSubmenu::previousPreset()
{
    const auto old = selectedId;
    selectedId = old - 1;

    if (old == 1 || selectedId < 0)
        selectedId = nextId - 1;

    setPreset (getCurrentPresetPath(), false, true);
    sendChangeMessage();
}

void ComboboxSubmenu::menuItemChosen (int itemId)
{
    if (itemId == 0)
        return;

    if (itemId == openFolderItemId)
    {
        LinkLauncher::openFolder (getRootFolder());
        return;
    }

    selectedId = itemId;
    setPreset (getCurrentPresetPath(), false, true);
    sendChangeMessage();
}

//==============================================================================
void ComboboxSubmenu::setMenuLookAndFeel (juce::LookAndFeel* lookAndFeel)
{
    label.setLookAndFeel (lookAndFeel);
    menu.setLookAndFeel (lookAndFeel);
}

void ComboboxSubmenu::setLabelFont (const juce::Font& font)
{
    label.setFont (font);
    repaint();
}

void ComboboxSubmenu::setRootFolder (const juce::String& path)
{
    rootOverride = path;
    buildMenu();
}

void ComboboxSubmenu::setExtraFolders (const juce::StringArray& folders)
{
    extraFolders = folders;
    buildMenu();
}

void ComboboxSubmenu::setExcludedFolderNames (const juce::StringArray& names)
{
    excludedNames = names;
    buildMenu();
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

    if (! menuBuilt)
        buildMenu();

    menu.showMenuAsync (juce::PopupMenu::Options()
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
    menu.setLookAndFeel (&getLookAndFeel());
}

void ComboboxSubmenu::resized()
{
    label.setBounds (getLocalBounds());
}

} // namespace orbel
