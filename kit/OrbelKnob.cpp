/*
 * Draws a slider as one frame of a film strip and routes mouse gestures either to the base slider,
 * which moves the value, or to a reset, a value entry or a menu. Early returns in mouseDown keep
 * the base slider from starting a drag, and dragDepth, counted in startedDragging and
 * stoppedDragging, tells mouseDrag whether it may move the value. popupStyle selects the value
 * display, so it has to be chosen before setUp. Within setUp the parameter comes first, then the
 * strip, then the bounds, because the label needs the name and the bounds need the frame size.
 */
#include "kit/OrbelKnob.h"

#include "kit/LockLearnMenus.h"
#include "kit/MouseModifiers.h"
#include "kit/OrbelBubbleEditValueKnob.h"
#include "kit/OrbelBubbleKnob.h"
#include "kit/PopupDisplayComponent.h"

#include <cmath>

namespace orbel
{

namespace
{
// The value label (style 0): its typeface name, height and the gaps around it, in pixels.
constexpr const char* kValueFontName = "OrbelKnob";
constexpr float kValueFontHeight = 14.0f;
constexpr int kLabelHeight = 16;
// Divided by the scale divisor together with the frame height, whereas kLabelHeight is added
// undivided.
constexpr int kLabelGap = 6;
// Counted in strip pixels: with a scale divisor of 2 these 10 pixels add 5 to the knob's height.
constexpr float kStyleZeroExtraHeight = 10.0f;
// Linear sliders of this length or less get a short drag.
constexpr int kShortSliderLength = 15;
constexpr int kShortSliderSensitivity = 8;
} // namespace

OrbelKnob::OrbelKnob (const juce::String& componentName)
    : juce::Slider (componentName),
      lockIconImage (LockLearnMenus::loadLockPicture()),
      valueFont (kValueFontName, kValueFontHeight, juce::Font::plain)
{
    LockLearnMenus::prepareLockIcon (lockIcon, lockIconImage);
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

OrbelKnob::~OrbelKnob()
{
    // Whoever listens hears the end of a drag while the knob is still whole.
    endDrag();

    contextMenu.setLookAndFeel (nullptr);
    valueLabel.setLookAndFeel (nullptr);
    // The bubbles were built with a reference to this knob, so they go here, before its own
    // members are destroyed.
    valueBubble.reset();
    popupDisplay.reset();
    editBubble.reset();
}

//==============================================================================
void OrbelKnob::setUp (juce::AudioProcessorParameter* parameterToUse, const juce::Image& strip, int frames, int x, int y,
                       int sliderStyle)
{
    bindParameter (parameterToUse);

    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setSliderStyle ((juce::Slider::SliderStyle) sliderStyle);

    // A parameter of n values moves in steps of 1 / (n - 1); one that has fewer than two
    // values (or claims none) is treated as continuous rather than divided by zero.
    const auto steps = parameter != nullptr ? parameter->getNumSteps() : 0;
    // Five values give an interval of 0.25. An interval of 0 means that the slider does not snap.
    setRange (0.0, 1.0, steps > 1 ? 1.0 / (double) (steps - 1) : 0.0);
    rangeLength = getMaximum() - getMinimum();

    if (parameter != nullptr)
    {
        // Silent, so that taking over the parameter's present value does not reach the listeners
        // as a change.
        setValue (parameter->getValue(), juce::dontSendNotification);
        // Alt is registered as the single-click reset modifier too, but mouseDown tests for alt
        // itself before the base slider sees the press.
        setDoubleClickReturnValue (true, parameter->getDefaultValue(), juce::ModifierKeys::altModifier);
        setTitle (parameter->getName (nameLength));
    }

    valueLabel.setText (currentValueText(), juce::dontSendNotification);

    if (popupStyle != 3)
    {
        // These flags are raised here but not lowered: a knob in style 3 keeps whatever they held
        // before.
        lockable = true;
        valueEditable = true;
        randomLockable = true;
    }

    // Must come before setKnobBounds, which computes the size from the frame width and height
    // stored here.
    setFilmStrip (strip, frames);

    if (popupStyle == 0)
    {
        labelExtraHeight = kStyleZeroExtraHeight;
        setKnobBounds (x, y, 0, 0, (int) kStyleZeroExtraHeight);
    }
    else
    {
        labelExtraHeight = 0.0f;
        setKnobBounds (x, y, 0, 0, 0);
    }

    if (sliderStyle == juce::Slider::LinearHorizontal || sliderStyle == juce::Slider::LinearVertical)
    {
        // Reads the bounds set just above. A length of 100 gives a sensitivity of 50, and 16 gives
        // 8, so halving does not go below the value used for short sliders.
        const auto length = sliderStyle == juce::Slider::LinearHorizontal ? getWidth() : getHeight();
        setMouseDragSensitivity (length <= kShortSliderLength ? kShortSliderSensitivity : length / 2);
    }
}

// Null is accepted: the name becomes empty, the value text becomes "na" and typed label text
// counts as 0.
void OrbelKnob::bindParameter (juce::AudioProcessorParameter* parameterToUse)
{
    parameter = parameterToUse;
    parameterName = parameter != nullptr ? parameter->getName (nameLength) : juce::String();
}

// A strip 3200 pixels high with 64 frames gives frames 50 pixels high; the division drops any
// remainder. In style 0 this also attaches the value label.
void OrbelKnob::setFilmStrip (const juce::Image& strip, int frames)
{
    filmStrip = strip;

    if (strip.isValid() && frames > 0)
    {
        numFrames = frames;
        lastFrame = frames - 1;
        frameHeight = strip.getHeight() / frames;
        frameWidth = strip.getWidth();
    }
    else
    {
        // The frame size is left as it was, so the knob keeps its dimensions, while a frame count
        // of 0 makes paint draw nothing.
        numFrames = 0;
        lastFrame = 0;
    }

    if (popupStyle == 0)
    {
        addAndMakeVisible (valueLabel);
        valueLabel.setFont (valueFont);
        valueLabel.setJustificationType (juce::Justification::centred);
        // The label starts with the parameter's name; hovering, dragging and wheel steps replace
        // it with the value.
        valueLabel.setText (parameterName, juce::dontSendNotification);
        // A double-click opens the editor, and losing the focus commits the typed text instead of
        // discarding it.
        valueLabel.setEditable (false, true, false);
        valueLabel.addListener (this);
        // Mouse events on the label reach the knob's handlers as well, which is why
        // mouseDoubleClick checks which component an event belongs to.
        valueLabel.addMouseListener (this, true);
    }
    else
    {
        valueLabel.setVisible (false);
    }

    repaint();
}

// Styles other than 0 use just the position and the frame size; the other three arguments matter
// to the label layout alone.
void OrbelKnob::setKnobBounds (int x, int y, int extraWidth, int labelXPosition, int extraHeight)
{
    const auto divisor = scaleDivisor();

    if (popupStyle != 0)
    {
        setBounds (x, y, juce::roundToInt ((float) frameWidth / (float) divisor),
                   juce::roundToInt ((float) frameHeight / (float) divisor));
        return;
    }

    imageX = (float) extraWidth * 0.5f;
    labelX = (float) labelXPosition;
    labelExtraHeight = (float) extraHeight;
    // With 100 x 100 frames, a divisor of 2, no extra width and an extra height of 10, the knob is
    // 50 wide and 110 / 2 + 16 = 71 high.
    setBounds (x, y, (frameWidth + extraWidth) / divisor,
               (int) ((labelExtraHeight + (float) frameHeight) / (float) divisor + (float) kLabelHeight));
    // In the same example the label starts at 106 / 2 = 53 and ends at 69, inside the 71 pixels.
    // It takes its width from the bounds set just before.
    valueLabel.setBounds ((int) labelX, (frameHeight + kLabelGap) / divisor, getWidth(), kLabelHeight);
}

juce::String OrbelKnob::getTextFromValue (double value)
{
    if (parameter == nullptr)
        return "na";

    return parameter->getText ((float) value, valueTextLength);
}

//==============================================================================
void OrbelKnob::buildContextMenu()
{
    const auto& ids = LockLearnMenus::buttonAndKnobIds;
    // The menu object is reused, so the rows of its previous opening have to go before new ones
    // are added.
    contextMenu.clear();

    if (valueEditable)
    {
        contextMenu.addItem (editValueId, "Edit Value");

        // With nothing to follow "Edit Value", leave before the separator, which would otherwise
        // end the menu.
        if (! (midiLearnable || lockable))
            return;

        contextMenu.addSeparator();
    }

    if (midiLearnable)
    {
        LockLearnMenus::addLearnSubmenu (contextMenu, ids, midiLearnState, learnedController);
        contextMenu.addSeparator();
    }

    if (lockable)
        LockLearnMenus::addLockSubmenu (contextMenu, ids, locked, LockLearnMenus::iconColourFor (*this));
}

// The ids come from a table shared with LockLearnMenus, apart from editValueId, which is the
// knob's own. An id that matches no branch here is passed on as a learn choice.
void OrbelKnob::handleMenuResult (int id)
{
    const auto& ids = LockLearnMenus::buttonAndKnobIds;

    if (id == ids.lock)
    {
        if (lockable)
        {
            locked = true;
            randomLocked = true;
            // The icon is a separate component, so it must not appear while the knob is hidden;
            // visibilityChanged brings it back later.
            lockIcon.setVisible (isVisible());
        }
        else
        {
            lockIcon.setVisible (false);
        }

        if (randomLockable)
            randomLocked = true;

        // Sent after the flags are set. ActionBroadcaster delivers messages through the message
        // loop, so listeners read the new state.
        sendActionMessage (LockLearnMenus::lockParameterUpdate);
    }
    else if (id == ids.unlock)
    {
        if (lockable)
        {
            locked = false;
            randomLocked = false;
            lockIcon.setVisible (false);
        }

        if (randomLockable)
            randomLocked = false;

        sendActionMessage (LockLearnMenus::lockParameterUpdate);
    }
    else if (id == ids.lockAll)
    {
        // The knob's own flags stay untouched here; what "all" covers is left to whoever receives
        // the message.
        sendActionMessage (LockLearnMenus::lockParameterAll);
    }
    else if (id == ids.unlockAll)
    {
        sendActionMessage (LockLearnMenus::unlockParameterAll);
    }
    else if (id == editValueId)
    {
        openValueEntry();
    }
    else
    {
        LockLearnMenus::applyLearnChoice (id, ids, midiLearnState, learnRemoved, *this);
    }
}

void OrbelKnob::contextMenuCallback (int result, OrbelKnob* knob)
{
    if (result != 0 && knob != nullptr)
        knob->handleMenuResult (result);
}

void OrbelKnob::showContextMenu (const juce::MouseEvent& e)
{
    buildContextMenu();
    LockLearnMenus::showAsync (contextMenu, LockLearnMenus::optionsAt (*this, e, LockLearnMenus::menuItemHeight), *this,
                               [this] (int result) { contextMenuCallback (result, this); });
}

//==============================================================================
void OrbelKnob::startedDragging()
{
    // A count rather than a flag: a wheel step during a drag takes it from 1 to 2 and back to 1,
    // so the outer drag still counts as in progress.
    ++dragDepth;
}

void OrbelKnob::stoppedDragging()
{
    // Held at zero, because a negative count would hide the next drag start from isDragInProgress.
    dragDepth = juce::jmax (0, dragDepth - 1);
}

void OrbelKnob::endDrag()
{
    if (! isDragInProgress())
        return;

    // The framework slider ends its drag (and sends the drag end) on mouse-up, whatever the
    // event says; the real release that may follow then finds no drag to end.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const juce::MouseEvent release (source, {}, juce::ModifierKeys(), juce::MouseInputSource::defaultPressure,
                                    juce::MouseInputSource::defaultOrientation, juce::MouseInputSource::defaultRotation,
                                    juce::MouseInputSource::defaultTiltX, juce::MouseInputSource::defaultTiltY,
                                    this, this, now, {}, now, 1, false);
    // The qualified call bypasses the knob's own mouseUp, so no bubble timer is started on behalf
    // of a release that did not happen.
    juce::Slider::mouseUp (release);
    mouseHeld = false;
}

//==============================================================================
void OrbelKnob::mouseDown (const juce::MouseEvent& e)
{
    // A drag whose release never arrived is ended before anything else starts.
    endDrag();
    // Set after endDrag, which clears it when it ends a drag.
    mouseHeld = true;

    const auto keys = MouseModifiers::forPress (e, leftHanded);

    // Tested first, so alt resets the value whether or not the knob is editable and whichever
    // button was pressed.
    if (keys.isAltDown())
    {
        // Back to the default, inside a drag start and end of its own; no drag follows.
        juce::Slider::mouseDoubleClick (e);
        return;
    }

    if (valueEditable)
    {
        // Shift takes precedence over the right button: with both, the value entry opens and not
        // the menu.
        if (keys.isShiftDown())
        {
            openValueEntry();
            return;
        }

        if (keys.isRightButtonDown())
        {
            showContextMenu (e);
            return;
        }

        // An ordinary press puts an open value entry on its way out; without an existing entry
        // this does nothing.
        startValueEntryTimer (popupStyle == 2 ? valueEntryHideOnPressMs : valueEntryHideOnPressOtherStylesMs);
    }
    else if (keys.isRightButtonDown())
    {
        if (lockable || randomLockable || midiLearnable)
            showContextMenu (e);

        return;
    }

    if (popupStyle == 1)
    {
        // Once the popup exists, a press alone does not show it again; dragging and the wheel do.
        if (popupDisplay == nullptr)
            showPopup();
    }
    else if (popupStyle == 2)
    {
        showValueBubble();
    }

    // The early returns above skip this call, so they leave no drag start behind and mouseDrag
    // does not move the value.
    juce::Slider::mouseDown (e);
}

void OrbelKnob::mouseDrag (const juce::MouseEvent& e)
{
    mouseHeld = true;

    // Only a drag that this press started moves the value (see the class note).
    if (isDragInProgress())
        juce::Slider::mouseDrag (e);

    // The displays are refreshed after the base slider has moved the value, so that they show the
    // new one.
    if (popupStyle == 0)
        valueLabel.setText (currentValueText(), juce::dontSendNotification);
    else if (popupStyle == 1)
        showPopup();
    else if (popupStyle == 2 && ! e.mods.isShiftDown())
        showValueBubble();

    if (valueEditable)
        fadeOutValueEntry();
}

void OrbelKnob::mouseUp (const juce::MouseEvent& e)
{
    mouseHeld = false;

    if (popupStyle == 1)
        startPopupTimer (popupHideMs);
    else if (popupStyle == 2)
        startValueBubbleTimer (bubbleHideAfterReleaseMs);

    juce::Slider::mouseUp (e);
}

void OrbelKnob::mouseDoubleClick (const juce::MouseEvent& e)
{
    // A double-click on the label arrives here too; it opens the label's editor and must not reset
    // the value.
    if (e.eventComponent == this)
    {
        if (isDragInProgress())
        {
            // The second press has begun a drag: the reset is one of its values, so that the
            // owner sees one gesture rather than one nested inside another.
            if (isEnabled() && isDoubleClickReturnEnabled())
                setValue (getDoubleClickReturnValue(), juce::sendNotificationSync);
        }
        else
        {
            juce::Slider::mouseDoubleClick (e);
        }
    }

    if (popupStyle == 2 && valueBubble != nullptr)
    {
        refreshValueBubble();
        startValueBubbleTimer (bubbleHideAfterStepMs);
    }
}

void OrbelKnob::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (popupStyle == 0)
        valueLabel.setText (currentValueText(), juce::dontSendNotification);

    // Discrete parameters go through the knob's own stepping, so that a wheel event moves them by
    // one whole value and can wrap around.
    if (parameter != nullptr && parameter->isDiscrete())
        stepDiscreteValue (wheel);
    else
        juce::Slider::mouseWheelMove (e, wheel);

    if (popupStyle == 1)
    {
        showPopup();
        startPopupTimer (popupHideMs);
    }
    else if (popupStyle == 2)
    {
        startValueEntryTimer (valueEntryHideOnWheelMs);
        showValueBubble();
        startValueBubbleTimer (bubbleHideAfterStepMs);
    }
}

void OrbelKnob::stepDiscreteValue (const juce::MouseWheelDetails& wheel)
{
    // A parameter of n values steps by 1 / (n - 1); with fewer than two values there is
    // nothing to step to.
    const auto steps = parameter->getNumSteps();

    if (steps <= 1)
        return;

    const auto step = 1.0 / (double) (steps - 1);
    auto direction = wheel.deltaY > 0.0f ? 1.0 : -1.0;

    if (wheel.isReversed)
        direction = -direction;

    // Rounding to a whole number of steps pulls an off-grid value back. With five values, 0.6
    // going up gives 0.85 / 0.25 = 3.4, rounded to 3, so 0.75. From 1.0 the result is 1.25, which
    // wraps to 0.
    auto newValue = std::round ((getValue() + direction * step) / step) * step;

    // The knob wraps around its steps.
    if (newValue > getMaximum())
        newValue = getMinimum();
    else if (newValue < getMinimum())
        newValue = getMaximum();

    setValue (newValue, juce::sendNotificationSync);
    valueLabel.setText (currentValueText(), juce::dontSendNotification);
}

void OrbelKnob::mouseEnter (const juce::MouseEvent&)
{
    // The timer repeats, so the label keeps following the value for as long as the mouse stays.
    if (popupStyle == 0)
        startTimer (valueLabelTimerId, valueLabelEnterMs);
}

void OrbelKnob::mouseExit (const juce::MouseEvent&)
{
    if (popupStyle == 0)
    {
        // While the label is being edited no timer is needed; editorHidden starts it again.
        if (! valueLabel.isBeingEdited())
            startTimer (valueLabelTimerId, valueLabelExitMs);
    }
    else if (popupStyle == 1)
    {
        startPopupTimer (popupHideMs);
    }
    else if (popupStyle == 2)
    {
        startValueBubbleTimer (bubbleHideAfterReleaseMs);
    }
}

void OrbelKnob::visibilityChanged()
{
    // The icon is not drawn by the knob, so its visibility has to follow both the knob's and the
    // lock state.
    lockIcon.setVisible (isVisible() && locked);

    // A hidden knob cannot be released: its drag ends now.
    if (! isVisible())
        endDrag();
}

void OrbelKnob::lookAndFeelChanged()
{
    // A popup menu is not a component and does not inherit a look-and-feel, so each change is
    // handed on.
    contextMenu.setLookAndFeel (&getLookAndFeel());
}

void OrbelKnob::paint (juce::Graphics& g)
{
    // Besides a missing strip, this keeps an empty range from causing a division by zero below.
    if (numFrames <= 0 || ! filmStrip.isValid() || frameWidth <= 0 || frameHeight <= 0 || rangeLength <= 0.0)
        return;

    const auto proportion = (getValue() - getMinimum()) / rangeLength;
    // Truncated, not rounded: with 64 frames a value of 0.5 gives 31.5 and so frame 31, and the
    // last frame appears at the maximum alone.
    const auto frame = juce::jlimit (0, lastFrame, (int) (proportion * (double) lastFrame));
    const auto divisor = scaleDivisor();

    g.drawImage (filmStrip, (int) imageX, 0, frameWidth / divisor, frameHeight / divisor,
                 0, frame * frameHeight, frameWidth, frameHeight);
}

//==============================================================================
void OrbelKnob::labelTextChanged (juce::Label*)
{
    const auto value = parameter != nullptr ? parameter->getValueForText (valueLabel.getText()) : 0.0f;
    // This form of notification reaches the slider's listeners asynchronously, unlike the
    // synchronous one used for wheel steps.
    setValue (value, juce::sendNotification);
    // Replaces the typed text with the parameter's wording for the value the slider accepted.
    // Silent, so this method is not called again.
    valueLabel.setText (currentValueText(), juce::dontSendNotification);
}

void OrbelKnob::editorShown (juce::Label*, juce::TextEditor&)
{
    valueLabel.setBounds (getWidth() / 2 - labelEditWidth / 2 + (int) labelX, (frameHeight + kLabelGap) / scaleDivisor(),
                          getWidth(), kLabelHeight);
}

void OrbelKnob::editorHidden (juce::Label*, juce::TextEditor&)
{
    // Returns the label to its resting place and restarts the timer, which timerCallback stops
    // during editing.
    valueLabel.setBounds ((int) labelX, (frameHeight + kLabelGap) / scaleDivisor(), getWidth(), kLabelHeight);
    startTimer (valueLabelTimerId, valueLabelEditedMs);
}

void OrbelKnob::timerCallback (int timerID)
{
    if (timerID != valueLabelTimerId)
        return;

    // Setting a label's text closes its open editor, so the refresh has to stop while the user is
    // typing.
    if (valueLabel.isBeingEdited())
    {
        stopTimer (valueLabelTimerId);
        return;
    }

    // The label is a child component, and the knob's own hover test does not include children, so
    // it is asked separately.
    if (isMouseOverOrDragging() || valueLabel.isMouseOver())
        valueLabel.setText (currentValueText(), juce::dontSendNotification);
    else
        stopTimer (valueLabelTimerId);
}

//==============================================================================
void OrbelKnob::showValueBubble()
{
    if (valueBubble == nullptr)
        valueBubble = std::make_unique<OrbelBubbleKnob> (*this);

    // Updated before it is shown, so that it does not appear with an earlier value.
    valueBubble->update();
    valueBubble->show();
}

void OrbelKnob::refreshValueBubble()
{
    if (valueBubble != nullptr)
    {
        valueBubble->update();
        valueBubble->show();
    }
}

void OrbelKnob::startValueBubbleTimer (int milliseconds)
{
    if (valueBubble != nullptr)
        valueBubble->startTimer (milliseconds);
}

void OrbelKnob::showPopup()
{
    if (popupDisplay == nullptr)
        popupDisplay = std::make_unique<PopupDisplayComponent> (*this);

    popupDisplay->showValue();
}

void OrbelKnob::startPopupTimer (int milliseconds)
{
    if (popupDisplay != nullptr)
        popupDisplay->startTimer (milliseconds);
}

void OrbelKnob::openValueEntry()
{
    if (editBubble == nullptr)
        editBubble = std::make_unique<OrbelBubbleEditValueKnob> (*this);

    editBubble->open();
}

void OrbelKnob::startValueEntryTimer (int milliseconds)
{
    if (editBubble != nullptr)
        editBubble->startTimer (milliseconds);
}

void OrbelKnob::fadeOutValueEntry()
{
    if (editBubble != nullptr)
        editBubble->fadeOut();
}

} // namespace orbel
