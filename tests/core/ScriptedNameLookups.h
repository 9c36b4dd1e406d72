#pragma once

// Name lookups that a test scripts, in place of the C library's (orbel::NameLookup::Calls).

#include "core/NameLookup.h"
#include "tests/WaitGuard.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace zapling::test
{
/** While it lives, every name lookup of the process follows its script: a stalled name (or every
    name, after stallEveryName) runs until released, a name given an address is found at once,
    any other name is unknown. A released lookup is answered as the C library answers one: by
    writing into the request block, whether or not its asker has given it up, so that a block
    freed too early shows under AddressSanitizer. The end of the script releases what still runs
    and frees what was given up.

    The state behind the calls lives as long as the process, because a request given up keeps
    the calls it was started with. */
class ScriptedNameLookups
{
public:
    ScriptedNameLookups() : installed (calls()) { reset(); }

    ~ScriptedNameLookups()
    {
        release();
        orbel::NameLookup::releaseFinished();
        reset();
    }

    void answer (const std::string& name, const std::string& address)
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        state().answers[name] = address;
    }

    void stall (const std::string& name)
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        state().stalled.insert (name);
    }

    void stallEveryName()
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        state().stallAll = true;
    }

    /** While on, an answered lookup stays listed as running for cancel, as in the moment between
        the C library's answer and its letting go of the request. */
    void keepAnsweredListed (bool keep)
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        state().keepListed = keep;
    }

    /** Lookups of `name` started so far. */
    int started (const std::string& name) const
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        const auto found = state().starts.find (name);
        return found == state().starts.end() ? 0 : found->second;
    }

    /** Lookups started and not yet answered. */
    int running() const
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        int count = 0;

        for (const auto& [block, request] : state().requests)
            count += request.done ? 0 : 1;

        return count;
    }

    /** Waits until `count` lookups of `name` have started (false when the guard runs out). */
    bool waitForStart (const std::string& name, int count = 1) const
    {
        return waitUntil ([&] { return started (name) >= count; }, std::chrono::seconds (20));
    }

    /** Answers every lookup that runs, with its name's address or else 127.0.0.1, and stalls no
        name any more. */
    void release()
    {
        {
            const std::lock_guard<std::mutex> lock (state().mutex);
            state().stalled.clear();
            state().stallAll = false;
            state().keepListed = false;

            for (auto& [block, request] : state().requests)
                if (! request.done)
                    finish (*block, request, 0);
        }

        state().changed.notify_all();
    }

private:
    struct Request
    {
        std::string name;
        bool done = false;
        int code = 0;
    };

    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::map<std::string, std::string> answers;
        std::set<std::string> stalled;
        bool stallAll = false;
        bool keepListed = false;
        std::map<std::string, int> starts;
        std::map<gaicb*, Request> requests; // by block; a block reused for a new request is started anew
    };

    static State& state()
    {
        static auto* shared = new State(); // never destroyed: requests given up may outlive any test
        return *shared;
    }

    static void reset()
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        state().answers.clear();
        state().stalled.clear();
        state().stallAll = false;
        state().keepListed = false;
        state().starts.clear();
    }

    /** Writes the answer into the request block, as the C library does at the end of a lookup. */
    static void finish (gaicb& block, Request& request, int code)
    {
        if (code == 0)
        {
            const auto found = state().answers.find (request.name);
            const auto address = found != state().answers.end() ? found->second : std::string ("127.0.0.1");
            addrinfo hints {};
            hints.ai_flags = AI_NUMERICHOST;
            hints.ai_socktype = SOCK_STREAM;
            code = ::getaddrinfo (address.c_str(), nullptr, &hints, &block.ar_result);
        }

        request.done = true;
        request.code = code;
    }

    static int start (gaicb* block)
    {
        {
            const std::lock_guard<std::mutex> lock (state().mutex);
            auto& request = state().requests[block];
            request = Request { block->ar_name, false, 0 };
            ++state().starts[request.name];

            if (state().stallAll || state().stalled.count (request.name) > 0)
                return 0; // runs until released

            finish (*block, request, state().answers.count (request.name) > 0 ? 0 : EAI_NONAME);
        }

        state().changed.notify_all();
        return 0;
    }

    static int suspend (const gaicb* block, const timespec* timeout)
    {
        std::unique_lock<std::mutex> lock (state().mutex);
        const auto wait = std::chrono::seconds (timeout->tv_sec) + std::chrono::nanoseconds (timeout->tv_nsec);
        const auto done = state().changed.wait_for (lock, wait, [block] { return state().requests.at (const_cast<gaicb*> (block)).done; });
        return done ? 0 : EAI_AGAIN;
    }

    static int error (gaicb* block)
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        const auto found = state().requests.find (block);
        return found == state().requests.end() ? EAI_SYSTEM : found->second.done ? found->second.code : EAI_INPROGRESS;
    }

    static int cancel (gaicb* block)
    {
        const std::lock_guard<std::mutex> lock (state().mutex);
        const auto found = state().requests.find (block);
        // A lookup that runs cannot be cancelled, as in the C library, whose threads start at once.
        if (found == state().requests.end())
            return EAI_ALLDONE;

        return ! found->second.done || state().keepListed ? EAI_NOTCANCELED : EAI_ALLDONE;
    }

    static const orbel::NameLookup::Calls& calls()
    {
        static const orbel::NameLookup::Calls scripted { start, suspend, error, cancel, ::freeaddrinfo };
        return scripted;
    }

    orbel::NameLookup::ScopedCalls installed;
};
} // namespace zapling::test
