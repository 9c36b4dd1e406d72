/*
 * Runs the host's main loop for the editor checks and gives them mouse input, window pixels and
 * parameter ids. pump is the base: each round drops the waiting X events, dispatches what the
 * previous wait reported and then waits again. pumpUntil calls it in short slices between tests of
 * a condition, so the plug-in's timers keep running while a check waits.
 */
#include "GuiSupport.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace
{
constexpr int kPumpIntervalMs = 5; // how often the main loop looks at timers and X events
} // namespace

void pump (Display* display, PluginRunner& runner, double seconds, PumpLoad* load)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<double> (seconds);
    // Carries the result of one wait into the next round's dispatch; the first round dispatches a
    // default value.
    PluginRunner::MainLoopEvents ready;

    while (Clock::now() < end)
    {
        // The events are only taken off the queue: left unread on the connection, they would end
        // each following wait at once.
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
        }

        const auto callStart = Clock::now();
        runner.dispatchMainLoopEvents (ready);

        // the host's own loop: the plug-in's timers and descriptors or the next X event,
        // whichever comes first, and at least every kPumpIntervalMs
        const auto sleepStart = Clock::now();
        ready = runner.waitForMainLoopEvents (kPumpIntervalMs, ConnectionNumber (display));

        if (load != nullptr)
        {
            const auto woke = Clock::now();
            load->longestCallSeconds = std::max (load->longestCallSeconds, std::chrono::duration<double> (sleepStart - callStart).count());
            // A sleep measured at 7 ms with waitedMs at 5 adds 0.002 s; an early wake adds
            // nothing. Both figures build up over calls that share one PumpLoad.
            load->lateSeconds += std::max (0.0, std::chrono::duration<double> (woke - sleepStart).count() - ready.waitedMs / 1000.0);
        }
    }

    // The loop ends right after a wait, so what that wait reported is still to be dispatched.
    runner.dispatchMainLoopEvents (ready);
}

bool pumpUntil (Display* display, PluginRunner& runner, const std::function<bool()>& condition, double guardSeconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (guardSeconds);

    while (! condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;

        pump (display, runner, 0.02);
    }

    return true;
}

bool xdotool (Window window, const std::string& actions)
{
    const auto command = "xdotool " + actions;
    std::string expanded;

    // Every "mousemove X Y" is made relative to the host's window.
    const auto windowText = "mousemove --window " + std::to_string (window) + " ";
    size_t from = 0;

    // Moves past the 10 characters of "mousemove " each time, so "mousemove 10 20 click 1" for
    // window 7 becomes "mousemove --window 7 10 20 click 1".
    for (size_t at; (at = command.find ("mousemove ", from)) != std::string::npos; from = at + 10)
        expanded += command.substr (from, at - from) + windowText;

    expanded += command.substr (from);
    return std::system (expanded.c_str()) == 0;
}

std::vector<unsigned long> regionPixels (Display* display, Window window, unsigned width, unsigned height,
                                         int x, int y, int w, int h)
{
    const double scale = static_cast<double> (width) / 750.0;
    const auto left = static_cast<int> (x * scale), top = static_cast<int> (y * scale);
    // Edges are scaled, not sizes, and cut at the window because XGetImage fails outside it. In a
    // 1500 pixel wide window x 340, w 71 gives 680 to 822.
    const auto right = std::min (static_cast<int> ((x + w) * scale), static_cast<int> (width));
    const auto bottom = std::min (static_cast<int> ((y + h) * scale), static_cast<int> (height));
    std::vector<unsigned long> pixels;

    if (right <= left || bottom <= top)
        return pixels;

    XImage* image = XGetImage (display, window, left, top, static_cast<unsigned> (right - left),
                               static_cast<unsigned> (bottom - top), AllPlanes, ZPixmap);

    if (image == nullptr)
        return pixels;

    // Row by row from the top, so pixel (px, py) is at py * (right - left) + px.
    for (int py = 0; py < bottom - top; ++py)
        for (int px = 0; px < right - left; ++px)
            pixels.push_back (XGetPixel (image, px, py));

    XDestroyImage (image);
    return pixels;
}

std::string xy (double x, double y)
{
    return std::to_string (static_cast<int> (std::lround (x))) + " " + std::to_string (static_cast<int> (std::lround (y)));
}

clap_id parameterNamed (const PluginRunner& runner, const std::string& name)
{
    if (runner.params == nullptr)
        return CLAP_INVALID_ID;

    for (uint32_t i = 0; i < runner.params->count (runner.plugin); ++i)
    {
        clap_param_info_t info {};

        if (runner.params->get_info (runner.plugin, i, &info) && name == info.name)
            return info.id;
    }

    return CLAP_INVALID_ID;
}
