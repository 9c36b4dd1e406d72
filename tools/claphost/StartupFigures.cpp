#include "StartupFigures.h"

#include "ClapModule.h"
#include "PluginRunner.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
// Instances created one after the other, as a project with several of them does.
constexpr int kInstances = 8;

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double> (resident) * static_cast<double> (sysconf (_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double msSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

void runStartupFigures (const HostOptions& options, CheckLog& log)
{
    const double bare = residentMegabytes();
    std::printf ("  resident memory of the bare host        %8.1f MB\n", bare);

    ClapModule module;
    std::string error;
    auto start = std::chrono::steady_clock::now();

    if (! log.check (module.load (options.pluginPath, error), "module loads " + error))
        return;

    std::printf ("  module load and entry init               %8.1f ms   %8.1f MB above the bare host\n", msSince (start),
                 residentMegabytes() - bare);

    const auto* factory = module.getFactory();
    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);

    if (! log.check (descriptor != nullptr, "a plug-in is described"))
        return;

    std::vector<std::unique_ptr<PluginRunner>> instances;

    for (int i = 0; i < kInstances; ++i)
    {
        auto runner = std::make_unique<PluginRunner>();
        start = std::chrono::steady_clock::now();

        if (! log.check (runner->create (factory, descriptor->id, error), "instance " + std::to_string (i + 1) + " created " + error))
            break;

        std::printf ("  instance %d: create and init             %8.1f ms   %8.1f MB above the bare host\n", i + 1,
                     msSince (start), residentMegabytes() - bare);
        instances.push_back (std::move (runner));
    }

    instances.clear();
    log.check (module.unload (error), "module unloads " + error);
}
