#include "GuiChecks.h"

#include "GuiSupport.h"
#include "MouseChecks.h"
#include "PluginRunner.h"
#include "hostcheck/ProcessUsage.h"
#include "hostcheck/SkinCheck.h"
#include "hostcheck/XCapture.h"
#include "tests/WaitGuard.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace
{
constexpr uint32_t kAudioBlock = 256;  // samples per block of the background audio thread
// The skin's pictures are made when the first editor opens; a hang guard for a release build on
// a busy machine, stretched for the build and the machine (tests/WaitGuard.h).
constexpr auto kSkinTimeout = std::chrono::seconds (90);
constexpr double kSkinPollSeconds = 0.1;
// Widths a host asks for beyond the editor's limits, in pixels.
constexpr uint32_t kTooWide = 1600;
constexpr uint32_t kTooNarrow = 300;
// A size the editor takes in no other check, given just before the host closes it: the width a
// corner drag to 946 pixels gives, whose scale (946 / 750) has no short decimal form.
constexpr uint32_t kResizeThenCloseWidth = 946;
constexpr double kDesignWidth = 750.0, kDesignHeight = 452.0;
// The framework names its timer thread so (no thread of this host's bears the name); it ends once
// the timers of a closed editor are over (fades of what was showing), well within this.
constexpr const char* kFrameworkTimerThreadName = "JUCE Timer";
constexpr auto kTimerThreadEnd = std::chrono::seconds (30);

std::atomic<int> xErrors { 0 };

// Real hosts keep running after an X error (a bare Xvfb has no window manager, so some atoms
// a toolkit asks about do not exist); count the errors instead of exiting.
int nonFatalXErrorHandler (Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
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

struct Size
{
    uint32_t width = 0, height = 0;

    bool isValid() const { return width > 0 && height > 0; }
    std::string text() const { return std::to_string (width) + " x " + std::to_string (height); }
    bool operator== (const Size& other) const { return width == other.width && height == other.height; }
};

/** "750x452" as a size; invalid when it is not of that form. */
Size parseSize (const std::string& text)
{
    Size size;
    const auto x = text.find ('x');

    if (x != std::string::npos)
    {
        size.width = static_cast<uint32_t> (std::strtoul (text.substr (0, x).c_str(), nullptr, 10));
        size.height = static_cast<uint32_t> (std::strtoul (text.substr (x + 1).c_str(), nullptr, 10));
    }

    return size;
}

std::string withoutSpaces (std::string text)
{
    text.erase (std::remove (text.begin(), text.end(), ' '), text.end());
    return text;
}

/** The maker's data folder: <XDG_DATA_HOME or ~/.local/share>/<vendor>; empty when there is
    no data folder. */
std::filesystem::path makerFolder (const clap_plugin_descriptor_t& descriptor)
{
    const char* xdg = std::getenv ("XDG_DATA_HOME");
    const char* home = std::getenv ("HOME");
    std::filesystem::path folder;

    if (xdg != nullptr && *xdg != 0)
        folder = xdg;
    else if (home != nullptr && *home != 0)
        folder = std::filesystem::path (home) / ".local" / "share";
    else
        return {};

    return folder / withoutSpaces (descriptor.vendor != nullptr ? descriptor.vendor : "");
}

/** Where the plug-in keeps its settings: <maker folder>/Settings, made when missing; empty when
    there is no data folder. */
std::filesystem::path settingsFolder (const clap_plugin_descriptor_t& descriptor)
{
    auto folder = makerFolder (descriptor);

    if (folder.empty())
        return folder;

    folder /= "Settings";
    std::error_code error;
    std::filesystem::create_directories (folder, error);
    return folder;
}

/** Where the plug-in keeps its presets: <maker folder>/Presets/<name>. */
std::filesystem::path presetsFolder (const clap_plugin_descriptor_t& descriptor)
{
    const auto folder = makerFolder (descriptor);
    return folder.empty() ? folder : folder / "Presets" / withoutSpaces (descriptor.name != nullptr ? descriptor.name : "");
}

/** Where the plug-in keeps its product settings: <settings folder>/<name>.vls; empty when
    there is no data folder. */
std::filesystem::path settingsFile (const clap_plugin_descriptor_t& descriptor)
{
    const auto folder = settingsFolder (descriptor);
    return folder.empty() ? folder : folder / (withoutSpaces (descriptor.name != nullptr ? descriptor.name : "") + ".vls");
}

/** Writes the plug-in's product settings file with only the editor scale in it, where the
    plug-in reads it. */
bool writeWindowScale (const clap_plugin_descriptor_t& descriptor, double scale)
{
    const auto path = settingsFile (descriptor);

    if (path.empty())
        return false;

    const auto name = withoutSpaces (descriptor.name != nullptr ? descriptor.name : "");
    std::ofstream file (path, std::ios::trunc);
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<" << name << "_GLOBAL_SETTINGS WindowSize=\"" << scale
         << "\"/>\n";
    return file.good();
}

/** The editor scale the plug-in's product settings file holds; -1 when it holds none. */
double readWindowScale (const clap_plugin_descriptor_t& descriptor)
{
    std::ifstream file (settingsFile (descriptor));
    const std::string text ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    const std::string key = "WindowSize=\"";
    const auto at = text.find (key);
    return at == std::string::npos ? -1.0 : std::atof (text.c_str() + at + key.size());
}

/** Writes the maker's settings file, shared by the maker's products, with the news switched
    off and the left-handed mouse on: <settings folder>/<vendor>.vls. */
bool writeLeftHandedMouse (const clap_plugin_descriptor_t& descriptor)
{
    const auto folder = settingsFolder (descriptor);

    if (folder.empty())
        return false;

    auto vendor = withoutSpaces (descriptor.vendor != nullptr ? descriptor.vendor : "");
    std::ofstream file (folder / (vendor + ".vls"), std::ios::trunc);
    std::transform (vendor.begin(), vendor.end(), vendor.begin(), [] (unsigned char c) { return (char) std::toupper (c); });
    file << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<" << vendor
         << "_GLOBAL_SETTINGS VL-pn1=\"0\" VL-LHMouse=\"1\"/>\n";
    return file.good();
}

Size editorSize (const clap_plugin_gui_t* gui, const clap_plugin_t* plugin)
{
    Size size;
    gui->get_size (plugin, &size.width, &size.height);
    return size;
}

/** Pumps until the host window shows the skin's background over the editor's area (or the
    time is up) and returns the last screenshot and how well it matched. */
hostcheck::SkinMatch waitForSkin (Display* display, PluginRunner& runner, Window window, Size size,
                                  const hostcheck::RgbImage& background, hostcheck::RgbImage& shot)
{
    hostcheck::SkinMatch match;
    const auto end = std::chrono::steady_clock::now() + zapling::test::guard (kSkinTimeout);

    do
    {
        pump (display, runner, kSkinPollSeconds);
        XSync (display, False);
        shot = hostcheck::captureWindow (display, window, static_cast<int> (size.width), static_cast<int> (size.height));
        match = hostcheck::compareWithBackground (shot, 0, 0, static_cast<int> (size.width), static_cast<int> (size.height),
                                                  background);
    }
    while (match.share() < hostcheck::kSkinShownShare && std::chrono::steady_clock::now() < end);

    return match;
}

std::string percent (double share)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.1f %%", share * 100.0);
    return text;
}

/** A host asking for a width beyond the editor's limits: adjust_size proposes the limit, a
    set_size of the wrong width is refused and leaves the editor at the limit, the adjusted
    size is accepted, and the editor still shows its skin at that size. */
void checkHeldToLimit (Display* display, PluginRunner& runner, Window parent, uint32_t askedWidth, Size expected,
                       const hostcheck::RgbImage& background, CheckLog& log)
{
    const auto* gui = runner.gui;
    const auto* plugin = runner.plugin;
    const auto current = editorSize (gui, plugin);
    const auto askedHeight = static_cast<uint32_t> (std::lround (askedWidth * static_cast<double> (current.height) / current.width));
    const auto asked = Size { askedWidth, askedHeight }.text();

    Size adjusted { askedWidth, askedHeight };
    const bool adjustedOk = gui->adjust_size (plugin, &adjusted.width, &adjusted.height);
    log.check (adjustedOk && adjusted == expected,
               "a host asking for " + asked + " is offered " + adjusted.text() + " (expected " + expected.text() + ")");

    XResizeWindow (display, parent, askedWidth, askedHeight);
    const bool acceptedAsAsked = gui->set_size (plugin, askedWidth, askedHeight);
    pump (display, runner, 0.2);
    const auto held = editorSize (gui, plugin);
    log.check (! acceptedAsAsked && held == expected,
               "set_size " + asked + " is refused and the editor holds at " + held.text());

    XResizeWindow (display, parent, expected.width, expected.height);
    log.check (gui->set_size (plugin, expected.width, expected.height), "set_size " + expected.text() + " accepted");

    if (! background.isEmpty())
    {
        hostcheck::RgbImage shot;
        const auto match = waitForSkin (display, runner, parent, expected, background, shot);
        log.check (match.share() >= hostcheck::kSkinShownShare,
                   "the editor shows its skin at " + expected.text() + " (" + percent (match.share()) + " of "
                       + std::to_string (match.samples) + " points match the background picture)");
    }
}

/** The kinds of the plug-in's events for one parameter, in order: 'b' gesture begin, 'v' value,
    'e' gesture end. */
std::string gestureKinds (const std::vector<OutputEventList::Received>& events, clap_id id)
{
    std::string kinds;

    for (const auto& e : events)
    {
        if (e.paramId != id)
            continue;

        if (e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN)
            kinds += 'b';
        else if (e.type == CLAP_EVENT_PARAM_GESTURE_END)
            kinds += 'e';
        else if (e.type == CLAP_EVENT_PARAM_VALUE)
            kinds += 'v';
    }

    return kinds;
}

/** Pumps until the plug-in has ended a gesture on `id` (or the guard has passed) and returns the
    kinds of the events on `id` that arrived meanwhile (gestureKinds). */
std::string pumpUntilGestureEnds (Display* display, PluginRunner& runner, ControlTraffic& traffic, clap_id id)
{
    constexpr double kStepSeconds = 0.02;
    std::vector<OutputEventList::Received> received;
    std::string kinds;
    const auto end = std::chrono::steady_clock::now() + zapling::test::guard (std::chrono::seconds (10));

    do
    {
        pump (display, runner, kStepSeconds);
        const auto more = traffic.takeReceived();
        received.insert (received.end(), more.begin(), more.end());
        kinds = gestureKinds (received, id);
    }
    while (kinds.find ('e') == std::string::npos && std::chrono::steady_clock::now() < end);

    return kinds;
}

/** The main panel's controls against the host: automation moves the Cutoff knob within two
    synchronisation ticks; a mouse drag on it reaches the host as one gesture around its values; a
    click on the MonoPoly switch is one gesture around one value; a knob the mouse holds is not
    moved by the host; a value typed into a knob's value entry is one gesture around one value. */
void checkControls (Display* display, PluginRunner& runner, Window parent, unsigned width, unsigned height,
                    ControlTraffic& traffic, CheckLog& log)
{
    // Design places of the controls, and the synchronisation period of the editor.
    constexpr int kCutoffX = 30, kCutoffY = 337, kKnobSize = 80;
    // The value entry's height below a knob (it starts 5 pixels below it).
    constexpr int kEntryHeight = 33;
    constexpr int kMonoPolyX = 559, kMonoPolyY = 254, kSwitchSize = 20;
    constexpr double kTickSeconds = 0.055;
    // The editor repaints after a tick on its next paint; a frame's time is allowed for that: at
    // least this much, more when the plug-in's longest call (its sync and paint) took longer.
    constexpr double kPaintSlackSeconds = 0.04;

    const auto cutoff = parameterNamed (runner, "Cutoff");
    const auto monoPoly = parameterNamed (runner, "MonoPoly");

    if (! log.check (cutoff != CLAP_INVALID_ID && monoPoly != CLAP_INVALID_ID, "Cutoff and MonoPoly found"))
        return;

    const double scale = static_cast<double> (width) / 750.0;
    const double knobX = (kCutoffX + kKnobSize / 2) * scale, knobY = (kCutoffY + kKnobSize / 2) * scale;
    auto knobPixels = [&] { return regionPixels (display, parent, width, height, kCutoffX, kCutoffY, kKnobSize, kKnobSize); };

    auto cutoffValue = [&]
    {
        double value = 0.0;
        runner.params->get_value (runner.plugin, cutoff, &value);
        return value;
    };

    // 1. Automation moves the knob within two ticks.
    pump (display, runner, 0.2);
    traffic.takeReceived();
    const auto before = knobPixels();
    traffic.send (cutoff, cutoffValue() > 0.5 ? 0.1 : 0.9);
    const auto sent = std::chrono::steady_clock::now();
    double seen = -1.0;
    // Two ticks are counted in the editor's time: the time this thread waited for a processor
    // beyond its sleeps (a loaded machine, the sanitizers) is added to the allowance, and the frame
    // allowance grows to the plug-in's longest call. On an idle machine both stay near zero.
    PumpLoad load;

    while (std::chrono::steady_clock::now() - sent < zapling::test::guard (std::chrono::seconds (5)))
    {
        pump (display, runner, 0.005, &load);

        if (knobPixels() != before)
        {
            seen = std::chrono::duration<double> (std::chrono::steady_clock::now() - sent).count();
            break;
        }
    }

    const double allowed = 2.0 * kTickSeconds + std::max (kPaintSlackSeconds, load.longestCallSeconds) + load.lateSeconds;
    std::printf ("  automation to knob: %.1f ms, allowed %.1f ms (late wake-ups %.1f ms, longest plug-in call %.1f ms)\n",
                 seen * 1000.0, allowed * 1000.0, load.lateSeconds * 1000.0, load.longestCallSeconds * 1000.0);
    log.check (seen >= 0.0 && seen <= allowed,
               "host automation of Cutoff moves its knob within two ticks (" + std::to_string (seen * 1000.0) + " ms of "
                   + std::to_string (allowed * 1000.0) + " ms allowed)");

    // 2. A drag on the knob: one begin, values, one end.
    traffic.takeReceived();
    // Press, move in steps while the host keeps the editor's loop running, release.
    bool dragged = xdotool (parent, "mousemove " + xy (knobX, knobY) + " mousedown 1");
    pump (display, runner, 0.1);

    for (int step = 1; step <= 6; ++step)
    {
        dragged = xdotool (parent, "mousemove " + xy (knobX, knobY - step * 8.0 * scale)) && dragged;
        pump (display, runner, 0.03);
    }

    dragged = xdotool (parent, "mouseup 1") && dragged;
    log.check (dragged, "xdotool dragged the Cutoff knob");
    const auto dragKinds = pumpUntilGestureEnds (display, runner, traffic, cutoff);
    const bool wholeGesture = dragKinds.size() >= 3 && dragKinds.front() == 'b' && dragKinds.back() == 'e'
                              && std::count (dragKinds.begin(), dragKinds.end(), 'b') == 1
                              && std::count (dragKinds.begin(), dragKinds.end(), 'e') == 1;
    log.check (wholeGesture, "the drag reaches the host as one begin, values, one end (" + dragKinds + ")");

    // 3. A click on MonoPoly: begin, one value, end.
    const double switchX = (kMonoPolyX + kSwitchSize / 2) * scale, switchY = (kMonoPolyY + kSwitchSize / 2) * scale;
    log.check (xdotool (parent, "mousemove " + xy (switchX, switchY) + " click 1"), "xdotool clicked MonoPoly");
    const auto clickKinds = pumpUntilGestureEnds (display, runner, traffic, monoPoly);
    log.check (clickKinds == "bve", "the MonoPoly click reaches the host as begin, value, end (" + clickKinds + ")");

    // 4. Held by the mouse, the knob ignores the host; released, it follows.
    log.check (xdotool (parent, "mousemove " + xy (knobX, knobY) + " mousedown 1"), "xdotool holds the Cutoff knob");
    pump (display, runner, 0.2);
    const auto held = knobPixels();
    traffic.send (cutoff, cutoffValue() > 0.5 ? 0.05 : 0.95);
    pump (display, runner, 6.0 * kTickSeconds);
    log.check (knobPixels() == held, "a knob the mouse holds is not moved by host values");
    log.check (xdotool (parent, "mouseup 1"), "xdotool released the knob");
    // Within four ticks, counted in the editor's time as above (late wake-ups added).
    const auto released = std::chrono::steady_clock::now();
    PumpLoad releasedLoad;
    bool follows = false;

    while (! follows)
    {
        pump (display, runner, 0.005, &releasedLoad);
        follows = knobPixels() != held;
        const double waited = std::chrono::duration<double> (std::chrono::steady_clock::now() - released).count();

        if (waited > 4.0 * kTickSeconds + releasedLoad.lateSeconds)
            break;
    }

    log.check (follows, "released, the knob follows the host again");
    pump (display, runner, 0.3);

    // 5. A value typed into the knob's value entry (opened by a shift-click) and confirmed with
    // Return: begin, the value, end, as a host in touch or latch automation records it. The text
    // is the parameter's own for another value.
    char text[CLAP_NAME_SIZE] = {};
    const double typedValue = cutoffValue() > 0.5 ? 0.25 : 0.75;
    runner.params->value_to_text (runner.plugin, cutoff, typedValue, text, sizeof (text));
    const auto entryPixels = [&] { return regionPixels (display, parent, width, height, kCutoffX, kCutoffY + kKnobSize, kKnobSize, kEntryHeight); };
    const auto closed = entryPixels();
    traffic.takeReceived();
    log.check (xdotool (parent, "mousemove " + xy (knobX, knobY) + " keydown shift click 1 keyup shift"),
               "xdotool shift-clicked the Cutoff knob");
    const double entryGuard = std::chrono::duration<double> (zapling::test::guard (std::chrono::seconds (10))).count();
    log.check (pumpUntil (display, runner, [&] { return entryPixels() != closed; }, entryGuard), "the value entry opens under the knob");
    log.check (xdotool (parent, "type '" + std::string (text) + "'") && xdotool (parent, "key Return"),
               "xdotool typed " + std::string (text) + " and Return");
    const auto typedKinds = pumpUntilGestureEnds (display, runner, traffic, cutoff);
    log.check (typedKinds == "bve", "the typed value reaches the host as begin, value, end (" + typedKinds + ")");
    double typedNow = 0.0, expected = 0.0;
    runner.params->text_to_value (runner.plugin, cutoff, text, &expected);
    runner.params->get_value (runner.plugin, cutoff, &typedNow);
    log.check (std::abs (typedNow - expected) < 1.0e-6, "Cutoff holds the typed value " + std::to_string (typedNow));
    xdotool (parent, "key Escape");
    pump (display, runner, 0.3);
    traffic.takeReceived();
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

    if (descriptor != nullptr && options.windowScale > 0.0)
        log.check (writeWindowScale (*descriptor, options.windowScale),
                   "editor scale " + std::to_string (options.windowScale) + " written to the plug-in's settings");

    if (descriptor != nullptr && options.leftHandedMouse)
        log.check (writeLeftHandedMouse (*descriptor), "left-handed mouse written to the maker's settings");

    hostcheck::RgbImage background;

    if (! options.skinBackground.empty())
    {
        background = hostcheck::readPng (options.skinBackground);
        log.check (! background.isEmpty(), "background picture read from " + options.skinBackground);
    }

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
    ControlTraffic traffic;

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

            for (const auto& [id, value] : traffic.takePending())
            {
                events.add (makeParamValueEvent (id, value, 0));
            }

            for (const bool on : traffic.takeNotes())
                events.add (makeNoteEvent (on, 0));

            if (sendHostMoves.exchange (false))
            {
                for (const auto& [id, value] : hostMoves)
                {
                    events.add (makeParamValueEvent (id, value, 0));
                }
            }

            if (block % 200 == 0 && ! notesPaused.load())
                events.add (makeNoteEvent ((block / 200) % 2 == 0, 0));

            runner.processBlock (kAudioBlock, events, nullptr);
            traffic.collect (runner.outputEvents);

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
    bool destroyed = false;
    uint32_t width = 0, height = 0;
    Size closedAt; // the size the editor had when the host closed it right after a resize

    if (created)
    {
        const auto sized = gui->get_size (plugin, &width, &height);
        log.check (sized && width > 0 && height > 0,
                   "editor size " + std::to_string (width) + " x " + std::to_string (height));

        if (const auto expected = parseSize (options.expectSize); expected.isValid())
            log.check (Size { width, height } == expected, "the editor opens at " + expected.text());

        // The host's main loop must look at the editor's work: through the descriptors it
        // watches, or else through a timer of the plug-in's.
        if (options.offerDescriptors)
            log.check (runner.host.timerCount() == 0 && ! runner.host.watchedDescriptors().empty(),
                       "the host's descriptors drive the editor, no timer");
        else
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

        hostcheck::RgbImage shot;

        if (! background.isEmpty())
        {
            const auto match = waitForSkin (display, runner, parent, { width, height }, background, shot);
            log.check (match.share() >= hostcheck::kSkinShownShare,
                       "the editor shows its skin (" + percent (match.share()) + " of " + std::to_string (match.samples)
                           + " points match the background picture)");
        }
        else
        {
            shot = hostcheck::captureWindow (display, parent, static_cast<int> (width), static_cast<int> (height));
        }

        if (! options.screenshot.empty())
            log.check (hostcheck::writePng (options.screenshot, shot), "screenshot saved to " + options.screenshot);

        // Host automation reaches the editor: with nothing else moving, values the host sends
        // while processing are shown (by an editor that shows parameter values).
        notesPaused = true;
        pump (display, runner, 0.3);
        const auto still = snapshot (display, parent, width, height);
        pump (display, runner, 0.3);
        const auto stillLater = snapshot (display, parent, width, height);

        if (! options.expectParametersOnScreen)
        {
            log.note ("  (the editor shows no parameter values: host automation on screen not checked)");
        }
        else if (hostMoves.empty() || still != stillLater)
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

        // (The drag and click of the controls check are made with the left button.)
        if (options.expectParametersOnScreen && ! options.leftHandedMouse)
            checkControls (display, runner, parent, width, height, traffic, log);

        if (options.expectParametersOnScreen)
            runMouseChecks (display, runner, parent, width, height, traffic, options.leftHandedMouse,
                           descriptor != nullptr ? presetsFolder (*descriptor) : std::filesystem::path(), log);

        notesPaused = false;

        if (gui->can_resize (plugin))
        {
            clap_gui_resize_hints_t hints {};
            log.check (gui->get_resize_hints (plugin, &hints), "resize hints given");

            if (const auto limit = parseSize (options.expectMaxSize); limit.isValid())
                log.check (hints.preserve_aspect_ratio
                               && static_cast<uint64_t> (hints.aspect_ratio_width) * limit.height
                                      == static_cast<uint64_t> (hints.aspect_ratio_height) * limit.width,
                           "the hints keep the proportions " + std::to_string (hints.aspect_ratio_width) + " : "
                               + std::to_string (hints.aspect_ratio_height));

            uint32_t w = width + width / 2, h = height + height / 2;
            const bool adjusted = gui->adjust_size (plugin, &w, &h);
            log.check (adjusted && w > 0 && h > 0, "adjust_size proposes " + std::to_string (w) + " x " + std::to_string (h));
            XResizeWindow (display, parent, w, h);
            log.check (gui->set_size (plugin, w, h), "set_size accepted");
            pump (display, runner, 0.3);
            uint32_t nw = 0, nh = 0;
            gui->get_size (plugin, &nw, &nh);
            log.check (nw == w && nh == h, "editor follows the new size (" + std::to_string (nw) + " x " + std::to_string (nh) + ")");

            if (const auto limit = parseSize (options.expectMaxSize); limit.isValid())
                checkHeldToLimit (display, runner, parent, kTooWide, limit, background, log);

            if (const auto limit = parseSize (options.expectMinSize); limit.isValid())
                checkHeldToLimit (display, runner, parent, kTooNarrow, limit, background, log);
        }
        else
        {
            log.note ("  editor is not resizable");
        }

        log.check (gui->hide (plugin), "hide");
        pump (display, runner, 0.1);

        // A host that resizes the editor and closes it at once, long before the editor's delayed
        // save: the new size is written all the same.
        if (gui->can_resize (plugin) && descriptor != nullptr)
        {
            uint32_t w = kResizeThenCloseWidth, h = static_cast<uint32_t> (std::lround (kResizeThenCloseWidth * kDesignHeight / kDesignWidth));
            if (gui->adjust_size (plugin, &w, &h) && gui->set_size (plugin, w, h))
            {
                gui->destroy (plugin);
                destroyed = true;
                closedAt = { w, h };
                const double stored = readWindowScale (*descriptor);
                log.check (std::abs (stored - w / kDesignWidth) < 1.0e-6,
                           "resized to " + Size { w, h }.text() + " and closed at once: the settings hold the scale "
                               + std::to_string (stored) + " (expected " + std::to_string (w / kDesignWidth) + ")");
            }
            else
            {
                log.check (false, "the editor takes a size before it is closed");
            }
        }
    }

    if (created && ! destroyed)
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

    // Closed, the editor leaves nothing of the plug-in's waking: the framework's timer thread,
    // which its timers needed, ends once they are over.
    if (created)
    {
        const auto timerThreadLeft = []
        {
            const auto threads = hostcheck::sampleThreads();
            return std::any_of (threads.begin(), threads.end(), [] (const auto& t) { return t.name == kFrameworkTimerThreadName; });
        };
        log.check (pumpUntil (display, runner, [&] { return ! timerThreadLeft(); }, zapling::test::guardMs (kTimerThreadEnd) / 1000.0),
                   "the plug-in's timer thread ends after its editor closed");
    }

    stopAudio = true;
    audio.join();

    log.check (audioBlocks.load() > 0 && audioFinite.load(), "audio ran alongside the editor (" + std::to_string (audioBlocks.load())
                                                               + " blocks), output finite");
    log.check (runner.host.wrongThreadCalls.load() == 0, "host calls came from the right threads");

    runner.destroy();

    // The next session: a new instance reads the scale the last one stored and opens its editor at
    // the size it was closed at, to the pixel.
    if (closedAt.isValid())
    {
        PluginRunner next;

        if (log.check (next.create (factory, descriptor->id, error), "a second instance created " + error)
            && log.check (next.gui != nullptr && next.gui->create (next.plugin, CLAP_WINDOW_API_X11, false),
                          "the second instance's gui created"))
        {
            const auto reopened = editorSize (next.gui, next.plugin);
            log.check (reopened == closedAt, "the next instance opens its editor at " + reopened.text()
                                                 + ", the size the last one was closed at (" + closedAt.text() + ")");
            next.gui->destroy (next.plugin);
        }

        next.destroy();
    }

    if (parent != 0)
        XDestroyWindow (display, parent);

    XSync (display, False);
    log.note ("  X errors seen (non-fatal): " + std::to_string (xErrors.load()));
    XCloseDisplay (display);
}
