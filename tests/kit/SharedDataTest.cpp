// GoogleTest comes before the JUCE headers: the X11 headers they pull in define None.
#include <gtest/gtest.h>

#include "kit/DeferredImage.h"
#include "kit/EmbeddedResources.h"
#include "kit/KnobStrip.h"
#include "kit/SharedData.h"

#include "TestEnvironment.h"
#include "Watchdog.h"
#include "tests/MessagePump.h"
#include "tests/kit/ImageCompare.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

namespace juce
{
// The framework's own step of its message loop (defined by juce_events for Linux):
// lets a test run posted messages without a modal loop.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Pumps the message queue of this (message) thread until done() or its guard has passed.
bool pumpMessagesUntil (const std::function<bool()>& done, int baseMs = 120000)
{
    return zapling::test::pumpUntil (done, baseMs);
}

// Runs every message already posted to this (message) thread.
void drainMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

// Waits for the store's thread and runs the completions it posted, while everything they
// refer to is still alive.
void finishPasses (SharedData& store)
{
    store.waitForThreadToExit (-1);
    drainMessages();
}

using zapling::test::Watchdog;
using zapling::test::samePixels;

bool isKnobStrip (const juce::Image& image)
{
    return image.getHeight() == orbel::KnobStrip::frameSize * orbel::KnobStrip::frameCount;
}

// The same pixels, where a knob strip is compared by three of its frames (each frame is drawn
// when first read: comparing all 129 of every strip would draw them all).
bool samePicture (const juce::Image& a, const juce::Image& b)
{
    if (! isKnobStrip (a) || ! isKnobStrip (b))
        return samePixels (a, b);

    for (int frame : { 0, 64, orbel::KnobStrip::frameCount - 1 })
    {
        const juce::Rectangle<int> area { 0, frame * orbel::KnobStrip::frameSize, orbel::KnobStrip::frameSize,
                                          orbel::KnobStrip::frameSize };

        if (! samePixels (a.getClippedImage (area).createCopy(), b.getClippedImage (area).createCopy()))
            return false;
    }

    return true;
}

// The re-tint written pixel by pixel through the framework's colour access, as the
// formula reads: channels of the un-premultiplied colour, alpha kept.
juce::Image referenceRetint (const juce::Image& source, float brightness, float contrast)
{
    auto out = source.createCopy();
    const float shift = 128.0f * brightness;
    const float k = 100.0f * contrast;
    const float f = 259.0f * (k + 255.0f) / (255.0f * (259.0f - k));

    auto tint = [&] (juce::uint8 v) -> juce::uint8 {
        const float t = ((float) v - 128.0f) * f + 128.0f + shift;
        return t <= 0.0f ? 0 : (t > 255.0f ? 255 : (juce::uint8) (int) t);
    };

    for (int y = 0; y < out.getHeight(); ++y)
        for (int x = 0; x < out.getWidth(); ++x)
        {
            const auto c = out.getPixelAt (x, y);
            out.setPixelAt (x, y, juce::Colour (tint (c.getRed()), tint (c.getGreen()), tint (c.getBlue()), c.getAlpha()));
        }

    return out;
}

juce::Image randomImage (juce::Image::PixelFormat format, int w, int h, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_int_distribution<int> byte (0, 255);
    juce::Image image (format, w, h, true);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, juce::Colour ((juce::uint8) byte (rng), (juce::uint8) byte (rng),
                                                  (juce::uint8) byte (rng), (juce::uint8) byte (rng)));

    return image;
}

class SharedDataTest : public ::testing::Test
{
protected:
    // Nothing here should touch the user's files; make sure of it.
    static void SetUpTestSuite() { zapling::test::redirectUserFolders(); }

    juce::ScopedJuceInitialiser_GUI gui;
};

struct SlotSize
{
    int slot;
    const char* file;
    int width;
    int height;
};

// Pixel sizes of the stored pictures (twice the size they are drawn at).
const SlotSize kSlotSizes[] = {
    { 0, "background.png", 1500, 904 },         { 2, "knob_grey_bi.png", 160, 20640 },
    { 3, "knob_green.png", 160, 20640 },        { 4, "knob_blue.png", 160, 20640 },
    { 5, "knob_grey.png", 160, 20640 },         { 6, "knob_yellow.png", 160, 20640 },
    { 7, "knob_red.png", 160, 20640 },          { 9, "knob_blue_small.png", 160, 20640 },
    { 10, "knob_blue_small_bi.png", 160, 20640 }, { 11, "sync_on.png", 40, 40 },
    { 12, "sync_off.png", 40, 40 },             { 13, "button_on.png", 40, 40 },
    { 14, "button_off.png", 40, 40 },           { 15, "lowpass.png", 40, 40 },
    { 16, "highpass.png", 40, 40 },             { 17, "LFO 1.png", 72, 72 },
    { 18, "LFO 2.png", 72, 72 },                { 19, "LFO 5.png", 72, 72 },
    { 20, "LFO 6.png", 72, 72 },                { 21, "LFO 3.png", 72, 72 },
    { 22, "LFO 4.png", 72, 72 },                { 23, "Seq_Power_On.png", 70, 40 },
    { 24, "Seq_Power_Off.png", 70, 40 },        { 25, "BackgroundCover.png", 1500, 818 },
    { 26, "waveform_box.png", 164, 166 },       { 27, "editor.png", 140, 40 },
    { 28, "editor_over.png", 140, 40 },
};

std::array<juce::Image, SharedData::numSlots> snapshot (const SharedData& store)
{
    std::array<juce::Image, SharedData::numSlots> images;

    for (int slot = 0; slot < SharedData::numSlots; ++slot)
        images[(size_t) slot] = store.getSkinImage (slot);

    return images;
}

//==============================================================================
// The picture of this name as its source makes it: the embedded file decoded, or for a knob
// strip the frames samePicture compares, drawn by the kit.
juce::Image decodeDirectly (const char* file)
{
    orbel::KnobStrip::Look look;

    if (orbel::KnobStrip::findLook (file, look))
    {
        juce::Image strip (juce::Image::ARGB, orbel::KnobStrip::frameSize,
                           orbel::KnobStrip::frameSize * orbel::KnobStrip::frameCount, true);

        for (int frame : { 0, 64, orbel::KnobStrip::frameCount - 1 })
            orbel::KnobStrip::drawFrameInStrip (strip, look, frame);

        return strip;
    }

    int size = 0;
    auto* data = orbel::EmbeddedResources::find (file, size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

TEST_F (SharedDataTest, NothingIsDecodedUntilLoadedThenEverySlotHoldsItsOwnPicture)
{
    SharedData store;
    EXPECT_EQ (store.getThreadName(), "ZaplingGraphicUpdate");

    // A new store is cheap: no picture yet, and it says so.
    for (int slot = 0; slot < SharedData::numSlots; ++slot)
        EXPECT_TRUE (store.getSkinImage (slot).isNull()) << "slot " << slot;

    EXPECT_FALSE (store.areImagesReady());

    store.loadSkinImages();
    EXPECT_TRUE (store.areImagesReady());

    for (const auto& expected : kSlotSizes)
    {
        SCOPED_TRACE (expected.file);
        EXPECT_STREQ (SharedData::getResourceName (expected.slot), expected.file);

        const auto image = store.getSkinImage (expected.slot);
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), expected.width);
        EXPECT_EQ (image.getHeight(), expected.height);

        // Each picture lands in its own slot, with the pixels of its source.
        EXPECT_TRUE (samePicture (image, decodeDirectly (expected.file)));

        // Looking up by file name gives the very same picture.
        EXPECT_TRUE (image == store.getSkinImage (juce::String (expected.file)));
    }

    for (int emptySlot : { 1, 8 })
    {
        EXPECT_EQ (SharedData::getResourceName (emptySlot), nullptr);
        EXPECT_TRUE (store.getSkinImage (emptySlot).isNull());
    }

    for (int outside : { -1, SharedData::numSlots })
        EXPECT_TRUE (store.getSkinImage (outside).isNull());

    EXPECT_TRUE (store.getSkinImage (juce::String ("no-such-picture.png")).isNull());
}

TEST_F (SharedDataTest, RetintMapsChannelValuesByTheFormula)
{
    struct Case
    {
        float brightness, contrast;
        int in, out;
    };

    const Case cases[] = {
        { 0.3f, 0.0f, 128, 166 },  { 0.3f, 0.0f, 216, 254 },  { 0.3f, 0.0f, 217, 255 },
        { 0.3f, 0.0f, 255, 255 },  { 0.3f, 0.0f, 0, 38 },     { 0.0f, 0.3f, 200, 219 },
        { 0.0f, 0.3f, 0, 0 },      { 0.0f, 0.3f, 255, 255 },  { 0.0f, 0.3f, 128, 128 },
        { 0.0f, -0.3f, 0, 26 },    { 0.0f, -0.3f, 255, 228 }, { 0.0f, -0.3f, 128, 128 },
        { -0.5f, 0.0f, 50, 0 },    { -0.5f, 0.0f, 255, 191 }, { 0.0f, 0.0f, 77, 77 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("b ") + juce::String (c.brightness) + " c " + juce::String (c.contrast) + " in "
                      + juce::String (c.in));

        for (auto format : { juce::Image::RGB, juce::Image::ARGB })
        {
            // Each channel carries the value once, the others a neutral 128.
            juce::Image image (format, 3, 1, true);
            const auto v = (juce::uint8) c.in;
            image.setPixelAt (0, 0, juce::Colour (v, (juce::uint8) 128, (juce::uint8) 128));
            image.setPixelAt (1, 0, juce::Colour ((juce::uint8) 128, v, (juce::uint8) 128));
            image.setPixelAt (2, 0, juce::Colour ((juce::uint8) 128, (juce::uint8) 128, v));

            const auto tinted = SharedData::applyBrightnessContrast (image, c.brightness, c.contrast);

            EXPECT_EQ (tinted.getPixelAt (0, 0).getRed(), c.out);
            EXPECT_EQ (tinted.getPixelAt (1, 0).getGreen(), c.out);
            EXPECT_EQ (tinted.getPixelAt (2, 0).getBlue(), c.out);
            EXPECT_EQ (tinted.getPixelAt (0, 0).getAlpha(), 255);
        }
    }
}

TEST_F (SharedDataTest, RetintOfWholeBitmapsMatchesPixelByPixelColourAccess)
{
    // Random pixels, semi-transparent ones included, in both colour formats.
    const std::pair<float, float> settings[] = { { 0.3f, 0.0f }, { 0.0f, 0.3f }, { -0.2f, -0.45f }, { 0.5f, 0.5f } };
    unsigned seed = 20261217;

    for (auto format : { juce::Image::ARGB, juce::Image::RGB })
        for (auto [b, c] : settings)
        {
            SCOPED_TRACE (juce::String ((int) format) + " " + juce::String (b) + " " + juce::String (c));
            const auto source = randomImage (format, 37, 23, seed++);
            const auto before = source.createCopy();

            const auto tinted = SharedData::applyBrightnessContrast (source, b, c);

            EXPECT_TRUE (samePixels (tinted, referenceRetint (source, b, c)));
            EXPECT_TRUE (samePixels (source, before)) << "the given image must stay unchanged";
            EXPECT_FALSE (tinted == source) << "the result must be a new image";
        }

    EXPECT_TRUE (SharedData::applyBrightnessContrast (juce::Image(), 0.3f, 0.3f).isNull());
}

TEST_F (SharedDataTest, SynchronousRetintFinishesBeforeReturningAndZeroRestoresTheUntintedPictures)
{
    SharedData store;
    store.loadSkinImages();
    const auto untinted = snapshot (store);

    store.startRetint (0.3f, -0.2f, {});

    EXPECT_FALSE (store.isThreadRunning());
    const auto tinted = snapshot (store);

    for (const auto& s : kSlotSizes)
    {
        SCOPED_TRACE (s.file);
        const auto& before = untinted[(size_t) s.slot];
        const auto& after = tinted[(size_t) s.slot];
        EXPECT_FALSE (after == before);

        // The small pictures, a frame of each knob strip and the cover (both made when first
        // read) are checked against the re-tint itself.
        if (isKnobStrip (before))
        {
            const juce::Rectangle<int> frame { 0, 64 * orbel::KnobStrip::frameSize, orbel::KnobStrip::frameSize,
                                               orbel::KnobStrip::frameSize };
            EXPECT_TRUE (samePixels (after.getClippedImage (frame).createCopy(),
                                     SharedData::applyBrightnessContrast (before.getClippedImage (frame).createCopy(), 0.3f, -0.2f)));
        }
        else if (before.getWidth() * before.getHeight() <= 200 * 200 || s.slot == SharedData::backgroundCoverSlot)
        {
            EXPECT_TRUE (samePixels (after, SharedData::applyBrightnessContrast (before, 0.3f, -0.2f)));
        }
    }

    // (The handles taken before the pass must still hold the untinted pictures, which the
    // comparison below relies on.)
    store.startRetint (0.0f, 0.0f, {});

    for (const auto& s : kSlotSizes)
    {
        SCOPED_TRACE (s.file);
        EXPECT_TRUE (samePicture (store.getSkinImage (s.slot), untinted[(size_t) s.slot]));
    }
}

TEST_F (SharedDataTest, ThreadedRetintDeliversTheCompletionOnTheMessageThreadAfterThePass)
{
    Watchdog watchdog (600); // generous: sanitizer builds run passes slowly
    SharedData store;
    store.loadSkinImages();
    const auto untintedSync = store.getSkinImage (SharedData::syncOnSlot);

    std::atomic<int> calls { 0 };
    std::atomic<bool> onMessageThread { false };
    std::atomic<bool> tintedWhenCalled { false };

    store.startRetint (0.3f, 0.0f, [&] {
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        tintedWhenCalled = samePixels (store.getSkinImage (SharedData::syncOnSlot),
                                       SharedData::applyBrightnessContrast (untintedSync, 0.3f, 0.0f));
        ++calls;
    });

    EXPECT_EQ (calls.load(), 0) << "the completion only runs from the message loop";
    EXPECT_TRUE (pumpMessagesUntil ([&] { return calls.load() > 0; }));

    finishPasses (store);
    EXPECT_EQ (calls.load(), 1);
    EXPECT_TRUE (onMessageThread.load());
    EXPECT_TRUE (tintedWhenCalled.load());
}

TEST_F (SharedDataTest, CompletionThatLocksTheMessageThreadCannotDeadlockTheStoresDestruction)
{
    // The message thread waits for the store's thread (as the store's destruction does)
    // without running its message loop, while the pass ends with a completion that wants
    // the message-manager lock. The store's thread must finish on its own.
    Watchdog watchdog (600); // generous: sanitizer builds run passes slowly
    std::atomic<int> calls { 0 };
    std::atomic<bool> ranOnStoreThread { false };

    auto store = std::make_unique<SharedData>();
    store->startRetint (0.2f, 0.2f, [&] {
        ranOnStoreThread = ! juce::MessageManager::getInstance()->isThisTheMessageThread();
        const juce::MessageManagerLock lock;
        ++calls;
    });

    EXPECT_TRUE (store->waitForThreadToExit (120000)) << "the store's thread needed the message thread";
    store.reset();

    EXPECT_TRUE (pumpMessagesUntil ([&] { return calls.load() > 0; }));
    drainMessages();
    EXPECT_EQ (calls.load(), 1);
    EXPECT_FALSE (ranOnStoreThread.load());
}

TEST_F (SharedDataTest, GuardedCompletionSkipsAWindowThatIsAlreadyGone)
{
    Watchdog watchdog (600); // generous: sanitizer builds run passes slowly
    SharedData store;

    auto closedWindow = std::make_unique<juce::Component>();
    juce::Component openWindow;
    std::atomic<int> closedCalls { 0 };
    std::atomic<int> openCalls { 0 };

    store.startRetint (0.1f, 0.0f, SharedData::guardedBy (*closedWindow, [&] { ++closedCalls; }));
    store.startRetint (0.1f, 0.0f, SharedData::guardedBy (openWindow, [&] { ++openCalls; }));
    closedWindow.reset();

    EXPECT_TRUE (pumpMessagesUntil ([&] { return openCalls.load() > 0; }));
    finishPasses (store);

    EXPECT_EQ (openCalls.load(), 1);
    EXPECT_EQ (closedCalls.load(), 0);
}

TEST_F (SharedDataTest, RequestsDuringAPassAreServedWithTheNewestValuesAndNoCompletionIsLost)
{
    Watchdog watchdog (600); // generous: sanitizer builds run passes slowly
    SharedData store;
    store.loadSkinImages();
    const auto untinted = store.getSkinImage (SharedData::buttonOnSlot);

    // Threaded requests in quick succession: every completion runs once, the last values win.
    {
        std::atomic<int> first { 0 }, second { 0 }, third { 0 };
        store.startRetint (0.3f, 0.0f, [&] { ++first; });
        store.startRetint (-0.3f, 0.2f, [&] { ++second; });
        store.startRetint (0.1f, -0.4f, [&] { ++third; });

        EXPECT_TRUE (pumpMessagesUntil ([&] { return first > 0 && second > 0 && third > 0; }));
        finishPasses (store);

        EXPECT_EQ (first.load(), 1);
        EXPECT_EQ (second.load(), 1);
        EXPECT_EQ (third.load(), 1);
        EXPECT_TRUE (samePixels (store.getSkinImage (SharedData::buttonOnSlot),
                                 SharedData::applyBrightnessContrast (untinted, 0.1f, -0.4f)));
    }

    // A synchronous request while a threaded pass runs waits for it and has the last word.
    {
        std::atomic<int> threaded { 0 };
        store.startRetint (0.4f, 0.0f, [&] { ++threaded; });
        store.startRetint (-0.1f, 0.0f, {});

        EXPECT_TRUE (samePixels (store.getSkinImage (SharedData::buttonOnSlot),
                                 SharedData::applyBrightnessContrast (untinted, -0.1f, 0.0f)));
        EXPECT_TRUE (pumpMessagesUntil ([&] { return threaded > 0; }));
        finishPasses (store);
        EXPECT_EQ (threaded.load(), 1);
        EXPECT_TRUE (samePixels (store.getSkinImage (SharedData::buttonOnSlot),
                                 SharedData::applyBrightnessContrast (untinted, -0.1f, 0.0f)));
    }
}

TEST_F (SharedDataTest, ReadersOnOtherThreadsNeverSeeAHalfTintedPicture)
{
    Watchdog watchdog (600); // generous: sanitizer builds run passes slowly
    SharedData store;
    store.loadSkinImages();

    // The first and last rows of a strip must always come from the same pass.
    const auto untinted = store.getSkinImage (SharedData::knobRedSlot);
    const int lastRow = untinted.getHeight() - 1;
    const std::pair<float, float> passes[] = { { 0.3f, 0.0f }, { 0.0f, 0.0f }, { -0.2f, 0.3f } };

    std::atomic<bool> stop { false };
    std::atomic<int> mixed { 0 }, reads { 0 };

    std::thread reader ([&] {
        while (! stop)
        {
            const auto image = store.getSkinImage (SharedData::knobRedSlot);
            bool matchedOnePass = false;

            for (auto [b, c] : passes)
            {
                // A pass with both values 0 only decodes.
                auto top = untinted.getClippedImage ({ 0, 0, 160, 1 }).createCopy();
                auto bottom = untinted.getClippedImage ({ 0, lastRow, 160, 1 }).createCopy();

                if (b != 0.0f || c != 0.0f)
                {
                    top = SharedData::applyBrightnessContrast (top, b, c);
                    bottom = SharedData::applyBrightnessContrast (bottom, b, c);
                }

                if (samePixels (image.getClippedImage ({ 0, 0, 160, 1 }).createCopy(), top)
                    && samePixels (image.getClippedImage ({ 0, lastRow, 160, 1 }).createCopy(), bottom))
                    matchedOnePass = true;
            }

            if (! matchedOnePass)
                ++mixed;

            ++reads;
        }
    });

    for (auto [b, c] : passes)
        store.startRetint (b, c, {});

    stop = true;
    reader.join();

    EXPECT_GT (reads.load(), 0);
    EXPECT_EQ (mixed.load(), 0);
}

TEST_F (SharedDataTest, OneStorePerProcessWhileAnyoneHoldsIt)
{
    Watchdog watchdog (600); // generous: sanitizer builds run passes slowly
    std::weak_ptr<SharedData> firstStore;

    {
        // Concurrent first uses still make a single store.
        std::shared_ptr<SharedData> holders[4];
        std::vector<std::thread> threads;

        for (auto& holder : holders)
            threads.emplace_back ([&holder] { holder = SharedData::acquire(); });

        for (auto& t : threads)
            t.join();

        for (auto& holder : holders)
            EXPECT_EQ (holder.get(), holders[0].get());

        auto again = SharedData::acquire();
        EXPECT_EQ (again.get(), holders[0].get());

        // A tint made through one share is seen through every other.
        holders[0]->startRetint (0.3f, 0.0f, {});
        EXPECT_FLOAT_EQ (holders[3]->brightness.load(), 0.3f);

        firstStore = holders[0];
    }

    EXPECT_TRUE (firstStore.expired()) << "the store dies with its last share";

    auto fresh = SharedData::acquire();
    ASSERT_NE (fresh, nullptr);
    EXPECT_FLOAT_EQ (fresh->brightness.load(), 0.0f);
    EXPECT_FALSE (fresh->areImagesReady()) << "a new store has made no pictures yet";

    fresh->loadSkinImages();
    EXPECT_TRUE (samePixels (fresh->getSkinImage (SharedData::syncOnSlot), decodeDirectly ("sync_on.png")))
        << "a new store starts from the untinted pictures";
}

TEST_F (SharedDataTest, PreparingTheImagesLoadsThemOnceOnTheStoresThreadWithThePendingTint)
{
    Watchdog watchdog (600); // generous: sanitizer builds run passes slowly
    SharedData store;
    const auto untinted = decodeDirectly ("button_on.png");

    // A saved adjustment noted before anything was decoded costs nothing yet.
    store.setPendingTint (0.3f, 0.0f);
    EXPECT_TRUE (store.getSkinImage (SharedData::buttonOnSlot).isNull());
    EXPECT_FALSE (store.isThreadRunning());

    std::atomic<int> calls { 0 };
    std::atomic<bool> readyWhenCalled { false }, onMessageThread { false };
    juce::Image seenByFirst, seenBySecond;

    EXPECT_FALSE (store.prepareImages ([&] {
        readyWhenCalled = store.areImagesReady();
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        seenByFirst = store.getSkinImage (SharedData::backgroundSlot);
        ++calls;
    }));
    EXPECT_EQ (calls.load(), 0) << "the completion only runs from the message loop";

    // A second window asking while the pass runs is answered by the same pass.
    std::atomic<int> secondCalls { 0 };
    EXPECT_FALSE (store.prepareImages ([&] {
        seenBySecond = store.getSkinImage (SharedData::backgroundSlot);
        ++secondCalls;
    }));

    EXPECT_TRUE (pumpMessagesUntil ([&] { return calls.load() > 0 && secondCalls.load() > 0; }));
    finishPasses (store);
    EXPECT_EQ (calls.load(), 1);
    EXPECT_EQ (secondCalls.load(), 1);
    EXPECT_TRUE (readyWhenCalled.load());
    EXPECT_TRUE (onMessageThread.load());
    EXPECT_TRUE (seenByFirst.isValid() && seenByFirst == seenBySecond) << "one pass, not two";
    EXPECT_TRUE (samePixels (store.getSkinImage (SharedData::buttonOnSlot), SharedData::applyBrightnessContrast (untinted, 0.3f, 0.0f)));

    // Once the pictures are there, asking again starts nothing and calls nothing.
    std::atomic<int> lateCalls { 0 };
    EXPECT_TRUE (store.prepareImages ([&] { ++lateCalls; }));
    EXPECT_FALSE (store.isThreadRunning());
    drainMessages();
    EXPECT_EQ (lateCalls.load(), 0);

    // A new adjustment makes them stale again until the next preparation.
    store.setPendingTint (0.0f, 0.0f);
    EXPECT_FALSE (store.areImagesReady());
    EXPECT_FALSE (store.prepareImages ({}));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return store.areImagesReady(); }));
    finishPasses (store);
    EXPECT_TRUE (samePixels (store.getSkinImage (SharedData::buttonOnSlot), untinted));
}

TEST_F (SharedDataTest, DestroyingTheStoreDuringItsFirstLoadStopsThePassAndReportsNothing)
{
    Watchdog watchdog (600); // a pass that ignored the stop would hang the destructor
    std::atomic<int> calls { 0 };

    // The store's thread is held as its pass starts until the destructor asks it to stop.
    auto store = std::make_unique<SharedData>();
    std::atomic<bool> passStarted { false };
    store->setWorkerStepObserver ([&passStarted, &held = *store] (SharedData::WorkerStep step)
                                  {
                                      if (step != SharedData::WorkerStep::passStarting)
                                          return;

                                      passStarted = true;

                                      while (! held.threadShouldExit())
                                          juce::Thread::sleep (1);
                                  });
    EXPECT_FALSE (store->prepareImages ([&] { ++calls; }));
    EXPECT_TRUE (pumpMessagesUntil ([&] { return passStarted.load(); }));
    store.reset();

    drainMessages();
    EXPECT_EQ (calls.load(), 0) << "an abandoned pass made no pictures to report";
}

} // namespace

TEST_F (SharedDataTest, WhenTheLastViewerGoesTheFramesAndCoverMadeSoFarAreLetGoAndTheRestStays)
{
    SharedData store;
    store.startRetint (0.2f, 0.0f, {});
    const auto background = store.getSkinImage (SharedData::backgroundSlot);
    const juce::Rectangle<int> frame { 0, 64 * orbel::KnobStrip::frameSize, orbel::KnobStrip::frameSize,
                                       orbel::KnobStrip::frameSize };
    juce::Image shownFrame;

    {
        auto first = std::make_unique<SharedData::Viewer> (store);

        {
            SharedData::Viewer second (store);
            const auto strip = store.getSkinImage (SharedData::knobRedSlot);
            shownFrame = strip.getClippedImage (frame).createCopy(); // a knob shows frame 64
            EXPECT_EQ (orbel::DeferredImage::of (strip)->getNumBandsMade(), 1);
        }

        // Another window is still open: nothing changes.
        EXPECT_EQ (orbel::DeferredImage::of (store.getSkinImage (SharedData::knobRedSlot))->getNumBandsMade(), 1);
        first.reset();
    }

    // Fresh strips and cover, with nothing made and the same tint; the decoded pictures stay.
    EXPECT_TRUE (store.areImagesReady()) << "the next window opens without a pass";
    EXPECT_TRUE (store.getSkinImage (SharedData::backgroundSlot) == background);

    for (int slot : { (int) SharedData::knobRedSlot, (int) SharedData::knobGreenSlot, (int) SharedData::backgroundCoverSlot })
    {
        auto* pixels = orbel::DeferredImage::of (store.getSkinImage (slot));
        ASSERT_NE (pixels, nullptr) << "slot " << slot;
        EXPECT_EQ (pixels->getNumBandsMade(), 0) << "slot " << slot;
    }

    EXPECT_TRUE (samePixels (store.getSkinImage (SharedData::knobRedSlot).getClippedImage (frame).createCopy(), shownFrame));

    // With no pictures made yet, a viewer that goes has nothing to let go.
    SharedData empty;
    {
        SharedData::Viewer viewer (empty);
    }
    EXPECT_TRUE (empty.getSkinImage (SharedData::knobRedSlot).isNull());
}
