#pragma once

#include "kit/EventLoopTimer.h"
#include "kit/WindowClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace orbel
{

/** Paints the module's windows when something in them changed, instead of on every frame.

    On this platform the framework paints what changed in a window from a timer of the window's
    own at the display's refresh rate, which runs whether or not anything changed: sixty to a
    hundred wake-ups a second for every open window, each passing through the framework's timer
    thread. While it is in use, the pacer hides the displays' refresh rates from the framework (a
    window's frame timer then never starts) and paints in its place:

    - soon after a component of a window asks to be repainted (it watches every window's
      top-level component), at most once per frame of the display while requests keep coming,
      and for a short while after the last one (lingerMs);
    - on every tick of the windows' clock (every lookPeriodMs, the windows' own period, so that
      the same wake-up serves both), so that an area the window system alone asked for (one
      uncovered by another window, a new window's first picture) waits at most one tick;
    - whenever paintNow() is called.

    Painting is the framework's own (each window's pending areas, as its frame timer would paint
    them). Nothing else changes: a window that nothing asks to repaint costs nothing.

    In use while at least one Use lives (the windows, and the standalone program from before its
    window is made, so that no window's frame timer starts); the last one gives the displays their
    refresh rates back. One per module, made on first use. Message thread only. */
class RepaintPacer final : private juce::DeletedAtShutdown,
                           private WindowClock::Listener
{
public:
    /** The pacer's look at every window, in ms: the windows' synchronisation period. */
    static constexpr int lookPeriodMs = 55;

    static RepaintPacer& getInstance();
    /** The pacer, or null when it was never made or is gone (the framework shut down). */
    static RepaintPacer* getInstanceWithoutCreating() noexcept;

    ~RepaintPacer() override;

    /** Holds the pacer in use while it lives. */
    class Use
    {
    public:
        Use();
        ~Use();

    private:
        JUCE_DECLARE_NON_COPYABLE (Use)
    };

    bool isInUse() const noexcept { return users > 0; }

    /** True while the pacer looks at the windows on the clock's ticks (while it is in use). */
    bool isLooking() const;

    /** Paints the pending areas of every window now (and watches any window not watched yet). */
    void paintNow();

    /** Paints soon: at the loop's next turn, or one frame after the last painting. */
    void requestFrame();

    /** A frame of the display, in ms (from its refresh rate as it was before the pacer hid it). */
    int getFramePeriodMs() const noexcept { return framePeriodMs; }

    /** True while a frame is due (requests came in, or came in within lingerMs). */
    bool isFrameDue() const noexcept { return frameTimer.isRunning(); }

    /** Frames go on this long after the last request, in ms, so that what the window system asks
        for around a change (the areas of a window being mapped) is painted with it. */
    static constexpr int lingerMs = 200;

    /** The refresh rate the framework takes for a display that states none, in Hz. */
    static constexpr int fallbackRefreshHz = 100;

    /** The framework's frame timer starts only for a positive refresh rate: this one stops it. */
    static constexpr double hiddenRefreshHz = -1.0;

private:
    RepaintPacer();

    class Watch;

    void addUser();
    void removeUser();
    void hideRefreshRates();
    void restoreRefreshRates();
    void frameDue();
    void watch (juce::Component&);
    void windowClockTick() override;

    int users = 0;
    int framePeriodMs = 1000 / fallbackRefreshHz;
    double lastPaintMs = 0.0, lastRequestMs = 0.0;
    bool requestedSinceLastFrame = false;
    // each display's refresh rate as the framework found it, by the display's area
    std::vector<std::pair<juce::Rectangle<int>, std::optional<double>>> hiddenRates;
    EventLoopTimer frameTimer { [this] { frameDue(); } };

    JUCE_DECLARE_NON_COPYABLE (RepaintPacer)
};

} // namespace orbel
