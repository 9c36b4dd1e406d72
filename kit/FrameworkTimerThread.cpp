#include "kit/FrameworkTimerThread.h"

#include <juce_events/juce_events.h>

#include <cstring>
#include <limits>

// Where the framework keeps its timer thread: the static Timer::TimerThread::instance of
// juce_Timer.cpp (null until the first timer starts, null again after the thread is deleted). Its
// class is the framework's own and is declared nowhere else, so its pointer is read as bytes, by
// the name the compiler gives it.
extern unsigned char zaplingFrameworkTimerThreadInstance[sizeof (void*)] asm ("_ZN4juce5Timer11TimerThread8instanceE");

namespace
{
// Reads juce::Timer::positionInQueue, the place of a running timer in the framework's queue. A
// member's name may be given to an explicit instantiation whatever its access; the friend it
// defines hands the member pointer out.
template <typename Tag, typename Tag::Type member>
struct MemberAccess
{
    friend typename Tag::Type memberOf (Tag) { return member; }
};

struct TimerQueuePosition
{
    using Type = size_t juce::Timer::*;
    friend Type memberOf (TimerQueuePosition);
};

template struct MemberAccess<TimerQueuePosition, &juce::Timer::positionInQueue>;

// The framework names its timer thread so.
constexpr const char* kTimerThreadName = "JUCE Timer";

/** The framework's timer thread, or null. The framework's class derives from juce::Thread first,
    so a pointer to it is a pointer to its juce::Thread. */
juce::Thread* timerThread()
{
    void* instance = nullptr;
    std::memcpy (&instance, zaplingFrameworkTimerThreadInstance, sizeof (instance));
    auto* thread = static_cast<juce::Thread*> (instance);

    // Not where this file expects it (another framework version): left alone.
    if (thread != nullptr && (dynamic_cast<void*> (thread) != instance || thread->getThreadName() != kTimerThreadName))
    {
        jassertfalse;
        return nullptr;
    }

    return thread;
}

/** Started with the longest period there is, a timer takes the last place in the framework's queue
    (which is sorted by time left): its place is the number of the others. */
struct QueueProbe final : juce::Timer
{
    void timerCallback() override {}
};
} // namespace

namespace orbel
{

bool FrameworkTimerThread::exists()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return timerThread() != nullptr;
}

int FrameworkTimerThread::countRunningTimers()
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (timerThread() == nullptr)
        return 0;

    QueueProbe probe;
    probe.startTimer (std::numeric_limits<int>::max());
    const auto others = probe.*memberOf (TimerQueuePosition());
    probe.stopTimer();
    return (int) others;
}

bool FrameworkTimerThread::releaseIfIdle()
{
    JUCE_ASSERT_MESSAGE_THREAD

    auto* thread = timerThread();

    if (thread == nullptr)
        return true;

    if (countRunningTimers() > 0)
        return false;

    // Deleted through its virtual destructor: the framework's own, which stops the thread (it waits
    // at most a tenth of a second for its next look) and clears the instance, so that the next
    // timer started makes a new thread.
    delete thread;
    return timerThread() == nullptr;
}

} // namespace orbel
