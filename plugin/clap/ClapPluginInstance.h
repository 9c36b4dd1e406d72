#pragma once

#include "plugin/clap/ClapEventQueue.h"
#include "plugin/clap/ClapMessageLoop.h"
#include "plugin/clap/ClapParameterTable.h"
#include "plugin/clap/ClapPlayHead.h"
#include "plugin/clap/ClapPosixFdSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/note-ports.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/host.h>
#include <clap/plugin.h>

#include <atomic>
#include <memory>

class ClapEditorHolder;

/** One CLAP plug-in instance around one juce::AudioProcessor made by createPluginFilter.

    Threads: the host's main thread calls init, destroy, activate, deactivate, the parameter
    queries, state, note/audio ports and gui; the audio thread calls start/stop_processing,
    reset and process; params.flush comes on either (never while a block is processed).
    JUCE's message loop runs on the host's main thread where the host offers posix-fd-support
    (its descriptors are watched by the host); elsewhere on a thread of the plug-in's own that
    sleeps until there is work, except while an editor is open: then the host's main thread
    becomes the message thread and the host's timer drives it (ClapMessageLoop). The
    processor's callback lock is held around every processed block.
*/
class ClapPluginInstance final : private juce::AudioProcessorListener
{
public:
    ClapPluginInstance (const clap_host_t* host, const clap_plugin_descriptor_t* descriptor);
    ~ClapPluginInstance() override;

    const clap_plugin_t* getClapPlugin() const noexcept { return &plugin; }

private:
    //==============================================================================
    struct OutgoingEvent
    {
        enum class Kind : uint8_t
        {
            gestureBegin,
            value,
            gestureEnd
        };

        Kind kind = Kind::value;
        clap_id id = CLAP_INVALID_ID;
        double value = 0.0;
    };

    // plug-in calls
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process (const clap_process_t* process);
    const void* getExtension (const char* extensionId) const;
    void onMainThread();

    // block processing (audio thread)
    void renderUpTo (uint32_t end);
    void renderSegment (uint32_t start, uint32_t length);
    void addNoteEvent (const clap_event_header_t* event, int sampleOffset);
    void applyParameterValue (const clap_event_param_value_t* event);
    void applyInputEvents (const clap_input_events_t* in);
    void drainOutgoingEvents (const clap_output_events_t* out, uint32_t time);
    void requestFlushIfIdle();

    // extensions
    uint32_t paramsCount() const;
    bool paramsGetInfo (uint32_t index, clap_param_info_t* info) const;
    bool paramsGetValue (clap_id id, double* value) const;
    bool paramsValueToText (clap_id id, double value, char* display, uint32_t size) const;
    bool paramsTextToValue (clap_id id, const char* display, double* value) const;
    void paramsFlush (const clap_input_events_t* in, const clap_output_events_t* out);

    bool stateSave (const clap_ostream_t* stream);
    bool stateLoad (const clap_istream_t* stream);

    uint32_t audioPortsCount (bool isInput) const;
    bool audioPortsGet (uint32_t index, bool isInput, clap_audio_port_info_t* info) const;
    uint32_t notePortsCount (bool isInput) const;
    bool notePortsGet (uint32_t index, bool isInput, clap_note_port_info_t* info) const;

    bool guiIsApiSupported (const char* api, bool isFloating) const;
    bool guiCreate (const char* api, bool isFloating);
    void guiDestroy();
    bool guiGetSize (uint32_t* width, uint32_t* height) const;
    bool guiCanResize() const;
    bool guiGetResizeHints (clap_gui_resize_hints_t* hints) const;
    bool guiAdjustSize (uint32_t* width, uint32_t* height) const;
    bool guiSetSize (uint32_t width, uint32_t height);
    bool guiSetParent (const clap_window_t* window);
    bool guiShow();
    bool guiHide();
    void onTimer (clap_id timerId);
    void onDescriptor (int fd);

    bool isMainThread() const;
    bool isAudioThread() const;

    // AudioProcessorListener: any thread
    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void queueOutgoing (OutgoingEvent::Kind kind, int parameterIndex, double value);

    static ClapPluginInstance& from (const clap_plugin_t* p) noexcept;

    //==============================================================================
    // Sizes of the fixed buffers set up in activate, so that process never allocates.
    static constexpr uint32_t kMaxPreparedBlock = 16384; // samples per processBlock call at most
    static constexpr size_t kMidiBufferBytes = 32768;   // room for about 2000 MIDI events a block
    static constexpr size_t kOutgoingCapacity = 4096;   // parameter events waiting for the host
    static constexpr int kMaxOutputChannels = 8;
    // Drives the message loop while the editor is open in a host that does not watch the loop's
    // descriptors: fifty looks a second, each within a frame or so of the display, wake the host
    // less often than the sixty a frame-rate timer would.
    static constexpr uint32_t kGuiTimerPeriodMs = 20;

    const clap_host_t* host;
    clap_plugin_t plugin {};

    // host extensions, fetched in init (main thread), read-only afterwards
    const clap_host_params_t* hostParams = nullptr;
    const clap_host_gui_t* hostGui = nullptr;
    const clap_host_timer_support_t* hostTimers = nullptr;
    const clap_host_posix_fd_support_t* hostDescriptors = nullptr;
    const clap_host_thread_check_t* hostThreadCheck = nullptr;
    const clap_host_state_t* hostState = nullptr;

    // Order matters: JUCE is initialised before, and shut down after, the message loop and the
    // processor.
    juce::ScopedJuceInitialiser_GUI libraryInitialiser;
    juce::SharedResourcePointer<ClapMessageLoop> messageLoop;
    bool attachedToLoop = false;
    std::unique_ptr<juce::AudioProcessor> processor;
    std::unique_ptr<ClapParameterTable> parameters;

    // main thread (activate/deactivate), read on the audio thread while active
    double sampleRate = 44100.0;
    uint32_t preparedBlock = 0;
    bool active = false;

    // audio thread only
    ClapPlayHead playHead;
    juce::MidiBuffer midiEvents;
    juce::AudioBuffer<float> scratch;     // stands in for output channels the host does not give
    juce::AudioBuffer<float> blockView;   // refers to the host's (or scratch) channels
    float* outputChannels[kMaxOutputChannels] {};
    bool hostChannelFlags[kMaxOutputChannels] {}; // true: outputChannels[ch] is the host's channel
    int numOutputChannels = 0;                     // set in activate
    uint32_t renderedUpTo = 0;                     // samples of the host block rendered so far
    uint32_t transportOrigin = 0;                  // sample at which the current transport applies

    // set by start/stop_processing (audio thread), read by the listener on any thread
    std::atomic<bool> processing { false };
    // parameter gestures and values for the host: pushed on any thread, drained in process/flush
    ClapEventQueue<OutgoingEvent, kOutgoingCapacity> outgoing;
    // set when a flush was requested from the host, cleared when the queue is drained; any thread
    std::atomic<bool> flushRequested { false };
    // set on any thread, consumed in onMainThread
    std::atomic<bool> rescanValuesPending { false };
    std::atomic<bool> markDirtyPending { false };

    // gui, main thread only
    std::unique_ptr<ClapEditorHolder> editorHolder;
    std::unique_ptr<ClapMessageLoop::HostDriven> editorDrivesLoop;
    clap_id guiTimer = CLAP_INVALID_ID;

    JUCE_DECLARE_NON_COPYABLE (ClapPluginInstance)
};
