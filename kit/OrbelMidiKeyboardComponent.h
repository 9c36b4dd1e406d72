#pragma once

#include "kit/WindowClock.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>

namespace orbel
{

/** The on-screen piano keyboard of the standalone window.

    It plays notes into a `juce::MidiKeyboardState` from the mouse and from the computer keyboard
    (the keys "awsedftgyhujkolp;" play 17 notes upwards from C of the key-mapping octave) and
    shows the notes held in that state.

    The computer keys play what is in view: the view starts at the C of the key-mapping octave,
    the octave follows when the octave buttons (or the mouse wheel) move the view, to the first C
    of the view asked for, and setting the octave moves the view to it. A layout that hides that
    C moves the octave to the first C in view. A note held by a computer key ends when its
    octave moves. It behaves like the framework's MIDI keyboard component,
    drawn in the kit's style: rounded keys on a dark background, orange held keys, a black line
    along the top edge.

    Notes played from the computer keyboard are released when the keyboard loses the focus or is
    destroyed, since their key-up would otherwise never reach it and the note would hang.

    The state's listener callbacks may come from any thread (the audio thread included) and only
    flag that the display needs a look; the windows' clock (WindowClock) has the keyboard look on
    each of its ticks, with no timer of its own, and the keys whose state changed are drawn
    again. Everything else runs on the message thread. */
class OrbelMidiKeyboardComponent : public juce::KeyboardComponentBase,
                                   private juce::MidiKeyboardState::Listener,
                                   private WindowClock::Listener
{
public:
    OrbelMidiKeyboardComponent (juce::MidiKeyboardState& state, Orientation orientation);
    ~OrbelMidiKeyboardComponent() override;

    //==============================================================================
    void setVelocity (float velocity, bool useMousePositionForVelocity);
    void setMidiChannel (int midiChannelNumber);
    int getMidiChannel() const noexcept { return midiChannel; }
    void setMidiChannelsToDisplay (int midiChannelMask);
    int getMidiChannelsToDisplay() const noexcept { return midiInChannelMask; }
    void clearKeyMappings();
    void setKeyPressForNote (const juce::KeyPress& key, int midiNoteOffsetFromC);
    void removeKeyPressForNote (int midiNoteOffsetFromC);
    /** Computer keys play from note 12 × the octave; the view moves to show that C first. */
    void setKeyPressBaseOctave (int newOctaveNumber);
    int getKeyPressBaseOctave() const noexcept { return keyMappingOctave; }

    /** Asks whether a mapped key is down; the real keyboard by default. Tests replace it. */
    std::function<bool (const juce::KeyPress&)> isKeyDown = [] (const juce::KeyPress& key)
    {
        return key.isCurrentlyDown();
    };

    /** Notes that computer keys hold down now. */
    const juce::BigInteger& getNotesHeldByKeys() const noexcept { return keysPressed; }

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void focusLost (FocusChangeType) override;
    void resized() override;
    void colourChanged() override;

    void drawKeyboardBackground (juce::Graphics&, juce::Rectangle<float> area) override;
    void drawWhiteKey (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area) override;
    void drawBlackKey (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area) override;
    void drawUpDownButton (juce::Graphics&, int w, int h, bool isMouseOver, bool isButtonPressed,
                           bool movesOctavesUp) override;

    virtual void drawWhiteNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area,
                                bool isDown, bool isOver, juce::Colour lineColour, juce::Colour textColour);
    virtual void drawBlackNote (int midiNoteNumber, juce::Graphics&, juce::Rectangle<float> area,
                                bool isDown, bool isOver, juce::Colour noteFillColour);
    /** Return true for the press to play the key (always). */
    virtual bool mouseDownOnKey (int midiNoteNumber, const juce::MouseEvent&);
    /** Return true for the drag to play the key (always). */
    virtual bool mouseDraggedToKey (int midiNoteNumber, const juce::MouseEvent&);
    virtual void mouseUpOnKey (int midiNoteNumber, const juce::MouseEvent&);
    /** The name and octave of every C; empty for other notes. */
    virtual juce::String getWhiteNoteText (int midiNoteNumber);

    /** The 1-pixel black line along the top edge. */
    class BlackLine : public juce::Component
    {
    public:
        BlackLine();
        ~BlackLine() override;
        void paint (juce::Graphics&) override;
    };

    static constexpr juce::uint32 backgroundColour = 0xff2c2c2d;
    static constexpr juce::uint32 whiteKeyColour = 0xffeeede2;
    static constexpr juce::uint32 heldKeyColour = 0xffffa500;
    static constexpr int numFingers = 32; // touch sources followed at once
    /** How often the keyboard looks whether the state's notes changed, in ms, unless set. */
    static constexpr int defaultDisplayRefreshMs = 50;
    /** Looks on the window clock's ticks of that period (a window sets its own, so that one tick
        serves both). */
    void setDisplayRefreshPeriod (int milliseconds);
    int getDisplayRefreshPeriod() const;

    /** Draws again the keys whose notes changed in the state since the last look (the clock's
        ticks call it). */
    void refreshHeldKeys();
    static constexpr int maxKeyMappingOctave = 10; // C of octave 10 is note 120

private:
    void windowClockTick() override;
    void handleNoteOn (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState*, int midiChannel, int midiNoteNumber, float velocity) override;

    void releaseKeyNotes();
    void setKeyMappingOctave (int octave);
    /** True when the whole key lies between the octave buttons (always before the first layout). */
    bool isKeyInView (int midiNoteNumber) const;
    void releaseMouseNotes();
    void updateNoteUnderMouse (const juce::MouseEvent&, bool isDown);
    void updateNoteUnderMouse (juce::Point<float> position, bool isDown, int finger);
    void repaintNote (int midiNoteNumber);

    juce::MidiKeyboardState& state;
    int midiChannel = 1;
    int midiInChannelMask = 0xffff;
    int keyMappingOctave = 6;
    int lowestKeyLaidOut = -1; // the view's lowest key after the last layout
    float velocity = 1.0f;
    bool useMousePositionForVelocity = true;
    juce::Array<int> mouseOverNotes, mouseDownNotes;
    juce::Array<juce::KeyPress> keyPresses;
    juce::Array<int> keyPressNotes;
    juce::BigInteger keysPressed, keysCurrentlyDrawnDown;
    std::atomic<bool> noPendingUpdates { true }; // any thread clears it, the look sets it
    BlackLine blackLine;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OrbelMidiKeyboardComponent)
};

} // namespace orbel
