#include "kit/DebouncedSave.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace orbel
{

DebouncedSave::DebouncedSave (std::function<void()> saveToCall, int delay) : save (std::move (saveToCall)), delayMs (delay)
{
    JUCE_ASSERT_MESSAGE_THREAD

    wakeFd = ::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC);

    if (wakeFd >= 0)
        juce::LinuxEventLoop::registerFdCallback (wakeFd, [this] (int) { woken(); });
}

DebouncedSave::~DebouncedSave()
{
    stopTimer();

    if (wakeFd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback (wakeFd);
        ::close (wakeFd);
    }
}

void DebouncedSave::changed() noexcept
{
    changes.fetch_add (1);
    const bool wasDue = due.exchange (true);

    if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        messageManager != nullptr && messageManager->isThisTheMessageThread())
    {
        startWaiting();
        return;
    }

    // Once per save at most; later changes are seen by the count. The only thing done here on
    // another thread: a counter in the kernel is raised.
    if (! wasDue && wakeFd >= 0)
        [[maybe_unused]] const auto written = ::eventfd_write (wakeFd, 1);
}

void DebouncedSave::woken()
{
    eventfd_t count = 0;
    [[maybe_unused]] const auto read = ::eventfd_read (wakeFd, &count);

    // A save made meanwhile (flush) may have taken the change already.
    if (due.load())
        startWaiting();
}

void DebouncedSave::startWaiting()
{
    if (isTimerRunning())
        return;

    changesAtPeriodStart = changes.load();
    startTimer (delayMs);
}

void DebouncedSave::timerCallback()
{
    // More changes came during the period: wait another one for them to stop.
    if (const auto now = changes.load(); now != changesAtPeriodStart)
    {
        changesAtPeriodStart = now;
        return;
    }

    stopTimer();

    // Lowered before the save reads what it saves: a change from here on wakes the message
    // thread again and gets a save of its own.
    if (due.exchange (false))
        save();
}

void DebouncedSave::flush()
{
    stopTimer();

    if (due.exchange (false))
        save();
}

} // namespace orbel
