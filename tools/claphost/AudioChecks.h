#pragma once

#include "ClapModule.h"

#include <cstdint>
#include <string>

/** What the command line asked for. */
struct HostOptions
{
    std::string pluginPath;
    std::string expectId, expectName, expectVendor, expectVersion, expectFeature;
    std::string expectBypass; // name of the one parameter flagged as the bypass
    double sampleRate = 48000.0;
    uint32_t blockSize = 512; // 0: random sizes from 1 to kRandomMaxBlock
    uint32_t seed = 1;
    double guiSeconds = 2.0;
    std::string screenshot;
    // gui mode: the editor scale written to the plug-in's settings before it is created (0:
    // none), the sizes expected (empty: not checked) and the picture the editor must show
    double windowScale = 0.0;
    std::string expectSize, expectMinSize, expectMaxSize;
    std::string skinBackground;
    bool expectParametersOnScreen = false; // gui mode: host automation must change the editor's pixels
    bool leftHandedMouse = false;          // gui mode: the plug-in's left-handed mouse option is on
    std::string onlyDocument; // hostile-state: only the document of this name (all when empty)
    // which host extensions the host offers (the plug-in's roads without them are tried too)
    bool offerTimers = true;
    bool offerDescriptors = true;
    double idleSeconds = 10.0; // idle mode: how long the idle host is measured
};

/** Counts failed checks and prints each one. */
class CheckLog
{
public:
    bool check (bool condition, const std::string& what);
    void note (const std::string& text);
    int failures() const { return failed; }

private:
    int failed = 0;
};

/** Identity, ports, parameters, notes in both dialects, parameter events, allocations,
    reset, transport, long blocks, re-activation and two instances. */
void runAudioChecks (const clap_plugin_factory_t* factory, const HostOptions& options, CheckLog& log);

/** params.flush while not processing; state save, load and save again byte-identical, empty
    and random states, and no parameter edits sent back by a load. */
void runStateChecks (const clap_plugin_factory_t* factory, const HostOptions& options, CheckLog& log);

/** Hostile documents as states, loaded while another thread processes. */
void runHostileStateChecks (const clap_plugin_factory_t* factory, const HostOptions& options, CheckLog& log);

/** A held note is stopped when the host transport stops (and keeps sounding while it plays). */
void runTransportStopChecks (const clap_plugin_factory_t* factory, const HostOptions& options, CheckLog& log);

/** A table of hostile automation patterns (values toggled every 1, 2 and 16 samples, random
    values and values a denormal distance from 0 and 1 every block, both filter types, MonoPoly)
    with notes across the keyboard: every output sample finite and within +12 dBFS, and a note
    afterwards as loud as before. */
void runHostileAutomationChecks (const clap_plugin_factory_t* factory, const HostOptions& options, CheckLog& log);

/** A note at any sample of any block, the first one included, sounds the same. */
void runFirstNoteChecks (const clap_plugin_factory_t* factory, const HostOptions& options, CheckLog& log);

/** Identity checks on the factory's descriptor. */
void runIdentityChecks (const clap_plugin_factory_t* factory, const HostOptions& options, CheckLog& log);
