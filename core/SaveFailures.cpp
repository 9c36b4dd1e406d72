/*
 * Remembers which files failed their last save and turns the stream of save outcomes into one
 * notice per change. Outcomes told on another thread are posted to the message thread, where the
 * shared state is read and changed without a lock. A failure goes to stderr and the newest
 * listener, a recovery to all listeners.
 */
#include "core/SaveFailures.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <map>

namespace orbel
{
namespace
{
    /** Message thread only. */
    struct State
    {
        juce::Array<SaveFailures::Listener*> listeners;
        // Path -> reason of each file whose last save failed.
        std::map<juce::String, juce::String> failing;
    };

    State& state()
    {
        static State s;
        return s;
    }

    void handle (const juce::String& path, bool failed, const juce::String& reason)
    {
        auto& s = state();

        if (failed)
        {
            // emplace leaves an existing entry alone, so the reason kept is that of the first
            // failure, even if later ones differ.
            if (! s.failing.emplace (path, reason).second)
                return; // told already

            std::fprintf (stderr, "%s\n", SaveFailures::describe (juce::File (path), reason).toRawUTF8());
            std::fflush (stderr);

            if (auto* newest = s.listeners.getLast())
                newest->saveFailed (juce::File (path), reason);
            return;
        }

        // Nothing was erased, so the file was not failing and an ordinary successful save stays
        // silent.
        if (s.failing.erase (path) == 0)
            return;

        // A copy: a listener may go away while it is told.
        const auto listeners = s.listeners;
        // Each pointer is checked against the live list before use, since an earlier callback may
        // have removed and destroyed that listener.
        for (auto* listener : listeners)
            if (state().listeners.contains (listener))
                listener->saveRecovered (juce::File (path));
    }
} // namespace

void SaveFailures::addListener (Listener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD
    state().listeners.removeFirstMatchingValue (listener);
    // Added at the end after any earlier entry is removed: registering again makes a listener the
    // newest without a duplicate.
    state().listeners.add (listener);
}

void SaveFailures::removeListener (Listener* listener)
{
    JUCE_ASSERT_MESSAGE_THREAD
    state().listeners.removeFirstMatchingValue (listener);
}

void SaveFailures::told (const juce::File& file, const juce::Result& outcome)
{
    // Taken as values so that the posted call does not refer to the caller's arguments, which may
    // be gone when it runs.
    const auto path = file.getFullPathName();
    const bool failed = outcome.failed();
    const auto reason = outcome.getErrorMessage();

    // Without a message manager there is no window to tell, and no other thread to fear.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        handle (path, failed, reason);
    else
        juce::MessageManager::callAsync ([path, failed, reason] { handle (path, failed, reason); });
}

bool SaveFailures::isFailing (const juce::File& file)
{
    return state().failing.count (file.getFullPathName()) > 0;
}

bool SaveFailures::anyFailing()
{
    return ! state().failing.empty();
}

juce::String SaveFailures::describe (const juce::File& file, const juce::String& reason)
{
    return "Could not save " + file.getFullPathName() + ": " + reason;
}
} // namespace orbel
