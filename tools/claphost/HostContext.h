#pragma once

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>

#include "plugin/clap/ClapPosixFdSupport.h"

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

/** The host side of one plug-in instance: the clap_host_t with the extensions a plug-in may
    ask for, and a record of what the plug-in asked of the host. */
class HostContext
{
public:
    HostContext();

    /** Whether hosts made from now on offer timer-support and posix-fd-support (both by
        default), so that a plug-in's roads with and without them can be tried. */
    static void setOffered (bool timers, bool fileDescriptors);

    HostContext (const HostContext&) = delete;
    HostContext& operator= (const HostContext&) = delete;

    const clap_host_t* clapHost() const noexcept { return &host; }

    /** The thread that counts as the audio thread for thread-check (none: no thread). */
    void setAudioThread (std::thread::id id) { audioThread.store (id); }

    /** Main thread: calls on_timer for every timer that is due. */
    void runDueTimers (const struct clap_plugin* plugin, const struct clap_plugin_timer_support* timers);

    size_t timerCount() const;

    /** Milliseconds until the next timer is due (0: one is due now), or -1 without timers. */
    int millisecondsToNextTimer() const;

    /** The descriptors the plug-in asked to have watched, with what for. */
    std::map<int, clap_posix_fd_flags_t> watchedDescriptors() const;

    std::atomic<int> flushRequests { 0 };
    std::atomic<int> callbackRequests { 0 };
    std::atomic<int> restartRequests { 0 };
    std::atomic<int> processRequests { 0 };
    std::atomic<int> rescans { 0 };
    std::atomic<int> dirtyMarks { 0 };
    std::atomic<int> resizeRequests { 0 };
    std::atomic<uint32_t> requestedWidth { 0 };
    std::atomic<uint32_t> requestedHeight { 0 };
    std::atomic<int> wrongThreadCalls { 0 };
    std::atomic<int> descriptorRegistrations { 0 };

private:
    struct Timer
    {
        clap_id id;
        uint32_t periodMs;
        std::chrono::steady_clock::time_point due;
    };

    static HostContext& from (const clap_host_t* h) { return *static_cast<HostContext*> (h->host_data); }
    bool isMainThread() const { return std::this_thread::get_id() == mainThread; }
    bool watchDescriptor (int fd, clap_posix_fd_flags_t flags, bool isNew);

    clap_host_t host {};
    std::thread::id mainThread;
    const bool offersTimers, offersDescriptors;
    std::atomic<std::thread::id> audioThread {};

    mutable std::mutex timerLock; // guards the timers and the descriptors
    std::vector<Timer> timers;
    clap_id nextTimerId = 1;
    std::map<int, clap_posix_fd_flags_t> descriptors;

    clap_host_thread_check_t threadCheck {};
    clap_host_timer_support_t timerSupport {};
    clap_host_posix_fd_support_t fdSupport {};
    clap_host_params_t params {};
    clap_host_gui_t gui {};
    clap_host_state_t state {};
    clap_host_note_ports_t notePorts {};
    clap_host_audio_ports_t audioPorts {};
};
