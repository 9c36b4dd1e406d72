#include "plugin/vst2/Vst2MessageThreadSleeper.h"

#include <juce_gui_basics/juce_gui_basics.h>

// the framework's shared plug-in message thread (juce::MessageThread), as its VST2 client uses it
#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace
{
// The longest single sleep of the message thread, in milliseconds: every piece of work and the
// request to stop wake it at once; this only bounds a wake-up that might be missed.
constexpr int kLongestSleepMs = 1000;

std::mutex instanceLock;
Vst2MessageThreadSleeper* instance = nullptr; // guarded by instanceLock

/** Makes the gate ready after the given time (at once for 0). */
void armGate (int fd, int milliseconds)
{
    itimerspec when {};
    // a zero time would disarm the timer: the smallest non-zero one makes it ready at once
    when.it_value.tv_sec = milliseconds / 1000;
    when.it_value.tv_nsec = milliseconds > 0 ? (long) (milliseconds % 1000) * 1000000L : 1L;
    timerfd_settime (fd, 0, &when, nullptr);
}
} // namespace

void Vst2MessageThreadSleeper::install()
{
    const std::lock_guard<std::mutex> guard (instanceLock);

    if (instance == nullptr)
        instance = new Vst2MessageThreadSleeper(); // deleted at the framework's shutdown
}

Vst2MessageThreadSleeper::Vst2MessageThreadSleeper()
{
    gateFd = timerfd_create (CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);

    if (gateFd < 0)
        return;

    armGate (gateFd, 0);
    juce::LinuxEventLoop::registerFdCallback (gateFd, [this] (int) { onGate(); });
}

Vst2MessageThreadSleeper::~Vst2MessageThreadSleeper()
{
    {
        std::unique_lock<std::mutex> guard (lock);
        closing = true;
        waiter.wake();
        gateLeft.wait (guard, [this] { return ! inGate; });
    }

    if (gateFd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (gateFd);
        close (gateFd);
    }

    const std::lock_guard<std::mutex> guard (instanceLock);
    instance = nullptr;
}

void Vst2MessageThreadSleeper::onGate()
{
    auto* messageThread = dynamic_cast<juce::MessageThread*> (juce::Thread::getCurrentThread());

    {
        const std::lock_guard<std::mutex> guard (lock);

        if (closing)
            return;

        inGate = true;
    }

    if (messageThread == nullptr)
    {
        // A host's thread steps the loop until nothing is ready: the gate goes quiet for a while.
        std::uint64_t expirations = 0;
        [[maybe_unused]] const auto bytes = read (gateFd, &expirations, sizeof (expirations));
        armGate (gateFd, kRetryMs);
    }
    else
    {
        // The shared thread: the gate stays ready, and this step sleeps until there is work. The
        // listener is there only while the thread sleeps here, so it never outlives the thread.
        messageThread->addListener (this);

        if (! messageThread->threadShouldExit())
            waiter.wait (kLongestSleepMs, gateFd);

        messageThread->removeListener (this);
    }

    {
        const std::lock_guard<std::mutex> guard (lock);
        inGate = false;
    }

    gateLeft.notify_all();
}

void Vst2MessageThreadSleeper::exitSignalSent()
{
    waiter.wake();
}
