#include "GuiChecks.h"

#include "PluginRunner.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t kAudioBlock = 256;  // samples per block of the background audio thread
constexpr int kPumpIntervalMs = 5;     // how often the main loop looks at timers and X events

std::atomic<int> xErrors { 0 };

// Real hosts keep running after an X error (a bare Xvfb has no window manager, so some atoms
// a toolkit asks about do not exist); count the errors instead of exiting.
int nonFatalXErrorHandler (Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}

void pump (Display* display, PluginRunner& runner, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double> (seconds);

    while (std::chrono::steady_clock::now() < end)
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
        }

        runner.host.runDueTimers (runner.plugin, runner.timerSupport);

        if (runner.host.callbackRequests.exchange (0) > 0)
            runner.plugin->on_main_thread (runner.plugin);

        std::this_thread::sleep_for (std::chrono::milliseconds (kPumpIntervalMs));
    }
}

/** The share of the window's pixels that differ from the host's own background: the
    editor, embedded and painted, covers the whole window. */
double paintedShare (Display* display, Window window, unsigned width, unsigned height, unsigned long background)
{
    XImage* image = XGetImage (display, window, 0, 0, width, height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return 0.0;

    size_t painted = 0, total = 0;

    for (unsigned y = 0; y < height; y += 3)
    {
        for (unsigned x = 0; x < width; x += 3)
        {
            ++total;

            if (XGetPixel (image, static_cast<int> (x), static_cast<int> (y)) != background)
                ++painted;
        }
    }

    XDestroyImage (image);
    return total > 0 ? static_cast<double> (painted) / static_cast<double> (total) : 0.0;
}

/** The window's pixels on a coarse grid, to tell whether anything was painted anew. */
std::vector<unsigned long> snapshot (Display* display, Window window, unsigned width, unsigned height)
{
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage (display, window, 0, 0, width, height, AllPlanes, ZPixmap);

    if (image == nullptr)
        return pixels;

    for (unsigned y = 0; y < height; y += 2)
        for (unsigned x = 0; x < width; x += 2)
            pixels.push_back (XGetPixel (image, static_cast<int> (x), static_cast<int> (y)));

    XDestroyImage (image);
    return pixels;
}

bool toolExists (const char* name)
{
    const std::string command = std::string ("command -v ") + name + " >/dev/null 2>&1";
    return std::system (command.c_str()) == 0;
}
} // namespace

void runGuiChecks (const clap_plugin_factory_t* factory, const HostOptions& options, CheckLog& log)
{
    XSetErrorHandler (nonFatalXErrorHandler);
    Display* display = XOpenDisplay (nullptr);

    if (! log.check (display != nullptr, "X display opened"))
        return;

    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    PluginRunner runner;
    std::string error;

    if (descriptor == nullptr || ! log.check (runner.create (factory, descriptor->id, error), "plug-in created " + error))
    {
        XCloseDisplay (display);
        return;
    }

    if (! log.check (runner.gui != nullptr, "gui extension offered")
        || ! log.check (runner.timerSupport != nullptr, "timer-support extension offered"))
    {
        runner.destroy();
        XCloseDisplay (display);
        return;
    }

    const auto* gui = runner.gui;
    const auto* plugin = runner.plugin;
    log.check (gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false), "embedded X11 supported");

    const char* api = nullptr;
    bool floating = true;
    log.check (gui->get_preferred_api (plugin, &api, &floating) && api != nullptr
                   && std::string (api) == CLAP_WINDOW_API_X11 && ! floating,
               "preferred api is embedded X11");

    // audio keeps running on its own thread while the editor opens and lives
    log.check (runner.activate (options.sampleRate, kAudioBlock), "activate");
    std::atomic<bool> stopAudio { false };
    std::atomic<bool> audioFinite { true };
    std::atomic<long> audioBlocks { 0 };
    std::atomic<bool> notesPaused { false };

    // Values the audio thread sends in its next block once asked: the first parameters, each
    // moved to the far end of its range, as host automation would.
    std::vector<std::pair<clap_id, double>> hostMoves;
    std::atomic<bool> sendHostMoves { false };

    if (runner.params != nullptr)
    {
        const auto count = std::min<uint32_t> (3, runner.params->count (plugin));

        for (uint32_t i = 0; i < count; ++i)
        {
            clap_param_info_t info {};
            double value = 0.0;

            if (runner.params->get_info (plugin, i, &info) && runner.params->get_value (plugin, info.id, &value))
                hostMoves.emplace_back (info.id, value < 0.5 * (info.min_value + info.max_value) ? info.max_value : info.min_value);
        }
    }

    std::thread audio ([&]
    {
        runner.startProcessing();
        InputEventList events;
        long block = 0;

        while (! stopAudio.load())
        {
            events.clear();

            if (sendHostMoves.exchange (false))
            {
                for (const auto& [id, value] : hostMoves)
                {
                    clap_event_param_value_t e {};
                    e.header = { sizeof (e), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
                    e.param_id = id;
                    e.note_id = -1;
                    e.port_index = -1;
                    e.channel = -1;
                    e.key = -1;
                    e.value = value;
                    events.add (e);
                }
            }

            if (block % 200 == 0 && ! notesPaused.load())
            {
                clap_event_note_t e {};
                const bool on = (block / 200) % 2 == 0;
                e.header = { sizeof (e), 0, CLAP_CORE_EVENT_SPACE_ID,
                             static_cast<uint16_t> (on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0 };
                e.note_id = -1;
                e.key = 60;
                e.velocity = 0.8;
                events.add (e);
            }

            runner.processBlock (kAudioBlock, events, nullptr);

            for (auto s : runner.left)
                if (! std::isfinite (s))
                    audioFinite = false;

            runner.clearRecording();
            ++block;
            audioBlocks = block;

            // roughly real time, so the editor and the audio share the machine like in a host
            std::this_thread::sleep_for (std::chrono::microseconds (
                static_cast<long> (1.0e6 * kAudioBlock / options.sampleRate / 2)));
        }

        runner.stopProcessing();
    });

    const auto created = log.check (gui->create (plugin, CLAP_WINDOW_API_X11, false), "gui created");
    uint32_t width = 0, height = 0;

    if (created)
    {
        const auto sized = gui->get_size (plugin, &width, &height);
        log.check (sized && width > 0 && height > 0,
                   "editor size " + std::to_string (width) + " x " + std::to_string (height));
        log.check (runner.host.timerCount() > 0, "the plug-in registered a timer");
    }

    Window parent = 0;

    if (created && width > 0 && height > 0)
    {
        const int screen = DefaultScreen (display);
        parent = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, width, height, 0,
                                      BlackPixel (display, screen), WhitePixel (display, screen));
        XSelectInput (display, parent, StructureNotifyMask | ExposureMask);
        XMapWindow (display, parent);
        XSync (display, False);

        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        log.check (gui->set_parent (plugin, &window), "set_parent into the host window");
        log.check (gui->show (plugin), "show");

        pump (display, runner, options.guiSeconds);
        XSync (display, False);

        const auto share = paintedShare (display, parent, width, height, WhitePixel (display, DefaultScreen (display)));
        log.check (share > 0.99, "the editor covers the host window (" + std::to_string (share * 100.0) + " % painted)");

        // Host automation reaches the editor: with nothing else moving, values the host sends
        // while processing are shown.
        notesPaused = true;
        pump (display, runner, 0.3);
        const auto still = snapshot (display, parent, width, height);
        pump (display, runner, 0.3);
        const auto stillLater = snapshot (display, parent, width, height);

        if (hostMoves.empty() || still != stillLater)
        {
            log.note ("  (the editor changes by itself, or there is no parameter: host automation on screen not checked)");
        }
        else
        {
            sendHostMoves = true;
            pump (display, runner, 0.6);
            log.check (snapshot (display, parent, width, height) != stillLater,
                       "the editor shows parameter values the host sends while processing");
        }

        notesPaused = false;

        if (! options.screenshot.empty())
        {
            if (toolExists ("xwd") && toolExists ("convert"))
            {
                const auto command = "xwd -root -silent | convert xwd:- png:'" + options.screenshot + "'";
                log.check (std::system (command.c_str()) == 0, "screenshot saved to " + options.screenshot);
            }
            else
            {
                log.note ("  (xwd or convert missing: no screenshot)");
            }
        }

        if (gui->can_resize (plugin))
        {
            uint32_t w = width + width / 2, h = height + height / 2;
            log.check (gui->adjust_size (plugin, &w, &h) && w > 0 && h > 0,
                       "adjust_size proposes " + std::to_string (w) + " x " + std::to_string (h));
            XResizeWindow (display, parent, w, h);
            log.check (gui->set_size (plugin, w, h), "set_size accepted");
            pump (display, runner, 0.3);
            uint32_t nw = 0, nh = 0;
            gui->get_size (plugin, &nw, &nh);
            log.check (nw == w && nh == h, "editor follows the new size (" + std::to_string (nw) + " x " + std::to_string (nh) + ")");
        }
        else
        {
            log.note ("  editor is not resizable");
        }

        log.check (gui->hide (plugin), "hide");
        pump (display, runner, 0.1);
    }

    if (created)
        gui->destroy (plugin);

    log.check (runner.host.timerCount() == 0, "the plug-in unregistered its timers");

    // a second open and close of the same instance
    if (created && parent != 0)
    {
        const auto again = gui->create (plugin, CLAP_WINDOW_API_X11, false);
        log.check (again, "gui created a second time");

        if (again)
        {
            clap_window_t window {};
            window.api = CLAP_WINDOW_API_X11;
            window.x11 = parent;
            gui->set_parent (plugin, &window);
            gui->show (plugin);
            pump (display, runner, 0.3);
            gui->destroy (plugin);
        }
    }

    stopAudio = true;
    audio.join();

    log.check (audioBlocks.load() > 0 && audioFinite.load(), "audio ran alongside the editor (" + std::to_string (audioBlocks.load())
                                                               + " blocks), output finite");
    log.check (runner.host.wrongThreadCalls.load() == 0, "host calls came from the right threads");

    runner.destroy();

    if (parent != 0)
        XDestroyWindow (display, parent);

    XSync (display, False);
    log.note ("  X errors seen (non-fatal): " + std::to_string (xErrors.load()));
    XCloseDisplay (display);
}
