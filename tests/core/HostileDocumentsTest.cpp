// Every place Zapling reads a document from outside, fed every known attack: a host chunk, a
// preset file, the Init preset, both settings files, the MIDI-learn file, the news cache and a news
// reply from a server on 127.0.0.1. Each load must end (a hang guard; the benchmark times it),
// open nothing outside the document, leave the state as it was when the document is refused, and
// never hold up the audio thread. (The clipboard has its own cases in StateClipboardTest.cpp, which needs a display;
// the host chunk also goes through both test hosts.)

// GoogleTest first (through the fixture): the X11 headers that the framework pulls in define macros.
#include "tests/core/StateTestFixture.h"
#include "tests/TestEnvironment.h"
#include "tests/core/LocalNewsServer.h"
#include "tests/core/RenderingThread.h"
#include "tools/hostcheck/HostileDocuments.h"

#include "core/MidiLearnMap.h"
#include "core/PluginNotifications.h"
#include "core/PresetFiles.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>

using namespace zapling::test;

namespace
{
using Clock = std::chrono::steady_clock;
using Feed = orbel::PluginNotifications;

/** Hang guard: far above what any of these loads takes (a few milliseconds in Release), far below
    forever; stretched for the build and the machine (WaitGuard.h). How fast each is refused is
    measured by the benchmark (zapling_bench --benchmark_filter=BM_ParseHostile); the printed times
    are for reading. */
const auto kLoadBound = guard (std::chrono::seconds (10));
/** The one attack that is a well-formed, acceptable document (an attribute full of escapes). */
constexpr const char* kAcceptedAttack = "40,000 &amp; in one attribute";

enum class Entry { hostChunk, presetFile, initPreset, productSettings, makerSettings, midiLearnFile, newsCache, newsReply };

struct EntryInfo
{
    Entry entry;
    const char* name;
    bool isFile; // also fed special files in place of the document
};

const std::vector<EntryInfo>& entries()
{
    static const std::vector<EntryInfo> list {
        { Entry::hostChunk, "HostChunk", false },         { Entry::presetFile, "PresetFile", true },
        { Entry::initPreset, "InitPreset", true },        { Entry::productSettings, "ProductSettings", true },
        { Entry::makerSettings, "MakerSettings", true },  { Entry::midiLearnFile, "MidiLearnFile", true },
        { Entry::newsCache, "NewsCache", true },          { Entry::newsReply, "NewsReply", false },
    };
    return list;
}

const std::vector<std::string>& attackNames()
{
    static const std::vector<std::string> names {
        "external entity", "entity repeated 1000 times", "entity repeated, under 64 KB", "2,000,000 &amp; in one attribute", kAcceptedAttack,
        "30,000 nested elements", "4,000 nested elements", "200,000 junk attributes", "20,000 junk attributes",
        "FIFO", "link to /dev/zero"
    };
    return names;
}

bool isSpecialFile (const std::string& attack) { return attack == "FIFO" || attack == "link to /dev/zero"; }

struct Attack
{
    EntryInfo entry;
    std::string attack;
};

std::vector<Attack> allAttacks()
{
    std::vector<Attack> attacks;
    for (const auto& e : entries())
        for (const auto& a : attackNames())
            if (e.isFile || ! isSpecialFile (a))
                attacks.push_back ({ e, a });
    return attacks;
}

std::string testName (const ::testing::TestParamInfo<Attack>& info)
{
    std::string name = std::string (info.param.entry.name) + "_";
    for (char c : info.param.attack)
        if (std::isalnum ((unsigned char) c))
            name += c;
    return name;
}

/** Notices any open or read of one file (a file outside the document that no reader may touch). */
class OpenWatch
{
public:
    explicit OpenWatch (const juce::File& file)
        : fd (::inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        ::inotify_add_watch (fd, file.getFullPathName().toRawUTF8(), IN_OPEN | IN_ACCESS);
    }

    ~OpenWatch() { ::close (fd); }

    bool touched() const
    {
        alignas (inotify_event) char events[4096];
        return ::read (fd, events, sizeof (events)) > 0;
    }

private:
    int fd;
};

class HostileDocuments : public StateFixture, public ::testing::WithParamInterface<Attack>
{
protected:
    static void SetUpTestSuite()
    {
        // The skin images are decoded once per process: a processor kept alive makes the later ones
        // cheap, so that their construction time shows what their file reads cost.
        orbel::GlobalSettings ("Zapling", "Vantrel").setMakerInt (orbel::GlobalSettings::notificationsKey, 0, true);
        keeper = std::make_unique<ZaplingAudioProcessor>();
    }

    static void TearDownTestSuite() { keeper.reset(); }

    void SetUp() override
    {
        outside = sandbox.root.getChildFile ("outside.txt");
        ASSERT_TRUE (outside.replaceWithText ("a file outside the document"));
    }

    /** The attack's text, around the root tag with the given attributes. */
    std::string documentFor (const std::string& rootTag, const std::string& attributes) const
    {
        for (auto& d : hostcheck::hostileDocuments (rootTag, attributes, outside.getFullPathName().toStdString()))
            if (d.name == GetParam().attack)
                return d.text;
        ADD_FAILURE() << "no such attack: " << GetParam().attack;
        return {};
    }

    /** Puts the attack at `file`: the document, or the special file. */
    void plant (const juce::File& file, const std::string& rootTag, const std::string& attributes) const
    {
        file.getParentDirectory().createDirectory();
        file.deleteFile();
        const auto& attack = GetParam().attack;
        if (attack == "FIFO")
            ASSERT_EQ (::mkfifo (file.getFullPathName().toRawUTF8(), 0600), 0);
        else if (attack == "link to /dev/zero")
            ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (file, true));
        else
        {
            const auto text = documentFor (rootTag, attributes);
            ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        }
    }

    bool expectAccepted() const { return GetParam().attack == kAcceptedAttack; }

    /** Times `load` and checks the bound. */
    void timeLoad (const std::function<void()>& load)
    {
        const auto start = Clock::now();
        load();
        const auto took = Clock::now() - start;
        const auto ms = std::chrono::duration<double, std::milli> (took).count();
        std::printf ("  %s / %s: %.1f ms\n", GetParam().entry.name, GetParam().attack.c_str(), ms);
        EXPECT_LT (took, kLoadBound);
    }

    juce::File settingsFolder() const { return sandbox.dataFolder().getChildFile ("Settings"); }

    static std::unique_ptr<ZaplingAudioProcessor> keeper;
    juce::File outside;
};

std::unique_ptr<ZaplingAudioProcessor> HostileDocuments::keeper;

TEST_P (HostileDocuments, LoadEndsQuicklyReadsNothingOutsideAndChangesNothingWhenRefused)
{
    const OpenWatch watch (outside);
    juce::Random random (5150);

    switch (GetParam().entry.entry)
    {
        case Entry::hostChunk:
        case Entry::presetFile:
        {
            auto p = makeProcessor();
            p->applyStateXml (randomStateDocument (random).get(), false);
            p->presetPath = "/before.vlp";
            p->lockedParameters = { "Cutoff" };
            p->lockText = "Cutoff";
            const auto before = stateAttributes (*p);
            const auto attributes = hostcheck::rootAttributesOf (p->createStateXml()->toString().toStdString());

            RenderingThread audio (*p);
            if (GetParam().entry.entry == Entry::hostChunk)
            {
                // The chunk as a host holds it: with the host-only attributes.
                juce::MemoryBlock current;
                p->getStateInformation (current);
                const auto chunkAttributes = hostcheck::rootAttributesOf (StateFixture::xmlOfChunk (current)->toString().toStdString());
                const auto chunk = hostcheck::chunkOfDocument (documentFor ("Zapling_SETTINGS", chunkAttributes));
                audio.restartWatch();
                timeLoad ([&] { p->setStateInformation (chunk.data(), (int) chunk.size()); });
                EXPECT_EQ (p->presetPath, "/before.vlp");
                EXPECT_EQ (p->lockedParameters, juce::StringArray ("Cutoff"));
            }
            else
            {
                const auto file = orbel::GlobalSettings ("Zapling", "Vantrel").getPresetsFolder().getChildFile ("attack.vlp");
                plant (file, "Zapling_SETTINGS", attributes);
                audio.restartWatch();
                timeLoad ([&] { EXPECT_EQ (p->loadPresetFile (file.getFullPathName()), expectAccepted()); });
            }
            EXPECT_LT (audio.longestBlockMicroseconds(), RenderingThread::longestBlockAllowedMicroseconds()) << "the audio thread was held up";
            audio.stop();
            EXPECT_EQ (stateAttributes (*p), before);
            break;
        }

        case Entry::initPreset:
        {
            const auto reference = stateAttributes (*makeProcessor()); // no Init preset
            const auto init = orbel::GlobalSettings ("Zapling", "Vantrel").getPresetsFolder().getChildFile (PresetFiles::kInitPresetFileName);
            plant (init, "Zapling_SETTINGS", " Cutoff=\"0.25\"");
            std::unique_ptr<ZaplingAudioProcessor> p;
            timeLoad ([&] { p = makeProcessor(); });
            if (! expectAccepted())
                EXPECT_EQ (stateAttributes (*p), reference);
            else
                EXPECT_EQ (p->parameters[Parameter::Cutoff]->getValue(), 0.25f);
            break;
        }

        case Entry::productSettings:
        case Entry::makerSettings:
        {
            const bool product = GetParam().entry.entry == Entry::productSettings;
            const auto file = settingsFolder().getChildFile (product ? "Zapling.vls" : "Vantrel.vls");
            plant (file, product ? "Zapling_GLOBAL_SETTINGS" : "VANTREL_GLOBAL_SETTINGS",
                   product ? " WindowSize=\"1.5\"" : " VL-LHMouse=\"1\" VL-pn1=\"0\"");
            orbel::GlobalSettings settings ("Zapling", "Vantrel");
            orbel::GlobalSettings::ProcessorValues values;
            timeLoad ([&] { values = settings.readProcessorValues (false); });
            if (product)
                EXPECT_EQ (values.windowScale, expectAccepted() ? 1.5 : 1.0);
            else
                EXPECT_EQ (values.leftHandedMouse, expectAccepted());
            break;
        }

        case Entry::midiLearnFile:
        {
            plant (settingsFolder().getChildFile ("Zapling.vml"), "Zapling_MidiLearn", " Cutoff=\"74\"");
            std::unique_ptr<ZaplingAudioProcessor> p;
            timeLoad ([&] { p = makeProcessor(); });
            EXPECT_EQ (p->midiLearnMap.getControllerFor (Parameter::Cutoff), expectAccepted() ? 74 : MidiLearnMap::kNone);
            for (int index = 0; index < ZaplingAudioProcessor::kNumParameters; ++index)
            {
                if (index != Parameter::Cutoff)
                {
                    EXPECT_EQ (p->midiLearnMap.getControllerFor (index), MidiLearnMap::kNone) << index;
                }
            }
            break;
        }

        case Entry::newsCache:
        case Entry::newsReply:
        {
            LocalNewsServer server;
            const NoProxies direct;
            {
                orbel::GlobalSettings settings ("Zapling", "Vantrel");
                settings.setMakerString (Feed::newsServerKey, server.baseAddress(), false);
                settings.setMakerInt (Feed::newsSwitchKey, 1, true);
            }
            const auto cache = sandbox.dataFolder().getChildFile ("Temp/News/Zapling.vln");
            const std::string newsAttributes = " version=\"2.0\" id=\"new-version-2.0\"";
            const bool fromCache = GetParam().entry.entry == Entry::newsCache;

            if (fromCache)
            {
                plant (cache, "VantrelNews", newsAttributes);
                server.respond (500, "Error 500"); // the cache stays as it is
            }
            else
            {
                server.respond (200, documentFor ("VantrelNews", newsAttributes));
            }

            auto feed = std::make_unique<Feed> ("Zapling");
            timeLoad ([&]
            {
                feed->refreshNotifications();
                EXPECT_TRUE (feed->waitForThreadToExit ((int) kLoadBound.count())); // the download and its parse
            });
            EXPECT_EQ (feed->getNumNotifications(), fromCache && expectAccepted() ? 1 : 0);
            if (! fromCache)
            {
                EXPECT_EQ (cache.getSize(), 0) << "a refused reply replaced the cache";
            }

            // Unloading leaves nothing running.
            EXPECT_FALSE (feed->isThreadRunning());
            feed.reset();
            break;
        }
    }

    EXPECT_FALSE (watch.touched()) << "a file outside the document was opened";
}

INSTANTIATE_TEST_SUITE_P (EveryEntryPoint, HostileDocuments, ::testing::ValuesIn (allAttacks()), testName);
} // namespace
