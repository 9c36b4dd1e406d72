/*
 * Fetches a small news file on a background thread, caches it on disk and turns it into a notice
 * when it names a newer version. refreshNotifications sets up the addresses and the cache file,
 * shows a fresh cache at once and then starts the thread. run() downloads, checks the reply,
 * replaces the cache and has parseNotifications read it back from disk, so cached and downloaded
 * news take the same path. The threads share the fields under listLock, which is held for short
 * copies and not during a download or a file read.
 */
#include "core/PluginNotifications.h"

#include "core/DocumentReader.h"
#include "core/NewsDownload.h"

namespace orbel
{

namespace
{
    constexpr const char* versionCharacters = "0123456789.";
    constexpr const char* digits = "0123456789";

    /** Compares two runs of decimal digits as whole numbers of any length. */
    int compareDigitRuns (juce::String a, juce::String b)
    {
        // Without leading zeros the longer run is the larger number: "010" against "9" becomes
        // "10" against "9" and wins by length. A part with no digits, or only zeros, becomes empty
        // and counts as zero.
        a = a.initialSectionContainingOnly (digits).trimCharactersAtStart ("0");
        b = b.initialSectionContainingOnly (digits).trimCharactersAtStart ("0");

        if (a.length() != b.length())
            return a.length() < b.length() ? -1 : 1;

        // At equal length, text order is numeric order, and two empty runs compare equal.
        return a.compare (b);
    }
} // namespace

//==============================================================================
PluginNotifications::PluginNotifications (const juce::String& serverFileNameToUse,
                                          const juce::String& productName,
                                          const juce::String& makerName)
    : juce::Thread (makerName.removeCharacters (" ") + "PN"),
      serverFileName (serverFileNameToUse),
      settings (productName, makerName)
{
}

PluginNotifications::~PluginNotifications()
{
    // Only the news thread touches its download: it asks for the exit signal between steps of at
    // most NewsDownload::stepMs and ends (a name lookup still running is left to the C library's
    // own thread). Waiting without a time limit means it is never killed, so nothing of it runs
    // on once the library is unloaded.
    stopThread (-1);

    // Taken after the wait: the news thread needs this lock to finish, so holding it across
    // stopThread could block both for good.
    const std::lock_guard<std::mutex> guard (listLock);
    notifications.clear();
}

//==============================================================================
void PluginNotifications::refreshNotifications()
{
    {
        const std::lock_guard<std::mutex> guard (listLock);
        notifications.clear();
    }

    settings.loadMakerSettings (true);
    settings.loadProductSettings (true);

    if (! settings.getMakerBool (newsSwitchKey, true))
        return;

    const auto server = chooseAddress (newsServerKey, defaultNewsServer);
    // accountPage begins with its own slash, so trailing ones are cut here to keep accountLink
    // free of a double slash.
    const auto webSite = chooseAddress (webSiteKey, defaultWebSite).trimCharactersAtEnd ("/");
    const auto file = settings.getNewsFile();

    {
        // Filled in before parseNotifications and startThread below, because both the parse and
        // run() read these fields.
        const std::lock_guard<std::mutex> guard (listLock);
        newsFile = file;
        downloadAddress = server + serverFileName + newsFileExtension;
        accountLink = webSite + accountPage;
    }

    if (file.existsAsFile())
    {
        const auto age = juce::Time::getCurrentTime() - file.getLastModificationTime();

        if (age.inHours() <= freshCacheHours)
            parseNotifications();
    }
    else
    {
        // An empty file has no root tag, so a parse of it yields no notice.
        file.create();
    }

    startThread();
}

juce::String PluginNotifications::chooseAddress (const juce::String& key, const juce::String& fallback)
{
    // Only web addresses: a file or other scheme in the settings file would be fetched as well.
    auto address = settings.getMakerString (key, fallback).trim();

    if (! (address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://")))
        address = fallback;

    // The server's file name is joined directly to this address, so it needs the closing slash.
    if (key == juce::String (newsServerKey) && ! address.endsWithChar ('/'))
        address << '/';

    return address;
}

//==============================================================================
void PluginNotifications::run()
{
    juce::String address;

    {
        // The address is copied out so that the lock is free during the download, when the getters
        // may need it.
        const std::lock_guard<std::mutex> guard (listLock);
        lastError.clear();
        address = downloadAddress;
    }

    // A POST without parameters, on this thread alone; the exit signal ends it within a step.
    NewsDownload::Limits limits;
    limits.connectTimeoutMs = connectionTimeoutMs;
    limits.stallTimeoutMs = connectionTimeoutMs;
    limits.totalTimeoutMs = downloadTimeoutMs;
    limits.maxBytes = (size_t) maxReplyBytes;
    limits.maxRedirects = maxRedirects;

    auto download = NewsDownload::post (address, limits, [this] { return threadShouldExit(); });

    // Being told to stop is not a failure, so lastError stays empty.
    if (download.outcome == NewsDownload::Outcome::stopped || threadShouldExit())
        return;

    if (download.outcome == NewsDownload::Outcome::tooLarge)
    {
        setLastError ("The news reply is larger than " + juce::String (maxReplyBytes) + " bytes.");
        return;
    }

    if (download.outcome != NewsDownload::Outcome::received)
    {
        setLastError (connectionFailedMessage);
        return;
    }

    const auto reply = juce::String::createStringFromData (download.body.getData(), (int) download.body.getSize());
    const auto status = download.status;

    // Tested before the status, so a 404 page containing "error" leaves its own text in lastError,
    // while one without that word leaves the status message.
    if (reply.containsIgnoreCase ("error"))
    {
        setLastError (reply);
        return;
    }

    // Only a good news document replaces the cache: error pages, empty replies and the login
    // pages of public networks keep what was there.
    if (status != 200)
    {
        setLastError ("The news server answered with status " + juce::String (status) + ".");
        return;
    }

    if (! isNewsDocument (reply))
    {
        setLastError ("The news server's reply is not a news file.");
        return;
    }

    if (threadShouldExit())
        return;

    juce::File file;

    {
        const std::lock_guard<std::mutex> guard (listLock);
        file = newsFile;
    }

    const auto written = GlobalSettings::replaceFileContents (file, [&reply] (juce::OutputStream& out)
    {
        // Written as UTF-8 without a byte order mark, with CRLF line ends.
        return out.writeText (reply, false, false, "\r\n");
    });

    if (written.failed())
    {
        setLastError ("The news file could not be written: " + written.getErrorMessage());
        return;
    }

    // Reached only after the cache was replaced; the earlier returns leave the current list as it
    // was.
    parseNotifications();
}

bool PluginNotifications::isNewsDocument (const juce::String& text) const
{
    // Text that does not parse gives a null document, so broken XML and a different root tag are
    // both refused.
    const auto document = DocumentReader::parse (text).document;
    return document != nullptr && document->hasTagName (newsRootTag);
}

void PluginNotifications::setLastError (const juce::String& text)
{
    // A std::mutex must not be locked twice by one thread, so callers must not hold listLock here.
    const std::lock_guard<std::mutex> guard (listLock);
    lastError = text;
}

juce::String PluginNotifications::getLastError() const
{
    const std::lock_guard<std::mutex> guard (listLock);
    return lastError;
}

//==============================================================================
void PluginNotifications::parseNotifications()
{
    juce::File file;
    juce::String link;

    {
        const std::lock_guard<std::mutex> guard (listLock);
        file = newsFile;
        link = accountLink;
    }

    // newsFile is empty until refreshNotifications has set it; link is then empty too.
    if (file == juce::File())
        file = settings.getNewsFile(); // path building only: safe on any thread

    std::vector<Notification> parsed;
    auto isNew = false;

    {
        // Only a regular file, read whole into memory and parsed there: nothing it names is fetched.
        const auto document = DocumentReader::readFile (file).document;

        if (document != nullptr && document->hasTagName (newsRootTag))
        {
            // A missing version attribute becomes empty text, which compares as zero and so gives
            // no notice.
            const auto version = cleanVersionText (document->getStringAttribute (versionAttribute));
            const auto identifier = document->getStringAttribute (identifierAttribute);

            if (isNewerVersion (version, builtInVersion))
            {
                parsed.push_back ({ newVersionTitle + version, newVersionText, link, identifier });
                // The notice is listed whatever its identifier; the marker decides only whether
                // the flag is raised.
                isNew = identifier.contains (newVersionMarker);
            }
        }
    }

    {
        const std::lock_guard<std::mutex> guard (listLock);
        // Replaced even when parsed is empty, so a cache without a newer version removes an
        // earlier notice.
        notifications = std::move (parsed);
    }

    // Never cleared by a parse: only the editor clears it.
    if (isNew)
        newNotification.store (1, std::memory_order_relaxed);
}

int PluginNotifications::getNumNotifications() const
{
    const std::lock_guard<std::mutex> guard (listLock);
    return (int) notifications.size();
}

PluginNotifications::Notification PluginNotifications::getNotification (int index) const
{
    const std::lock_guard<std::mutex> guard (listLock);

    // The list can shrink after a caller asked for its size, so the index is checked under the
    // same lock as the copy.
    if (index < 0 || index >= (int) notifications.size())
        return {};

    return notifications[(size_t) index];
}

std::vector<PluginNotifications::Notification> PluginNotifications::getNotifications() const
{
    const std::lock_guard<std::mutex> guard (listLock);
    return notifications;
}

//==============================================================================
juce::String PluginNotifications::cleanVersionText (const juce::String& text)
{
    // " 1.9.0-beta" becomes "1.9.0": the trim comes first, since a leading space would end the run
    // at once.
    return text.trim().initialSectionContainingOnly (versionCharacters).substring (0, maxVersionChars);
}

bool PluginNotifications::isNewerVersion (const juce::String& version, const juce::String& reference)
{
    auto parts = juce::StringArray::fromTokens (version, ".", {});
    auto referenceParts = juce::StringArray::fromTokens (reference, ".", {});

    // Padding lets the loop below index both lists alike: "1.9" against "1.8.0" is compared as
    // 1.9.0.
    while (parts.size() < referenceParts.size())
        parts.add ("0");

    while (referenceParts.size() < parts.size())
        referenceParts.add ("0");

    for (int i = 0; i < parts.size(); ++i)
    {
        const auto order = compareDigitRuns (parts[i].trimStart(), referenceParts[i].trimStart());

        // The first differing part decides: 1.10.0 beats 1.9.0 because 10 is greater than 9,
        // whatever follows.
        if (order != 0)
            return order > 0;
    }

    // Equal versions are not newer, so "1.8" against "1.8.0" gives no notice.
    return false;
}

} // namespace orbel
