#pragma once

#include "kit/NotificationList.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbel
{

/** The news panel under the top bar's notifications button.

    Laid over the whole plug-in window, it dims everything beneath and draws a rounded light
    panel whose top-right corner hangs below the anchor point; the panel holds the rows in a
    viewport. `show` sizes the panel for the rows (one short panel for up to one row, a taller one
    from two, with a scroll bar from three) and fades it in; presses on the dimmed area and the
    panel's frame count towards closing it.

    The window fills it from the news feed (`addEntriesFrom`, which works on a copy of the feed's
    list taken under the feed's lock) or entry by entry. Message thread only. */
class NotificationWindow : public juce::Component
{
public:
    explicit NotificationWindow (int panelWidth);
    ~NotificationWindow() override;

    /** The panel's top-right corner hangs 24 pixels below this point; lays out. */
    void setAnchorPosition (int x, int y);

    /** Deletes every row. */
    void clearEntries();
    /** Appends a row. */
    void addEntry (const juce::String& title, const juce::String& text,
                   const juce::String& link, const juce::String& identifier);
    /** Appends one row per notification of the feed, in order; returns how many. */
    int addEntriesFrom (const PluginNotifications& feed);

    /** Sizes the panel for the rows, lays out, fades in; `clicksToClose` presses close it. */
    void show (int clicksToClose);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The panel within the window: its height, and its width as painted (W - 1, or W - 11
        while there is no scroll bar). */
    juce::Rectangle<int> getPanelBounds() const;
    const juce::Viewport& getViewport() const noexcept { return viewport; }
    juce::Viewport& getViewport() noexcept { return viewport; }
    NotificationList& getList() noexcept { return list; }

    static constexpr int shortPanelHeight = 66;  // no row or one row
    static constexpr int tallPanelHeight = 130;  // two rows or more
    static constexpr int rowsBeforeScrolling = 2;
    static constexpr int narrowingWithoutScrollBar = 10; // the panel loses the scroll bar's room
    static constexpr int anchorGap = 24;  // between the anchor and the panel's top
    static constexpr int scrollBarThickness = 12;
    static constexpr int fadeMs = 35;

private:
    void layOut();

    juce::ComponentAnimator animator;
    juce::Viewport viewport;
    NotificationList list;

    const int panelWidth;
    int panelHeight = 72;
    int widthAdjustment = 0;
    int panelX = 1, panelY = 1;
    int clicks = 0;
    int clicksToClose = 1;
    int anchorX = 0, anchorY = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationWindow)
};

} // namespace orbel
