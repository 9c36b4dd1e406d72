#include "StartupFigures.h"

#include "ClapModule.h"
#include "PluginRunner.h"
#include "hostcheck/FontFolderWatch.h"
#include "hostcheck/HostFigures.h"
#include "hostcheck/ProcessUsage.h"
#include "tests/WaitGuard.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

// Instances created one after the other, as a project with several of them does.
constexpr int kStartupInstances = 16;
// How instances are activated: a common rate and block size.
constexpr double kSampleRate = 48000.0;
constexpr uint32_t kMaxBlock = 512;
// Idle: the main loop runs this long before the measurement, so start-up work is over.
constexpr double kSettleSeconds = 1.0;
// How long the idle checks wait at most for the plug-in's threads to settle into their sleep, on
// a busy machine, before the build's and the machine's stretch (tests/WaitGuard.h).
constexpr std::chrono::seconds kSettleGuard { 20 };
// Idle editor: the host's loop runs this long after the editor opened before the measurement,
// so that the skin is made and the editor's start-up work (its one-shot timers) is over.
constexpr double kEditorSettleSeconds = 5.0;
// ... and this long after it closed: what the editor's timers still had to do (a fade of what was
// showing) is over, and the plug-in has let the framework's timer thread go (it looks once a
// second).
constexpr double kClosedSettleSeconds = 8.0;

// A bare X server has no window manager, so some atoms a toolkit asks about do not exist; real
// hosts keep running after such an error.
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

struct Step
{
    Clock::time_point wall = Clock::now();
    double cpu = hostcheck::threadCpuSeconds();
    double resident = hostcheck::residentMegabytes();

    double ms() const { return msSince (wall); }
    double cpuMs() const { return (hostcheck::threadCpuSeconds() - cpu) * 1000.0; }
    double addedMegabytes() const { return hostcheck::residentMegabytes() - resident; }
};

bool createActive (PluginRunner& runner, const clap_plugin_factory_t* factory, const char* id, CheckLog& log)
{
    std::string error;

    if (! log.check (runner.create (factory, id, error), "instance created " + error))
        return false;

    return log.check (runner.activate (kSampleRate, kMaxBlock), "instance activated");
}

/** Runs the host's main loop for the given time: it sleeps until the plug-in's descriptors or
    timers want it, or the time is up. */
void idle (PluginRunner& runner, double seconds)
{
    const auto end = Clock::now() + std::chrono::duration<double> (seconds);

    while (Clock::now() < end)
        runner.runMainLoop (std::max (1, static_cast<int> (std::chrono::ceil<std::chrono::milliseconds> (end - Clock::now()).count())));
}

/** The host's main loop with an editor open: as idle(), and the host's own X connection too. */
void idleWithWindow (Display* display, PluginRunner& runner, double seconds)
{
    const auto end = Clock::now() + std::chrono::duration<double> (seconds);

    while (Clock::now() < end)
    {
        while (XPending (display) > 0)
        {
            XEvent event;
            XNextEvent (display, &event);
        }

        runner.runMainLoop (std::max (1, static_cast<int> (std::chrono::ceil<std::chrono::milliseconds> (end - Clock::now()).count())),
                            ConnectionNumber (display));
    }
}
} // namespace

void runStartupFigures (const HostOptions& options, CheckLog& log)
{
    const double bare = hostcheck::residentMegabytes();
    hostcheck::printFigure ("host_resident_mb", bare);

    ClapModule module;
    std::string error;
    const Step load;

    if (! log.check (module.load (options.pluginPath, error), "module loads " + error))
        return;

    hostcheck::printFigure ("library_load_ms", load.ms());
    hostcheck::printFigure ("library_load_cpu_ms", load.cpuMs());
    hostcheck::printFigure ("library_load_mb", load.addedMegabytes());

    const auto* factory = module.getFactory();
    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);

    if (! log.check (descriptor != nullptr, "a plug-in is described"))
        return;

    std::vector<std::unique_ptr<PluginRunner>> instances;
    std::vector<double> laterMs, laterMb;

    for (int i = 0; i < kStartupInstances; ++i)
    {
        auto runner = std::make_unique<PluginRunner>();
        const Step create;

        if (! log.check (runner->create (factory, descriptor->id, error), "instance " + std::to_string (i + 1) + " created " + error))
            break;

        const double ms = create.ms(), cpuMs = create.cpuMs();

        if (! log.check (runner->activate (kSampleRate, kMaxBlock), "instance " + std::to_string (i + 1) + " activated"))
            break;

        if (i == 0)
        {
            hostcheck::printFigure ("first_instance_ms", ms);
            hostcheck::printFigure ("first_instance_cpu_ms", cpuMs);
            hostcheck::printFigure ("first_instance_mb", create.addedMegabytes());
            hostcheck::printFigure ("library_and_first_instance_mb", hostcheck::residentMegabytes() - bare);
        }
        else
        {
            laterMs.push_back (ms);
            laterMb.push_back (create.addedMegabytes());
        }

        instances.push_back (std::move (runner));
    }

    if (! laterMs.empty())
    {
        const auto mean = [] (const std::vector<double>& v) { double s = 0.0; for (auto x : v) s += x; return s / (double) v.size(); };
        hostcheck::printFigure ("later_instance_mean_ms", mean (laterMs));
        hostcheck::printFigure ("later_instance_max_ms", *std::max_element (laterMs.begin(), laterMs.end()));
        hostcheck::printFigure ("later_instance_mean_mb", mean (laterMb));
        hostcheck::printFigure ("later_instance_max_mb", *std::max_element (laterMb.begin(), laterMb.end()));
        hostcheck::printFigure ("instances", (double) instances.size());
        hostcheck::printFigure ("all_instances_mb", hostcheck::residentMegabytes() - bare);
    }

    instances.clear();
    log.check (module.unload (error), "module unloads " + error);
}

void runIdleChecks (const HostOptions& options, CheckLog& log)
{
    // Before the module is loaded: the framework reads the font path once.
    hostcheck::FontFolderWatch fonts;
    log.check (fonts.isWatching(), "the font folder is watched");

    const auto hostThreads = hostcheck::sampleThreads();
    ClapModule module;
    std::string error;

    if (! log.check (module.load (options.pluginPath, error), "module loads " + error))
        return;

    const auto* factory = module.getFactory();
    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    PluginRunner runner;

    if (descriptor == nullptr || ! createActive (runner, factory, descriptor->id, log))
        return;

    idle (runner, kSettleSeconds);

    if (options.offerTimers && options.offerDescriptors)
    {
        log.check (runner.host.descriptorRegistrations.load() > 0 && ! runner.host.watchedDescriptors().empty(),
                   "the plug-in has the host watch its descriptors");
        log.check (runner.fdSupport != nullptr && runner.fdSupport->on_fd != nullptr, "the plug-in takes descriptor calls");
    }
    else
    {
        log.check (runner.host.watchedDescriptors().empty(), "the plug-in watches no descriptor through a host that does not offer it");
        // The framework's message loop runs on a thread of the plug-in's own: it must sleep in a
        // wait for the loop's descriptors, not wake on a short period to look for work.
        log.check (hostcheck::waitForSleepingPluginThread (hostThreads, [&] { runner.runMainLoop (1); }, zapling::test::guard (kSettleGuard)),
                   "the plug-in's message thread sleeps until there is work");
    }

    log.check (runner.host.timerCount() == 0, "no timer runs while no editor is open");
    hostcheck::reportIdleFigures (hostThreads, [&] (double seconds) { idle (runner, seconds); }, options.idleSeconds);
    log.check (! fonts.wasRead(), "nothing read the system fonts while no editor was open");
    log.check (! hostcheck::isMapped (hostcheck::kNetworkLibrary), "no network library was loaded while nothing was downloaded");

    runner.destroy();
    log.check (module.unload (error), "module unloads " + error);
}

void runIdleEditorFigures (const HostOptions& options, CheckLog& log)
{
    XSetErrorHandler (ignoreXError);
    Display* display = XOpenDisplay (nullptr);

    if (! log.check (display != nullptr, "X display opened"))
        return;

    const auto hostThreads = hostcheck::sampleThreads();
    ClapModule module;
    std::string error;
    PluginRunner runner;
    const clap_plugin_descriptor_t* descriptor = nullptr;

    if (log.check (module.load (options.pluginPath, error), "module loads " + error))
        descriptor = module.getFactory()->get_plugin_descriptor (module.getFactory(), 0);

    if (descriptor == nullptr || ! createActive (runner, module.getFactory(), descriptor->id, log)
        || ! log.check (runner.gui != nullptr, "gui extension offered"))
    {
        XCloseDisplay (display);
        return;
    }

    // The host's main thread without an editor, for comparison.
    idleWithWindow (display, runner, kSettleSeconds);
    const auto withoutEditor = hostcheck::reportIdleFigures (hostThreads, [&] (double seconds) { idleWithWindow (display, runner, seconds); },
                                                             options.idleSeconds, "no_editor");

    const int screen = DefaultScreen (display);
    uint32_t width = 0, height = 0;
    Window parent = 0;

    if (log.check (runner.gui->create (runner.plugin, CLAP_WINDOW_API_X11, false), "gui created")
        && log.check (runner.gui->get_size (runner.plugin, &width, &height) && width > 0 && height > 0, "the editor has a size"))
    {
        parent = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, width, height, 0, BlackPixel (display, screen),
                                      WhitePixel (display, screen));
        XMapWindow (display, parent);
        XSync (display, False);

        clap_window_t window {};
        window.api = CLAP_WINDOW_API_X11;
        window.x11 = parent;
        log.check (runner.gui->set_parent (runner.plugin, &window), "set_parent into the host window");
        log.check (runner.gui->show (runner.plugin), "show");

        idleWithWindow (display, runner, kEditorSettleSeconds);
        const auto withEditor = hostcheck::reportIdleFigures (hostThreads, [&] (double seconds) { idleWithWindow (display, runner, seconds); },
                                                              options.idleSeconds, "editor");
        hostcheck::printFigure ("editor_main_thread_added_wakes_per_second", withEditor.mainWakesPerSecond - withoutEditor.mainWakesPerSecond);

        runner.gui->destroy (runner.plugin);
        log.check (runner.host.timerCount() == 0, "the plug-in unregistered its timers");

        idleWithWindow (display, runner, kClosedSettleSeconds);
        hostcheck::reportIdleFigures (hostThreads, [&] (double seconds) { idleWithWindow (display, runner, seconds); },
                                      options.idleSeconds, "closed");
    }

    runner.destroy();
    log.check (module.unload (error), "module unloads " + error);

    if (parent != 0)
        XDestroyWindow (display, parent);

    XCloseDisplay (display);
}
