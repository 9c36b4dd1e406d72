#pragma once

// The start-up benchmark's figures for a host that destroys Zapling while the news download is
// still looking up the news server's name, with a name server that never answers (a machine
// off-line behind a local caching resolver, a broken network): how long the processor's
// destructor takes, and a CLAP instance's destroy and the module's unload, at several moments
// after creation. Each sample runs in a fresh child process that has a private /etc/resolv.conf
// (a mount namespace of its own) naming a UDP socket that the child holds and never answers:
// it needs root.

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <string>

namespace lookupdestroy
{
/** The child's mode names: "lookup-processor <ms>" and "lookup-clap <ms> <outlive 0|1> <module>". */
constexpr const char* kProcessorChild = "lookup-processor";
constexpr const char* kClapChild = "lookup-clap";

/** True when this process may make the private name server (root); otherwise says why not. */
bool canRun (juce::String& whyNot);

/** Child: a processor destroyed `momentMs` after its construction. */
int runProcessorChild (int momentMs);

/** Child: a CLAP instance of `modulePath` destroyed `momentMs` after its init, then the module
    unloaded; with `outlive`, the process lives on until the name server's lookup would have
    given up by itself, so that anything of the module still running would crash it. */
int runClapChild (int momentMs, bool outlive, const juce::String& modulePath);

using ChildRunner = std::function<std::map<std::string, double> (const juce::StringArray& command)>;

/** Parent: runs the children for every moment (`runs` each) and prints the section. */
void report (const juce::String& self, int runs, const juce::String& clapModule, const ChildRunner& runChild);
} // namespace lookupdestroy
