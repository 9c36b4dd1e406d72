#include "kit/LinkLauncher.h"

#include "core/FileUrl.h"
#include "core/Utf8.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace orbel
{

namespace
{
// Printable ASCII that may not appear in a link: quotes and the backquote (a shell or a desktop
// file would read them), the backslash, angle brackets and the space.
constexpr const char* refusedLinkCharacters = "\"'`\\<> ";

constexpr const char* hostCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-";
constexpr const char* ipv6Characters = "0123456789abcdefABCDEF:.";
constexpr const char* digitCharacters = "0123456789";
constexpr int maxPortDigits = 5;

bool isPrintableAscii (juce::juce_wchar c) noexcept
{
    return c > 0x20 && c < 0x7f;
}

bool contains (const char* characters, juce::juce_wchar c) noexcept
{
    for (; *characters != 0; ++characters)
        if ((juce::juce_wchar) (unsigned char) *characters == c)
            return true;

    return false;
}

bool isValidPort (const juce::String& port)
{
    return port.isNotEmpty() && port.length() <= maxPortDigits && port.containsOnly (digitCharacters);
}

/** host, host:port, [v6] or [v6]:port */
bool isValidHostAndPort (const juce::String& hostAndPort)
{
    if (hostAndPort.startsWithChar ('['))
    {
        const auto close = hostAndPort.indexOfChar (']');

        if (close < 2 || ! hostAndPort.substring (1, close).containsOnly (ipv6Characters))
            return false;

        const auto rest = hostAndPort.substring (close + 1);
        return rest.isEmpty() || (rest.startsWithChar (':') && isValidPort (rest.substring (1)));
    }

    auto host = hostAndPort;
    const auto colon = hostAndPort.indexOfChar (':');

    if (colon >= 0)
    {
        if (! isValidPort (hostAndPort.substring (colon + 1)))
            return false;

        host = hostAndPort.substring (0, colon);
    }

    return host.isNotEmpty() && host.containsOnly (hostCharacters)
           && ! host.startsWithChar ('-') && ! host.startsWithChar ('.');
}

LinkLauncher::LaunchFunction& launchFunction()
{
    static LinkLauncher::LaunchFunction function;
    return function;
}
} // namespace

//==============================================================================
bool LinkLauncher::isSafeWebLink (const juce::String& url)
{
    // The bytes are checked before any character is decoded: a text may hold malformed UTF-8,
    // which the framework's decoding steps through past either end. Once every byte is printable
    // ASCII, every character is one byte.
    const auto size = std::strlen (url.toRawUTF8());
    if (size == 0 || size > (size_t) maxLinkLength)
        return false;

    for (const auto* byte = url.toRawUTF8(); *byte != 0; ++byte)
    {
        const auto c = (juce::juce_wchar) (unsigned char) *byte;
        if (! isPrintableAscii (c) || contains (refusedLinkCharacters, c))
            return false;
    }

    juce::String rest;

    if (url.startsWithIgnoreCase ("https://"))
        rest = url.substring (8);
    else if (url.startsWithIgnoreCase ("http://"))
        rest = url.substring (7);
    else
        return false;

    auto authority = rest.upToFirstOccurrenceOf ("/", false, false)
                         .upToFirstOccurrenceOf ("?", false, false)
                         .upToFirstOccurrenceOf ("#", false, false);

    // user:password@host: only the host matters
    if (authority.containsChar ('@'))
        authority = authority.fromLastOccurrenceOf ("@", false, false);

    return isValidHostAndPort (authority);
}

juce::String LinkLauncher::folderToUrl (const juce::File& folder)
{
    const auto path = folder.getFullPathName();

    // A name read from the disk may hold bytes that are not UTF-8: nothing of it is decoded then.
    if (! Utf8::isWellFormed (path) || ! path.startsWithChar ('/') || path.length() > maxLinkLength || ! folder.isDirectory())
        return {};

    for (auto p = path.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return {};

    return FileUrl::fromPath (path);
}

//==============================================================================
bool LinkLauncher::openWebLink (const juce::String& url)
{
    if (! isSafeWebLink (url))
        return false;

    return launch (url);
}

bool LinkLauncher::openFolder (const juce::File& folder)
{
    const auto url = folderToUrl (folder);

    if (url.isEmpty())
        return false;

    return launch (url);
}

LinkLauncher::LaunchFunction LinkLauncher::setLaunchFunction (LaunchFunction newFunction)
{
    auto previous = std::move (launchFunction());
    launchFunction() = std::move (newFunction);
    return previous;
}

bool LinkLauncher::launch (const juce::String& argument)
{
    const juce::StringArray arguments { opener, argument };

    if (const auto& function = launchFunction())
        return function (arguments);

    return startDetached (arguments);
}

bool LinkLauncher::startDetached (const juce::StringArray& arguments)
{
    // The opener returns at once; its process object is kept until a later launch finds it
    // finished and reaps it, so no exited opener lingers for long.
    static std::vector<std::unique_ptr<juce::ChildProcess>> launched;

    launched.erase (std::remove_if (launched.begin(), launched.end(),
                                    [] (const auto& process) { return ! process->isRunning(); }),
                    launched.end());

    auto process = std::make_unique<juce::ChildProcess>();

    if (! process->start (arguments, 0))
        return false;

    launched.push_back (std::move (process));
    return true;
}

} // namespace orbel
