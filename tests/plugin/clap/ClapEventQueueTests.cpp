#include "plugin/clap/ClapEventQueue.h"
#include "tests/Watchdog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
struct Item
{
    int producer = -1;
    int sequence = -1;
};
} // namespace

TEST (ClapEventQueue, KeepsOrderRefusesWhenFullAndReusesSlotsAfterWrapping)
{
    ClapEventQueue<Item, 8> queue;
    Item out;

    EXPECT_TRUE (queue.isEmpty());
    EXPECT_FALSE (queue.pop (out));

    // several rounds, so that every slot is reused after the positions wrap
    for (int round = 0; round < 5; ++round)
    {
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE (queue.push ({ round, i }));

        EXPECT_FALSE (queue.push ({ round, 99 })) << "a full queue drops the new item";

        for (int i = 0; i < 8; ++i)
        {
            ASSERT_TRUE (queue.pop (out));
            EXPECT_EQ (out.producer, round);
            EXPECT_EQ (out.sequence, i);
        }

        EXPECT_FALSE (queue.pop (out));
        EXPECT_TRUE (queue.isEmpty());
    }
}

TEST (ClapEventQueue, ProducersOnSeveralThreadsLoseNothingAndKeepTheirOwnOrder)
{
    constexpr int kProducers = 4;
    constexpr int kItemsEach = 20000;
    ClapEventQueue<Item, 256> queue;
    // A queue that stops taking items would leave the producers spinning: end the program then.
    zapling::test::Watchdog watchdog (120);

    std::atomic<int> producersDone { 0 };
    std::vector<std::thread> producers;

    for (int p = 0; p < kProducers; ++p)
    {
        producers.emplace_back ([&queue, &producersDone, p]
        {
            for (int i = 0; i < kItemsEach; ++i)
                while (! queue.push ({ p, i }))
                    std::this_thread::yield();
            producersDone.fetch_add (1);
        });
    }

    std::vector<int> nextExpected (kProducers, 0);
    int received = 0;
    bool inOrder = true;
    bool known = true;
    Item out;

    // Bounded: once every producer has finished, what the queue still holds is all there is; a
    // lost item ends the loop with fewer received instead of spinning until the time-out.
    for (;;)
    {
        const bool allPushed = producersDone.load() == kProducers;
        if (queue.pop (out))
        {
            if (out.producer < 0 || out.producer >= kProducers)
            {
                known = false;
                continue;
            }
            inOrder = inOrder && out.sequence == nextExpected[(size_t) out.producer];
            nextExpected[(size_t) out.producer] = out.sequence + 1;
            ++received;
        }
        else if (allPushed)
        {
            break; // every push happened before this empty pop
        }
        else
        {
            std::this_thread::yield();
        }
    }

    for (auto& t : producers)
        t.join();

    EXPECT_TRUE (known) << "an item from no producer came out";
    EXPECT_EQ (received, kProducers * kItemsEach);
    EXPECT_TRUE (inOrder);
    EXPECT_FALSE (queue.pop (out));

    for (int p = 0; p < kProducers; ++p)
        EXPECT_EQ (nextExpected[(size_t) p], kItemsEach);
}
