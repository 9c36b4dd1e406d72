/*
 * Drives the editor's window with xdotool and judges the outcome by comparing pixels read before
 * and after. Callers give places in design coordinates; clicks are scaled to the window's real
 * size here, while areas go to regionPixels unscaled together with that size. The waits go through
 * pumpUntil with the runner, because the plug-in runs in this same host and has to be served
 * before it can answer. The menu methods follow one order: look at the corner, act, then wait for
 * that corner to change.
 */
#include "MouseSession.h"
#include "tests/WaitGuard.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

namespace
{
// Every wait is for an event; the guard only ends a wait that would never end, generously for
// sanitizer builds on a busy machine.
const double kGuardSeconds = zapling::test::guardMs (std::chrono::seconds (20)) / 1000.0;
constexpr double kPollSeconds = 0.05;
} // namespace

// The scale comes from the width alone, so the window must keep the design's proportions: 1500
// wide gives 2.0, and design x 745 becomes 1490. The flag only picks the button numbers
// (left-handed: menu 1, click 3); it does not switch the plug-in's option.
MouseSession::MouseSession (Display* d, PluginRunner& r, Window p, unsigned w, unsigned h, ControlTraffic& t, bool left,
                            CheckLog& l)
    : display (d), runner (r), parent (p), width (w), height (h), traffic (t), log (l),
      scale (static_cast<double> (w) / 750.0), menuButton (left ? 1 : 3), clickButton (left ? 3 : 1)
{
}

bool MouseSession::click (DesignPoint p, int button, double dx, double dy)
{
    // The offset is added before scaling, so it is in design units too: dx 30 at scale 2.0 moves
    // 60 pixels.
    return xdotool (parent, "mousemove " + xy ((p.x + dx) * scale, (p.y + dy) * scale) + " click " + std::to_string (button));
}

bool MouseSession::wheel (DesignPoint p, bool down)
{
    // X11 reports the wheel as buttons 4 (up) and 5 (down), and one click is one notch.
    return xdotool (parent, "mousemove " + xy (p.x * scale, p.y * scale) + " click " + (down ? "5" : "4"));
}

std::vector<unsigned long> MouseSession::pixels (DesignArea a)
{
    return regionPixels (display, parent, width, height, a.x, a.y, a.w, a.h);
}

bool MouseSession::waitFor (const std::function<bool()>& condition)
{
    return pumpUntil (display, runner, condition, kGuardSeconds);
}

bool MouseSession::waitForChange (DesignArea a, const std::vector<unsigned long>& before)
{
    // The earlier look must be taken before the action; taken after, it may already hold the
    // change and the wait would run into the guard.
    return waitFor ([&] { return pixels (a) != before; });
}

std::vector<unsigned long> MouseSession::settled (DesignArea a)
{
    auto last = pixels (a);
    // Each look replaces the last, so neighbouring looks are compared, not all with the first.
    waitFor ([&]
    {
        pump (display, runner, kPollSeconds);
        auto now = pixels (a);
        const bool same = now == last;
        last = std::move (now);
        return same;
    });
    return last;
}

void MouseSession::pumpFor (double seconds)
{
    pump (display, runner, seconds);
}

double MouseSession::value (clap_id id)
{
    double v = 0.0;
    runner.params->get_value (runner.plugin, id, &v);
    return v;
}

bool MouseSession::waitForBlock()
{
    // A block may be under way now with its events already taken, so the first count may be its
    // own. At 10, block 11 proves nothing; block 12 began after the call.
    const auto now = traffic.blocks.load();
    return waitFor ([&] { return traffic.blocks.load() >= now + 2; });
}

bool MouseSession::setValue (clap_id id, double v)
{
    traffic.send (id, v);
    // A parameter that already holds v can pass at once, before the sent event is processed;
    // waitForBlock covers that case.
    return waitFor ([&] { return std::abs (value (id) - v) < 1.0e-6; });
}

std::string MouseSession::eventsFor (clap_id id)
{
    std::string kinds;
    for (const auto& e : traffic.takeReceived())
        if (e.paramId == id)
            kinds += e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? 'b' : e.type == CLAP_EVENT_PARAM_GESTURE_END ? 'e' : 'v';
    return kinds;
}

DesignArea MouseSession::menuCorner (DesignPoint p)
{
    // Rows start 3 below the pointer and are 24 high, so 6 to 20 below lies inside the first row.
    return { static_cast<int> (p.x) + 4, static_cast<int> (p.y) + 6, 40, 14 };
}

bool MouseSession::openMenuAt (DesignPoint p)
{
    return openMenuWith (p, menuButton);
}

bool MouseSession::openMenuWith (DesignPoint p, int button)
{
    const auto before = pixels (menuCorner (p));
    return click (p, button) && waitForChange (menuCorner (p), before);
}

bool MouseSession::chooseMenuRow (DesignPoint p, double row)
{
    // The picture must be of the fully drawn menu, or late drawing would pass for its closing. The
    // row is a distance below p, not an index: the middle of the third row is 3 + 2 * 24 + 12 =
    // 63.
    const auto open = settled (menuCorner (p));
    pump (display, runner, kMenuReadySeconds);
    return click (p, 1, kMenuColumn, row) && waitForChange (menuCorner (p), open);
}

bool MouseSession::dismissMenu (DesignPoint p)
{
    const auto open = settled (menuCorner (p));
    pump (display, runner, kMenuReadySeconds);
    return click (kBackground, 1) && waitForChange (menuCorner (p), open);
}

std::string buttonName (int button)
{
    return button == 1 ? "left" : "right";
}

unsigned long commonColour (const std::vector<unsigned long>& pixels)
{
    std::map<unsigned long, int> counts;

    for (const auto p : pixels)
        ++counts[p];

    // On a tie the lowest pixel value wins, as the map is sorted and max_element keeps the first.
    const auto most = std::max_element (counts.begin(), counts.end(),
                                        [] (const auto& a, const auto& b) { return a.second < b.second; });
    return most != counts.end() ? most->first : 0;
}

int lightness (unsigned long pixel)
{
    // For example 0xff8000 gives 255 + 128 + 0 = 383; bits above the low 24 are ignored.
    return static_cast<int> (((pixel >> 16) & 0xff) + ((pixel >> 8) & 0xff) + (pixel & 0xff));
}
