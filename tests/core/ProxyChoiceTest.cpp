#include <gtest/gtest.h>

#include "core/ProxyChoice.h"
#include "tests/core/LocalNewsServer.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
using orbel::ProxyChoice;
using zapling::test::ScopedVariable;

TEST (ProxyChoice, NoProxyListsExemptHostsAsTheNetworkLibraryReadsThem)
{
    struct Case
    {
        const char* host;
        const char* list;
        bool exempt;
    };

    const Case cases[] {
        { "news.vantrel.com", "*", true },
        { "news.vantrel.com", "vantrel.com", true },
        { "news.vantrel.com", ".vantrel.com", true },
        { "vantrel.com", ".vantrel.com", true },
        { "NEWS.Vantrel.COM", "vantrel.com", true },
        { "news.vantrel.com.", "vantrel.com", true },
        { "news.vantrel.com", "other.org, vantrel.com", true },
        { "news.vantrel.com", "other.org vantrel.com", true },
        { "notvantrel.com", "vantrel.com", false },
        { "news.vantrel.com", "news.vantrel.com.au", false },
        { "news.vantrel.com", "other.org", false },
        { "news.vantrel.com", "", false },
        { "news.vantrel.com", " , ", false },
        { "10.1.2.3", "10.0.0.0/8", true },
        { "10.1.2.3", "10.1.2.3", true },
        { "11.1.2.3", "10.0.0.0/8", false },
        { "10.1.2.3", "10.0.0.0/33", false },
        { "10.1.2.3", "10.0.0.0/x", false },
        { "10.1.2.3", "10.1", false },
        { "::1", "::1", true },
        { "[::1]", "::1/128", true },
        { "fe80::1", "fe80::/10", true },
        { "fe80::1", "10.0.0.0/8", false },
        { "127.0.0.1", "localhost", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ProxyChoice::isExempt (c.host, c.list), c.exempt) << c.host << " against \"" << c.list << "\"";
}

TEST (ProxyChoice, TheEnvironmentNamesTheProxyAsForTheNetworkLibrary)
{
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> variables;
        const char* scheme;
        ProxyChoice::Kind kind;
        const char* host;
        int port;
        bool looksUpTarget;
        bool error;
    };

    using Kind = ProxyChoice::Kind;
    const Case cases[] {
        { {}, "http", Kind::none, "", 0, true, false },
        { { { "http_proxy", "http://proxy.test:3128" } }, "http", Kind::http, "proxy.test", 3128, false, false },
        { { { "http_proxy", "http://proxy.test:3128" } }, "https", Kind::none, "", 0, true, false },
        // the upper-case name is never read for http
        { { { "HTTP_PROXY", "http://proxy.test:3128" } }, "http", Kind::none, "", 0, true, false },
        { { { "HTTPS_PROXY", "proxy.test" } }, "https", Kind::http, "proxy.test", 1080, false, false },
        { { { "https_proxy", "https://proxy.test" }, { "HTTPS_PROXY", "http://other.test" } }, "https", Kind::https, "proxy.test", 443, false, false },
        { { { "all_proxy", "socks5://proxy.test" } }, "http", Kind::socks5, "proxy.test", 1080, true, false },
        { { { "ALL_PROXY", "socks5h://[::1]:9050" } }, "https", Kind::socks5h, "::1", 9050, false, false },
        { { { "all_proxy", "socks4://10.0.0.1:1081" } }, "http", Kind::socks4, "10.0.0.1", 1081, true, false },
        { { { "all_proxy", "socks4a://proxy.test" } }, "http", Kind::socks4a, "proxy.test", 1080, false, false },
        { { { "all_proxy", "socks://proxy.test" } }, "http", Kind::socks4, "proxy.test", 1080, true, false },
        { { { "http_proxy", "http://user:secret@proxy.test:8080/" } }, "http", Kind::http, "proxy.test", 8080, false, false },
        // an empty variable means no proxy, without falling back to all_proxy
        { { { "http_proxy", "" }, { "all_proxy", "http://proxy.test" } }, "http", Kind::none, "", 0, true, false },
        { { { "http_proxy", "http://proxy.test" }, { "no_proxy", "vantrel.com" } }, "http", Kind::none, "", 0, true, false },
        { { { "http_proxy", "http://proxy.test" }, { "NO_PROXY", "*" } }, "http", Kind::none, "", 0, true, false },
        // the lower-case no_proxy is read first, even when empty
        { { { "http_proxy", "http://proxy.test" }, { "no_proxy", "" }, { "NO_PROXY", "*" } }, "http", Kind::http, "proxy.test", 1080, false, false },
        { { { "http_proxy", "ftp://proxy.test" } }, "http", Kind::none, "", 0, true, true },
        { { { "http_proxy", "http://" } }, "http", Kind::none, "", 0, true, true },
    };

    const char* const names[] { "http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY" };

    for (const auto& c : cases)
    {
        std::string trace;
        for (const auto& [name, value] : c.variables)
            trace += std::string (name) + "=" + value + " ";
        SCOPED_TRACE (trace + c.scheme);

        std::vector<std::unique_ptr<ScopedVariable>> unset;
        for (const auto* name : names)
            unset.push_back (std::make_unique<ScopedVariable> (name, nullptr));

        std::vector<std::unique_ptr<ScopedVariable>> set;
        for (const auto& [name, value] : c.variables)
            set.push_back (std::make_unique<ScopedVariable> (name, value));

        const auto choice = ProxyChoice::forTarget (c.scheme, "news.vantrel.com");

        EXPECT_EQ (choice.kind, c.kind);
        EXPECT_EQ (choice.host, c.host);
        EXPECT_EQ (choice.port, c.port);
        EXPECT_EQ (choice.looksUpTarget(), c.looksUpTarget);
        EXPECT_EQ (choice.error.isNotEmpty(), c.error) << choice.error;

        if (c.kind != Kind::none)
        {
            EXPECT_EQ (choice.address, juce::String (c.variables.front().second));
        }

        // restored in the reverse order of setting
        set.clear();
        unset.clear();
    }
}
} // namespace
