#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace orbel
{

/** The kit's picture button: a normal and a down picture for its two states. It works as a
    click button (fires when the mouse goes down and shows its down picture until 80 ms after
    the release) or, bound to a host parameter, as an on/off switch with the lock context menu
    and lock mark. Clicks reach the owner through juce::Button::Listener; menu choices as text
    action messages (see LockLearnMenus). Message thread only.

    A parameter switch sets nothing itself: its owner turns the click into a gesture with one
    value. Only a `momentary` button writes its parameter, each time inside its own gesture. */
class OrbelButton : public juce::ImageButton,
                    public juce::ActionBroadcaster,
                    public juce::Timer
{
public:
    /** A click button shows its down picture this long after the release, in milliseconds. */
    static constexpr int releaseFlashMs = 80;
    /** A momentary button lets go of its parameter this long after the release, in milliseconds. */
    static constexpr int momentaryReleaseMs = 100;
    /** Wheel movements smaller than this (either axis) do nothing. */
    static constexpr float wheelThreshold = 0.01f;

    OrbelButton();
    ~OrbelButton() override;

    /** A click button without a parameter at (x, y), sized to the normal picture, firing on
        mouse-down; the listener (may be null) is added. */
    void setUp (const juce::Image& normal, const juce::Image& down, int x, int y, juce::Button::Listener* listener);

    /** An on/off switch at (x, y), toggling on mouse-down. With a parameter it is lockable, shows
        the parameter's state and takes its name as title; without one it is a plain toggle. */
    void setUpParameterButton (juce::AudioProcessorParameter* parameterToUse, const juce::Image& normal,
                               const juce::Image& down, int x, int y);

    /** Sets the pictures (no over picture) at the given opacity and sizes the button to the
        normal picture; with applyDivisor, to the picture divided by imageScaleDivisor. */
    void setButtonImages (const juce::Image& normal, const juce::Image& down, bool applyDivisor, float opacity);

    /** The pictures are stored at twice their drawn size: the button takes half their size. */
    void useDoubleResolutionImages();

    /** Adds each listener given (either may be null). */
    void addListeners (juce::Button::Listener* buttonListener, juce::ActionListener* actionListener);

    /** Takes the toggle state from the bound parameter (on above 0.5), without notification. */
    void updateFromParameter();

    /** Locks or unlocks; a button that is not lockable always counts as locked. */
    void setLocked (bool shouldBeLocked);

    /** Rebuilds `contextMenu` from the lock and learn state. */
    void buildContextMenu();
    /** Applies a context-menu choice and sends its message. */
    void handleMenuResult (int id);

    /** The pictures are shown at 1/divisor of their pixel size (1, 2 or 3; anything else is 1). */
    int imageScaleDivisor = 1;
    int imageWidth = 1;
    int imageHeight = 1;
    bool midiLearnable = false;
    /** 0 not learned, 1 learning, 2 learned. */
    int midiLearnState = 0;
    /** Raised by "Remove CC"; the window reads and clears it. */
    bool learnRemoved = false;
    /** The learned MIDI controller, -1 for none. */
    int learnedController = -1;
    /** Push-button mode: the bound parameter is 1 while held. */
    bool momentary = false;
    /** The lock mark; sits in the parent once there is one, else in the button. */
    juce::ImageComponent lockIcon;
    juce::Image lockIconImage;
    juce::PopupMenu contextMenu;
    bool lockable = false;
    bool locked = false;
    /** Place the context menu against the grandparent instead of the button. */
    bool menuTargetGrandparent = false;
    /** Swap the left and right mouse buttons. */
    bool leftHanded = false;
    /** The bound parameter, not owned; null for a click button. */
    juce::AudioProcessorParameter* parameter = nullptr;

public:
    // Component, slider and listener overrides.
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    void lookAndFeelChanged() override;
    bool keyPressed (const juce::KeyPress&) override;
    void timerCallback() override;
    /** Draws the down picture while the toggle state is on, else the normal one: hovering and
        pressing do not change the picture by themselves. */
    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    static int validDivisor (int divisor) noexcept;
    void sizeToPictures();
    void placeLockIcon();
    void placeLockIconAboveButton();
    void updateLockIconVisibility();
    void setParameterInGesture (float value);

    float pictureOpacity = 1.0f;
    /** The last press was an ordinary click (not a menu request): its release flashes and lets go. */
    bool pressIsClick = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelButton)
};

} // namespace orbel
