#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace orbel
{

/** The lock and MIDI-learn context menus that every parameter widget of the kit shares (image
    button, knob, list boxes, combo box): their items, ids, icons and texts, the action messages
    that report a choice to the window, and the asynchronous showing of a menu.

    A widget keeps its own lock and learn state (`lockable`, `locked`, `midiLearnState`,
    `learnedController`, ...) and builds its menu from the pieces here; the window reads the state
    and turns the messages into lock-list and MIDI-learn changes. Message thread only. */
class LockLearnMenus
{
public:
    // Action messages sent to the window (exact texts).
    static constexpr const char* lockParameterUpdate = "LockParameterUpdate";
    static constexpr const char* lockParameterAll = "LockParameterAll";
    static constexpr const char* unlockParameterAll = "unLockParameterAll";
    static constexpr const char* midiLearning = "midiLearning";
    static constexpr const char* midiLearnCancel = "midiLearnCancel";
    static constexpr const char* removeMidiLearned = "removeMidiLearned";
    // Random-lock messages: only the combo box knows them.
    static constexpr const char* lockRandomUpdate = "LockRandomUpdate";
    static constexpr const char* lockRandomAll = "LockRandomAll";
    static constexpr const char* unlockRandomAll = "unLockRandomAll";

    // Submenu titles.
    static constexpr const char* lockSubmenuTitle = "Parameter Lock";
    static constexpr const char* learnSubmenuTitle = "MIDI Learn";

    /** Standard height of a context-menu row of buttons and knobs, in pixels. */
    static constexpr int menuItemHeight = 24;

    /** Side of the lock mark shown on a locked widget, in pixels. */
    static constexpr int lockIconSize = 13;
    /** The lock mark sits this far right of and below the widget's top-left corner, in pixels. */
    static constexpr int lockIconInset = 2;

    /** The menu ids of the lock and learn items; buttons and knobs use one set, the list boxes
        and the combo box the other (their ids 1 to 4 are the combo box's random-lock items). */
    struct ItemIds
    {
        int lock, unlock, lockAll, unlockAll, learn, stopLearning, removeLearned;
    };

    static constexpr ItemIds buttonAndKnobIds { 1, 2, 3, 4, 5, 6, 7 };
    static constexpr ItemIds boxIds { 5, 6, 7, 8, 9, 10, 11 };

    /** Adds "Lock" (open padlock) or, while locked, "Unlock" (closed padlock), a separator,
        "Lock All" and "Unlock All". The icons are drawn in iconColour. */
    static void addLockItems (juce::PopupMenu& menu, const ItemIds& ids, bool locked, juce::Colour iconColour);

    /** Adds the learn items for the state: 0 "Learn..."; 1 "Learning..." (disabled) and
        "Stop Learning"; 2 "Remove CC(n)" for controller n. Any other state adds nothing. */
    static void addLearnItems (juce::PopupMenu& menu, const ItemIds& ids, int midiLearnState, int learnedController);

    /** The lock items as a submenu titled "Parameter Lock". */
    static void addLockSubmenu (juce::PopupMenu& menu, const ItemIds& ids, bool locked, juce::Colour iconColour);
    /** The learn items as a submenu titled "MIDI Learn". */
    static void addLearnSubmenu (juce::PopupMenu& menu, const ItemIds& ids, int midiLearnState, int learnedController);

    /** A widget's whole right-click menu, rebuilt from scratch: a learnable widget gets the
        lock submenu (when lockable) and the learn submenu, each followed by a separator; a
        widget that is only lockable gets the lock items directly. */
    static void buildWidgetMenu (juce::PopupMenu& menu, const ItemIds& ids, bool midiLearnable, bool lockable,
                                 bool locked, int midiLearnState, int learnedController, juce::Colour iconColour);

    /** The colour the menu icons take for this widget: its label text colour, looked up
        through the widget (and so through its look-and-feel). */
    static juce::Colour iconColourFor (const juce::Component& widget);

    /** One of the embedded padlock drawings with its black replaced by the colour;
        null when the drawing is missing. */
    static std::unique_ptr<juce::Drawable> createIcon (const char* svgFileName, juce::Colour colour);

    /** Applies a learn item chosen in a menu: "Learn..." arms learning (state 1), "Stop
        Learning" disarms it (0), "Remove CC" clears it (0) and raises learnRemoved; each sends
        its message. Returns false (changing nothing) when the id is no learn item. */
    static bool applyLearnChoice (int id, const ItemIds& ids, int& midiLearnState, bool& learnRemoved,
                                  juce::ActionBroadcaster& messages);

    /** Options for a menu placed at the mouse position of a press, against a target
        component; itemHeight 0 keeps the look-and-feel's row height. */
    static juce::PopupMenu::Options optionsAt (juce::Component& target, const juce::MouseEvent& press, int itemHeight);

    /** Shows a menu asynchronously. onResult runs with the result (0 when dismissed) only while
        the widget still exists. An empty menu is not shown and reports nothing. */
    static void showAsync (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                           juce::Component& widget, std::function<void (int result)> onResult);

    /** What shows a menu: by default the framework's asynchronous popup. Tests replace it to
        receive the menu, its options and the result callback instead; an empty function
        restores the default. */
    using Presenter = std::function<void (const juce::PopupMenu&, const juce::PopupMenu::Options&,
                                          std::function<void (int)>)>;
    static void setPresenter (Presenter newPresenter);

    /** The lock-mark picture (the embedded "lock.png"), decoded afresh. */
    static juce::Image loadLockPicture();

    /** Gives a lock mark its picture, scaled down and centred, and lets clicks pass through it. */
    static void prepareLockIcon (juce::ImageComponent& icon, const juce::Image& picture);
};

} // namespace orbel
