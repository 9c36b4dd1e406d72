#pragma once

#include <juce_core/juce_core.h>

namespace orbel
{

/** The proxy a download goes through, chosen from the environment by the rules the network
    library (libcurl) follows itself: for http the variable http_proxy (lower case only), for
    https https_proxy or HTTPS_PROXY, and else all_proxy or ALL_PROXY; an empty one counts as
    none. No proxy when no_proxy (or NO_PROXY) exempts the host: "*" exempts every host; an
    entry exempts a host name that is the entry or ends in "." and the entry (a leading dot is
    left off), and an address that is the entry or, with "/bits", in its range.

    The news download makes the choice itself and names it to the library, so that the library
    never reads the environment and meets no host name that was not looked up beforehand (it
    would look one up in a thread that a cleanup waits for).
*/
class ProxyChoice
{
public:
    enum class Kind
    {
        none,
        http,
        https,
        socks4,  // the target's address is looked up on this side
        socks4a,
        socks5,  // the target's address is looked up on this side
        socks5h
    };

    /** The choice for a download from `host` (a name or an address literal, IPv6 in brackets or
        not) with `scheme` ("http" or "https"), from this process's environment. */
    static ProxyChoice forTarget (const juce::String& scheme, const juce::String& host);

    /** True when the no_proxy list exempts `host`. */
    static bool isExempt (const juce::String& host, const juce::String& noProxy);

    /** True when the download connects to the target itself or through a proxy that takes its
        address (not its name): the target's name is then looked up here. */
    bool looksUpTarget() const noexcept { return kind == Kind::none || kind == Kind::socks4 || kind == Kind::socks5; }

    Kind kind = Kind::none;
    juce::String address; // the proxy as the environment gives it, for the library; empty: none
    juce::String host;    // its host name or address literal (IPv6 without brackets)
    int port = 0;
    juce::String error;   // the proxy setting cannot be used: the download fails with this

    // The library's default proxy ports.
    static constexpr int defaultProxyPort = 1080;
    static constexpr int defaultHttpsProxyPort = 443;
};

} // namespace orbel
