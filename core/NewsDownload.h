#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace orbel
{

/** One download of the news file: an HTTP(S) POST without parameters, run on the calling thread.

    The transfer is driven in steps of at most `stepMs`; between steps it asks `shouldStop` and,
    when told to, abandons the transfer at once. Only the calling thread ever touches the
    transfer, so a thread that wants the download to end sets the flag that `shouldStop` reads and
    waits for the caller to return; nothing is cancelled from outside.

    No step waits for a name lookup: the names a request needs (the server's, or the proxy's) are
    looked up beforehand in the C library's own thread (NameLookup), which a stop walks away from,
    and handed to the network library with the proxy chosen here (ProxyChoice), so that the
    library never looks up a name itself (its own lookup thread is waited for by its cleanup, up
    to ten seconds with a name server that never answers). For the same reason redirects are
    followed here, not by the library.

    Bounded: the connection (name lookup included) by its time-out, a reply that stalls by the
    stall time-out, the whole download (redirects included) by its own time-out, the reply by its
    size; redirects are limited in number and, like the address, to http and https.
*/
class NewsDownload
{
public:
    struct Limits
    {
        int connectTimeoutMs = 5000;
        int stallTimeoutMs = 5000;   // no byte for this long ends the transfer
        int totalTimeoutMs = 30000;
        size_t maxBytes = 64 * 1024;
        int maxRedirects = 5;
    };

    enum class Outcome
    {
        received, // a whole reply arrived (of any status)
        failed,   // no connection, a time-out or a broken transfer
        tooLarge, // the reply passed the size limit
        stopped   // `shouldStop` said so
    };

    struct Result
    {
        Outcome outcome = Outcome::failed;
        int status = 0;        // the HTTP status of a received reply
        juce::MemoryBlock body;
        juce::String error;    // why it failed, for a log
    };

    /** The longest step between two questions to `shouldStop`. */
    static constexpr int stepMs = 50;

    /** Runs the whole download on the calling thread. */
    static Result post (const juce::String& address, const Limits& limits, const std::function<bool()>& shouldStop);
};

} // namespace orbel
