/*
 * A combo box bound to an audio parameter, with item pictures, stepping arrows and a lock and
 * MIDI-learn menu. setUp binds the parameter and fills the list; after that updateFromParameter
 * brings the parameter's value into the selection silently, while a choice from the popup, the
 * wheel or a step reaches the parameter through onChange. Timers keep the two directions apart:
 * while an arrow flash, a press or a hold runs, unforced updates are skipped. mouseDown sorts
 * presses into menu, step or popup, and menu choices change the lock state here or go out as
 * action messages.
 */
#include "kit/OrbelBox.h"

#include "kit/EmbeddedResources.h"
#include "kit/LockLearnMenus.h"
#include "kit/MouseModifiers.h"

#include <cmath>

namespace orbel
{

namespace
{
constexpr const char* kUnlockPictureFile = "unlock.png";
constexpr const char* kLeftArrowFile = "chevron-left.svg";
constexpr const char* kRightArrowFile = "chevron-right.svg";
// Longest parameter name used as the box's title, in characters.
constexpr int kTitleLength = 50;

juce::Image loadPicture (const char* fileName)
{
    int size = 0;

    if (auto* data = EmbeddedResources::find (fileName, size))
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);

    return {};
}

// An invalid picture is passed through unscaled, so a missing resource still gives an invalid
// image.
juce::Image iconSized (const juce::Image& picture)
{
    const auto side = LockLearnMenus::lockIconSize;
    return picture.isValid() ? picture.rescaled (side, side, juce::Graphics::highResamplingQuality) : picture;
}

std::unique_ptr<juce::Drawable> loadDrawable (const char* fileName)
{
    int size = 0;

    if (auto* data = EmbeddedResources::find (fileName, size))
        return juce::Drawable::createFromImageData (data, (size_t) size);

    return nullptr;
}
} // namespace

OrbelBox::OrbelBox()
    : lockImage (iconSized (LockLearnMenus::loadLockPicture())),
      unlockImage (iconSized (loadPicture (kUnlockPictureFile)))
{
    LockLearnMenus::prepareLockIcon (lockIcon, lockImage);
    // Keeps the icon above the item picture and the arrows, which are added after it.
    lockIcon.setAlwaysOnTop (true);
    addChildComponent (lockIcon);
    lockIcon.setBounds (LockLearnMenus::lockIconInset, LockLearnMenus::lockIconInset,
                        LockLearnMenus::lockIconSize, LockLearnMenus::lockIconSize);

    itemImageView.setInterceptsMouseClicks (false, false);
    addChildComponent (itemImageView);

    for (auto* arrow : { &leftArrow, &rightArrow })
    {
        *arrow = loadDrawable (arrow == &leftArrow ? kLeftArrowFile : kRightArrowFile);

        // An arrow whose resource is missing stays null, and arrowsShown then turns both arrows
        // off. A loaded one starts fully transparent and hidden until setArrowMode shows it.
        if (*arrow != nullptr)
        {
            (*arrow)->setInterceptsMouseClicks (false, false);
            (*arrow)->setAlpha (0.0f);
            addChildComponent (**arrow);
        }
    }

    setScrollWheelEnabled (true);
    contextMenu.setLookAndFeel (&getLookAndFeel());

    // A choice of the user's sets the parameter; the box's own moves are made without
    // notification and so never come back here.
    onChange = [this] { userChoseItem(); };
}

OrbelBox::~OrbelBox()
{
    onChange = nullptr;
    // The animations are stopped where they stand, because the arrows they move are destroyed with
    // this object.
    animator.cancelAllAnimations (false);
    contextMenu.setLookAndFeel (nullptr);
}

//==============================================================================
int OrbelBox::indexForValue (float value, int numItems) noexcept
{
    if (numItems <= 1)
        return 0;

    // Spreads 0 to 1 evenly over the items and takes the nearest: with 5 items, 0.3 gives 0.3 * 4
    // = 1.2, so index 1. Values outside the range end at the first or last item.
    return juce::jlimit (0, numItems - 1, juce::roundToInt (value * (float) (numItems - 1)));
}

float OrbelBox::valueForIndex (int index, int numItems) noexcept
{
    if (numItems <= 1)
        return 0.0f;

    // The inverse of indexForValue: index 3 of 5 gives 3 / 4 = 0.75, which maps back to 3.
    return (float) juce::jlimit (0, numItems - 1, index) / (float) (numItems - 1);
}

void OrbelBox::setUp (juce::AudioProcessorParameter* parameterToUse, const juce::StringArray& items,
                      juce::Rectangle<int> bounds, const juce::Array<juce::Image>& pictures)
{
    parameter = parameterToUse;
    setBounds (bounds);
    setJustificationType (juce::Justification::centred);

    clear (juce::dontSendNotification);

    // Ids are the index plus one, since a combo box reads id 0 as nothing selected.
    // updateFromParameter relies on the same numbering.
    for (int i = 0; i < items.size(); ++i)
        addItem (items[i], i + 1);

    itemImages = pictures;
    itemImageView.setVisible (! itemImages.isEmpty());

    if (parameter != nullptr)
        setTitle (parameter->getName (kTitleLength));

    // Forced, so that a hold left from earlier use can't keep the new list without a selection.
    updateFromParameter (true);
    // setBounds calls resized only when the size changes, so the children are laid out here in any
    // case.
    resized();
}

void OrbelBox::setArrowMode (ArrowMode mode, int inset)
{
    arrowMode = mode;
    arrowInset = inset;

    for (auto* arrow : { leftArrow.get(), rightArrow.get() })
        if (arrow != nullptr)
            arrow->setVisible (arrowsShown());

    // resized places the arrows only while they are shown, so a change of mode or inset needs a
    // new layout.
    resized();
}

bool OrbelBox::arrowsShown() const noexcept
{
    return arrowMode != noArrows && leftArrow != nullptr && rightArrow != nullptr;
}

void OrbelBox::updateFromParameter (bool force)
{
    if (parameter == nullptr)
        return;

    // Between a user's choice and its arrival at the parameter, the parameter still holds the old
    // value; reading it then would make the selection jump back.
    if (! force && (isTimerRunning (arrowFlashTimer) || isTimerRunning (popupPressTimer) || isTimerRunning (holdTimer)
                    || isPopupActive()))
        return;

    const auto index = indexForValue (parameter->getValue(), getNumItems());
    setSelectedId (index + 1, juce::dontSendNotification);
    showItemPicture();
}

void OrbelBox::userChoseItem()
{
    // With nothing selected the index is -1 and the parameter keeps its value.
    if (parameter != nullptr && getSelectedItemIndex() >= 0)
        parameter->setValueNotifyingHost (valueForIndex (getSelectedItemIndex(), getNumItems()));
}

void OrbelBox::showItemPicture()
{
    if (itemImages.isEmpty())
        return;

    const auto index = getSelectedItemIndex();
    // An item without a picture gets an empty image, so the previous item's picture doesn't stay
    // behind.
    itemImageView.setImage (juce::isPositiveAndBelow (index, itemImages.size()) ? itemImages[index] : juce::Image());
}

//==============================================================================
void OrbelBox::step (int delta)
{
    const auto n = getNumItems();

    if (n == 0)
        return;

    // The selection is announced asynchronously; the hold keeps unforced updates from restoring
    // the old value first.
    startTimer (holdTimer, holdAfterStepMs);

    // Wrap around, skipping disabled items; a list with no enabled item stays put.
    auto index = juce::jmax (0, pendingIndex >= 0 && isTimerRunning (pendingStepTimer) ? pendingIndex : getSelectedItemIndex());

    for (int tries = 0; tries < n; ++tries)
    {
        // Adding n before the second remainder keeps the index from going negative: from 0 of 4
        // items, -1 gives (-1 + 4) % 4 = 3.
        index = ((index + delta) % n + n) % n;

        if (isItemEnabled (getItemId (index)))
        {
            pendingIndex = index;
            break;
        }
    }

    // The first step selects at once; steps made while the guard runs only move pendingIndex and
    // restart the pending timer. Three quick steps from index 0 select 1 at once, then move the
    // pending index to 2 and 3, and only 3 is selected when the timer fires.
    if (! isTimerRunning (stepGuardTimer))
    {
        selectPending();
        startTimer (stepGuardTimer, stepGuardMs);
    }
    else
    {
        startTimer (pendingStepTimer, stepGuardMs);
    }

    if (arrowsShown())
        flashArrows();
}

void OrbelBox::selectPending()
{
    // The index is checked again because setUp may have refilled the list with fewer items since
    // the step.
    if (juce::isPositiveAndBelow (pendingIndex, getNumItems()))
    {
        setSelectedItemIndex (pendingIndex, juce::sendNotificationAsync);
        showItemPicture();
    }
}

void OrbelBox::flashArrows()
{
    animator.cancelAllAnimations (false);

    for (auto* arrow : { leftArrow.get(), rightArrow.get() })
        arrow->setAlpha (arrowFlashAlpha);

    startTimer (arrowFlashTimer, arrowFlashMs);
}

void OrbelBox::fadeArrows (float alpha)
{
    // Passing the current bounds leaves the arrows in place, so only their alpha changes. Callers
    // check arrowsShown first, as the arrows may be null.
    for (auto* arrow : { leftArrow.get(), rightArrow.get() })
        animator.animateComponent (arrow, arrow->getBounds(), alpha, arrowFadeMs, false, 1.0, 1.0);
}

// These timers repeat until stopped, so each case stops its own first to make it fire once.
void OrbelBox::timerCallback (int timerID)
{
    switch (timerID)
    {
        case arrowFlashTimer:
            stopTimer (arrowFlashTimer);

            if (arrowsShown())
                for (auto* arrow : { leftArrow.get(), rightArrow.get() })
                    arrow->setAlpha (arrowIdleAlpha);
            break;

        case popupPressTimer:
            stopTimer (popupPressTimer);

            // An open popup blocks updates by itself; once it is closed, or if none opened, the
            // hold covers the time until the choice is delivered.
            if (! isPopupActive())
                startTimer (holdTimer, holdAfterPopupMs);
            break;

        case pendingStepTimer:
            stopTimer (pendingStepTimer);
            selectPending();
            // The guard starts again after a delayed selection too, so a step right behind it also
            // waits.
            startTimer (stepGuardTimer, stepGuardMs);
            break;

        default:
            // The hold and guard timers count only by whether they are running, so nothing else
            // happens when they end.
            stopTimer (timerID);
            break;
    }
}

//==============================================================================
void OrbelBox::buildContextMenu()
{
    LockLearnMenus::buildWidgetMenu (contextMenu, LockLearnMenus::boxIds, midiLearnable, lockable, locked,
                                     midiLearnState, learnedController, LockLearnMenus::iconColourFor (*this));
}

// The random-lock ids are handled first and return, so the ids in boxIds must stay clear of 1 to
// 4.
void OrbelBox::handleMenuResult (int id)
{
    const auto& ids = LockLearnMenus::boxIds;

    // Ids 1 to 4 are the random-lock items (no menu of this box offers them).
    switch (id)
    {
        case 1:
        case 2:
            randomLocked = id == 1;
            sendActionMessage (LockLearnMenus::lockRandomUpdate);
            return;
        case 3:
            sendActionMessage (LockLearnMenus::lockRandomAll);
            return;
        case 4:
            sendActionMessage (LockLearnMenus::unlockRandomAll);
            return;
        default:
            break;
    }

    if (id == ids.lock || id == ids.unlock)
    {
        // Locking the parameter also sets its random lock, and unlocking clears both; the
        // random-lock items above leave `locked` alone.
        locked = randomLocked = id == ids.lock;
        lockIcon.setVisible (isVisible() && locked);
        sendActionMessage (LockLearnMenus::lockParameterUpdate);
    }
    else if (id == ids.lockAll)
    {
        // The "all" choices only send a message; this box's own lock state is not changed here.
        sendActionMessage (LockLearnMenus::lockParameterAll);
    }
    else if (id == ids.unlockAll)
    {
        sendActionMessage (LockLearnMenus::unlockParameterAll);
    }
    else
    {
        LockLearnMenus::applyLearnChoice (id, ids, midiLearnState, learnRemoved, *this);
    }
}

void OrbelBox::contextMenuCallback (int result, OrbelBox* box)
{
    // Result 0 means the menu was dismissed without a choice.
    if (result != 0 && box != nullptr)
        box->handleMenuResult (result);
}

//==============================================================================
void OrbelBox::mouseDown (const juce::MouseEvent& e)
{
    const auto keys = MouseModifiers::forPress (e, leftHanded);

    if (MouseModifiers::asksForMenu (keys))
    {
        // A menu press on a box that isn't lockable ends here and opens neither the menu nor the
        // list.
        if (! lockable)
            return;

        buildContextMenu();
        LockLearnMenus::showAsync (contextMenu, LockLearnMenus::optionsAt (*this, e, 0), *this,
                                   [this] (int result) { contextMenuCallback (result, this); });
        return;
    }

    const auto x = e.getEventRelativeTo (this).x;
    // In three-zone mode a box 100 wide steps back for x up to 20 and forward from 80, and opens
    // the list in between. In two-zone mode each half steps, so a press never opens the list.
    const auto fifth = getWidth() / 5;

    if (arrowsShown() && arrowMode == threeZoneArrows && x >= 4 * fifth)
        return step (1);

    if (arrowsShown() && arrowMode == threeZoneArrows && x <= fifth)
        return step (-1);

    if (arrowsShown() && arrowMode == twoZoneArrows)
        return step (x < getWidth() / 2 ? -1 : 1);

    // The framework opens its popup for a press that is not a popup-menu click: it is given the
    // press with the buttons as the user meant them.
    startTimer (popupPressTimer, popupPressMs);
    const juce::MouseEvent press (e.source, e.position, keys, e.pressure, e.orientation, e.rotation, e.tiltX, e.tiltY,
                                  e.eventComponent, e.originalComponent, e.eventTime,
                                  e.getMouseDownPosition().toFloat(), e.mouseDownTime, e.getNumberOfClicks(),
                                  e.mouseWasDraggedSinceMouseDown());
    juce::ComboBox::mouseDown (press);
}

void OrbelBox::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    juce::ComboBox::mouseWheelMove (e, wheel);
    // The wheel may just have changed the selection, so the picture follows at once.
    showItemPicture();
}

void OrbelBox::mouseEnter (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseEnter (e);

    if (arrowsShown() && isEnabled() && ! animator.isAnimating())
        fadeArrows (arrowIdleAlpha);
}

void OrbelBox::mouseMove (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseMove (e);

    // Catches up when mouseEnter found a fade-out still running and left it alone. The tolerance
    // is needed because JUCE stores alpha in coarse steps, and an exact comparison could restart
    // the fade on every move. The left arrow stands for both, as they always get the same alpha.
    if (arrowsShown() && isEnabled() && ! animator.isAnimating()
        && std::abs (leftArrow->getAlpha() - arrowIdleAlpha) > 0.01f)
        fadeArrows (arrowIdleAlpha);
}

void OrbelBox::mouseExit (const juce::MouseEvent& e)
{
    juce::ComboBox::mouseExit (e);

    if (arrowsShown() && isEnabled())
        fadeArrows (0.0f);
}

void OrbelBox::visibilityChanged()
{
    juce::ComboBox::visibilityChanged();
    // The icon has its own visible flag, which must follow both the box and the lock.
    lockIcon.setVisible (isVisible() && locked);
}

juce::MouseCursor OrbelBox::getMouseCursor()
{
    return juce::MouseCursor::PointingHandCursor;
}

void OrbelBox::resized()
{
    juce::ComboBox::resized();
    itemImageView.setBounds (getLocalBounds());

    if (arrowsShown())
    {
        // The arrows are squares inset from the edges: at 200 by 30 with an inset of 5, the side
        // is 20 and the right arrow starts at 175. A box lower than both insets gives 0 rather
        // than a negative side.
        const auto side = juce::jmax (0, getHeight() - 2 * arrowInset);
        leftArrow->setTransformToFit ({ (float) arrowInset, (float) arrowInset, (float) side, (float) side },
                                      juce::RectanglePlacement::centred);
        rightArrow->setTransformToFit ({ (float) (getWidth() - arrowInset - side), (float) arrowInset, (float) side, (float) side },
                                       juce::RectanglePlacement::centred);
    }
}

} // namespace orbel
