/*
 * Runs NewsDownload::post over real connections to a small local server and checks the outcome,
 * status, body and error it returns. A test first sets the server's answers, stalls or redirects,
 * and where host names matter the results of name lookups, because these have to be in place
 * before post is called. The tests of a stop run post on a second thread, wait until the download
 * is known to be stuck, set the stop flag and join before they look at the result. The server's
 * counters and request lines add up over a test, so the loops compare them with values taken
 * beforehand.
 */
#include <gtest/gtest.h>

#include "core/NameLookup.h"
#include "core/NewsDownload.h"
#include "tests/Watchdog.h"
#include "tests/core/LocalNewsServer.h"
#include "tests/core/ScriptedNameLookups.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using orbel::NewsDownload;
using zapling::test::LocalNewsServer;
using zapling::test::ScopedVariable;
using zapling::test::ScriptedNameLookups;

// Stop condition for downloads that have to end by themselves, through a reply, an error or a
// limit.
const auto never = [] { return false; };

/** Time-outs far beyond any test's watchdog: only a stop can end a download that stalls. */
NewsDownload::Limits patientLimits()
{
    // Each time-out becomes 3,600,000 ms, which is one hour. The size limit keeps its default.
    NewsDownload::Limits patient;
    patient.connectTimeoutMs = 3600 * 1000;
    patient.stallTimeoutMs = 3600 * 1000;
    patient.totalTimeoutMs = 3600 * 1000;
    return patient;
}

// GoogleTest builds the fixture anew for each test, so a test can expect exact request counts,
// such as the single request in the test of name lookups.
class NewsDownloadTest : public ::testing::Test
{
protected:
    // Declared before the server, so it is there before the server starts and until after it has
    // gone. Downloads take a proxy from the environment, and one set on the test machine would get
    // the requests meant for the server.
    zapling::test::NoProxies direct;
    LocalNewsServer server;
};

TEST_F (NewsDownloadTest, RepliesAreReceivedWithTheirStatusAndLimitedInSize)
{
    NewsDownload::Limits limits;
    // The limit is inclusive: a body of 1000 bytes is received, one of 1001 is too large.
    limits.maxBytes = 1000;

    struct Case
    {
        int status;
        std::string body;
        NewsDownload::Outcome outcome;
    };

    // An outcome of received only means that a complete reply came in. A 404 and an empty body
    // count as received too, so callers have to look at the status themselves.
    const Case cases[] {
        { 200, "<VantrelNews version=\"2.0\"/>", NewsDownload::Outcome::received },
        { 404, "not here", NewsDownload::Outcome::received },
        { 200, "", NewsDownload::Outcome::received },
        { 200, std::string (1000, 'a'), NewsDownload::Outcome::received },
        { 200, std::string (1001, 'a'), NewsDownload::Outcome::tooLarge },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.status) + ", " + std::to_string (c.body.size()) + " bytes");
        server.respond (c.status, c.body);
        // The file name is simply appended, so the base address has to end in a slash.
        const auto result = NewsDownload::post (server.baseAddress() + "Zapling.vln", limits, never);

        EXPECT_EQ (result.outcome, c.outcome);
        if (c.outcome == NewsDownload::Outcome::received)
        {
            EXPECT_EQ (result.status, c.status);
            EXPECT_EQ (result.body.toString().toStdString(), c.body);
        }
    }

    EXPECT_EQ (server.lastRequestLine(), "POST /Zapling.vln HTTP/1.1");

    // Nothing listening, and addresses that are not web addresses
    juce::String closedAddress;
    {
        // This server lives only for the inner block. Its address is copied out and used once the
        // server has stopped.
        LocalNewsServer gone;
        closedAddress = gone.baseAddress();
    }

    for (const auto& address : { closedAddress + "Zapling.vln", juce::String ("file:///etc/hostname"), juce::String ("ftp://127.0.0.1/x") })
    {
        const auto result = NewsDownload::post (address, limits, never);
        // Whether the connection or the kind of address is at fault, a failure gives an error text
        // and an empty body.
        EXPECT_EQ (result.outcome, NewsDownload::Outcome::failed) << address;
        EXPECT_NE (result.error, "") << address;
        EXPECT_EQ (result.body.getSize(), 0u) << address;
    }
}

TEST_F (NewsDownloadTest, AStopEndsATransferThatStallsAnywhereWhateverItsTimeOuts)
{
    // Time-outs far beyond the watchdog: only the stop can end these transfers, and it must be
    // heard while the transfer waits for the server. The stop is given from another thread, as
    // the feed's destructor gives it; the transfer itself stays on its own thread.
    const zapling::test::Watchdog watchdog (120);
    const auto patient = patientLimits();

    // No value holds back the whole answer, 0 sends the head but no body, and 10 sends 10 of the
    // 100 body bytes, so that 90 are still awaited.
    const std::optional<size_t> stallPoints[] = { std::nullopt, 0, 10 };

    for (const auto& stallAfter : stallPoints)
    {
        SCOPED_TRACE (stallAfter ? "after " + std::to_string (*stallAfter) + " bytes of the body" : "before the head");
        server.respond (200, std::string (100, 'n'));
        // Both counts are taken before the transfer starts. Taken later, they could already
        // include its stall or request, and the wait below would run into its guard.
        const auto stallsBefore = server.stalledAnswers();
        const auto requestsBefore = server.requestCount();
        if (stallAfter)
            server.stallAfterBodyBytes (*stallAfter);
        else
            server.holdAnswers();

        // The thread uses both variables by reference, so they are declared before it and read
        // after the join. The flag is atomic because two threads use it at the same time.
        std::atomic<bool> stop { false };
        std::optional<NewsDownload::Result> result;
        std::thread transfer ([&]
                              { result = NewsDownload::post (server.baseAddress() + "Zapling.vln", patient, [&] { return stop.load(); }); });

        // The stop is given only once the transfer is known to be waiting for the server. An
        // earlier stop might end it before it had connected, and the stall would go untested.
        const bool stalled = stallAfter ? zapling::test::waitUntil ([&] { return server.stalledAnswers() > stallsBefore; }, LocalNewsServer::kEventGuard)
                                        : server.waitForRequests (requestsBefore + 1);
        stop.store (true);
        // The answers are released only after the join. Released earlier, they could let the
        // transfer finish as received instead of stopped.
        transfer.join();
        server.releaseAnswers();

        // Checked only now, since a failing ASSERT leaves the function, and destroying a thread
        // that was not joined ends the whole program.
        ASSERT_TRUE (stalled);
        ASSERT_TRUE (result.has_value());
        EXPECT_EQ (result->outcome, NewsDownload::Outcome::stopped);
    }
}

TEST_F (NewsDownloadTest, NamesAreLookedUpBeforehandAndOnlyTheirAddressesReachTheLibrary)
{
    // Names only the scripted lookups know: the network library could not find them by itself.
    ScriptedNameLookups lookups;
    lookups.answer ("news.zapling.test", "127.0.0.1");
    server.respond (200, "<VantrelNews version=\"2.0\"/>");

    // The address has the scripted name in place of the host but still leads to the local server,
    // as the name is answered with 127.0.0.1.
    const auto found = NewsDownload::post (server.addressNamed ("news.zapling.test") + "Zapling.vln", {}, never);
    EXPECT_EQ (found.outcome, NewsDownload::Outcome::received) << found.error;
    EXPECT_EQ (found.status, 200);
    EXPECT_EQ (lookups.started ("news.zapling.test"), 1);

    const auto unknown = NewsDownload::post (server.addressNamed ("nowhere.zapling.test") + "Zapling.vln", {}, never);
    EXPECT_EQ (unknown.outcome, NewsDownload::Outcome::failed);
    EXPECT_NE (unknown.error, "");
    EXPECT_EQ (lookups.started ("nowhere.zapling.test"), 1);
    // Still the one request of the first download: the unknown name led to no connection.
    EXPECT_EQ (server.requestCount(), 1);

    // Names that could reach the library otherwise than written are refused before any lookup.
    for (const auto* address : { "http://n\xc3\xa9ws.zapling.test/Zapling.vln", "http://news..zapling.test/Zapling.vln" })
    {
        // The bytes c3 a9 are one accented letter in UTF-8, so the text has to be converted as
        // UTF-8. The other address has an empty part between two dots.
        const auto refused = NewsDownload::post (juce::String::fromUTF8 (address), {}, never);
        EXPECT_EQ (refused.outcome, NewsDownload::Outcome::failed) << address;
    }
    EXPECT_EQ (server.requestCount(), 1);
}

// (A suite of its own: the C library's lookup threads stay out of the ThreadSanitizer run.)
using NewsDownloadByTheCLibrary = NewsDownloadTest;

// The alias is the same fixture under a second suite name. No scripted lookups are set up here, so
// the system itself has to find the name.
TEST_F (NewsDownloadByTheCLibrary, LocalhostIsLookedUp)
{
    server.respond (200, "news");

    const auto result = NewsDownload::post (server.addressNamed ("localhost") + "Zapling.vln", {}, never);

    EXPECT_EQ (result.outcome, NewsDownload::Outcome::received) << result.error;
    EXPECT_EQ (result.body.toString(), "news");
}

TEST_F (NewsDownloadTest, AStopEndsADownloadWhoseNameLookupNeverEndsWithoutWaitingForIt)
{
    // One name's lookup runs until the test releases it, after the download has returned (as
    // with a name server that never answers). The stop must be heard while it runs, and the
    // download must return without waiting for it, wherever the name comes up.
    const zapling::test::Watchdog watchdog (120);
    const auto patient = patientLimits();
    const auto proxyAddress = "http://proxy.zapling.test:" + std::to_string (server.getPort());

    struct Case
    {
        const char* where;
        const char* stalledName;
        bool redirected;
        bool throughProxy;
    };

    // The three cases stall the first lookup, one that comes up only after the server has answered
    // with a redirect, and one for the proxy in place of the server.
    const Case cases[] {
        { "the news server's name", "news.zapling.test", false, false },
        { "the name a redirect leads to", "moved.zapling.test", true, false },
        { "the proxy's name", "proxy.zapling.test", false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        const auto abandonedBefore = orbel::NameLookup::countAbandoned();

        {
            ScriptedNameLookups lookups;
            lookups.answer ("news.zapling.test", "127.0.0.1");
            // In the first case this is the name that was just given an answer, and the test
            // relies on the stall taking its place.
            lookups.stall (c.stalledName);
            // Set before the download thread starts and put back after it has been joined, so the
            // environment does not change while the download may read it.
            ScopedVariable proxy ("http_proxy", c.throughProxy ? proxyAddress.c_str() : nullptr);
            server.respond (200, "news");
            // A count of 0 means no redirect, so only the second case sends the download on to the
            // other name.
            server.redirect (302, server.addressNamed ("moved.zapling.test").toStdString() + "Zapling.vln", c.redirected ? 1 : 0);

            std::atomic<bool> stop { false };
            std::optional<NewsDownload::Result> result;
            std::thread download ([&]
                                  { result = NewsDownload::post (server.addressNamed ("news.zapling.test") + "Zapling.vln", patient,
                                                                 [&] { return stop.load(); }); });

            // For the redirect case this also shows that the first request was answered, since the
            // second name is known only from that answer.
            const bool started = lookups.waitForStart (c.stalledName);
            stop.store (true);
            download.join();

            ASSERT_TRUE (started);
            ASSERT_TRUE (result.has_value());
            EXPECT_EQ (result->outcome, NewsDownload::Outcome::stopped);
            EXPECT_EQ (lookups.running(), 1) << "the download waited for the lookup to end";
            EXPECT_EQ (orbel::NameLookup::countAbandoned(), abandonedBefore + 1);
            // the end of the script answers the lookup now, writing into its request
        }

        // Checked outside the block, because the request can be freed only after the script has
        // ended the lookup.
        EXPECT_EQ (orbel::NameLookup::countAbandoned(), abandonedBefore) << "the request given up was not freed";
    }
}

TEST_F (NewsDownloadTest, RedirectsAreFollowedToOtherHostsAsAPostOrAGetAndLimitedInNumber)
{
    ScriptedNameLookups lookups;
    lookups.answer ("news.zapling.test", "127.0.0.1");
    lookups.answer ("moved.zapling.test", "127.0.0.1");
    const auto moved = server.addressNamed ("moved.zapling.test").toStdString() + "final.vln";
    const std::string post = "POST /Zapling.vln HTTP/1.1";
    const std::string get = "GET /Zapling.vln HTTP/1.1";

    struct Case
    {
        int status;
        int times;
        std::string location;
        NewsDownload::Outcome outcome;
        std::vector<std::string> requests;
    };

    // After 301, 302 and 303 the next request is a GET, while 307 and 308 repeat the POST. Five
    // redirects are followed, which makes six requests; with six redirects the sixth request is
    // still sent, but its redirect is refused. A redirect to ftp or file fails with no further
    // request.
    const Case cases[] {
        { 302, 1, moved, NewsDownload::Outcome::received, { post, "GET /final.vln HTTP/1.1" } },
        { 303, 1, moved, NewsDownload::Outcome::received, { post, "GET /final.vln HTTP/1.1" } },
        { 307, 1, moved, NewsDownload::Outcome::received, { post, "POST /final.vln HTTP/1.1" } },
        { 308, 5, "/Zapling.vln", NewsDownload::Outcome::received, std::vector<std::string> (6, post) },
        { 301, 6, "/Zapling.vln", NewsDownload::Outcome::failed, { post, get, get, get, get, get } },
        { 302, 1, "ftp://127.0.0.1/x", NewsDownload::Outcome::failed, { post } },
        { 302, 1, "file:///etc/hostname", NewsDownload::Outcome::failed, { post } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.status) + " x" + std::to_string (c.times) + " to " + c.location);
        server.respond (200, "news");
        server.redirect (c.status, c.location, c.times);
        const auto before = server.allRequestLines().size();

        const auto result = NewsDownload::post (server.addressNamed ("news.zapling.test") + "Zapling.vln", {}, never);

        EXPECT_EQ (result.outcome, c.outcome) << result.error;
        const auto lines = server.allRequestLines();
        // Skips the lines of earlier cases: with 2 lines recorded before, the comparison starts at
        // the third.
        EXPECT_EQ (std::vector<std::string> (lines.begin() + (long) before, lines.end()), c.requests);

        if (c.outcome == NewsDownload::Outcome::received)
            EXPECT_EQ (result.body.toString(), "news");
        else
            EXPECT_NE (result.error, "");

        server.redirect (302, {}, 0);
    }
}

TEST_F (NewsDownloadTest, AProxyFromTheEnvironmentIsUsedAndOnlyItsNameIsLookedUp)
{
    // The local server stands in for the proxy: it receives the whole address of the request.
    ScriptedNameLookups lookups;
    lookups.answer ("proxy.zapling.test", "127.0.0.1");
    const auto proxyAddress = "proxy.zapling.test:" + std::to_string (server.getPort());
    server.respond (200, "news");

    for (const auto* variable : { "http_proxy", "all_proxy" })
    {
        SCOPED_TRACE (variable);
        // Lives for one pass of the loop, so all_proxy is tried without http_proxy being set by
        // the pass before.
        ScopedVariable proxy (variable, proxyAddress.c_str());

        // No script answers this host name, so the download can succeed only through the proxy.
        const auto result = NewsDownload::post ("http://news.elsewhere.test/Zapling.vln", {}, never);

        EXPECT_EQ (result.outcome, NewsDownload::Outcome::received) << result.error;
        EXPECT_EQ (server.lastRequestLine(), "POST http://news.elsewhere.test/Zapling.vln HTTP/1.1");
    }

    // One lookup for each of the two downloads: the proxy's address is not kept from one to the
    // next.
    EXPECT_EQ (lookups.started ("proxy.zapling.test"), 2);
    EXPECT_EQ (lookups.started ("news.elsewhere.test"), 0) << "the proxy looks up the server's name";
}
} // namespace
