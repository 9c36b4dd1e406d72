#include "PluginRunner.h"

#include "AllocationCounter.h"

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
        plugin->destroy (plugin);
        plugin = nullptr;
        return false;
    }

    auto ext = [this] (const char* id) { return plugin->get_extension (plugin, id); };
    params = static_cast<const clap_plugin_params_t*> (ext (CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*> (ext (CLAP_EXT_STATE));
    audioPorts = static_cast<const clap_plugin_audio_ports_t*> (ext (CLAP_EXT_AUDIO_PORTS));
    notePorts = static_cast<const clap_plugin_note_ports_t*> (ext (CLAP_EXT_NOTE_PORTS));
    gui = static_cast<const clap_plugin_gui_t*> (ext (CLAP_EXT_GUI));
    timerSupport = static_cast<const clap_plugin_timer_support_t*> (ext (CLAP_EXT_TIMER_SUPPORT));
    return true;
}

void PluginRunner::destroy()
{
    if (plugin == nullptr)
        return;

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

    if (countAllocations)
        AllocationCounter::begin();

    const auto status = plugin->process (plugin, &process);

    if (countAllocations)
        allocationsInProcess += AllocationCounter::end();

    steadyTime += frames;

    left.insert (left.end(), blockLeft.begin(), blockLeft.begin() + frames);
    right.insert (right.end(), blockRight.begin(), blockRight.begin() + frames);
    return status;
}

void PluginRunner::clearRecording()
{
    left.clear();
    right.clear();
}
