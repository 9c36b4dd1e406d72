#pragma once

#include <juce_core/juce_core.h>

#include <netdb.h>

namespace orbel
{

/** One look-up of a host name's addresses that the thread that asked for it can walk away from
    at any moment, without waiting for it.

    The look-up runs in a thread of the C library (getaddrinfo_a, with no notification); the
    asking thread waits for it in steps of its own choice. When the object goes while the look-up
    still runs, the look-up is left to end in the C library's thread: its request (the name it
    reads, the answer it writes) stays on the heap and is freed by a later look-up once the C
    library has let go of it (or never, when none follows). Nothing of this code runs for it
    meanwhile, so the module may be unloaded. An address literal needs no look-up: it is found at
    once.

    Threads: an object is used by one thread at a time; the requests given up are kept in one
    list for the process, under a lock.
*/
class NameLookup
{
public:
    enum class State
    {
        waiting,
        found,
        failed
    };

    /** Starts looking up `host`: a name, or an address literal (IPv6 without brackets). */
    explicit NameLookup (const juce::String& host);

    /** Never waits: a look-up still queued is cancelled, one the C library runs is left to it. */
    ~NameLookup();

    /** Waits at most `ms` for the answer (less when it arrives). */
    State waitFor (int ms);

    State getState() const noexcept { return state; }

    /** The addresses found, as numeric text, IPv6 ones in brackets ("127.0.0.1", "[::1]"). */
    const juce::StringArray& getAddresses() const noexcept { return addresses; }

    /** True when the host was an address literal and nothing was looked up. */
    bool isLiteral() const noexcept { return literal; }

    /** Why the look-up failed, for a log. */
    const juce::String& getError() const noexcept { return error; }

    /** At most this many addresses are kept: a connection tries them in turn, and more would only
        lengthen its wait. */
    static constexpr int maxAddresses = 8;

    //==============================================================================
    /** The C library's calls that run a look-up in its own thread. Tests give others, whose
        look-ups stall until released, end late or fail; each request keeps the calls it was
        started with, so they must live as long as the process. */
    struct Calls
    {
        int (*start) (gaicb* request);                                  // one request, no notification
        int (*suspend) (const gaicb* request, const timespec* timeout); // returns when it ends or in time
        int (*error) (gaicb* request);                                  // EAI_INPROGRESS while it runs
        int (*cancel) (gaicb* request);                                 // EAI_ALLDONE once the library has let go
        void (*freeResult) (addrinfo* result);
    };

    /** Look-ups started while it lives use `calls` (which must outlive the process's look-ups). */
    class ScopedCalls
    {
    public:
        explicit ScopedCalls (const Calls& calls);
        ~ScopedCalls();

    private:
        const Calls* previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedCalls)
    };

    /** Requests given up while they ran that have not been freed yet (for tests and diagnostics). */
    static int countAbandoned();

    /** Frees the requests given up whose look-up has ended and that the C library has let go of;
        every new look-up does this first. */
    static void releaseFinished();

    /** What the C library reads and writes during one look-up (defined in the source). */
    struct Request;

private:
    void takeAnswer();
    static void abandon (Request* request);
    /** Frees a request the C library has let go of, with its answer. */
    static void release (Request* request);

    State state = State::waiting;
    bool literal = false;
    Request* pending = nullptr; // ours until it ends, then freed or given up
    juce::StringArray addresses;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NameLookup)
};

} // namespace orbel
