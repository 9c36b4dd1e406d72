/*
 * Answers a plug-in's calls to its host and records them for the checks. The constructor fills the
 * CLAP function tables with lambdas that find their object again through host_data. Timers and
 * descriptors that the plug-in registers are kept under timerLock; a main loop reads them through
 * millisecondsToNextTimer and watchedDescriptors to know how long and on what to wait, then calls
 * runDueTimers. Several calls made on the wrong thread are counted in wrongThreadCalls but still
 * carried out, so a check can go on and read the count afterwards.
 */
#include "HostContext.h"

#include <clap/ext/timer-support.h>
#include <clap/plugin.h>

#include <algorithm>
#include <cstring>

namespace
{
// What hosts made from now on offer (setOffered).
std::atomic<bool> offerTimers { true };
std::atomic<bool> offerDescriptors { true };
} // namespace

// Changes only the defaults: a host that already exists keeps the values it copied when it was
// made.
void HostContext::setOffered (bool timers, bool fileDescriptors)
{
    offerTimers = timers;
    offerDescriptors = fileDescriptors;
}

// The thread that constructs the object counts as its main thread from then on, so it must be the
// one that later runs the main loop.
HostContext::HostContext()
    : mainThread (std::this_thread::get_id()), offersTimers (offerTimers), offersDescriptors (offerDescriptors)
{
    host.clap_version = CLAP_VERSION;
    // from() casts this pointer back in the callbacks, so the object must stay at its address;
    // that is why copying is deleted.
    host.host_data = this;
    host.name = "claphost";
    host.vendor = "Zapling tests";
    host.url = "";
    host.version = "1.0";

    host.get_extension = [] (const clap_host_t* h, const char* id) -> const void*
    {
        auto& self = from (h);

        if (id == nullptr)
            return nullptr;

        // Ids are compared by their text, since the plug-in's string may have another address. The
        // tables returned are members and live as long as this object.
        if (std::strcmp (id, CLAP_EXT_THREAD_CHECK) == 0)
            return &self.threadCheck;
        // Null is how a CLAP host says it lacks an extension, so a plug-in sees a switched-off one
        // as not supported.
        if (std::strcmp (id, CLAP_EXT_TIMER_SUPPORT) == 0)
            return self.offersTimers ? &self.timerSupport : nullptr;
        if (std::strcmp (id, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
            return self.offersDescriptors ? &self.fdSupport : nullptr;
        if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
            return &self.params;
        if (std::strcmp (id, CLAP_EXT_GUI) == 0)
            return &self.gui;
        if (std::strcmp (id, CLAP_EXT_STATE) == 0)
            return &self.state;
        if (std::strcmp (id, CLAP_EXT_NOTE_PORTS) == 0)
            return &self.notePorts;
        if (std::strcmp (id, CLAP_EXT_AUDIO_PORTS) == 0)
            return &self.audioPorts;

        return nullptr;
    };

    host.request_restart = [] (const clap_host_t* h) { ++from (h).restartRequests; };
    host.request_process = [] (const clap_host_t* h) { ++from (h).processRequests; };
    host.request_callback = [] (const clap_host_t* h) { ++from (h).callbackRequests; };

    threadCheck.is_main_thread = [] (const clap_host_t* h) { return from (h).isMainThread(); };
    // Until setAudioThread is called the stored id is the default one, which equals no running
    // thread, so the answer is false everywhere.
    threadCheck.is_audio_thread = [] (const clap_host_t* h)
    { return std::this_thread::get_id() == from (h).audioThread.load(); };

    timerSupport.register_timer = [] (const clap_host_t* h, uint32_t periodMs, clap_id* timerId)
    {
        auto& self = from (h);

        if (! self.isMainThread())
            ++self.wrongThreadCalls;

        if (timerId == nullptr)
            return false;

        const std::lock_guard<std::mutex> lock (self.timerLock);
        // A period of 0 becomes 1 ms; otherwise the timer would be due again at the very moment it
        // ran and the main loop would never sleep.
        const auto period = periodMs == 0 ? 1u : periodMs;
        *timerId = self.nextTimerId++;
        // The first call comes one full period after registration, not at once.
        self.timers.push_back ({ *timerId, period, std::chrono::steady_clock::now() + std::chrono::milliseconds (period) });
        return true;
    };

    timerSupport.unregister_timer = [] (const clap_host_t* h, clap_id timerId)
    {
        auto& self = from (h);

        if (! self.isMainThread())
            ++self.wrongThreadCalls;

        const std::lock_guard<std::mutex> lock (self.timerLock);

        for (auto it = self.timers.begin(); it != self.timers.end(); ++it)
        {
            if (it->id == timerId)
            {
                // Erasing invalidates the iterator, so the loop must be left here. Ids come from a
                // rising counter, so no second match is missed.
                self.timers.erase (it);
                return true;
            }
        }

        return false;
    };

    // A descriptor is watched by the main loop (PluginRunner::runMainLoop) until unregistered.
    fdSupport.register_fd = [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
    { return from (h).watchDescriptor (fd, flags, true); };
    // The last argument is the only difference from register_fd: false demands a descriptor that
    // is already watched.
    fdSupport.modify_fd = [] (const clap_host_t* h, int fd, clap_posix_fd_flags_t flags)
    { return from (h).watchDescriptor (fd, flags, false); };
    fdSupport.unregister_fd = [] (const clap_host_t* h, int fd)
    {
        auto& self = from (h);

        if (! self.isMainThread())
            ++self.wrongThreadCalls;

        const std::lock_guard<std::mutex> lock (self.timerLock);
        return self.descriptors.erase (fd) > 0;
    };

    params.rescan = [] (const clap_host_t* h, clap_param_rescan_flags)
    {
        auto& self = from (h);

        if (! self.isMainThread())
            ++self.wrongThreadCalls;

        ++self.rescans;
    };
    params.clear = [] (const clap_host_t*, clap_id, clap_param_clear_flags) {};
    params.request_flush = [] (const clap_host_t* h)
    {
        auto& self = from (h);

        // The reverse of the other checks: CLAP allows request_flush from any thread except the
        // audio thread.
        if (std::this_thread::get_id() == self.audioThread.load())
            ++self.wrongThreadCalls;

        ++self.flushRequests;
    };

    gui.resize_hints_changed = [] (const clap_host_t*) {};
    gui.request_resize = [] (const clap_host_t* h, uint32_t width, uint32_t height)
    {
        auto& self = from (h);
        // The size is stored before the counter rises, so a reader that sees the new count also
        // finds the size. The window itself is not touched here; true only tells the plug-in that
        // the request was accepted.
        self.requestedWidth = width;
        self.requestedHeight = height;
        ++self.resizeRequests;
        return true;
    };
    gui.request_show = [] (const clap_host_t*) { return false; };
    gui.request_hide = [] (const clap_host_t*) { return false; };
    gui.closed = [] (const clap_host_t*, bool) {};

    state.mark_dirty = [] (const clap_host_t* h) { ++from (h).dirtyMarks; };

    notePorts.supported_dialects = [] (const clap_host_t*) -> uint32_t
    { return CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI; };
    notePorts.rescan = [] (const clap_host_t*, uint32_t) {};

    audioPorts.is_rescan_flag_supported = [] (const clap_host_t*, uint32_t) { return false; };
    audioPorts.rescan = [] (const clap_host_t*, uint32_t) {};
}

void HostContext::runDueTimers (const clap_plugin* plugin, const clap_plugin_timer_support* timerExtension)
{
    if (timerExtension == nullptr || timerExtension->on_timer == nullptr)
        return;

    // Due ids are gathered under the lock first and called after it is released.
    std::vector<clap_id> due;

    {
        const std::lock_guard<std::mutex> lock (timerLock);
        const auto now = std::chrono::steady_clock::now();

        for (auto& t : timers)
        {
            if (t.due <= now)
            {
                due.push_back (t.id);
                // Counted from now, not from the missed time, so a late loop gives one call
                // instead of a burst. With a period of 55 ms, due at 100 and run at 180, the next
                // is due at 235.
                t.due = now + std::chrono::milliseconds (t.periodMs);
            }
        }
    }

    // called without the lock: the plug-in may (un)register timers from inside on_timer
    for (auto id : due)
        timerExtension->on_timer (plugin, id);
}

size_t HostContext::timerCount() const
{
    const std::lock_guard<std::mutex> lock (timerLock);
    return timers.size();
}

// Serves both register_fd and modify_fd. A refused call leaves the stored flags as they were.
bool HostContext::watchDescriptor (int fd, clap_posix_fd_flags_t flags, bool isNew)
{
    if (! isMainThread())
        ++wrongThreadCalls;

    const std::lock_guard<std::mutex> lock (timerLock);
    const bool known = descriptors.count (fd) > 0;

    // a new descriptor must not be known yet, a modified one must be
    if (fd < 0 || known == isNew)
        return false;

    descriptors[fd] = flags;

    // Changed flags do not count, so the number tells how often a descriptor was newly registered,
    // even if it was removed since.
    if (isNew)
        ++descriptorRegistrations;

    return true;
}

int HostContext::millisecondsToNextTimer() const
{
    const std::lock_guard<std::mutex> lock (timerLock);

    if (timers.empty())
        return -1;

    const auto now = std::chrono::steady_clock::now();
    // The list is in order of registration, not of due time, so all entries must be looked at.
    auto next = timers.front().due;

    for (const auto& t : timers)
        next = std::min (next, t.due);

    // Overdue timers must stop here: one late by 1.5 ms would round up to -1 below, which means
    // that there are no timers.
    if (next <= now)
        return 0;

    // rounded up, so that a wait of that long finds the timer due
    return static_cast<int> (std::chrono::ceil<std::chrono::milliseconds> (next - now).count());
}

std::map<int, clap_posix_fd_flags_t> HostContext::watchedDescriptors() const
{
    const std::lock_guard<std::mutex> lock (timerLock);
    // Returns a copy made under the lock, so the caller can go through it while callbacks register
    // or remove descriptors.
    return descriptors;
}
