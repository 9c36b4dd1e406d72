// A VST2 test host: loads the plug-in by absolute path with JUCE's hosting classes, prints its
// identity and parameters, and runs one of a few checks (see usage()).

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "claphost/AllocationCounter.h"
#include "hostcheck/FontFolderWatch.h"
#include "hostcheck/HostChecks.h"
#include "hostcheck/HostFigures.h"
#include "hostcheck/HostileDocuments.h"
#include "hostcheck/SkinCheck.h"
#include "hostcheck/XCapture.h"
#include "tests/WaitGuard.h"

// The plug-in's own calls, for what JUCE's hosting classes do not pass on (pin properties).
#include <pluginterfaces/vst2.x/aeffectx.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace juce
{
// The framework's own step of its message loop (juce_events, Linux): with false, it sleeps until
// a message or a window event is due, as a host's loop does.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using hostcheck::Report;
using hostcheck::SignalStats;

constexpr int kTestNote = 69;
constexpr juce::uint8 kTestVelocity = 100;
constexpr double kAudibleRms = 1.0e-3;

int usage()
{
    std::puts ("usage: zapling_vst2host <plugin.so> [--rate R] [--block N|random] [--document NAME]\n"
               "       [--screenshot out.png] [--window-scale S] [--expect-size WxH] [--expect-min-size WxH]\n"
               "       [--expect-max-size WxH] [--skin-background picture.png]\n"
               "       [--idle-seconds S]\n"
               "       identity|text|render|state|hostile-state|instances|transport|extremes|first-note|pitch|longblock|editor|idle|idle-editor");
    return 2;
}

/** A transport the checks drive by hand. */
struct ManualPlayHead final : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        info.setTimeInSamples ((juce::int64) (ppq * 60.0 / bpm * 44100.0));
        return info;
    }

    double bpm = 120.0;
    double ppq = 0.0;
    bool playing = false;
};

struct Host
{
    Host (juce::String pluginPath, double rateToUse, juce::String blockSizes)
        : path (std::move (pluginPath)), rate (rateToUse), plan (blockSizes.toStdString())
    {
        format.findAllTypesForFile (types, path);
    }

    std::unique_ptr<juce::AudioPluginInstance> load (double sampleRate, int maxBlock)
    {
        if (types.isEmpty())
            return nullptr;
        juce::String error;
        auto instance = format.createInstanceFromDescription (*types[0], sampleRate, maxBlock, error);
        if (instance == nullptr)
            report.info ("load failed: " + error.toStdString());
        return instance;
    }

    /** Renders about `seconds` of audio in blocks of the plan, with `midi` placed in the first block. */
    SignalStats render (juce::AudioPluginInstance& p, double seconds, juce::MidiBuffer midi = {}, ManualPlayHead* head = nullptr)
    {
        SignalStats stats;
        const auto total = (long long) (seconds * rate);
        juce::AudioBuffer<float> buffer (2, plan.maximum());
        long long done = 0;
        bool first = true;

        while (done < total)
        {
            const int n = (int) juce::jmin ((long long) plan.next(), total - done);
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            juce::MidiBuffer blockMidi;
            if (first)
            {
                for (const auto m : midi)
                    blockMidi.addEvent (m.getMessage(), juce::jmin (m.samplePosition, n - 1));
                first = false;
            }
            p.processBlock (buffer, blockMidi);
            stats.add (buffer.getReadPointer (0), n);
            stats.add (buffer.getReadPointer (1), n);
            done += n;
            if (head != nullptr)
                head->ppq += n / rate * head->bpm / 60.0;
        }
        return stats;
    }

    static juce::MidiBuffer noteOn (int note = kTestNote)
    {
        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::noteOn (1, note, kTestVelocity), 0);
        return m;
    }

    static juce::MidiBuffer noteOff (int note = kTestNote)
    {
        juce::MidiBuffer m;
        m.addEvent (juce::MidiMessage::noteOff (1, note), 0);
        return m;
    }

    juce::MemoryBlock state (juce::AudioPluginInstance& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    juce::String path;
    double rate;
    hostcheck::BlockPlan plan;
    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    Report report;
};

void printIdentity (Host& host, juce::AudioPluginInstance& p)
{
    const auto& d = *host.types[0];
    host.report.info ("name " + d.name.toStdString() + ", vendor " + d.manufacturerName.toStdString()
                      + ", version " + d.version.toStdString() + ", id '" + hostcheck::fourCharCode (d.deprecatedUid)
                      + "', category " + d.category.toStdString());
    host.report.info ("inputs " + std::to_string (d.numInputChannels) + ", outputs " + std::to_string (d.numOutputChannels)
                      + ", midi in " + (p.acceptsMidi() ? "yes" : "no") + ", midi out " + (p.producesMidi() ? "yes" : "no"));
    for (auto* param : p.getParameters())
        host.report.info ("param " + std::to_string (param->getParameterIndex()) + " \"" + param->getName (64).toStdString()
                          + "\" default " + std::to_string (param->getDefaultValue()) + " = " + param->getCurrentValueAsText().toStdString());
}

void checkIdentity (Host& host, juce::AudioPluginInstance& p)
{
    printIdentity (host, p);
    const auto& d = *host.types[0];
    auto& r = host.report;
    r.check (d.name == "Zapling", "name is Zapling");
    r.check (d.manufacturerName == "Vantrel", "vendor is Vantrel");
    // VST2 carries the version as a number, which the hosting side prints with four fields.
    r.check (d.version == "1.8.0" || d.version == "1.8.0.0", "version is 1.8.0");
    r.check (hostcheck::fourCharCode (d.deprecatedUid) == "Zplg", "unique id is 'Zplg'");
    r.check (d.isInstrument, "is an instrument");
    r.check (p.acceptsMidi() && ! p.producesMidi(), "MIDI in, no MIDI out");
    r.check (d.numInputChannels == 0 && d.numOutputChannels == 2, "no input bus, a stereo output");

    // The two output pins as the plug-in reports them, with the documented VST2 flag values:
    // active 1, first of a stereo pair 2, speaker arrangement valid 4.
    constexpr int pinActive = 1, pinStereo = 2, pinUseSpeaker = 4;
    auto* effect = static_cast<AEffect*> (p.getPlatformSpecificData());
    int flags[2] = { -1, -1 };
    for (int pin = 0; pin < 2 && effect != nullptr; ++pin)
    {
        VstPinProperties properties {};
        if (effect->dispatcher (effect, effGetOutputProperties, pin, 0, &properties, 0.0f) != 0)
            flags[pin] = properties.flags;
    }
    r.info ("output pin flags " + std::to_string (flags[0]) + ", " + std::to_string (flags[1]));
    r.check (flags[0] == (pinActive | pinStereo | pinUseSpeaker), "output pin 0 is active, opens a stereo pair and has a speaker arrangement");
    r.check (flags[1] == (pinActive | pinUseSpeaker), "output pin 1 is active and has a speaker arrangement");
    r.check (p.getBusCount (false) == 1 && p.getChannelLayoutOfBus (false, 0) == juce::AudioChannelSet::stereo(),
             "the host sees one stereo output bus (" + std::to_string (p.getBusCount (false)) + " output buses)");
    r.check (p.isOutputChannelStereoPair (0), "the host sees the two outputs as a stereo pair");
}

/** Texts typed for a parameter in the host (the plug-in's effString2Parameter, answered by the
    framework's client through getValueForText): the text the plug-in shows reads back to a value
    that shows it again, and a text that is no value changes nothing. */
void checkText (Host& host, juce::AudioPluginInstance& p)
{
    auto& r = host.report;
    auto* effect = static_cast<AEffect*> (p.getPlatformSpecificData());
    r.check (effect != nullptr, "the plug-in's own entry points are reachable");
    if (effect == nullptr)
        return;

    constexpr float kStartValue = 0.37f;
    constexpr size_t kDisplayBytes = 64; // the client writes at most 25
    const auto type = [effect] (int index, const std::string& text)
    {
        std::vector<char> copy (text.begin(), text.end());
        copy.push_back (0);
        effect->dispatcher (effect, effString2Parameter, index, 0, copy.data(), 0.0f);
    };
    const auto shown = [effect] (int index)
    {
        char text[kDisplayBytes] {};
        effect->dispatcher (effect, effGetParamDisplay, index, 0, text, 0.0f);
        return std::string (text);
    };

    std::string changed, missed;
    for (int i = 0; i < effect->numParams; ++i)
    {
        effect->setParameter (effect, i, kStartValue);
        const float before = effect->getParameter (effect, i);

        for (const char* text : { "abc", "-", "5k", "", "nan", "-nan", "inf", "1e999" })
        {
            type (i, text);
            if (effect->getParameter (effect, i) != before)
            {
                changed += " " + std::to_string (i) + "<-\"" + text + "\"";
                effect->setParameter (effect, i, before);
            }
        }

        const auto text = shown (i);
        type (i, text);
        if (shown (i) != text)
            missed += " " + std::to_string (i) + "<-\"" + text + "\"";
    }

    r.check (changed.empty(), "a typed text that is no value changes nothing" + (changed.empty() ? "" : " (changed:" + changed + ")"));
    r.check (missed.empty(), "a shown text typed back shows the same text" + (missed.empty() ? "" : " (missed:" + missed + ")"));
}

void checkRender (Host& host, juce::AudioPluginInstance& p)
{
    auto& r = host.report;
    host.render (p, 0.05);
    const auto held = host.render (p, 0.5, Host::noteOn());
    const auto releasing = host.render (p, 0.1, Host::noteOff());
    const auto tail = host.render (p, 2.0);
    const auto after = host.render (p, 0.1);

    r.info ("held rms " + std::to_string (held.rms) + ", peak " + std::to_string (held.peak)
            + "; after release rms " + std::to_string (after.rms));
    r.check (held.finite && releasing.finite && tail.finite, "output is finite");
    r.check (held.rms > kAudibleRms, "a held note is audible");
    r.check (held.peak <= 4.0, "a held note stays bounded");
    r.check (after.rms < held.rms * 0.01, "a released note dies away");
}

void checkState (Host& host, juce::AudioPluginInstance& p)
{
    auto& r = host.report;
    const auto first = host.state (p);
    p.setStateInformation (first.getData(), (int) first.getSize());
    const auto second = host.state (p);
    r.info ("state is " + std::to_string (first.getSize()) + " bytes");
    r.check (first.getSize() > 0, "state is not empty");
    r.check (first == second, "save, load, save gives identical bytes");

    auto fresh = host.load (host.rate, host.plan.maximum());
    r.check (fresh != nullptr, "a second instance loads");
    if (fresh != nullptr)
    {
        fresh->setStateInformation (first.getData(), (int) first.getSize());
        r.check (host.state (*fresh) == first, "a fresh instance given the state saves the same bytes");
    }

    juce::Random random (20261217);
    juce::MemoryBlock garbage (1 << 20);
    random.fillBitsRandomly (garbage.getData(), garbage.getSize());
    p.setStateInformation (garbage.getData(), (int) garbage.getSize());
    p.setStateInformation (nullptr, 0);
    r.check (host.render (p, 0.2, Host::noteOn()).finite, "renders after random and empty state");
}

/** Every hostile document as a chunk, loaded on this thread while another thread keeps rendering
    (without MIDI, which would wait for the hosting classes' own dispatch lock): each load ends (a
    hang guard; the benchmark measures how fast), no block waits long, and a refused chunk changes
    nothing. */
void checkHostileState (Host& host, juce::AudioPluginInstance& p, const juce::String& onlyDocument)
{
    // Hang guards, stretched for the build and the machine; a load takes milliseconds in Release.
    const double kLoadBoundMs = 20000.0 * zapling::test::guardFactor();
    const double kLongestBlockMs = 100.0 * zapling::test::guardFactor();
    constexpr int kBlock = 256;

    auto& r = host.report;
    host.render (p, 0.05, Host::noteOn());

    // The plug-in's own chunk, as a host stores it in a project (not wrapped as a bank).
    const auto chunkOf = [&p]
    {
        juce::MemoryBlock block;
        juce::VSTPluginFormat::getChunkData (&p, block, false);
        return block;
    };
    const auto original = chunkOf();
    const std::vector<uint8_t> originalBytes (static_cast<const uint8_t*> (original.getData()),
                                              static_cast<const uint8_t*> (original.getData()) + original.getSize());
    const auto attributes = hostcheck::rootAttributesOf (hostcheck::documentOfChunk (originalBytes));
    r.check (! attributes.empty(), "the saved state is a document with attributes");

    for (const auto& document : hostcheck::hostileDocuments ("Zapling_SETTINGS", attributes, "/nonexistent/outside.txt"))
    {
        if (onlyDocument.isNotEmpty() && document.name != onlyDocument.toStdString())
            continue;

        const auto chunk = hostcheck::chunkOfDocument (document.text);
        std::atomic<bool> stop { false };
        std::atomic<long> blocks { 0 };
        double longestMs = 0.0;
        bool finite = true;

        std::thread audio ([&]
        {
            juce::AudioBuffer<float> buffer (2, kBlock);
            juce::MidiBuffer none;
            while (! stop.load())
            {
                const auto start = juce::Time::getMillisecondCounterHiRes();
                p.processBlock (buffer, none);
                longestMs = juce::jmax (longestMs, juce::Time::getMillisecondCounterHiRes() - start);
                for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                    for (int i = 0; i < kBlock; ++i)
                        finite = finite && std::isfinite (buffer.getSample (ch, i));
                ++blocks;
            }
        });
        while (blocks.load() < 2)
            std::this_thread::yield();

        const auto start = juce::Time::getMillisecondCounterHiRes();
        juce::VSTPluginFormat::setChunkData (&p, chunk.data(), (int) chunk.size(), false);
        const auto ms = juce::Time::getMillisecondCounterHiRes() - start;

        stop = true;
        audio.join();

        r.info (document.name + ": loaded in " + juce::String (ms, 1).toStdString() + " ms, longest block "
                + juce::String (longestMs, 2).toStdString() + " ms");
        r.check (ms < kLoadBoundMs, document.name + ": the load ends (hang guard)");
        r.check (longestMs < kLongestBlockMs, document.name + ": rendering goes on while it loads");
        r.check (finite, document.name + ": output finite");
        r.check (chunkOf() == original, document.name + ": the state is as it was");
    }
}

/** Frequency of a periodic signal from its interpolated rising zero crossings. */
double measureFrequency (const std::vector<float>& x, double rate)
{
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + x[i - 1] / (double) (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    }
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

void checkPitch (Host& host, juce::AudioPluginInstance& p)
{
    auto& r = host.report;
    struct Case { int note; double hz; };
    for (const auto& c : { Case { 81, 440.0 }, Case { 69, 220.0 }, Case { 57, 110.0 } })
    {
        host.render (p, 0.05);
        host.render (p, 0.2, Host::noteOn (c.note));

        std::vector<float> samples;
        juce::AudioBuffer<float> buffer (2, 512);
        juce::MidiBuffer none;
        while (samples.size() < (size_t) host.rate)
        {
            buffer.clear();
            p.processBlock (buffer, none);
            samples.insert (samples.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
        }
        host.render (p, 0.5, Host::noteOff (c.note));

        const double hz = measureFrequency (samples, host.rate);
        r.check (std::abs (hz - c.hz) < 0.05, "note " + std::to_string (c.note) + " plays " + std::to_string (c.hz)
                                                  + " Hz (measured " + std::to_string (hz) + ")");
    }
}

void checkInstances (Host& host)
{
    auto& r = host.report;
    auto a = host.load (host.rate, host.plan.maximum());
    auto b = host.load (host.rate, host.plan.maximum());
    r.check (a != nullptr && b != nullptr, "two instances load in one process");
    if (a == nullptr || b == nullptr)
        return;
    a->prepareToPlay (host.rate, host.plan.maximum());
    b->prepareToPlay (host.rate, host.plan.maximum());
    host.render (*a, 0.05);
    host.render (*b, 0.05);
    r.check (host.render (*a, 0.3, Host::noteOn (60)).rms > kAudibleRms, "the first instance plays");
    r.check (host.render (*b, 0.3, Host::noteOn (72)).rms > kAudibleRms, "the second instance plays");
    a->releaseResources();
    a.reset();
    r.check (host.render (*b, 0.1).finite, "the second instance plays on after the first is gone");
    b->releaseResources();
    b.reset();
    auto c = host.load (host.rate, host.plan.maximum());
    r.check (c != nullptr, "a third instance loads after both were unloaded");
}

void checkTransport (Host& host, juce::AudioPluginInstance& p)
{
    auto& r = host.report;
    ManualPlayHead head;
    p.setPlayHead (&head);
    head.playing = true;
    host.render (p, 0.05, {}, &head);
    const auto playing = host.render (p, 0.3, Host::noteOn(), &head);
    head.playing = false;
    host.render (p, 2.0, {}, &head);
    const auto stopped = host.render (p, 0.1, {}, &head);
    const auto whileStopped = host.render (p, 0.3, Host::noteOn (64), &head);

    r.check (playing.rms > kAudibleRms, "a note sounds while the transport plays");
    r.check (stopped.rms < playing.rms * 0.01, "a transport stop stops the sounding notes");
    r.check (whileStopped.rms > kAudibleRms, "a note played while stopped keeps sounding");
    p.setPlayHead (nullptr);
}

/** A note at any sample of any block, the first sample of the first block included, sounds as one
    well inside the render: the same level in each 0.1 s from its start. Each note on a fresh
    instance without a transport, as an offline bounce starts. */
void checkFirstNote (Host& host)
{
    constexpr std::size_t kWindows = 10;
    constexpr double kToleranceDb = 0.5;
    auto& r = host.report;
    const int block = host.plan.maximum();
    const auto window = (std::size_t) (0.1 * host.rate);

    const auto levelsOfNoteAt = [&] (long long at)
    {
        auto p = host.load (host.rate, block);
        if (p == nullptr)
            return std::vector<double>();
        p->prepareToPlay (host.rate, block);
        std::vector<float> left;
        juce::AudioBuffer<float> buffer (2, block);
        const auto total = at + (long long) (window * kWindows);
        for (long long done = 0; done < total;)
        {
            const int n = (int) juce::jmin ((long long) block, total - done);
            buffer.setSize (2, n, false, false, true);
            buffer.clear();
            juce::MidiBuffer midi;
            if (at >= done && at < done + n)
                midi.addEvent (juce::MidiMessage::noteOn (1, kTestNote, kTestVelocity), (int) (at - done));
            p->processBlock (buffer, midi);
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
            done += n;
        }
        p->releaseResources();
        return hostcheck::windowLevels (left, (std::size_t) at, window, kWindows);
    };

    const auto reference = levelsOfNoteAt ((long long) (0.3 * host.rate) + 7);
    r.info ("a note 0.3 s into the render, per 0.1 s: " + hostcheck::formatLevels (reference) + " dB");
    r.check (reference.size() == kWindows && reference.front() > 20.0 * std::log10 (kAudibleRms),
             "the note well inside the render sounds");

    struct Case
    {
        const char* what;
        long long at;
    };
    const Case cases[] { { "sample 0 of the first block", 0 },
                         { "the last sample of the first block", block - 1 },
                         { "the first sample of the second block", block } };
    for (const auto& c : cases)
    {
        const auto levels = levelsOfNoteAt (c.at);
        r.info (std::string ("a note at ") + c.what + " (" + std::to_string (c.at) + "), per 0.1 s: "
                + hostcheck::formatLevels (levels) + " dB");
        const double difference = hostcheck::largestLevelDifference (levels, reference);
        r.check (difference < kToleranceDb, std::string ("a note at ") + c.what + " sounds as one inside the render (largest difference "
                                                + juce::String (difference, 2).toStdString() + " dB)");
    }
}

void checkExtremes (Host& host)
{
    auto& r = host.report;
    struct Case { double rate; int prepared; int block; };
    const Case cases[] = { { 1000.0, 1, 1 }, { 1000.0, 16384, 16384 }, { 768000.0, 16384, 16384 },
                           { 768000.0, 1, 1 }, { 22050.0, 64, 64 }, { 192000.0, 512, 512 } };

    for (const auto& c : cases)
    {
        auto p = host.load (c.rate, c.prepared);
        if (p == nullptr)
        {
            r.check (false, "load at " + std::to_string (c.rate));
            continue;
        }
        p->prepareToPlay (c.rate, c.prepared);
        SignalStats stats;
        juce::AudioBuffer<float> buffer (2, c.block);
        for (int i = 0; i < 8; ++i)
        {
            juce::MidiBuffer midi;
            if (i == 1)
                midi.addEvent (juce::MidiMessage::noteOn (1, 127, (juce::uint8) 127), 0);
            if (i == 2)
                midi.addEvent (juce::MidiMessage::pitchWheel (1, 16383), 0);
            buffer.clear();
            p->processBlock (buffer, midi);
            stats.add (buffer.getReadPointer (0), c.block);
        }
        r.check (stats.finite && stats.peak < 16.0,
                 "finite at " + std::to_string ((int) c.rate) + " Hz, block " + std::to_string (c.block));
        p->releaseResources();
    }
}

void checkLongBlock (Host& host, juce::AudioPluginInstance& p)
{
    // A host may send a longer block than it prepared the plug-in for. Processing it allocates
    // nothing inside the plug-in, also with the step sequencer's sample-rate lane on, and renders
    // every sample.
    auto& r = host.report;
    const int prepared = host.plan.maximum();

    // The lane switch lives in the plug-in's own chunk, which JUCE's hosting classes wrap in a
    // bank: read and write the chunk itself.
    auto* effect = static_cast<AEffect*> (p.getPlatformSpecificData());
    const auto readChunk = [effect]
    {
        void* data = nullptr;
        const auto size = effect->dispatcher (effect, effGetChunk, 0, 0, &data, 0.0f);
        return juce::AudioProcessor::getXmlFromBinary (data, (int) size);
    };
    if (auto xml = readChunk())
    {
        xml->setAttribute ("SRateSeqSwitch", 1);
        for (int step = 0; step < 8; ++step)
            xml->setAttribute ("SRateSeq" + juce::String (step), 1 + 3 * step);
        juce::MemoryBlock changed;
        juce::AudioProcessor::copyXmlToBinary (*xml, changed);
        effect->dispatcher (effect, effSetChunk, 0, (juce::pointer_sized_int) changed.getSize(), changed.getData(), 0.0f);
    }
    const auto applied = readChunk();
    r.check (applied != nullptr && applied->getIntAttribute ("SRateSeqSwitch") == 1, "the sample-rate lane is on");

    host.render (p, 0.05);
    host.render (p, 0.1, Host::noteOn());

    const int length = 4 * prepared + 3;
    juce::AudioBuffer<float> buffer (2, length);
    juce::MidiBuffer none;
    SignalStats stats;
    long allocations = 0;
    for (int i = 0; i < 3; ++i)
    {
        buffer.clear();
        AllocationCounter::begin();
        p.processBlock (buffer, none);
        allocations += AllocationCounter::end();
        stats.add (buffer.getReadPointer (0), length);
    }

    r.check (stats.finite && stats.rms > kAudibleRms, "blocks of " + std::to_string (length) + " samples (prepared "
                                                        + std::to_string (prepared) + ") are rendered in full");
    if (AllocationCounter::isAvailable())
        r.check (allocations == 0, "processing blocks longer than prepared allocates nothing ("
                                       + std::to_string (allocations) + " allocations)");
    else
        r.info ("allocations are not counted under a sanitizer or valgrind");
    host.render (p, 0.5, Host::noteOff());
}

int onXError (Display*, XErrorEvent*) { return 0; }

/** The windows directly inside a window. */
std::vector<Window> childWindows (Display* display, Window parent)
{
    Window root = 0, parentOfParent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> result;
    if (XQueryTree (display, parent, &root, &parentOfParent, &children, &count) != 0 && children != nullptr)
    {
        result.assign (children, children + count);
        XFree (children);
    }
    return result;
}

/** Whether the window still exists on the server (the error handler swallows BadWindow). */
bool windowExists (Display* display, Window window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes (display, window, &attributes) != 0;
}

/** True when the picture holds more than one colour. */
bool hasDetail (const hostcheck::RgbImage& image)
{
    for (size_t i = 3; i + 2 < image.rgb.size(); i += 3)
        if (image.rgb[i] != image.rgb[0] || image.rgb[i + 1] != image.rgb[1] || image.rgb[i + 2] != image.rgb[2])
            return true;
    return false;
}

/** The threads of this process (ids from /proc/self/task). */
std::vector<juce::String> processThreads()
{
    std::vector<juce::String> ids;
    for (const auto& entry : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false, "*", juce::File::FollowSymlinks::no))
        ids.push_back (entry.getFileName());
    return ids;
}

/** Names of the threads in `now` that are not in `before`. */
juce::StringArray newThreads (const std::vector<juce::String>& before, const std::vector<juce::String>& now)
{
    juce::StringArray names;
    for (const auto& id : now)
        if (std::find (before.begin(), before.end(), id) == before.end())
            names.add (juce::File ("/proc/self/task/" + id + "/comm").loadFileAsString().trim() + " (" + id + ")");
    return names;
}

// The skin's pictures are made when the first editor opens; a hang guard for a release build on
// a busy machine, stretched for the build and the machine (tests/WaitGuard.h).
constexpr double kSkinTimeoutSeconds = 90.0;
// Widths a host asks for beyond the editor's limits, in pixels.
constexpr int kTooWide = 1600;
constexpr int kTooNarrow = 300;
// Hang guard on the wait for the plug-in to destroy its window, and for its threads to end after
// unloading (stretched like the one above).
constexpr double kCloseTimeoutMs = 5000.0;
// The framework names its timer thread so; the plug-in's ends once the timers of its closed editor
// are over (fades of what was showing), well within this (stretched like the ones above).
constexpr const char* kFrameworkTimerThreadName = "JUCE Timer";
constexpr double kTimerThreadEndMs = 30000.0;

struct EditorOptions
{
    juce::String screenshot, skinBackground;
    juce::Rectangle<int> expectedSize, minimumSize, maximumSize; // empty: not checked
};

/** "750x452" as a size; empty when it is not of that form. */
juce::Rectangle<int> parseSize (const juce::String& text)
{
    if (! text.containsChar ('x'))
        return {};
    return { text.upToFirstOccurrenceOf ("x", false, false).getIntValue(),
             text.fromFirstOccurrenceOf ("x", false, false).getIntValue() };
}

std::string sizeText (juce::Rectangle<int> r)
{
    return std::to_string (r.getWidth()) + " x " + std::to_string (r.getHeight());
}

std::string percent (double share)
{
    return juce::String (share * 100.0, 1).toStdString() + " %";
}

/** Writes the plug-in's product settings file with only the editor scale in it, where the
    plug-in reads it: <data folder>/<maker>/Settings/<name>.vls. */
bool writeWindowScale (const juce::PluginDescription& description, double scale)
{
    auto folder = juce::SystemStats::getEnvironmentVariable ("XDG_DATA_HOME", {});
    if (folder.isEmpty())
        folder = juce::SystemStats::getEnvironmentVariable ("HOME", {}) + "/.local/share";

    const auto name = description.name.removeCharacters (" ");
    const auto file = juce::File (folder).getChildFile (description.manufacturerName.removeCharacters (" "))
                          .getChildFile ("Settings").getChildFile (name + ".vls");
    file.getParentDirectory().createDirectory();
    return file.replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<" + name
                                 + "_GLOBAL_SETTINGS WindowSize=\"" + juce::String (scale) + "\"/>\n");
}

/** Keeps the host running (audio and the message loop) for a while. */
void runFor (Host& host, juce::AudioPluginInstance& p, double seconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
    {
        host.render (p, 0.01);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
}

/** Captures the editor's window (the plug-in's own window lies inside it). */
hostcheck::RgbImage capture (juce::Component& editor)
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    XSync (display, False);
    return hostcheck::captureWindow (display, (Window) editor.getWindowHandle(), editor.getWidth(), editor.getHeight());
}

/** Runs the host until the editor shows the skin's background (or the time is up). */
hostcheck::SkinMatch waitForSkin (Host& host, juce::AudioPluginInstance& p, juce::Component& editor,
                                  const hostcheck::RgbImage& background, hostcheck::RgbImage& shot)
{
    hostcheck::SkinMatch match;
    const auto end = juce::Time::getMillisecondCounterHiRes() + kSkinTimeoutSeconds * 1000.0 * zapling::test::guardFactor();
    do
    {
        runFor (host, p, 0.1);
        shot = capture (editor);
        match = hostcheck::compareWithBackground (shot, 0, 0, editor.getWidth(), editor.getHeight(), background);
    }
    while (match.share() < hostcheck::kSkinShownShare && juce::Time::getMillisecondCounterHiRes() < end);
    return match;
}

/** The host resizes its window around the editor to a width beyond the limits; the plug-in
    asks for the size it allows and the host follows. */
void checkHeldToLimit (Host& host, juce::AudioPluginInstance& p, juce::Component& editor, int askedWidth,
                       juce::Rectangle<int> expected, const hostcheck::RgbImage& background)
{
    auto& r = host.report;
    const int askedHeight = juce::roundToInt (askedWidth * editor.getHeight() / (double) editor.getWidth());
    editor.setSize (askedWidth, askedHeight);

    const auto end = juce::Time::getMillisecondCounterHiRes() + 5000.0 * zapling::test::guardFactor();
    while (editor.getBounds().withZeroOrigin() != expected.withZeroOrigin() && juce::Time::getMillisecondCounterHiRes() < end)
        runFor (host, p, 0.05);

    r.check (editor.getWidth() == expected.getWidth() && editor.getHeight() == expected.getHeight(),
             "a host window of " + sizeText ({ askedWidth, askedHeight }) + " is held to " + sizeText (editor.getBounds())
                 + " (expected " + sizeText (expected) + ")");

    if (! background.isEmpty())
    {
        hostcheck::RgbImage shot;
        const auto match = waitForSkin (host, p, editor, background, shot);
        r.check (match.share() >= hostcheck::kSkinShownShare,
                 "the editor shows its skin at " + sizeText (editor.getBounds()) + " (" + percent (match.share()) + " of "
                     + std::to_string (match.samples) + " points match the background picture)");
    }
}

void checkEditor (Host& host, juce::AudioPluginInstance& p, const EditorOptions& options,
                  const std::vector<hostcheck::ThreadSample>& hostThreads)
{
    auto& r = host.report;
    XSetErrorHandler (onXError);
    r.check (p.hasEditor(), "the plug-in has an editor");
    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    r.check (editor != nullptr, "the editor opens");
    if (editor == nullptr)
        return;

    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    r.info ("editor size " + sizeText (editor->getBounds()));
    r.check (editor->getWidth() > 0 && editor->getHeight() > 0, "the editor has a size");

    if (! options.expectedSize.isEmpty())
        r.check (editor->getWidth() == options.expectedSize.getWidth() && editor->getHeight() == options.expectedSize.getHeight(),
                 "the editor opens at " + sizeText (options.expectedSize));

    // Keep rendering while the editor is open, as a host would.
    runFor (host, p, 0.5);

    hostcheck::RgbImage background, shot;

    if (options.skinBackground.isNotEmpty())
    {
        background = hostcheck::readPng (options.skinBackground.toStdString());
        r.check (! background.isEmpty(), "background picture read from " + options.skinBackground.toStdString());
        const auto match = waitForSkin (host, p, *editor, background, shot);
        r.check (match.share() >= hostcheck::kSkinShownShare,
                 "the editor shows its skin (" + percent (match.share()) + " of " + std::to_string (match.samples)
                     + " points match the background picture)");
    }
    else
    {
        shot = capture (*editor);
    }

    if (options.screenshot.isNotEmpty())
    {
        juce::File (options.screenshot).getParentDirectory().createDirectory();
        r.check (hostcheck::writePng (options.screenshot.toStdString(), shot), "screenshot saved to " + options.screenshot.toStdString());
        // What the file holds is what was captured: the editor's whole area, and a picture.
        const auto saved = hostcheck::readPng (options.screenshot.toStdString());
        r.check (saved.width == editor->getWidth() && saved.height == editor->getHeight() && saved.rgb == shot.rgb,
                 "the screenshot file reads back as the captured " + sizeText (editor->getBounds()) + " picture");
        r.check (hasDetail (saved), "the screenshot shows more than one colour");
    }

    if (! options.maximumSize.isEmpty())
        checkHeldToLimit (host, p, *editor, kTooWide, options.maximumSize, background);
    if (! options.minimumSize.isEmpty())
        checkHeldToLimit (host, p, *editor, kTooNarrow, options.minimumSize, background);

    // The plug-in's window lies inside the host's. Moved out to the root window first, it
    // outlives the host's window: only the plug-in's own closing destroys it then.
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto pluginWindows = childWindows (display, (Window) editor->getWindowHandle());
    r.check (! pluginWindows.empty(), "the plug-in's window lies inside the editor's");
    for (const auto window : pluginWindows)
        XReparentWindow (display, window, DefaultRootWindow (display), 0, 0);
    XSync (display, False);

    p.editorBeingDeleted (editor.get());
    editor.reset();
    int left = (int) pluginWindows.size();
    const auto end = juce::Time::getMillisecondCounterHiRes() + kCloseTimeoutMs * zapling::test::guardFactor();
    while (left > 0 && juce::Time::getMillisecondCounterHiRes() < end)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        XSync (display, False);
        left = (int) std::count_if (pluginWindows.begin(), pluginWindows.end(), [display] (Window w) { return windowExists (display, w); });
    }
    r.check (p.getActiveEditor() == nullptr && left == 0,
             "the editor closes: the plug-in destroyed its window (" + std::to_string (left) + " left)");

    // Closed, the editor leaves nothing of the plug-in's waking: the framework's timer thread in
    // the plug-in (the host has one of its own) ends once the editor's timers are over.
    const auto pluginTimerThreadLeft = [&hostThreads]
    {
        for (const auto& t : hostcheck::sampleThreads())
            if (t.name == kFrameworkTimerThreadName && ! hostcheck::containsThread (hostThreads, t.tid))
                return true;
        return false;
    };
    const auto timerThreadEnd = juce::Time::getMillisecondCounterHiRes() + kTimerThreadEndMs * zapling::test::guardFactor();
    while (pluginTimerThreadLeft() && juce::Time::getMillisecondCounterHiRes() < timerThreadEnd)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    r.check (! pluginTimerThreadLeft(), "the plug-in's timer thread ends after its editor closed");
}
// Idle: the host's loop runs this long before anything is measured, so start-up work is over.
constexpr double kIdleSettleSeconds = 1.0;
// How long the idle check waits at most for the plug-in's message thread to settle into its
// sleep, on a busy machine, before the build's and the machine's stretch (tests/WaitGuard.h).
constexpr std::chrono::seconds kIdleGuard { 20 };

/** Runs the host's message loop as a host does when nothing happens: sleeping until a message
    or a window event is due. A timer of the host's own ends the last step when the time is up
    (the framework's step returns only after it has dispatched something). */
void idleFor (double seconds)
{
    struct End : juce::Timer
    {
        void timerCallback() override
        {
            stopTimer();
            due = true;
        }

        bool due = false;
    } end;

    end.startTimer (juce::jmax (1, juce::roundToInt (seconds * 1000.0)));

    while (! end.due)
        juce::dispatchNextMessageOnSystemQueue (false);
}

/** One instance, prepared and not processing, no editor, while the host idles: the framework's
    message thread in the plug-in sleeps until there is work and nothing reads the system fonts;
    prints the idle figures. */
void checkIdle (Host& host, hostcheck::FontFolderWatch& fonts, const std::vector<hostcheck::ThreadSample>& hostThreads,
                double seconds)
{
    auto& r = host.report;
    idleFor (kIdleSettleSeconds);
    r.check (hostcheck::waitForSleepingPluginThread (hostThreads, [] { juce::MessageManager::getInstance()->runDispatchLoopUntil (1); },
                                                     zapling::test::guard (kIdleGuard)),
             "the plug-in's message thread sleeps until there is work");
    hostcheck::reportIdleFigures (hostThreads, idleFor, seconds);
    r.check (! fonts.wasRead(), "nothing read the system fonts while no editor was open");
    r.check (! hostcheck::isMapped (hostcheck::kNetworkLibrary), "no network library was loaded while nothing was downloaded");
}

// Idle editor: the host's loop runs this long after the editor opened before the measurement, so
// that the skin is made and the editor's start-up work (its one-shot timers) is over ...
constexpr double kEditorSettleSeconds = 5.0;
// ... and this long after it closed: what the editor's timers still had to do (a fade of what was
// showing) is over, and the plug-in has let the framework's timer thread go (it looks once a
// second).
constexpr double kClosedSettleSeconds = 8.0;

/** One instance, prepared and not processing, while the host idles: first with no editor, then
    with the editor open in the host's window (whose timer gives the plug-in its idle calls, as
    hosts do), then after it closed; prints the idle figures of each (no_editor_, editor_,
    closed_) and the wake-ups the open editor adds to the host's main thread. The host's own
    window and its idle calls are part of that last figure. */
void checkIdleEditor (Host& host, juce::AudioPluginInstance& p, const std::vector<hostcheck::ThreadSample>& hostThreads,
                      double seconds)
{
    auto& r = host.report;
    XSetErrorHandler (onXError);

    // This host's own window would repaint on a frame timer at the display's rate (the
    // framework's, a hundred a second under a virtual display), which would be most of its main
    // thread's wake-ups and no part of the plug-in's; hosts that are not built on the framework
    // have none. With no refresh rate the framework starts no such timer; the host's window still
    // gives the plug-in its idle calls.
    for (auto& display : const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays()).displays)
        display.verticalFrequencyHz = -1.0;

    idleFor (kIdleSettleSeconds);
    const auto withoutEditor = hostcheck::reportIdleFigures (hostThreads, idleFor, seconds, "no_editor");

    std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
    r.check (editor != nullptr, "the editor opens");
    if (editor == nullptr)
        return;

    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);
    idleFor (kEditorSettleSeconds);
    const auto withEditor = hostcheck::reportIdleFigures (hostThreads, idleFor, seconds, "editor");
    hostcheck::printFigure ("editor_main_thread_added_wakes_per_second", withEditor.mainWakesPerSecond - withoutEditor.mainWakesPerSecond);

    p.editorBeingDeleted (editor.get());
    editor.reset();
    idleFor (kClosedSettleSeconds);
    hostcheck::reportIdleFigures (hostThreads, idleFor, seconds, "closed");
}
} // namespace

int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);
    if (args.size() < 2)
        return usage();

    const auto option = [&args] (const char* name, const char* fallback)
    {
        const int i = args.indexOf (name);
        return i >= 0 && i + 1 < args.size() ? args[i + 1] : juce::String (fallback);
    };

    // The host's own timer thread runs before anything is loaded, so that every thread started
    // after this point belongs to the plug-in.
    struct Tick : juce::Timer { void timerCallback() override {} } tick;
    tick.startTimer (1);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    tick.stopTimer();
    const auto threadsBefore = processThreads();

    const juce::File pluginFile (args[0]);
    const auto command = args[args.size() - 1];

    // Before the plug-in is loaded: the framework reads the font path once per process.
    std::unique_ptr<hostcheck::FontFolderWatch> fonts;
    if (command == "idle")
        fonts = std::make_unique<hostcheck::FontFolderWatch>();
    const auto hostThreads = hostcheck::sampleThreads();
    Host host (pluginFile.getFullPathName(), option ("--rate", "44100").getDoubleValue(), option ("--block", "512"));

    host.report.check (! host.types.isEmpty(), "the plug-in is found in " + pluginFile.getFullPathName().toStdString());
    if (host.types.isEmpty())
        return host.report.exitCode();

    // The editor scale is read when the plug-in is created: write it first.
    if (const auto scale = option ("--window-scale", "").getDoubleValue(); scale > 0.0)
        host.report.check (writeWindowScale (*host.types[0], scale),
                           "editor scale " + juce::String (scale).toStdString() + " written to the plug-in's settings");

    if (command == "instances")
        checkInstances (host);
    else if (command == "extremes")
        checkExtremes (host);
    else if (command == "first-note")
        checkFirstNote (host);
    else
    {
        auto p = host.load (host.rate, host.plan.maximum());
        host.report.check (p != nullptr, "the plug-in loads");
        if (p == nullptr)
            return host.report.exitCode();
        p->prepareToPlay (host.rate, host.plan.maximum());

        if (command == "identity")
            checkIdentity (host, *p);
        else if (command == "text")
            checkText (host, *p);
        else if (command == "render")
            checkRender (host, *p);
        else if (command == "state")
            checkState (host, *p);
        else if (command == "hostile-state")
            checkHostileState (host, *p, option ("--document", ""));
        else if (command == "transport")
            checkTransport (host, *p);
        else if (command == "pitch")
            checkPitch (host, *p);
        else if (command == "longblock")
            checkLongBlock (host, *p);
        else if (command == "idle")
            checkIdle (host, *fonts, hostThreads, option ("--idle-seconds", "10").getDoubleValue());
        else if (command == "idle-editor")
            checkIdleEditor (host, *p, hostThreads, option ("--idle-seconds", "10").getDoubleValue());
        else if (command == "editor")
        {
            EditorOptions editorOptions;
            editorOptions.screenshot = option ("--screenshot", "");
            editorOptions.skinBackground = option ("--skin-background", "");
            editorOptions.expectedSize = parseSize (option ("--expect-size", ""));
            editorOptions.minimumSize = parseSize (option ("--expect-min-size", ""));
            editorOptions.maximumSize = parseSize (option ("--expect-max-size", ""));
            checkEditor (host, *p, editorOptions, hostThreads);
        }
        else
            return usage();

        p->releaseResources();
        p.reset();
    }

    // Unloaded, the plug-in leaves no thread of its own running.
    juce::StringArray left;
    const auto end = juce::Time::getMillisecondCounterHiRes() + kCloseTimeoutMs * zapling::test::guardFactor();
    do
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        left = newThreads (threadsBefore, processThreads());
    }
    while (! left.isEmpty() && juce::Time::getMillisecondCounterHiRes() < end);
    host.report.check (left.isEmpty(), "unloads cleanly: no thread of the plug-in is left"
                                           + (left.isEmpty() ? std::string() : " (" + left.joinIntoString (", ").toStdString() + ")"));
    return host.report.exitCode();
}
