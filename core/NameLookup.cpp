#include "core/NameLookup.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace orbel
{

/** Everything the C library reads or writes while it looks up a name, in one heap block: the
    request, the name and the hints it reads, the answer it writes. */
struct NameLookup::Request
{
    gaicb block {};
    addrinfo hints {};
    std::string name;
    const Calls* calls = nullptr;
    Request* nextAbandoned = nullptr; // the process's list of requests given up
};

namespace
{
    int startInLibrary (gaicb* request)
    {
        gaicb* list[] { request };
        sigevent none {};
        none.sigev_notify = SIGEV_NONE; // nothing of ours is called when it ends
        return getaddrinfo_a (GAI_NOWAIT, list, 1, &none);
    }

    int suspendInLibrary (const gaicb* request, const timespec* timeout)
    {
        const gaicb* const list[] { request };
        return gai_suspend (list, 1, timeout);
    }

    const NameLookup::Calls libraryCalls { startInLibrary, suspendInLibrary, gai_error, gai_cancel, freeaddrinfo };

    std::atomic<const NameLookup::Calls*> currentCalls { &libraryCalls };

    // The requests given up while the C library ran them. Plain storage that needs no destructor:
    // what is left in it when the module is unloaded stays on the heap.
    std::mutex abandonedLock;
    NameLookup::Request* abandonedRequests = nullptr; // guarded by abandonedLock
    int abandonedCount = 0;                           // guarded by abandonedLock

    /** The numeric text of one address, IPv6 in brackets; empty for another family. */
    juce::String addressText (const sockaddr* address)
    {
        char text[INET6_ADDRSTRLEN] {};

        if (address->sa_family == AF_INET)
        {
            const auto* v4 = reinterpret_cast<const sockaddr_in*> (address);
            return inet_ntop (AF_INET, &v4->sin_addr, text, sizeof (text)) != nullptr ? juce::String (text) : juce::String();
        }

        if (address->sa_family == AF_INET6)
        {
            const auto* v6 = reinterpret_cast<const sockaddr_in6*> (address);
            return inet_ntop (AF_INET6, &v6->sin6_addr, text, sizeof (text)) != nullptr ? "[" + juce::String (text) + "]" : juce::String();
        }

        return {};
    }
} // namespace

//==============================================================================
NameLookup::NameLookup (const juce::String& host)
{
    releaseFinished();

    const auto name = host.toStdString();
    in_addr v4 {};
    in6_addr v6 {};

    if (inet_pton (AF_INET, name.c_str(), &v4) == 1)
    {
        literal = true;
        addresses.add (host);
        state = State::found;
        return;
    }

    if (inet_pton (AF_INET6, name.c_str(), &v6) == 1)
    {
        literal = true;
        addresses.add ("[" + host + "]");
        state = State::found;
        return;
    }

    auto request = std::make_unique<Request>();
    request->name = name;
    request->hints.ai_family = AF_UNSPEC;
    request->hints.ai_socktype = SOCK_STREAM; // one entry per address, for a connection
    request->hints.ai_protocol = IPPROTO_TCP;
    request->block.ar_name = request->name.c_str();
    request->block.ar_request = &request->hints;
    request->calls = currentCalls.load();

    if (request->calls->start (&request->block) != 0)
    {
        error = "The name lookup could not be started.";
        state = State::failed;

        // A request that was queued after all (the library may report a failure of its own
        // bookkeeping after queueing it) is the library's until it lets go.
        const auto known = request->calls->cancel (&request->block);

        if (known == EAI_NOTCANCELED)
            abandon (request.release());
        else if (known == EAI_ALLDONE)
            release (request.release());

        return;
    }

    pending = request.release();
}

NameLookup::~NameLookup()
{
    if (pending == nullptr)
        return;

    // EAI_CANCELED: it had not begun; EAI_ALLDONE: it ended and the library let go of it;
    // otherwise it runs in the library's thread, which ends it by itself.
    const auto cancelled = pending->calls->cancel (&pending->block);

    if (cancelled == EAI_CANCELED || cancelled == EAI_ALLDONE)
        release (pending);
    else
        abandon (pending);

    pending = nullptr;
}

NameLookup::State NameLookup::waitFor (int ms)
{
    if (state != State::waiting)
        return state;

    const timespec timeout { ms / 1000, (long) (ms % 1000) * 1000000L };
    pending->calls->suspend (&pending->block, &timeout); // the answer, the time or a signal ends it

    if (pending->calls->error (&pending->block) != EAI_INPROGRESS)
        takeAnswer();

    return state;
}

void NameLookup::takeAnswer()
{
    auto& block = pending->block;
    const auto code = pending->calls->error (&block);

    if (code == 0)
    {
        for (auto* entry = block.ar_result; entry != nullptr && addresses.size() < maxAddresses; entry = entry->ai_next)
        {
            const auto text = entry->ai_addr != nullptr ? addressText (entry->ai_addr) : juce::String();

            if (text.isNotEmpty())
                addresses.addIfNotAlreadyThere (text);
        }
    }

    if (addresses.isEmpty())
    {
        error = code == 0 ? juce::String ("The name has no address.") : juce::String (gai_strerror (code));
        state = State::failed;
    }
    else
    {
        state = State::found;
    }

    // The library lets go of a request a moment after its answer: until then it stays listed.
    if (pending->calls->cancel (&block) == EAI_ALLDONE)
        release (pending);
    else
        abandon (pending);

    pending = nullptr;
}

//==============================================================================
void NameLookup::release (Request* request)
{
    if (request->calls->error (&request->block) == 0 && request->block.ar_result != nullptr)
        request->calls->freeResult (request->block.ar_result);

    delete request;
}

void NameLookup::abandon (Request* request)
{
    const std::lock_guard<std::mutex> guard (abandonedLock);
    request->nextAbandoned = abandonedRequests;
    abandonedRequests = request;
    ++abandonedCount;
}

void NameLookup::releaseFinished()
{
    Request* finished = nullptr;

    {
        const std::lock_guard<std::mutex> guard (abandonedLock);
        auto** link = &abandonedRequests;

        while (auto* request = *link)
        {
            auto& block = request->block;

            if (request->calls->error (&block) != EAI_INPROGRESS && request->calls->cancel (&block) == EAI_ALLDONE)
            {
                *link = request->nextAbandoned;
                request->nextAbandoned = finished;
                finished = request;
                --abandonedCount;
            }
            else
            {
                link = &request->nextAbandoned;
            }
        }
    }

    while (finished != nullptr)
    {
        auto* next = finished->nextAbandoned;
        release (finished);
        finished = next;
    }
}

int NameLookup::countAbandoned()
{
    const std::lock_guard<std::mutex> guard (abandonedLock);
    return abandonedCount;
}

//==============================================================================
NameLookup::ScopedCalls::ScopedCalls (const Calls& calls) : previous (currentCalls.exchange (&calls))
{
}

NameLookup::ScopedCalls::~ScopedCalls()
{
    currentCalls.store (previous);
}

} // namespace orbel
