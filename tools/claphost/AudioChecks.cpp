/*
 * Runs a CLAP plug-in through scripted renders and judges what it puts out. Each public run
 * function takes the factory, creates its own instances through PluginRunner and reports to a
 * CheckLog. The helpers build on render, which cuts a span of time into blocks and hands each
 * scheduled event to the block that contains it; the output piles up in the runner's recording
 * until clearRecording. Checks therefore clear, render and measure in that order, and those
 * sharing an instance run in a fixed sequence and end their notes before the next one starts.
 */
#include "AudioChecks.h"

#include "AllocationCounter.h"
#include "PluginRunner.h"
#include "hostcheck/HostChecks.h"
#include "hostcheck/HostileDocuments.h"
#include "tests/WaitGuard.h"

#include <clap/fixedpoint.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <thread>

namespace
{
constexpr uint32_t kRandomMaxBlock = 4096; // largest block of the random-size runs, in samples
constexpr float kSilence = 1.0e-4f;         // peak below which output counts as silent (-80 dBFS)
constexpr double kAudibleRms = 1.0e-3;      // RMS above which a held note counts as sounding
constexpr double kGoneRms = 1.0e-4;         // RMS below which a stopped note counts as gone
constexpr double kHoldSeconds = 0.5;        // how long test notes are held
constexpr double kTailSeconds = 3.0;        // how long the release is given to decay
constexpr double kWindowSeconds = 0.1;      // length of the windows RMS is measured over
constexpr int kMiddleC = 60;
constexpr double kTempo = 120.0;

//==============================================================================
struct ScheduledEvent
{
    uint64_t at; // sample position relative to the start of the render
    // Builds the event when its block is known. The time passed in counts from the start of that
    // block, unlike `at`.
    std::function<void (InputEventList&, uint32_t time)> add;
};

// Hands out block sizes: a constant one, or random ones when the fixed size is 0. The same seed
// gives the same sequence of sizes, so a failing random run can be repeated.
class BlockSizer
{
public:
    BlockSizer (uint32_t fixed, uint32_t seed) : fixedSize (fixed), random (seed) {}

    // This is the limit the plug-in is activated with, and next() stays within it in both modes.
    uint32_t maxFrames() const { return fixedSize == 0 ? kRandomMaxBlock : fixedSize; }

    uint32_t next()
    {
        if (fixedSize != 0)
            return fixedSize;

        return std::uniform_int_distribution<uint32_t> (1, kRandomMaxBlock) (random);
    }

private:
    uint32_t fixedSize;
    std::mt19937 random;
};

/** A host transport that advances with the rendered samples. */
struct TransportState
{
    bool playing = true;
    double tempo = kTempo;
    // render moves this on after each block while playing is true. With a stopped transport the
    // song position stands still although audio continues.
    uint64_t position = 0; // samples since the song start

    // Describes the transport at the first sample of a block. At 48000 Hz and 120 BPM, position
    // 96000 is 2 seconds or 4 beats, which gives bar number 1 starting at beat 4, in 4/4 time.
    clap_event_transport_t at (double sampleRate) const
    {
        clap_event_transport_t t {};
        t.header = { sizeof (t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
        t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE
                | CLAP_TRANSPORT_HAS_TIME_SIGNATURE | (playing ? static_cast<uint32_t> (CLAP_TRANSPORT_IS_PLAYING) : 0u);
        const auto seconds = static_cast<double> (position) / sampleRate;
        const auto beats = seconds * tempo / 60.0;
        // CLAP carries song positions as fixed-point integers, hence the factor and the rounding.
        t.song_pos_beats = static_cast<clap_beattime> (std::llround (beats * CLAP_BEATTIME_FACTOR));
        t.song_pos_seconds = static_cast<clap_sectime> (std::llround (seconds * CLAP_SECTIME_FACTOR));
        t.tempo = tempo;
        t.bar_number = static_cast<int32_t> (beats / 4.0);
        t.bar_start = static_cast<clap_beattime> (t.bar_number) * 4 * CLAP_BEATTIME_FACTOR;
        t.tsig_num = 4;
        t.tsig_denom = 4;
        return t;
    }
};

// Rounds to the nearest sample: 0.02 s at 44100 Hz is 882. Very short times can round to 0, which
// is why callers that need a window or a step take at least 1.
uint64_t samplesFor (double seconds, double rate)
{
    return static_cast<uint64_t> (std::llround (seconds * rate));
}

/** Renders `total` samples in blocks from the sizer, placing each event at its position. */
void render (PluginRunner& runner, uint64_t total, BlockSizer& sizer, std::vector<ScheduledEvent> events,
             TransportState* transport = nullptr)
{
    // A stable sort keeps events at the same sample in the order the caller listed them, which
    // matters where a value and a note share a position. The list is a copy, so the caller's stays
    // as it was.
    std::stable_sort (events.begin(), events.end(), [] (const auto& a, const auto& b) { return a.at < b.at; });
    InputEventList list;
    size_t nextEvent = 0;
    uint64_t done = 0;

    while (done < total)
    {
        // The last block is cut to what is left: a total of 100 in blocks of 64 gives 64 and then
        // 36.
        const auto frames = static_cast<uint32_t> (std::min<uint64_t> (sizer.next(), total - done));
        list.clear();

        // The block's end is exclusive. With blocks of 64, an event at 64 belongs to the second
        // block at time 0, and one at 70 to the same block at time 6. An event at or after `total`
        // is not sent.
        while (nextEvent < events.size() && events[nextEvent].at < done + frames)
        {
            // Both values are unsigned, so the comparison comes before the subtraction to keep the
            // difference from wrapping.
            const auto time = events[nextEvent].at > done ? static_cast<uint32_t> (events[nextEvent].at - done) : 0u;
            events[nextEvent].add (list, time);
            ++nextEvent;
        }

        clap_event_transport_t t {};

        if (transport != nullptr)
            t = transport->at (runner.sampleRate);

        // Without a transport state the plug-in gets a null transport, as from a host that has no
        // timeline.
        runner.processBlock (frames, list, transport != nullptr ? &t : nullptr);
        done += frames;

        if (transport != nullptr && transport->playing)
            transport->position += frames;
    }
}

ScheduledEvent clapNote (uint64_t at, bool on, int key, double velocity = 0.8, int channel = 0)
{
    // The lambda copies its values because it runs later, inside render, after the arguments of
    // this call are gone.
    return { at, [=] (InputEventList& list, uint32_t time) { list.add (makeNoteEvent (on, time, key, velocity, channel)); } };
}

// Sends three raw bytes unchecked, so the callers can also use it for malformed messages.
ScheduledEvent midiEvent (uint64_t at, uint8_t status, uint8_t data1, uint8_t data2)
{
    return { at, [=] (InputEventList& list, uint32_t time)
             {
                 clap_event_midi_t e {};
                 e.header = { sizeof (e), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0 };
                 e.port_index = 0;
                 e.data[0] = status;
                 e.data[1] = data1;
                 e.data[2] = data2;
                 list.add (e);
             } };
}

ScheduledEvent paramValue (uint64_t at, clap_id id, double value)
{
    return { at, [=] (InputEventList& list, uint32_t time)
             {
                 list.add (makeParamValueEvent (id, value, time));
             } };
}

/** An event of another namespace, which the plug-in must ignore. */
ScheduledEvent foreignEvent (uint64_t at)
{
    return { at, [=] (InputEventList& list, uint32_t time)
             {
                 clap_event_note_t e {};
                 // Apart from the space id this is a proper note-on with full velocity. A plug-in
                 // that looks at the type alone would start key 70.
                 e.header = { sizeof (e), time, 0x4242, CLAP_EVENT_NOTE_ON, 0 };
                 e.key = 70;
                 e.channel = 0;
                 e.velocity = 1.0;
                 list.add (e);
             } };
}

// Covers the samples from `from` up to but not including `to`. The range is cut to the recording,
// and an empty one gives 0, which then fails any check for audible sound.
double rms (const std::vector<float>& samples, uint64_t from, uint64_t to)
{
    to = std::min<uint64_t> (to, samples.size());

    if (from >= to)
        return 0.0;

    double sum = 0.0;

    for (auto i = from; i < to; ++i)
        sum += static_cast<double> (samples[i]) * samples[i];

    return std::sqrt (sum / static_cast<double> (to - from));
}

float peak (const std::vector<float>& samples, uint64_t from, uint64_t to)
{
    float result = 0.0f;

    // std::max keeps its first argument when compared with NaN, so NaN samples don't show up here.
    // Finiteness needs its own check through allFiniteAndWritten.
    for (auto i = from; i < std::min<uint64_t> (to, samples.size()); ++i)
        result = std::max (result, std::abs (samples[i]));

    return result;
}

/** Every sample finite and written (the host pre-fills with a marker far outside the range). */
bool allFiniteAndWritten (const PluginRunner& runner)
{
    for (const auto* channel : { &runner.left, &runner.right })
        for (auto s : *channel)
            if (! std::isfinite (s) || std::abs (s) > 100.0f)
                return false;

    return true;
}

std::string fmt (double v)
{
    std::ostringstream s;
    s << v;
    return s.str();
}

std::string valueText (const PluginRunner& runner, clap_id id, double value)
{
    char text[256] {};

    // The placeholder lets callers print or compare the result without handling a failure
    // separately.
    if (! runner.params->value_to_text (runner.plugin, id, value, text, sizeof (text)))
        return "<no text>";

    return text;
}

double getValue (const PluginRunner& runner, clap_id id)
{
    // NaN remains if the plug-in refuses the id and writes nothing. It then fails the isfinite and
    // less-than tests made on the result.
    double v = std::numeric_limits<double>::quiet_NaN();
    runner.params->get_value (runner.plugin, id, &v);
    return v;
}

// Collects the descriptions the plug-in gives. An index whose get_info fails is left out, so the
// result can be shorter than the plug-in's count; checkParameters compares the two.
std::vector<clap_param_info_t> parameterInfos (const PluginRunner& runner)
{
    std::vector<clap_param_info_t> infos;

    if (runner.params == nullptr)
        return infos;

    const auto count = runner.params->count (runner.plugin);

    for (uint32_t i = 0; i < count; ++i)
    {
        clap_param_info_t info {};

        if (runner.params->get_info (runner.plugin, i, &info))
            infos.push_back (info);
    }

    return infos;
}

/** The parameter of that name, or null. */
const clap_param_info_t* findParameter (const std::vector<clap_param_info_t>& infos, const char* name)
{
    // The pointer refers into the caller's vector and is good as long as that vector lives
    // unchanged.
    for (const auto& info : infos)
        if (std::strcmp (info.name, name) == 0)
            return &info;

    return nullptr;
}

double decibels (double ratio)
{
    // For amplitude ratios: 2 gives about 6 dB and 0.5 about -6 dB. A ratio of 0 gives minus
    // infinity, so callers test that the level is above 0 or audible as well.
    return 20.0 * std::log10 (ratio);
}

// Saves through a stream that takes less than it is offered. The plug-in has to go on writing from
// where the last call stopped: 2500 bytes arrive as 1000, 1000 and 500.
std::vector<uint8_t> saveState (const PluginRunner& runner, bool& ok)
{
    std::vector<uint8_t> bytes;
    clap_ostream_t stream {};
    stream.ctx = &bytes;
    // A lambda without captures converts to the plain function pointer CLAP expects; the target
    // vector travels through ctx.
    stream.write = [] (const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t
    {
        auto& out = *static_cast<std::vector<uint8_t>*> (s->ctx);
        // accept at most 1000 bytes per call, as real hosts may
        const auto n = std::min<uint64_t> (size, 1000);
        out.insert (out.end(), static_cast<const uint8_t*> (buffer), static_cast<const uint8_t*> (buffer) + n);
        return static_cast<int64_t> (n);
    };

    ok = runner.state->save (runner.plugin, &stream);
    return bytes;
}

// Loads from a stream that returns short reads. A 1000 byte state comes as 777, then 223, then 0,
// which marks the end. The reader is a local, so it serves the one load call and no longer.
bool loadState (const PluginRunner& runner, const std::vector<uint8_t>& bytes)
{
    struct Reader
    {
        const std::vector<uint8_t>* data;
        size_t position;
    } reader { &bytes, 0 };

    clap_istream_t stream {};
    stream.ctx = &reader;
    stream.read = [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
    {
        auto& r = *static_cast<Reader*> (s->ctx);
        // hand out at most 777 bytes per call, to exercise partial reads
        const auto n = std::min<uint64_t> ({ size, 777, r.data->size() - r.position });
        // With nothing left, or an empty vector whose data pointer may be null, memcpy is skipped.
        if (n > 0)
            std::memcpy (buffer, r.data->data() + r.position, n);

        r.position += n;
        return static_cast<int64_t> (n);
    };

    return runner.state->load (runner.plugin, &stream);
}

// Sets parameters without rendering audio. Whatever the plug-in sends back lands in the runner's
// output events, where a later check can look at it.
void flushValues (PluginRunner& runner, const std::vector<std::pair<clap_id, double>>& values)
{
    InputEventList list;

    for (const auto& [id, value] : values)
        paramValue (0, id, value).add (list, 0);

    runner.params->flush (runner.plugin, list.clapList(), runner.outputEvents.clapList());
}

/** Holds a note (CLAP or MIDI dialect) and checks onset, sound and decay. */
void checkNote (PluginRunner& runner, BlockSizer& sizer, bool midiDialect, int key, CheckLog& log)
{
    const auto rate = runner.sampleRate;
    // The extra 3 samples keep the note off round positions. At 44100 Hz it starts at sample 885.
    const auto onAt = samplesFor (0.02, rate) + 3;
    const auto offAt = onAt + samplesFor (kHoldSeconds, rate);
    const auto total = offAt + samplesFor (kTailSeconds, rate);
    const auto window = std::max<uint64_t> (1, samplesFor (kWindowSeconds, rate));
    const std::string dialect = midiDialect ? "MIDI" : "CLAP";

    std::vector<ScheduledEvent> events;

    if (midiDialect)
    {
        // Status 0x90 is a note-on and 0x80 a note-off, both on the first MIDI channel.
        events.push_back (midiEvent (onAt, 0x90, static_cast<uint8_t> (key), 100));
        events.push_back (midiEvent (offAt, 0x80, static_cast<uint8_t> (key), 0));
    }
    else
    {
        events.push_back (clapNote (onAt, true, key));
        events.push_back (clapNote (offAt, false, key));
    }

    // One foreign note falls in the silence before the real note and the other into its release.
    // Neither has a note-off, so a plug-in that played them would break the silence check or keep
    // the tail loud.
    events.push_back (foreignEvent (onAt / 2));
    events.push_back (foreignEvent (offAt + window));

    runner.clearRecording();
    render (runner, total, sizer, events);

    // Measuring starts half a window after the note-on so that the attack doesn't pull the level
    // down.
    const auto holdRms = rms (runner.left, onAt + window / 2, offAt);
    const auto tailRms = rms (runner.left, total - window, total);
    // The first sound may come up to 10 ms late, 441 samples at 44100 Hz, and never less than 4
    // samples are allowed.
    const auto onsetSearchEnd = onAt + std::max<uint64_t> (4, samplesFor (0.01, rate));
    uint64_t firstSound = onAt;

    // If nothing sounds the search runs to the end of the recording, far past the allowed onset,
    // and the check fails. Sound that comes too early is caught by the peak measured before the
    // note.
    while (firstSound < runner.left.size() && std::abs (runner.left[firstSound]) <= kSilence)
        ++firstSound;

    log.check (allFiniteAndWritten (runner), dialect + " note: every output sample written and finite");
    const auto before = std::max (peak (runner.left, 0, onAt), peak (runner.right, 0, onAt));
    log.check (before <= kSilence, dialect + " note: silent before the note-on's sample position, foreign events ignored (peak "
                                       + fmt (before) + ")");
    log.check (firstSound < onsetSearchEnd, dialect + " note: sound starts at the note-on (first sound "
                                                + std::to_string (firstSound) + ", note-on " + std::to_string (onAt) + ")");
    log.check (holdRms > kAudibleRms, dialect + " note: audible while held (RMS " + fmt (holdRms) + ")");
    log.check (rms (runner.right, onAt + window / 2, offAt) > kAudibleRms, dialect + " note: right channel audible too");
    // The tail is compared with the held level and not with silence, so a long release passes as
    // long as the level has at least halved.
    log.check (tailRms < 0.5 * holdRms, dialect + " note: decays after the note-off (tail RMS " + fmt (tailRms) + ")");
}

void checkParameters (PluginRunner& runner, const HostOptions& options, CheckLog& log)
{
    const auto infos = parameterInfos (runner);
    std::printf ("  %zu parameters\n", infos.size());
    // parameterInfos drops indexes that fail, so equal sizes mean that every index answered.
    log.check (infos.size() == runner.params->count (runner.plugin), "get_info succeeds for every index");

    std::vector<clap_id> ids;

    for (const auto& info : infos)
    {
        std::printf ("  param id %u  \"%s\"  default %g  \"%s\"\n", info.id, info.name, info.default_value,
                     valueText (runner, info.id, info.default_value).c_str());
        ids.push_back (info.id);

        const auto value = getValue (runner, info.id);
        log.check (std::isfinite (value) && value >= info.min_value && value <= info.max_value,
                   std::string ("get_value in range for ") + info.name);
        log.check (info.min_value <= info.default_value && info.default_value <= info.max_value,
                   std::string ("default in range for ") + info.name);
        log.check (std::strlen (info.name) > 0, "parameter " + std::to_string (info.id) + " has a name");

        // a text typed back shows the same text again
        for (const double fraction : { 0.0, 0.25, 0.5, 0.75, 1.0 })
        {
            // Five points across the range: from 0 to 10 they are 0, 2.5, 5, 7.5 and 10.
            const auto v = info.min_value + fraction * (info.max_value - info.min_value);
            const auto text = valueText (runner, info.id, v);
            double parsed = -1.0;
            const auto ok = runner.params->text_to_value (runner.plugin, info.id, text.c_str(), &parsed);
            // Texts are compared, not values, because a displayed text is usually rounded. Its
            // parsed value may differ slightly from v and still has to show the same text.
            log.check (ok && valueText (runner, info.id, parsed) == text,
                       std::string ("text round trip for ") + info.name + " at " + fmt (v) + " (\"" + text + "\")");
        }

        // a text that is neither a number nor a word of the parameter is refused, and so is a
        // number that is not finite or followed by a unit the parameter does not show
        std::string accepted;

        for (const char* text : { "", "  ", "zzz", "not a value", "%", "-", "Hz", "abc", "5k", "nan", "-nan", "inf", "1e999" })
        {
            double parsed = -1.0;

            // Wrongly accepted texts are gathered with the values they gave, so that one message
            // names them all.
            if (runner.params->text_to_value (runner.plugin, info.id, text, &parsed))
                accepted += std::string (accepted.empty() ? "" : ", ") + "\"" + text + "\" as " + fmt (parsed);
        }

        log.check (accepted.empty(), std::string ("text_to_value refuses texts that are no value of ") + info.name
                                         + (accepted.empty() ? "" : " (accepted " + accepted + ")"));

        // value_to_text writes at most `size` bytes, terminator included
        for (const uint32_t size : { 1u, 2u, 5u })
        {
            char buffer[16];
            // The filler makes writes past the limit visible. With size 5, bytes 5 to 15 must
            // still hold it, and one of the first five must be the terminator.
            std::memset (buffer, 0x7f, sizeof (buffer));
            runner.params->value_to_text (runner.plugin, info.id, info.default_value, buffer, size);
            bool untouched = true;

            for (uint32_t i = size; i < sizeof (buffer); ++i)
                untouched = untouched && buffer[i] == 0x7f;

            log.check (untouched && std::memchr (buffer, 0, size) != nullptr,
                       std::string ("value_to_text respects size ") + std::to_string (size) + " for " + info.name);
        }
    }

    if (! options.expectBypass.empty())
    {
        std::vector<std::string> bypassing;

        for (const auto& info : infos)
            if ((info.flags & CLAP_PARAM_IS_BYPASS) != 0)
                bypassing.push_back (info.name);

        // The check needs exactly one flagged parameter and the expected name; size is tested
        // first so that front() isn't called on an empty list.
        log.check (bypassing.size() == 1 && bypassing.front() == options.expectBypass,
                   "the one bypass parameter is \"" + options.expectBypass + "\" (" + std::to_string (bypassing.size()) + " flagged)");
    }

    auto sorted = ids;
    // Sorting brings equal ids next to each other, where adjacent_find can see them.
    std::sort (sorted.begin(), sorted.end());
    log.check (std::adjacent_find (sorted.begin(), sorted.end()) == sorted.end(), "parameter ids are unique");

    double dummy = 0.0;
    log.check (! runner.params->get_value (runner.plugin, 0xfffffff0u, &dummy), "get_value refuses an unknown id");
}

// Expects an instrument: one note input, no note output, no audio input and one stereo main
// output. It works on the created plug-in, before activation.
void checkPorts (PluginRunner& runner, CheckLog& log)
{
    log.check (runner.notePorts != nullptr && runner.audioPorts != nullptr, "note-ports and audio-ports offered");

    if (runner.notePorts == nullptr || runner.audioPorts == nullptr)
        return;

    const auto noteIns = runner.notePorts->count (runner.plugin, true);
    const auto noteOuts = runner.notePorts->count (runner.plugin, false);
    std::printf ("  note ports: %u in, %u out\n", noteIns, noteOuts);
    log.check (noteIns == 1, "one note input port");
    log.check (noteOuts == 0, "no note output port");

    clap_note_port_info_t noteInfo {};

    // The description is requested when the count is right. A wrong count or a failed get is
    // recorded as a failure of its own, so the checks inside can't be skipped unnoticed.
    if (noteIns == 1 && runner.notePorts->get (runner.plugin, 0, true, &noteInfo))
    {
        std::printf ("  note in \"%s\" dialects 0x%x preferred 0x%x\n", noteInfo.name, noteInfo.supported_dialects,
                     noteInfo.preferred_dialect);
        log.check ((noteInfo.supported_dialects & CLAP_NOTE_DIALECT_MIDI) != 0, "note input takes MIDI");
        log.check ((noteInfo.supported_dialects & CLAP_NOTE_DIALECT_CLAP) != 0, "note input takes CLAP notes");
        log.check ((noteInfo.supported_dialects & noteInfo.preferred_dialect) != 0, "preferred dialect is supported");
    }
    else
    {
        log.check (false, "note input port info");
    }

    const auto audioIns = runner.audioPorts->count (runner.plugin, true);
    const auto audioOuts = runner.audioPorts->count (runner.plugin, false);
    std::printf ("  audio ports: %u in, %u out\n", audioIns, audioOuts);
    log.check (audioIns == 0, "no audio input bus");
    log.check (audioOuts == 1, "one audio output bus");

    clap_audio_port_info_t audioInfo {};

    if (audioOuts == 1 && runner.audioPorts->get (runner.plugin, 0, false, &audioInfo))
    {
        std::printf ("  audio out \"%s\" channels %u type %s\n", audioInfo.name, audioInfo.channel_count,
                     audioInfo.port_type != nullptr ? audioInfo.port_type : "-");
        log.check (audioInfo.channel_count == 2, "output bus is stereo");
        log.check (audioInfo.port_type != nullptr && std::strcmp (audioInfo.port_type, CLAP_PORT_STEREO) == 0,
                   "output bus type is stereo");
        log.check ((audioInfo.flags & CLAP_AUDIO_PORT_IS_MAIN) != 0, "output bus is the main bus");
    }
    else
    {
        log.check (false, "audio output port info");
    }
}

// Moves all parameters while a note plays, then reads them back. It ends by sending the defaults,
// so that the checks after it start from known values.
void checkParameterEvents (PluginRunner& runner, BlockSizer& sizer, CheckLog& log)
{
    const auto infos = parameterInfos (runner);
    const auto rate = runner.sampleRate;
    std::vector<ScheduledEvent> events;
    std::vector<double> expected;

    for (size_t i = 0; i < infos.size(); ++i)
    {
        // Spreads the values over the range. 37 and 101 have no common factor, so the first 101
        // parameters get different fractions: 0, 0.37, 0.74, 0.10 and so on.
        const auto fraction = static_cast<double> ((i * 37) % 101) / 100.0;
        expected.push_back (infos[i].min_value + fraction * (infos[i].max_value - infos[i].min_value));
        // The changes come one sample apart, so they hit different offsets within a block.
        events.push_back (paramValue (samplesFor (0.01, rate) + i, infos[i].id, expected.back()));
    }

    events.push_back (clapNote (0, true, kMiddleC));
    events.push_back (clapNote (samplesFor (0.1, rate), false, kMiddleC));
    events.push_back (paramValue (samplesFor (0.05, rate), 0xfffffff0u, 0.5)); // unknown id: ignored

    runner.clearRecording();
    // Clearing the output events makes the echo count cover this render alone.
    runner.outputEvents.clear();
    render (runner, samplesFor (0.2, rate), sizer, events);

    size_t echoed = 0;

    for (const auto& e : runner.outputEvents.received())
        if (e.type == CLAP_EVENT_PARAM_VALUE)
            ++echoed;

    log.check (echoed == 0, "values from the host are not sent back to it (" + std::to_string (echoed) + " sent back)");

    bool allApplied = true;

    for (size_t i = 0; i < infos.size(); ++i)
    {
        const auto got = getValue (runner, infos[i].id);

        if (std::abs (got - expected[i]) > 1.0e-5)
        {
            allApplied = false;
            std::printf ("  param %u: sent %g, reads %g\n", infos[i].id, expected[i], got);
        }
    }

    log.check (allApplied, "parameter value events are applied");
    log.check (allFiniteAndWritten (runner), "output finite with every parameter moved");

    // values out of range or not numbers: clamped or ignored, never passed on
    if (! infos.empty())
    {
        for (const double wild : { -1.0, 2.0, std::numeric_limits<double>::quiet_NaN(),
                                   std::numeric_limits<double>::infinity() })
        {
            runner.clearRecording();
            render (runner, samplesFor (0.02, rate), sizer, { paramValue (0, infos[0].id, wild) });
            const auto got = getValue (runner, infos[0].id);
            // Clamping and ignoring are both fine here, so the check asks for a finite value in
            // range and not for a particular one.
            log.check (std::isfinite (got) && got >= infos[0].min_value && got <= infos[0].max_value,
                       "a value of " + fmt (wild) + " leaves the parameter in range");
            log.check (allFiniteAndWritten (runner), "output finite after a value of " + fmt (wild));
        }
    }

    // back to the defaults
    std::vector<ScheduledEvent> defaults;

    for (const auto& info : infos)
        defaults.push_back (paramValue (0, info.id, info.default_value));

    runner.clearRecording();
    render (runner, samplesFor (0.02, rate), sizer, defaults);
}

/** Automation lanes send the same values again and again: a held note must go on sounding as
    before while every parameter gets its own value again. */
void checkRepeatedValues (PluginRunner& runner, BlockSizer& sizer, CheckLog& log)
{
    const auto rate = runner.sampleRate;
    const auto infos = parameterInfos (runner);
    const auto hold = samplesFor (0.3, rate);
    const auto window = std::max<uint64_t> (1, samplesFor (kWindowSeconds, rate));

    runner.clearRecording();
    // The note is left held on purpose: the second render continues it, and the two levels come
    // from the same voice at two times.
    render (runner, hold, sizer, { clapNote (0, true, kMiddleC) });
    const auto before = rms (runner.left, hold - window, hold);

    std::vector<ScheduledEvent> again;

    // With 0.3 s of hold and a step of 0.05 s, each parameter is sent six times. The values are
    // read beforehand and equal the current ones, so nothing should change.
    for (uint64_t at = 0; at < hold; at += std::max<uint64_t> (1, samplesFor (0.05, rate)))
        for (const auto& info : infos)
            again.push_back (paramValue (at, info.id, getValue (runner, info.id)));

    runner.clearRecording();
    render (runner, hold, sizer, again);
    const auto after = rms (runner.left, hold - window, hold);
    // The note is released after both levels have been taken, with time for its tail to fade
    // before the next check.
    render (runner, samplesFor (kTailSeconds, rate), sizer, { clapNote (0, false, kMiddleC) });

    // Less than 1 dB means a ratio between about 0.89 and 1.12. The audible test on the first
    // level keeps a silent plug-in from passing.
    log.check (before > kAudibleRms && std::abs (decibels (after / before)) < 1.0,
               "a held note sounds on while every value is sent again (" + fmt (decibels (after / before)) + " dB)");
}

/** A block with notes in both dialects, controllers, parameter values and transport changes
    allocates nothing inside the plug-in's process call. */
void checkNoAllocations (PluginRunner& runner, BlockSizer& sizer, CheckLog& log)
{
    if (! AllocationCounter::isAvailable())
    {
        log.note ("  (allocations are not counted under a sanitizer or valgrind)");
        return;
    }

    const auto rate = runner.sampleRate;
    std::vector<ScheduledEvent> events {
        clapNote (0, true, kMiddleC),
        midiEvent (samplesFor (0.05, rate), 0x90, kMiddleC + 4, 100),
        midiEvent (samplesFor (0.06, rate), 0xe0, 0, 80),   // pitch bend
        midiEvent (samplesFor (0.07, rate), 0xb0, 1, 64),   // modulation wheel
        midiEvent (samplesFor (0.08, rate), 0xb0, 7, 100),  // volume
        clapNote (samplesFor (0.2, rate), false, kMiddleC),
        midiEvent (samplesFor (0.25, rate), 0x80, kMiddleC + 4, 0),
        midiEvent (samplesFor (0.26, rate), 0xe0, 0, 64),
    };

    const auto infos = parameterInfos (runner);

    // The current values are sent again, so the event path is exercised without changing the
    // settings for later checks.
    for (size_t i = 0; i < infos.size(); ++i)
        events.push_back (paramValue (samplesFor (0.1, rate) + i, infos[i].id, getValue (runner, infos[i].id)));

    // the counter sees the module's allocations: saving the state allocates inside it
    if (runner.state != nullptr)
    {
        // a sink that never allocates, so that every counted allocation is the module's
        static char sink[1 << 20];
        // The counter is passed through ctx; the sink is static, so the lambda can reach it
        // without a capture and it takes no room on the stack.
        size_t used = 0;
        clap_ostream_t stream {};
        stream.ctx = &used;
        stream.write = [] (const clap_ostream_t* st, const void* buffer, uint64_t size) -> int64_t
        {
            auto& position = *static_cast<size_t*> (st->ctx);
            // Once the sink is full, 0 bytes are accepted and nothing is written beyond its end.
            const auto n = std::min<uint64_t> (size, sizeof (sink) - position);
            std::memcpy (sink + position, buffer, n);
            position += n;
            return static_cast<int64_t> (n);
        };

        // begin, save and end run on one thread, since the count belongs to the thread that calls
        // them.
        AllocationCounter::begin();
        runner.state->save (runner.plugin, &stream);
        const auto moduleAllocations = AllocationCounter::end();
        // This is the counterpart of the final check: if the module's calls weren't seen, a count
        // of zero during processing would prove nothing.
        log.check (moduleAllocations > 0, "allocations inside the module are counted ("
                                              + std::to_string (moduleAllocations) + " while saving the state)");
    }

    TransportState transport;
    runner.clearRecording();
    // The total is cleared and counting switched on just for the two renders that follow, the
    // second with the transport stopped, so that the stop is covered too.
    runner.allocationsInProcess = 0;
    runner.countAllocations = true;
    render (runner, samplesFor (0.4, rate), sizer, events, &transport);
    transport.playing = false;
    render (runner, samplesFor (0.1, rate), sizer, {}, &transport);
    runner.countAllocations = false;

    log.check (runner.allocationsInProcess == 0, "processing allocates nothing ("
                                                    + std::to_string (runner.allocationsInProcess) + " allocations)");
}

// Must be entered with processing running, and leaves it running. In between it stops processing
// for the flush and state calls and starts it again for one short render.
void checkFlushAndState (PluginRunner& runner, BlockSizer& sizer, uint32_t seed, CheckLog& log)
{
    const auto infos = parameterInfos (runner);

    if (! log.check (runner.state != nullptr, "state extension offered"))
        return;

    const auto* first = infos.empty() ? nullptr : &infos.front();
    const auto original = first != nullptr ? getValue (runner, first->id) : 0.0;
    // Picks the end of the range farther from the current value: in 0 to 1, a value of 0.3 gives 1
    // and 0.7 gives 0. The change is then at least half the range and can't be mistaken for
    // rounding.
    const auto other = first == nullptr ? 0.0
                     : original < 0.5 * (first->min_value + first->max_value) ? first->max_value : first->min_value;

    // flush while not processing
    runner.stopProcessing();
    // A flush without any input list must work too.
    runner.params->flush (runner.plugin, nullptr, runner.outputEvents.clapList());

    if (first != nullptr)
    {
        flushValues (runner, { { first->id, other } });
        log.check (std::abs (getValue (runner, first->id) - other) < 1.0e-5, "params.flush applies values while not processing");
        flushValues (runner, { { first->id, original } });
    }

    bool saved = false;
    // This saved state is the reference for all the comparisons below. The parameter is back at
    // its original value by now.
    const auto stateA = saveState (runner, saved);
    log.check (saved && ! stateA.empty(), "state saves (" + std::to_string (stateA.size()) + " bytes)");

    if (first != nullptr)
        flushValues (runner, { { first->id, other } });

    runner.outputEvents.clear();
    log.check (loadState (runner, stateA), "state loads");
    // An empty flush gives the plug-in the chance to deliver edits it may have queued during the
    // load; the list was cleared before the load, so anything in it now comes from there.
    runner.params->flush (runner.plugin, nullptr, runner.outputEvents.clapList());
    log.check (runner.outputEvents.received().empty(), "a state load sends no parameter edits back to the host");

    if (first != nullptr)
        log.check (std::abs (getValue (runner, first->id) - original) < 1.0e-5,
                   "state load restores parameter values (" + std::string (first->name) + " " + fmt (getValue (runner, first->id))
                       + ", saved " + fmt (original) + ")");

    const auto stateB = saveState (runner, saved);
    // Equal bytes need a save that is repeatable as well as a load that restores everything.
    log.check (saved && stateA == stateB, "state saved after a load is byte-identical");

    // hostile states: nothing may crash, and a good state still loads afterwards
    loadState (runner, {});
    std::vector<uint8_t> noise (1 << 20);
    // A megabyte of noise from a seeded generator is the same in each run with that seed.
    std::mt19937 random (seed);

    for (auto& b : noise)
        b = static_cast<uint8_t> (random());

    loadState (runner, noise);

    runner.startProcessing();
    runner.clearRecording();
    render (runner, samplesFor (0.05, runner.sampleRate), sizer, { clapNote (0, true, kMiddleC), clapNote (10, false, kMiddleC) });
    log.check (allFiniteAndWritten (runner), "output finite after empty and random states");
    runner.stopProcessing();

    log.check (loadState (runner, stateA), "state loads again after random bytes");
    const auto stateC = saveState (runner, saved);
    log.check (stateA == stateC, "state round trip after random bytes is byte-identical");

    // whatever the loads did, the checks that follow start from the values found here
    if (first != nullptr)
        flushValues (runner, { { first->id, original } });

    runner.startProcessing();
}

void checkReset (PluginRunner& runner, BlockSizer& sizer, CheckLog& log)
{
    const auto rate = runner.sampleRate;
    const auto window = std::max<uint64_t> (1, samplesFor (kWindowSeconds, rate));

    runner.clearRecording();
    render (runner, samplesFor (kHoldSeconds, rate), sizer, { clapNote (0, true, kMiddleC) });
    // The first window is left out because it contains the attack.
    const auto held = rms (runner.left, window, runner.left.size());

    // No note-off is sent, so only the reset can end the note.
    runner.plugin->reset (runner.plugin);

    runner.clearRecording();
    const auto total = samplesFor (kTailSeconds, rate);
    render (runner, total, sizer, {});
    const auto after = rms (runner.left, total - window, total);
    std::printf ("  RMS in the first %g s after reset: %g (held note before: %g)\n", kWindowSeconds,
                 rms (runner.left, 0, window), held);

    log.check (held > kAudibleRms, "held note audible before reset");
    log.check (after < kGoneRms, "reset stops a held note (RMS afterwards " + fmt (after) + ")");
    log.check (allFiniteAndWritten (runner), "output finite after reset");

    // the filters keep their settings across a reset: a note at a low cutoff is as loud after it
    const auto infos = parameterInfos (runner);
    const auto* cutoff = findParameter (infos, "Cutoff");

    if (cutoff != nullptr)
    {
        const auto open = getValue (runner, cutoff->id);
        const auto hold = samplesFor (kHoldSeconds, rate);
        // Plays one octave above middle C and returns the level over the last 0.2 s of the
        // half-second hold. The level is taken before the release is rendered, and the long
        // release lets the voice die so that the next call starts from quiet.
        const auto playHeld = [&]
        {
            runner.clearRecording();
            render (runner, hold, sizer, { clapNote (0, true, kMiddleC + 12) });
            const auto level = rms (runner.left, hold - 2 * window, hold);
            render (runner, samplesFor (kTailSeconds, rate), sizer, { clapNote (0, false, kMiddleC + 12) });
            return level;
        };

        // The cutoff is lowered in a short render of its own, before the note starts, so that both
        // notes are played at the same setting.
        render (runner, samplesFor (0.02, rate), sizer, { paramValue (0, cutoff->id, 0.2) });
        const auto low = playHeld();
        runner.plugin->reset (runner.plugin);
        const auto lowAfterReset = playHeld();
        // Puts the cutoff back to the value found at the start, for the checks that follow.
        render (runner, samplesFor (0.02, rate), sizer, { paramValue (0, cutoff->id, open) });
        std::printf ("  held note at a low cutoff, after reset vs before: %+.1f dB\n", decibels (lowAfterReset / low));
        // The test for a level above 0 comes first because the ratio divides by it.
        log.check (low > 0.0 && std::abs (decibels (lowAfterReset / low)) < 1.0,
                   "reset keeps the filters: a note at a low cutoff is as loud after it ("
                       + fmt (decibels (lowAfterReset / low)) + " dB)");
    }
    else
    {
        log.note ("  (no Cutoff parameter: the level across a reset is not compared)");
    }

    // notes the plug-in never started, and wildcards
    InputEventList list;
    clapNote (0, false, 99).add (list, 0);
    midiEvent (0, 0x80, 98, 0).add (list, 0);
    midiEvent (0, 0x90, 97, 0).add (list, 0); // note-on with velocity 0 is a note-off
    clap_event_note_t choke {};
    choke.header = { sizeof (choke), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_NOTE_CHOKE, 0 };
    // In CLAP, -1 in note id, channel and key is a wildcard, so this choke addresses all notes.
    choke.note_id = -1;
    choke.channel = -1;
    choke.key = -1;
    list.add (choke);
    midiEvent (0, 0x05, 1, 2).add (list, 0);  // a stray data byte
    midiEvent (0, 0xf0, 1, 2).add (list, 0);  // a sysex start
    runner.clearRecording();
    // The block stays within the size the plug-in was activated for, even if that is below 64.
    runner.processBlock (std::min<uint32_t> (64, runner.maxFrames), list, nullptr);
    log.check (allFiniteAndWritten (runner), "unknown note-offs, chokes and malformed MIDI are harmless");
}

// Feeds 40 blocks of nonsense timelines with no notes and asks just for finite, fully written
// output. The offset on the seed gives a sequence different from the block sizes'.
void checkTransportFuzz (PluginRunner& runner, BlockSizer& sizer, uint32_t seed, CheckLog& log)
{
    std::mt19937 random (seed + 7);
    InputEventList none;
    runner.clearRecording();

    for (int i = 0; i < 40; ++i)
    {
        clap_event_transport_t t {};
        t.header = { sizeof (t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0 };
        // Random flags declare fields valid or invalid in any mixture, whatever the fields hold.
        t.flags = random() & 0xff;
        const double tempos[] { 0.0, -10.0, 1.0e9, std::numeric_limits<double>::quiet_NaN(), 120.0, 0.001 };
        t.tempo = tempos[random() % 6];
        // The generator yields 0 to 2^32 - 1. Taking off 2^31 gives positions on both sides of the
        // song start, and the product with 1000 still fits in 64 bits.
        t.song_pos_beats = static_cast<clap_beattime> (static_cast<int64_t> (random()) - (1ll << 31)) * 1000;
        t.song_pos_seconds = static_cast<clap_sectime> (static_cast<int64_t> (random()) - (1ll << 31)) * 1000;
        t.bar_start = static_cast<clap_beattime> (random());
        t.bar_number = static_cast<int32_t> (random());
        // Gives 0, 1 or 2, so zero numerators and denominators are covered.
        t.tsig_num = static_cast<uint16_t> (random() % 3);
        t.tsig_denom = static_cast<uint16_t> (random() % 3);
        // Every fifth block, starting with the first, has no transport at all, so the plug-in has
        // to cope with it coming and going.
        runner.processBlock (sizer.next(), none, (i % 5 == 0) ? nullptr : &t);
    }

    log.check (allFiniteAndWritten (runner), "null and fuzzed transports are harmless");
}

void checkLongBlock (PluginRunner& runner, BlockSizer& sizer, CheckLog& log)
{
    // longer than max_frames (and than 0.1 s, so that the note has time to sound): the
    // plug-in must still fill every sample, with the note where it was placed
    const auto frames = static_cast<uint32_t> (std::max<uint64_t> (3 * runner.maxFrames + 7, samplesFor (0.1, runner.sampleRate)));
    // With 512 frames at 48000 Hz the block is 4800 long and the note lies at 1029. With 4096 the
    // block is 12295 long and half of it, 6147, is used. Both are past max_frames, and at least
    // half the block is left for the note to sound.
    const auto onAt = std::min (2 * runner.maxFrames + 5, frames / 2);
    InputEventList list;
    // The event goes straight into the list, so its time is given to add() directly; the position
    // in the scheduled event isn't used here.
    clapNote (onAt, true, kMiddleC).add (list, onAt);

    runner.clearRecording();
    runner.processBlock (frames, list, nullptr);
    log.check (allFiniteAndWritten (runner), "a block longer than max_frames is rendered completely");
    log.check (peak (runner.left, 0, onAt) <= kSilence, "silent before a note placed beyond max_frames");
    log.check (rms (runner.left, onAt, frames) > kAudibleRms, "note placed beyond max_frames sounds");

    render (runner, samplesFor (0.05, runner.sampleRate), sizer, { clapNote (0, false, kMiddleC) });
    // The reset cuts off the rest of the release, so no sound is carried on from this check.
    runner.plugin->reset (runner.plugin);
}

double otherRate (double rate)
{
    // The result differs from the given rate whatever that is: 44100 becomes 48000 and all others
    // become 44100.
    return rate == 44100.0 ? 48000.0 : 44100.0;
}
} // namespace

//==============================================================================
bool CheckLog::check (bool condition, const std::string& what)
{
    // The line is printed in both cases. Returning the condition lets callers stop where later
    // steps depend on it, and the failure is already counted by then.
    std::printf ("%s %s\n", condition ? "  ok  " : "  FAIL", what.c_str());

    if (! condition)
        ++failed;

    return condition;
}

void CheckLog::note (const std::string& text)
{
    std::printf ("%s\n", text.c_str());
}

void runIdentityChecks (const clap_plugin_factory_t* factory, const HostOptions& options, CheckLog& log)
{
    const auto count = factory->get_plugin_count (factory);
    log.check (count == 1, "the factory offers one plug-in");

    if (count < 1)
        return;

    const auto* d = factory->get_plugin_descriptor (factory, 0);

    if (! log.check (d != nullptr && d->id != nullptr && d->name != nullptr, "descriptor with id and name"))
        return;

    std::string features;

    // The feature list ends with a null pointer, and the list itself may be null.
    for (auto** f = d->features; f != nullptr && *f != nullptr; ++f)
        features += std::string (features.empty() ? "" : ", ") + *f;

    std::printf ("  id \"%s\"  name \"%s\"  vendor \"%s\"  version \"%s\"  features [%s]\n", d->id, d->name,
                 d->vendor != nullptr ? d->vendor : "", d->version != nullptr ? d->version : "", features.c_str());

    auto expect = [&log] (const char* actual, const std::string& expected, const std::string& what)
    {
        // An empty expectation means that the user didn't ask, so nothing is checked or printed
        // for it.
        if (! expected.empty())
            log.check (actual != nullptr && expected == actual, what + " is \"" + expected + "\"");
    };

    log.check (clap_version_is_compatible (d->clap_version), "descriptor CLAP version is compatible");
    expect (d->id, options.expectId, "id");
    expect (d->name, options.expectName, "name");
    expect (d->vendor, options.expectVendor, "vendor");
    expect (d->version, options.expectVersion, "version");

    if (! options.expectFeature.empty())
        log.check (features.find (options.expectFeature) != std::string::npos, "features include " + options.expectFeature);
    // Indexes run from 0 to count - 1, so count itself is the first one that must be refused.
    log.check (factory->get_plugin_descriptor (factory, count) == nullptr, "no descriptor past the count");

    HostContext host;
    log.check (factory->create_plugin (factory, host.clapHost(), "no.such.plugin") == nullptr,
               "create_plugin refuses an unknown id");
}

// The main sequence on one instance: ports and parameters before activation, then the audio
// checks, then another sample rate, and last a second instance beside the first. Checks that fail
// to get an instance or an activation end the run, because everything after them needs it.
void runAudioChecks (const clap_plugin_factory_t* factory, const HostOptions& options, CheckLog& log)
{
    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);

    if (descriptor == nullptr)
        return;

    PluginRunner runner;
    std::string error;

    if (! log.check (runner.create (factory, descriptor->id, error), "plug-in created and initialised " + error))
        return;

    log.check (runner.params != nullptr, "params extension offered");
    checkPorts (runner, log);

    if (runner.params == nullptr)
        return;

    checkParameters (runner, options, log);

    // All checks of the first instance share this sizer, so with random sizes each one meets
    // different blocks.
    BlockSizer sizer (options.blockSize, options.seed);
    log.note ("activating at " + fmt (options.sampleRate) + " Hz, max " + std::to_string (sizer.maxFrames()) + " frames"
              + (options.blockSize == 0 ? " (random block sizes)" : ""));

    if (! log.check (runner.activate (options.sampleRate, sizer.maxFrames()), "activate"))
        return;

    log.check (runner.startProcessing(), "start_processing");

    runner.clearRecording();
    // Rendering with no events first shows that the plug-in is quiet by itself; otherwise the
    // silence tests around notes would mean little.
    render (runner, samplesFor (0.1, options.sampleRate), sizer, {});
    const auto idlePeak = std::max (peak (runner.left, 0, runner.left.size()), peak (runner.right, 0, runner.right.size()));
    log.check (allFiniteAndWritten (runner) && idlePeak <= kSilence,
               "silent and finite without notes (peak " + fmt (idlePeak) + ")");

    checkNote (runner, sizer, false, kMiddleC, log);
    checkNote (runner, sizer, true, kMiddleC + 4, log);
    checkParameterEvents (runner, sizer, log);
    checkRepeatedValues (runner, sizer, log);
    checkNoAllocations (runner, sizer, log);
    checkReset (runner, sizer, log);
    checkTransportFuzz (runner, sizer, options.seed, log);
    checkLongBlock (runner, sizer, log);

    // re-activation at another rate
    runner.stopProcessing();
    // CLAP allows activate on a deactivated plug-in, so processing is stopped and the plug-in
    // deactivated before the new rate is set. The runner's sampleRate is used from here on for its
    // timings.
    runner.deactivate();
    log.check (runner.activate (otherRate (options.sampleRate), sizer.maxFrames()), "re-activate at another rate");
    runner.startProcessing();
    // the release of the last note may still sound across the re-activation: let it end first
    runner.clearRecording();
    render (runner, samplesFor (kTailSeconds, runner.sampleRate), sizer, {});
    checkNote (runner, sizer, false, kMiddleC + 7, log);

    // a second instance in the same process, at its own rate, interleaved with the first
    PluginRunner second;

    if (log.check (second.create (factory, descriptor->id, error), "second instance created " + error))
    {
        // Another seed makes the random block sizes of the two instances differ.
        BlockSizer secondSizer (options.blockSize, options.seed + 1);
        log.check (second.activate (options.sampleRate, secondSizer.maxFrames()), "second instance activates");
        second.startProcessing();

        const auto infos = parameterInfos (runner);
        const auto firstValueBefore = infos.empty() ? 0.0 : getValue (runner, infos.front().id);
        // a small step, so that the second instance still sounds like an instrument
        const auto step = 0.02 * (infos.empty() ? 1.0 : infos.front().max_value - infos.front().min_value);
        // The step goes down if going up would leave the range. In 0 to 1, a value of 0.5 becomes
        // 0.52, while 0.99 would become 1.01 and is set to 0.97.
        const auto secondValue = infos.empty() ? 0.0
                               : firstValueBefore + step <= infos.front().max_value ? firstValueBefore + step
                                                                                  : firstValueBefore - step;

        if (! infos.empty())
            flushValues (second, { { infos.front().id, secondValue } });

        // both start with a short run without notes, as hosts do
        render (second, samplesFor (0.05, second.sampleRate), secondSizer, {});
        runner.clearRecording();
        second.clearRecording();
        const auto blocks = 40;

        for (int i = 0; i < blocks; ++i)
        {
            std::vector<ScheduledEvent> firstEvents, secondEvents;

            if (i == 0)
            {
                firstEvents.push_back (clapNote (0, true, kMiddleC));
                secondEvents.push_back (midiEvent (0, 0x90, kMiddleC + 12, 100));
            }

            // The turns are equal in time, not in samples, as the instances run at different
            // rates. Forty turns of 10 ms give 0.4 s each, and the levels are measured over the
            // second half.
            render (runner, std::max<uint64_t> (1, samplesFor (0.01, runner.sampleRate)), sizer, firstEvents);
            render (second, std::max<uint64_t> (1, samplesFor (0.01, second.sampleRate)), secondSizer, secondEvents);
        }

        const auto firstRms = rms (runner.left, runner.left.size() / 2, runner.left.size());
        const auto secondRms = rms (second.left, second.left.size() / 2, second.left.size());
        log.check (firstRms > kAudibleRms && secondRms > kAudibleRms,
                   "two instances play at the same time (RMS " + fmt (firstRms) + " and " + fmt (secondRms) + ")");
        log.check (allFiniteAndWritten (runner) && allFiniteAndWritten (second), "two instances: output finite");

        // Both sides are compared: the second must have taken the value and the first must have
        // kept its own. A value shared between instances would fail one of them.
        if (! infos.empty())
            log.check (std::abs (getValue (second, infos.front().id) - secondValue) < 1.0e-5
                           && std::abs (getValue (runner, infos.front().id) - firstValueBefore) < 1.0e-5,
                       "a parameter set on one instance leaves the other alone");

        second.destroy();
    }

    runner.destroy();
}

void runTransportStopChecks (const clap_plugin_factory_t* factory, const HostOptions& options, CheckLog& log)
{
    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);

    if (descriptor == nullptr)
        return;

    const auto rate = options.sampleRate;
    const auto window = std::max<uint64_t> (1, samplesFor (kWindowSeconds, rate));

    // The first pass is the control: the transport plays on and the note has to last. It shows
    // that silence in the second pass comes from the stop and not from a note that ends by itself.
    for (const bool stop : { false, true })
    {
        PluginRunner runner;
        std::string error;

        if (! log.check (runner.create (factory, descriptor->id, error), "plug-in created " + error))
            return;

        BlockSizer sizer (options.blockSize, options.seed);
        runner.activate (rate, sizer.maxFrames());
        runner.startProcessing();

        TransportState transport;
        runner.clearRecording();
        render (runner, samplesFor (kHoldSeconds, rate), sizer, { clapNote (0, true, kMiddleC) }, &transport);
        const auto playing = rms (runner.left, window, runner.left.size());

        transport.playing = ! stop;
        runner.clearRecording();
        const auto total = samplesFor (kTailSeconds, rate);
        // No note-off is sent in either pass. The same transport object continues, so the song
        // position goes on from the first render without a jump.
        render (runner, total, sizer, {}, &transport);
        const auto end = rms (runner.left, total - window, total);

        log.check (playing > kAudibleRms, "held note audible while the transport plays");

        if (stop)
            log.check (end < kGoneRms, "a transport stop ends the held note (RMS afterwards " + fmt (end) + ")");
        else
            log.check (end > kAudibleRms, "the held note keeps sounding while the transport plays on");

        log.check (allFiniteAndWritten (runner), "output finite around the transport stop");
    }
}

void runStateChecks (const clap_plugin_factory_t* factory, const HostOptions& options, CheckLog& log)
{
    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);

    if (descriptor == nullptr)
        return;

    PluginRunner runner;
    std::string error;

    if (! log.check (runner.create (factory, descriptor->id, error), "plug-in created " + error))
        return;

    if (! log.check (runner.params != nullptr, "params extension offered"))
        return;

    BlockSizer sizer (options.blockSize, options.seed);
    log.check (runner.activate (options.sampleRate, sizer.maxFrames()), "activate");
    runner.startProcessing();
    // A note is played first, so that the state is saved from a plug-in that has already been
    // working, with the note still held.
    render (runner, samplesFor (0.05, options.sampleRate), sizer, { clapNote (0, true, kMiddleC) });
    checkFlushAndState (runner, sizer, options.seed, log);
    runner.destroy();
}

void runHostileStateChecks (const clap_plugin_factory_t* factory, const HostOptions& options, CheckLog& log)
{
    // Every hostile document as a state, loaded on this (main) thread while another thread keeps
    // processing, as a host may: each load ends, no block waits long, and a refused state changes
    // nothing. The bounds are hang guards, stretched for the build and the machine; a load takes
    // milliseconds in Release and the benchmark (BM_ParseHostile) measures how fast.
    const auto kLoadBound = zapling::test::guard (std::chrono::seconds (20));
    const double kLongestBlockMs = 100.0 * zapling::test::guardFactor();
    constexpr uint32_t kBlock = 256;

    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    if (descriptor == nullptr)
        return;

    PluginRunner runner;
    std::string error;
    if (! log.check (runner.create (factory, descriptor->id, error), "plug-in created " + error)
        || ! log.check (runner.state != nullptr, "state extension offered"))
        return;

    // Fixed blocks make the durations measured below comparable from one block to the next.
    BlockSizer sizer (kBlock, options.seed);
    log.check (runner.activate (options.sampleRate, kBlock), "activate");
    runner.startProcessing();
    render (runner, samplesFor (0.05, options.sampleRate), sizer, { clapNote (0, true, kMiddleC) });
    // The audio thread started for each document needs the runner stopped at first, since
    // processing is started and stopped once per document.
    runner.stopProcessing();

    bool saved = false;
    // Each document's result is compared with these bytes. One that got through and changed
    // something would therefore also fail the documents after it.
    const auto original = saveState (runner, saved);
    log.check (saved, "state saves");
    const auto attributes = hostcheck::rootAttributesOf (hostcheck::documentOfChunk (original));
    log.check (! attributes.empty(), "the saved state is a document with attributes");

    for (const auto& document : hostcheck::hostileDocuments ("Zapling_SETTINGS", attributes, "/nonexistent/outside.txt"))
    {
        // An empty option runs all documents; a name picks out one.
        if (! options.onlyDocument.empty() && document.name != options.onlyDocument)
            continue;

        const auto chunk = hostcheck::chunkOfDocument (document.text);
        std::atomic<bool> stop { false };
        std::atomic<long> blocks { 0 };
        // A plain double is enough: the audio thread alone writes it, and this thread reads it
        // after join.
        double longestMs = 0.0;

        runner.startProcessing();
        std::thread audio ([&]
        {
            InputEventList none;
            while (! stop.load())
            {
                const auto start = std::chrono::steady_clock::now();
                runner.processBlock (kBlock, none, nullptr);
                longestMs = std::max (longestMs, std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count());
                ++blocks;
                // Keeps the recording from growing without bound while a slow load runs. The
                // finiteness check below then covers the samples since the last clearing.
                if (runner.left.size() > 1u << 20)
                    runner.clearRecording();
            }
        });
        // Waits until two blocks are done, so that the load really starts while processing is
        // under way.
        while (blocks.load() < 2)
            std::this_thread::yield();

        const auto start = std::chrono::steady_clock::now();
        loadState (runner, chunk);
        const auto took = std::chrono::steady_clock::now() - start;

        stop = true;
        // Joining comes before anything the thread has touched is read, the recording and the
        // longest block time included.
        audio.join();
        runner.stopProcessing();

        const auto ms = std::chrono::duration<double, std::milli> (took).count();
        std::printf ("  %s: loaded in %.1f ms, longest block %.2f ms\n", document.name.c_str(), ms, longestMs);
        log.check (took < kLoadBound, document.name + ": the load ends (hang guard)");
        log.check (longestMs < kLongestBlockMs, document.name + ": processing goes on while it loads");
        log.check (allFiniteAndWritten (runner), document.name + ": output finite");
        runner.clearRecording();

        const auto after = saveState (runner, saved);
        // The saved bytes must match the reference exactly; a load that was refused halfway and
        // left part of its values behind shows up here.
        log.check (saved && after == original, document.name + ": the state is as it was");
    }

    runner.destroy();
}

//==============================================================================
namespace
{
/** Every sample finite and within +12 dBFS: counts of the samples that are not. */
struct OutputFaults
{
    long nonFinite = 0;
    long beyondCeiling = 0;
    float peak = 0.0f;

    void add (const std::vector<float>& samples)
    {
        // 12 dB is a factor of 10^(12 / 20), about 3.98.
        constexpr float kCeiling = 3.981072f; // +12 dBFS

        for (const float x : samples)
        {
            if (! std::isfinite (x))
            {
                // Non-finite samples are counted and left out of the peak, which would otherwise
                // become infinite and hide how loud the rest was.
                ++nonFinite;
                continue;
            }
            peak = std::max (peak, std::abs (x));
            if (std::abs (x) > kCeiling)
                ++beyondCeiling;
        }
    }
};

/** One row of the hostile automation table. */
struct AutomationPattern
{
    enum class Kind
    {
        toggle,         // each parameter between 0 and 1, changing every `period` samples
        randomPerBlock, // each parameter a new value in 0..1 at the start of every block
        edgesPerBlock   // each parameter a value a denormal distance from 0 or 1, every block
    };

    std::string name;
    Kind kind;
    std::vector<std::string> parameters; // empty: every parameter but Bypass
    uint32_t period = 1;
    std::vector<std::pair<std::string, double>> before; // values set before the notes start
};

constexpr double kAutomationSeconds = 0.2; // hostile values, with notes across the keyboard
constexpr double kSettleSeconds = 0.2;     // every parameter back at its default, notes released
constexpr double kProbeSeconds = 0.2;      // one note, measured over its last window

/** Values a denormal distance from 0 and from 1, in double and in single precision. */
constexpr double kEdgeValues[] { std::numeric_limits<double>::denorm_min(), std::numeric_limits<float>::denorm_min(),
                                 1.0 - std::numeric_limits<double>::epsilon() / 2.0,
                                 1.0 - std::numeric_limits<float>::epsilon() / 2.0, 0.0, 1.0 };

// The names have to match the plug-in's parameter names exactly; the caller checks that each was
// found. The filter patterns come once per filter mode, set through `before`, so that the mode
// itself isn't part of the toggling.
std::vector<AutomationPattern> automationPatterns()
{
    using Kind = AutomationPattern::Kind;
    const std::vector<std::string> filterAndEnvelope { "Cutoff", "Resonance", "FilterMode", "Attack", "Decay",
                                                       "Sustain", "Release", "MonoPoly" };
    const std::vector<std::string> shortNotesSwitchingFilter { "Release", "Cutoff", "Resonance", "MonoPoly" };
    return {
        { "Release, Cutoff and MonoPoly toggled every 2 samples", Kind::toggle, { "Release", "Cutoff", "MonoPoly" }, 2, {} },
        { "filter, envelope and MonoPoly toggled every sample", Kind::toggle, filterAndEnvelope, 1, {} },
        { "filter, envelope and MonoPoly toggled every 16 samples", Kind::toggle, filterAndEnvelope, 16, {} },
        { "low-pass: Release, Cutoff, Resonance and MonoPoly toggled every 2 samples", Kind::toggle,
          shortNotesSwitchingFilter, 2, { { "FilterMode", 0.0 } } },
        { "high-pass: Release, Cutoff, Resonance and MonoPoly toggled every 2 samples", Kind::toggle,
          shortNotesSwitchingFilter, 2, { { "FilterMode", 1.0 } } },
        { "MonoPoly toggled every 16 samples, with glide", Kind::toggle, { "MonoPoly" }, 16, { { "Glide", 0.3 } } },
        { "every parameter a random value each block", Kind::randomPerBlock, {}, 1, {} },
        { "every parameter a denormal distance from 0 or 1 each block", Kind::edgesPerBlock, {}, 1, {} },
    };
}

/** Notes across the keyboard: a chord held from the start, and a short note every 97 samples (a
    prime, so that the notes meet every phase of a toggling pattern). */
std::vector<ScheduledEvent> notesAcrossTheKeyboard (double rate, uint64_t until)
{
    std::vector<ScheduledEvent> events;

    for (const int key : { 36, 60, 84 })
        events.push_back (clapNote (0, true, key));

    constexpr uint64_t every = 97;
    // At 48000 Hz a short note lasts 1200 samples, while a new one comes every 97, so about twelve
    // overlap on top of the chord.
    const auto length = std::max<uint64_t> (1, samplesFor (0.025, rate));

    for (uint64_t at = every, k = 0; at < until; at += every, ++k)
    {
        // Steps through the 88 keys from 21 to 108 in jumps: 21, 58, 95, 44 and so on. 37 and 88
        // share no factor, so no key repeats until all have been played.
        const int key = 21 + static_cast<int> ((k * 37) % 88);
        events.push_back (clapNote (at, true, key));
        events.push_back (clapNote (std::min (at + length, until), false, key));
    }

    for (const int key : { 36, 60, 84 })
        events.push_back (clapNote (until, false, key));

    return events;
}

/** The hostile values of one pattern over `total` samples, in blocks of `block`. */
std::vector<ScheduledEvent> hostileValues (const AutomationPattern& pattern, const std::vector<clap_param_info_t>& targets,
                                           uint64_t total, uint32_t block, std::mt19937& random)
{
    using Kind = AutomationPattern::Kind;
    std::vector<ScheduledEvent> events;
    // Toggling follows the pattern's own period; the other kinds move once per block. The render
    // uses the same fixed block size, so their events fall on the first sample of each block.
    const auto step = pattern.kind == Kind::toggle ? std::max<uint32_t> (1, pattern.period) : block;

    for (uint64_t at = 0; at < total; at += step)
    {
        for (const auto& info : targets)
        {
            double value = 0.0;

            switch (pattern.kind)
            {
                // All targets switch together. With a period of 2, samples 0 and 2 get 1 and 0,
                // sample 4 gets 1 again.
                case Kind::toggle: value = (at / step) % 2 == 0 ? 1.0 : 0.0; break;
                // The generator belongs to the caller and runs on from pattern to pattern, so the
                // values depend on the seed and on the patterns before.
                case Kind::randomPerBlock: value = std::uniform_real_distribution<double> (0.0, 1.0) (random); break;
                case Kind::edgesPerBlock: value = kEdgeValues[random() % std::size (kEdgeValues)]; break;
            }

            // The value so far is a fraction; here it is stretched to the parameter's own range.
            events.push_back (paramValue (at, info.id, info.min_value + value * (info.max_value - info.min_value)));
        }
    }

    return events;
}

/** Creates an instance, activates it for blocks of up to `block` samples and starts processing. */
bool startInstance (PluginRunner& runner, const clap_plugin_factory_t* factory, const char* id, double rate,
                    uint32_t block, std::string& error)
{
    if (! runner.create (factory, id, error))
        return false;
    // Processing is started only if the activation worked, and one result stands for both.
    return runner.activate (rate, block) && runner.startProcessing();
}

/** Level of one note played on a fresh-sounding instance: the RMS of its last window. */
double probeLevel (PluginRunner& runner, BlockSizer& sizer)
{
    const auto rate = runner.sampleRate;
    const auto total = samplesFor (kProbeSeconds, rate);
    runner.clearRecording();
    render (runner, total, sizer, { clapNote (0, true, kMiddleC + 9) });
    // The last 0.1 s of the 0.2 s note is measured, past its attack. The release is rendered
    // afterwards and stays in the recording, where the caller can still examine it.
    const auto level = rms (runner.left, total - samplesFor (kWindowSeconds, rate), total);
    render (runner, samplesFor (kSettleSeconds, rate), sizer, { clapNote (0, false, kMiddleC + 9) });
    return level;
}
} // namespace

void runHostileAutomationChecks (const clap_plugin_factory_t* factory, const HostOptions& options, CheckLog& log)
{
    // A table of hostile automation patterns, each on a fresh instance with notes across the
    // keyboard: every output sample stays finite and within +12 dBFS, and once the values are
    // back at their defaults a note sounds as it did before the automation.
    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    if (descriptor == nullptr)
        return;

    const auto rate = options.sampleRate;
    // Random sizes aren't used here: 0 stands for blocks of 16, small enough for many blocks
    // within the short run.
    const uint32_t block = options.blockSize == 0 ? 16 : options.blockSize;
    std::mt19937 random (options.seed);

    for (const auto& pattern : automationPatterns())
    {
        // A fresh instance for each pattern keeps damage done by one from showing up in the next.
        PluginRunner runner;
        std::string error;
        if (! log.check (startInstance (runner, factory, descriptor->id, rate, block, error), "plug-in started " + error))
            return;
        BlockSizer sizer (block, options.seed);

        const auto infos = parameterInfos (runner);
        std::vector<clap_param_info_t> targets;
        for (const auto& info : infos)
        {
            const bool named = std::find (pattern.parameters.begin(), pattern.parameters.end(), info.name) != pattern.parameters.end();
            // An empty list of names selects everything except the parameter flagged as bypass,
            // which would take the sound away and with it the test.
            if (pattern.parameters.empty() ? (info.flags & CLAP_PARAM_IS_BYPASS) == 0 : named)
                targets.push_back (info);
        }
        // The count for an empty list assumes exactly one bypass parameter. For named patterns, a
        // misspelt or renamed parameter makes the sizes differ.
        log.check (targets.size() == (pattern.parameters.empty() ? infos.size() - 1 : pattern.parameters.size()),
                   pattern.name + ": every parameter of the pattern found");

        render (runner, samplesFor (kSettleSeconds, rate), sizer, {});
        // The level at untouched settings is the reference for the note played at the end, on the
        // same instance and with the same key.
        const auto untouched = probeLevel (runner, sizer);
        log.check (untouched > kAudibleRms, pattern.name + ": a note before the automation sounds (RMS " + fmt (untouched) + ")");

        std::vector<ScheduledEvent> before;
        for (const auto& [name, value] : pattern.before)
            if (const auto* info = findParameter (infos, name.c_str()))
                before.push_back (paramValue (0, info->id, value));
        // One block is enough to deliver the preparatory values, which all sit at sample 0.
        render (runner, block, sizer, before);

        const auto hostile = samplesFor (kAutomationSeconds, rate);
        auto events = hostileValues (pattern, targets, hostile, block, random);
        const auto notes = notesAcrossTheKeyboard (rate, hostile);
        // The notes go behind the values, and render sorts stably, so at a shared sample the
        // parameter change reaches the plug-in before the note.
        events.insert (events.end(), notes.begin(), notes.end());

        runner.clearRecording();
        render (runner, hostile, sizer, events);
        OutputFaults during;
        during.add (runner.left);
        during.add (runner.right);

        std::vector<ScheduledEvent> defaults;
        for (const auto& info : infos)
            defaults.push_back (paramValue (0, info.id, info.default_value));
        runner.clearRecording();
        render (runner, samplesFor (kSettleSeconds, rate), sizer, defaults);
        OutputFaults after;
        // The settling phase has to be collected now, because probeLevel clears the recording
        // before it plays its note.
        after.add (runner.left);
        after.add (runner.right);
        const auto level = probeLevel (runner, sizer);
        after.add (runner.left);
        after.add (runner.right);

        std::printf ("  %s: peak %g, %ld non-finite and %ld beyond +12 dBFS of %zu samples; a note afterwards %+.2f dB\n",
                     pattern.name.c_str(), static_cast<double> (during.peak), during.nonFinite, during.beyondCeiling,
                     2 * static_cast<size_t> (hostile), decibels (level / untouched));
        log.check (during.nonFinite == 0 && after.nonFinite == 0, pattern.name + ": every output sample finite ("
                                                                       + std::to_string (during.nonFinite + after.nonFinite) + " not)");
        log.check (during.beyondCeiling == 0 && after.beyondCeiling == 0,
                   pattern.name + ": every output sample within +12 dBFS (peak " + fmt (std::max (during.peak, after.peak)) + ")");
        // A silent plug-in has a level of 0 and must fail, so that is tested before the ratio,
        // which would be minus infinity in decibels.
        log.check (level > 0.0 && std::abs (decibels (level / untouched)) < 1.0,
                   pattern.name + ": afterwards a note sounds as it did before (" + fmt (decibels (level / untouched)) + " dB)");
    }
}

void runFirstNoteChecks (const clap_plugin_factory_t* factory, const HostOptions& options, CheckLog& log)
{
    // A note at any sample of any block, the first sample of the first process call included, with
    // no transport (an offline bounce) or a stopped one, sounds as one well inside the render: its
    // level in each 0.1 s from its start is the same.
    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    if (descriptor == nullptr)
        return;

    constexpr size_t kWindows = 10;
    constexpr double kToleranceDb = 0.5;
    const auto rate = options.sampleRate;
    const uint32_t block = options.blockSize == 0 ? 64 : options.blockSize;
    const auto window = std::max<uint64_t> (1, samplesFor (kWindowSeconds, rate));

    // Uses a new instance each time, so that position 0 really is the first sample the plug-in
    // ever processes. `ok` reports whether it started; the levels are empty if it didn't.
    const auto levelsOfNoteAt = [&] (uint64_t at, bool stoppedTransport, bool& ok)
    {
        PluginRunner runner;
        std::string error;
        ok = startInstance (runner, factory, descriptor->id, rate, block, error);
        if (! ok)
            return std::vector<double>();
        BlockSizer sizer (block, options.seed);
        TransportState stopped;
        stopped.playing = false;
        // The render ends exactly where the tenth window does, so all windows are filled wherever
        // the note starts. A stopped transport stays at position 0 throughout.
        render (runner, at + window * kWindows, sizer, { clapNote (at, true, kMiddleC + 9) }, stoppedTransport ? &stopped : nullptr);
        return hostcheck::windowLevels (runner.left, at, window, kWindows);
    };

    struct Case
    {
        std::string what;
        uint64_t at;
        bool stoppedTransport;
    };
    // With blocks of 64 the notes fall on samples 0, 0, 63 and 64, on both sides of the first
    // block boundary.
    const std::vector<Case> cases {
        { "sample 0 of the first block", 0, false },
        { "sample 0 of the first block, transport stopped", 0, true },
        { "the last sample of the first block", block - 1, false },
        { "the first sample of the second block", block, false },
    };

    bool ok = false;
    // At 48000 Hz this is sample 14407, offset 7 in a block of 64, well clear of the start and of
    // a block edge.
    const auto reference = levelsOfNoteAt (samplesFor (0.3, rate) + 7, false, ok);
    // Returning here also protects the call to front() below, as the reference is empty after a
    // failed start.
    if (! log.check (ok, "plug-in started"))
        return;
    std::printf ("  a note 0.3 s into the render, per 0.1 s: %s dB\n", hostcheck::formatLevels (reference).c_str());
    log.check (reference.front() > decibels (kAudibleRms), "the note well inside the render sounds");

    for (const auto& c : cases)
    {
        const auto levels = levelsOfNoteAt (c.at, c.stoppedTransport, ok);
        std::printf ("  a note at %s (%llu), per 0.1 s: %s dB\n", c.what.c_str(), static_cast<unsigned long long> (c.at),
                     hostcheck::formatLevels (levels).c_str());
        // Window by window against the reference, so a note that starts late or has a weaker
        // attack is found even if its later level is right.
        const auto difference = hostcheck::largestLevelDifference (levels, reference);
        log.check (ok && difference < kToleranceDb, "a note at " + c.what + " sounds as one inside the render (largest difference "
                                                        + fmt (difference) + " dB)");
    }
}
