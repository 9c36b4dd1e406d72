#pragma once

#include "HostContext.h"
#include "InputEventList.h"
#include "OutputEventList.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>
#include <clap/plugin.h>
#include <clap/process.h>

#include <string>
#include <utility>
#include <vector>

/** One plug-in instance driven by the test host: creation, activation and block rendering
    into stereo buffers that the checks then look at. */
class PluginRunner
{
public:
    PluginRunner() = default;
    ~PluginRunner();

    PluginRunner (const PluginRunner&) = delete;
    PluginRunner& operator= (const PluginRunner&) = delete;

    bool create (const clap_plugin_factory_t* factory, const std::string& pluginId, std::string& error);
    void destroy();

    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();

    /** Renders one block of `frames` samples with the given events and transport (may be
        null); the output is appended to left/right. Returns the process status. */
    clap_process_status processBlock (uint32_t frames, InputEventList& events, const clap_event_transport_t* transport);

    /** Clears the recorded output. */
    void clearRecording();

    /** What a wait of the host's main loop found ready. */
    struct MainLoopEvents
    {
        std::vector<std::pair<int, clap_posix_fd_flags_t>> descriptors; // the plug-in's, ready
        bool extraReady = false; // the caller's own descriptor is ready to read
        int waitedMs = 0;        // the longest the wait could have lasted
    };

    /** The waiting half of a turn of the host's main loop, as a Linux host runs it: waits (at
        most maxWaitMs) until a descriptor the plug-in asked to have watched, a timer of the
        plug-in, a requested main-thread callback or extraFd (-1: none) is ready. Main thread. */
    MainLoopEvents waitForMainLoopEvents (int maxWaitMs, int extraFd = -1);

    /** The other half: calls the plug-in back for the ready descriptors, the timers that are due
        and a requested main-thread callback. Main thread. */
    void dispatchMainLoopEvents (const MainLoopEvents& events);

    /** Both halves; returns true when extraFd is ready to read. */
    bool runMainLoop (int maxWaitMs, int extraFd = -1);

    const clap_plugin_t* plugin = nullptr;
    HostContext host;
    OutputEventList outputEvents;

    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;
    const clap_plugin_audio_ports_t* audioPorts = nullptr;
    const clap_plugin_note_ports_t* notePorts = nullptr;
    const clap_plugin_gui_t* gui = nullptr;
    const clap_plugin_timer_support_t* timerSupport = nullptr;
    const clap_plugin_posix_fd_support_t* fdSupport = nullptr;

    std::vector<float> left, right; // everything rendered since the last clearRecording
    bool countAllocations = false;  // count heap allocations inside process calls
    long allocationsInProcess = 0;  // counted since countAllocations was switched on
    double sampleRate = 0.0;
    uint32_t maxFrames = 0;
    int64_t steadyTime = 0;
    bool active = false;
    bool processing = false;

private:
    std::vector<float> blockLeft, blockRight;
};
