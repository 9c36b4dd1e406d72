/*
 * Takes one CLAP plug-in through its life and plays both sides of a host for it: the audio side
 * that renders blocks and the main loop that serves descriptors, timers and callbacks. The calls
 * go in the order create, activate, startProcessing, processBlock, and back through stopProcessing
 * and deactivate to destroy. The active and processing flags record how far that got, so destroy
 * can undo just the steps still open. Rendering passes through two scratch buffers and is appended
 * to left and right.
 */
#include "PluginRunner.h"

#include "AllocationCounter.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

namespace
{
// Written into the output buffers before each process call, so that a plug-in that leaves a
// channel untouched is caught.
constexpr float kUnwrittenMarker = 12345.0f;
} // namespace

PluginRunner::~PluginRunner()
{
    // Runs before the members go, so the host the plug-in was given still exists while it is
    // destroyed.
    destroy();
}

bool PluginRunner::create (const clap_plugin_factory_t* factory, const std::string& pluginId, std::string& error)
{
    plugin = factory->create_plugin (factory, host.clapHost(), pluginId.c_str());

    if (plugin == nullptr)
    {
        error = "create_plugin returned null for " + pluginId;
        return false;
    }

    if (! plugin->init (plugin))
    {
        error = "plugin init failed";
        // A plug-in whose init failed must still be destroyed; the null pointer then keeps destroy
        // from doing it twice.
        plugin->destroy (plugin);
        plugin = nullptr;
        return false;
    }

    // Extensions may be asked for only once init has succeeded. A null pointer means the plug-in
    // does not offer that one.
    auto ext = [this] (const char* id) { return plugin->get_extension (plugin, id); };
    params = static_cast<const clap_plugin_params_t*> (ext (CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*> (ext (CLAP_EXT_STATE));
    audioPorts = static_cast<const clap_plugin_audio_ports_t*> (ext (CLAP_EXT_AUDIO_PORTS));
    notePorts = static_cast<const clap_plugin_note_ports_t*> (ext (CLAP_EXT_NOTE_PORTS));
    gui = static_cast<const clap_plugin_gui_t*> (ext (CLAP_EXT_GUI));
    timerSupport = static_cast<const clap_plugin_timer_support_t*> (ext (CLAP_EXT_TIMER_SUPPORT));
    fdSupport = static_cast<const clap_plugin_posix_fd_support_t*> (ext (CLAP_EXT_POSIX_FD_SUPPORT));
    return true;
}

void PluginRunner::destroy()
{
    if (plugin == nullptr)
        return;

    // CLAP wants processing stopped before deactivation, and deactivation before destruction.
    if (processing)
        stopProcessing();

    if (active)
        deactivate();

    plugin->destroy (plugin);
    plugin = nullptr;
}

bool PluginRunner::activate (double rate, uint32_t frames)
{
    sampleRate = rate;
    maxFrames = frames;
    // Sized here so that blocks of up to this many frames need no allocation later.
    blockLeft.assign (frames, 0.0f);
    blockRight.assign (frames, 0.0f);
    active = plugin->activate (plugin, rate, 1, frames);
    return active;
}

void PluginRunner::deactivate()
{
    if (! active)
        return;

    plugin->deactivate (plugin);
    active = false;
}

bool PluginRunner::startProcessing()
{
    // Set first, because start_processing is already an audio-thread call; the blocks belong on
    // this same thread.
    host.setAudioThread (std::this_thread::get_id());
    processing = plugin->start_processing (plugin);
    return processing;
}

void PluginRunner::stopProcessing()
{
    plugin->stop_processing (plugin);
    processing = false;
}

clap_process_status PluginRunner::processBlock (uint32_t frames, InputEventList& events,
                                                const clap_event_transport_t* transport)
{
    // The buffers only grow, so they can be longer than the block; everything below goes by
    // frames, not by their size.
    if (blockLeft.size() < frames)
    {
        blockLeft.resize (frames);
        blockRight.resize (frames);
    }

    std::fill (blockLeft.begin(), blockLeft.begin() + frames, kUnwrittenMarker);
    std::fill (blockRight.begin(), blockRight.begin() + frames, kUnwrittenMarker);

    float* channels[2] { blockLeft.data(), blockRight.data() };
    clap_audio_buffer_t output {};
    output.data32 = channels;
    output.channel_count = 2;
    // A set bit declares its channel constant, so all channels count as constant until the plug-in
    // writes its own mask.
    output.constant_mask = ~uint64_t (0);

    clap_process_t process {};
    process.steady_time = steadyTime;
    process.frames_count = frames;
    process.transport = transport;
    process.audio_inputs = nullptr;
    process.audio_inputs_count = 0;
    process.audio_outputs = &output;
    process.audio_outputs_count = 1;
    process.in_events = events.clapList();
    process.out_events = outputEvents.clapList();

    // The count brackets the process call alone, leaving out the growth of the recording below.
    if (countAllocations)
        AllocationCounter::begin();

    const auto status = plugin->process (plugin, &process);

    if (countAllocations)
        allocationsInProcess += AllocationCounter::end();

    // Runs on through clearRecording: after two blocks of 256 the next starts at 512.
    steadyTime += frames;

    // Appended whatever the status, so a caller that cares about an error must look at the
    // returned value.
    left.insert (left.end(), blockLeft.begin(), blockLeft.begin() + frames);
    right.insert (right.end(), blockRight.begin(), blockRight.begin() + frames);
    return status;
}

void PluginRunner::clearRecording()
{
    left.clear();
    right.clear();
}

PluginRunner::MainLoopEvents PluginRunner::waitForMainLoopEvents (int maxWaitMs, int extraFd)
{
    std::vector<pollfd> watched;

    // Built anew for each wait, as the plug-in may have changed its descriptors since the last
    // turn.
    for (const auto& [fd, flags] : host.watchedDescriptors())
    {
        short events = 0;

        if ((flags & CLAP_POSIX_FD_READ) != 0)
            events |= POLLIN;

        if ((flags & CLAP_POSIX_FD_WRITE) != 0)
            events |= POLLOUT;

        watched.push_back ({ fd, events, 0 });
    }

    if (extraFd >= 0)
        watched.push_back ({ extraFd, POLLIN, 0 });

    MainLoopEvents ready;
    ready.waitedMs = host.millisecondsToNextTimer();

    // The shorter of timer and limit wins: with a limit of 10, a timer due in 5 ms gives 5, one
    // due in 40 gives 10, and a negative answer gives 10.
    if (ready.waitedMs < 0 || ready.waitedMs > maxWaitMs)
        ready.waitedMs = maxWaitMs;

    // With a callback pending, poll only looks and returns at once, still gathering what is ready.
    if (host.callbackRequests.load() > 0)
        ready.waitedMs = 0;

    // The result is not needed: revents start at 0, so after a timeout nothing is reported as
    // ready.
    poll (watched.data(), static_cast<nfds_t> (watched.size()), ready.waitedMs);

    for (const auto& w : watched)
    {
        if (w.revents == 0)
            continue;

        // Any event counts here, a hang-up or error included, and the plug-in is not told of this
        // descriptor.
        if (w.fd == extraFd)
        {
            ready.extraReady = true;
            continue;
        }

        clap_posix_fd_flags_t flags = 0;

        if ((w.revents & POLLIN) != 0)
            flags |= CLAP_POSIX_FD_READ;

        if ((w.revents & POLLOUT) != 0)
            flags |= CLAP_POSIX_FD_WRITE;

        // poll reports these without being asked, and they can come together with readable data.
        if ((w.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
            flags |= CLAP_POSIX_FD_ERROR;

        ready.descriptors.emplace_back (w.fd, flags);
    }

    return ready;
}

void PluginRunner::dispatchMainLoopEvents (const MainLoopEvents& events)
{
    // This list is a copy, so the plug-in may add or drop descriptors inside on_fd without
    // disturbing the loop.
    for (const auto& [fd, flags] : events.descriptors)
        if (fdSupport != nullptr && fdSupport->on_fd != nullptr)
            fdSupport->on_fd (plugin, fd, flags);

    host.runDueTimers (plugin, timerSupport);

    // Reset before the call, so a request made inside on_main_thread is kept for the next turn;
    // three requests made before it become one call.
    if (host.callbackRequests.exchange (0) > 0)
        plugin->on_main_thread (plugin);
}

bool PluginRunner::runMainLoop (int maxWaitMs, int extraFd)
{
    const auto events = waitForMainLoopEvents (maxWaitMs, extraFd);
    dispatchMainLoopEvents (events);
    // Returned after the dispatch, so the plug-in has been served before the caller turns to its
    // own descriptor.
    return events.extraReady;
}
