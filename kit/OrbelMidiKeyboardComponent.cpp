/*
 * Draws a piano keyboard and plays it from the mouse, touch and the computer keys into a shared
 * juce::MidiKeyboardState. Presses become noteOn and noteOff calls on that state, while its
 * callbacks only lower a flag; the next clock tick compares the state with what was last drawn and
 * repaints the keys that differ. Notes started here are remembered per finger and per computer
 * key. Note-offs are built from the current channel and octave, so held notes have to be released
 * before either changes. View moves end in resized(), which also shifts the octave of the computer
 * keys.
 */
#include "kit/OrbelMidiKeyboardComponent.h"

namespace orbel
{

namespace
{
// The computer keys, in order from C upwards: the middle letter row with the row above for the
// black keys, as on a piano.
constexpr const char* computerKeys = "awsedftgyhujkolp;";
constexpr int lastMidiNote = 127;

constexpr float keyCorner = 4.0f;
constexpr float heldBlackKeyCorner = 3.0f;
constexpr float maxNoteTextHeight = 12.0f; // the C labels; narrower keys get 0.9 of their width
constexpr float noteTextWidthRatio = 0.9f;
constexpr float buttonCorner = 4.0f;
constexpr float upDownButtonAlpha = 0.85f;

// Arrow opacity of the octave buttons: pressed, hovered, idle.
constexpr float arrowAlphaDown = 1.0f;
constexpr float arrowAlphaOver = 0.6f;
constexpr float arrowAlphaIdle = 0.4f;

// The four flags choose the rounded corners in the order top left, top right, bottom left, bottom
// right, so the top stays square where the key meets the keyboard's upper edge.
juce::Path bottomRoundedKey (float x, float y, float w, float h, float corner)
{
    juce::Path path;
    path.addRoundedRectangle (x, y, w, h, corner, corner, false, false, true, true);
    return path;
}
} // namespace

//==============================================================================
OrbelMidiKeyboardComponent::BlackLine::BlackLine()
{
    setInterceptsMouseClicks (false, false); // presses on the top edge still reach the keys
}

OrbelMidiKeyboardComponent::BlackLine::~BlackLine() = default;

void OrbelMidiKeyboardComponent::BlackLine::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

//==============================================================================
OrbelMidiKeyboardComponent::OrbelMidiKeyboardComponent (juce::MidiKeyboardState& stateToUse, Orientation orientation)
    : juce::KeyboardComponentBase (orientation),
      state (stateToUse)
{
    state.addListener (this);

    int offset = 0;

    // Each character takes the next semitone above C: 'a' is 0, 'w' is 1, 'k' is 12 and ';' is 16.
    // The offsets are relative, so moving the octave needs no new mapping.
    for (auto* c = computerKeys; *c != 0; ++c)
        setKeyPressForNote (juce::KeyPress ((int) *c, 0, 0), offset++);

    // One slot per finger, with -1 for no note. The slots have to exist before the first mouse
    // event, because they are read with getUnchecked().
    mouseOverNotes.insertMultiple (0, -1, numFingers);
    mouseDownNotes.insertMultiple (0, -1, numFingers);

    setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, juce::Colour (heldKeyColour));
    setColour (upDownButtonBackgroundColourId, juce::Colour (0xff555555).withAlpha (upDownButtonAlpha));
    setColour (upDownButtonArrowColourId, juce::Colours::white);

    colourChanged();
    setWantsKeyboardFocus (true);
    WindowClock::getInstance().addListener (*this, defaultDisplayRefreshMs);

    addAndMakeVisible (blackLine);

    // The keys the computer keyboard plays are the ones in view.
    setLowestVisibleKey (12 * keyMappingOctave);
}

OrbelMidiKeyboardComponent::~OrbelMidiKeyboardComponent()
{
    // Asks for the clock without creating it, so that tearing down the keyboard can't bring a new
    // clock to life.
    if (auto* clock = WindowClock::getInstanceWithoutCreating())
        clock->removeListener (*this);

    // The state outlives the keyboard: nothing this keyboard started may stay on.
    releaseKeyNotes();
    releaseMouseNotes();
    state.removeListener (this);
}

//==============================================================================
void OrbelMidiKeyboardComponent::setVelocity (float newVelocity, bool useMousePosition)
{
    velocity = newVelocity;
    useMousePositionForVelocity = useMousePosition;
}

void OrbelMidiKeyboardComponent::setMidiChannel (int midiChannelNumber)
{
    jassert (midiChannelNumber > 0 && midiChannelNumber <= 16);

    if (midiChannel != midiChannelNumber)
    {
        // The note-offs have to go out on the old channel; sent after the change, they would miss
        // the notes that are sounding.
        releaseKeyNotes();
        releaseMouseNotes();
        midiChannel = juce::jlimit (1, 16, midiChannelNumber);
    }
}

void OrbelMidiKeyboardComponent::setMidiChannelsToDisplay (int midiChannelMask)
{
    // A bit mask, with bit 0 for channel 1: a mask of 3 shows channels 1 and 2. Lowering the flag
    // makes the next tick compare the keys again, though no note has changed.
    midiInChannelMask = midiChannelMask;
    noPendingUpdates.store (false);
}

void OrbelMidiKeyboardComponent::clearKeyMappings()
{
    // Held notes end first, because keyStateChanged() looks only at mapped keys and would never
    // send the note-off of a key whose mapping is gone.
    releaseKeyNotes();
    releaseMouseNotes();
    keyPressNotes.clear();
    keyPresses.clear();
}

void OrbelMidiKeyboardComponent::setKeyPressForNote (const juce::KeyPress& key, int midiNoteOffsetFromC)
{
    // An offset has at most one key, so a new key replaces the old one. The two arrays run in
    // parallel: index i in both describes the same mapping, and they must be changed together.
    removeKeyPressForNote (midiNoteOffsetFromC);
    keyPressNotes.add (midiNoteOffsetFromC);
    keyPresses.add (key);
}

void OrbelMidiKeyboardComponent::removeKeyPressForNote (int midiNoteOffsetFromC)
{
    // Runs backwards so that removing an entry doesn't shift those still to be visited.
    for (int i = keyPressNotes.size(); --i >= 0;)
    {
        if (keyPressNotes.getUnchecked (i) == midiNoteOffsetFromC)
        {
            keyPressNotes.remove (i);
            keyPresses.remove (i);
        }
    }
}

void OrbelMidiKeyboardComponent::setKeyPressBaseOctave (int newOctaveNumber)
{
    jassert (newOctaveNumber >= 0 && newOctaveNumber <= maxKeyMappingOctave);
    // The octave is set before the view moves, so resized() finds it already in place: a view
    // asked to start at 12 * 4 = 48 gives (48 + 11) / 12 = 4 again.
    setKeyMappingOctave (juce::jlimit (0, maxKeyMappingOctave, newOctaveNumber));

    // The view moves to start at that C (as far as the keys above let it).
    setLowestVisibleKey (12 * keyMappingOctave);
}

void OrbelMidiKeyboardComponent::setKeyMappingOctave (int octave)
{
    // resized() calls this on every layout. Without this check, a mere change of size would cut
    // off the notes of held computer keys.
    if (octave == keyMappingOctave)
        return;

    // A held key's note-off would be looked for in the new octave: its note ends now.
    releaseKeyNotes();
    keyMappingOctave = octave;
}

bool OrbelMidiKeyboardComponent::isKeyInView (int midiNoteNumber) const
{
    if (getWidth() <= 0)
        return true; // not laid out yet: nothing is hidden

    // (The octave buttons cover the edges of the outer keys, which still show.)
    const auto start = getKeyStartPosition (midiNoteNumber);
    // The whole key has to fit: with a width of 700 and keys 20 wide, a key starting at 680 is in
    // view and one starting at 685 is not.
    return start >= 0.0f && start + getKeyWidth() <= (float) getWidth();
}

//==============================================================================
void OrbelMidiKeyboardComponent::releaseKeyNotes()
{
    // keysPressed holds absolute MIDI note numbers, with the octave already added, so the notes
    // can be ended without consulting the key mappings.
    if (keysPressed.isZero())
        return;

    for (int note = lastMidiNote; note >= 0; --note)
        if (keysPressed[note])
            state.noteOff (midiChannel, note, 0.0f);

    keysPressed.clear();
}

void OrbelMidiKeyboardComponent::releaseMouseNotes()
{
    for (int i = mouseDownNotes.size(); --i >= 0;)
    {
        const auto note = mouseDownNotes.getUnchecked (i);

        if (note >= 0)
        {
            state.noteOff (midiChannel, note, 0.0f);
            mouseDownNotes.set (i, -1);
        }

        mouseOverNotes.set (i, -1);
    }
}

void OrbelMidiKeyboardComponent::updateNoteUnderMouse (const juce::MouseEvent& e, bool isDown)
{
    updateNoteUnderMouse (e.getEventRelativeTo (this).position, isDown, e.source.getIndex());
}

void OrbelMidiKeyboardComponent::updateNoteUnderMouse (juce::Point<float> position, bool isDown, int finger)
{
    // Touches beyond the tracked number of fingers are ignored; the unchecked reads below rely on
    // this.
    if (! juce::isPositiveAndBelow (finger, numFingers))
        return;

    const auto info = getNoteAndVelocityAtPosition (position);
    const auto newNote = info.note;
    const auto oldNote = mouseOverNotes.getUnchecked (finger);
    const auto oldNoteDown = mouseDownNotes.getUnchecked (finger);
    // The set velocity acts as a ceiling for the position: 0.5 from the position with a set
    // velocity of 0.8 plays at 0.4.
    const auto eventVelocity = useMousePositionForVelocity ? info.velocity * velocity : velocity;

    if (oldNote != newNote)
    {
        repaintNote (oldNote);
        repaintNote (newNote);
        mouseOverNotes.set (finger, newNote);
    }

    if (isDown)
    {
        // A drag within one key changes nothing, while a slide from 60 to 62 ends 60 before it
        // starts 62.
        if (newNote != oldNoteDown)
        {
            if (oldNoteDown >= 0)
            {
                // The slot is cleared before the search below; otherwise contains() would find
                // this finger's own note and the note-off would be withheld.
                mouseDownNotes.set (finger, -1);

                // Another finger on the same key keeps it sounding.
                if (! mouseDownNotes.contains (oldNoteDown))
                    state.noteOff (midiChannel, oldNoteDown, eventVelocity);
            }

            if (newNote >= 0 && ! mouseDownNotes.contains (newNote))
            {
                state.noteOn (midiChannel, newNote, eventVelocity);
                mouseDownNotes.set (finger, newNote);
            }
        }
    }
    else if (oldNoteDown >= 0)
    {
        mouseDownNotes.set (finger, -1);

        if (! mouseDownNotes.contains (oldNoteDown))
            state.noteOff (midiChannel, oldNoteDown, eventVelocity);
    }
}

void OrbelMidiKeyboardComponent::repaintNote (int midiNoteNumber)
{
    // The range test also drops the -1 that stands for no note, so callers can pass old and new
    // notes unchecked. The rectangle is rounded outwards to cover fractional key edges.
    if (getRangeStart() <= midiNoteNumber && midiNoteNumber <= getRangeEnd())
        repaint (getRectangleForKey (midiNoteNumber).getSmallestIntegerContainer());
}

//==============================================================================
void OrbelMidiKeyboardComponent::mouseMove (const juce::MouseEvent& e)  { updateNoteUnderMouse (e, false); }
void OrbelMidiKeyboardComponent::mouseEnter (const juce::MouseEvent& e) { updateNoteUnderMouse (e, false); }
void OrbelMidiKeyboardComponent::mouseExit (const juce::MouseEvent& e)  { updateNoteUnderMouse (e, false); }

void OrbelMidiKeyboardComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto note = getNoteAndVelocityAtPosition (e.position).note;

    // mouseDownOnKey() can veto the press: if an override returns false, no note starts.
    if (note >= 0 && mouseDownOnKey (note, e))
        updateNoteUnderMouse (e, true);
}

void OrbelMidiKeyboardComponent::mouseDrag (const juce::MouseEvent& e)
{
    const auto note = getNoteAndVelocityAtPosition (e.position).note;

    // Off the keys the note is -1 and nothing is updated, so the last note sounds on until the
    // button is released or the drag reaches another key.
    if (note >= 0 && mouseDraggedToKey (note, e))
        updateNoteUnderMouse (e, true);
}

void OrbelMidiKeyboardComponent::mouseUp (const juce::MouseEvent& e)
{
    // The note ends before mouseUpOnKey() runs, so an override sees the state with this finger's
    // note already released.
    updateNoteUnderMouse (e, false);

    const auto note = getNoteAndVelocityAtPosition (e.position).note;

    if (note >= 0)
        mouseUpOnKey (note, e);
}

bool OrbelMidiKeyboardComponent::mouseDownOnKey (int, const juce::MouseEvent&)    { return true; }
bool OrbelMidiKeyboardComponent::mouseDraggedToKey (int, const juce::MouseEvent&) { return true; }
void OrbelMidiKeyboardComponent::mouseUpOnKey (int, const juce::MouseEvent&)      {}

//==============================================================================
bool OrbelMidiKeyboardComponent::keyPressed (const juce::KeyPress& key)
{
    // Claims the mapped keys so that they aren't passed on; the notes themselves are started and
    // ended in keyStateChanged().
    return keyPresses.contains (key);
}

// JUCE doesn't say which key changed, so every mapped key is polled and compared with keysPressed.
// That record also keeps auto-repeat from striking a held note again. The result is true only if a
// note started or ended.
bool OrbelMidiKeyboardComponent::keyStateChanged (bool)
{
    auto used = false;

    for (int i = keyPresses.size(); --i >= 0;)
    {
        // In octave 5, 'k' with offset 12 plays 60 + 12 = 72. Sums outside 0 to 127 have no MIDI
        // note and are skipped.
        const auto note = 12 * keyMappingOctave + keyPressNotes.getUnchecked (i);

        if (! juce::isPositiveAndNotGreaterThan (note, lastMidiNote))
            continue;

        if (isKeyDown (keyPresses.getReference (i)))
        {
            if (! keysPressed[note])
            {
                keysPressed.setBit (note);
                state.noteOn (midiChannel, note, velocity);
                used = true;
            }
        }
        else if (keysPressed[note])
        {
            keysPressed.clearBit (note);
            state.noteOff (midiChannel, note, 0.0f);
            used = true;
        }
    }

    return used;
}

void OrbelMidiKeyboardComponent::focusLost (FocusChangeType)
{
    // The key-up of a held key now goes elsewhere: end its note here.
    releaseKeyNotes();
}

//==============================================================================
void OrbelMidiKeyboardComponent::resized()
{
    blackLine.setBounds (0, 0, getWidth(), 1);

    // Every move of the view ends here (the octave buttons, the mouse wheel, a new size), with
    // the lowest key asked for; the base layout may then pull the view back from the top end.
    const int asked = getLowestVisibleKey();
    // Both values are taken before the base layout runs, since it may change the lowest key;
    // comparing them afterwards could hide which way the view was asked to move.
    const int before = lowestKeyLaidOut;
    juce::KeyboardComponentBase::resized();
    lowestKeyLaidOut = getLowestVisibleKey();

    // A move takes the computer keys to the first C of the view asked for (never the other way
    // than the view went); whatever happens, they stay in sight.
    int octave = keyMappingOctave;
    // Rounds up to the first C at or above the key asked for: 48 gives 59 / 12 = 4, and 50 gives
    // 61 / 12 = 5, which is note 60.
    const int firstAskedC = (asked + 11) / 12;

    if (asked > before)
        octave = juce::jmax (octave, firstAskedC);
    else if (asked < before)
        octave = juce::jmin (octave, firstAskedC);

    // Checked after the base layout, so it uses the final key positions. If the C is out of sight,
    // the first C at or above the lowest key really laid out takes its place.
    if (! isKeyInView (12 * octave))
        octave = (lowestKeyLaidOut + 11) / 12;

    setKeyMappingOctave (juce::jlimit (0, maxKeyMappingOctave, octave));
}

void OrbelMidiKeyboardComponent::colourChanged()
{
    setOpaque (findColour (juce::MidiKeyboardComponent::whiteNoteColourId).isOpaque());
    repaint();
}

void OrbelMidiKeyboardComponent::setDisplayRefreshPeriod (int milliseconds)
{
    WindowClock::getInstance().addListener (*this, milliseconds);
}

int OrbelMidiKeyboardComponent::getDisplayRefreshPeriod() const
{
    // Reading the period must not create the clock; without one, the answer is 0.
    auto* clock = WindowClock::getInstanceWithoutCreating();
    return clock != nullptr ? clock->getPeriodOf (*this) : 0;
}

void OrbelMidiKeyboardComponent::windowClockTick()
{
    refreshHeldKeys();
}

void OrbelMidiKeyboardComponent::refreshHeldKeys()
{
    // The flag is raised before the scan, not after it: a note arriving meanwhile lowers it again
    // and the next tick scans once more. Raising it afterwards could lose that change.
    if (noPendingUpdates.exchange (true))
        return;

    for (auto note = getRangeStart(); note <= getRangeEnd(); ++note)
    {
        const auto isOn = state.isNoteOnForChannels (midiInChannelMask, note);

        if (keysCurrentlyDrawnDown[note] != isOn)
        {
            keysCurrentlyDrawnDown.setBit (note, isOn);
            repaintNote (note);
        }
    }
}

void OrbelMidiKeyboardComponent::handleNoteOn (juce::MidiKeyboardState*, int, int, float)
{
    // The state calls its listeners on whichever thread delivers the note, possibly the audio
    // thread, so nothing is repainted here; the flag leaves that to the clock tick.
    noPendingUpdates.store (false);
}

void OrbelMidiKeyboardComponent::handleNoteOff (juce::MidiKeyboardState*, int, int, float)
{
    noPendingUpdates.store (false);
}

//==============================================================================
void OrbelMidiKeyboardComponent::drawKeyboardBackground (juce::Graphics& g, juce::Rectangle<float>)
{
    // The dark background shows between the keys as their separators.
    g.fillAll (juce::Colour (backgroundColour));
}

void OrbelMidiKeyboardComponent::drawWhiteKey (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area)
{
    // Reads the live state, not keysCurrentlyDrawnDown, so a repaint for another reason, such as
    // hovering, already shows a note the tick hasn't reached yet.
    drawWhiteNote (midiNoteNumber, g, area, state.isNoteOnForChannels (midiInChannelMask, midiNoteNumber),
                   mouseOverNotes.contains (midiNoteNumber),
                   findColour (juce::MidiKeyboardComponent::keySeparatorLineColourId),
                   findColour (juce::MidiKeyboardComponent::textLabelColourId));
}

void OrbelMidiKeyboardComponent::drawBlackKey (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area)
{
    drawBlackNote (midiNoteNumber, g, area, state.isNoteOnForChannels (midiInChannelMask, midiNoteNumber),
                   mouseOverNotes.contains (midiNoteNumber),
                   findColour (juce::MidiKeyboardComponent::blackNoteColourId));
}

void OrbelMidiKeyboardComponent::drawWhiteNote (int midiNoteNumber, juce::Graphics& g, juce::Rectangle<float> area,
                                                bool isDown, bool, juce::Colour, juce::Colour textColour)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    g.setColour (juce::Colour (isDown ? heldKeyColour : whiteKeyColour));
    // The inset of one pixel per side leaves a two-pixel gap between neighbours: a key from 40 to
    // 60 is filled from 41 to 59.
    g.fillPath (bottomRoundedKey (x + 1.0f, y + 1.0f, w - 2.0f, h - 2.0f, keyCorner));

    const auto text = getWhiteNoteText (midiNoteNumber);

    if (text.isNotEmpty())
    {
        g.setColour (textColour);
        g.setFont (juce::Font (juce::jmin (maxNoteTextHeight, getKeyWidth() * noteTextWidthRatio)));
        g.drawText (text, juce::Rectangle<float> (x + 1.0f, y, juce::jmax (0.0f, w - 1.0f), juce::jmax (0.0f, h - 2.0f)),
                    juce::Justification::centredBottom, false);
    }
}

void OrbelMidiKeyboardComponent::drawBlackNote (int, juce::Graphics& g, juce::Rectangle<float> area,
                                                bool isDown, bool, juce::Colour noteFillColour)
{
    const auto x = area.getX();
    const auto y = area.getY();
    const auto w = area.getWidth();
    const auto h = area.getHeight();

    g.setColour (noteFillColour);
    g.fillPath (bottomRoundedKey (x, y + 1.0f, w, h, keyCorner));

    if (isDown)
    {
        // The held colour is laid over the key, two pixels in from the sides and the bottom, so a
        // rim of the normal colour stays visible.
        g.setColour (juce::Colour (heldKeyColour));
        g.fillPath (bottomRoundedKey (x + 2.0f, y + 1.0f, w - 4.0f, h - 2.0f, heldBlackKeyCorner));
    }
}

juce::String OrbelMidiKeyboardComponent::getWhiteNoteText (int midiNoteNumber)
{
    // Only the Cs are labelled. With middle C set to octave 3, note 60 reads C3 and note 48 reads
    // C2.
    if (midiNoteNumber % 12 == 0)
        return juce::MidiMessage::getMidiNoteName (midiNoteNumber, true, true, getOctaveForMiddleC());

    return {};
}

void OrbelMidiKeyboardComponent::drawUpDownButton (juce::Graphics& g, int w, int h, bool isMouseOver,
                                                   bool isButtonPressed, bool movesOctavesUp)
{
    // The corner at the keyboard's top edge is square; the others are rounded.
    juce::Path background;
    background.addRoundedRectangle (1.0f, 0.0f, (float) w, (float) h - 1.0f, buttonCorner, buttonCorner,
                                    movesOctavesUp, ! movesOctavesUp, true, true);
    g.setColour (findColour (upDownButtonBackgroundColourId));
    g.fillPath (background);

    auto turns = 0.0f;

    switch (getOrientation())
    {
        case horizontalKeyboard:          turns = movesOctavesUp ? 0.0f : 0.5f; break;
        case verticalKeyboardFacingLeft:  turns = movesOctavesUp ? 0.25f : 0.75f; break;
        case verticalKeyboardFacingRight: turns = movesOctavesUp ? 0.75f : 0.25f; break;
        default: break;
    }

    juce::Path arrow;
    // A unit triangle pointing right, turned about its centre: 0 turns keeps it pointing right and
    // 0.5 points it left. It is scaled to the button afterwards, keeping its proportions.
    arrow.addTriangle (0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.5f);
    arrow.applyTransform (juce::AffineTransform::rotation (juce::MathConstants<float>::twoPi * turns, 0.5f, 0.5f));

    g.setColour (findColour (upDownButtonArrowColourId)
                     .withAlpha (isButtonPressed ? arrowAlphaDown : (isMouseOver ? arrowAlphaOver : arrowAlphaIdle)));
    g.fillPath (arrow, arrow.getTransformToScaleToFit (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f, true));
}

} // namespace orbel
