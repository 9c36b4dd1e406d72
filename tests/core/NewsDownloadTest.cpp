#include <gtest/gtest.h>

#include "core/NewsDownload.h"
#include "tests/Watchdog.h"
#include "tests/core/LocalNewsServer.h"

#include <atomic>
#include <optional>
#include <string>
#include <thread>

namespace
{
using orbel::NewsDownload;
using zapling::test::LocalNewsServer;

class NewsDownloadTest : public ::testing::Test
{
protected:
    zapling::test::NoProxies direct;
    LocalNewsServer server;
};

TEST_F (NewsDownloadTest, RepliesAreReceivedWithTheirStatusAndLimitedInSize)
{
    NewsDownload::Limits limits;
    limits.maxBytes = 1000;
    const auto never = [] { return false; };

    struct Case
    {
        int status;
        std::string body;
        NewsDownload::Outcome outcome;
    };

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
        LocalNewsServer gone;
        closedAddress = gone.baseAddress();
    }

    for (const auto& address : { closedAddress + "Zapling.vln", juce::String ("file:///etc/hostname"), juce::String ("ftp://127.0.0.1/x") })
    {
        const auto result = NewsDownload::post (address, limits, never);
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
    NewsDownload::Limits patient;
    patient.connectTimeoutMs = 3600 * 1000;
    patient.stallTimeoutMs = 3600 * 1000;
    patient.totalTimeoutMs = 3600 * 1000;

    const std::optional<size_t> stallPoints[] = { std::nullopt, 0, 10 };

    for (const auto& stallAfter : stallPoints)
    {
        SCOPED_TRACE (stallAfter ? "after " + std::to_string (*stallAfter) + " bytes of the body" : "before the head");
        server.respond (200, std::string (100, 'n'));
        const auto stallsBefore = server.stalledAnswers();
        const auto requestsBefore = server.requestCount();
        if (stallAfter)
            server.stallAfterBodyBytes (*stallAfter);
        else
            server.holdAnswers();

        std::atomic<bool> stop { false };
        std::optional<NewsDownload::Result> result;
        std::thread transfer ([&]
                              { result = NewsDownload::post (server.baseAddress() + "Zapling.vln", patient, [&] { return stop.load(); }); });

        const bool stalled = stallAfter ? zapling::test::waitUntil ([&] { return server.stalledAnswers() > stallsBefore; }, LocalNewsServer::kEventGuard)
                                        : server.waitForRequests (requestsBefore + 1);
        stop.store (true);
        transfer.join();
        server.releaseAnswers();

        ASSERT_TRUE (stalled);
        ASSERT_TRUE (result.has_value());
        EXPECT_EQ (result->outcome, NewsDownload::Outcome::stopped);
    }
}
} // namespace
