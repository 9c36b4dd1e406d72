#pragma once

#include <juce_core/juce_core.h>

namespace orbel
{
/**
    Brings a failed save of a file that holds what the user did (the settings stores, the
    MIDI-learn file, the standalone program's session) to the window that is open, so that a
    change is never lost without a word.

    Savers tell every outcome (told); a window that shows failures listens. A failure is shown
    once: further failures of the same file say nothing until a save of it succeeds again, which
    the listeners hear of too. Each failure also gets one line on stderr, for a program started
    from a terminal. The newest listener shows a failure (the window the user last opened); with
    none open, stderr alone has it.

    Per process. Listeners and their calls live on the message thread; outcomes may be told on
    any thread but the audio thread (they go over to the message thread).
*/
class SaveFailures
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;

        /** A save of the file failed for the first time since it last succeeded. */
        virtual void saveFailed (const juce::File& file, const juce::String& reason) = 0;
        /** A file whose save had failed was saved. */
        virtual void saveRecovered (const juce::File&) {}
    };

    /** Message thread. The newest listener shows failures. */
    static void addListener (Listener*);
    static void removeListener (Listener*);

    /** The outcome of a save of `file`: a failure carries the reason (FileReplacer's). */
    static void told (const juce::File& file, const juce::Result& outcome);

    /** True while the last save of the file failed (message thread). */
    static bool isFailing (const juce::File& file);
    /** True while the last save of any file failed (message thread). */
    static bool anyFailing();

    /** The line that names the file and the reason. */
    static juce::String describe (const juce::File& file, const juce::String& reason);
};
} // namespace orbel
