#include "plugin/clap/ClapEventQueue.h"

#include <gtest/gtest.h>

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

    std::vector<std::thread> producers;

    for (int p = 0; p < kProducers; ++p)
    {
        producers.emplace_back ([&queue, p]
        {
            for (int i = 0; i < kItemsEach; ++i)
                while (! queue.push ({ p, i }))
                    std::this_thread::yield();
        });
    }

    std::vector<int> nextExpected (kProducers, 0);
    int received = 0;
    bool inOrder = true;
    Item out;

    while (received < kProducers * kItemsEach)
    {
        if (! queue.pop (out))
        {
            std::this_thread::yield();
            continue;
        }

        ASSERT_GE (out.producer, 0);
        ASSERT_LT (out.producer, kProducers);
        inOrder = inOrder && out.sequence == nextExpected[(size_t) out.producer];
        nextExpected[(size_t) out.producer] = out.sequence + 1;
        ++received;
    }

    for (auto& t : producers)
        t.join();

    EXPECT_TRUE (inOrder);
    EXPECT_FALSE (queue.pop (out));

    for (int p = 0; p < kProducers; ++p)
        EXPECT_EQ (nextExpected[(size_t) p], kItemsEach);
}
