// GoogleTest first: the X11 headers that the framework pulls in define macros such as None.
#include <gtest/gtest.h>

#include "core/MidiLearnMap.h"
#include "core/OrbelParameter.h"
#include "core/ZaplingAudioProcessor.h"
#include "tests/MessagePump.h"
#include "tests/core/UserFolderSandbox.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

using Parameter = ZaplingAudioProcessor::OrbelParameter;

namespace
{
constexpr int kNone = MidiLearnMap::kNone;

struct Controller
{
    int channel, number, value;
};

/** Attribute name to value, in document order. */
using Attributes = std::vector<std::pair<juce::String, int>>;

Attributes attributesOf (const juce::XmlElement& element)
{
    Attributes result;
    for (int i = 0; i < element.getNumAttributes(); ++i)
        result.emplace_back (element.getAttributeName (i), element.getAttributeValue (i).getIntValue());
    return result;
}

/** Every test gets its own user folder; processors made in it keep the news switched off. */
struct MidiLearnTest : ::testing::Test
{
    UserFolderSandbox sandbox;
    std::unique_ptr<ZaplingAudioProcessor> processor;

    MidiLearnTest()
    {
        orbel::GlobalSettings ("Zapling", "Vantrel").setMakerInt (orbel::GlobalSettings::notificationsKey, 0, true);
    }

    void makeProcessor()
    {
        processor = std::make_unique<ZaplingAudioProcessor>();
        processor->prepareToPlay (44100.0, 64);
    }

    MidiLearnMap& map() { return processor->midiLearnMap; }
    float valueOf (int index) { return processor->parameters[(size_t) index]->getValue(); }

    juce::File learnFile() const { return orbel::GlobalSettings ("Zapling", "Vantrel").getMidiLearnFile(); }

    void writeLearnFile (const juce::String& text) { ASSERT_TRUE (learnFile().replaceWithText (text)); }

    /** The file's attributes, or nothing when it does not hold an element. */
    std::optional<Attributes> fileAttributes() const
    {
        if (auto xml = juce::XmlDocument::parse (learnFile()))
            return attributesOf (*xml);
        return std::nullopt;
    }

    /** One block through the processor, carrying the given controller messages. */
    void runBlock (const std::vector<Controller>& controllers)
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        int position = 0;
        for (const auto& c : controllers)
            midi.addEvent (juce::MidiMessage::controllerEvent (c.channel, c.number, c.value), position++);
        processor->processBlock (buffer, midi);
    }

    /** The same block, run on a thread of its own as a host's audio thread would. */
    void runBlockOnAnotherThread (const std::vector<Controller>& controllers)
    {
        std::thread audio ([&] { runBlock (controllers); });
        audio.join();
    }

    /** Hang guard for pumpMessagesUntil: the timer fires every 200 ms on an idle machine. */
    static constexpr int kPumpLimitMs = 20000;

    /** Runs the message loop until the condition holds or the hang guard passes. */
    static bool pumpMessagesUntil (const std::function<bool()>& condition)
    {
        return zapling::test::pumpUntil (condition, kPumpLimitMs);
    }

    /** Both tables agree with each other and with the expected bindings (parameter -> controller). */
    void expectBindings (const std::map<int, int>& expected, const std::string& where)
    {
        const auto tables = map().snapshot();
        ASSERT_EQ ((int) tables.controllerForParameter.size(), ZaplingAudioProcessor::kNumParameters);

        for (int p = 0; p < ZaplingAudioProcessor::kNumParameters; ++p)
        {
            const auto it = expected.find (p);
            EXPECT_EQ (tables.controllerForParameter[(size_t) p], it == expected.end() ? kNone : it->second)
                << where << ": parameter " << p;
            EXPECT_EQ (map().getControllerFor (p), tables.controllerForParameter[(size_t) p]) << where;
        }
        for (int c = 0; c < MidiLearnMap::kNumControllers; ++c)
        {
            int owner = kNone;
            for (const auto& [p, controller] : expected)
                if (controller == c)
                    owner = p;
            EXPECT_EQ (tables.parameterForController[(size_t) c], owner) << where << ": controller " << c;
        }
    }

    /** The file's attributes that the expected bindings give, in parameter order. */
    Attributes attributesFor (const std::map<int, int>& expected)
    {
        Attributes result;
        for (const auto& [p, controller] : expected)
            result.emplace_back (Parameter::nameForIndex (p).removeCharacters (" "), controller);
        return result;
    }
};

//==============================================================================
TEST_F (MidiLearnTest, ArmedParameterLearnsTheFirstControllerAndMovesInTheSameBlock)
{
    makeProcessor();
    const int cutoff = Parameter::Cutoff, resonance = Parameter::Resonance;
    processor->parameters[(size_t) cutoff]->setValueNotifyingHost (0.2f);
    processor->parameters[(size_t) resonance]->setValueNotifyingHost (0.3f);

    // Nothing armed, nothing bound: controllers move nothing.
    runBlock ({ { 1, 74, 127 } });
    EXPECT_FLOAT_EQ (valueOf (cutoff), 0.2f);
    EXPECT_FALSE (map().changed.load());

    // Other messages do not complete a learn.
    map().arm (cutoff);
    {
        juce::AudioBuffer<float> buffer (2, 64);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        midi.addEvent (juce::MidiMessage::pitchWheel (1, 9000), 1);
        midi.addEvent (juce::MidiMessage::channelPressureChange (1, 90), 2);
        const juce::uint8 sysex[] = { 0xb0, 74, 127, 1, 2, 3 };
        midi.addEvent (juce::MidiMessage::createSysExMessage (sysex, (int) sizeof (sysex)), 3);
        processor->processBlock (buffer, midi);
    }
    EXPECT_EQ (map().getArmedParameter(), cutoff);
    expectBindings ({}, "after non-controller messages");

    // The first controller of any channel binds, and the same message sets the value.
    runBlock ({ { 9, 74, 127 }, { 9, 75, 0 } });
    EXPECT_EQ (map().getArmedParameter(), kNone);
    expectBindings ({ { cutoff, 74 } }, "after learning Cutoff");
    EXPECT_FLOAT_EQ (valueOf (cutoff), 1.0f);
    EXPECT_FLOAT_EQ (valueOf (resonance), 0.3f); // 75 came after the learn and is bound to nothing
    EXPECT_TRUE (map().changed.exchange (false));

    // A second learn of the same controller takes it from Cutoff.
    map().arm (resonance);
    runBlock ({ { 1, 74, 0 } });
    expectBindings ({ { resonance, 74 } }, "after learning Resonance");
    EXPECT_FLOAT_EQ (valueOf (resonance), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (cutoff), 1.0f);
    EXPECT_TRUE (map().changed.load());

    // Playback follows the binding, at value / 127.
    const std::vector<std::pair<int, float>> values { { 64, 64.0f / 127.0f }, { 0, 0.0f }, { 127, 1.0f }, { 1, 1.0f / 127.0f } };
    for (const auto& [value, expected] : values)
    {
        runBlock ({ { 3, 74, value } });
        EXPECT_FLOAT_EQ (valueOf (resonance), expected) << value;
        EXPECT_FLOAT_EQ (valueOf (cutoff), 1.0f) << value;
    }

    // Several messages of one block are applied in buffer order: the last one stays.
    runBlock ({ { 1, 74, 10 }, { 1, 74, 20 }, { 1, 74, 30 } });
    EXPECT_FLOAT_EQ (valueOf (resonance), 30.0f / 127.0f);
}

TEST_F (MidiLearnTest, LearnAndPlayLeaveTheMessagesForTheSynthesiser)
{
    makeProcessor();
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 100), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 1);
    midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 50), 2);

    map().arm (Parameter::OscVol);
    map().learnAndPlay (midi);

    EXPECT_EQ (midi.getNumEvents(), 3);
    EXPECT_EQ (map().getControllerFor (Parameter::OscVol), 7);
    EXPECT_FLOAT_EQ (valueOf (Parameter::OscVol), 50.0f / 127.0f);
}

TEST_F (MidiLearnTest, BindingRuleKeepsOneControllerPerParameterAndOneParameterPerController)
{
    makeProcessor();
    struct Step
    {
        int parameter, controller;
        std::map<int, int> expected;
    };
    const std::vector<Step> steps {
        { 0, 10, { { 0, 10 } } },
        { 0, 11, { { 0, 11 } } },                      // the old controller lets go
        { 5, 11, { { 5, 11 } } },                      // the controller leaves its old parameter
        { 0, 0, { { 0, 0 }, { 5, 11 } } },             // lowest controller
        { 32, 127, { { 0, 0 }, { 5, 11 }, { 32, 127 } } }, // highest controller, last parameter
        { 5, 128, { { 0, 0 }, { 32, 127 } } },         // out of range unbinds
        { 32, -1, { { 0, 0 } } },
        { 7, -1, { { 0, 0 } } },                       // unbinding an unbound parameter
        { 33, 3, { { 0, 0 } } },                       // no such parameter: nothing changes
        { -1, 0, { { 0, 0 } } },
        { 0, 0, { { 0, 0 } } },                        // binding again what is bound
    };

    for (size_t i = 0; i < steps.size(); ++i)
    {
        map().setBinding (steps[i].parameter, steps[i].controller);
        expectBindings (steps[i].expected, "step " + std::to_string (i));
        EXPECT_EQ (fileAttributes(), attributesFor (steps[i].expected)) << "step " << i;
    }

    map().clearBinding (0);
    expectBindings ({}, "after clearBinding");

    // Arming a parameter that does not exist arms nothing: no controller may bind to it.
    map().arm (ZaplingAudioProcessor::kNumParameters);
    EXPECT_EQ (map().getArmedParameter(), kNone);
    map().arm (4);
    map().arm (6); // replaces the first arm
    map().cancel();
    runBlock ({ { 1, 20, 64 } });
    expectBindings ({}, "after cancel");
}

TEST_F (MidiLearnTest, FileHoldsExactlyTheBindingsAsCrLfTextWithoutByteOrderMarkAndReadsBack)
{
    makeProcessor();
    const std::map<int, int> bindings {
        { Parameter::OscWave, 0 }, { Parameter::Cutoff, 74 }, { Parameter::PitchAttack, 1 }, { Parameter::SubOscTune, 127 }
    };
    // Bound in another order than the file's, which follows the parameter order.
    for (auto it = bindings.rbegin(); it != bindings.rend(); ++it)
        map().setBinding (it->first, it->second);

    juce::MemoryBlock bytes;
    ASSERT_TRUE (learnFile().loadFileAsData (bytes));
    const auto text = bytes.toString();
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_EQ (static_cast<const char*> (bytes.getData())[0], '<'); // no byte-order mark
    EXPECT_TRUE (text.startsWith ("<?xml"));
    EXPECT_TRUE (text.contains ("\r\n"));
    for (int i = 0; i < text.length(); ++i)
    {
        if (text[i] == '\n')
        {
            ASSERT_TRUE (i > 0 && text[i - 1] == '\r') << "bare line feed at " << i;
        }
    }

    auto xml = juce::XmlDocument::parse (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "Zapling_MidiLearn");
    EXPECT_EQ (attributesOf (*xml), (Attributes { { "OscWave", 0 }, { "Cutoff", 74 }, { "PitchAttack", 1 }, { "SubOscTune", 127 } }));
    EXPECT_EQ (xml->getNumChildElements(), 0);

    // A new instance reads the same bindings at construction.
    processor.reset();
    makeProcessor();
    expectBindings (bindings, "read back");
    runBlock ({ { 1, 1, 127 } });
    EXPECT_FLOAT_EQ (valueOf (Parameter::PitchAttack), 1.0f);
}

TEST_F (MidiLearnTest, ReadingTheFileAcceptsControllersFrom0To127AndWritesItOnce)
{
    struct Case
    {
        const char* name;
        juce::String fileText;        // empty: no file
        bool readsDocument;
        std::map<int, int> expected;
        bool rewritten;               // the read leaves the accepted bindings in the file
    };
    const int cutoff = Parameter::Cutoff, resonance = Parameter::Resonance;
    const std::vector<Case> cases {
        { "above 127 unbinds", "<Zapling_MidiLearn Cutoff=\"200\" Resonance=\"75\"/>", true, { { resonance, 75 } }, true },
        { "negative is skipped", "<Zapling_MidiLearn Cutoff=\"-5\" Resonance=\"75\"/>", true, { { resonance, 75 } }, true },
        { "only negative", "<Zapling_MidiLearn Cutoff=\"-5\"/>", true, {}, false },
        { "edges", "<Zapling_MidiLearn Cutoff=\"0\" Resonance=\"127\"/>", true, { { cutoff, 0 }, { resonance, 127 } }, true },
        { "later parameter keeps a shared controller", "<Zapling_MidiLearn Resonance=\"74\" Cutoff=\"74\"/>", true, { { resonance, 74 } }, true },
        { "unknown names and any root tag", "<Other Cutoff=\"9\" Nothing=\"3\" cutoff=\"4\"/>", true, { { cutoff, 9 } }, true },
        { "name without spaces", "<Zapling_MidiLearn PitchAmount=\"21\"/>", true, { { Parameter::PitchAmount, 21 } }, true },
        { "not XML", "no document here", false, {}, false },
        { "no file", {}, false, {}, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        learnFile().deleteFile();
        if (c.fileText.isNotEmpty())
            writeLearnFile (c.fileText);

        makeProcessor(); // reads the file at construction
        expectBindings (c.expected, c.name);
        EXPECT_EQ (map().getNumFileWrites(), c.rewritten ? 1 : 0);

        if (c.rewritten)
        {
            EXPECT_EQ (fileAttributes(), attributesFor (c.expected));
        }
        else if (c.fileText.isNotEmpty())
        {
            EXPECT_EQ (learnFile().loadFileAsString(), c.fileText); // left as it was
        }
        else
        {
            EXPECT_FALSE (learnFile().exists());
        }

        // Reading again replaces what is bound now; a failed read changes nothing.
        map().setBinding (Parameter::Bits, 100);
        learnFile().deleteFile();
        if (c.fileText.isNotEmpty())
            writeLearnFile (c.fileText);
        const bool read = map().loadMidiLearnMap();
        EXPECT_EQ (read, c.readsDocument);
        if (read)
        {
            expectBindings (c.expected, std::string (c.name) + ", read again");
        }
        else
        {
            EXPECT_EQ (map().getControllerFor (Parameter::Bits), 100);
        }
        processor.reset();
    }
}

TEST_F (MidiLearnTest, ControllersLearnedOnTheAudioThreadReachTheFileFromTheMessageThreadOnly)
{
    makeProcessor();
    ASSERT_FALSE (learnFile().exists());
    ASSERT_EQ (map().getNumFileWrites(), 0);
    EXPECT_FALSE (map().isWatchingForLearns()) << "nothing armed: no timer wakes the message thread";

    map().arm (Parameter::Cutoff);
    EXPECT_TRUE (map().isWatchingForLearns());
    runBlockOnAnotherThread ({ { 1, 74, 127 } });
    map().arm (Parameter::Resonance);
    runBlockOnAnotherThread ({ { 1, 75, 127 } });

    // Bound and playing at once; the file waits for the message thread.
    expectBindings ({ { Parameter::Cutoff, 74 }, { Parameter::Resonance, 75 } }, "after learning");
    EXPECT_FLOAT_EQ (valueOf (Parameter::Resonance), 1.0f);
    EXPECT_FALSE (learnFile().exists());
    EXPECT_EQ (map().getNumFileWrites(), 0);

    ASSERT_TRUE (pumpMessagesUntil ([&] { return map().getNumFileWrites() > 0; }));
    EXPECT_EQ (map().getNumFileWrites(), 1); // both learns in one write
    EXPECT_EQ (map().getLastFileWriter(), juce::Thread::getCurrentThreadId());
    EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
    EXPECT_EQ (fileAttributes(), (Attributes { { "Cutoff", 74 }, { "Resonance", 75 } }));

    // Nothing armed and nothing left to write: the timer stops, without writing again.
    ASSERT_TRUE (pumpMessagesUntil ([&] { return ! map().isWatchingForLearns(); }));
    EXPECT_EQ (map().getNumFileWrites(), 1);
    EXPECT_FALSE (map().isWatchingForLearns());

    // A learn that the timer has not written yet is written when the processor goes away.
    map().arm (Parameter::Attack);
    runBlockOnAnotherThread ({ { 1, 20, 5 } });
    processor.reset();
    EXPECT_EQ (fileAttributes(), (Attributes { { "Attack", 20 }, { "Cutoff", 74 }, { "Resonance", 75 } }));
}

TEST_F (MidiLearnTest, HostChunkBindingsReplaceEveryBindingAndWriteTheFileOnce)
{
    makeProcessor();
    map().setBinding (Parameter::Attack, 20);
    map().setBinding (Parameter::Decay, 21);
    const int writesBefore = map().getNumFileWrites();

    std::vector<int> chunk ((size_t) ZaplingAudioProcessor::kNumParameters, kNone);
    chunk[Parameter::OscWave] = 5;
    chunk[Parameter::Cutoff] = 21;     // taken from Decay, which the chunk unbinds anyway
    chunk[Parameter::Resonance] = 21;  // later in index order: keeps 21
    chunk[Parameter::Glide] = 300;     // out of range: unbound
    chunk[Parameter::SubOscTune] = 127;
    map().setBindingsFromChunk (chunk);

    const std::map<int, int> expected { { Parameter::OscWave, 5 }, { Parameter::Resonance, 21 }, { Parameter::SubOscTune, 127 } };
    expectBindings (expected, "after the chunk");
    EXPECT_EQ (map().getNumFileWrites(), writesBefore + 1);
    EXPECT_EQ (fileAttributes(), attributesFor (expected));
    EXPECT_EQ (map().getBindings(), [&] {
        std::vector<int> all ((size_t) ZaplingAudioProcessor::kNumParameters, kNone);
        for (const auto& [p, c] : expected)
            all[(size_t) p] = c;
        return all;
    }());

    // A chunk without MIDI-learn attributes clears every binding and still writes once.
    map().setBindingsFromChunk ({});
    expectBindings ({}, "after an empty chunk");
    EXPECT_EQ (map().getNumFileWrites(), writesBefore + 2);
    EXPECT_EQ (fileAttributes(), Attributes {});
}

//==============================================================================
/** A data folder in memory when the system has one: the soak rewrites the file a thousand times,
    and a disk's sync would make that slow. Deleted at the end; the sandbox puts the variable back. */
struct MemoryDataFolder
{
    juce::File folder;

    MemoryDataFolder()
    {
        const juce::File memory ("/dev/shm");
        if (! memory.isDirectory())
            return;
        // The process id keeps test programs that ctest runs side by side apart.
        folder = memory.getNonexistentChildFile ("zapling-test-" + juce::String ((int) ::getpid()) + "-", "", false);
        if (folder.createDirectory())
            UserFolderSandbox::setVariable ("XDG_DATA_HOME", folder.getFullPathName().toStdString());
    }

    ~MemoryDataFolder()
    {
        if (folder != juce::File())
            folder.deleteRecursively();
    }
};

// A soak for ThreadSanitizer as well (scripts/run-tsan.sh; ctest -R Threads picks it).
TEST (MidiLearnMapThreads, LearningPlayingAndRebindingOnSeparateThreadsKeepBothTablesInStep)
{
    UserFolderSandbox sandbox;
    MemoryDataFolder memoryFolder;
    orbel::GlobalSettings ("Zapling", "Vantrel").setMakerInt (orbel::GlobalSettings::notificationsKey, 0, true);
    ZaplingAudioProcessor processor;
    auto& map = processor.midiLearnMap;
    constexpr int numParameters = ZaplingAudioProcessor::kNumParameters;
    constexpr int numControllers = 12; // few controllers, so that bindings collide often

    std::atomic<bool> inconsistent { false };
    const auto check = [&] {
        const auto tables = map.snapshot();
        for (int p = 0; p < numParameters; ++p)
        {
            const int c = tables.controllerForParameter[(size_t) p];
            if (c != kNone && (c < 0 || c >= MidiLearnMap::kNumControllers || tables.parameterForController[(size_t) c] != p))
                inconsistent = true;
        }
        for (int c = 0; c < MidiLearnMap::kNumControllers; ++c)
        {
            const int p = tables.parameterForController[(size_t) c];
            if (p != kNone && (p < 0 || p >= numParameters || tables.controllerForParameter[(size_t) p] != c))
                inconsistent = true;
        }
    };

    // Built before the threads start: the audio thread allocates nothing.
    std::vector<juce::MidiBuffer> blocks;
    {
        std::mt19937 random (1234);
        for (int b = 0; b < 64; ++b)
        {
            juce::MidiBuffer midi;
            for (int i = 0; i < 4; ++i)
                midi.addEvent (juce::MidiMessage::controllerEvent (1 + (int) (random() % 16), (int) (random() % numControllers),
                                                                   (int) (random() % 128)), i);
            blocks.push_back (midi);
        }
    }

    std::atomic<bool> running { true };
    std::thread audio ([&] {
        for (int i = 0; running; ++i)
            map.learnAndPlay (blocks[(size_t) i % blocks.size()]);
    });
    std::thread editor ([&] {
        // The editor arms, cancels, removes bindings and reads the tables as its timer would.
        std::mt19937 random (99);
        for (int i = 0; running; ++i)
        {
            map.arm ((int) (random() % numParameters));
            check();
            map.changed = false;
            if (i % 8 == 0)
                map.cancel();
            if (i % 64 == 0)
                map.clearBinding ((int) (random() % numParameters));
        }
    });

    // This thread plays the host: single bindings and whole chunks, each one written to the file.
    // Every binding change is followed by a look at both tables; so are the editor's.
    std::mt19937 random (7);
    for (int i = 0; i < 1000; ++i)
    {
        if (i % 2 == 1)
        {
            std::vector<int> chunk ((size_t) numParameters);
            for (auto& c : chunk)
                c = (int) (random() % (numControllers + 2)) - 1;
            map.setBindingsFromChunk (chunk);
        }
        else
        {
            map.setBinding ((int) (random() % numParameters), (int) (random() % (numControllers + 1)) - 1);
        }
        check();
    }
    running = false;
    audio.join();
    editor.join();

    check();
    EXPECT_FALSE (inconsistent.load());

    // Playback agrees with the tables: each bound controller moves its own parameter only.
    const auto tables = map.snapshot();
    for (int c = 0; c < numControllers; ++c)
    {
        const int p = tables.parameterForController[(size_t) c];
        if (p == kNone)
            continue;
        processor.parameters[(size_t) p]->setValueNotifyingHost (0.0f);
        std::vector<float> before;
        for (auto* parameter : processor.parameters)
            before.push_back (parameter->getValue());

        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, c, 127), 0);
        map.cancel();
        map.learnAndPlay (midi);
        for (int q = 0; q < numParameters; ++q)
            EXPECT_EQ (processor.parameters[(size_t) q]->getValue(), q == p ? 1.0f : before[(size_t) q]) << c << " " << q;
    }

    // The file written last holds the final picture.
    map.saveMidiLearnFile();
    ZaplingAudioProcessor second;
    EXPECT_EQ (second.midiLearnMap.getBindings(), tables.controllerForParameter);
}
} // namespace
