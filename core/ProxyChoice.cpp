/*
 * Works out from the environment how a download reaches its target: directly, through a proxy, or
 * not at all because the setting is unusable. The exemption list is asked first, then the proxy
 * variables, and the chosen text is parsed into kind, host and port. A result of Kind::none
 * therefore has two meanings, and callers must look at the error text to tell a direct connection
 * from a failed choice. Nothing is kept between calls, so each call reads the environment afresh.
 */
#include "core/ProxyChoice.h"

#include "core/ParsedAddress.h"

#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <optional>

namespace orbel
{

namespace
{
    /** A variable's text; nothing when it is not set (an empty one is set). */
    std::optional<juce::String> variable (const char* name)
    {
        if (const char* value = std::getenv (name))
            return juce::String::fromUTF8 (value);

        return std::nullopt;
    }

    /** The first of two variables that is set. */
    std::optional<juce::String> eitherVariable (const char* first, const char* second)
    {
        // A variable that is set but empty still wins here. With https_proxy="" and HTTPS_PROXY
        // filled, the result is the empty text, which forTarget takes as no proxy.
        if (auto value = variable (first))
            return value;

        return variable (second);
    }

    juce::String withoutBrackets (const juce::String& host)
    {
        if (host.startsWithChar ('[') && host.endsWithChar (']'))
            return host.substring (1, host.length() - 1);

        return host;
    }

    /** An address literal as its family and bytes (4 of 16 used for IPv4). */
    struct Address
    {
        int family = 0;
        std::array<unsigned char, 16> bytes {};
    };

    std::optional<Address> readAddress (const juce::String& text)
    {
        Address address;
        const auto bare = withoutBrackets (text.trim());

        // inet_pton takes complete literals only and looks nothing up, so "10.1" or a host name
        // ends in nullopt and is matched as a name by isExempt.
        if (inet_pton (AF_INET, bare.toRawUTF8(), address.bytes.data()) == 1)
            address.family = AF_INET;
        else if (inet_pton (AF_INET6, bare.toRawUTF8(), address.bytes.data()) == 1)
            address.family = AF_INET6;
        else
            return std::nullopt;

        return address;
    }

    /** True when `address` lies in the range of `entry` ("10.0.0.0/8", or one address). */
    bool inRange (const Address& address, const juce::String& entry)
    {
        // Without a "/" the whole entry is the network, and bits stays at the full length, so only
        // the very same address matches.
        const auto network = readAddress (entry.upToFirstOccurrenceOf ("/", false, false));

        if (! network || network->family != address.family)
            return false;

        const int allBits = address.family == AF_INET ? 32 : 128;
        int bits = allBits;

        if (entry.containsChar ('/'))
        {
            const auto bitsText = entry.fromFirstOccurrenceOf ("/", false, false).trim();

            if (bitsText.isEmpty() || ! bitsText.containsOnly ("0123456789") || bitsText.length() > 3)
                return false;

            bits = bitsText.getIntValue();

            if (bits > allBits)
                return false;
        }

        for (int i = 0; i < bits; ++i)
        {
            const auto mask = (unsigned char) (0x80u >> (i % 8));

            if ((address.bytes[(size_t) (i / 8)] & mask) != (network->bytes[(size_t) (i / 8)] & mask))
                return false;
        }

        return true;
    }

    struct KindName
    {
        const char* scheme;
        ProxyChoice::Kind kind;
    };

    // The proxy schemes the library knows ("socks" is SOCKS4).
    constexpr KindName kindNames[] {
        { "http", ProxyChoice::Kind::http },       { "https", ProxyChoice::Kind::https },
        { "socks", ProxyChoice::Kind::socks4 },    { "socks4", ProxyChoice::Kind::socks4 },
        { "socks4a", ProxyChoice::Kind::socks4a }, { "socks5", ProxyChoice::Kind::socks5 },
        { "socks5h", ProxyChoice::Kind::socks5h },
    };
} // namespace

//==============================================================================
ProxyChoice ProxyChoice::forTarget (const juce::String& scheme, const juce::String& host)
{
    ProxyChoice choice;

    // Asked before the proxy text is read, so a malformed proxy setting causes no error for an
    // exempt host.
    if (isExempt (host, eitherVariable ("no_proxy", "NO_PROXY").value_or (juce::String())))
        return choice;

    // The upper-case HTTP_PROXY is never read: a web server's CGI programs get the client's
    // "Proxy:" header under that name.
    auto text = scheme.equalsIgnoreCase ("https") ? eitherVariable ("https_proxy", "HTTPS_PROXY") : variable ("http_proxy");

    // Only an unset variable falls back to this pair; an empty one stops the search and means a
    // direct connection.
    if (! text)
        text = eitherVariable ("all_proxy", "ALL_PROXY");

    if (! text || text->trim().isEmpty())
        return choice;

    // Read as the library reads it: a name without a scheme is taken as an HTTP proxy.
    const ParsedAddress url (*text, CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME);

    if (! url.isValid())
    {
        choice.error = "The proxy setting is not an address.";
        return choice;
    }

    const auto proxyScheme = url.part (CURLUPART_SCHEME).toLowerCase();

    // The table's schemes are lower case and differ from each other, so at most one row matches.
    // Kind::none left after the loop means an unknown scheme.
    for (const auto& name : kindNames)
        if (proxyScheme == name.scheme)
            choice.kind = name.kind;

    if (choice.kind == Kind::none)
    {
        choice.error = "The proxy setting names a kind of proxy that is not supported.";
        return choice;
    }

    choice.address = *text;
    choice.host = withoutBrackets (url.part (CURLUPART_HOST, CURLU_URLDECODE));
    const auto portText = url.part (CURLUPART_PORT);
    choice.port = portText.isNotEmpty() ? portText.getIntValue() : (choice.kind == Kind::https ? defaultHttpsProxyPort : defaultProxyPort);

    if (choice.host.isEmpty())
    {
        choice.error = "The proxy setting names no host.";
        choice.kind = Kind::none;
    }

    return choice;
}

bool ProxyChoice::isExempt (const juce::String& hostToCheck, const juce::String& noProxy)
{
    if (noProxy.trim() == "*")
        return true;

    auto host = withoutBrackets (hostToCheck.trim());

    // "example.com." is the same name in its fully qualified form; without this it would miss the
    // entry "example.com".
    if (host.endsWithChar ('.'))
        host = host.dropLastCharacters (1);

    const auto address = readAddress (host);

    // Entries may be parted by commas, blanks or tabs, so "a, b" yields an empty token between
    // them, skipped below.
    for (auto entry : juce::StringArray::fromTokens (noProxy, ", \t", {}))
    {
        entry = entry.trim();

        if (entry.isEmpty())
            continue;

        if (entry == "*")
            return true;

        if (address)
        {
            if (inRange (*address, entry))
                return true;

            continue;
        }

        if (entry.startsWithChar ('.'))
            entry = entry.substring (1);

        if (entry.endsWithChar ('.'))
            entry = entry.dropLastCharacters (1);

        if (entry.isNotEmpty() && (host.equalsIgnoreCase (entry) || host.endsWithIgnoreCase ("." + entry)))
            return true;
    }

    return false;
}

} // namespace orbel
