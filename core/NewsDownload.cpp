#include "core/NewsDownload.h"

#include <curl/curl.h>

#include <memory>

namespace orbel
{

namespace
{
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

    constexpr const char* webProtocols = "http,https";
} // namespace

NewsDownload::Result NewsDownload::post (const juce::String& address, const Limits& limits,
                                         const std::function<bool()>& shouldStop)
{
    Result result;

    if (shouldStop())
    {
        result.outcome = Outcome::stopped;
        return result;
    }

    std::unique_ptr<CURLM, MultiDeleter> multi (curl_multi_init());
    std::unique_ptr<CURL, EasyDeleter> easy (curl_easy_init());

    if (multi == nullptr || easy == nullptr)
    {
        result.error = "The network library could not start a transfer.";
        return result;
    }

    Transfer transfer;
    transfer.maxBytes = limits.maxBytes;
    char errorText[CURL_ERROR_SIZE] = {};
    auto* e = easy.get();

    const auto stallSeconds = (long) juce::jmax (1, (limits.stallTimeoutMs + 999) / 1000);
    const bool set = curl_easy_setopt (e, CURLOPT_URL, address.toRawUTF8()) == CURLE_OK
                  && curl_easy_setopt (e, CURLOPT_PROTOCOLS_STR, webProtocols) == CURLE_OK
                  && curl_easy_setopt (e, CURLOPT_REDIR_PROTOCOLS_STR, webProtocols) == CURLE_OK
                  && curl_easy_setopt (e, CURLOPT_POST, 1L) == CURLE_OK
                  && curl_easy_setopt (e, CURLOPT_POSTFIELDS, "") == CURLE_OK
                  && curl_easy_setopt (e, CURLOPT_POSTFIELDSIZE, 0L) == CURLE_OK
                  && curl_easy_setopt (e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK
                  && curl_easy_setopt (e, CURLOPT_FOLLOWLOCATION, limits.maxRedirects > 0 ? 1L : 0L) == CURLE_OK
                  && curl_easy_setopt (e, CURLOPT_MAXREDIRS, (long) limits.maxRedirects) == CURLE_OK
                  && curl_easy_setopt (e, CURLOPT_CONNECTTIMEOUT_MS, (long) limits.connectTimeoutMs) == CURLE_OK
                  && curl_easy_setopt (e, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK
                  && curl_easy_setopt (e, CURLOPT_LOW_SPEED_TIME, stallSeconds) == CURLE_OK
                  && curl_easy_setopt (e, CURLOPT_TIMEOUT_MS, (long) limits.totalTimeoutMs) == CURLE_OK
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
            result.outcome = Outcome::stopped;
            return result;
        }

        code = curl_multi_poll (multi.get(), nullptr, 0, stepMs, nullptr);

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
        result.outcome = Outcome::tooLarge;
        return result;
    }

    if (transferCode != CURLE_OK)
    {
        result.error = errorText[0] != 0 ? juce::String::fromUTF8 (errorText) : juce::String::fromUTF8 (curl_easy_strerror (transferCode));
        return result;
    }

    long status = 0;
    curl_easy_getinfo (e, CURLINFO_RESPONSE_CODE, &status);

    result.outcome = Outcome::received;
    result.status = (int) status;
    result.body = std::move (transfer.body);
    return result;
}

} // namespace orbel
