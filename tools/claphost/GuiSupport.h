#pragma once

// What the editor checks share: the main loop that runs the plug-in's timers, the mouse through
// xdotool, the window's pixels, and the traffic between the main loop and the audio thread.

#include "OutputEventList.h"
#include "PluginRunner.h"

#include <X11/Xlib.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

/** What the main loop saw of the machine while it pumped: how long past their time its sleeps
    woke (the time this thread, which also runs the editor, waited for a processor), and the
    longest the plug-in's timer and main-thread calls took (its sync and paint). */
struct PumpLoad
{
    double lateSeconds = 0.0;
    double longestCallSeconds = 0.0;
};

/** Runs the host's main loop for a while: X events, the plug-in's due timers and its main-thread
    requests. */
void pump (Display* display, PluginRunner& runner, double seconds, PumpLoad* load = nullptr);

/** Runs the main loop until the condition holds; false when the guard time ran out first. */
bool pumpUntil (Display* display, PluginRunner& runner, const std::function<bool()>& condition,
                double guardSeconds);

/** Runs xdotool on the host's window (coordinates in the window); true when it ran. */
bool xdotool (Window window, const std::string& actions);

/** The pixels of one design rectangle of the editor (750 x 452 design units in a window of
    width x height pixels). */
std::vector<unsigned long> regionPixels (Display* display, Window window, unsigned width, unsigned height,
                                         int x, int y, int w, int h);

/** "x y" in whole pixels, for xdotool. */
std::string xy (double x, double y);

/** The id of the parameter of this name, or CLAP_INVALID_ID. */
clap_id parameterNamed (const PluginRunner& runner, const std::string& name);

/** Host values and notes queued for the audio thread's next block, and what the plug-in sent
    back from its blocks (gestures and values). The audio thread and the main loop share it. */
struct ControlTraffic
{
    void send (clap_id id, double value)
    {
        const std::lock_guard<std::mutex> guard (lock);
        pending.emplace_back (id, value);
    }

    std::vector<std::pair<clap_id, double>> takePending()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return std::exchange (pending, {});
    }

    /** A note-on (or note-off) of the host's test key for the next block. */
    void sendNote (bool on)
    {
        const std::lock_guard<std::mutex> guard (lock);
        pendingNotes.push_back (on);
    }

    std::vector<bool> takeNotes()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return std::exchange (pendingNotes, {});
    }

    /** After every block: keeps what the plug-in sent and counts the block. */
    void collect (OutputEventList& outputs)
    {
        const std::lock_guard<std::mutex> guard (lock);
        received.insert (received.end(), outputs.received().begin(), outputs.received().end());
        outputs.clear();
        ++blocks;
    }

    std::vector<OutputEventList::Received> takeReceived()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return std::exchange (received, {});
    }

    /** Blocks processed so far. */
    std::atomic<long> blocks { 0 };
    std::mutex lock;
    std::vector<std::pair<clap_id, double>> pending;
    std::vector<bool> pendingNotes;
    std::vector<OutputEventList::Received> received;
};
