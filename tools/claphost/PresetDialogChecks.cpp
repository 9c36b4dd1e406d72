#include "PresetDialogChecks.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace
{
namespace fs = std::filesystem;

// The top bar (design coordinates): SAVE, the preset box, and where its menu shows: a User row
// whose submenu opens to its right, one row per preset with the tick at its left.
constexpr DesignPoint kSaveButton { 491, 22 };
constexpr DesignPoint kPresetBox { 377, 22 };
constexpr DesignPoint kUserRow { 320, 48 };
constexpr DesignArea kPresetMenu { 280, 38, 190, 20 };
constexpr DesignArea kUserSubmenu { 482, 38, 76, 44 };
constexpr DesignArea kUserSubmenuTicks { 482, 38, 24, 20 };
// Everything below the top bar, where the preset's name changes with a save.
constexpr DesignArea kBelowTopBar { 0, 50, 750, 402 };

// The save dialog's name box, from the middle and the bottom of the dialog's window.
constexpr int kNameBoxFromMiddle = 20, kNameBoxFromBottom = 63;
constexpr int kTypingDelayMs = 20;
// A tick: this many pixels at least that differ from the row's colour by more than this (sum of
// the three channels).
constexpr int kMarkPixels = 12, kMarkContrast = 120;
// A few pixels: one in this many.
constexpr size_t kFewPixelsDivisor = 100;

// The presets these checks write.
constexpr const char* kFilesWritten[] = { "Keep.vlp", "Other.vlp" };

// The framework's own save dialog and its question, top-level windows of these titles.
constexpr const char* kSaveDialogTitle = "Save Preset";
constexpr const char* kReplaceTitle = "Replace Preset";

/** The title of a top-level window, as its bytes (the titles looked for are ASCII). */
std::string titleOf (Display* display, Window window)
{
    std::string title;
    XTextProperty name {};

    if (XGetWMName (display, window, &name) != 0 && name.value != nullptr)
    {
        title.assign (reinterpret_cast<const char*> (name.value), name.nitems);
        XFree (name.value);
    }

    return title;
}

/** The shown top-level window of this title; 0 when there is none. */
Window shownWindow (Display* display, const std::string& title)
{
    Window root = 0, parent = 0, found = 0;
    Window* children = nullptr;
    unsigned count = 0;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return 0;

    for (unsigned i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
            && titleOf (display, children[i]) == title)
            found = children[i];
    }

    if (children != nullptr)
        XFree (children);

    return found;
}

std::string contentsOf (const fs::path& file)
{
    std::ifstream in (file, std::ios::binary);
    return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
}

/** The names in a folder, sorted, joined by ", ". */
std::string namesIn (const fs::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;

    for (const auto& entry : fs::directory_iterator (folder, error))
        names.push_back (entry.path().filename().string());

    std::sort (names.begin(), names.end());
    std::string joined;

    for (const auto& name : names)
        joined += (joined.empty() ? "" : ", ") + name;

    return joined;
}

/** Clicks into the save dialog's name box, which then selects its text, types a name (none:
    only Return) and presses Return. */
bool typeName (MouseSession& s, Window dialog, const std::string& name)
{
    XWindowAttributes attributes {};

    if (XGetWindowAttributes (s.display, dialog, &attributes) == 0)
        return false;

    const auto box = xy (attributes.width / 2 + kNameBoxFromMiddle, attributes.height - kNameBoxFromBottom);
    return xdotool (dialog, "mousemove " + box + " click 1")
           && (name.empty() || xdotool (dialog, "type --delay " + std::to_string (kTypingDelayMs) + " '" + name + "'"))
           && xdotool (dialog, "key Return");
}

/** Waits until a top-level window of this title shows; it, or 0 when none came. */
Window waitForWindow (MouseSession& s, const char* title)
{
    Window window = 0;
    s.waitFor ([&] { return (window = shownWindow (s.display, title)) != 0; });
    return window;
}

bool waitUntilGone (MouseSession& s, const char* title)
{
    return s.waitFor ([&] { return shownWindow (s.display, title) == 0; });
}

/** Clicks SAVE and waits for the save dialog; its window, or 0 when it did not open. (The
    top bar's action buttons take the left button, left-handed or not.) */
Window openSaveDialog (MouseSession& s)
{
    return s.click (kSaveButton, 1) ? waitForWindow (s, kSaveDialogTitle) : 0;
}

/** Saves under a name typed into the dialog; true once the dialog has closed. */
bool saveAs (MouseSession& s, const std::string& name)
{
    const auto dialog = openSaveDialog (s);
    return dialog != 0 && typeName (s, dialog, name) && waitUntilGone (s, kSaveDialogTitle);
}

/** Opens the preset menu, then its user folder's submenu; true once both show. */
bool openUserSubmenu (MouseSession& s)
{
    const auto closed = s.pixels (kPresetMenu);
    const auto noSubmenu = s.pixels (kUserSubmenu);
    return s.click (kPresetBox, 1) && s.waitForChange (kPresetMenu, closed)
           && xdotool (s.parent, "mousemove " + xy (kUserRow.x * s.scale, kUserRow.y * s.scale))
           && s.waitForChange (kUserSubmenu, noSubmenu);
}

/** Whether two looks of an area are the same but for a few pixels (a control repainted under a
    menu may differ in the last bit of a colour where its edges are smoothed). */
bool nearlySame (const std::vector<unsigned long>& a, const std::vector<unsigned long>& b)
{
    if (a.size() != b.size())
        return false;

    size_t differing = 0;

    for (size_t i = 0; i < a.size(); ++i)
        differing += a[i] != b[i] ? 1 : 0;

    return differing * kFewPixelsDivisor <= a.size();
}

/** Closes the menus with a click beside them; true once the editor shows there again. */
bool closeMenus (MouseSession& s, const std::vector<unsigned long>& withoutMenu)
{
    s.settled (kUserSubmenu);
    s.pumpFor (kMenuReadySeconds);
    return s.click (kBackground, 1) && s.waitFor ([&] { return nearlySame (s.pixels (kPresetMenu), withoutMenu); });
}

/** Whether the user submenu's row shows a tick: a mark that stands out from the row's own
    colour at its left (whatever the antialiasing of its edge). */
bool rowIsTicked (MouseSession& s, int row)
{
    const auto pixels = s.pixels ({ kUserSubmenuTicks.x, kUserSubmenuTicks.y + static_cast<int> (row * kMenuRow),
                                    kUserSubmenuTicks.w, kUserSubmenuTicks.h });
    const auto background = lightness (commonColour (pixels));
    const auto marked = std::count_if (pixels.begin(), pixels.end(),
                                       [&] (unsigned long p) { return std::abs (lightness (p) - background) > kMarkContrast; });
    return marked >= kMarkPixels;
}

/** With no preset chosen, SAVE opens the dialog in the user folder, made for it, with an empty
    name: Return saves nothing, and a name typed into the box is the whole name. */
void checkFirstSave (MouseSession& s, const fs::path& userFolder, CheckLog& log)
{
    log.check (! fs::exists (userFolder), "no user folder before the first save");
    const auto panels = s.settled (kBelowTopBar);
    const auto dialog = openSaveDialog (s);

    if (! log.check (dialog != 0, "with no preset chosen, SAVE opens the save dialog"))
        return;

    log.check (fs::is_directory (userFolder), "the user folder was made for it");
    // Return on an empty name does nothing: the dialog stays and takes the name typed next.
    log.check (typeName (s, dialog, ""), "xdotool: Return in the name box");
    log.check (typeName (s, dialog, "Keep"), "xdotool: Keep typed in the name box");
    log.check (waitUntilGone (s, kSaveDialogTitle), "the dialog closes");
    // With nothing else happening (no mouse move), the part of the window it covered is drawn again.
    log.check (s.waitFor ([&] { return nearlySame (s.pixels (kBelowTopBar), panels); }),
               "the window shows again what the dialog covered");
    log.check (s.waitFor ([&] { return namesIn (userFolder) == "Keep.vlp"; }),
               "the user folder holds Keep.vlp alone (it holds: " + namesIn (userFolder) + ")");
}

/** A typed name that leads to the existing Keep.vlp once ".vlp" is in place is asked about
    before anything is written: Cancel keeps the file, Replace writes it. */
void checkReplaceQuestion (MouseSession& s, const fs::path& userFolder, CheckLog& log)
{
    const auto keep = userFolder / "Keep.vlp";
    const auto cutoff = parameterNamed (s.runner, "Cutoff");

    struct Case
    {
        const char* typed;
        bool replace;
    };

    const Case cases[] = { { "Keep", false }, { "Keep.VLP", false }, { "Keep.txt", true } };
    double cutoffValue = 0.2;

    for (const auto& c : cases)
    {
        const std::string typed = c.typed;
        const auto before = contentsOf (keep);
        // A new sound, so that a save would change the file.
        cutoffValue += 0.1;
        log.check (s.setValue (cutoff, cutoffValue), "Cutoff moved by the host before saving as " + typed);

        const auto dialog = openSaveDialog (s);

        if (! log.check (dialog != 0, "SAVE opens the save dialog")
            || ! log.check (typeName (s, dialog, typed), "xdotool: " + typed + " typed"))
            return;

        const auto question = waitForWindow (s, kReplaceTitle);

        if (! log.check (question != 0, typed + ": the replace question comes"))
            return;

        log.check (contentsOf (keep) == before, typed + ": Keep.vlp is as it was while the question is open");
        log.check (xdotool (question, c.replace ? "key Return" : "key Escape") && waitUntilGone (s, kReplaceTitle),
                   std::string (c.replace ? "Replace" : "Cancel") + " closes the question");

        if (c.replace)
            log.check (s.waitFor ([&] { return contentsOf (keep) != before; }), typed + ": Replace writes Keep.vlp");
        else
            log.check (contentsOf (keep) == before, typed + ": Cancel leaves Keep.vlp as it was");
    }

    log.check (namesIn (userFolder) == "Keep.vlp", "no other file was written (the folder holds: " + namesIn (userFolder) + ")");
}

/** The preset menu ticks Keep, the current preset; saved as Other, the tick is Other's. */
void checkMenuTick (MouseSession& s, const fs::path& userFolder, CheckLog& log)
{
    const auto withoutMenu = s.settled (kPresetMenu);

    log.check (openUserSubmenu (s), "the preset menu and its User submenu open");
    s.settled (kUserSubmenu);
    log.check (rowIsTicked (s, 0), "Keep, the current preset, is ticked");
    log.check (closeMenus (s, withoutMenu), "a click beside the menus closes them");

    log.check (saveAs (s, "Other") && s.waitFor ([&] { return fs::exists (userFolder / "Other.vlp"); }),
               "saved as Other through the dialog");
    log.check (openUserSubmenu (s), "the menus open again");
    s.settled (kUserSubmenu);
    log.check (! rowIsTicked (s, 0), "Keep is no longer ticked");
    log.check (rowIsTicked (s, 1), "Other, the preset just saved, is ticked");
    log.check (closeMenus (s, withoutMenu), "the menus close");
}
} // namespace

void runPresetDialogChecks (MouseSession& s, const fs::path& presetsFolder, CheckLog& log)
{
    // With either program on the path the framework shows the desktop's own dialog instead.
    if (std::system ("command -v zenity >/dev/null 2>&1 || command -v kdialog >/dev/null 2>&1") == 0)
    {
        log.note ("  (a desktop file dialog is installed: the save dialog checks need the framework's own)");
        return;
    }

    // The checks write and remove presets: only in a data folder of the test's own.
    if (const char* data = std::getenv ("XDG_DATA_HOME"); data == nullptr || *data == 0)
    {
        log.note ("  (XDG_DATA_HOME is not set: the preset checks run only in a test's own data folder)");
        return;
    }

    const auto userFolder = presetsFolder / "User";
    // What an earlier run of these checks left in the test's data folder, and nothing else, goes.
    std::error_code error;

    for (const auto* name : kFilesWritten)
        fs::remove (userFolder / name, error);

    fs::remove (userFolder, error);

    if (! log.check (! presetsFolder.empty() && ! fs::exists (userFolder), "the presets folder holds no user folder yet"))
        return;

    checkFirstSave (s, userFolder, log);
    checkReplaceQuestion (s, userFolder, log);
    checkMenuTick (s, userFolder, log);
}
