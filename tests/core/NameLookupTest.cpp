#include <gtest/gtest.h>

#include "core/NameLookup.h"
#include "tests/WaitGuard.h"
#include "tests/core/ScriptedNameLookups.h"

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using orbel::NameLookup;
using zapling::test::ScriptedNameLookups;
using namespace std::chrono_literals;

/** Waits in short steps until the lookup has its answer (false when the guard runs out). */
bool waitForAnswer (NameLookup& lookup)
{
    return zapling::test::waitUntil ([&] { return lookup.waitFor (50) != NameLookup::State::waiting; }, 20s);
}

/** Frees what was given up and has ended, until nothing is left beyond `count` (the C
    library lets go of a request a moment after its answer). */
bool waitUntilAbandonedAre (int count)
{
    return zapling::test::waitUntil ([count]
                                     {
                                         NameLookup::releaseFinished();
                                         return NameLookup::countAbandoned() <= count;
                                     },
                                     20s);
}

TEST (NameLookup, AddressLiteralsAreFoundAtOnceWithoutALookup)
{
    ScriptedNameLookups lookups; // a lookup would be counted here

    const std::vector<std::pair<const char*, const char*>> cases {
        { "127.0.0.1", "127.0.0.1" }, { "10.20.30.40", "10.20.30.40" }, { "::1", "[::1]" }, { "2001:db8::7", "[2001:db8::7]" },
    };

    for (const auto& [host, address] : cases)
    {
        NameLookup lookup (host);
        EXPECT_EQ (lookup.getState(), NameLookup::State::found) << host;
        EXPECT_TRUE (lookup.isLiteral()) << host;
        EXPECT_EQ (lookup.getAddresses(), juce::StringArray (address)) << host;
        EXPECT_EQ (lookups.started (host), 0) << host;
    }
}

TEST (NameLookupByTheCLibrary, LocalhostIsFoundInTheLibrarysOwnThread)
{
    NameLookup lookup ("localhost");
    ASSERT_TRUE (waitForAnswer (lookup));

    EXPECT_EQ (lookup.getState(), NameLookup::State::found) << lookup.getError();
    EXPECT_FALSE (lookup.isLiteral());
    EXPECT_TRUE (lookup.getAddresses().contains ("127.0.0.1") || lookup.getAddresses().contains ("[::1]"))
        << lookup.getAddresses().joinIntoString (" ");
}

TEST (NameLookupByTheCLibrary, LookupsGivenUpAtOnceAreFreedOnceTheLibraryLetsGo)
{
    // Given up at once, most of these still run in the C library's thread, which later writes its
    // answer into them: they must be there then (AddressSanitizer) and be freed after (LeakSanitizer).
    ASSERT_TRUE (waitUntilAbandonedAre (0));

    for (int i = 0; i < 20; ++i)
        NameLookup lookup ("localhost");

    EXPECT_TRUE (waitUntilAbandonedAre (0)) << NameLookup::countAbandoned() << " never freed";
}

TEST (NameLookup, ALookupGivenUpIsLeftToTheLibraryWhichAnswersIntoItAndFreedOnceItLetsGo)
{
    const auto before = NameLookup::countAbandoned();

    // Given up while it runs: the library answers later, writing into the request.
    {
        ScriptedNameLookups lookups;
        lookups.stall ("slow.zapling.test");

        {
            NameLookup lookup ("slow.zapling.test");
            EXPECT_EQ (lookup.waitFor (1), NameLookup::State::waiting);
        }

        EXPECT_EQ (lookups.running(), 1);
        EXPECT_EQ (NameLookup::countAbandoned(), before + 1);

        lookups.release();
        EXPECT_EQ (NameLookup::countAbandoned(), before + 1) << "freed before a new lookup began";

        NameLookup next ("127.0.0.1"); // every new lookup frees what has ended
        EXPECT_EQ (NameLookup::countAbandoned(), before);
    }

    // Answered, but still listed by the library for a moment: kept until it lets go.
    {
        ScriptedNameLookups lookups;
        lookups.answer ("quick.zapling.test", "10.1.2.3");
        lookups.keepAnsweredListed (true);

        NameLookup lookup ("quick.zapling.test");
        EXPECT_EQ (lookup.waitFor (1), NameLookup::State::found);
        EXPECT_EQ (lookup.getAddresses(), juce::StringArray ("10.1.2.3"));
        EXPECT_EQ (NameLookup::countAbandoned(), before + 1);

        lookups.keepAnsweredListed (false);
        NameLookup::releaseFinished();
        EXPECT_EQ (NameLookup::countAbandoned(), before);
    }

    // A name nobody knows
    {
        ScriptedNameLookups lookups;
        NameLookup lookup ("nowhere.zapling.test");
        EXPECT_EQ (lookup.waitFor (1), NameLookup::State::failed);
        EXPECT_NE (lookup.getError(), "");
        EXPECT_TRUE (lookup.getAddresses().isEmpty());
        EXPECT_EQ (NameLookup::countAbandoned(), before);
    }
}

TEST (NameLookup, ManyThreadsGiveUpLookupsAtOnce)
{
    // The requests given up are kept in one list for the process: threads that give them up,
    // and threads whose new lookups free them, meet there.
    constexpr int threads = 8;
    constexpr int lookupsPerThread = 40;
    const auto before = NameLookup::countAbandoned();

    {
        ScriptedNameLookups lookups;
        lookups.stallEveryName();
        std::vector<std::thread> workers;

        for (int t = 0; t < threads; ++t)
            workers.emplace_back ([t]
                                  {
                                      for (int i = 0; i < lookupsPerThread; ++i)
                                          NameLookup lookup ("host" + juce::String (t * lookupsPerThread + i) + ".zapling.test");
                                  });

        for (auto& worker : workers)
            worker.join();

        EXPECT_EQ (lookups.running(), threads * lookupsPerThread);
        EXPECT_EQ (NameLookup::countAbandoned(), before + threads * lookupsPerThread);

        lookups.release();
        workers.clear();

        for (int t = 0; t < threads; ++t)
            workers.emplace_back ([] { NameLookup lookup ("127.0.0.1"); });

        for (auto& worker : workers)
            worker.join();

        EXPECT_EQ (NameLookup::countAbandoned(), before);
    }
}
} // namespace
