#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace orbel
{

/** The kit's drop-down selector: a combo box bound to a parameter, with optional item pictures,
    optional left and right arrows that step through the items, a lock mark, and the lock and
    MIDI-learn context menus (see LockLearnMenus; its ids are the list boxes' 5 to 11).

    Item i has the id i + 1; an item of a list of n stands for the parameter value i / (n - 1).
    A choice made by the user (popup, arrows, wheel) sets the parameter as one change; the
    owner's synchronisation moves the box back with updateFromParameter, which leaves the box
    alone for a moment after the user touched it. Message thread only. */
class OrbelBox : public juce::ComboBox,
                 public juce::ActionBroadcaster,
                 public juce::MultiTimer
{
public:
    /** Arrow modes: none, two zones (left half back, right half on), three zones (outer fifths
        step, the middle opens the popup). */
    enum ArrowMode
    {
        noArrows = 0,
        twoZoneArrows = 2,
        threeZoneArrows = 3
    };

    // Timers and their times in milliseconds.
    static constexpr int arrowFlashTimer = 0;
    static constexpr int popupPressTimer = 1;
    static constexpr int holdTimer = 2;
    static constexpr int stepGuardTimer = 10;
    static constexpr int pendingStepTimer = 11;
    static constexpr int arrowFlashMs = 250;
    static constexpr int popupPressMs = 100;
    static constexpr int holdAfterStepMs = 1000;
    static constexpr int holdAfterPopupMs = 50;
    static constexpr int stepGuardMs = 100;
    // Arrow opacities and their hover fade time.
    static constexpr float arrowIdleAlpha = 0.42f;
    static constexpr float arrowFlashAlpha = 0.9f;
    static constexpr int arrowFadeMs = 70;

    OrbelBox();
    ~OrbelBox() override;

    /** Binds the box to the parameter (may be null) with these items and, when given, one
        picture per item, at these bounds; selects the parameter's item. */
    void setUp (juce::AudioProcessorParameter* parameterToUse, const juce::StringArray& items,
                juce::Rectangle<int> bounds, const juce::Array<juce::Image>& pictures = {});

    /** Shows arrows in the given mode, inset by this many pixels from the box's edges. */
    void setArrowMode (ArrowMode mode, int inset);
    ArrowMode getArrowMode() const noexcept { return arrowMode; }

    /** Selects the parameter's item without notification; unless forced, nothing changes
        while the user has just touched the box or its popup is showing. */
    void updateFromParameter (bool force);

    /** The index of the parameter's item in a list of n items (0 for n <= 1). */
    static int indexForValue (float value, int numItems) noexcept;
    /** The parameter value of item index in a list of n items (0 for n <= 1). */
    static float valueForIndex (int index, int numItems) noexcept;

    /** Steps to the next (+1) or previous (-1) enabled item, wrapping around. */
    void step (int delta);

    void buildContextMenu();
    void handleMenuResult (int id);
    static void contextMenuCallback (int result, OrbelBox* box);

    bool leftHanded = false;
    bool midiLearnable = false;
    bool lockable = false;
    bool locked = false;
    bool randomLockable = false;
    bool randomLocked = false;
    /** 0 none, 1 learning, 2 learned. */
    int midiLearnState = 0;
    int learnedController = -1;
    bool learnRemoved = false;
    /** The bound parameter, not owned. */
    juce::AudioProcessorParameter* parameter = nullptr;
    /** The item an arrow step selects next. */
    int pendingIndex = -1;
    juce::ImageComponent lockIcon;
    juce::Image lockImage;
    juce::Image unlockImage;
    /** Shows the selected item's picture when the items have pictures. */
    juce::ImageComponent itemImageView;
    juce::Array<juce::Image> itemImages;
    std::unique_ptr<juce::Drawable> leftArrow;
    std::unique_ptr<juce::Drawable> rightArrow;
    int arrowInset = 0;
    juce::PopupMenu contextMenu;

public:
    // Component, slider and listener overrides.
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void visibilityChanged() override;
    juce::MouseCursor getMouseCursor() override;
    void resized() override;
    void timerCallback (int timerID) override;

private:
    void showItemPicture();
    void selectPending();
    void flashArrows();
    void fadeArrows (float alpha);
    bool arrowsShown() const noexcept;
    void userChoseItem();

    ArrowMode arrowMode = noArrows;
    juce::ComponentAnimator animator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelBox)
};

} // namespace orbel
