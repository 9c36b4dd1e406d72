// claphost: a small CLAP host that loads one .clap file and checks it.
//
//   claphost <absolute path to .clap> [--rate HZ] [--block N|random] [--seed N]
//            [--mode audio|state|hostile-state|transport-stop|automation|first-note|gui|startup|idle|idle-editor] [--gui-seconds S] [--screenshot FILE]
//            [--idle-seconds S] [--pin-to-one-core] [--no-timer-support] [--no-fd-support]
//            [--document NAME] [--window-scale S] [--expect-size WxH] [--expect-min-size WxH]
//            [--expect-max-size WxH] [--skin-background FILE.png] [--expect-parameters-on-screen] [--left-handed]
//            [--expect-id ID] [--expect-name NAME] [--expect-vendor NAME]
//            [--expect-version V] [--expect-feature F] [--expect-bypass PARAMETER]
//
// Exit status 0 when every check passed. startup, idle and idle-editor print their figures as
// "name value" lines. --pin-to-one-core keeps the whole process (the plug-in's threads too) on the core it
// starts on; --no-timer-support and --no-fd-support leave those host extensions out.

#include "AudioChecks.h"
#include "ClapModule.h"
#include "GuiChecks.h"
#include "HostContext.h"
#include "StartupFigures.h"

#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Returns the status that main hands straight back: 2 for a bad command line, kept apart from the
// 1 of a failed check.
int usage()
{
    std::fprintf (stderr, "usage: claphost <plugin.clap> [--rate HZ] [--block N|random] [--seed N] "
                          "[--mode audio|state|hostile-state|transport-stop|automation|first-note|gui|startup|idle|idle-editor] [--gui-seconds S] [--screenshot FILE] "
                          "[--idle-seconds S] [--pin-to-one-core] [--no-timer-support] [--no-fd-support] "
                          "[--document NAME] [--window-scale S] [--expect-size WxH] [--expect-min-size WxH] "
                          "[--expect-max-size WxH] [--skin-background FILE] [--expect-parameters-on-screen] [--left-handed] "
                          "[--expect-id ID] [--expect-name N] [--expect-vendor V] [--expect-version V] "
                          "[--expect-feature F] [--expect-bypass PARAMETER]\n");
    return 2;
}

/** Keeps this process, and every thread it starts later, on the core it runs on now. */
bool pinToOneCore()
{
    const int core = sched_getcpu();

    // sched_getcpu gives a negative number when it fails, and that must not reach CPU_SET as an
    // index.
    if (core < 0)
        return false;

    cpu_set_t set;
    // The set is an uninitialised local, so it is cleared first; leftover bits would allow other
    // cores as well.
    CPU_ZERO (&set);
    CPU_SET (core, &set);
    // Pid 0 means the calling thread. Threads inherit the mask of the thread that creates them, so
    // this covers the whole process only when called while main is still its one thread, before a
    // plug-in is loaded.
    return sched_setaffinity (0, sizeof (set), &set) == 0;
}
} // namespace

// Parses the arguments into HostOptions, checks them, applies the process-wide settings and then
// takes one of two routes: the figure modes, which load the module themselves, or the check modes,
// which share the module loaded here. Exit status is 0 when all checks passed, 1 when one failed
// or the pinning did, 2 for a bad command line.
int main (int argc, char** argv)
{
    HostOptions options;
    std::string mode = "audio";
    bool pin = false;

    // Options may come in any order, and a repeated one overwrites the earlier value. The first
    // argument without a leading dash becomes the plug-in path; a second one, an empty argument or
    // an unknown option ends in usage().
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Moves i on through the reference capture, so the loop does not see the value again as an
        // argument of its own. With nothing left it yields an empty string: a trailing "--rate"
        // becomes atof("") = 0, which the test after the loop turns down.
        auto value = [&] () -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };

        if (arg == "--rate")
            options.sampleRate = std::atof (value().c_str());
        else if (arg == "--block")
        {
            const auto v = value();
            // Block size 0 is reserved for random sizes. strtoul also gives 0 for text that is no
            // number, so "512" gives 512 and "random" gives 0, while "0" or "abc" must be rejected
            // below or they would silently mean random.
            options.blockSize = v == "random" ? 0u : static_cast<uint32_t> (std::strtoul (v.c_str(), nullptr, 10));

            if (v != "random" && options.blockSize == 0)
                return usage();
        }
        else if (arg == "--seed")
            options.seed = static_cast<uint32_t> (std::strtoul (value().c_str(), nullptr, 10));
        else if (arg == "--mode")
            mode = value();
        else if (arg == "--gui-seconds")
            options.guiSeconds = std::atof (value().c_str());
        else if (arg == "--idle-seconds")
            options.idleSeconds = std::atof (value().c_str());
        else if (arg == "--pin-to-one-core")
            pin = true;
        else if (arg == "--no-timer-support")
            options.offerTimers = false;
        else if (arg == "--no-fd-support")
            options.offerDescriptors = false;
        else if (arg == "--screenshot")
            options.screenshot = value();
        else if (arg == "--window-scale")
            options.windowScale = std::atof (value().c_str());
        else if (arg == "--expect-size")
            options.expectSize = value();
        else if (arg == "--expect-min-size")
            options.expectMinSize = value();
        else if (arg == "--expect-max-size")
            options.expectMaxSize = value();
        else if (arg == "--skin-background")
            options.skinBackground = value();
        else if (arg == "--expect-parameters-on-screen")
            options.expectParametersOnScreen = true;
        else if (arg == "--left-handed")
            options.leftHandedMouse = true;
        else if (arg == "--document")
            options.onlyDocument = value();
        else if (arg == "--expect-id")
            options.expectId = value();
        else if (arg == "--expect-name")
            options.expectName = value();
        else if (arg == "--expect-vendor")
            options.expectVendor = value();
        else if (arg == "--expect-version")
            options.expectVersion = value();
        else if (arg == "--expect-feature")
            options.expectFeature = value();
        else if (arg == "--expect-bypass")
            options.expectBypass = value();
        else if (! arg.empty() && arg[0] != '-' && options.pluginPath.empty())
            options.pluginPath = arg;
        else
            return usage();
    }

    // Written as a negated "greater than" so that NaN, which atof can return for "nan", is refused
    // along with zero and negative values.
    if (options.pluginPath.empty() || ! (options.sampleRate > 0.0) || ! (options.idleSeconds > 0.0))
        return usage();

    // Done before any module is loaded, so the plug-in's threads inherit the mask. A failure ends
    // the run, since figures taken on several cores would not be what was asked for.
    if (pin && ! pinToOneCore())
    {
        std::fprintf (stderr, "cannot pin the process to one core\n");
        return 1;
    }

    // Set ahead of both routes, so the choice is in place before any plug-in instance is created.
    HostContext::setOffered (options.offerTimers, options.offerDescriptors);
    CheckLog log;

    // Figures of a fresh process: nothing may be loaded before them.
    if (mode == "startup" || mode == "idle" || mode == "idle-editor")
    {
        // Each of these loads and unloads the module itself, because it first takes a baseline:
        // resident memory for startup, the list of host threads for the idle modes. The font
        // folder watch must also be in place before the load. The identity checks are left out
        // here.
        if (mode == "startup")
            runStartupFigures (options, log);
        else if (mode == "idle")
            runIdleChecks (options, log);
        else
            runIdleEditorFigures (options, log);

        std::printf ("%s: %d failed check(s)\n", log.failures() == 0 ? "PASS" : "FAIL", log.failures());
        return log.failures() == 0 ? 0 : 1;
    }

    ClapModule module;
    std::string error;

    std::printf ("loading %s\n", options.pluginPath.c_str());

    // Without a module there is no factory to pass on, so the run stops here with status 1 and no
    // summary line.
    if (! log.check (module.load (options.pluginPath, error), "module loads with RTLD_NOW " + error))
        return 1;

    // Runs ahead of whichever check mode was chosen. Its failures are counted in the log and do
    // not stop the mode's own checks.
    runIdentityChecks (module.getFactory(), options, log);

    // The mode name is compared only here, so an unknown one is noticed after the module has
    // loaded and the identity checks have run; it ends with the usage text and status 2.
    if (mode == "audio")
        runAudioChecks (module.getFactory(), options, log);
    else if (mode == "state")
        runStateChecks (module.getFactory(), options, log);
    else if (mode == "hostile-state")
        runHostileStateChecks (module.getFactory(), options, log);
    else if (mode == "transport-stop")
        runTransportStopChecks (module.getFactory(), options, log);
    else if (mode == "automation")
        runHostileAutomationChecks (module.getFactory(), options, log);
    else if (mode == "first-note")
        runFirstNoteChecks (module.getFactory(), options, log);
    else if (mode == "gui")
        runGuiChecks (module.getFactory(), options, log);
    else
        return usage();

    // Comes after the last use of the factory, which belongs to the module, and before the
    // summary, so that a failed unload still counts in the exit status.
    log.check (module.unload (error), "module unloads " + error);

    std::printf ("%s: %d failed check(s)\n", log.failures() == 0 ? "PASS" : "FAIL", log.failures());
    return log.failures() == 0 ? 0 : 1;
}
