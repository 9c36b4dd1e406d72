#include "core/NewsDownload.h"

#include "core/NameLookup.h"
#include "core/ParsedAddress.h"
#include "core/ProxyChoice.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <vector>

namespace orbel
{

namespace
{
    using Clock = std::chrono::steady_clock;

    struct Transfer
    {
        juce::MemoryBlock body;
        size_t maxBytes = 0;
        bool tooLarge = false;
    };

    // Called by the library on the thread that drives the transfer.
    size_t receive (char* data, size_t size, size_t count, void* userData)
    {
        auto& transfer = *static_cast<Transfer*> (userData);
        const size_t bytes = size * count;

        if (transfer.body.getSize() + bytes > transfer.maxBytes)
        {
            transfer.tooLarge = true;
            return 0; // the library ends the transfer with a write error
        }

        transfer.body.append (data, bytes);
        return bytes;
    }

    struct EasyDeleter
    {
        void operator() (CURL* easy) const { curl_easy_cleanup (easy); }
    };

    struct MultiDeleter
    {
        void operator() (CURLM* multi) const { curl_multi_cleanup (multi); }
    };

    struct ListDeleter
    {
        void operator() (curl_slist* list) const { curl_slist_free_all (list); }
    };

    constexpr const char* webProtocols = "http,https";

    int msUntil (Clock::time_point deadline)
    {
        return (int) std::chrono::duration_cast<std::chrono::milliseconds> (deadline - Clock::now()).count();
    }

    /** The statuses whose Location is followed. After 301, 302 and 303 the next request is a GET
        (as browsers and the library itself do with a POST); 307 and 308 repeat the POST. */
    bool isRedirect (int status)
    {
        return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    }

    /** A host name the library takes as it is written, so that the address handed over for it is
        the one it finds: labels of ASCII letters, digits, '-' and '_', joined by dots (one dot may
        end it). A name in another script would reach the library converted and be looked up
        again by the library itself. */
    bool isPlainHostName (const juce::String& host)
    {
        const auto name = host.endsWithChar ('.') ? host.dropLastCharacters (1) : host;

        if (name.isEmpty() || ! name.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_."))
            return false;

        for (const auto& label : juce::StringArray::fromTokens (name, ".", {}))
            if (label.isEmpty())
                return false;

        return ! name.startsWithChar ('.') && ! name.contains ("..");
    }

    /** The parts of a web address that the download needs, read by the library's own parser. */
    struct Target
    {
        juce::String scheme;
        juce::String host; // as the address writes it (IPv6 in brackets)
        int port = 0;
        juce::String error;
    };

    Target readTarget (const juce::String& address)
    {
        Target target;
        const ParsedAddress url (address, 0);

        if (! url.isValid())
        {
            target.error = "The news address is not a web address.";
            return target;
        }

        target.scheme = url.part (CURLUPART_SCHEME).toLowerCase();
        target.host = url.part (CURLUPART_HOST);
        target.port = url.part (CURLUPART_PORT, CURLU_DEFAULT_PORT).getIntValue();

        if (target.scheme != "http" && target.scheme != "https")
            target.error = "The news address is not a web address.";
        else if (! target.host.startsWithChar ('[') && ! isPlainHostName (target.host))
            target.error = "The news server's name is not a plain host name.";

        return target;
    }

    struct Name
    {
        juce::String host; // a name or an address literal (IPv6 without brackets)
        int port = 0;
    };

    enum class LookedUp
    {
        found,
        failed,
        stopped
    };

    /** Looks up every name at once, waiting in steps of at most NewsDownload::stepMs that ask
        `shouldStop`, for at most `limitMs` in all. Adds one entry for the library's address list
        per name ("host:port:address,address"); an address literal needs none. On a stop or a
        failure the look-ups still running are given up (NameLookup), never waited for. */
    LookedUp lookUp (const std::vector<Name>& names, int limitMs, const std::function<bool()>& shouldStop,
                     juce::StringArray& entries, juce::String& error)
    {
        std::vector<std::unique_ptr<NameLookup>> lookups;

        for (const auto& name : names)
            lookups.push_back (std::make_unique<NameLookup> (name.host));

        const auto deadline = Clock::now() + std::chrono::milliseconds (limitMs);

        for (auto& lookup : lookups)
        {
            while (lookup->getState() == NameLookup::State::waiting)
            {
                if (shouldStop())
                    return LookedUp::stopped;

                const auto left = msUntil (deadline);

                if (left <= 0)
                {
                    error = "The name lookup took longer than a connection may.";
                    return LookedUp::failed;
                }

                lookup->waitFor (juce::jmin (NewsDownload::stepMs, left));
            }
        }

        for (size_t i = 0; i < names.size(); ++i)
        {
            const auto& lookup = *lookups[i];

            if (lookup.getState() == NameLookup::State::failed)
            {
                error = names[i].host + ": " + lookup.getError();
                return LookedUp::failed;
            }

            if (lookup.isLiteral())
                continue;

            const auto addresses = lookup.getAddresses().joinIntoString (",");
            entries.add (names[i].host + ":" + juce::String (names[i].port) + ":" + addresses);

            // The same entry without the closing dot, however the library writes the name.
            if (names[i].host.endsWithChar ('.'))
                entries.add (names[i].host.dropLastCharacters (1) + ":" + juce::String (names[i].port) + ":" + addresses);
        }

        return LookedUp::found;
    }

    /** One request, without following a redirect: the names it needs are looked up first (see
        lookUp), then handed to the library with the proxy chosen here, so that the library never
        looks up a name or reads a proxy setting by itself. `redirect` receives the next address
        of a redirect reply. */
    NewsDownload::Result request (const juce::String& address, bool asPost, const NewsDownload::Limits& limits,
                                  Clock::time_point deadline, const std::function<bool()>& shouldStop, juce::String& redirect)
    {
        NewsDownload::Result result;
        const auto target = readTarget (address);

        if (target.error.isNotEmpty())
        {
            result.error = target.error;
            return result;
        }

        const auto proxy = ProxyChoice::forTarget (target.scheme, target.host);

        if (proxy.error.isNotEmpty())
        {
            result.error = proxy.error;
            return result;
        }

        std::vector<Name> names;

        if (proxy.looksUpTarget())
            names.push_back ({ target.host.removeCharacters ("[]"), target.port });

        if (proxy.kind != ProxyChoice::Kind::none)
            names.push_back ({ proxy.host, proxy.port });

        // The connection's time-out covers the look-up, as it does in the library.
        const auto lookupStart = Clock::now();
        juce::StringArray entries;

        switch (lookUp (names, juce::jmin (limits.connectTimeoutMs, msUntil (deadline)), shouldStop, entries, result.error))
        {
            case LookedUp::stopped:
                result.outcome = NewsDownload::Outcome::stopped;
                return result;
            case LookedUp::failed:
                return result;
            case LookedUp::found:
                break;
        }

        const auto lookupMs = (int) std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - lookupStart).count();
        const auto connectMs = juce::jmax (1, limits.connectTimeoutMs - lookupMs);
        const auto totalMs = msUntil (deadline);

        if (totalMs <= 0)
        {
            result.error = "The download took longer than it may.";
            return result;
        }

        // Declared first, so that they outlive the handles that point at them.
        std::unique_ptr<curl_slist, ListDeleter> resolve;
        Transfer transfer;
        transfer.maxBytes = limits.maxBytes;
        char errorText[CURL_ERROR_SIZE] = {};

        for (const auto& entry : entries)
        {
            auto* longer = curl_slist_append (resolve.get(), entry.toRawUTF8());

            if (longer == nullptr)
            {
                result.error = "The news request could not be set up.";
                return result;
            }

            resolve.release();
            resolve.reset (longer);
        }

        std::unique_ptr<CURLM, MultiDeleter> multi (curl_multi_init());
        std::unique_ptr<CURL, EasyDeleter> easy (curl_easy_init());

        if (multi == nullptr || easy == nullptr)
        {
            result.error = "The network library could not start a transfer.";
            return result;
        }

        auto* e = easy.get();
        const auto stallSeconds = (long) juce::jmax (1, (limits.stallTimeoutMs + 999) / 1000);
        const bool method = asPost ? curl_easy_setopt (e, CURLOPT_POST, 1L) == CURLE_OK
                                         && curl_easy_setopt (e, CURLOPT_POSTFIELDS, "") == CURLE_OK
                                         && curl_easy_setopt (e, CURLOPT_POSTFIELDSIZE, 0L) == CURLE_OK
                                   : curl_easy_setopt (e, CURLOPT_HTTPGET, 1L) == CURLE_OK;
        const bool set = method
                      && curl_easy_setopt (e, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK
                      && curl_easy_setopt (e, CURLOPT_PROTOCOLS_STR, webProtocols) == CURLE_OK
                      && curl_easy_setopt (e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
                      && curl_easy_setopt (e, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK
                      && curl_easy_setopt (e, CURLOPT_RESOLVE, resolve.get()) == CURLE_OK
                      && curl_easy_setopt (e, CURLOPT_PROXY, proxy.address.toRawUTF8()) == CURLE_OK
                      && curl_easy_setopt (e, CURLOPT_NOPROXY, "") == CURLE_OK
                      && curl_easy_setopt (e, CURLOPT_CONNECTTIMEOUT_MS, (long) connectMs) == CURLE_OK
                      && curl_easy_setopt (e, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK
                      && curl_easy_setopt (e, CURLOPT_LOW_SPEED_TIME, stallSeconds) == CURLE_OK
                      && curl_easy_setopt (e, CURLOPT_TIMEOUT_MS, (long) totalMs) == CURLE_OK
                      && curl_easy_setopt (e, CURLOPT_WRITEFUNCTION, receive) == CURLE_OK
                      && curl_easy_setopt (e, CURLOPT_WRITEDATA, &transfer) == CURLE_OK
                      && curl_easy_setopt (e, CURLOPT_ERRORBUFFER, errorText) == CURLE_OK
                      && curl_multi_add_handle (multi.get(), e) == CURLM_OK;

        if (! set)
        {
            result.error = "The news request could not be set up.";
            return result;
        }

        // Short steps: each waits at most stepMs for the connection, then asks whether to stop.
        int running = 1;
        auto code = curl_multi_perform (multi.get(), &running);

        while (code == CURLM_OK && running > 0)
        {
            if (shouldStop())
            {
                curl_multi_remove_handle (multi.get(), e);
                result.outcome = NewsDownload::Outcome::stopped;
                return result;
            }

            code = curl_multi_poll (multi.get(), nullptr, 0, NewsDownload::stepMs, nullptr);

            if (code == CURLM_OK)
                code = curl_multi_perform (multi.get(), &running);
        }

        auto transferCode = code == CURLM_OK ? CURLE_OK : CURLE_FAILED_INIT;
        int messagesLeft = 0;

        while (auto* message = curl_multi_info_read (multi.get(), &messagesLeft))
            if (message->msg == CURLMSG_DONE && message->easy_handle == e)
                transferCode = message->data.result;

        curl_multi_remove_handle (multi.get(), e);

        if (transfer.tooLarge)
        {
            result.outcome = NewsDownload::Outcome::tooLarge;
            return result;
        }

        if (transferCode != CURLE_OK)
        {
            result.error = errorText[0] != 0 ? juce::String::fromUTF8 (errorText) : juce::String::fromUTF8 (curl_easy_strerror (transferCode));
            return result;
        }

        long status = 0;
        curl_easy_getinfo (e, CURLINFO_RESPONSE_CODE, &status);

        if (isRedirect ((int) status))
        {
            char* location = nullptr;

            if (curl_easy_getinfo (e, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
                redirect = juce::String::fromUTF8 (location);
        }

        result.outcome = NewsDownload::Outcome::received;
        result.status = (int) status;
        result.body = std::move (transfer.body);
        return result;
    }
} // namespace

NewsDownload::Result NewsDownload::post (const juce::String& address, const Limits& limits,
                                         const std::function<bool()>& shouldStop)
{
    if (shouldStop())
    {
        Result result;
        result.outcome = Outcome::stopped;
        return result;
    }

    const auto deadline = Clock::now() + std::chrono::milliseconds (limits.totalTimeoutMs);
    auto current = address;
    auto asPost = true;

    // Redirects are followed here rather than by the library, so that the name of each new host
    // is looked up in steps as well.
    for (int redirects = 0;; ++redirects)
    {
        juce::String next;
        auto result = request (current, asPost, limits, deadline, shouldStop, next);

        if (result.outcome != Outcome::received || next.isEmpty() || limits.maxRedirects <= 0)
            return result;

        if (redirects >= limits.maxRedirects)
        {
            Result tooMany;
            tooMany.error = "The news server redirected more than " + juce::String (limits.maxRedirects) + " times.";
            return tooMany;
        }

        asPost = result.status == 307 || result.status == 308;
        current = next;
    }
}

} // namespace orbel
