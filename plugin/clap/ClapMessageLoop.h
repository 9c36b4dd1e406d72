#pragma once

#include "plugin/EventLoopWaiter.h" // also the framework's juce::LinuxEventLoopInternal
#include "plugin/clap/ClapMessageThread.h"
#include "plugin/clap/ClapPosixFdSupport.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <vector>

/** Runs the framework's message loop for the CLAP module, once per process for every instance.

    Where a host offers posix-fd-support, its main thread runs the loop, as Linux CLAP hosts
    expect: the loop's descriptors are registered with the host, which calls back (onDescriptor)
    when one has something to read, an open editor's work included (its window events, its
    messages, the windows' clock), so no timer is needed. No thread of the plug-in's own runs
    then, so a host with nothing to do is woken by nothing of the plug-in's. Where no host offers it, a thread of the plug-in's own
    (ClapMessageThread) runs the loop and sleeps until there is work, except while the host's
    main thread takes it over (HostDriven: while an editor is open, which a host's timer then
    drives, and while an instance builds its processor).

    Every call comes on the host's main thread (where the CLAP calls that lead to them come).
*/
class ClapMessageLoop final : private juce::LinuxEventLoopInternal::Listener
{
public:
    ClapMessageLoop();
    ~ClapMessageLoop() override;

    /** An instance's host joins; fdSupport is its posix-fd-support, null when it offers none. */
    void attach (const clap_host_t* host, const clap_host_posix_fd_support_t* fdSupport);

    /** The host leaves (before the instance is destroyed): its descriptors are handed back. */
    void detach (const clap_host_t* host);

    /** A host's call back for one of the loop's descriptors. */
    void onDescriptor (int fd);

    /** Dispatches everything that is due (from a host's timer). */
    void dispatchPending();

    /** True when the host's main thread runs the loop for good (a host offers descriptors). */
    bool isRunByHost() const noexcept { return driver.host != nullptr; }

    /** While one of these lives, the host's main thread runs the loop. */
    class HostDriven
    {
    public:
        explicit HostDriven (ClapMessageLoop& loopToDrive);
        ~HostDriven();

    private:
        ClapMessageLoop& loop;
        JUCE_DECLARE_NON_COPYABLE (HostDriven)
    };

private:
    struct Host
    {
        const clap_host_t* host = nullptr;
        const clap_host_posix_fd_support_t* fdSupport = nullptr; // null: none offered
    };

    // any thread: the framework added or removed a descriptor
    void fdCallbacksChanged() override;

    void chooseDriver();
    void updateDescriptors();
    void unregisterDescriptors();
    void updateOwnThread();

    std::vector<Host> hosts;
    Host driver;                  // the host whose main loop watches the descriptors (none: null host)
    std::vector<int> registered;  // the descriptors registered with the driver
    int hostDriven = 0;           // HostDriven objects alive
    ClapMessageThread ownThread;

    // read on any thread: whether descriptor changes must reach the driver, and that one came
    std::atomic<bool> hasDriver { false };
    std::atomic<bool> descriptorsChanged { false };

    JUCE_DECLARE_NON_COPYABLE (ClapMessageLoop)
};
