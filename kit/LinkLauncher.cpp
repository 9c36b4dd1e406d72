#include "kit/LinkLauncher.h"

#include "core/FileUrl.h"
#include "core/Utf8.h"
#include "kit/OpenerWatch.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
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
// Where programs are looked for when no PATH is set (as the C library's exec functions do).
constexpr const char* defaultSearchPath = "/usr/local/bin:/usr/bin:/bin";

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

/** Openers started and not yet seen to end; each is reaped at a later launch once it has. */
std::vector<std::unique_ptr<juce::ChildProcess>>& launchedOpeners()
{
    static std::vector<std::unique_ptr<juce::ChildProcess>> launched;
    return launched;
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

bool LinkLauncher::openFolder (const juce::File& folder, OpenerWatch* watch)
{
    const auto url = folderToUrl (folder);

    if (url.isEmpty())
        return false;

    return launch (url, watch);
}

LinkLauncher::LaunchFunction LinkLauncher::setLaunchFunction (LaunchFunction newFunction)
{
    auto previous = std::move (launchFunction());
    launchFunction() = std::move (newFunction);
    return previous;
}

bool LinkLauncher::isOpenerInstalled()
{
    const char* path = std::getenv ("PATH");
    const auto folders = juce::StringArray::fromTokens (path != nullptr ? path : defaultSearchPath, ":", {});

    for (const auto& folder : folders)
    {
        // An empty entry is the current folder.
        const auto candidate = (folder.isEmpty() ? juce::String (".") : folder) + "/" + opener;

        if (juce::File::createFileWithoutCheckingPath (candidate).existsAsFile()
            && ::access (candidate.toRawUTF8(), X_OK) == 0)
            return true;
    }

    return false;
}

void LinkLauncher::reapLater (std::unique_ptr<juce::ChildProcess> process)
{
    if (process != nullptr)
        launchedOpeners().push_back (std::move (process));
}

bool LinkLauncher::launch (const juce::String& argument, OpenerWatch* watch)
{
    const juce::StringArray arguments { opener, argument };

    if (const auto& function = launchFunction())
        return function (arguments);

    return startDetached (arguments, watch);
}

bool LinkLauncher::startDetached (const juce::StringArray& arguments, OpenerWatch* watch)
{
    // The opener returns at once, or runs as long as what it started; its process object is kept
    // until a later launch finds it finished and reaps it, so no exited opener lingers for long.
    auto& launched = launchedOpeners();
    launched.erase (std::remove_if (launched.begin(), launched.end(),
                                    [] (const auto& process) { return ! process->isRunning(); }),
                    launched.end());

    // A missing opener would still start (the exec fails in the new process, unseen).
    if (! isOpenerInstalled())
        return false;

    auto process = std::make_unique<juce::ChildProcess>();

    if (! process->start (arguments, 0))
        return false;

    if (watch != nullptr)
        watch->watch (std::move (process));
    else
        reapLater (std::move (process));

    return true;
}

} // namespace orbel
