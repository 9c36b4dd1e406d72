#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace orbel
{

/** What the kit's two list selectors share (ValueBox shows its item as a text, ImageBox as a
    picture): a list of items with a float value each, the selected item, a popup of all items
    on a left click, the mouse wheel stepping through the list one item per notch, and the lock
    menu on a right or ctrl click. A new selection is reported with a change message, lock choices with action
    messages (see LockLearnMenus). Message thread only.

    Selecting through setSelectedIndex (index, send, force): without force the request is
    dropped when the item is already shown or during the short guard time after the popup
    closed, so the window's periodic synchronisation neither redraws an unchanged box nor
    overrides a choice the parameter has not caught up with yet. */
class ListSelector : public juce::Component,
                     public juce::Timer,
                     public juce::ChangeBroadcaster,
                     public juce::ActionBroadcaster
{
public:
    /** Guard after the popup closed: the timer runs once at this rate (50 ms). */
    static constexpr int guardTimerHz = 20;
    /** Row height of the item popup, in pixels. */
    static constexpr int popupItemHeight = 24;

    ~ListSelector() override;

    /** Selects item index (see the class note); past the end selects the last item, a negative
        index the first. */
    void setSelectedIndex (int index, bool sendChangeMessage, bool force);

    /** Number of items. */
    int getNumItems() const noexcept { return texts.size(); }

    /** The menu id of item j: its entry in itemIds, or j + 1 for -1. */
    int getItemId (int j) const;

    /** Rebuilds the lock menu (ids 5 to 8, under "Parameter Lock"; empty when not lockable). */
    void buildLockMenu();
    /** Applies a lock-menu choice and sends its message. */
    void handleLockMenuResult (int id);

    /** Result of the lock menu (nothing for 0 or a box that is gone). */
    static void lockMenuCallback (int result, ListSelector* box);
    /** Result of the item popup: starts the guard (also when nothing was chosen) and selects
        a chosen item with a change message, forced. Nothing when the box is gone. */
    static void itemMenuCallback (int result, ListSelector* box);

    /** Item texts (for an ImageBox the names shown in the popup). */
    juce::StringArray texts;
    /** Item values, parallel to texts, for the owner. */
    juce::Array<float> values;
    /** Per item: -1, meaning the item's menu id is its index + 1. */
    juce::Array<int> itemIds;
    /** The shown item; -1 before the first selection. */
    int selectedIndex = -1;
    /** The list popup, rebuilt at every selection. */
    juce::PopupMenu itemMenu;
    bool lockable = true;
    bool locked = false;
    bool randomLockable = false;
    bool randomLocked = false;
    juce::ImageComponent lockIcon;
    /** The lock menu, rebuilt before each showing. */
    juce::PopupMenu contextMenu;
    /** Swap the left and right mouse buttons. */
    bool leftHanded = false;

    void mouseDown (const juce::MouseEvent&) override;
    /** One item per wheel notch, without wrapping: up (or left) toward the first item, down (or
        right) toward the last; the change message is sent before it returns. Nothing while the
        guard runs. */
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void timerCallback() override;
    void lookAndFeelChanged() override;

protected:
    ListSelector();

    /** The selection itself (compare, select, show, rebuild the popup); returns false when the
        request was dropped. */
    bool selectItem (int index, bool force);
    void rebuildItemMenu();

    /** The image box lowers the index before comparing it with the selection. */
    virtual bool clampsBeforeComparing() const { return false; }
    /** Shows item i (i may lie outside the items). */
    virtual void showItem (int i) = 0;
    /** Shows an empty list; returns false when the box selects index -1 instead. */
    virtual bool showEmptyList() { return false; }
    /** How many separators come right before item j in the popup. */
    virtual int separatorsBefore (int) const { return 0; }
    /** Adds the popup's own options (the value box asks for its width). */
    virtual juce::PopupMenu::Options itemMenuOptions (const juce::PopupMenu::Options& options) const { return options; }

private:
    void showItemMenu (const juce::MouseEvent&);
    void showLockMenu (const juce::MouseEvent&);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ListSelector)
};

} // namespace orbel
