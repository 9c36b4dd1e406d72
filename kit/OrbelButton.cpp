/*
 * Turns presses, wheel moves and menu choices on a picture button into JUCE toggle states, click
 * callbacks, parameter writes and action messages. Each press is sorted once in mouseDown, as a
 * click or a menu request, and that verdict is kept for the matching mouseUp. The toggle state is
 * the shared centre: it picks the picture to paint, and both the parameter and the release timers
 * feed it. Sizing goes from the stored picture size through the divisor to the bounds and then to
 * the lock mark, so the pictures must be set before the button is sized from them.
 */
#include "kit/OrbelButton.h"

#include "kit/LockLearnMenus.h"
#include "kit/MouseModifiers.h"

#include <utility>

namespace orbel
{

namespace
{
// Bounds a button starts from before its pictures size it, in pixels.
constexpr int kInitialSize = 50;
// Longest parameter name used as the button's title, in characters.
constexpr int kTitleLength = 50;
} // namespace

OrbelButton::OrbelButton()
    : juce::ImageButton (juce::String()),
      lockIconImage (LockLearnMenus::loadLockPicture())
{
    contextMenu.setLookAndFeel (&getLookAndFeel());
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

OrbelButton::~OrbelButton()
{
    stopTimer();
    contextMenu.setLookAndFeel (nullptr);
}

// Also keeps a zero from reaching the divisions in sizeToPictures: 0 and 4 both give 1, while 2
// stays 2.
int OrbelButton::validDivisor (int divisor) noexcept
{
    return (divisor >= 1 && divisor <= 3) ? divisor : 1;
}

void OrbelButton::setUp (const juce::Image& normal, const juce::Image& down, int x, int y, juce::Button::Listener* listener)
{
    setBounds (x, y, kInitialSize, kInitialSize);
    setButtonImages (normal, down, false, 1.0f);

    if (listener != nullptr)
        addListener (listener);

    setTriggeredOnMouseDown (true);
}

void OrbelButton::setUpParameterButton (juce::AudioProcessorParameter* parameterToUse, const juce::Image& normal,
                                        const juce::Image& down, int x, int y)
{
    setBounds (x, y, kInitialSize, kInitialSize);
    setButtonImages (normal, down, false, 1.0f);
    setClickingTogglesState (true);
    setTriggeredOnMouseDown (true);

    parameter = parameterToUse;

    // With a null parameter the button is not made lockable here, so setLocked would report it as
    // locked and its mark stays hidden.
    if (parameter != nullptr)
    {
        lockable = true;
        // Silent, because a notification would reach the owner as a click. The comparison is
        // strict, so a value of exactly 0.5 shows as off.
        setToggleState (parameter->getValue() > 0.5f, juce::dontSendNotification);
        setTitle (parameter->getName (kTitleLength));
    }

    sizeToPictures();
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

void OrbelButton::setButtonImages (const juce::Image& normal, const juce::Image& down, bool applyDivisor, float opacity)
{
    const auto clear = juce::Colours::transparentBlack;
    pictureOpacity = opacity;
    // The first flag makes JUCE resize the button to a valid normal picture at once, at full pixel
    // size. The final 0.0f turns off alpha hit testing, so transparent parts of the picture take
    // clicks too.
    setImages (true, true, true, normal, opacity, clear, juce::Image(), opacity, clear, down, opacity, clear, 0.0f);

    // Kept in undivided pixels, so sizing again starts from the full picture and never shrinks an
    // already reduced size.
    imageWidth = normal.getWidth();
    imageHeight = normal.getHeight();

    if (applyDivisor)
        sizeToPictures();
}

void OrbelButton::useDoubleResolutionImages()
{
    imageScaleDivisor = 2;
    sizeToPictures();
}

void OrbelButton::sizeToPictures()
{
    imageScaleDivisor = validDivisor (imageScaleDivisor);
    // Whole-number division: a picture 101 pixels wide with divisor 2 gives a button 50 pixels
    // wide.
    setBounds (getX(), getY(), imageWidth / imageScaleDivisor, imageHeight / imageScaleDivisor);
    placeLockIcon();
}

void OrbelButton::placeLockIcon()
{
    LockLearnMenus::prepareLockIcon (lockIcon, lockIconImage);

    const auto size = LockLearnMenus::lockIconSize;
    const auto inset = LockLearnMenus::lockIconInset;

    // As a sibling the mark needs the button's position added; as a child it is placed from the
    // button's own corner. This is the one place that positions it, so a button that moves or
    // gains a parent afterwards must be sized again for the mark to follow.
    if (auto* parent = getParentComponent())
    {
        parent->addChildComponent (lockIcon);
        lockIcon.setBounds (getX() + inset, getY() + inset, size, size);
    }
    else
    {
        addChildComponent (lockIcon);
        lockIcon.setBounds (inset, inset, size, size);
    }

    updateLockIconVisibility();
}

void OrbelButton::placeLockIconAboveButton()
{
    auto* parent = lockIcon.getParentComponent();

    if (parent == this)
    {
        lockIcon.toFront (false);
        return;
    }

    // Just above the button and no higher: what covers the button (an open panel) covers its
    // mark too.
    if (parent != nullptr && parent->getIndexOfChildComponent (&lockIcon) < parent->getIndexOfChildComponent (this))
    {
        // Remove first, then look up the button's index, because the removal shifts it. With the
        // mark at 3 and the button at 5, the button drops to 4 and the mark goes in at 5, directly
        // above it.
        parent->removeChildComponent (&lockIcon);
        parent->addChildComponent (lockIcon, parent->getIndexOfChildComponent (this) + 1);
    }
}

void OrbelButton::addListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener)
{
    if (buttonListener != nullptr)
        addListener (buttonListener);

    if (actionListener != nullptr)
        addActionListener (actionListener);
}

void OrbelButton::updateFromParameter()
{
    if (parameter != nullptr)
        setToggleState (parameter->getValue() > 0.5f, juce::dontSendNotification);
}

void OrbelButton::updateLockIconVisibility()
{
    // A mark that sits in the parent is not hidden along with the button, so the button's own
    // visibility has to be part of the test.
    lockIcon.setVisible (isVisible() && lockable && locked);
}

void OrbelButton::setLocked (bool shouldBeLocked)
{
    if (! lockable)
    {
        // Never counted as unlocked (the window relies on this for switches it keeps out of
        // the lock list).
        locked = true;
        updateLockIconVisibility();
        return;
    }

    locked = shouldBeLocked;

    if (locked)
        placeLockIconAboveButton();

    updateLockIconVisibility();
}

void OrbelButton::buildContextMenu()
{
    LockLearnMenus::buildWidgetMenu (contextMenu, LockLearnMenus::buttonAndKnobIds, midiLearnable, lockable, locked,
                                     midiLearnState, learnedController, LockLearnMenus::iconColourFor (*this));
}

void OrbelButton::handleMenuResult (int id)
{
    const auto& ids = LockLearnMenus::buttonAndKnobIds;

    if (id == ids.lock || id == ids.unlock)
    {
        // The state changes before the message goes out, so a listener that reads `locked` sees
        // the new value.
        setLocked (id == ids.lock);
        sendActionMessage (LockLearnMenus::lockParameterUpdate);
    }
    else if (id == ids.lockAll)
    {
        // This button's own lock is left as it is here; acting on all parameters is up to whoever
        // receives the message.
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

void OrbelButton::setParameterInGesture (float value)
{
    if (parameter == nullptr)
        return;

    // The begin and end calls let a host treat the write as one complete user edit when it records
    // automation.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value);
    parameter->endChangeGesture();
}

void OrbelButton::mouseDown (const juce::MouseEvent& e)
{
    const auto keys = MouseModifiers::forPress (e, leftHanded);
    pressIsClick = ! MouseModifiers::asksForMenu (keys);

    if (pressIsClick)
    {
        // A click button shows its down picture while pressed.
        if (! getClickingTogglesState())
            setToggleState (true, juce::dontSendNotification);

        if (momentary)
        {
            setToggleState (true, juce::dontSendNotification);
            setParameterInGesture (1.0f);
        }

        // Fires the click now (triggered on mouse-down) and toggles a switch.
        juce::ImageButton::mouseDown (e);
        return;
    }

    // The base class is not called on this path, so a menu request never clicks, even when there
    // is no menu to show.
    if (! (lockable || midiLearnable))
        return;

    // Rebuilt at each request so that the entries match the current lock and learn state.
    buildContextMenu();

    juce::Component* target = this;

    if (menuTargetGrandparent)
        if (auto* parent = getParentComponent())
            if (auto* grandparent = parent->getParentComponent())
                target = grandparent;

    LockLearnMenus::showAsync (contextMenu, LockLearnMenus::optionsAt (*target, e, LockLearnMenus::menuItemHeight), *this,
                               [this] (int result)
                               {
                                   // JUCE popups report 0 when they are dismissed without a
                                   // choice.
                                   if (result != 0)
                                       handleMenuResult (result);
                               });
}

void OrbelButton::mouseUp (const juce::MouseEvent& e)
{
    // The release ends what its press began: only a press that clicked flashes or lets go.
    if (std::exchange (pressIsClick, false))
    {
        if (! getClickingTogglesState())
            startTimer (releaseFlashMs);

        if (momentary)
        {
            // The button may be deleted during the delay, so the callback holds a safe pointer. It
            // checks it again after the toggle change, since a listener notified there could
            // delete the button before the parameter is written.
            juce::Timer::callAfterDelay (momentaryReleaseMs, [safe = juce::Component::SafePointer<OrbelButton> (this)]
            {
                if (auto* button = safe.getComponent())
                {
                    button->setToggleState (false, juce::sendNotification);

                    if (safe != nullptr)
                        button->setParameterInGesture (0.0f);
                }
            });
        }
    }

    // Reached after menu presses as well. Both set-up methods trigger on mouse-down, so the base
    // class does not click a second time here.
    juce::ImageButton::mouseUp (e);
}

// JUCE notifies only when the state really changes, so turning further the same way sends nothing
// more. If the axes disagree, as with up and right together, on wins because it is tested first.
void OrbelButton::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Up (or left) turns the switch on, down (or right) off; the wheel is not passed on.
    if (wheel.deltaY > wheelThreshold || wheel.deltaX < -wheelThreshold)
        setToggleState (true, juce::sendNotification);
    else if (wheel.deltaY < -wheelThreshold || wheel.deltaX > wheelThreshold)
        setToggleState (false, juce::sendNotification);
}

void OrbelButton::visibilityChanged()
{
    juce::ImageButton::visibilityChanged();
    updateLockIconVisibility();
}

void OrbelButton::lookAndFeelChanged()
{
    juce::ImageButton::lookAndFeelChanged();
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

// Replaces the JUCE button's own handling, which would turn Return into a click.
bool OrbelButton::keyPressed (const juce::KeyPress&)
{
    // Keys belong to the window.
    return false;
}

void OrbelButton::timerCallback()
{
    // JUCE timers repeat until stopped, and the flash needs a single tick. The state is then
    // cleared silently so that its end is not taken for another click.
    stopTimer();
    setToggleState (false, juce::dontSendNotification);
}

void OrbelButton::paintButton (juce::Graphics& g, bool, bool)
{
    // The down picture falls back to the over and then the normal picture when empty.
    auto picture = getToggleState() ? getDownImage() : getNormalImage();

    if (! picture.isValid() || getWidth() <= 0 || getHeight() <= 0)
        return;

    // Scaled to fit the button, keeping its proportions, centred.
    const auto area = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                          .appliedTo (picture.getBounds().toFloat(), getLocalBounds().toFloat())
                          .getSmallestIntegerContainer()
                          .getIntersection (getLocalBounds());

    getLookAndFeel().drawImageButton (g, &picture, area.getX(), area.getY(), area.getWidth(), area.getHeight(),
                                      juce::Colours::transparentBlack, pictureOpacity, *this);
}

} // namespace orbel
