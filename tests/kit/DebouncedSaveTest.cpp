#include <gtest/gtest.h>

#include "kit/DebouncedSave.h"
#include "tests/MessagePump.h"

#include <atomic>
#include <thread>
#include <vector>

// The save that follows a run of changes: one save a short while after the last change, none
// (and no timer) while nothing changes, whichever thread the changes come from.

using namespace zapling::test;

namespace
{
// Short, so that the tests need not wait long; they wait for the save itself.
constexpr int kTestDelayMs = 20;

struct DebouncedSaveTest : ::testing::Test
{
    int saves = 0;
    orbel::DebouncedSave debounced { [this] { ++saves; }, kTestDelayMs };
};
} // namespace

TEST_F (DebouncedSaveTest, ARunOfChangesGivesOneSaveAfterItAndNothingRunsWhileNothingChanges)
{
    // Nothing changed: nothing waits, no timer runs, nothing is written.
    EXPECT_TRUE (debounced.isIdle());

    for (int i = 0; i < 100; ++i)
        debounced.changed();

    EXPECT_TRUE (debounced.isPending());
    EXPECT_EQ (saves, 0) << "a change is saved at once, not after the run";
    ASSERT_TRUE (pumpUntil ([&] { return saves > 0; }));
    EXPECT_EQ (saves, 1);
    EXPECT_TRUE (debounced.isIdle()) << "a timer still runs after the save";

    // The next change gets a save of its own.
    debounced.changed();
    ASSERT_TRUE (pumpUntil ([&] { return saves > 1; }));
    EXPECT_EQ (saves, 2);
    EXPECT_TRUE (debounced.isIdle());
}

TEST_F (DebouncedSaveTest, ChangesFromOtherThreadsWakeTheMessageThreadOnce)
{
    // The audio thread (here: four threads at once) only counts and, once, wakes.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([this] {
            for (int i = 0; i < 1000; ++i)
                debounced.changed();
        });
    for (auto& thread : threads)
        thread.join();

    EXPECT_TRUE (debounced.isPending());
    ASSERT_TRUE (pumpUntil ([&] { return saves > 0; }));
    EXPECT_EQ (saves, 1);
    EXPECT_TRUE (debounced.isIdle());
}

TEST_F (DebouncedSaveTest, FlushSavesAWaitingChangeAtOnceAndOnlyOnce)
{
    debounced.flush();
    EXPECT_EQ (saves, 0) << "nothing waited";

    // A change from another thread whose wake-up is still on its way when the flush saves.
    std::thread ([this] { debounced.changed(); }).join();
    debounced.flush();
    EXPECT_EQ (saves, 1);
    EXPECT_TRUE (debounced.isIdle());

    // The wake-up, written before the thread ended, is read now and finds nothing to save.
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
    EXPECT_EQ (saves, 1);
    EXPECT_TRUE (debounced.isIdle());
}
