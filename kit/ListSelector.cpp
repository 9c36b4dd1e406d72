/*
 * Turns mouse presses, wheel steps and calls from the owner into one selected index, which
 * selectItem limits, shows and ticks in the item menu. A press opens the item menu or the lock
 * menu, and the choice comes back later through a static callback. Listeners get a posted change
 * message from setSelectedIndex but an immediate one from the wheel. A short timer started when
 * the item menu closes blocks unforced selections until it fires.
 */
#include "kit/ListSelector.h"

#include "kit/LockLearnMenus.h"
#include "kit/MouseModifiers.h"

namespace orbel
{

ListSelector::ListSelector()
{
    LockLearnMenus::prepareLockIcon (lockIcon, LockLearnMenus::loadLockPicture());
    addChildComponent (lockIcon);
    lockIcon.setBounds (LockLearnMenus::lockIconInset, LockLearnMenus::lockIconInset,
                        LockLearnMenus::lockIconSize, LockLearnMenus::lockIconSize);

    itemMenu.setLookAndFeel (&getLookAndFeel());
    contextMenu.setLookAndFeel (&getLookAndFeel());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ListSelector::~ListSelector()
{
    stopTimer();
    itemMenu.setLookAndFeel (nullptr);
    contextMenu.setLookAndFeel (nullptr);
}

// An id of -1 stands for the position plus one, so the first item gets 1: a popup menu reports 0
// when it is dismissed.
int ListSelector::getItemId (int j) const
{
    const auto id = itemIds[j];
    return id == -1 ? j + 1 : id;
}

void ListSelector::setSelectedIndex (int index, bool sendChangeMessage, bool force)
{
    // With five items and the last selected, 9 becomes 4 here and counts as no change; otherwise
    // it would be shown and announced again.
    if (clampsBeforeComparing())
        index = juce::jmin (index, getNumItems() - 1);

    if (selectItem (index, force) && sendChangeMessage)
        this->sendChangeMessage();
}

bool ListSelector::selectItem (int index, bool force)
{
    if (! force && (index == selectedIndex || isTimerRunning()))
        return false;

    const auto n = getNumItems();

    // On this path selectedIndex keeps its old value.
    if (n == 0 && showEmptyList())
    {
        rebuildItemMenu();
        return true;
    }

    index = n > 0 ? juce::jlimit (0, n - 1, index) : -1;
    // Set before the menu is rebuilt, which ticks the item at selectedIndex.
    selectedIndex = index;

    showItem (index);
    rebuildItemMenu();
    return true;
}

void ListSelector::rebuildItemMenu()
{
    itemMenu.clear();

    for (int j = 0; j < getNumItems(); ++j)
    {
        for (int s = separatorsBefore (j); s > 0; --s)
            itemMenu.addSeparator();

        itemMenu.addItem (getItemId (j), texts[j], true, j == selectedIndex);
    }
}

void ListSelector::buildLockMenu()
{
    contextMenu.clear();

    if (lockable)
        LockLearnMenus::addLockSubmenu (contextMenu, LockLearnMenus::boxIds, locked, LockLearnMenus::iconColourFor (*this));
}

void ListSelector::handleLockMenuResult (int id)
{
    const auto& ids = LockLearnMenus::boxIds;

    if (id == ids.lock || id == ids.unlock)
    {
        const auto lock = id == ids.lock;

        if (lockable)
        {
            locked = lock;
            lockIcon.setVisible (lock);
        }

        // One choice can set both flags, but the icon follows only locked.
        if (randomLockable)
            randomLocked = lock;

        sendActionMessage (LockLearnMenus::lockParameterUpdate);
    }
    else if (id == ids.lockAll)
    {
        sendActionMessage (LockLearnMenus::lockParameterAll);
    }
    else if (id == ids.unlockAll)
    {
        sendActionMessage (LockLearnMenus::unlockParameterAll);
    }
}

void ListSelector::lockMenuCallback (int result, ListSelector* box)
{
    if (result != 0 && box != nullptr)
        box->handleLockMenuResult (result);
}

void ListSelector::itemMenuCallback (int result, ListSelector* box)
{
    if (box == nullptr)
        return;

    // Runs for a dismissed menu too. The choice below must therefore be forced, or selectItem
    // would refuse it while this timer runs.
    box->startTimerHz (guardTimerHz);

    for (int j = 0; result != 0 && j < box->getNumItems(); ++j)
    {
        if (box->getItemId (j) == result)
        {
            box->setSelectedIndex (j, true, true);
            break;
        }
    }
}

void ListSelector::mouseDown (const juce::MouseEvent& e)
{
    if (MouseModifiers::asksForMenu (MouseModifiers::forPress (e, leftHanded)))
    {
        if (lockable || randomLockable)
            showLockMenu (e);
    }
    else
    {
        showItemMenu (e);
    }
}

void ListSelector::showItemMenu (const juce::MouseEvent& e)
{
    // The item menu appears as last rebuilt, whereas the lock menu is built afresh for each press.
    const auto options = itemMenuOptions (LockLearnMenus::optionsAt (*this, e, popupItemHeight));
    LockLearnMenus::showAsync (itemMenu, options, *this, [this] (int result) { itemMenuCallback (result, this); });
}

void ListSelector::showLockMenu (const juce::MouseEvent& e)
{
    buildLockMenu();
    LockLearnMenus::showAsync (contextMenu, LockLearnMenus::optionsAt (*this, e, 0), *this,
                               [this] (int result) { lockMenuCallback (result, this); });
}

void ListSelector::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    const auto n = getNumItems();

    // The X11 layer reports every notch as an event of its own; a sideways wheel counts with
    // its left as up, as the framework's sliders count it.
    const auto delta = std::abs (wheel.deltaX) > std::abs (wheel.deltaY) ? -wheel.deltaX : wheel.deltaY;

    // A zero delta would otherwise count as a step down the list.
    if (n == 0 || delta == 0.0f)
        return;

    // Wheel up moves towards the first item. At either end the limit gives back the current index,
    // so selectItem returns false and nobody is told.
    const auto index = juce::jlimit (0, n - 1, selectedIndex + (delta > 0.0f ? -1 : 1));

    // Told at once: a synchronisation that ran before a posted message would put the old item
    // back, and the choice would be lost.
    if (selectItem (index, false))
        sendSynchronousChangeMessage();
}

void ListSelector::timerCallback()
{
    // One tick ends the guard, making the timer a one-shot.
    stopTimer();
}

void ListSelector::lookAndFeelChanged()
{
    // Menus are not child components, so a new look has to be passed on by hand.
    itemMenu.setLookAndFeel (&getLookAndFeel());
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

} // namespace orbel
