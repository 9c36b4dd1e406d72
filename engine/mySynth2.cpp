/*
 * Turns MIDI messages into voice starts, stops and bends: poly mode takes a free voice, mono mode
 * reuses the first one. handleMidiEvent is the way in; a note-on takes its glide start from the
 * newest listed note, starts, and only then joins the list. In mono mode a note-off takes the note
 * out again and may hand the voice back to the one before it. In poly mode note-offs leave the
 * list alone, so trimming is what bounds it. The list changes under the synthesiser's lock, which
 * is re-entrant, so nested calls may take it again.
 */
#include "engine/mySynth2.h"

#include "engine/OscillatorVoice2.h"

namespace VantrelOrbel
{
namespace
{
    constexpr int kAllSoundOffController = 120;
    constexpr int kAllNotesOffController = 123;
} // namespace

mySynth2::mySynth2() = default;

void mySynth2::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    const juce::ScopedLock sl (lock);

    for (int s = sounds.size(); --s >= 0;)
    {
        auto* sound = sounds.getUnchecked (s).get();

        if (! sound->appliesToNote (midiNoteNumber))
            continue;

        // A note already sounding is released first, whatever channel it plays on.
        for (int v = voices.size(); --v >= 0;)
        {
            auto* voice = voices.getUnchecked (v);
            if (voice->getCurrentlyPlayingNote() == midiNoteNumber)
                stopVoice (voice, 1.0f, true);
        }

        // Mono mode takes the first voice even while it sounds; in poly mode the last argument
        // lets a sounding voice be stolen when none is free.
        auto* target = isMono() ? voices.getFirst()
                                : findFreeVoice (sound, midiChannel, midiNoteNumber, true);
        startVoice (target, sound, midiChannel, midiNoteNumber, velocity);
    }
}

void mySynth2::setGlideStartNoteOnEveryVoice (int note)
{
    // Voices with glide switched off get 0, the same value a note-on passes when the list is
    // empty.
    for (auto* v : voices)
        if (auto* voice = dynamic_cast<OscillatorVoice2*> (v))
            voice->setGlideStartNote (voice->isGlideEnabled() ? note : 0);
}

void mySynth2::appendHeldNote (const juce::MidiMessage& m)
{
    if (numHeldNotes == kHeldNotesCapacity)
        removeHeldNote (0);

    heldNotes[(size_t) numHeldNotes++] = m;

    if (numHeldNotes > kHeldNotesLimit)
    {
        // With 13 entries drop is 5: entries 5 to 12 move down to 0 to 7, so the newest eight stay
        // in order.
        const int drop = numHeldNotes - kHeldNotesTrimmedSize;
        for (int i = 0; i < kHeldNotesTrimmedSize; ++i)
            heldNotes[(size_t) i] = heldNotes[(size_t) (i + drop)];
        numHeldNotes = kHeldNotesTrimmedSize;
    }
}

// The index must lie within the list; the order of the rest is kept, as the last entry has to stay
// the newest.
void mySynth2::removeHeldNote (int index)
{
    for (int i = index; i + 1 < numHeldNotes; ++i)
        heldNotes[(size_t) i] = heldNotes[(size_t) (i + 1)];
    --numHeldNotes;
}

// Runs on the audio thread, under the synthesiser's lock taken by the framework's block render.
void mySynth2::handleMidiEvent (const juce::MidiMessage& m)
{
    const int channel = m.getChannel();

    if (m.isNoteOn())
    {
        const juce::ScopedLock sl (lock);
        // Set before noteOn so that the starting voice finds it, and before the append, or the
        // glide would start from the new note itself.
        setGlideStartNoteOnEveryVoice (numHeldNotes > 0 ? heldNotes[(size_t) numHeldNotes - 1].getNoteNumber() : 0);
        noteOn (channel, m.getNoteNumber(), m.getFloatVelocity());
        appendHeldNote (m);
        return;
    }

    if (m.isNoteOff()) // includes a note-on with velocity 0
    {
        const int released = m.getNoteNumber();

        if (isMono())
        {
            const juce::ScopedLock sl (lock);

            // Going down from the newest, a removal shifts only entries already visited. With 60,
            // 64, 67 held, releasing 67 restarts 64 with a glide from 67; releasing 60 only
            // shortens the list, and 64 plays on.
            for (int i = numHeldNotes; --i >= 0;)
            {
                if (heldNotes[(size_t) i].getNoteNumber() != released)
                    continue;

                const bool wasNewest = (i == numHeldNotes - 1);
                removeHeldNote (i);

                if (wasNewest && numHeldNotes > 0)
                {
                    // Legato fall-back: the previous held note takes over without a note-off.
                    const auto previous = heldNotes[(size_t) numHeldNotes - 1];
                    setGlideStartNoteOnEveryVoice (released);
                    noteOn (previous.getChannel(), previous.getNoteNumber(), previous.getFloatVelocity());
                    return;
                }
            }
        }

        noteOff (channel, released, m.getFloatVelocity(), true);
        return;
    }

    if (m.isAllNotesOff() || m.isAllSoundOff()
        || (m.isController() && (m.getControllerNumber() == kAllNotesOffController
                                 || m.getControllerNumber() == kAllSoundOffController)))
    {
        allNotesOff (channel, true);
        return;
    }

    if (m.isPitchWheel())
    {
        const int wheel = m.getPitchWheelValue();
        // The framework hands this stored value to voices that start later on the channel;
        // channels 1 to 16 map to indexes 0 to 15.
        if (channel >= 1 && channel <= 16)
            lastPitchWheelValues[channel - 1] = wheel;

        const juce::ScopedLock sl (lock);
        for (int v = voices.size(); --v >= 0;)
            voices.getUnchecked (v)->pitchWheelMoved (wheel);
        return;
    }

    if (m.isAftertouch())
    {
        handleAftertouch (channel, m.getNoteNumber(), m.getAfterTouchValue());
        return;
    }

    // Controllers 120 and 123 were dealt with above and do not get here.
    if (m.isController())
    {
        handleController (channel, m.getControllerNumber(), m.getControllerValue());
        return;
    }

    // Channel pressure, program change and everything else are ignored.
}

void mySynth2::stopAllNotesForModeSwitch()
{
    const juce::ScopedLock sl (lock);

    bool expected = false;
    if (! modeSwitchInProgress.compare_exchange_strong (expected, true))
        return;

    allNotesOff (1, false);

    // No filter on channel or state: voices on other channels, which the call above left sounding,
    // are released here.
    for (int v = voices.size(); --v >= 0;)
        stopVoice (voices.getUnchecked (v), 1.0f, true);

    numHeldNotes = 0; // storage is kept: the audio thread never frees or allocates it
    modeSwitchInProgress = false;
}

// The new mode is stored before the voices stop, and the exchange lets just one of several equal
// requests do the emptying.
void mySynth2::setMonoMode (bool shouldBeMono)
{
    // Hosts send the same value again and again (automation lanes, state loads): only a change of
    // mode empties the synthesiser.
    if (mono.exchange (shouldBeMono) == shouldBeMono)
        return;
    stopAllNotesForModeSwitch();
}
} // namespace VantrelOrbel
