/*
 * Carries a signal from its handler to the message thread through a non-blocking pipe. The handler
 * finds the writing end in a process-wide atomic, which also marks an instance as installed. The
 * message loop watches the reading end and empties it before calling back.
 */
#include "kit/TerminationSignals.h"

#include <array>
#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace orbel
{

namespace
{
constexpr std::array<int, 2> kSignals { SIGTERM, SIGHUP };

// The pipe's writing end for the handler; -1 while no instance is installed.
std::atomic<int> writeEnd { -1 };
std::array<struct sigaction, kSignals.size()> previousActions {};

extern "C" void onTerminationSignal (int)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int savedErrno = errno;
    const char byte = 1;

    if (const int fd = writeEnd.load(); fd >= 0)
        [[maybe_unused]] const auto written = ::write (fd, &byte, 1); // a full pipe already holds a request

    errno = savedErrno;
}
} // namespace

TerminationSignals::TerminationSignals (std::function<void()> onRequestToQuit) : onRequest (std::move (onRequestToQuit))
{
    JUCE_ASSERT_MESSAGE_THREAD
    jassert (! isInstalled());

    if (isInstalled() || ::pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        // With both ends at -1 the destructor undoes nothing, so a refused second instance leaves
        // the first one's handlers in place.
        pipeEnds[0] = pipeEnds[1] = -1;
        return;
    }

    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int) { drain(); });
    writeEnd = pipeEnds[1];

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction (kSignals[i], &action, &previousActions[i]);
}

TerminationSignals::~TerminationSignals()
{
    if (pipeEnds[0] < 0)
        return;

    // The handlers go back first, so that a later signal does not write to a closed descriptor.
    for (size_t i = 0; i < kSignals.size(); ++i)
        ::sigaction (kSignals[i], &previousActions[i], nullptr);

    writeEnd = -1;
    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
}

bool TerminationSignals::isInstalled() noexcept
{
    return writeEnd.load() >= 0;
}

void TerminationSignals::drain()
{
    // Every request waiting in the pipe is answered by one call.
    char bytes[64];
    bool requested = false;

    // 70 waiting bytes take two reads, 64 and 6; the third finds the pipe empty and fails instead
    // of blocking.
    while (::read (pipeEnds[0], bytes, sizeof (bytes)) > 0)
        requested = true;

    if (requested && onRequest)
        onRequest();
}

} // namespace orbel
