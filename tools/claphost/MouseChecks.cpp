#include "MouseChecks.h"
#include "MouseSession.h"
#include "PresetDialogChecks.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
// Design places (the 750 x 452 window) of what the checks press and look at.
constexpr DesignPoint kPoly { 569, 264 };
constexpr DesignPoint kBypass { 725, 23 };
constexpr DesignPoint kLfoDestination { 227, 128 };
constexpr DesignPoint kOscWaveBox { 375, 243 };
constexpr DesignPoint kAttackKnob { 425, 121 };
constexpr DesignPoint kBell { 665, 23 };

constexpr DesignArea kMonitor { 340, 216, 71, 60 };
constexpr DesignArea kOscWaveLockMark { 336, 205, 13, 13 }; // the display frame's top-left corner
constexpr DesignArea kDelayTitle { 229, 315, 293, 24 };
constexpr DesignArea kEditorButton { 340, 287, 70, 20 };
// Around the icon of the news panel's first row (a 15 x 15 square).
constexpr DesignArea kFirstNewsIcon { 380, 45, 22, 22 };
// A pixel of a mark: it differs from the area's own colour by more than this (sum of the three
// channels). A mark is mirror-symmetric when at most this share of its pixels has no mirror
// image within a pixel.
constexpr int kInkContrast = 200;
constexpr double kAsymmetricShare = 0.04;

// The switch's lock menu: Lock, separator, Lock All, Unlock All.
constexpr double kLockAllRow = kMenuTop + kMenuRow + kMenuSeparator + kMenuRow / 2.0;
constexpr double kUnlockAllRow = kLockAllRow + kMenuRow;
// The third row of a list box's item list: beyond the one row of its lock menu.
constexpr double kThirdItemRow = kMenuTop + 2.0 * kMenuRow + kMenuRow / 2.0;
// The hint fades in over 300 ms.
constexpr double kHintFadeSeconds = 0.5;
// Several of the editor's synchronisation ticks (55 ms each).
constexpr double kSyncTicksSeconds = 0.5;

// OscWave values of the waves in the box's order: Square, Saw; Noise 3 and Custom 1 follow
// each other.
constexpr double kSquare = 0.04, kSaw = 0.10, kNoise3 = 0.36, kCustom1 = 0.52;

/** Quick clicks of the menu button (press and release arrive together) on POLY, Bypass,
    a knob and a list box: menus open, nothing toggles or moves; the click button opens the
    list. */
void checkQuickMenuClicks (MouseSession& s, CheckLog& log)
{
    const auto monoPoly = parameterNamed (s.runner, "MonoPoly");
    const auto bypass = parameterNamed (s.runner, "Bypass");
    const auto destination = parameterNamed (s.runner, "LFODest");
    const auto attack = parameterNamed (s.runner, "Attack");

    if (! log.check (monoPoly != CLAP_INVALID_ID && bypass != CLAP_INVALID_ID
                         && destination != CLAP_INVALID_ID && attack != CLAP_INVALID_ID,
                     "MonoPoly, Bypass, LFODest and Attack found"))
        return;

    const auto menu = buttonName (s.menuButton);
    s.traffic.takeReceived();
    const auto polyBefore = s.value (monoPoly), bypassBefore = s.value (bypass);

    // Bypass has no menu: its press is handled before POLY's, whose menu is the sign of both.
    log.check (s.click (kBypass, s.menuButton), "xdotool: quick " + menu + " click on Bypass");
    log.check (s.openMenuAt (kPoly), "a quick " + menu + " click on POLY opens its lock menu");
    log.check (s.dismissMenu (kPoly), "a click beside it closes the menu");
    log.check (s.value (monoPoly) == polyBefore && s.eventsFor (monoPoly).empty(), "POLY did not toggle");
    log.check (s.value (bypass) == bypassBefore && s.eventsFor (bypass).empty(), "Bypass did not toggle");

    const auto attackBefore = s.value (attack);
    log.check (s.openMenuAt (kAttackKnob), "a quick " + menu + " click on the Attack knob opens its menu");
    log.check (s.dismissMenu (kAttackKnob), "a click beside it closes the menu");
    log.check (s.value (attack) == attackBefore && s.eventsFor (attack).empty(), "the knob did not move");

    // The lock menu has one row: a click where the item list has its third item closes it.
    const auto destinationBefore = s.value (destination);
    log.check (s.openMenuAt (kLfoDestination), "a quick " + menu + " click on the LFO destination opens a menu");
    log.check (s.chooseMenuRow (kLfoDestination, kThirdItemRow), "a click below its first row closes it");
    log.check (s.value (destination) == destinationBefore, "it was the lock menu: the destination is unchanged");

    // The other button opens the item list: the same click chooses CUTOFF.
    const auto click = buttonName (s.clickButton);
    log.check (s.openMenuWith (kLfoDestination, s.clickButton),
               "a " + click + " click on the LFO destination opens a menu");
    log.check (s.chooseMenuRow (kLfoDestination, kThirdItemRow), "its third row is clicked");
    log.check (s.waitFor ([&] { return s.value (destination) != destinationBefore; }),
               "it was the item list: the destination changed");
}

/** One wheel notch moves a list box one item, down and back up. */
void checkListWheel (MouseSession& s, CheckLog& log)
{
    const auto destination = parameterNamed (s.runner, "LFODest");
    const auto before = s.value (destination);
    log.check (s.wheel (kLfoDestination, true) && s.waitFor ([&] { return s.value (destination) > before; }),
               "a wheel notch down moves the LFO destination to a later item (" + std::to_string (before) + " to "
                   + std::to_string (s.value (destination)) + ")");
    log.check (s.wheel (kLfoDestination, false) && s.waitFor ([&] { return s.value (destination) == before; }),
               "a notch up moves it back");
}

/** A held note sounds Square; with Bypass on no block renders, and Saw chosen then shows as it
    shows with no note at all. */
void checkDisplayWithoutBlocks (MouseSession& s, CheckLog& log)
{
    const auto oscWave = parameterNamed (s.runner, "OscWave");
    const auto bypass = parameterNamed (s.runner, "Bypass");
    const auto sustain = parameterNamed (s.runner, "Sustain");
    const auto sustainBefore = s.value (sustain);

    // No note: Square, then Saw as the display shows it alone.
    s.traffic.sendNote (false);
    log.check (s.setValue (oscWave, kSquare) && s.setValue (sustain, 1.0), "Square and full sustain set by the host");
    s.pumpFor (kSyncTicksSeconds);
    const auto square = s.settled (kMonitor);
    log.check (s.setValue (oscWave, kSaw) && s.waitForChange (kMonitor, square), "Saw chosen by the host shows");
    const auto sawAlone = s.settled (kMonitor);

    // A note held on Square reaches the voices; then Bypass, then Saw.
    log.check (s.setValue (oscWave, kSquare) && s.waitForChange (kMonitor, sawAlone), "Square chosen by the host shows");
    s.traffic.sendNote (true);
    log.check (s.waitForBlock(), "the held note reached the plug-in");
    log.check (s.setValue (bypass, 1.0), "Bypass on");
    log.check (s.setValue (oscWave, kSaw), "Saw chosen by the host");
    log.check (s.waitFor ([&] { return s.pixels (kMonitor) == sawAlone; }),
               "with Bypass on the display shows Saw as with no note");

    s.traffic.sendNote (false);
    log.check (s.setValue (bypass, 0.0) && s.setValue (sustain, sustainBefore), "Bypass off, sustain as it was");
}

/** A custom wave chosen with the wheel brings the hint; it covers no section title. */
void checkHint (MouseSession& s, CheckLog& log)
{
    const auto oscWave = parameterNamed (s.runner, "OscWave");
    const auto shown = s.pixels (kMonitor);
    log.check (s.setValue (oscWave, kNoise3) && s.waitForChange (kMonitor, shown), "Noise 3 chosen by the host shows");
    s.settled (kMonitor);
    const auto title = s.pixels (kDelayTitle);
    const auto button = s.pixels (kEditorButton);

    log.check (s.wheel (kOscWaveBox, true) && s.waitFor ([&] { return std::abs (s.value (oscWave) - kCustom1) < 1.0e-6; }),
               "a wheel notch down on the oscillator box chooses Custom 1");
    log.check (s.waitForChange (kEditorButton, button), "the EDITOR button shows");
    s.pumpFor (kHintFadeSeconds);
    s.settled ({ 0, 0, 750, 452 });
    log.check (s.pixels (kDelayTitle) == title, "the hint leaves the DELAY title as it was");
}

/** Whether the dark mark on the area's light ground is mirror-symmetric about its own middle. */
bool markIsMirrorSymmetric (MouseSession& s, DesignArea a, std::string& measured)
{
    const auto pixels = s.pixels (a);
    const int w = static_cast<int> ((a.x + a.w) * s.scale) - static_cast<int> (a.x * s.scale);
    if (w <= 0 || pixels.empty() || pixels.size() % static_cast<size_t> (w) != 0)
        return false;

    const int h = static_cast<int> (pixels.size()) / w;
    const auto ground = lightness (commonColour (pixels));
    const auto ink = [&] (int x, int y) { return std::abs (lightness (pixels[static_cast<size_t> (y * w + x)]) - ground) > kInkContrast; };

    int left = w, right = -1, inked = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink (x, y))
            {
                left = std::min (left, x);
                right = std::max (right, x);
                ++inked;
            }

    if (inked == 0)
        return false;

    int unmatched = 0;
    for (int y = 0; y < h; ++y)
        for (int x = left; x <= right; ++x)
        {
            // The mirror image may lie a pixel aside where the mark sits between pixels.
            const int m = left + right - x;
            if (ink (x, y) && ! ink (m, y) && ! (m > left && ink (m - 1, y)) && ! (m < right && ink (m + 1, y)))
                ++unmatched;
        }

    const double share = static_cast<double> (unmatched) / inked;
    measured = std::to_string (unmatched) + " of " + std::to_string (inked) + " mark pixels without a mirror image";
    return share <= kAsymmetricShare;
}

/** The bell opens the news panel; its placeholder (news switched off, or none) shows the blank
    face, a symmetric face, not the newspaper, whose column stands on one side. */
void checkNewsPlaceholder (MouseSession& s, CheckLog& log)
{
    const auto closed = s.settled (kFirstNewsIcon);
    log.check (s.click (kBell, 1) && s.waitForChange (kFirstNewsIcon, closed), "the bell opens the news panel");
    s.settled (kFirstNewsIcon);
    std::string measured;
    const bool symmetric = markIsMirrorSymmetric (s, kFirstNewsIcon, measured);
    log.check (symmetric, "its placeholder shows the blank face (" + measured + ")");
    log.check (s.click (kBell, 1) && s.waitFor ([&] { return s.pixels (kFirstNewsIcon) == closed; }), "the bell closes it");
}

/** Lock All from POLY's lock menu: the oscillator box's mark shows on the display's frame;
    Unlock All afterwards leaves the later checks with nothing locked. */
void checkLockMarks (MouseSession& s, CheckLog& log)
{
    const auto mark = s.settled (kOscWaveLockMark);
    log.check (s.openMenuAt (kPoly), "POLY's lock menu opens");
    log.check (s.chooseMenuRow (kPoly, kLockAllRow), "Lock All is clicked");
    log.check (s.waitForChange (kOscWaveLockMark, mark), "the oscillator box's lock mark shows on the display's frame");

    log.check (s.openMenuAt (kPoly), "POLY's lock menu opens");
    log.check (s.chooseMenuRow (kPoly, kUnlockAllRow), "Unlock All is clicked");
}
} // namespace

void runMouseChecks (Display* display, PluginRunner& runner, Window parent, unsigned width, unsigned height,
                     ControlTraffic& traffic, bool leftHanded, const std::filesystem::path& presetsFolder, CheckLog& log)
{
    MouseSession session (display, runner, parent, width, height, traffic, leftHanded, log);
    // The wheel first: a list box ignores it for a moment after its item list closed.
    checkListWheel (session, log);
    checkQuickMenuClicks (session, log);
    checkDisplayWithoutBlocks (session, log);
    checkHint (session, log);
    checkLockMarks (session, log);
    checkNewsPlaceholder (session, log);
    runPresetDialogChecks (session, presetsFolder, log);
    traffic.takeReceived();
}
