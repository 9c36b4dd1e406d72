#include <gtest/gtest.h>

#include "engine/CustomWaveHandOver.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>

using VantrelOrbel::CustomWaveHandOver;
using VantrelOrbel::CustomWaveTable;

namespace
{
/** A table whose 256 points all hold `value`: a reader that sees two different points in it has
    seen a table written half-way. */
CustomWaveTable uniformTable (float value)
{
    CustomWaveTable table;
    for (auto& wave : table)
        wave.fill (value);
    return table;
}

/** The one value of a uniform table, or NaN when the points differ. */
float uniformValueOf (const CustomWaveTable& table)
{
    const float first = table[0][0];
    for (const auto& wave : table)
        for (float point : wave)
            if (point != first)
                return std::numeric_limits<float>::quiet_NaN();
    return first;
}
} // namespace

TEST (CustomWaveHandOver, TheReaderGetsOnlyTheNewestTableAndOnlyOnce)
{
    CustomWaveHandOver handOver;
    EXPECT_EQ (handOver.takeNewest(), nullptr) << "nothing published yet";
    EXPECT_EQ (uniformValueOf (handOver.getLatest()), 0.0f) << "zeros before the first table";

    handOver.publish (uniformTable (0.25f));
    handOver.publish (uniformTable (-0.5f));
    EXPECT_TRUE (handOver.hasPending());
    EXPECT_EQ (uniformValueOf (handOver.getLatest()), -0.5f);

    const auto* taken = handOver.takeNewest();
    ASSERT_NE (taken, nullptr);
    EXPECT_EQ (uniformValueOf (*taken), -0.5f) << "an older table waiting is skipped";
    EXPECT_FALSE (handOver.hasPending());
    EXPECT_EQ (handOver.takeNewest(), nullptr) << "a table is handed over once";

    // The slot the reader holds is not written by later publishes until it takes again.
    handOver.publish (uniformTable (0.75f));
    handOver.publish (uniformTable (0.125f));
    EXPECT_EQ (uniformValueOf (*taken), -0.5f);
    taken = handOver.takeNewest();
    ASSERT_NE (taken, nullptr);
    EXPECT_EQ (uniformValueOf (*taken), 0.125f);
}

TEST (CustomWaveHandOver, ConcurrentWritersNeverShowTheReaderAHalfWrittenTable)
{
    // Two writers (the editor and a state load) publish uniform tables with rising values while
    // the reader takes them: every table taken must be whole, and the values a reader sees from one
    // writer never go backwards.
    CustomWaveHandOver handOver;
    constexpr int kTablesPerWriter = 20000;
    std::atomic<bool> writersDone { false };

    auto writer = [&handOver] (float sign)
    {
        for (int k = 1; k <= kTablesPerWriter; ++k)
            handOver.publish (uniformTable (sign * (float) k / (float) kTablesPerWriter * 0.75f));
    };

    int taken = 0, torn = 0;
    float lastPositive = 0.0f, lastNegative = 0.0f;
    bool wentBackwards = false;

    std::thread reader ([&]
    {
        auto check = [&] (const CustomWaveTable* table)
        {
            if (table == nullptr)
                return;
            ++taken;
            const float v = uniformValueOf (*table);
            if (std::isnan (v))
                ++torn;
            else if (v > 0.0f)
            {
                wentBackwards = wentBackwards || v < lastPositive;
                lastPositive = v;
            }
            else if (v < 0.0f)
            {
                wentBackwards = wentBackwards || v > lastNegative;
                lastNegative = v;
            }
        };

        while (! writersDone.load())
            check (handOver.takeNewest());
        check (handOver.takeNewest());
    });

    std::thread up (writer, 1.0f), down (writer, -1.0f);
    up.join();
    down.join();
    writersDone = true;
    reader.join();

    EXPECT_GT (taken, 0);
    EXPECT_EQ (torn, 0);
    EXPECT_FALSE (wentBackwards);
    // Whatever order the writers finished in, the last table published is the last one taken.
    const float last = uniformValueOf (handOver.getLatest());
    EXPECT_TRUE (last == lastPositive || last == lastNegative);
    EXPECT_EQ (std::abs (last), 0.75f);
}
