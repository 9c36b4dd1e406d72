#pragma once

#include "core/GlobalSettings.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <memory>
#include <vector>

/** The processor's MIDI-learn bindings: MIDI controller number to parameter index and back, and the
    parameter armed for learning.

    A parameter listens to at most one controller and a controller drives at most one parameter:
    parameter p is bound to controller c exactly when controllerForParameter[p] == c and
    parameterForController[c] == p.

    Threads
    - Audio thread: learnAndPlay (inside processBlock). It allocates nothing, does no file I/O and
      never waits.
    - Message thread (editor, host chunk, construction): arm, cancel, setBinding, clearBinding,
      setBindingsFromChunk, loadMidiLearnMap, saveMidiLearnFile, the file timer, the destructor.
    - Any thread: the getters.

    How the two tables stay in step (see also the members below)
    - Every change of the tables is made by one writer at a time. A writer owns `writerBusy`. The
      message thread waits for it (it is only ever held for a few dozen atomic stores); the audio
      thread only tries it. When the try fails, the audio thread leaves its learned binding in
      `pendingLearn`, a single packed atomic, and the writer that holds the tables applies it before
      letting go (see releaseWriter). Until then the audio thread plays the pending binding itself,
      so a learned controller moves its parameter from the very message that taught it.
    - Writers bracket each change with `sequence`: odd while a change is under way, even when the
      tables agree. A reader that needs several entries at once (snapshot, the file, the host chunk)
      copies them and retries while the sequence was odd or moved. The audio thread never retries: it
      reads one controller entry per message, which always names one parameter or none.
    - File writes happen on the message thread only. A binding learned on the audio thread raises
      `fileDirty`; a timer on the message thread writes the file shortly afterwards, so several
      learns make one write. Message-thread changes write the file at once, and a whole chunk or a
      whole file read writes it once. The timer runs only from an arm until nothing is armed, being
      learned or left to write (a learn counts in `learning` from before it takes the armed
      parameter until its binding has raised `fileDirty`), so an instance nobody teaches wakes no
      thread.
*/
class MidiLearnMap : private juce::Timer
{
public:
    static constexpr int kNumControllers = 128; // MIDI controller numbers 0..127
    static constexpr int kNone = -1;            // no controller, no parameter, nothing armed

    /** Settings names as everywhere (spaces removed); the table is sized to the owner's current
        parameter count, every entry unbound, nothing armed. Message thread. */
    MidiLearnMap (juce::AudioProcessor& owner, const juce::String& productName, const juce::String& makerName);

    /** Writes a binding learned since the last write, then stops the timer. Message thread. */
    ~MidiLearnMap() override;

    /** Resizes the parameter table to the owner's parameter count (new entries unbound). Only while
        the owner is being built, before any other thread uses the map. */
    void resizeParameterTable();

    int getNumParameters() const noexcept { return numParameters; }

    //==============================================================================
    /** Binds parameter p to controller c: p's old controller lets go of p, c is taken from the
        parameter that had it, and a c outside 0..127 just unbinds p. A p outside the parameter table
        changes nothing. Writes the file at once. Message thread. */
    void setBinding (int parameterIndex, int controller);

    /** setBinding with no controller. Message thread. */
    void clearBinding (int parameterIndex);

    /** Applies a host chunk's bindings: parameter by parameter in index order, as setBinding would
        (a later parameter takes a shared controller, anything outside 0..127 unbinds; parameters
        past the end of the list are unbound), then writes the file once. Message thread. */
    void setBindingsFromChunk (const std::vector<int>& controllerForEachParameter);

    /** Arms a parameter: the next controller message binds it, and the file timer watches for the
        learn. An index outside the parameter table disarms. Any thread (the editor's is the
        message thread). */
    void arm (int parameterIndex) noexcept;

    /** Disarms. Any thread. */
    void cancel() noexcept { armedParameter.store (kNone); }

    int getArmedParameter() const noexcept { return armedParameter.load(); }

    //==============================================================================
    /** Audio thread, once per block with the block's MIDI: for each controller message in buffer
        order, first completes a learn when a parameter is armed, then sets the parameter bound to
        the controller to value / 127 (clamped) through setValueNotifyingHost. The buffer is left
        as it is. No allocation, no file I/O, no waiting. */
    void learnAndPlay (const juce::MidiBuffer& midi) noexcept;

    //==============================================================================
    /** The controller bound to a parameter, or kNone (also for an index outside the table). */
    int getControllerFor (int parameterIndex) const noexcept;

    /** The parameter bound to a controller, or kNone (also for a number outside 0..127). */
    int getParameterFor (int controller) const noexcept;

    /** Both tables as one consistent picture. Not for the audio thread (allocates, may retry). */
    struct Tables
    {
        std::vector<int> controllerForParameter;
        std::array<int, kNumControllers> parameterForController {};
    };
    Tables snapshot() const;

    /** The controller of every parameter in index order, or kNone: consistent with each other, for
        the host chunk. Not for the audio thread. */
    std::vector<int> getBindings() const { return snapshot().controllerForParameter; }

    /** Raised by every change of a binding (any thread); the window's synchronisation reads and
        lowers it. */
    std::atomic<bool> changed { false };

    //==============================================================================
    /** Reads the MIDI-learn file into the map. False when there is no regular file or the reader
        refuses its document; then nothing changes. Otherwise every binding is cleared (the armed
        parameter stays), each parameter whose attribute holds 0 or more is bound as setBinding
        would (above 127 leaves it unbound), and when any such attribute was found the file is
        rewritten once, holding exactly the accepted bindings. Message thread. */
    bool loadMidiLearnMap();

    /** Writes the whole map to the MIDI-learn file. False when the write failed (the map stays as
        it is). Message thread. */
    bool saveMidiLearnFile();

    juce::File getMidiLearnFile() const { return settings.getMidiLearnFile(); }

    /** Root element of the file: product name + "_MidiLearn". */
    juce::String getRootTag() const { return settings.getProductName() + "_MidiLearn"; }

    /** A parameter's attribute name: its name with every space removed. Message thread. */
    static juce::String attributeNameFor (const juce::AudioProcessorParameter& parameter);

    /** How many times the file was written, and by which thread the last time (diagnostics and
        tests). Written by the message thread, read by any. */
    int getNumFileWrites() const noexcept { return numFileWrites.load(); }
    juce::Thread::ThreadID getLastFileWriter() const noexcept { return lastFileWriter.load(); }
    /** How many times the message thread's timer looked for a binding to write (tests count these
        instead of waiting for a length of time). Written by the message thread, read by any. */
    int getNumFileChecks() const noexcept { return numFileChecks.load(); }
    /** True while the message thread's timer runs: something is armed, being learned or waits to
        be written. Message thread. */
    bool isWatchingForLearns() const noexcept { return isTimerRunning(); }

private:
    /** How often the message thread looks for a binding learned on the audio thread (ms): short
        enough that the file follows a learn at once for the user, long enough to cost nothing. */
    static constexpr int kFileCheckIntervalMs = 200;

    /** Maximum length of a parameter name asked for when naming its attribute. */
    static constexpr int kMaxNameLength = 64;

    void timerCallback() override;

    /** The binding rule; the caller is the writer (owns writerBusy and made `sequence` odd). */
    void applyBindingRule (int parameterIndex, int controller) noexcept;
    void clearAllEntries() noexcept;

    /** Writer ownership. acquireWriter waits (message thread only); tryAcquireWriter does not. */
    void acquireWriter() noexcept;
    bool tryAcquireWriter() noexcept;
    /** Applies a pending learn, closes the change (even sequence) and lets go; applies a learn that
        arrived meanwhile when it can take the tables back. Never waits. */
    void releaseWriter() noexcept;
    void beginChange() noexcept { sequence.fetch_add (1); }
    void endChange() noexcept { sequence.fetch_add (1); }
    /** With the tables held: applies and empties pendingLearn. True when there was one. */
    bool applyPendingLearn() noexcept;

    static int packLearn (int parameterIndex, int controller) noexcept { return parameterIndex * kNumControllers + controller; }

    juce::AudioProcessor& owner;
    /** Own copy of the settings store: gives the file's path and the product name. */
    orbel::GlobalSettings settings;

    /** Entry count of controllerForParameter; set only while the owner is being built. */
    int numParameters = 0;
    /** Bound controller per parameter index, or kNone. Written by the writer of the moment (message
        or audio thread); read by every thread. */
    std::unique_ptr<std::atomic<int>[]> controllerForParameter;
    /** Bound parameter per controller number, or kNone. Same threads as above; the audio thread
        reads one entry per controller message. */
    std::array<std::atomic<int>, kNumControllers> parameterForController;
    /** The parameter waiting for a controller, or kNone. Set by the editor, taken by the audio
        thread with compare-exchange so that an arm made meanwhile is not lost. */
    std::atomic<int> armedParameter { kNone };

    /** True while a writer changes the tables (message or audio thread). */
    std::atomic<bool> writerBusy { false };
    /** Odd while a change is under way; readers of several entries compare it before and after. */
    std::atomic<unsigned int> sequence { 0 };
    /** A binding learned on the audio thread while the message thread held the tables, packed as
        parameter * 128 + controller, or kNone. Written by the audio thread, emptied by a writer. */
    std::atomic<int> pendingLearn { kNone };
    // Learns under way on the audio thread, from before one takes the armed parameter until its
    // binding has raised fileDirty: the timer does not stop meanwhile.
    std::atomic<int> learning { 0 };

    /** Raised by the audio thread after a learn; the message thread's timer writes the file. */
    std::atomic<bool> fileDirty { false };
    /** Keeps two non-audio threads (editor and a host thread applying a chunk) from interleaving
        their snapshot and write, so the newest picture is the one left in the file. Never taken by
        the audio thread. */
    juce::CriticalSection fileLock;
    std::atomic<int> numFileWrites { 0 };
    std::atomic<int> numFileChecks { 0 };
    std::atomic<juce::Thread::ThreadID> lastFileWriter { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnMap)
};
