// claphost: a small CLAP host that loads one .clap file and checks it.
//
//   claphost <absolute path to .clap> [--rate HZ] [--block N|random] [--seed N]
//            [--mode audio|state|hostile-state|transport-stop|automation|first-note|gui|startup] [--gui-seconds S] [--screenshot FILE]
//            [--document NAME] [--window-scale S] [--expect-size WxH] [--expect-min-size WxH]
//            [--expect-max-size WxH] [--skin-background FILE.png] [--expect-parameters-on-screen]
//            [--expect-id ID] [--expect-name NAME] [--expect-vendor NAME]
//            [--expect-version V] [--expect-feature F] [--expect-bypass PARAMETER]
//
// Exit status 0 when every check passed.

#include "AudioChecks.h"
#include "ClapModule.h"
#include "GuiChecks.h"
#include "StartupFigures.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
int usage()
{
    std::fprintf (stderr, "usage: claphost <plugin.clap> [--rate HZ] [--block N|random] [--seed N] "
                          "[--mode audio|state|hostile-state|transport-stop|automation|first-note|gui|startup] [--gui-seconds S] [--screenshot FILE] "
                          "[--document NAME] [--window-scale S] [--expect-size WxH] [--expect-min-size WxH] "
                          "[--expect-max-size WxH] [--skin-background FILE] [--expect-parameters-on-screen] "
                          "[--expect-id ID] [--expect-name N] [--expect-vendor V] [--expect-version V] "
                          "[--expect-feature F] [--expect-bypass PARAMETER]\n");
    return 2;
}
} // namespace

int main (int argc, char** argv)
{
    HostOptions options;
    std::string mode = "audio";

    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        auto value = [&] () -> std::string { return i + 1 < argc ? argv[++i] : std::string(); };

        if (arg == "--rate")
            options.sampleRate = std::atof (value().c_str());
        else if (arg == "--block")
        {
            const auto v = value();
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

    if (options.pluginPath.empty() || ! (options.sampleRate > 0.0))
        return usage();

    CheckLog log;

    // Figures of a fresh process: nothing may be loaded before them.
    if (mode == "startup")
    {
        runStartupFigures (options, log);
        return log.failures() == 0 ? 0 : 1;
    }

    ClapModule module;
    std::string error;

    std::printf ("loading %s\n", options.pluginPath.c_str());

    if (! log.check (module.load (options.pluginPath, error), "module loads with RTLD_NOW " + error))
        return 1;

    runIdentityChecks (module.getFactory(), options, log);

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

    log.check (module.unload (error), "module unloads " + error);

    std::printf ("%s: %d failed check(s)\n", log.failures() == 0 ? "PASS" : "FAIL", log.failures());
    return log.failures() == 0 ? 0 : 1;
}
