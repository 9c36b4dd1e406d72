// The skin-image store's thread against the windows that wait for it: every order in which a
// window's requests can meet the steps of a pass, and many windows and re-tints at once. A
// window here is the store's side of the plug-in window: it shows its loading state from the
// moment it asks until its last request is answered, and then takes the store's pictures.

// GoogleTest comes before the JUCE headers: the X11 headers they pull in define None.
#include <gtest/gtest.h>

#include "kit/EmbeddedResources.h"
#include "kit/SharedData.h"

#include "TestEnvironment.h"
#include "Watchdog.h"
#include "tests/MessagePump.h"
#include "tests/kit/ImageCompare.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

namespace juce
{
// The framework's own step of its message loop (defined by juce_events for Linux).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using Step = SharedData::WorkerStep;
using zapling::test::Watchdog;
using zapling::test::samePixels;

// Longest wait for an event of the store's thread; generous for sanitizer builds on a busy
// machine: a test that needs it has failed anyway.
constexpr int kGuardMs = 240000;
// A held store's thread goes on by itself after this long: the test's own thread was then
// stuck waiting for it.
constexpr int kHoldGuardMs = 60000;

bool pumpMessagesUntil (const std::function<bool()>& done)
{
    return zapling::test::pumpUntil (done, kGuardMs);
}

/** What a plug-in window does with the store: it asks for the pictures when it opens and
    after each re-tint it starts, shows its loading state until every request is answered,
    and builds itself from the slots on each answer. */
struct WindowModel
{
    explicit WindowModel (SharedData& s) : store (s) {}

    void open()
    {
        ++pending;
        ++requests;

        if (store.prepareImages (SharedData::guardedBy (component, [this] { answered(); })))
        {
            --pending;
            --requests; // answered at once
            build();
        }
        else
        {
            loading = true;
        }
    }

    void retint (float brightness, float contrast)
    {
        loading = true;
        ++pending;
        ++requests;
        store.startRetint (brightness, contrast, SharedData::guardedBy (component, [this] { answered(); }));
    }

    void answered()
    {
        ++answers;
        pending = juce::jmax (0, pending - 1);
        build();

        if (pending == 0)
            loading = false;
    }

    void build()
    {
        ++builds;
        shownButton = store.getSkinImage (SharedData::buttonOnSlot);
        shownKnob = store.getSkinImage (SharedData::knobRedSlot);
    }

    /** Out of its loading state, every request answered, built from made pictures. */
    bool showsItsSkin() const
    {
        return ! loading && pending == 0 && answers == requests && builds > 0 && shownKnob.isValid()
               && shownButton.isValid();
    }

    SharedData& store;
    juce::Component component; // what the completions are guarded by
    int pending = 0, requests = 0, answers = 0, builds = 0;
    bool loading = false;
    juce::Image shownButton, shownKnob;
};

/** Holds the store's thread the first time it reaches a chosen step, until the test
    releases it. Should the test never get to that (its thread waits for the held one), the
    gate lets go by itself after a guard and says so. */
struct StepGate
{
    explicit StepGate (Step s) : step (s) {}

    void observe (Step reached)
    {
        std::unique_lock<std::mutex> lock (mutex);

        if (reached != step || used)
            return;

        used = held = true;
        changed.notify_all();

        if (! changed.wait_for (lock, std::chrono::milliseconds (kHoldGuardMs), [this] { return released; }))
            releasedItself = true;

        held = false;
    }

    bool waitUntilHeld()
    {
        std::unique_lock<std::mutex> lock (mutex);
        return changed.wait_for (lock, std::chrono::milliseconds (kGuardMs), [this] { return held; });
    }

    void release()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        released = true;
        changed.notify_all();
    }

    const Step step;
    std::mutex mutex;
    std::condition_variable changed;
    bool used = false, held = false, released = false, releasedItself = false;
};

juce::Image untintedButtonPicture()
{
    int size = 0;
    const auto* data = orbel::EmbeddedResources::find (SharedData::getResourceName (SharedData::buttonOnSlot), size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

class SharedDataWorker : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { zapling::test::redirectUserFolders(); }

    juce::ScopedJuceInitialiser_GUI gui;
};

/** The store holds the pictures of its newest values. */
bool storeIsCurrent (const SharedData& store, const juce::Image& untintedButton)
{
    const auto b = store.brightness.load(), c = store.contrast.load();
    const auto expected = b == 0.0f && c == 0.0f ? untintedButton : SharedData::applyBrightnessContrast (untintedButton, b, c);
    return store.areImagesReady() && samePixels (store.getSkinImage (SharedData::buttonOnSlot), expected);
}

/** What the message thread does while the store's thread is held at a step. */
struct Intrusion
{
    const char* name;
    std::function<void (SharedData&, WindowModel& first, WindowModel& second)> act;
};

const Intrusion kIntrusions[] = {
    { "a second window opens", [] (SharedData&, WindowModel&, WindowModel& second) { second.open(); } },
    { "the window re-tints", [] (SharedData&, WindowModel& first, WindowModel&) { first.retint (0.3f, 0.0f); } },
    { "the window re-tints and a second window opens",
      [] (SharedData&, WindowModel& first, WindowModel& second)
      {
          first.retint (0.0f, -0.2f);
          second.open();
      } },
    { "a re-tint comes back to the values of the pass",
      [] (SharedData&, WindowModel& first, WindowModel& second)
      {
          first.retint (0.2f, 0.0f);
          first.retint (0.0f, 0.0f);
          second.open();
      } },
    { "a processor notes a saved tint, then its window opens",
      [] (SharedData& store, WindowModel&, WindowModel& second)
      {
          store.setPendingTint (-0.3f, 0.1f);
          second.open();
      } },
};

const Step kSteps[] = { Step::waking, Step::passStarting, Step::passMade, Step::handedOver, Step::completionsPosted };
} // namespace

TEST_F (SharedDataWorker, AWindowGetsItsSkinWhateverTheStepTheStoresThreadIsAtWhenItAsks)
{
    Watchdog watchdog (3600); // 25 orders of a pass, generous for sanitizer builds
    const auto untinted = untintedButtonPicture();

    for (const auto step : kSteps)
    {
        for (const auto& intrusion : kIntrusions)
        {
            SCOPED_TRACE (std::string ("held at step ") + std::to_string ((int) step) + ": " + intrusion.name);
            SharedData store;
            StepGate gate (step);
            store.setWorkerStepObserver ([&gate] (Step reached) { gate.observe (reached); });

            WindowModel first (store), second (store);
            first.open();
            ASSERT_TRUE (first.loading);
            ASSERT_TRUE (gate.waitUntilHeld());

            // Made on this (message) thread while the store's thread stands still: nothing here
            // may wait for that thread.
            intrusion.act (store, first, second);
            gate.release();
            EXPECT_FALSE (gate.releasedItself) << "a request on the message thread waited for the store's thread";

            EXPECT_TRUE (pumpMessagesUntil ([&] { return ! first.loading && ! second.loading; }));

            // Late answers (there are none by now) would still arrive; then check.
            store.waitForThreadToExit (kGuardMs);
            while (juce::dispatchNextMessageOnSystemQueue (true))
            {
            }

            EXPECT_TRUE (first.showsItsSkin());
            EXPECT_TRUE (second.requests == 0 || second.showsItsSkin());
            EXPECT_TRUE (storeIsCurrent (store, untinted));
        }
    }
}

TEST_F (SharedDataWorker, ManyWindowsAndRetintsAtOnceAllEndWithTheirSkin)
{
    Watchdog watchdog (1800);
    const auto untinted = untintedButtonPicture();
    SharedData store;
    std::vector<std::unique_ptr<WindowModel>> windows;

    // Readers on other threads (the windows' pictures are drawn while passes swap slots).
    std::atomic<bool> stop { false };
    std::atomic<int> reads { 0 };
    std::vector<std::thread> readers;

    for (int r = 0; r < 2; ++r)
        readers.emplace_back ([&]
        {
            while (! stop)
            {
                const auto knob = store.getSkinImage (SharedData::knobGreenSlot);

                if (knob.isValid())
                    knob.getPixelAt (80, 80 + 160 * (64 + reads % 2)); // two frames, made by whoever comes first

                ++reads;
                juce::Thread::yield();
            }
        });

    std::mt19937 random (20261218);
    const float tints[] = { 0.0f, 0.2f, -0.3f, 0.45f };
    constexpr int kActions = 24;

    for (int action = 0; action < kActions; ++action)
    {
        const auto choice = random() % 4;

        if (choice == 0 || windows.empty())
        {
            windows.push_back (std::make_unique<WindowModel> (store));
            windows.back()->open();
        }
        else if (choice == 1 && windows.size() > 1)
        {
            windows.erase (windows.begin() + (long) (random() % windows.size())); // a window closes
        }
        else
        {
            windows[random() % windows.size()]->retint (tints[random() % 4], tints[random() % 4] * 0.5f);
        }

        // Some messages run between the actions, sometimes none.
        for (auto n = random() % 3; n > 0; --n)
            juce::dispatchNextMessageOnSystemQueue (true);
    }

    EXPECT_TRUE (pumpMessagesUntil ([&]
    {
        for (auto& window : windows)
            if (window->loading)
                return false;
        return true;
    }));

    store.waitForThreadToExit (kGuardMs);
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }

    stop = true;

    for (auto& reader : readers)
        reader.join();

    EXPECT_GT (reads.load(), 0);

    for (auto& window : windows)
        EXPECT_TRUE (window->showsItsSkin());

    EXPECT_TRUE (storeIsCurrent (store, untinted));
}
