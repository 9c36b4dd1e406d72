#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>

namespace VantrelOrbel
{
/** The polyphonic synthesiser with a mono mode. A held-note list gives mono mode its legato
    fall-back and every new note its glide start note; the pitch wheel reaches every voice. */
class mySynth2 : public juce::Synthesiser, public juce::ActionBroadcaster
{
public:
    /** A 13th note-on without any removal trims the list back to this many entries. */
    static constexpr int kHeldNotesTrimmedSize = 8;
    static constexpr int kHeldNotesLimit = 12;
    /** Storage reserved up front so that the audio thread never grows the list. */
    static constexpr int kHeldNotesCapacity = kHeldNotesLimit + 1;

    mySynth2();

    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;

    /** Stops every note after a mono/poly change, a transport stop or a deactivation: channel 1's
        notes at once, then every voice with its release; empties the held-note list. Does nothing
        while another such stop is running. Holds the synthesiser's lock throughout, so a call from
        a non-audio thread never stops a voice in the middle of a render. */
    void stopAllNotesForModeSwitch();

    /** Sets mono mode; a change of mode empties the synthesiser (see stopAllNotesForModeSwitch),
        the mode it is already in changes nothing. */
    void setMonoMode (bool shouldBeMono);

    bool isMono() const noexcept { return mono.load (std::memory_order_relaxed); }

    int getNumHeldNotes() const noexcept { return numHeldNotes; }
    const juce::MidiMessage& getHeldNote (int index) const noexcept { return heldNotes[(size_t) index]; }

    /** Exposed for the processor's render road. */
    using juce::Synthesiser::lock;

    /** Voice i without the synthesiser's lock, or nullptr outside the list. The voices are all
        added at construction and never removed, so the audio thread may read the list while
        another thread holds the lock. */
    juce::SynthesiserVoice* getVoiceUnlocked (int index) const noexcept { return voices[index]; }

    /** Set while the synthesiser is being emptied, so that a second request meanwhile does nothing. */
    std::atomic<bool> modeSwitchInProgress { false };

    /** Mono mode; written by the MonoPoly parameter on any thread, read on the audio thread. */
    std::atomic<bool> mono { false };

protected:
    void handleMidiEvent (const juce::MidiMessage&) override;

private:
    void appendHeldNote (const juce::MidiMessage&);
    void removeHeldNote (int index);
    void setGlideStartNoteOnEveryVoice (int note);

    // Oldest first, newest last; touched only under the synthesiser's lock.
    std::array<juce::MidiMessage, kHeldNotesCapacity> heldNotes;
    int numHeldNotes = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (mySynth2)
};
} // namespace VantrelOrbel
