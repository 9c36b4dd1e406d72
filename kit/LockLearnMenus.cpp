/*
 * Builds the lock and MIDI-learn menus, shows them, and turns a learn choice into new state and an
 * action message. A widget fills a menu with buildWidgetMenu or the smaller add functions, places
 * it with optionsAt and hands it to showAsync, which passes the chosen item id on later. Learn ids
 * can then go to applyLearnChoice, which leaves lock ids to its caller. The one piece of state
 * kept here is the presenter that showAsync consults.
 */
#include "kit/LockLearnMenus.h"

#include "kit/EmbeddedResources.h"

namespace orbel
{

namespace
{
// Embedded drawings and pictures.
constexpr const char* kClosedPadlockFile = "lock-solid.svg";
constexpr const char* kOpenPadlockFile = "unlock-solid.svg";
constexpr const char* kLockPictureFile = "lock.png";

LockLearnMenus::Presenter& presenter()
{
    // Created empty on first use and returned by reference, so setPresenter can replace it in
    // place; while it is empty, showAsync uses the real popup.
    static LockLearnMenus::Presenter current;
    return current;
}
} // namespace

void LockLearnMenus::addLockItems (juce::PopupMenu& menu, const ItemIds& ids, bool locked, juce::Colour iconColour)
{
    // "Lock" offers to close the padlock, so it shows the open one; "Unlock" the closed one.
    juce::PopupMenu::Item lockItem (locked ? "Unlock" : "Lock");
    // The id follows the offered action: with boxIds an unlocked widget gets 5 (lock), a locked
    // one 6 (unlock).
    lockItem.setID (locked ? ids.unlock : ids.lock);
    lockItem.setImage (createIcon (locked ? kClosedPadlockFile : kOpenPadlockFile, iconColour));
    menu.addItem (std::move (lockItem));

    menu.addSeparator();
    menu.addItem (ids.lockAll, "Lock All");
    menu.addItem (ids.unlockAll, "Unlock All");
}

void LockLearnMenus::addLearnItems (juce::PopupMenu& menu, const ItemIds& ids, int midiLearnState, int learnedController)
{
    switch (midiLearnState)
    {
        case 0:
            menu.addItem (ids.learn, "Learn...");
            break;
        case 1:
            // The disabled row merely shows the state and cannot be chosen, so learning is not
            // armed a second time from here.
            menu.addItem (ids.learn, "Learning...", false);
            menu.addItem (ids.stopLearning, "Stop Learning");
            break;
        case 2:
            menu.addItem (ids.removeLearned, "Remove CC(" + juce::String (learnedController) + ")");
            break;
        default:
            break;
    }
}

void LockLearnMenus::addLockSubmenu (juce::PopupMenu& menu, const ItemIds& ids, bool locked, juce::Colour iconColour)
{
    juce::PopupMenu items;
    addLockItems (items, ids, locked, iconColour);
    menu.addSubMenu (lockSubmenuTitle, items);
}

void LockLearnMenus::addLearnSubmenu (juce::PopupMenu& menu, const ItemIds& ids, int midiLearnState, int learnedController)
{
    juce::PopupMenu items;
    addLearnItems (items, ids, midiLearnState, learnedController);
    menu.addSubMenu (learnSubmenuTitle, items);
}

void LockLearnMenus::buildWidgetMenu (juce::PopupMenu& menu, const ItemIds& ids, bool midiLearnable, bool lockable,
                                      bool locked, int midiLearnState, int learnedController, juce::Colour iconColour)
{
    // The caller's menu may still hold the items of an earlier showing; without this they would
    // pile up.
    menu.clear();

    if (midiLearnable)
    {
        if (lockable)
        {
            addLockSubmenu (menu, ids, locked, iconColour);
            menu.addSeparator();
        }

        addLearnSubmenu (menu, ids, midiLearnState, learnedController);
        menu.addSeparator();
    }
    else if (lockable)
    {
        // A widget that is neither learnable nor lockable skips both branches, and showAsync then
        // ignores its empty menu.
        addLockItems (menu, ids, locked, iconColour);
    }
}

juce::Colour LockLearnMenus::iconColourFor (const juce::Component& widget)
{
    return widget.findColour (juce::Label::textColourId);
}

std::unique_ptr<juce::Drawable> LockLearnMenus::createIcon (const char* svgFileName, juce::Colour colour)
{
    int size = 0;

    // Null comes back both when the name is not found and when the data cannot be decoded; the
    // menu item then has its text but no picture.
    if (auto* data = EmbeddedResources::find (svgFileName, size))
    {
        if (auto drawable = juce::Drawable::createFromImageData (data, (size_t) size))
        {
            drawable->replaceColour (juce::Colours::black, colour);
            return drawable;
        }
    }

    return nullptr;
}

// The state is set before the message is sent, so a listener that reads it sees the new value.
// With boxIds, id 9 arms learning, while 6 (unlock) falls through to false and the caller can try
// it as a lock choice.
bool LockLearnMenus::applyLearnChoice (int id, const ItemIds& ids, int& midiLearnState, bool& learnRemoved,
                                       juce::ActionBroadcaster& messages)
{
    if (id == ids.learn)
    {
        midiLearnState = 1;
        messages.sendActionMessage (midiLearning);
        return true;
    }

    if (id == ids.stopLearning)
    {
        midiLearnState = 0;
        messages.sendActionMessage (midiLearnCancel);
        return true;
    }

    if (id == ids.removeLearned)
    {
        // The state drops at once; the window removes the binding when the message arrives.
        midiLearnState = 0;
        // Stopping and removing both leave state 0; this flag tells the two apart.
        learnRemoved = true;
        messages.sendActionMessage (removeMidiLearned);
        return true;
    }

    return false;
}

juce::PopupMenu::Options LockLearnMenus::optionsAt (juce::Component& target, const juce::MouseEvent& press, int itemHeight)
{
    const auto where = press.getScreenPosition();
    // The order matters: withTargetComponent also sets the target area to the component's bounds,
    // and the one-pixel area at the mouse must replace that afterwards.
    auto options = juce::PopupMenu::Options()
                       .withTargetComponent (&target)
                       .withTargetScreenArea ({ where.x, where.y, 1, 1 });

    if (itemHeight > 0)
        options = options.withStandardItemHeight (itemHeight);

    return options;
}

void LockLearnMenus::showAsync (const juce::PopupMenu& menu, const juce::PopupMenu::Options& options,
                                juce::Component& widget, std::function<void (int)> onResult)
{
    // Separators are not counted, so a menu holding nothing else is skipped as well.
    if (menu.getNumItems() == 0)
        return;

    // The menu may outlive the widget: its result is dropped once the widget is gone.
    auto callback = [safe = juce::Component::SafePointer<juce::Component> (&widget),
                     handler = std::move (onResult)] (int result)
    {
        // An empty handler is skipped too, since calling an empty std::function throws.
        if (safe != nullptr && handler)
            handler (result);
    };

    // The callback is moved into exactly one of the two branches. The fallback shows a copy
    // because menu is const here and showMenuAsync is not.
    if (auto& show = presenter())
        show (menu, options, std::move (callback));
    else
        juce::PopupMenu (menu).showMenuAsync (options, std::move (callback));
}

void LockLearnMenus::setPresenter (Presenter newPresenter)
{
    presenter() = std::move (newPresenter);
}

juce::Image LockLearnMenus::loadLockPicture()
{
    int size = 0;

    // The result is a null image when the resource is not found or its data cannot be decoded.
    if (auto* data = EmbeddedResources::find (kLockPictureFile, size))
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);

    return {};
}

void LockLearnMenus::prepareLockIcon (juce::ImageComponent& icon, const juce::Image& picture)
{
    // A picture larger than the mark shrinks to fit, a smaller one keeps its size: in a 13 pixel
    // mark, 26 pixels are halved and 10 stay 10.
    icon.setImage (picture, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    icon.setInterceptsMouseClicks (false, false);
}

} // namespace orbel
