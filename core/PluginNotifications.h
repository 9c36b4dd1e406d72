#pragma once

#include "core/GlobalSettings.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <mutex>
#include <vector>

namespace orbel
{

/** The news feed.

    Once per processor, `refreshNotifications` reads the cached news file when it is fresh and starts
    a background thread that downloads the news file from the maker's server, caches it in the
    per-user "News" folder and parses it. In this product the news file yields at most one
    notification: a notice of a version newer than the built-in one.

    Threads: `refreshNotifications` and the destructor run on the message thread; `run` on the news
    thread ("VantrelPN"); `parseNotifications` on either. The list is rebuilt under a lock and read
    by the editor as copies, so a parse on the news thread never changes an entry being read.
*/
class PluginNotifications : public juce::Thread
{
public:
    struct Notification
    {
        juce::String title, text, link, identifier;
    };

    /** The thread is not started here. */
    explicit PluginNotifications (const juce::String& serverFileName,
                                  const juce::String& productName = "Zapling",
                                  const juce::String& makerName = "Vantrel");

    /** Asks a download in progress to stop and waits for the thread to end (it is never killed);
        the download notices within one of its short steps. */
    ~PluginNotifications() override;

    /** Message thread: empties the list, parses the cache when it is fresh, starts the download. */
    void refreshNotifications();

    /** News thread: one download; the cache is replaced only by a good news document. */
    void run() override;

    /** Rebuilds the list from the cached news file. */
    void parseNotifications();

    int getNumNotifications() const;
    /** A copy of one entry; an empty entry for an index out of range. */
    Notification getNotification (int index) const;
    /** A copy of the whole list, in order. */
    std::vector<Notification> getNotifications() const;

    /** Non-zero while a new notification waits to be seen. */
    int hasNewNotification() const noexcept { return newNotification.load (std::memory_order_relaxed); }
    void clearNewNotification() noexcept { newNotification.store (0, std::memory_order_relaxed); }

    /** Why the last download failed (empty when it did not); shown nowhere. */
    juce::String getLastError() const;

    /** The leading run of digits and dots of a version text (surrounding white space ignored),
        at most `maxVersionChars` long. */
    static juce::String cleanVersionText (const juce::String& text);

    /** Compares dot-separated versions part by part as whole numbers, the shorter padded with zeros;
        a part counts its leading digits (none: 0). True when `version` is the greater. */
    static bool isNewerVersion (const juce::String& version, const juce::String& reference);

    //==============================================================================
    static constexpr const char* builtInVersion = "1.8.0";

    // Maker-store keys: the news switch (the options menu toggles the same key), the news
    // server's base address and the maker's web site, which hosts the account page.
    static constexpr const char* newsSwitchKey = GlobalSettings::notificationsKey;
    static constexpr const char* newsServerKey = "VL-NewsServer";
    static constexpr const char* webSiteKey = "VL-WebSite";
    static constexpr const char* defaultNewsServer = "https://www.vantrel.com/news/";
    static constexpr const char* defaultWebSite = "https://www.vantrel.com";
    static constexpr const char* accountPage = "/account/?source=pni";

    // The news document: <VantrelNews version="1.9.0" id="new-version-1.9.0"/>
    static constexpr const char* newsRootTag = "VantrelNews";
    static constexpr const char* versionAttribute = "version";
    static constexpr const char* identifierAttribute = "id";
    static constexpr const char* newsFileExtension = ".vln";

    /** An identifier that contains this (case-sensitive) raises the new-notification flag. */
    static constexpr const char* newVersionMarker = "new-version";

    static constexpr const char* newVersionTitle = "New Version Available: v.";
    static constexpr const char* newVersionText = "Log in to your account to download the new version.";
    static constexpr const char* connectionFailedMessage = "The news server could not be reached.";

    static constexpr double freshCacheHours = 36.0;  // a younger cache is shown before the download
    static constexpr int connectionTimeoutMs = 5000; // connecting, and the longest stall of a reply
    static constexpr int downloadTimeoutMs = 30000;  // the whole download
    static constexpr int maxRedirects = 5;
    static constexpr int maxReplyBytes = 64 * 1024;  // a news file is a few hundred bytes
    static constexpr int maxVersionChars = 24;

private:
    void setLastError (const juce::String& text);
    bool isNewsDocument (const juce::String& text) const;
    juce::String chooseAddress (const juce::String& key, const juce::String& fallback);

    const juce::String serverFileName;
    std::atomic<int> newNotification { 0 }; // news thread sets, message thread reads and clears
    GlobalSettings settings;                // stores: message thread only; path getters: any thread

    mutable std::mutex listLock; // guards the fields below
    juce::String lastError;
    std::vector<Notification> notifications;
    juce::File newsFile;
    juce::String downloadAddress;
    juce::String accountLink;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginNotifications)
};

} // namespace orbel
