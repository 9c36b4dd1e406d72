#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orbel
{

/** The kit's rotary control: a slider bound to one host parameter that draws itself as one
    frame of a film strip, shows its value in a small bubble while it is touched, lets the user
    type a value, and carries the lock and MIDI-learn context menus (see LockLearnMenus).
    Message thread only.

    Value display styles (`popupStyle`): 0 a value label under the knob, 1 a bubble with an
    arrow, 2 a fading value bubble under the knob, 3 none (the knob is then neither editable
    nor lockable).

    Gestures. The knob writes nothing to its parameter while it is dragged; its owner listens to
    the slider notifications and turns drag start and drag end into begin and end of a change
    gesture around the values in between. The knob keeps that pairing whole:
    - a press that starts no drag (alt-click reset, shift-click value entry, context menu) moves
      nothing when the mouse is then dragged;
    - a double-click resets the value inside the drag of its own press (no nested gesture);
    - the mouse-up ends the drag wherever the mouse is released;
    - hiding the knob ends a drag in progress at once; the release that follows ends nothing;
    - endDrag() ends a drag in progress on request. An owner that listens to the knob must call
      it (or stop listening) before it is itself destroyed; the knob's destructor calls it too,
      so a drag never ends silently.
    In each case the drag-end notification is delivered exactly once per drag start.

    An alt-click reset and a wheel step on a continuous parameter come with their own drag start
    and end; a wheel step on a discrete parameter and a value typed into the value entry or the
    value label are single changes without a drag. */
class OrbelKnob : public juce::Slider,
                  public juce::ActionBroadcaster,
                  public juce::Label::Listener,
                  public juce::MultiTimer
{
public:
    class OrbelBubbleKnob;
    class OrbelBubbleEditValueKnob;
    class PopupDisplayComponent;

    // Value-label timer (style 0): its id and delays in milliseconds.
    static constexpr int valueLabelTimerId = 0;
    static constexpr int valueLabelEnterMs = 200;
    static constexpr int valueLabelExitMs = 450;
    static constexpr int valueLabelEditedMs = 50;
    // Hide delays of the bubbles, in milliseconds.
    static constexpr int bubbleHideAfterReleaseMs = 500;
    static constexpr int bubbleHideAfterStepMs = 600;
    static constexpr int popupHideMs = 500;
    static constexpr int valueEntryHideOnPressMs = 250;
    static constexpr int valueEntryHideOnPressOtherStylesMs = 150;
    static constexpr int valueEntryHideOnWheelMs = 150;
    /** The value texts are cut to this many characters (they must fit under the knob). */
    static constexpr int valueTextLength = 4;
    /** Longest parameter name kept, in characters. */
    static constexpr int nameLength = 50;
    /** Menu id of "Edit Value". */
    static constexpr int editValueId = 8;

    explicit OrbelKnob (const juce::String& componentName);
    ~OrbelKnob() override;

    /** Binds the knob to the parameter and its film strip of `frames` frames at (x, y). */
    void setUp (juce::AudioProcessorParameter* parameterToUse, const juce::Image& strip, int frames, int x, int y,
                int sliderStyle);
    /** Stores the parameter and its name. */
    void bindParameter (juce::AudioProcessorParameter* parameterToUse);
    /** Takes the film strip: `frames` frames stacked vertically. */
    void setFilmStrip (const juce::Image& strip, int frames);
    /** Sizes the knob from the frame size (style 0 adds the label's room). */
    void setKnobBounds (int x, int y, int extraWidth, int labelXPosition, int extraHeight);

    /** "na" without a parameter, else the parameter's text for the value. */
    juce::String getTextFromValue (double value) override;

    /** Rebuilds `contextMenu` from the knob's state. */
    void buildContextMenu();
    /** Applies a context-menu choice. */
    void handleMenuResult (int id);
    /** Result of the context menu: nothing for 0 or a knob that is gone. */
    static void contextMenuCallback (int result, OrbelKnob* knob);

    /** True from the drag start of a press until its drag end. */
    bool isDragInProgress() const noexcept { return dragDepth > 0; }
    /** Ends a drag in progress now, delivering its drag-end notification; nothing otherwise. */
    void endDrag();

    // The bubbles: created on first use, owned by the knob.
    /** Creates the value bubble when missing, updates it and shows it. */
    void showValueBubble();
    /** Updates and shows the value bubble only when it exists. */
    void refreshValueBubble();
    /** Starts the value bubble's hide timer when it exists. */
    void startValueBubbleTimer (int milliseconds);
    /** Creates the popup bubble when missing and shows it with the current value. */
    void showPopup();
    /** Starts the popup's hide timer when it exists. */
    void startPopupTimer (int milliseconds);
    /** Opens the value entry (created when missing). */
    void openValueEntry();
    /** Starts the value entry's hide timer when it exists. */
    void startValueEntryTimer (int milliseconds);
    /** Fades the value entry out at once when it exists. */
    void fadeOutValueEntry();

    /** The frame is drawn at frame size / divisor (2 for double-resolution strips). */
    int imageScaleDivisor = 1;
    /** Add the bubbles of styles 1 and 2 to `ownerWindow`. */
    bool addPopupsToOwner = true;
    /** From mouse-down until mouse-up; the owner's synchronisation leaves a held knob alone. */
    bool mouseHeld = false;
    /** Shift-click and "Edit Value" open the value entry. */
    bool valueEditable = false;
    bool lockable = false;
    bool locked = false;
    /** The lock mark; its owner places it. */
    juce::ImageComponent lockIcon;
    juce::Image lockIconImage;
    bool randomLockable = false;
    bool randomLocked = false;
    bool midiLearnable = false;
    /** 0 not learned, 1 learning, 2 learned. */
    int midiLearnState = 0;
    /** Raised by "Remove CC"; the window reads and clears it. */
    bool learnRemoved = false;
    /** The learned MIDI controller, -1 for none. */
    int learnedController = -1;
    /** Size of one film-strip frame, in pixels of the strip. */
    int frameWidth = 0;
    int frameHeight = 0;
    /** Where the frame and the label sit (style 0). */
    float imageX = 0.0f;
    float labelX = 0.0f;
    float labelExtraHeight = 10.0f;
    /** Swap the left and right mouse buttons. */
    bool leftHanded = false;
    juce::Image filmStrip;
    int numFrames = 0;
    int lastFrame = 0;
    double rangeLength = 1.0;
    /** Width used to centre the value label while it is being edited (style 0). */
    int labelEditWidth = 70;
    juce::PopupMenu contextMenu;
    juce::String parameterName;
    /** Value label (style 0 only). */
    juce::Label valueLabel;
    juce::Font valueFont;
    /** The bound parameter, not owned. */
    juce::AudioProcessorParameter* parameter = nullptr;
    int popupStyle = 1;
    /** Opacity the bubbles fade in to. */
    float bubbleAlpha = 0.95f;
    /** Distance and arrow length of the style-1 bubble. */
    int popupDistance = 10;
    int popupArrowLength = 15;
    std::unique_ptr<PopupDisplayComponent> popupDisplay;
    std::unique_ptr<OrbelBubbleKnob> valueBubble;
    std::unique_ptr<OrbelBubbleEditValueKnob> editBubble;
    /** The window that the bubbles are added to; not owned (forgotten when it goes). */
    juce::Component::SafePointer<juce::Component> ownerWindow;
    /** Allowed placements of the style-1 bubble (juce::BubbleComponent flags). */
    int popupPlacement = 15;

public:
    // Component, slider and listener overrides.
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    void paint (juce::Graphics&) override;
    void startedDragging() override;
    void stoppedDragging() override;

    void labelTextChanged (juce::Label*) override;
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;

    void timerCallback (int timerID) override;

private:
    void showContextMenu (const juce::MouseEvent&);
    void stepDiscreteValue (const juce::MouseWheelDetails&);
    int scaleDivisor() const noexcept { return imageScaleDivisor > 0 ? imageScaleDivisor : 1; }
    juce::String currentValueText() { return getTextFromValue (getValue()); }

    /** Drag starts minus drag ends seen (wheel steps nest their own pair). */
    int dragDepth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelKnob)
};

} // namespace orbel
