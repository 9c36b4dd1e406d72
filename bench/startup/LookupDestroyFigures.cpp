#include "LookupDestroyFigures.h"

#include "core/GlobalSettings.h"
#include "core/PluginNotifications.h"
#include "core/ZaplingAudioProcessor.h"
#include "tests/TestEnvironment.h"
#include "tools/hostcheck/HostFigures.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace lookupdestroy
{
namespace
{
using Clock = std::chrono::steady_clock;

// When the host destroys the instance, in ms after its creation: while the first and the
// second query of the lookup wait, and after the download's own connection time-out.
constexpr int kMomentsMs[] = { 100, 1000, 3000, 6000 };
// A destroy or an unload must not take longer than this.
constexpr int kGoalMs = 100;
// The C library's resolver gives up after two attempts of 5 s; a child that outlives the
// lookup lives this long after the instance's creation.
constexpr int kResolverGivesUpMs = 11000;
// The news server's address in the runs: a name that only the silent name server is asked about.
constexpr const char* kNewsServer = "http://news.zapling-bench.invalid/";
// Loopback addresses tried for the silent name server (one per run, so that parallel runs of
// the benchmark do not meet).
constexpr int kAddressAttempts = 64;
constexpr int kNameServerPort = 53;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

/** This process's only name server: a UDP socket on port 53 of a loopback address that takes
    every query and never answers, named by a private /etc/resolv.conf in a mount namespace of
    the process's own (the machine's file is not touched). */
class SilentNameServer
{
public:
    SilentNameServer() = default;
    ~SilentNameServer()
    {
        if (socketFd >= 0)
            ::close (socketFd);
    }

    bool start (juce::String& whyNot)
    {
        const auto seed = (unsigned) ::getpid();
        juce::String address;

        for (int attempt = 0; attempt < kAddressAttempts && socketFd < 0; ++attempt)
        {
            const auto n = seed + (unsigned) attempt;
            address = "127.83." + juce::String ((n / 254) % 256) + "." + juce::String (1 + n % 254);
            socketFd = ::socket (AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_in where {};
            where.sin_family = AF_INET;
            where.sin_port = htons (kNameServerPort);
            ::inet_pton (AF_INET, address.toRawUTF8(), &where.sin_addr);

            if (socketFd >= 0 && ::bind (socketFd, reinterpret_cast<sockaddr*> (&where), sizeof (where)) != 0)
            {
                ::close (socketFd);
                socketFd = -1;
            }
        }

        if (socketFd < 0)
        {
            whyNot = "no loopback address took a name server socket";
            return false;
        }

        const auto conf = zapling::test::makeScratchFolder ("resolver").getChildFile ("resolv.conf");

        if (! conf.replaceWithText ("nameserver " + address + "\n", false, false, "\n"))
            whyNot = "the private resolver file could not be written";
        else if (::unshare (CLONE_NEWNS) != 0)
            whyNot = "no mount namespace of its own (needs root)";
        else if (::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                 || ::mount (conf.getFullPathName().toRawUTF8(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
            whyNot = "the private resolver file could not be mounted";
        else
            return true;

        return false;
    }

    /** The queries that have arrived so far (they stay unanswered). */
    int queriesSeen()
    {
        char datagram[512];

        while (::recv (socketFd, datagram, sizeof (datagram), MSG_DONTWAIT) >= 0)
            ++queries;

        return queries;
    }

private:
    int socketFd = -1;
    int queries = 0;
};

/** The news feed on, with the news server at a name only the silent server is asked about. */
void switchNewsOn()
{
    orbel::GlobalSettings settings ("Zapling", "Vantrel");
    settings.setMakerString (orbel::PluginNotifications::newsServerKey, kNewsServer, false);
    settings.setMakerInt (orbel::PluginNotifications::newsSwitchKey, 1, true);
}

/** "<what>_at_<moment>ms<unit>": the moments sort in order of time. */
std::string figureName (const char* what, int momentMs, const char* unit)
{
    char name[96];
    std::snprintf (name, sizeof (name), "%s_at_%04dms%s", what, momentMs, unit);
    return name;
}

const clap_host_t kHost {
    CLAP_VERSION_INIT,
    nullptr,
    "zapling_startup_bench",
    "Vantrel",
    "",
    "1.0",
    [] (const clap_host_t*, const char*) -> const void* { return nullptr; }, // no extensions offered
    [] (const clap_host_t*) {},
    [] (const clap_host_t*) {},
    [] (const clap_host_t*) {},
};
} // namespace

bool canRun (juce::String& whyNot)
{
    if (::geteuid() == 0)
        return true;

    whyNot = "needs root (a private name server in a mount namespace)";
    return false;
}

int runProcessorChild (int momentMs)
{
    SilentNameServer nameServer;
    juce::String whyNot;

    if (! nameServer.start (whyNot))
    {
        std::printf ("# %s\n", whyNot.toRawUTF8());
        return 3;
    }

    switchNewsOn();
    juce::ScopedJuceInitialiser_GUI juceInit;

    auto processor = std::make_unique<ZaplingAudioProcessor>();
    std::this_thread::sleep_until (Clock::now() + std::chrono::milliseconds (momentMs));
    const int queries = nameServer.queriesSeen();

    const auto start = Clock::now();
    processor.reset();
    const double destroyMs = msSince (start);

    hostcheck::printFigure (figureName ("processor_destroy", momentMs, "_ms").c_str(), destroyMs);
    hostcheck::printFigure (figureName ("name_queries_before_destroy", momentMs, "").c_str(), queries);
    return 0;
}

int runClapChild (int momentMs, bool outlive, const juce::String& modulePath)
{
    SilentNameServer nameServer;
    juce::String whyNot;

    if (! nameServer.start (whyNot))
    {
        std::printf ("# %s\n", whyNot.toRawUTF8());
        return 3;
    }

    switchNewsOn();

    void* module = ::dlopen (modulePath.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    const auto* entry = module != nullptr ? static_cast<const clap_plugin_entry_t*> (::dlsym (module, "clap_entry")) : nullptr;

    if (entry == nullptr || ! entry->init (modulePath.toRawUTF8()))
    {
        std::printf ("# the CLAP module did not load\n");
        return 1;
    }

    const auto* factory = static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID));
    const auto* descriptor = factory != nullptr ? factory->get_plugin_descriptor (factory, 0) : nullptr;
    const auto* plugin = descriptor != nullptr ? factory->create_plugin (factory, &kHost, descriptor->id) : nullptr;

    if (plugin == nullptr || ! plugin->init (plugin))
    {
        std::printf ("# the CLAP instance was not created\n");
        return 1;
    }

    const auto created = Clock::now();
    std::this_thread::sleep_until (created + std::chrono::milliseconds (momentMs));
    const int queries = nameServer.queriesSeen();

    auto start = Clock::now();
    plugin->destroy (plugin);
    const double destroyMs = msSince (start);

    start = Clock::now();
    entry->deinit();
    const bool closed = ::dlclose (module) == 0;
    const double unloadMs = msSince (start);

    hostcheck::printFigure (figureName ("clap_destroy", momentMs, "_ms").c_str(), destroyMs);
    hostcheck::printFigure (figureName ("clap_unload", momentMs, "_ms").c_str(), unloadMs);
    hostcheck::printFigure (figureName ("clap_name_queries_before_destroy", momentMs, "").c_str(), queries);

    if (outlive)
    {
        // Whatever the module left running would now run code that is no longer mapped.
        std::this_thread::sleep_until (created + std::chrono::milliseconds (kResolverGivesUpMs));
        hostcheck::printFigure ("clap_alive_after_the_lookup_gave_up", 1.0);
    }

    return closed ? 0 : 1;
}

void report (const juce::String& self, int runs, const juce::String& clapModule, const ChildRunner& runChild)
{
    std::map<std::string, std::vector<double>> samples;
    const bool withClap = juce::File (clapModule).existsAsFile();

    for (const int moment : kMomentsMs)
    {
        for (int run = 0; run < runs; ++run)
        {
            for (auto& [key, value] : runChild ({ self, "--child", kProcessorChild, juce::String (moment) }))
                samples[key].push_back (value);

            // one run of each moment outlives the lookup
            if (withClap)
                for (auto& [key, value] : runChild ({ self, "--child", kClapChild, juce::String (moment), run == 0 ? "1" : "0", clapModule }))
                    samples[key].push_back (value);
        }
    }

    std::printf ("== lookup-destroy (%d runs in fresh processes: median, min, max; a name server that never answers)\n", runs);
    std::printf ("  %-44s %9d\n", "goal_destroy_and_unload_ms", kGoalMs);

    for (auto& [key, values] : samples)
    {
        std::sort (values.begin(), values.end());
        std::printf ("  %-44s %9.2f %9.2f %9.2f\n", key.c_str(), values[values.size() / 2], values.front(), values.back());
    }

    if (samples.empty())
        std::printf ("  (no figures: the child runs failed)\n");
    else if (! withClap)
        std::printf ("  (no CLAP figures: %s not found)\n", clapModule.toRawUTF8());
}
} // namespace lookupdestroy
