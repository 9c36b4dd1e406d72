#pragma once

#include "AudioChecks.h"
#include "GuiSupport.h"

#include <functional>
#include <string>
#include <vector>

// The editor's mouse through xdotool, its pixels and the host's side of its parameters, for the
// checks that drive the real window.

/** A place in the editor's design coordinates (the 750 x 452 window). */
struct DesignPoint
{
    double x, y;
};

/** An area in the editor's design coordinates. */
struct DesignArea
{
    int x, y, w, h;
};

// A menu opens one below the pointer; after its border of 2 come rows 24 high (12 for a
// separator).
constexpr double kMenuTop = 3.0, kMenuRow = 24.0, kMenuSeparator = 12.0;
// Where a menu row is clicked, from the menu's left edge.
constexpr double kMenuColumn = 30.0;
// A menu item takes a click only a quarter of a second after the menu opened.
constexpr double kMenuReadySeconds = 0.3;
// On the window's own background beside every control.
constexpr DesignPoint kBackground { 745, 447 };

class MouseSession
{
public:
    MouseSession (Display* d, PluginRunner& r, Window p, unsigned w, unsigned h, ControlTraffic& t, bool left, CheckLog& l);

    /** xdotool presses and releases a button at a design point (plus an offset). */
    bool click (DesignPoint p, int button, double dx = 0.0, double dy = 0.0);
    bool wheel (DesignPoint p, bool down);

    std::vector<unsigned long> pixels (DesignArea a);
    bool waitFor (const std::function<bool()>& condition);
    /** Waits until the area shows something else than it showed. */
    bool waitForChange (DesignArea a, const std::vector<unsigned long>& before);
    /** Waits until the area is the same in two looks a poll apart, and returns it. */
    std::vector<unsigned long> settled (DesignArea a);
    /** Runs the host's main loop for a while. */
    void pumpFor (double seconds);

    double value (clap_id id);
    /** Waits until a block that began after this call has been processed: what was queued
        before it has reached the plug-in. */
    bool waitForBlock();
    /** Sends a host value and waits until the plug-in holds it. */
    bool setValue (clap_id id, double v);
    /** The kinds of event the plug-in sent for a parameter since the last call ('b', 'v', 'e'). */
    std::string eventsFor (clap_id id);

    /** Where a menu opened at a point shows its first row, beside the pointer. */
    static DesignArea menuCorner (DesignPoint p);
    /** Opens a menu with the menu button at a control and waits until it shows. */
    bool openMenuAt (DesignPoint p);
    bool openMenuWith (DesignPoint p, int button);
    /** Clicks a row of the menu open at a control, once the menu takes clicks, and waits until
        it has gone. */
    bool chooseMenuRow (DesignPoint p, double row);
    /** Closes the menu open at a control with a click beside every control. */
    bool dismissMenu (DesignPoint p);

    Display* display;
    PluginRunner& runner;
    Window parent;
    unsigned width, height;
    ControlTraffic& traffic;
    CheckLog& log;
    double scale;
    int menuButton, clickButton;
};

/** "left" or "right" for a button number. */
std::string buttonName (int button);

/** The colour most pixels of an area have (0 for none). */
unsigned long commonColour (const std::vector<unsigned long>& pixels);

/** The sum of a pixel's three channels: how light it is, 0 to 765. */
int lightness (unsigned long pixel);
