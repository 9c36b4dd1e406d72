#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

namespace orbel
{

/** Follows an opener that LinkLauncher started (the desktop's `xdg-open`) and says so when it
    ended with an error: then nothing on the desktop could open the address (no file manager,
    no browser). The opener ends at once when it hands the address on, or runs as long as the
    program it started; one that still runs after `watchLimitMs` is taken to have opened it.

    Its owner (the component that asked for the launch) keeps it and sets `onFailure`; the watch
    polls only while an opener runs, and its destruction ends the watch (the opener then runs on,
    and the launcher reaps it). Message thread only. */
class OpenerWatch : private juce::Timer
{
public:
    OpenerWatch() = default;
    ~OpenerWatch() override;

    /** Called, on the message thread, when a watched opener ended with an error. */
    std::function<void()> onFailure;

    /** Follows this opener from now on; one watched before is let go. */
    void watch (std::unique_ptr<juce::ChildProcess> opener);

    /** True while an opener is followed. */
    bool isWatching() const noexcept { return opener != nullptr; }

    /** How often the opener is looked at while it runs, and how long it is followed, in ms. */
    static constexpr int pollMs = 50;
    static constexpr int watchLimitMs = 10000;

private:
    void timerCallback() override;
    /** Stops the watch; a running opener goes back to the launcher, which reaps it later. */
    void letGo();

    std::unique_ptr<juce::ChildProcess> opener;
    juce::uint32 startedMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenerWatch)
};

} // namespace orbel
