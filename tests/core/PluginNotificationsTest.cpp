/*
 * Drives the news feed against a local server and a cache file with a chosen age. A test writes
 * settings and cache, tells the server what to answer, creates a feed and calls
 * refreshNotifications, which may start a download thread. It then waits for that thread to exit
 * before reading the list, the error and the cache file. Where the state during a download
 * matters, the server is told to hold its answer before the refresh starts. The last two tests
 * destroy the feed in the middle of a download or a name lookup.
 */
#include <gtest/gtest.h>

#include "core/PluginNotifications.h"
#include "core/ZaplingAudioProcessor.h"
#include "tests/core/LocalNewsServer.h"
#include "tests/core/ScriptedNameLookups.h"
#include "tests/core/UserFolderSandbox.h"
#include "tests/Watchdog.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{
using zapling::test::LocalNewsServer;

using Feed = orbel::PluginNotifications;
using namespace std::chrono_literals;

// Puts both values into the attributes as they are, so a caller that needs markup characters must
// pass them already escaped.
std::string newsDocument (const std::string& version, const std::string& identifier)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VantrelNews version=\"" + version + "\" id=\"" + identifier + "\"/>\n";
}

//==============================================================================
class PluginNotificationsTest : public ::testing::Test
{
protected:
    // A hang guard for a download from the local server, which takes milliseconds.
    static int downloadLimitMs() { return zapling::test::guardMs (15s); }

    void SetUp() override { configure (server.baseAddress(), true); }

    // Runs before a test creates its feed. SetUp calls it with news on, and tests that need
    // another address or news off call it again to overwrite that.
    void configure (const juce::String& serverAddress, bool newsOn) const
    {
        orbel::GlobalSettings settings ("Zapling", "Vantrel");
        settings.setMakerString (Feed::newsServerKey, serverAddress, false);
        settings.setMakerString (Feed::webSiteKey, "https://site.test/", false);
        settings.setMakerInt (Feed::newsSwitchKey, newsOn ? 1 : 0, true);
    }

    juce::File newsFile() const { return sandbox.dataFolder().getChildFile ("Temp/News/Zapling.vln"); }

    // The modification time is set last because writing the text would reset it to now. A failed
    // ASSERT leaves only this helper, so the calling test goes on.
    void writeCache (const std::string& text, double hoursOld) const
    {
        ASSERT_TRUE (newsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE (newsFile().replaceWithText (juce::String::fromUTF8 (text.c_str())));
        ASSERT_TRUE (newsFile().setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (hoursOld)));
    }

    // Raw bytes rather than text, so that a rewrite that changes nothing but line endings still
    // counts as a change. A missing file gives an empty block.
    juce::MemoryBlock cacheBytes() const
    {
        juce::MemoryBlock bytes;
        newsFile().loadFileAsData (bytes);
        return bytes;
    }

    /** Every title in order, joined by " | ". */
    static juce::String titles (const Feed& feed)
    {
        juce::StringArray result;

        for (const auto& entry : feed.getNotifications())
            result.add (entry.title);

        return result.joinIntoString (" | ");
    }

    // Members are built in this order and destroyed in reverse, so the server goes first and the
    // sandbox outlives it.
    zapling::test::NoProxies direct;

    UserFolderSandbox sandbox;
    LocalNewsServer server;
};

//==============================================================================
TEST (PluginNotificationsVersions, VersionsCompareAsWholeNumbersPartByPart)
{
    // The flag says whether the version counts as newer than the built-in one. Parts compare as
    // numbers, so "1.10" beats "1.8.0" because 10 is more than 8. A missing part counts as zero,
    // which makes "1.8" equal to "1.8.0". Digits at the start of a part are used ("1.9b" reads as
    // 1.9), a part that starts with a letter gives nothing newer, and a part too long for an
    // integer must still compare as large.
    const std::vector<std::pair<const char*, bool>> cases {
        { "1.8.0", false }, { "1.7.9", false }, { "", false }, { "1.8", false }, { "1.8.0.0", false },
        { "01.08.00", false }, { "0.9.9", false }, { "1.7.99999999999999999999", false },
        { "1.8.1", true }, { "1.10", true }, { "2", true }, { "1.8.0.1", true }, { "1.9.0", true },
        { "99999999999999999999", true }, { "1.8.a1", false }, { "1.9b", true },
    };

    for (const auto& [version, newer] : cases)
        EXPECT_EQ (Feed::isNewerVersion (version, Feed::builtInVersion), newer) << version;

    // Leading spaces are dropped and the text ends at the first character that is neither a digit
    // nor a dot, so "v2.0" leaves nothing. The last row shows the length limit: 24 characters
    // remain, ending in the dot after 11.
    const std::vector<std::pair<const char*, const char*>> texts {
        { "1.9.0", "1.9.0" }, { "  2.0 ", "2.0" }, { "2.0-beta <b>", "2.0" }, { "v2.0", "" },
        { "1.9\" onclick=\"x", "1.9" }, { "1.2.3.4.5.6.7.8.9.10.11.12.13", "1.2.3.4.5.6.7.8.9.10.11." },
    };

    for (const auto& [text, expected] : texts)
        EXPECT_EQ (Feed::cleanVersionText (text), expected) << text;
}

TEST_F (PluginNotificationsTest, DownloadedNewsGivesOneEntryOnlyForANewerVersion)
{
    struct Case
    {
        std::string version, identifier;
        const char* expectedTitle; // nullptr: no entry
        // The flag needs both an entry and an identifier that starts with "new-version" in lower
        // case: "plain-1.10" and "NEW-VERSION" give an entry without it, and "new-version-1.8.0"
        // gives neither.
        int expectedFlag;
    };

    // In the last row the XML parser turns the escapes into "1.9<i>x</i>", and cleaning cuts that
    // to "1.9" before it reaches the title.
    const std::vector<Case> cases {
        { "1.8.0", "new-version-1.8.0", nullptr, 0 },
        { "1.7.9", "new-version-1.7.9", nullptr, 0 },
        { "1.8.1", "new-version-1.8.1", "New Version Available: v.1.8.1", 1 },
        { "1.10", "plain-1.10", "New Version Available: v.1.10", 0 },
        { "2", "new-version-2", "New Version Available: v.2", 1 },
        { "1.8.0.1", "NEW-VERSION", "New Version Available: v.1.8.0.1", 0 },
        { "1.9&lt;i&gt;x&lt;/i&gt;", "new-version", "New Version Available: v.1.9", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.version);
        // The previous round left its reply in the cache, which would otherwise be read as fresh
        // news here.
        newsFile().deleteFile();
        // The server counts over the whole test, so each round compares with its own starting
        // value.
        const auto requestsBefore = server.requestCount();
        const auto reply = newsDocument (c.version, c.identifier);
        server.respond (200, reply);

        Feed feed ("Zapling");
        EXPECT_EQ (feed.getThreadName(), "VantrelPN");
        feed.refreshNotifications();
        // Once the thread has ended, the list, the error and the file no longer change, so the
        // checks below do not race with it.
        ASSERT_TRUE (feed.waitForThreadToExit (downloadLimitMs()));

        EXPECT_EQ (server.requestCount(), requestsBefore + 1);
        // The 18 characters include the space after the path, which proves that no query follows
        // the file name.
        EXPECT_EQ (server.lastRequestLine().substr (0, 18), "POST /Zapling.vln ");
        EXPECT_EQ (feed.getLastError(), "");
        // The stored file is not a byte copy of the reply: each line end "\n" is kept as "\r\n".
        EXPECT_EQ (newsFile().loadFileAsString(), juce::String (reply).replace ("\n", "\r\n"));

        if (c.expectedTitle == nullptr)
        {
            EXPECT_EQ (feed.getNumNotifications(), 0);
        }
        else
        {
            ASSERT_EQ (feed.getNumNotifications(), 1);
            const auto entry = feed.getNotification (0);
            EXPECT_EQ (entry.title, c.expectedTitle);
            EXPECT_EQ (entry.text, "Log in to your account to download the new version.");
            EXPECT_EQ (entry.link, "https://site.test/account/?source=pni");
            EXPECT_EQ (entry.identifier, juce::String (c.identifier));
        }

        EXPECT_EQ (feed.hasNewNotification(), c.expectedFlag);
        // Index 1 is past the end in every round, with no entry or with one, and must give an
        // empty entry.
        EXPECT_EQ (feed.getNotification (1).title, "");
    }
}

TEST_F (PluginNotificationsTest, FreshCacheIsShownAtOnceAndTheDownloadReplacesIt)
{
    // Ten hours counts as fresh here and forty hours as stale in the next test, so the age limit
    // lies somewhere between them.
    writeCache (newsDocument ("2.0", "new-version-2.0"), 10.0);
    server.respond (200, newsDocument ("1.9.0", "plain"));
    // Has to come before the refresh, or a quick reply could replace the cached entry before it is
    // checked.
    server.holdAnswers();

    Feed feed ("Zapling");
    feed.refreshNotifications();

    // The download cannot have finished: the server holds its answer.
    EXPECT_EQ (titles (feed), "New Version Available: v.2.0");
    EXPECT_EQ (feed.hasNewNotification(), 1);

    server.releaseAnswers();
    ASSERT_TRUE (feed.waitForThreadToExit (downloadLimitMs()));

    // One title and not two: the download replaces the list instead of adding to it.
    EXPECT_EQ (titles (feed), "New Version Available: v.1.9.0");
    EXPECT_TRUE (newsFile().loadFileAsString().contains ("1.9.0"));
    EXPECT_EQ (feed.hasNewNotification(), 1) << "a parse never clears the flag";

    feed.clearNewNotification();
    EXPECT_EQ (feed.hasNewNotification(), 0);
}

TEST_F (PluginNotificationsTest, StaleOrMissingCacheGivesEntriesOnlyAfterTheDownload)
{
    for (const auto stale : { true, false })
    {
        SCOPED_TRACE (stale ? "40 hours old" : "missing");
        newsFile().deleteFile();

        if (stale)
            writeCache (newsDocument ("2.0", "new-version-2.0"), 40.0);

        server.respond (200, newsDocument ("2.0.1", "id"));
        server.holdAnswers();

        Feed feed ("Zapling");
        feed.refreshNotifications();

        EXPECT_EQ (feed.getNumNotifications(), 0);
        // Holds in the missing round too, so the refresh must have put a file in place by the time
        // it returns, before the server has answered.
        EXPECT_TRUE (newsFile().existsAsFile());

        server.releaseAnswers();
        ASSERT_TRUE (feed.waitForThreadToExit (downloadLimitMs()));
        EXPECT_EQ (titles (feed), "New Version Available: v.2.0.1");
    }
}

TEST_F (PluginNotificationsTest, RepliesThatAreNotAGoodNewsFileKeepTheCache)
{
    const auto cached = newsDocument ("2.0", "new-version-2.0");
    // The padding alone is as long as the limit, so the markup around it takes the body over. It
    // is otherwise a well-formed news file with a newer version, which leaves its size as the one
    // reason to refuse it.
    const auto oversized = "<VantrelNews version=\"3.0\" id=\"x\" pad=\"" + std::string ((size_t) Feed::maxReplyBytes, 'a') + "\"/>";

    struct Case
    {
        const char* name;
        int status;
        std::string body;
    };

    const std::vector<Case> cases {
        { "server error", 500, "Error 500" },
        { "error text with status 200", 200, "Error 500" },
        { "not found with a news body", 404, newsDocument ("3.0", "x") },
        { "empty", 200, "" },
        { "login page of a public network", 200, "<html><body>Sign in to continue</body></html>" },
        { "news file with another root", 200, "<OtherNews version=\"3.0\"/>" },
        { "larger than the limit", 200, oversized },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Written anew for each case, so the cache is fresh and a case that damaged it cannot
        // affect the next one.
        writeCache (cached, 10.0);
        const auto before = cacheBytes();
        server.respond (c.status, c.body);

        Feed feed ("Zapling");
        feed.refreshNotifications();
        ASSERT_TRUE (feed.waitForThreadToExit (downloadLimitMs()));

        EXPECT_TRUE (cacheBytes() == before);
        // Several bodies carry version 3.0, so a reply accepted by mistake would show up as that
        // title.
        EXPECT_EQ (titles (feed), "New Version Available: v.2.0");
        EXPECT_NE (feed.getLastError(), "");
    }

    // Nothing listening at all
    juce::String closedAddress;
    {
        // The inner scope destroys this server, which leaves an address where nobody listens any
        // more.
        LocalNewsServer gone;
        closedAddress = gone.baseAddress();
    }
    configure (closedAddress, true);
    writeCache (cached, 10.0);
    const auto before = cacheBytes();

    Feed feed ("Zapling");
    feed.refreshNotifications();
    ASSERT_TRUE (feed.waitForThreadToExit (downloadLimitMs()));
    EXPECT_EQ (feed.getLastError(), Feed::connectionFailedMessage);
    EXPECT_TRUE (cacheBytes() == before);
}

TEST_F (PluginNotificationsTest, NewsSwitchedOffMakesNoRequestAndLeavesTheListEmpty)
{
    configure (server.baseAddress(), false);
    // One hour old and newer than the built-in version, so this entry would appear if the switch
    // stopped the download alone.
    writeCache (newsDocument ("2.0", "new-version-2.0"), 1.0);

    {
        Feed feed ("Zapling");
        feed.refreshNotifications();

        EXPECT_FALSE (feed.isThreadRunning());
        EXPECT_EQ (feed.getNumNotifications(), 0);
        EXPECT_EQ (feed.hasNewNotification(), 0);
    }

    // Read after the feed is gone, so a request sent late in its life would be counted too.
    EXPECT_EQ (server.requestCount(), 0);
}

TEST_F (PluginNotificationsTest, DestroyingTheFeedEndsADownloadThatStallsAnywhere)
{
    // The server holds its reply (before the head, or part-way through the body) for as long as
    // the feed lives. The destructor only asks the news thread to stop and waits for it; the
    // download ends on the news thread, which hangs up. Under ThreadSanitizer this also shows that
    // no other thread touches the transfer. A destructor that waited for the server would hang
    // (the watchdog ends the test).
    const zapling::test::Watchdog watchdog (120);
    // The document itself is 89 bytes long and the spaces stretch the body past every stall point.
    // At 100 and 1500 bytes the feed has therefore received a complete, newer news document, and
    // must still leave the cache alone because the reply has not ended.
    const auto reply = newsDocument ("3.0", "new-version-3.0") + std::string (2000, ' ');
    // No value holds the whole answer back. Zero sends the head and then none of the body.
    const std::optional<size_t> stallPoints[] = { std::nullopt, 0, 1, 100, 1500 };
    writeCache (newsDocument ("2.0", "new-version-2.0"), 10.0);
    const auto cached = cacheBytes();

    // The stop can meet the transfer at a slightly different moment each time, so every stall
    // point is tried eight times.
    for (int round = 0; round < 8; ++round)
    {
        for (const auto& stallAfter : stallPoints)
        {
            SCOPED_TRACE (stallAfter ? "after " + std::to_string (*stallAfter) + " bytes of the body" : "before the head");
            server.respond (200, reply);
            // All three counters keep rising over the rounds, so their values are taken before the
            // feed can make its request.
            const auto requestsBefore = server.requestCount();
            const auto stallsBefore = server.stalledAnswers();
            const auto goneBefore = server.clientsGoneWhileHeld();

            if (stallAfter)
                server.stallAfterBodyBytes (*stallAfter);
            else
                server.holdAnswers();

            auto feed = std::make_unique<Feed> ("Zapling");
            feed->refreshNotifications();

            // Waits until the transfer has really reached the chosen point. Without this the feed
            // could be destroyed before it had connected, and the round would test nothing.
            if (stallAfter)
                ASSERT_TRUE (zapling::test::waitUntil ([&] { return server.stalledAnswers() > stallsBefore; }, LocalNewsServer::kEventGuard));
            else
                ASSERT_TRUE (server.waitForRequests (requestsBefore + 1));

            feed.reset();

            // Checked before releaseAnswers below, because the server counts a client as gone here
            // only while it still holds the answer.
            EXPECT_TRUE (zapling::test::waitUntil ([&] { return server.clientsGoneWhileHeld() > goneBefore; }, LocalNewsServer::kEventGuard))
                << "the download was left open";
            EXPECT_TRUE (cacheBytes() == cached);
            server.releaseAnswers();
        }
    }
}

TEST_F (PluginNotificationsTest, DestroyingTheFeedOrItsProcessorDuringANameLookupThatNeverEndsReturnsAtOnce)
{
    // No name server answers: the lookup of the news server's name runs until the test releases
    // it, after the destroy. The destroy must return while it still runs (a host closing a
    // project would otherwise freeze), and the request it leaves is answered into afterwards.
    const zapling::test::Watchdog watchdog (120);
    writeCache (newsDocument ("2.0", "new-version-2.0"), 10.0);
    const auto cached = cacheBytes();
    // A host name in place of the plain address, so that the download has to go through a name
    // lookup first.
    configure (server.addressNamed ("news.zapling.test"), true);

    for (const bool wholeProcessor : { false, true })
    {
        SCOPED_TRACE (wholeProcessor ? "the processor" : "the feed");
        zapling::test::ScriptedNameLookups lookups;
        // Must be set before the feed or processor exists, since its thread may ask for the name
        // at once.
        lookups.stallEveryName();

        if (wholeProcessor)
        {
            auto processor = std::make_unique<ZaplingAudioProcessor>();
            // Nothing here asks for a refresh: creating the processor is enough to start the
            // lookup.
            ASSERT_TRUE (lookups.waitForStart ("news.zapling.test"));
            processor.reset();
        }
        else
        {
            auto feed = std::make_unique<Feed> ("Zapling");
            feed->refreshNotifications();
            ASSERT_TRUE (lookups.waitForStart ("news.zapling.test"));
            feed.reset();
        }

        // One lookup still running after the destroy is the proof that the destroy did not wait
        // for it.
        EXPECT_EQ (lookups.running(), 1) << "the destroy waited for the lookup to end";
        EXPECT_TRUE (cacheBytes() == cached);
        EXPECT_EQ (server.requestCount(), 0);
    }
}

} // namespace
