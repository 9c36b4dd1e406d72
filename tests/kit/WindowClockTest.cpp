#include "tests/kit/KitTestSupport.h"

#include "kit/EventLoopTimer.h"
#include "kit/FrameworkTimerThread.h"
#include "kit/WindowClock.h"

#include <dirent.h>

#include <fstream>
#include <string>

// The windows' clock and what it stands on: a timer the message loop itself runs (no thread of
// the framework's wakes for it), the clock that calls every listener of one period on the same
// ticks, and the framework's timer thread, which the clock lets end once no window is left and
// no timer of the framework's runs.

using namespace zapling::test;

namespace
{
/** True while a thread of this process bears the framework's timer thread's name. */
bool timerThreadRuns()
{
    DIR* tasks = opendir ("/proc/self/task");
    bool found = false;

    while (const dirent* entry = tasks != nullptr ? readdir (tasks) : nullptr)
    {
        std::ifstream comm (std::string ("/proc/self/task/") + entry->d_name + "/comm");
        std::string name;
        std::getline (comm, name);
        found = found || name == "JUCE Timer";
    }

    if (tasks != nullptr)
        closedir (tasks);

    return found;
}

/** Ends the framework's timer thread left by earlier tests, so that a test starts without one. */
bool startWithoutTimerThread()
{
    return pumpUntil ([] { return orbel::FrameworkTimerThread::releaseIfIdle() && ! timerThreadRuns(); }, 10000);
}

struct CountingTimer final : juce::Timer
{
    void timerCallback() override { ++calls; }
    int calls = 0;
};

/** Counts its ticks (and leaves the clock when it goes, however the test ends). */
struct Ticks final : orbel::WindowClock::Listener
{
    ~Ticks() override
    {
        if (auto* clock = orbel::WindowClock::getInstanceWithoutCreating())
            clock->removeListener (*this);
    }

    void windowClockTick() override
    {
        ++count;

        if (onTick)
            onTick();
    }

    int count = 0;
    std::function<void()> onTick;
};
} // namespace

//==============================================================================
TEST (EventLoopTimer, FiresOnceWhenDueOnTheMessageLoopAloneAndNotAfterAStop)
{
    ASSERT_TRUE (startWithoutTimerThread());

    int fired = 0, stoppedFired = 0, laterFired = 0;
    orbel::EventLoopTimer timer ([&] { ++fired; });
    orbel::EventLoopTimer stopped ([&] { ++stoppedFired; });
    orbel::EventLoopTimer later ([&] { ++laterFired; });

    EXPECT_FALSE (timer.isWatched()) << "nothing is handed to the loop before the first start";
    timer.start (0);
    stopped.start (5);
    stopped.stop();
    later.start (40);
    EXPECT_TRUE (timer.isRunning() && timer.isWatched() && later.isRunning());
    EXPECT_FALSE (stopped.isRunning());

    ASSERT_TRUE (pumpUntil ([&] { return laterFired == 1; }, 5000));
    EXPECT_EQ (fired, 1) << "one start, one call";
    EXPECT_EQ (stoppedFired, 0) << "a stopped timer is not called, though its time has passed";
    EXPECT_FALSE (timer.isRunning() || later.isRunning());

    // Started again from its own call, it repeats; the framework's timer thread is never needed.
    int repeats = 0;
    orbel::EventLoopTimer repeating ([&] {
        if (++repeats < 3)
            repeating.start (1);
    });
    repeating.start (1);
    ASSERT_TRUE (pumpUntil ([&] { return repeats == 3; }, 5000));
    EXPECT_FALSE (orbel::FrameworkTimerThread::exists());
    EXPECT_FALSE (timerThreadRuns());
}

TEST (EventLoopTimer, ATimerDeletedBeforeItsDueCallIsNotCalled)
{
    // Both due at once, so that the loop takes both calls in one turn: whichever comes first
    // deletes the other, whose call must then not come.
    int calls = 0;
    std::unique_ptr<orbel::EventLoopTimer> a, b;
    a = std::make_unique<orbel::EventLoopTimer> ([&] {
        ++calls;
        b.reset();
    });
    b = std::make_unique<orbel::EventLoopTimer> ([&] {
        ++calls;
        a.reset();
    });
    a->start (0);
    b->start (0);

    ASSERT_TRUE (pumpUntil ([&] { return calls >= 1; }, 5000));
    pumpFor (20);
    EXPECT_EQ (calls, 1);
}

//==============================================================================
TEST (WindowClock, ListenersOfOnePeriodShareItsTicksAndTheClockStopsWithTheLast)
{
    auto& clock = orbel::WindowClock::getInstance();
    Ticks a, b, other;
    clock.addListener (a, 30);
    clock.addListener (b, 30);
    clock.addListener (other, 45);
    EXPECT_EQ (clock.getNumPeriods(), 2);
    EXPECT_EQ (clock.getPeriodOf (a), 30);
    EXPECT_EQ (clock.getPeriodOf (other), 45);

    // A message that a's tick posts comes after b's tick of the same due time: both are called in
    // one turn of the loop, one wake-up for the two. (The messages keep what they look at: the last
    // of them may come after the test.)
    struct Seen
    {
        int ticksOfB = 0, ticksOfBAtAMessage = -1;
        bool sameTurn = true;
    };
    const auto seen = std::make_shared<Seen>();
    b.onTick = [seen] { ++seen->ticksOfB; };
    a.onTick = [&a, seen] {
        juce::MessageManager::callAsync ([seen, ticksOfA = a.count] {
            seen->ticksOfBAtAMessage = seen->ticksOfB;
            seen->sameTurn = seen->sameTurn && seen->ticksOfB >= ticksOfA;
        });
    };

    ASSERT_TRUE (pumpUntil ([&] { return a.count >= 5 && seen->ticksOfBAtAMessage >= 4; }, 10000));
    EXPECT_TRUE (seen->sameTurn);
    EXPECT_GE (other.count, 1);

    // Listening again with another period moves it.
    clock.addListener (other, 30);
    EXPECT_EQ (clock.getNumPeriods(), 1);

    a.onTick = nullptr;
    b.onTick = nullptr;
    clock.removeListener (a);
    clock.removeListener (b);
    clock.removeListener (other);
    EXPECT_EQ (clock.getNumListeners(), 0);
    EXPECT_EQ (clock.getPeriodOf (a), 0);

    // With no listener and no timer thread of the framework's to look after, the clock waits for
    // nothing.
    ASSERT_TRUE (startWithoutTimerThread());
    Ticks last;
    clock.addListener (last, 30);
    clock.removeListener (last);
    EXPECT_FALSE (clock.isRunning());
}

TEST (WindowClock, AListenerRemovedByAnotherOnTheSameTickIsNotCalled)
{
    auto& clock = orbel::WindowClock::getInstance();
    Ticks first, second;
    first.onTick = [&] { clock.removeListener (second); };
    second.onTick = [&] { clock.removeListener (first); };
    clock.addListener (first, 20);
    clock.addListener (second, 20);

    ASSERT_TRUE (pumpUntil ([&] { return first.count + second.count > 0; }, 5000));
    EXPECT_EQ (first.count + second.count, 1);

    clock.removeListener (first);
    clock.removeListener (second);
}

TEST (WindowClock, WithTheLastListenerGoneTheFrameworksTimerThreadEndsOnceNoTimerRuns)
{
    auto& clock = orbel::WindowClock::getInstance();
    Ticks window;
    clock.addListener (window, 30);

    CountingTimer framework;
    framework.startTimer (10);
    ASSERT_TRUE (pumpUntil ([&] { return framework.calls > 0; }, 5000));
    ASSERT_TRUE (orbel::FrameworkTimerThread::exists());

    // The last window goes while a timer of the framework's still runs: the thread stays for it.
    clock.removeListener (window);
    EXPECT_TRUE (clock.isRunning()) << "the clock looks after the framework's timer thread";
    const int callsBefore = framework.calls;
    ASSERT_TRUE (pumpUntil ([&] { return framework.calls > callsBefore + 5; }, 5000));
    EXPECT_TRUE (timerThreadRuns());

    // Once it stops, the clock lets the thread end and then stops too.
    framework.stopTimer();
    ASSERT_TRUE (pumpUntil ([&] { return ! clock.isRunning(); }, 10000));
    EXPECT_FALSE (orbel::FrameworkTimerThread::exists());
    EXPECT_TRUE (pumpUntil ([] { return ! timerThreadRuns(); }, 5000));
}

//==============================================================================
TEST (FrameworkTimerThread, CountsTheRunningTimersAndEndsTheThreadOnlyWhenNoneRuns)
{
    ASSERT_TRUE (startWithoutTimerThread());
    EXPECT_FALSE (orbel::FrameworkTimerThread::exists());
    EXPECT_EQ (orbel::FrameworkTimerThread::countRunningTimers(), 0);
    EXPECT_TRUE (orbel::FrameworkTimerThread::releaseIfIdle()) << "no thread: nothing to end";

    CountingTimer timers[3];

    for (auto& t : timers)
        t.startTimer (5);

    ASSERT_TRUE (orbel::FrameworkTimerThread::exists());
    EXPECT_EQ (orbel::FrameworkTimerThread::countRunningTimers(), 3);

    // A running timer keeps its thread, and keeps being called.
    timers[0].stopTimer();
    timers[1].stopTimer();
    EXPECT_EQ (orbel::FrameworkTimerThread::countRunningTimers(), 1);
    EXPECT_FALSE (orbel::FrameworkTimerThread::releaseIfIdle());
    const int calls = timers[2].calls;
    ASSERT_TRUE (pumpUntil ([&] { return timers[2].calls > calls; }, 5000));

    // None running: the thread ends, and is gone from the process.
    timers[2].stopTimer();
    EXPECT_TRUE (orbel::FrameworkTimerThread::releaseIfIdle());
    EXPECT_FALSE (orbel::FrameworkTimerThread::exists());
    EXPECT_TRUE (pumpUntil ([] { return ! timerThreadRuns(); }, 5000));

    // The next timer makes a new thread and is called as ever; so is a one-shot call.
    bool called = false;
    juce::Timer::callAfterDelay (5, [&] { called = true; });
    timers[0].startTimer (5);
    ASSERT_TRUE (pumpUntil ([&] { return called && timers[0].calls > 0; }, 5000));
    EXPECT_TRUE (orbel::FrameworkTimerThread::exists());
    timers[0].stopTimer();
}
