#pragma once

#include <juce_core/juce_core.h>

#include <curl/curl.h>

#include <memory>

/** A web address parsed by the network library's own parser, so that what the news download
    decides about a name (where it connects, which proxy it takes) matches what the library will
    do with the same text. News thread (or any one thread at a time); never the audio thread. */
class ParsedAddress
{
public:
    /** Parses `text` with the library's flags (CURLU_*); isValid() tells whether it parsed. */
    ParsedAddress (const juce::String& text, unsigned int flags);

    bool isValid() const noexcept { return valid; }

    /** One part of the address (CURLUPART_*), read with the library's flags; empty when the
        address has none or did not parse. */
    juce::String part (CURLUPart which, unsigned int flags = 0) const;

private:
    struct Deleter
    {
        void operator() (CURLU* url) const { curl_url_cleanup (url); }
    };

    std::unique_ptr<CURLU, Deleter> url;
    bool valid = false;
};
