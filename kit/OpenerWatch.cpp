/*
 * Polls a child process from a timer and reports a non-zero exit code once; an opener still held
 * at a new watch, at the time limit or at destruction goes to the launcher instead.
 */
#include "kit/OpenerWatch.h"

#include "kit/LinkLauncher.h"

namespace orbel
{

OpenerWatch::~OpenerWatch()
{
    letGo();
}

void OpenerWatch::watch (std::unique_ptr<juce::ChildProcess> newOpener)
{
    letGo();

    if (newOpener == nullptr)
        return;

    opener = std::move (newOpener);
    startedMs = juce::Time::getMillisecondCounter();
    startTimer (pollMs);
}

void OpenerWatch::timerCallback()
{
    if (opener == nullptr)
    {
        stopTimer();
        return;
    }

    if (opener->isRunning())
    {
        // Unsigned subtraction keeps the elapsed time right when the counter wraps.
        if (juce::Time::getMillisecondCounter() - startedMs >= (juce::uint32) watchLimitMs)
            letGo();

        return;
    }

    // Ended (and reaped by the framework's look at it): its exit code tells how.
    const auto exitCode = opener->getExitCode();
    stopTimer();
    // Dropped before the callback, so onFailure may start a new watch.
    opener.reset();

    if (exitCode != 0 && onFailure)
        onFailure();
}

void OpenerWatch::letGo()
{
    stopTimer();

    if (opener != nullptr)
        LinkLauncher::reapLater (std::move (opener));
}

} // namespace orbel
