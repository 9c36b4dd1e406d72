#pragma once

#include "core/PluginNotifications.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orbel
{

/** The rows of the notification window, stacked 64 pixels apart; the window's viewport scrolls
    it. Owns its rows. Message thread only. */
class NotificationList : public juce::Component
{
public:
    /** One notification: an icon chosen by its identifier, a bold title, a text and an optional
        link that a click opens in the web browser (through LinkLauncher, which refuses anything
        but a plain http or https address). */
    class NotificationEntry : public juce::Component
    {
    public:
        NotificationEntry();
        ~NotificationEntry() override;

        /** Fills the row: content, link, cursor and icon. */
        void setContent (const juce::String& title, const juce::String& text,
                         const juce::String& link, const juce::String& identifier);

        void mouseEnter (const juce::MouseEvent&) override;
        void mouseExit (const juce::MouseEvent&) override;
        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        /** True when a click opens something: the link is neither empty nor "#". */
        bool hasLink() const;
        const juce::String& getLink() const noexcept { return link; }
        const juce::AttributedString& getContent() const noexcept { return content; }
        /** The embedded file name of the icon shown. */
        const juce::String& getIconName() const noexcept { return iconName; }
        const juce::Drawable* getIcon() const noexcept { return icon.get(); }

        /** The icon file for an identifier (markers compared ignoring case). */
        static juce::String chooseIcon (const juce::String& identifier);

        /** No separator line is drawn under the last row. */
        bool last = true;
        bool hovered = false;

    private:
        juce::AttributedString content;
        std::unique_ptr<juce::Drawable> icon;
        juce::String link;
        juce::String iconName;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationEntry)
    };

    NotificationList();
    ~NotificationList() override;

    void paint (juce::Graphics&) override {}
    /** Rows follow the list's width. */
    void resized() override;

    /** Appends a row below the others, filled with the four texts; the list grows by a row. */
    NotificationEntry& addEntry (const juce::String& title, const juce::String& text,
                                 const juce::String& link, const juce::String& identifier);
    /** Deletes every row; the list's height becomes 0. */
    void clearEntries();

    int getNumEntries() const noexcept { return entries.size(); }
    NotificationEntry* getEntry (int index) const noexcept { return entries[index]; }

    static constexpr int rowHeight = 64;

    /** An identifier that contains this gets the download icon: the news feed's new-version
        notices carry it. */
    static constexpr const char* downloadMarker = PluginNotifications::newVersionMarker;
    /** An identifier that contains this gets the blank face; it is the identifier of the entry
        shown when there is no news. */
    static constexpr const char* blankFaceMarker = "nonews";

    static constexpr const char* downloadIcon = "download.svg";
    static constexpr const char* blankFaceIcon = "meh-blank.svg";
    static constexpr const char* newsIcon = "newspaper.svg";

private:
    juce::OwnedArray<NotificationEntry> entries;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationList)
};

} // namespace orbel
