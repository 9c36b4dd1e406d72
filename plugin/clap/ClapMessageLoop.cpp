/*
 * Decides which thread runs the message loop and keeps the host's descriptor list matched to the
 * loop's. Each attach, detach or HostDriven change leads to updateOwnThread(), which starts or
 * stops the plug-in's own thread. One host at a time is the driver, and descriptors are registered
 * with it alone. Descriptor changes may be noticed on any thread, but are only flagged there and
 * applied later from onDescriptor() or dispatchPending().
 */
#include "plugin/clap/ClapMessageLoop.h"

#include <algorithm>

namespace juce
{
// The framework's own step of its message loop (juce_events, Linux): dispatches what is ready
// and returns false when nothing was.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

ClapMessageLoop::ClapMessageLoop()
{
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
}

ClapMessageLoop::~ClapMessageLoop()
{
    // Change notices end first, so none arrives while the descriptors are handed back and the
    // thread stops.
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    unregisterDescriptors();
    ownThread.stop();
}

void ClapMessageLoop::attach (const clap_host_t* host, const clap_host_posix_fd_support_t* fdSupport)
{
    const bool usable = fdSupport != nullptr && fdSupport->register_fd != nullptr && fdSupport->unregister_fd != nullptr;
    hosts.push_back ({ host, usable ? fdSupport : nullptr });
    chooseDriver();
}

void ClapMessageLoop::detach (const clap_host_t* host)
{
    if (driver.host == host)
    {
        // Needs the driver still set, since the descriptors are handed back through it.
        unregisterDescriptors();
        driver = {};
        hasDriver = false;
    }

    // The host is removed before the new choice, or it could be picked again. If another host
    // offers descriptors it takes over; otherwise the plug-in's own thread may start.
    hosts.erase (std::remove_if (hosts.begin(), hosts.end(), [host] (const Host& h) { return h.host == host; }), hosts.end());
    chooseDriver();
}

void ClapMessageLoop::chooseDriver()
{
    // A driver in place is kept. Otherwise the first host in attach order that offers support is
    // taken, so one that joins second drives when the first offers none.
    if (driver.host == nullptr)
    {
        const auto offering = std::find_if (hosts.begin(), hosts.end(), [] (const Host& h) { return h.fdSupport != nullptr; });

        if (offering != hosts.end())
        {
            driver = *offering;
            hasDriver = true;
        }
    }

    // The own thread stops before the host is given any descriptors, so the two do not run the
    // loop together.
    updateOwnThread();

    if (driver.host != nullptr)
        updateDescriptors();
}

void ClapMessageLoop::updateOwnThread()
{
    // The own thread runs only with at least one host attached, no driver and no HostDriven object
    // alive.
    if (driver.host == nullptr && hostDriven == 0 && ! hosts.empty())
        ownThread.start();
    else
        ownThread.stop(); // this, the host's main thread, is the message thread from here on
}

void ClapMessageLoop::updateDescriptors()
{
    // Cleared before the list is read: a change that comes in after this sets the flag again and
    // is picked up by a later update.
    descriptorsChanged = false;
    const auto current = juce::LinuxEventLoopInternal::getRegisteredFds();

    // With 5 and 7 registered and 7 and 9 current, this loop hands back 5 and the next one
    // registers 9, while 7 is left alone.
    for (auto it = registered.begin(); it != registered.end();)
    {
        if (std::find (current.begin(), current.end(), *it) == current.end())
        {
            driver.fdSupport->unregister_fd (driver.host, *it);
            it = registered.erase (it);
        }
        else
        {
            ++it;
        }
    }

    // A descriptor the host refuses is not recorded, so the next update tries it again.
    for (const auto fd : current)
        if (std::find (registered.begin(), registered.end(), fd) == registered.end()
            && driver.fdSupport->register_fd (driver.host, fd, CLAP_POSIX_FD_READ))
            registered.push_back (fd);
}

void ClapMessageLoop::unregisterDescriptors()
{
    if (driver.host != nullptr)
        for (const auto fd : registered)
            driver.fdSupport->unregister_fd (driver.host, fd);

    registered.clear();
}

void ClapMessageLoop::fdCallbacksChanged()
{
    // Reads the atomic flag rather than the driver itself, which belongs to the host's main
    // thread.
    if (! hasDriver)
        return;

    // The host is told on its main thread: a message (which arrives on a descriptor the host
    // already watches) makes it call back, and the change is handled there.
    descriptorsChanged = true;
    juce::MessageManager::callAsync ([] {});
}

void ClapMessageLoop::onDescriptor (int fd)
{
    // The callback runs first because it may itself add or remove descriptors; the check below
    // then passes the change on at once.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);

    if (driver.host != nullptr && descriptorsChanged)
        updateDescriptors();
}

void ClapMessageLoop::dispatchPending()
{
    // The argument makes each step return instead of waiting, so the loop ends as soon as nothing
    // is ready.
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }

    if (driver.host != nullptr && descriptorsChanged)
        updateDescriptors();
}

ClapMessageLoop::HostDriven::HostDriven (ClapMessageLoop& loopToDrive) : loop (loopToDrive)
{
    // A count rather than a flag, so with two of these alive the own thread stays stopped until
    // both are gone.
    ++loop.hostDriven;
    loop.updateOwnThread();
}

ClapMessageLoop::HostDriven::~HostDriven()
{
    --loop.hostDriven;
    loop.updateOwnThread();
}
