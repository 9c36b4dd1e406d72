#pragma once

// A news server on 127.0.0.1 for the tests of the news feed, and a scoped environment variable.

#include "tests/WaitGuard.h"

#include <juce_core/juce_core.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

namespace zapling::test
{
//==============================================================================
/** A one-connection-at-a-time HTTP server on 127.0.0.1 with an ephemeral port. It answers every
    request with the configured status and body, counts requests, and can hold its answers until
    released (or, never released, stall until it is destroyed). Every loop is bounded. */
class LocalNewsServer
{
public:
    using Clock = std::chrono::steady_clock;

    LocalNewsServer()
    {
        listener = ::socket (AF_INET, SOCK_STREAM, 0);
        const int yes = 1;
        ::setsockopt (listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof (yes));

        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        address.sin_port = 0;

        if (::bind (listener, reinterpret_cast<sockaddr*> (&address), sizeof (address)) != 0
            || ::listen (listener, 8) != 0)
            throw std::runtime_error ("the local news server could not listen");

        socklen_t length = sizeof (address);
        ::getsockname (listener, reinterpret_cast<sockaddr*> (&address), &length);
        port = ntohs (address.sin_port);

        worker = std::thread ([this] { serve(); });
    }

    ~LocalNewsServer()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            stopping = true;
        }

        released.notify_all();
        worker.join();
        ::close (listener);
    }

    void respond (int statusToSend, std::string bodyToSend)
    {
        const std::lock_guard<std::mutex> guard (lock);
        status = statusToSend;
        body = std::move (bodyToSend);
    }

    /** The next `times` requests are answered with a redirect (`status`, `location`) at once. */
    void redirect (int statusToSend, std::string location, int times)
    {
        const std::lock_guard<std::mutex> guard (lock);
        redirectStatus = statusToSend;
        redirectLocation = std::move (location);
        redirectsLeft = times;
    }

    void holdAnswers()
    {
        const std::lock_guard<std::mutex> guard (lock);
        holding = true;
        stallAfter.reset();
    }

    /** Sends the head and the first `bytes` of each answer's body, then keeps the connection
        open without sending more until released (or destroyed): a reply that stalls half-way. */
    void stallAfterBodyBytes (size_t bytes)
    {
        const std::lock_guard<std::mutex> guard (lock);
        stallAfter = bytes;
        holding = true;
    }

    void releaseAnswers()
    {
        {
            const std::lock_guard<std::mutex> guard (lock);
            holding = false;
            stallAfter.reset();
        }

        released.notify_all();
    }

    /** Answers that stopped half-way and are being held. */
    int stalledAnswers() const { return stalls.load(); }

    /** Connections whose client hung up while the server held them. */
    int clientsGoneWhileHeld() const { return hangUps.load(); }

    int requestCount() const { return requests.load(); }

    std::string lastRequestLine() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return requestLines.empty() ? std::string() : requestLines.back();
    }

    /** Every request line so far, in order. */
    std::vector<std::string> allRequestLines() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return requestLines;
    }

    /** Waits until at least `count` requests have arrived (false when the guard runs out). */
    bool waitForRequests (int count) const
    {
        return waitUntil ([this, count] { return requests.load() >= count; }, kEventGuard);
    }

    /** A guard for the waits of the tests on this server's events; scaled by the build. */
    static constexpr auto kEventGuard = std::chrono::seconds (20);

    juce::String baseAddress() const { return "http://127.0.0.1:" + juce::String (port) + "/"; }

    /** The same server under another host name (which a test's lookups must answer). */
    juce::String addressNamed (const juce::String& host) const { return "http://" + host + ":" + juce::String (port) + "/"; }

    int getPort() const { return port; }

private:
    static constexpr int pollMs = 20;
    static constexpr auto ioLimit = std::chrono::seconds (3); // per request: reading it, writing the answer
    static constexpr size_t maxRequestBytes = 16 * 1024;

    bool isStopping() const
    {
        const std::lock_guard<std::mutex> guard (lock);
        return stopping;
    }

    void serve()
    {
        while (! isStopping())
        {
            pollfd waiting { listener, POLLIN, 0 };

            if (::poll (&waiting, 1, pollMs) <= 0)
                continue;

            const int client = ::accept (listener, nullptr, nullptr);

            if (client < 0)
                continue;

            handle (client);
            ::close (client);
        }
    }

    void handle (int client)
    {
        std::string request;
        const auto readDeadline = Clock::now() + guard (ioLimit);

        while (request.find ("\r\n\r\n") == std::string::npos && request.size() < maxRequestBytes
               && Clock::now() < readDeadline && ! isStopping())
        {
            pollfd readable { client, POLLIN, 0 };

            if (::poll (&readable, 1, pollMs) <= 0)
                continue;

            char buffer[1024];
            const auto received = ::recv (client, buffer, sizeof (buffer), 0);

            if (received <= 0)
                return;

            request.append (buffer, (size_t) received);
        }

        std::string answer;
        size_t sendFirst = 0; // bytes to send before a stall, when the answer stalls

        {
            std::unique_lock<std::mutex> guard (lock);
            requestLines.push_back (request.substr (0, request.find ("\r\n")));
            ++requests;

            if (redirectsLeft > 0)
            {
                --redirectsLeft;
                answer = "HTTP/1.1 " + std::to_string (redirectStatus) + " Moved\r\n"
                       + "Location: " + redirectLocation + "\r\n"
                       + "Content-Length: 0\r\n"
                       + "Connection: close\r\n\r\n";
                guard.unlock();
                sendAll (client, answer.data(), answer.size());
                return;
            }

            answer = "HTTP/1.1 " + std::to_string (status) + " Status\r\n"
                   + "Content-Type: text/xml\r\n"
                   + "Content-Length: " + std::to_string (body.size()) + "\r\n"
                   + "Connection: close\r\n\r\n";
            sendFirst = stallAfter ? answer.size() + std::min (*stallAfter, body.size()) : 0;
            answer += body;
        }

        if (sendFirst > 0 && ! sendAll (client, answer.data(), sendFirst))
            return;

        if (sendFirst > 0)
            ++stalls;

        if (! holdWhileHeld (client))
            return;

        sendAll (client, answer.data() + sendFirst, answer.size() - sendFirst);
    }

    /** Waits while answers are held; false when the server stops or the client hangs up. */
    bool holdWhileHeld (int client)
    {
        std::unique_lock<std::mutex> guard (lock);

        while (! stopping && holding)
        {
            guard.unlock();
            char probe;
            pollfd readable { client, POLLIN, 0 };
            const bool hungUp = ::poll (&readable, 1, 0) > 0 && ::recv (client, &probe, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
            guard.lock();

            if (hungUp)
            {
                ++hangUps;
                return false;
            }

            released.wait_for (guard, std::chrono::milliseconds (pollMs));
        }

        return ! stopping;
    }

    bool sendAll (int client, const char* data, size_t size)
    {
        size_t sent = 0;
        const auto writeDeadline = Clock::now() + guard (ioLimit);

        while (sent < size && Clock::now() < writeDeadline && ! isStopping())
        {
            pollfd writable { client, POLLOUT, 0 };

            if (::poll (&writable, 1, pollMs) <= 0)
                continue;

            const auto n = ::send (client, data + sent, size - sent, MSG_NOSIGNAL);

            if (n <= 0)
                return false;

            sent += (size_t) n;
        }

        return sent == size;
    }

    int listener = -1;
    int port = 0;
    std::thread worker;
    std::atomic<int> requests { 0 };
    std::atomic<int> stalls { 0 };
    std::atomic<int> hangUps { 0 };

    mutable std::mutex lock;
    std::condition_variable released;
    bool stopping = false;
    bool holding = false;
    std::optional<size_t> stallAfter;
    int status = 200;
    std::string body;
    std::vector<std::string> requestLines;
    int redirectStatus = 302;
    std::string redirectLocation;
    int redirectsLeft = 0;
};

/** Sets (or unsets) one environment variable and restores it afterwards. */
class ScopedVariable
{
public:
    ScopedVariable (const char* nameToUse, const char* value) : name (nameToUse)
    {
        if (const char* old = std::getenv (name))
            saved = old;

        if (value != nullptr)
            ::setenv (name, value, 1);
        else
            ::unsetenv (name);
    }

    ~ScopedVariable()
    {
        if (saved)
            ::setenv (name, saved->c_str(), 1);
        else
            ::unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> saved;
};

/** No proxy between a download and the local server, for as long as it lives. */
struct NoProxies
{
    ScopedVariable noProxy { "no_proxy", "127.0.0.1,localhost" };
    ScopedVariable httpProxy { "http_proxy", nullptr };
    ScopedVariable httpProxyUpper { "HTTP_PROXY", nullptr };
    ScopedVariable allProxy { "all_proxy", nullptr };
};

} // namespace zapling::test
