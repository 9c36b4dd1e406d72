/*
 * Adapts a JUCE processor to the CLAP plug-in interface: the host calls C function pointers, and
 * the instance behind them translates events, streams and windows. process cuts a block at
 * parameter and transport events, renders the pieces through renderUpTo and renderSegment, and
 * passes notes on as MIDI. Changes made on the plug-in's side go the other way: listener callbacks
 * queue them, and drainOutgoingEvents hands them to the host in a block or a flush. init has to
 * succeed before activate, and activate before process; the processor's callback lock keeps
 * blocks, resets and flushes apart.
 */
#include "plugin/clap/ClapPluginInstance.h"

#include "plugin/clap/ClapEditorHolder.h"

#include "core/DocumentReader.h"

#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>

#include <cmath>
#include <cstring>

namespace
{
// The instance whose processor notifications are being ignored on this thread: set while
// the adapter itself changes parameters (state load), so that they are not echoed back.
thread_local const void* ignoredNotificationsFrom = nullptr;

// Marks one instance as ignored on the current thread for the length of a scope. The earlier value
// is put back at the end, so scopes may nest, even across two instances. Notifications that arrive
// on another thread meanwhile are not held back.
struct ScopedIgnoreNotifications
{
    explicit ScopedIgnoreNotifications (const void* instance) noexcept : previous (ignoredNotificationsFrom)
    {
        ignoredNotificationsFrom = instance;
    }

    ~ScopedIgnoreNotifications() { ignoredNotificationsFrom = previous; }

    const void* previous;
};

// MIDI bytes
constexpr uint8_t kNoteOff = 0x80;
constexpr uint8_t kNoteOn = 0x90;
constexpr uint8_t kControlChange = 0xb0;
constexpr uint8_t kAllSoundOffController = 120;
constexpr uint8_t kAllNotesOffController = 123;
constexpr int kMidiChannels = 16;

constexpr size_t kStateReadChunk = 65536; // bytes asked of the host's stream per read
// The largest state taken from the host: the reader's largest document, its chunk header and the
// terminating zero.
constexpr size_t kMaxStateBytes = DocumentReader::kMaxDocumentBytes + 9;

// Gives the event as its full type, or null when the header's own size says the host supplied
// fewer bytes than that type has. A larger size is accepted, so the fields read here lie within
// the event.
template <typename Event>
const Event* eventAs (const clap_event_header_t* header) noexcept
{
    return header->size >= sizeof (Event) ? reinterpret_cast<const Event*> (header) : nullptr;
}

// Writes the text as UTF-8, cut to fit with its terminating zero. A destination of size 0 is left
// untouched, since not even the terminator would fit.
void copyText (char* dest, size_t destSize, const juce::String& text)
{
    if (destSize == 0)
        return;

    dest[0] = 0;
    text.copyToUTF8 (dest, destSize);
}
} // namespace

//==============================================================================
ClapPluginInstance& ClapPluginInstance::from (const clap_plugin_t* p) noexcept
{
    // Relies on plugin_data, which the constructor sets to the instance itself.
    return *static_cast<ClapPluginInstance*> (p->plugin_data);
}

// Fills the C function table and keeps the host pointer; the processor is not created until init.
// The lambdas capture nothing, which is what lets them convert to plain function pointers.
ClapPluginInstance::ClapPluginInstance (const clap_host_t* h, const clap_plugin_descriptor_t* descriptor)
    : host (h)
{
    plugin.desc = descriptor;
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p) { return from (p).init(); };
    // The instance deletes itself here, so it has to have been created with new, and the host may
    // not use the plug-in pointer afterwards.
    plugin.destroy = [] (const clap_plugin_t* p) { delete &from (p); };
    plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames)
    { return from (p).activate (rate, minFrames, maxFrames); };
    plugin.deactivate = [] (const clap_plugin_t* p) { from (p).deactivate(); };
    plugin.start_processing = [] (const clap_plugin_t* p) { return from (p).startProcessing(); };
    plugin.stop_processing = [] (const clap_plugin_t* p) { from (p).stopProcessing(); };
    plugin.reset = [] (const clap_plugin_t* p) { from (p).reset(); };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process) { return from (p).process (process); };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return from (p).getExtension (id); };
    plugin.on_main_thread = [] (const clap_plugin_t* p) { from (p).onMainThread(); };
}

ClapPluginInstance::~ClapPluginInstance()
{
    // The editor and the processor go on the framework's message thread, as in the framework's
    // own clients: this thread, the host's main thread, is it for the while (a thread of the
    // plug-in's own that ran the loop waits meanwhile).
    const ClapMessageLoop::HostDriven hostDriven (*messageLoop);

    // The editor goes before the processor it was created from. If the host has already destroyed
    // the GUI, this call finds nothing left to do.
    guiDestroy();

    if (processor != nullptr)
    {
        if (active)
            processor->releaseResources();

        // Unhooked before the processor is destroyed, so that its teardown cannot call back into
        // this half-destroyed instance or ask the play head for a position.
        processor->removeListener (this);
        processor->setPlayHead (nullptr);
        processor.reset();
    }

    // Detached only if init got as far as attaching; an instance the host destroys without init
    // skips this.
    if (attachedToLoop)
        messageLoop->detach (host);
}

//==============================================================================
bool ClapPluginInstance::init()
{
    // An extension the host lacks, or a host without get_extension, gives null. The methods that
    // call into these extensions test the pointer first, so a missing one turns a feature off
    // instead of failing init.
    auto ext = [this] (const char* id) { return host->get_extension != nullptr ? host->get_extension (host, id) : nullptr; };
    hostParams = static_cast<const clap_host_params_t*> (ext (CLAP_EXT_PARAMS));
    hostGui = static_cast<const clap_host_gui_t*> (ext (CLAP_EXT_GUI));
    hostTimers = static_cast<const clap_host_timer_support_t*> (ext (CLAP_EXT_TIMER_SUPPORT));
    hostThreadCheck = static_cast<const clap_host_thread_check_t*> (ext (CLAP_EXT_THREAD_CHECK));
    hostState = static_cast<const clap_host_state_t*> (ext (CLAP_EXT_STATE));
    hostDescriptors = static_cast<const clap_host_posix_fd_support_t*> (ext (CLAP_EXT_POSIX_FD_SUPPORT));

    // Has to follow the lookup of the thread-check extension, because isMainThread answers through
    // it.
    jassert (isMainThread());

    // The flag keeps a repeated init from attaching twice, and tells the destructor whether there
    // is something to detach.
    if (! attachedToLoop)
    {
        messageLoop->attach (host, hostDescriptors);
        attachedToLoop = true;
    }

    {
        // built on this thread acting as JUCE's message thread, as the framework's clients do
        const ClapMessageLoop::HostDriven hostDriven (*messageLoop);
        processor = juce::createPluginFilterOfType (juce::AudioProcessor::wrapperType_Undefined);
    }

    if (processor == nullptr)
        return false;

    // an instrument: no audio input, the main output as the processor declares it
    auto layout = processor->getBusesLayout();

    // The layout is edited as a copy and applied further down only if it differs from the current
    // one and the processor supports it; otherwise the processor keeps its own layout.
    for (auto& inputBus : layout.inputBuses)
        inputBus = juce::AudioChannelSet::disabled();

    if (! layout.outputBuses.isEmpty() && layout.outputBuses.getReference (0).isDisabled())
        layout.outputBuses.getReference (0) = juce::AudioChannelSet::stereo();

    if (layout != processor->getBusesLayout() && processor->checkBusesLayoutSupported (layout))
        processor->setBusesLayout (layout);

    // The table is built before the listener is added, so a notification already finds the ids it
    // needs. Until then queueOutgoing drops what it gets.
    parameters = std::make_unique<ClapParameterTable> (*processor);
    processor->setPlayHead (&playHead);
    processor->addListener (this);
    return true;
}

bool ClapPluginInstance::activate (double newSampleRate, uint32_t, uint32_t maxFrames)
{
    jassert (isMainThread());

    // Written as a negated comparison so that NaN is refused along with zero and negative rates;
    // isfinite refuses infinity. A maximum of 0 frames would make the chunk size 0, by which
    // process divides.
    if (processor == nullptr || ! (newSampleRate > 0.0) || ! std::isfinite (newSampleRate) || maxFrames == 0)
        return false;

    // A second activate without a deactivate between them releases the processor's resources
    // first, then prepares it anew.
    if (active)
        deactivate();

    sampleRate = newSampleRate;
    // The host may announce larger blocks than are prepared here. renderUpTo then splits them, so
    // scratch and the processor need room for one chunk and no more.
    preparedBlock = juce::jmin (maxFrames, kMaxPreparedBlock);

    const auto blockSize = static_cast<int> (preparedBlock);
    // JUCE passes inputs and outputs in one shared buffer, so the larger of the two counts
    // decides. The cap matches the fixed channel array in renderSegment.
    numOutputChannels = juce::jlimit (0, kMaxOutputChannels,
                                      juce::jmax (processor->getTotalNumOutputChannels(),
                                                  processor->getTotalNumInputChannels()));
    // Scratch stands in for channels the host does not supply. It is sized here, with at least one
    // channel, so that process need not allocate.
    scratch.setSize (juce::jmax (1, numOutputChannels), blockSize);
    scratch.clear();
    midiEvents.ensureSize (kMidiBufferBytes);
    midiEvents.clear();
    playHead.setSampleRate (sampleRate);
    // Forgets the transport of an earlier activation; process sets a new one at the start of a
    // block.
    playHead.setTransport (nullptr);

    processor->setNonRealtime (false);
    // The rate and block size are set before prepareToPlay, so that a processor asking for them
    // while it prepares reads the new values. active becomes true last, once everything process
    // uses is ready.
    processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor->prepareToPlay (sampleRate, blockSize);
    active = true;
    return true;
}

void ClapPluginInstance::deactivate()
{
    jassert (isMainThread());

    if (! active)
        return;

    // Cleared before the resources go, so that process and reset turn away calls from here on.
    active = false;
    processor->releaseResources();
}

bool ClapPluginInstance::startProcessing()
{
    // Tells requestFlushIfIdle that blocks are coming and will carry queued changes out. The flag
    // guards no other data, so relaxed order is enough.
    processing.store (true, std::memory_order_relaxed);
    return true;
}

void ClapPluginInstance::stopProcessing()
{
    processing.store (false, std::memory_order_relaxed);
}

void ClapPluginInstance::reset()
{
    // Audio thread, between blocks: the processor drops every voice and clears its tails.
    if (! active)
        return;

    // The lock keeps the reset apart from a parameter flush or a block, which take the same one.
    const juce::ScopedLock sl (processor->getCallbackLock());
    processor->reset();
    midiEvents.clear();
}

//==============================================================================
clap_process_status ClapPluginInstance::process (const clap_process_t* p)
{
    // Audio thread: allocates nothing; the processor's callback lock is the only lock taken.
    juce::ScopedNoDenormals noDenormals;

    // Without activate the buffers and channel count are not set up, so the block is refused
    // before anything is touched.
    if (p == nullptr || ! active)
        return CLAP_PROCESS_ERROR;

    const auto frames = p->frames_count;
    // Only the first output port is rendered to.
    const auto* output = p->audio_outputs_count > 0 ? p->audio_outputs : nullptr;

    // Gives each channel a place to write: the host's 32-bit buffer if there is one, otherwise
    // scratch. With a processor of two channels and a mono port, channel 0 goes to the host and
    // channel 1 to scratch, whose content is dropped.
    for (int ch = 0; ch < numOutputChannels; ++ch)
    {
        float* hostChannel = nullptr;

        if (output != nullptr && output->data32 != nullptr && static_cast<uint32_t> (ch) < output->channel_count)
            hostChannel = output->data32[ch];

        hostChannelFlags[ch] = (hostChannel != nullptr);
        outputChannels[ch] = hostChannel != nullptr ? hostChannel : scratch.getWritePointer (ch);
    }

    // The mask tells the host which channels hold one constant value. Zero makes no such promise,
    // so the host reads the samples in full.
    if (p->audio_outputs != nullptr)
        for (uint32_t i = 0; i < p->audio_outputs_count; ++i)
            p->audio_outputs[i].constant_mask = 0;

    {
        // Held over the whole block, including the parameter changes between pieces, so a flush
        // from another thread cannot slip in halfway.
        const juce::ScopedLock sl (processor->getCallbackLock());

        // Both positions count frames from the start of this block, so they begin at zero along
        // with the transport the host gave for it.
        renderedUpTo = 0;
        transportOrigin = 0;
        midiEvents.clear();
        playHead.setTransport (p->transport);

        // A suspended processor is not called. The host's channels are silenced, since their old
        // content would be heard otherwise; parameter values still go in, while notes and
        // transport events are dropped.
        if (processor->isSuspended())
        {
            for (int ch = 0; ch < numOutputChannels; ++ch)
                if (hostChannelFlags[ch])
                    juce::FloatVectorOperations::clear (outputChannels[ch], static_cast<int> (frames));

            applyInputEvents (p->in_events);
        }
        else
        {
            const auto* in = p->in_events;
            const auto count = (in != nullptr && in->size != nullptr) ? in->size (in) : 0u;

            for (uint32_t i = 0; i < count; ++i)
            {
                const auto* header = in->get (in, i);

                // Event types are numbered separately in each event space, so a type from another
                // space could be mistaken for a core one.
                if (header == nullptr || header->space_id != CLAP_CORE_EVENT_SPACE_ID)
                    continue;

                // Audio that is already rendered cannot be changed, so a late event moves up to
                // the render position, and one past the end moves back to it. With 256 frames
                // rendered in a block of 512, times 200 and 600 become 256 and 512.
                const auto time = juce::jlimit (renderedUpTo, frames, header->time);

                switch (header->type)
                {
                    case CLAP_EVENT_NOTE_ON:
                    case CLAP_EVENT_NOTE_OFF:
                    case CLAP_EVENT_NOTE_CHOKE:
                    case CLAP_EVENT_MIDI:
                    {
                        // With no frames there is no sample to place a note on, and frames - 1
                        // would wrap round to a huge number.
                        if (frames == 0)
                            break;

                        // A time equal to the block length lies past the last sample: 512 in a
                        // block of 512 becomes 511.
                        const auto at = juce::jmin (time, frames - 1);

                        // whole chunks before the event go first, so that every MIDI offset
                        // stays inside the chunk it is rendered with
                        if (at - renderedUpTo >= preparedBlock)
                            renderUpTo (renderedUpTo + ((at - renderedUpTo) / preparedBlock) * preparedBlock);

                        // The offset counts from the render position, not from the block's start.
                        // With chunks of 512, nothing rendered yet and an event at 1300, 1024
                        // frames are rendered first and the offset is 276.
                        addNoteEvent (header, static_cast<int> (at - renderedUpTo));
                        break;
                    }

                    // Audio before the event is rendered with the old value, then the new one is
                    // set. A change at frame 100 of 512 leaves frames 0 to 99 on the old value and
                    // gives the rest the new one.
                    case CLAP_EVENT_PARAM_VALUE:
                        renderUpTo (time);

                        if (auto* e = eventAs<clap_event_param_value_t> (header))
                            applyParameterValue (e);

                        break;

                    // The frames before the event are rendered under the old transport. The new
                    // one is valid from its own time, so later offsets are measured from there
                    // instead of from the block's start.
                    case CLAP_EVENT_TRANSPORT:
                        if (auto* e = eventAs<clap_event_transport_t> (header))
                        {
                            renderUpTo (time);
                            playHead.setTransport (e);
                            transportOrigin = time;
                        }

                        break;

                    default:
                        break; // modulation, expressions, sysex, MIDI 2: not used
                }
            }

            // Renders what follows the last event, or the whole block if no event caused a cut. A
            // block of 0 frames renders nothing, yet its parameter events have been applied.
            renderUpTo (frames);
        }

        // Drops note events that no render call consumed, so they cannot sound in the next block.
        midiEvents.clear();
    }

    // Runs after the lock is released, so the host's event list is not called with it held. Queued
    // changes carry no frame position and go out at time 0.
    drainOutgoingEvents (p->out_events, 0);
    return CLAP_PROCESS_CONTINUE;
}

void ClapPluginInstance::renderUpTo (uint32_t end)
{
    // audio thread
    while (renderedUpTo < end)
    {
        // No piece is longer than the prepared block: 1300 frames with chunks of 512 go as 512,
        // 512 and 276.
        const auto length = juce::jmin (end - renderedUpTo, preparedBlock);
        renderSegment (renderedUpTo, length);
        // The events belong to the chunk just rendered; left in place, they would sound again in
        // the next one.
        midiEvents.clear();
        renderedUpTo += length;
    }
}

void ClapPluginInstance::renderSegment (uint32_t start, uint32_t length)
{
    // audio thread; the callback lock is held
    float* channels[kMaxOutputChannels] {};

    // Host buffers span the whole block, so the piece starts at its frame. Scratch holds one
    // chunk, so its pointer is used from the beginning; adding start would run past its end.
    for (int ch = 0; ch < numOutputChannels; ++ch)
        channels[ch] = hostChannelFlags[ch] ? outputChannels[ch] + start : outputChannels[ch];

    // The view points straight into these channels, so the processor writes to the host's memory
    // without a copy.
    blockView.setDataToReferTo (channels, numOutputChannels, 0, static_cast<int> (length));
    // The same buffer doubles as the processor's input, and the host's memory may hold anything.
    // An instrument has no input, so it starts from silence.
    blockView.clear();
    // Measured from the last transport event: after one at frame 256, a piece starting at 384 gets
    // 128. It has to be set before processBlock, where the processor asks for the position.
    playHead.setBlockOffset (start - transportOrigin);
    processor->processBlock (blockView, midiEvents);
}

// Turns a CLAP note or MIDI event into MIDI at the given offset within the next chunk. An event
// that is too short for its type or has no MIDI counterpart adds nothing.
void ClapPluginInstance::addNoteEvent (const clap_event_header_t* header, int offset)
{
    // audio thread; MIDI bytes go into the preallocated buffer
    auto addMessage = [this, offset] (uint8_t status, uint8_t data1, uint8_t data2)
    {
        const uint8_t bytes[3] { status, data1, data2 };
        midiEvents.addEvent (bytes, 3, offset);
    };

    // A channel of -1 becomes channel 0 here. That suits a note-on, which needs one definite
    // channel; releases deal with -1 separately below.
    auto channelOf = [] (int16_t channel) { return static_cast<uint8_t> (juce::jlimit (0, kMidiChannels - 1, (int) channel)); };
    // Scales 0 to 1 onto 0 to 127, rounding to the nearest: 0.5 gives 63.5 and so 64. Values
    // outside the range are clamped.
    auto midiValue = [] (double v) { return static_cast<uint8_t> (juce::jlimit (0, 127, (int) std::lround (v * 127.0))); };

    if (header->type == CLAP_EVENT_MIDI)
    {
        if (auto* e = eventAs<clap_event_midi_t> (header))
        {
            // The first byte decides what the message is. Three bytes are handed over whatever the
            // type, as MidiBuffer works out the real length from the status and leaves out the
            // rest.
            const auto status = e->data[0];

            // channel and realtime messages only; no stray data bytes or sysex pieces
            if (status >= 0x80 && status != 0xf0 && status != 0xf7)
                midiEvents.addEvent (e->data, 3, offset);
        }

        return;
    }

    const auto* e = eventAs<clap_event_note_t> (header);

    if (e == nullptr)
        return;

    if (header->type == CLAP_EVENT_NOTE_ON)
    {
        // A note can start on one definite key only, so the wildcard -1 is dropped here like a key
        // above 127.
        if (e->key < 0 || e->key > 127)
            return;

        // a note-on of velocity 0 would read as a note-off
        addMessage (static_cast<uint8_t> (kNoteOn | channelOf (e->channel)), static_cast<uint8_t> (e->key),
                    juce::jmax<uint8_t> (1, midiValue (e->velocity)));
        return;
    }

    // note-off or choke; key or channel -1 means every key or channel
    const auto firstChannel = e->channel < 0 ? 0 : channelOf (e->channel);
    // With channel -1 the range is 0 to 15, otherwise it is one channel. Key 60 on channel -1 thus
    // sends 16 note-offs.
    const auto lastChannel = e->channel < 0 ? kMidiChannels - 1 : firstChannel;

    for (int ch = firstChannel; ch <= lastChannel; ++ch)
    {
        // A definite key gets its own note-off, with velocity 0 for a choke. A wildcard key
        // becomes one controller message per channel: 120 cuts the sound at once for a choke, 123
        // releases the notes for a note-off. A key above 127 matches neither branch and sends
        // nothing.
        if (e->key >= 0 && e->key <= 127)
            addMessage (static_cast<uint8_t> (kNoteOff | ch), static_cast<uint8_t> (e->key),
                        header->type == CLAP_EVENT_NOTE_CHOKE ? 0 : midiValue (e->velocity));
        else if (e->key < 0)
            addMessage (static_cast<uint8_t> (kControlChange | ch),
                        header->type == CLAP_EVENT_NOTE_CHOKE ? kAllSoundOffController : kAllNotesOffController, 0);
    }
}

void ClapPluginInstance::applyParameterValue (const clap_event_param_value_t* e)
{
    // audio thread in process, or the flushing thread; pushes the value into the engine and tells
    // the parameter's and the processor's listeners (an editor, for one), as the VST2 client does,
    // without sending the value back to the host as an edit
    auto* parameter = parameters->find (e->param_id);

    // An id the table does not know is skipped. NaN has to be caught before the clamp below, whose
    // comparisons would let it through.
    if (parameter == nullptr || ! std::isfinite (e->value))
        return;

    // The host is told a range of 0 to 1 in paramsGetInfo, which is also JUCE's normalised range,
    // so the value needs a clamp but no conversion.
    const auto value = static_cast<float> (juce::jlimit (0.0, 1.0, e->value));
    parameter->setValue (value);

    // The notification below comes back to this instance as audioProcessorParameterChanged on the
    // same thread. The mark makes queueOutgoing drop it there; without it the host would receive
    // its own automation as a user's edit.
    const ScopedIgnoreNotifications ignore (this);
    parameter->sendValueChangedMessageToListeners (value);
}

void ClapPluginInstance::applyInputEvents (const clap_input_events_t* in)
{
    // the callback lock is held; parameter values only, nothing is rendered
    const auto count = (in != nullptr && in->size != nullptr) ? in->size (in) : 0u;

    for (uint32_t i = 0; i < count; ++i)
    {
        const auto* header = in->get (in, i);

        if (header != nullptr && header->space_id == CLAP_CORE_EVENT_SPACE_ID && header->type == CLAP_EVENT_PARAM_VALUE)
            if (auto* e = eventAs<clap_event_param_value_t> (header))
                applyParameterValue (e);
    }
}

// Empties the queue into the host's event list. The request flag is cleared before the first pop,
// so a change queued during the loop can ask for another flush; cleared afterwards, such a change
// could wait in the queue with no request made for it.
void ClapPluginInstance::drainOutgoingEvents (const clap_output_events_t* out, uint32_t time)
{
    // audio thread in process, or the flushing thread
    flushRequested.store (false);
    OutgoingEvent item;

    while (outgoing.pop (item))
    {
        // Without a list to write to, the items are still taken out and dropped, so old edits do
        // not pile up and reach the host later.
        if (out == nullptr || out->try_push == nullptr)
            continue;

        if (item.kind == OutgoingEvent::Kind::value)
        {
            clap_event_param_value_t e {};
            e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
            e.param_id = item.id;
            // In CLAP, -1 is the wildcard for note, port, channel and key: the value applies to
            // the whole parameter, not to a single voice.
            e.note_id = -1;
            e.port_index = -1;
            e.channel = -1;
            e.key = -1;
            e.value = item.value;
            out->try_push (out, &e.header);
        }
        else
        {
            clap_event_param_gesture_t e {};
            const auto type = item.kind == OutgoingEvent::Kind::gestureBegin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                             : CLAP_EVENT_PARAM_GESTURE_END;
            e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, static_cast<uint16_t> (type), 0 };
            e.param_id = item.id;
            out->try_push (out, &e.header);
        }
    }
}

//==============================================================================
void ClapPluginInstance::queueOutgoing (OutgoingEvent::Kind kind, int parameterIndex, double value)
{
    // any thread: the message thread for the editor, the audio thread for MIDI learn
    if (ignoredNotificationsFrom == this || parameters == nullptr)
        return;

    // The host knows parameters by id, not by index. The id is looked up here so that the queue
    // holds what the outgoing event needs.
    const auto id = parameters->idOf (parameterIndex);

    if (id == CLAP_INVALID_ID)
        return;

    // Pushed before the flush is requested, so that a host reacting at once finds the change in
    // the queue.
    outgoing.push ({ kind, id, value });
    requestFlushIfIdle();
}

// Asks the host for a flush when no block is due to fetch the queue. CLAP does not allow
// request_flush on the audio thread, hence the second test; there the change stays queued for the
// next block or flush.
void ClapPluginInstance::requestFlushIfIdle()
{
    // while the host processes, the next block carries the events out
    if (processing.load (std::memory_order_relaxed) || isAudioThread())
        return;

    // one request until the host has flushed
    if (flushRequested.exchange (true))
        return;

    if (hostParams != nullptr && hostParams->request_flush != nullptr)
        hostParams->request_flush (host);
}

void ClapPluginInstance::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue)
{
    queueOutgoing (OutgoingEvent::Kind::value, parameterIndex, newValue);
}

void ClapPluginInstance::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    // Gesture events have no value of their own; the 0.0 is a filler that drainOutgoingEvents does
    // not read for them.
    queueOutgoing (OutgoingEvent::Kind::gestureBegin, parameterIndex, 0.0);
}

void ClapPluginInstance::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    queueOutgoing (OutgoingEvent::Kind::gestureEnd, parameterIndex, 0.0);
}

void ClapPluginInstance::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // any thread; the host is told on the main thread
    if (ignoredNotificationsFrom == this)
        return;

    // The kind of change is noted in atomic flags before the callback is requested, so
    // onMainThread finds them set. Several changes before the callback runs merge into one rescan
    // and one dirty mark.
    bool callback = false;

    if (details.parameterInfoChanged || details.programChanged)
    {
        rescanValuesPending.store (true, std::memory_order_relaxed);
        callback = true;
    }

    if (details.nonParameterStateChanged)
    {
        markDirtyPending.store (true, std::memory_order_relaxed);
        callback = true;
    }

    if (callback && host->request_callback != nullptr)
        host->request_callback (host);
}

void ClapPluginInstance::onMainThread()
{
    // exchange clears the flag before the host is called, so a change that arrives during the
    // rescan sets it again and is handled by the next callback. The flag is cleared even if the
    // host cannot rescan.
    if (rescanValuesPending.exchange (false) && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT);

    if (markDirtyPending.exchange (false) && hostState != nullptr && hostState->mark_dirty != nullptr)
        hostState->mark_dirty (host);
}

bool ClapPluginInstance::isMainThread() const
{
    // Without the host's thread check the answer is yes, so the assertions on it stay quiet.
    // isAudioThread answers no in the same case, which lets requestFlushIfIdle go ahead.
    return hostThreadCheck == nullptr || hostThreadCheck->is_main_thread == nullptr
        || hostThreadCheck->is_main_thread (host);
}

bool ClapPluginInstance::isAudioThread() const
{
    return hostThreadCheck != nullptr && hostThreadCheck->is_audio_thread != nullptr
        && hostThreadCheck->is_audio_thread (host);
}

//==============================================================================
uint32_t ClapPluginInstance::paramsCount() const
{
    return parameters != nullptr ? parameters->size() : 0;
}

bool ClapPluginInstance::paramsGetInfo (uint32_t index, clap_param_info_t* info) const
{
    auto* parameter = parameters != nullptr ? parameters->parameterAt (index) : nullptr;

    if (parameter == nullptr || info == nullptr)
        return false;

    // The flags are built up with |= below, so they have to start at zero.
    std::memset (info, 0, sizeof (*info));
    info->id = parameters->idAt (index);
    // No cookie is offered; events are matched to their parameter by id in applyParameterValue.
    info->cookie = nullptr;

    if (parameter->isAutomatable())
        info->flags |= CLAP_PARAM_IS_AUTOMATABLE;

    // The bypass parameter is marked as stepped as well, whether or not it calls itself boolean.
    if (parameter == processor->getBypassParameter())
        info->flags |= CLAP_PARAM_IS_BYPASS | CLAP_PARAM_IS_STEPPED;
    else if (parameter->isBoolean())
        info->flags |= CLAP_PARAM_IS_STEPPED;

    // One byte of the field is kept for the terminating zero.
    copyText (info->name, sizeof (info->name), parameter->getName (CLAP_NAME_SIZE - 1));
    info->module[0] = 0;
    info->min_value = 0.0;
    info->max_value = 1.0;
    info->default_value = parameter->getDefaultValue();
    return true;
}

bool ClapPluginInstance::paramsGetValue (clap_id id, double* value) const
{
    auto* parameter = parameters != nullptr ? parameters->find (id) : nullptr;

    if (parameter == nullptr || value == nullptr)
        return false;

    *value = parameter->getValue();
    return true;
}

bool ClapPluginInstance::paramsValueToText (clap_id id, double value, char* display, uint32_t size) const
{
    auto* parameter = parameters != nullptr ? parameters->find (id) : nullptr;

    if (parameter == nullptr || display == nullptr || size == 0 || ! std::isfinite (value))
        return false;

    // The value comes from the host and may lie outside the declared range, so it is clamped
    // before the parameter formats it. NaN and infinity were refused above.
    const auto normalised = static_cast<float> (juce::jlimit (0.0, 1.0, value));
    copyText (display, size, parameter->getText (normalised, static_cast<int> (size)));
    return true;
}

bool ClapPluginInstance::paramsTextToValue (clap_id id, const char* display, double* value) const
{
    auto* parameter = parameters != nullptr ? parameters->find (id) : nullptr;

    if (parameter == nullptr || display == nullptr || value == nullptr)
        return false;

    // Text that is no value of the parameter gives an empty result, and the host's variable is
    // then left as it was.
    const auto v = ClapParameterTable::valueForText (*parameter, juce::String::fromUTF8 (display));

    if (! v.has_value())
        return false;

    *value = *v;
    return true;
}

void ClapPluginInstance::paramsFlush (const clap_input_events_t* in, const clap_output_events_t* out)
{
    // main thread or audio thread, never during a block
    if (processor != nullptr)
    {
        // The flush may come from the main thread, so the lock keeps its values out of a running
        // block or reset. It is released before the queue is drained into the host's list.
        const juce::ScopedLock sl (processor->getCallbackLock());
        applyInputEvents (in);
    }

    drainOutgoingEvents (out, 0);
}

//==============================================================================
bool ClapPluginInstance::stateSave (const clap_ostream_t* stream)
{
    jassert (isMainThread());

    if (processor == nullptr || stream == nullptr || stream->write == nullptr)
        return false;

    juce::MemoryBlock block;

    {
        // Held while the processor writes its state and released before the host's stream is
        // called, so a slow stream does not hold up the message thread.
        const juce::MessageManagerLock mmLock;
        processor->getStateInformation (block);
    }

    auto* data = static_cast<const char*> (block.getData());
    uint64_t written = 0;

    // The host may take fewer bytes than offered, so the rest is offered again. Of 100000 bytes
    // with 65536 taken, the second call offers 34464.
    while (written < block.getSize())
    {
        const auto result = stream->write (stream, data + written, block.getSize() - written);

        // Zero counts as failure too: a stream that takes nothing would keep this loop running
        // forever.
        if (result <= 0)
            return false;

        written += static_cast<uint64_t> (result);
    }

    return true;
}

bool ClapPluginInstance::stateLoad (const clap_istream_t* stream)
{
    jassert (isMainThread());

    if (processor == nullptr || stream == nullptr || stream->read == nullptr)
        return false;

    // The whole stream is collected before the processor sees any of it, so a read error or an
    // oversized state leaves the current sound as it is.
    juce::MemoryOutputStream bytes;
    juce::HeapBlock<char> chunk (kStateReadChunk);

    for (;;)
    {
        const auto result = stream->read (stream, chunk.get(), kStateReadChunk);

        if (result < 0)
            return false;

        // Zero marks the end of the stream. A read shorter than the chunk does not, so the loop
        // goes on until the zero arrives.
        if (result == 0)
            break;

        // A state larger than any document the reader accepts is refused without reading on.
        if (bytes.getDataSize() + static_cast<size_t> (result) > kMaxStateBytes)
            return false;

        bytes.write (chunk.get(), static_cast<size_t> (result));
    }

    {
        const juce::MessageManagerLock mmLock;
        // Works for changes that setStateInformation reports on this thread. Without it the loaded
        // values would be queued as though the user had edited them.
        const ScopedIgnoreNotifications ignore (this);
        processor->setStateInformation (bytes.getData(), static_cast<int> (bytes.getDataSize()));
    }

    // the load's own parameter changes were not sent back as edits: the host re-reads the values
    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (host, CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_TEXT);

    return true;
}

//==============================================================================
uint32_t ClapPluginInstance::audioPortsCount (bool isInput) const
{
    // The plug-in offers no audio input, and one output port if the processor has any output
    // channel.
    if (isInput || processor == nullptr)
        return 0;

    return processor->getTotalNumOutputChannels() > 0 ? 1 : 0;
}

bool ClapPluginInstance::audioPortsGet (uint32_t index, bool isInput, clap_audio_port_info_t* info) const
{
    if (isInput || index != 0 || info == nullptr || audioPortsCount (false) == 0)
        return false;

    // The total is limited to as many channels as activate and process handle, so the host is not
    // promised more than gets rendered.
    const auto channels = static_cast<uint32_t> (juce::jmin (processor->getTotalNumOutputChannels(), kMaxOutputChannels));
    std::memset (info, 0, sizeof (*info));
    info->id = 0;

    auto name = juce::String ("Output");

    if (auto* bus = processor->getBus (false, 0))
        if (bus->getName().isNotEmpty())
            name = bus->getName();

    copyText (info->name, sizeof (info->name), name);
    info->flags = CLAP_AUDIO_PORT_IS_MAIN;
    info->channel_count = channels;
    // CLAP has named types for mono and stereo; for other counts null leaves the type open and the
    // host goes by the channel count.
    info->port_type = channels == 2 ? CLAP_PORT_STEREO : (channels == 1 ? CLAP_PORT_MONO : nullptr);
    // There is no input port whose buffer the output could share, so no pair is named.
    info->in_place_pair = CLAP_INVALID_ID;
    return true;
}

uint32_t ClapPluginInstance::notePortsCount (bool isInput) const
{
    return isInput ? 1 : 0;
}

bool ClapPluginInstance::notePortsGet (uint32_t index, bool isInput, clap_note_port_info_t* info) const
{
    if (! isInput || index != 0 || info == nullptr)
        return false;

    std::memset (info, 0, sizeof (*info));
    info->id = 0;
    // These are the two forms addNoteEvent accepts: CLAP's own note events and raw MIDI bytes. The
    // preferred dialect has to be one of them.
    info->supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info->preferred_dialect = CLAP_NOTE_DIALECT_MIDI;
    copyText (info->name, sizeof (info->name), "MIDI In");
    return true;
}

//==============================================================================
bool ClapPluginInstance::guiIsApiSupported (const char* api, bool isFloating) const
{
    // Only an embedded X11 window is offered; floating windows and other window systems are
    // refused.
    return api != nullptr && std::strcmp (api, CLAP_WINDOW_API_X11) == 0 && ! isFloating
        && processor != nullptr && processor->hasEditor();
}

bool ClapPluginInstance::guiCreate (const char* api, bool isFloating)
{
    jassert (isMainThread());

    // without the host's timer nothing would drive the editor's event loop
    if (editorHolder != nullptr || ! guiIsApiSupported (api, isFloating) || hostTimers == nullptr
        || hostTimers->register_timer == nullptr)
        return false;

    // Taken before the editor is created, since JUCE components belong to the message thread. It
    // is a member, not a local, because the editor needs this thread in that role until
    // guiDestroy.
    editorDrivesLoop = std::make_unique<ClapMessageLoop::HostDriven> (*messageLoop);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());

    if (editor == nullptr)
    {
        // Without an editor nothing needs the loop, and guiCreate may be called again later, so
        // the hold is given back.
        editorDrivesLoop.reset();
        return false;
    }

    editorHolder = std::make_unique<ClapEditorHolder> (std::move (editor));
    // The callback captures this instance; guiDestroy, which the destructor also calls, discards
    // the holder and the callback with it before the instance is gone.
    editorHolder->onSizeChangedByEditor = [this] (int width, int height)
    {
        if (hostGui != nullptr && hostGui->request_resize != nullptr)
            hostGui->request_resize (host, static_cast<uint32_t> (width), static_cast<uint32_t> (height));
    };

    // A host that watches the loop's descriptors calls back whenever the editor has work (its
    // events, its messages, its clock); only a host that does not needs a timer to look for it.
    if (! messageLoop->isRunByHost() && ! hostTimers->register_timer (host, kGuiTimerPeriodMs, &guiTimer))
        guiTimer = CLAP_INVALID_ID;

    return true;
}

// Takes the editor down in the reverse order of guiCreate. Each step tests whether there is
// something to undo, so calling it twice, or without a GUI, does no harm.
void ClapPluginInstance::guiDestroy()
{
    // The timer goes first, so that no tick runs the message loop for an editor that is being
    // taken apart.
    if (guiTimer != CLAP_INVALID_ID && hostTimers != nullptr && hostTimers->unregister_timer != nullptr)
        hostTimers->unregister_timer (host, guiTimer);

    guiTimer = CLAP_INVALID_ID;

    if (editorHolder != nullptr)
    {
        // The editor closes its own popup menus; modal components of other instances in the
        // process (their menus, message boxes) are left alone.
        if (auto* editor = editorHolder->getEditor())
            for (int i = juce::Component::getNumCurrentlyModalComponents(); --i >= 0;)
                if (auto* modal = juce::Component::getCurrentlyModalComponent (i); modal != nullptr && editor->isParentOf (modal))
                    modal->exitModalState (0);

        editorHolder->detachFromHost();

        if (auto editor = editorHolder->releaseEditor())
        {
            // The processor keeps a pointer to its active editor, so it is told while the editor
            // still exists and can forget it before the deletion.
            processor->editorBeingDeleted (editor.get());
            editor.reset();
        }

        editorHolder.reset();
    }

    // Given up last: closing menus, detaching and deleting the editor above still need this thread
    // as the message thread.
    editorDrivesLoop.reset();
}

bool ClapPluginInstance::guiGetSize (uint32_t* width, uint32_t* height) const
{
    if (editorHolder == nullptr || width == nullptr || height == nullptr)
        return false;

    *width = static_cast<uint32_t> (editorHolder->getWidth());
    *height = static_cast<uint32_t> (editorHolder->getHeight());
    return true;
}

bool ClapPluginInstance::guiCanResize() const
{
    return editorHolder != nullptr && editorHolder->isResizable();
}

bool ClapPluginInstance::guiGetResizeHints (clap_gui_resize_hints_t* hints) const
{
    if (editorHolder == nullptr || hints == nullptr)
        return false;

    const auto resizable = editorHolder->isResizable();
    hints->can_resize_horizontally = resizable;
    hints->can_resize_vertically = resizable;
    // Without a fixed ratio, 1 to 1 is a mere filler. The editor's own ratio replaces it below if
    // it is resizable and has one.
    hints->preserve_aspect_ratio = false;
    hints->aspect_ratio_width = 1;
    hints->aspect_ratio_height = 1;

    if (resizable)
    {
        if (const auto ratio = editorHolder->getAspectRatio())
        {
            hints->preserve_aspect_ratio = true;
            hints->aspect_ratio_width = ratio->first;
            hints->aspect_ratio_height = ratio->second;
        }
    }

    return true;
}

bool ClapPluginInstance::guiAdjustSize (uint32_t* width, uint32_t* height) const
{
    if (editorHolder == nullptr || width == nullptr || height == nullptr || ! editorHolder->isResizable())
        return false;

    // Capped before the cast, as a very large unsigned size such as 4294967295 would turn negative
    // as an int. The host gets back the nearest size the holder's constraints give.
    const auto size = editorHolder->constrainSize (static_cast<int> (juce::jmin (*width, 65535u)),
                                                   static_cast<int> (juce::jmin (*height, 65535u)));
    *width = static_cast<uint32_t> (size.getWidth());
    *height = static_cast<uint32_t> (size.getHeight());
    return true;
}

bool ClapPluginInstance::guiSetSize (uint32_t width, uint32_t height)
{
    if (editorHolder == nullptr)
        return false;

    // An editor of fixed size accepts the size it already has, so a host that merely confirms it
    // gets a yes; other sizes are refused.
    if (! editorHolder->isResizable())
        return width == static_cast<uint32_t> (editorHolder->getWidth())
            && height == static_cast<uint32_t> (editorHolder->getHeight());

    return editorHolder->setSizeFromHost (static_cast<int> (juce::jmin (width, 65535u)),
                                          static_cast<int> (juce::jmin (height, 65535u)));
}

bool ClapPluginInstance::guiSetParent (const clap_window_t* window)
{
    // The window has to be an X11 one with a real id; X11 uses 0 for no window.
    if (editorHolder == nullptr || window == nullptr || window->api == nullptr
        || std::strcmp (window->api, CLAP_WINDOW_API_X11) != 0 || window->x11 == 0)
        return false;

    editorHolder->attachToHost (window->x11);
    return true;
}

bool ClapPluginInstance::guiShow()
{
    if (editorHolder == nullptr)
        return false;

    editorHolder->setVisible (true);
    return true;
}

bool ClapPluginInstance::guiHide()
{
    if (editorHolder == nullptr)
        return false;

    editorHolder->setVisible (false);
    return true;
}

void ClapPluginInstance::onTimer (clap_id timerId)
{
    // Ignores other timers and a late tick after guiDestroy. By then guiTimer is CLAP_INVALID_ID,
    // and the second test covers a host that passes that very id.
    if (timerId == guiTimer && editorDrivesLoop != nullptr)
        messageLoop->dispatchPending();
}

void ClapPluginInstance::onDescriptor (int fd)
{
    // main thread: one of the framework's descriptors that the host watches for the loop
    messageLoop->onDescriptor (fd);
}

//==============================================================================
const void* ClapPluginInstance::getExtension (const char* extensionId) const
{
    // The tables are static, so their addresses stay valid for the host and all instances share
    // them; from() picks the instance on each call. Entries are matched by position, so their
    // order has to follow the CLAP struct.
    static const clap_plugin_params_t params {
        [] (const clap_plugin_t* p) { return from (p).paramsCount(); },
        [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info) { return from (p).paramsGetInfo (index, info); },
        [] (const clap_plugin_t* p, clap_id id, double* value) { return from (p).paramsGetValue (id, value); },
        [] (const clap_plugin_t* p, clap_id id, double value, char* display, uint32_t size)
        { return from (p).paramsValueToText (id, value, display, size); },
        [] (const clap_plugin_t* p, clap_id id, const char* display, double* value)
        { return from (p).paramsTextToValue (id, display, value); },
        [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
        { from (p).paramsFlush (in, out); },
    };

    static const clap_plugin_state_t state {
        [] (const clap_plugin_t* p, const clap_ostream_t* stream) { return from (p).stateSave (stream); },
        [] (const clap_plugin_t* p, const clap_istream_t* stream) { return from (p).stateLoad (stream); },
    };

    static const clap_plugin_audio_ports_t audioPorts {
        [] (const clap_plugin_t* p, bool isInput) { return from (p).audioPortsCount (isInput); },
        [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
        { return from (p).audioPortsGet (index, isInput, info); },
    };

    static const clap_plugin_note_ports_t notePorts {
        [] (const clap_plugin_t* p, bool isInput) { return from (p).notePortsCount (isInput); },
        [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_note_port_info_t* info)
        { return from (p).notePortsGet (index, isInput, info); },
    };

    // The fixed answers need no instance: X11 embedded is the preferred window, host scaling and a
    // transient parent window are declined, and a suggested title is ignored.
    static const clap_plugin_gui_t gui {
        [] (const clap_plugin_t* p, const char* api, bool isFloating) { return from (p).guiIsApiSupported (api, isFloating); },
        [] (const clap_plugin_t*, const char** api, bool* isFloating)
        {
            if (api == nullptr || isFloating == nullptr)
                return false;

            *api = CLAP_WINDOW_API_X11;
            *isFloating = false;
            return true;
        },
        [] (const clap_plugin_t* p, const char* api, bool isFloating) { return from (p).guiCreate (api, isFloating); },
        [] (const clap_plugin_t* p) { from (p).guiDestroy(); },
        [] (const clap_plugin_t*, double) { return false; }, // the editor scales itself
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height) { return from (p).guiGetSize (width, height); },
        [] (const clap_plugin_t* p) { return from (p).guiCanResize(); },
        [] (const clap_plugin_t* p, clap_gui_resize_hints_t* hints) { return from (p).guiGetResizeHints (hints); },
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height) { return from (p).guiAdjustSize (width, height); },
        [] (const clap_plugin_t* p, uint32_t width, uint32_t height) { return from (p).guiSetSize (width, height); },
        [] (const clap_plugin_t* p, const clap_window_t* window) { return from (p).guiSetParent (window); },
        [] (const clap_plugin_t*, const clap_window_t*) { return false; }, // embedded only
        [] (const clap_plugin_t*, const char*) {},
        [] (const clap_plugin_t* p) { return from (p).guiShow(); },
        [] (const clap_plugin_t* p) { return from (p).guiHide(); },
    };

    static const clap_plugin_timer_support_t timerSupport {
        [] (const clap_plugin_t* p, clap_id timerId) { from (p).onTimer (timerId); },
    };

    static const clap_plugin_posix_fd_support_t descriptorSupport {
        [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t) { from (p).onDescriptor (fd); },
    };

    if (extensionId == nullptr)
        return nullptr;

    if (std::strcmp (extensionId, CLAP_EXT_PARAMS) == 0)
        return &params;

    if (std::strcmp (extensionId, CLAP_EXT_STATE) == 0)
        return &state;

    if (std::strcmp (extensionId, CLAP_EXT_AUDIO_PORTS) == 0)
        return &audioPorts;

    if (std::strcmp (extensionId, CLAP_EXT_NOTE_PORTS) == 0)
        return &notePorts;

    // Offered once init has created a processor that has an editor. Before that, or without an
    // editor, the host gets null and treats the plug-in as having no GUI.
    if (std::strcmp (extensionId, CLAP_EXT_GUI) == 0 && processor != nullptr && processor->hasEditor())
        return &gui;

    if (std::strcmp (extensionId, CLAP_EXT_TIMER_SUPPORT) == 0)
        return &timerSupport;

    if (std::strcmp (extensionId, CLAP_EXT_POSIX_FD_SUPPORT) == 0)
        return &descriptorSupport;

    return nullptr;
}
