#include "engine/Delay.h"
#include "tests/WaitGuard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
constexpr int kBlock = 512;

using namespace std::chrono_literals;

bool waitUntilCleared (VantrelDSP::Delay& delay)
{
    return zapling::test::waitUntil ([&] { return delay.isCleared(); }, 10s);
}

// A delay prepared at the rate, cleared once, with the given settings.
std::unique_ptr<VantrelDSP::Delay> makeDelay (double sampleRate, float timeValue, float feedback, float mix)
{
    auto delay = std::make_unique<VantrelDSP::Delay>();
    delay->setParameter (0, timeValue);
    delay->setParameter (1, feedback);
    delay->setParameter (3, mix);
    delay->prepare (sampleRate);
    delay->clearFeedbackLoop();
    EXPECT_TRUE (waitUntilCleared (*delay));
    return delay;
}

// Runs a mono signal through channel 0 in blocks; channel 1 carries `other`.
std::vector<float> render (VantrelDSP::Delay& delay, const std::vector<float>& input, float other = 0.0f, int block = kBlock)
{
    std::vector<float> output (input.size());
    juce::AudioBuffer<float> buffer (2, block);
    for (size_t start = 0; start < input.size(); start += static_cast<size_t> (block))
    {
        const int n = static_cast<int> (std::min (static_cast<size_t> (block), input.size() - start));
        buffer.clear();
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample (0, i, input[start + static_cast<size_t> (i)]);
            buffer.setSample (1, i, other);
        }
        delay.process (buffer, n);
        for (int i = 0; i < n; ++i)
        {
            output[start + static_cast<size_t> (i)] = buffer.getSample (0, i);
            EXPECT_EQ (buffer.getSample (1, i), other); // channel 1 is never touched
        }
    }
    return output;
}

std::vector<float> impulse (size_t length)
{
    std::vector<float> x (length, 0.0f);
    x[0] = 1.0f;
    return x;
}

// Index of the first sample after `from` whose magnitude exceeds the threshold.
long firstAbove (const std::vector<float>& x, size_t from, float threshold)
{
    for (size_t i = from; i < x.size(); ++i)
        if (std::abs (x[i]) > threshold)
            return static_cast<long> (i);
    return -1;
}
} // namespace

TEST (Delay, LeavesTheSignalUnchangedUntilTheFirstClearHasFinished)
{
    VantrelDSP::Delay delay;
    delay.setParameter (0, 0.01f);
    delay.setParameter (3, 1.0f);
    delay.prepare (44100.0);

    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::vector<float> x (4096);
    for (auto& v : x)
        v = noise (rng);

    EXPECT_FALSE (delay.isCleared());
    EXPECT_EQ (render (delay, x), x);
}

TEST (Delay, ImpulseEchoesAfterTheDelayTimeThroughTheWetLowPass)
{
    // Times that are whole numbers of samples: value * 8 s.
    struct Case { double sampleRate; float value; long delaySamples; };
    const Case cases[] = {
        { 44100.0, 0.0625f, 22050 },   // 0.5 s
        { 48000.0, 0.03125f, 12000 },  // 0.25 s
        { 96000.0, 0.125f, 96000 },    // 1 s
        { 44100.0, 0.25f, 88200 },     // 2 s: "BAR" at 120 bpm
        { 22050.0, 0.0f, 221 },        // 0 becomes 0.01 s: 220.5 samples, read a whole sample behind
    };

    for (const auto& c : cases)
    {
        auto delay = makeDelay (c.sampleRate, c.value, 0.0f, 1.0f);
        const auto y = render (*delay, impulse (static_cast<size_t> (c.delaySamples) * 2 + 1000));

        EXPECT_EQ (y[0], 1.0f) << c.sampleRate;
        EXPECT_EQ (firstAbove (y, 1, 0.0f), c.delaySamples) << c.sampleRate;

        // The echo is the impulse response of a unity-gain low-pass: it sums to 1
        // and is spread over a few samples; no second echo with feedback 0.
        double sum = 0.0;
        for (long i = c.delaySamples; i < c.delaySamples + 500; ++i)
            sum += y[static_cast<size_t> (i)];
        EXPECT_NEAR (sum, 1.0, 1.0e-3) << c.sampleRate;
        if (c.sampleRate >= 44100.0) // well above twice the cut-off
        {
            EXPECT_LT (y[static_cast<size_t> (c.delaySamples)], 0.9f) << c.sampleRate;
            EXPECT_EQ (firstAbove (y, static_cast<size_t> (c.delaySamples + 500), 1.0e-6f), -1) << c.sampleRate;
        }
    }
}

TEST (Delay, FeedbackRepeatsTheEchoAtEveryDelay)
{
    auto delay = makeDelay (44100.0, 0.0125f, 0.5f, 1.0f); // 0.1 s
    const auto y = render (*delay, impulse (44100));

    // Line contents: impulse, then 0.5, 0.25, ... every D samples; the first
    // echo leaves the line D samples after the input, the k-th k*D after.
    const double d = std::ceil (0.1f * 44100.0);
    for (int k = 1; k <= 4; ++k)
    {
        const auto start = static_cast<size_t> (k * d);
        double sum = 0.0;
        for (size_t i = start; i < start + 300; ++i)
            sum += y[i];
        EXPECT_NEAR (sum, std::pow (0.5, k - 1), 2.0e-3) << "echo " << k;
    }
}

TEST (Delay, FirstTimeJumpsAndLaterChangesGlideOverSixTenthsOfASecond)
{
    struct Case { double sampleRate; int glide; };
    const Case cases[] = { { 44100.0, 26460 }, { 48000.0, 28800 }, { 192000.0, 115200 } };

    for (const auto& c : cases)
    {
        VantrelDSP::Delay delay;
        delay.prepare (c.sampleRate);
        delay.clearFeedbackLoop();
        ASSERT_TRUE (waitUntilCleared (delay));
        ASSERT_EQ (delay.getGlideLength(), c.glide);

        delay.setParameter (0, 0.0625f); // 0.5 s: the first time jumps
        std::vector<float> silence (kBlock, 0.0f);
        render (delay, silence);
        EXPECT_EQ (delay.getCurrentTime(), 0.5f);
        EXPECT_EQ ((delay.getWritePosition() - delay.getReadPosition() + VantrelDSP::Delay::kLineLength)
                       % VantrelDSP::Delay::kLineLength,
                   static_cast<int> (0.5 * c.sampleRate))
            << "the jump moves the read position";

        delay.setParameter (0, 0.125f); // 1 s: glides
        int samples = 0;
        juce::AudioBuffer<float> one (1, 1);
        float halfway = 0.0f;
        while (delay.getCurrentTime() != 1.0f && samples < 10 * c.glide)
        {
            one.clear();
            delay.process (one, 1);
            ++samples;
            if (samples == c.glide / 2)
                halfway = delay.getCurrentTime();

            // The read position follows the glide, one whole sample behind at least.
            const int behind = (delay.getWritePosition() - delay.getReadPosition() + VantrelDSP::Delay::kLineLength)
                             % VantrelDSP::Delay::kLineLength;
            ASSERT_EQ (behind, static_cast<int> (std::ceil (delay.getCurrentTime() * c.sampleRate))) << samples;
        }
        EXPECT_EQ (samples, c.glide) << c.sampleRate;
        EXPECT_NEAR (halfway, 0.75f, 1.0e-3f) << c.sampleRate;
    }
}

TEST (Delay, TimeValuesAreLimitedToOneHundredthToEightSeconds)
{
    struct Case { float value; float seconds; };
    const Case cases[] = { { 0.0f, 0.01f }, { -1.0f, 0.01f }, { 2.0f, 8.0f }, { 1.0f, 8.0f }, { 0.5f, 4.0f },
                           { std::numeric_limits<float>::quiet_NaN(), 0.01f } };
    for (const auto& c : cases)
    {
        VantrelDSP::Delay delay;
        delay.setParameter (0, c.value);
        EXPECT_EQ (delay.getTime(), c.seconds) << c.value;
    }
}

TEST (Delay, LongTimesAtHighSampleRatesPlayTheLongestDelayTheLineHolds)
{
    constexpr int longest = VantrelDSP::Delay::kLineLength - 1;

    // 8 s ("BAR" at 30 bpm) at 192 kHz would be twice the line.
    auto delay = makeDelay (192000.0, 1.0f, 0.0f, 1.0f);
    const auto y = render (*delay, impulse (static_cast<size_t> (longest) + 2000));
    EXPECT_EQ (firstAbove (y, 1, 0.0f), longest);

    // The same when the long time is reached by a glide, and when it is set at prepare.
    auto gliding = makeDelay (192000.0, 0.01f, 0.0f, 1.0f);
    render (*gliding, std::vector<float> (kBlock, 0.0f));
    gliding->setParameter (0, 1.0f);
    juce::AudioBuffer<float> buffer (2, kBlock);
    for (int block = 0; block < 400; ++block)
    {
        buffer.clear();
        gliding->process (buffer, kBlock);
        ASSERT_GE (gliding->getReadPosition(), 0);
        ASSERT_LT (gliding->getReadPosition(), VantrelDSP::Delay::kLineLength);
    }
    EXPECT_EQ (gliding->getCurrentTime(), 8.0f);
    EXPECT_EQ ((gliding->getWritePosition() - gliding->getReadPosition() + VantrelDSP::Delay::kLineLength)
                   % VantrelDSP::Delay::kLineLength,
               longest);

    gliding->prepare (192000.0);
    EXPECT_EQ ((gliding->getWritePosition() - gliding->getReadPosition() + VantrelDSP::Delay::kLineLength)
                   % VantrelDSP::Delay::kLineLength,
               longest);
}

TEST (Delay, WetPathFollowsATwelveKilohertzLowPass)
{
    // Bilinear second-order low-pass, Q 0.707: |H| at f with cut-off fc.
    auto theory = [] (double f, double fc, double fs)
    {
        const double w = std::tan (juce::MathConstants<double>::pi * f / fs)
                       / std::tan (juce::MathConstants<double>::pi * fc / fs);
        return 1.0 / std::sqrt ((1.0 - w * w) * (1.0 - w * w) + (w / 0.707) * (w / 0.707));
    };

    struct Case { double sampleRate; double frequency; double cutoff; };
    const Case cases[] = {
        { 44100.0, 1000.0, 12000.0 },  { 44100.0, 12000.0, 12000.0 }, { 44100.0, 18000.0, 12000.0 },
        { 96000.0, 12000.0, 12000.0 }, { 96000.0, 30000.0, 12000.0 },
        { 22050.0, 5000.0, 11023.0 },  // the cut-off is held just below half the sample rate
    };

    for (const auto& c : cases)
    {
        auto delay = makeDelay (c.sampleRate, 0.00125f, 0.0f, 1.0f); // 10 ms
        EXPECT_DOUBLE_EQ (delay->getWetCutoff(), c.cutoff);

        const size_t length = 40000;
        std::vector<float> x (length);
        for (size_t i = 0; i < length; ++i)
            x[i] = static_cast<float> (std::sin (juce::MathConstants<double>::twoPi * c.frequency * static_cast<double> (i) / c.sampleRate));
        const auto y = render (*delay, x);

        // The wet part is what the delay added; measure it after it settles.
        double power = 0.0, inputPower = 0.0;
        const size_t from = 10000;
        for (size_t i = from; i < length; ++i)
        {
            const double wet = static_cast<double> (y[i]) - static_cast<double> (x[i]);
            power += wet * wet;
            inputPower += static_cast<double> (x[i]) * static_cast<double> (x[i]);
        }
        const double gain = std::sqrt (power / inputPower);
        EXPECT_NEAR (gain, theory (c.frequency, c.cutoff, c.sampleRate), 0.01) << c.sampleRate << " Hz, " << c.frequency;
    }
}

TEST (Delay, ClearingThreadEmptiesTheLine)
{
    auto delay = makeDelay (44100.0, 0.0625f, 0.98f, 1.0f); // 0.5 s, long tail

    std::mt19937 rng (5);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> x (44100);
    for (auto& v : x)
        v = noise (rng);
    const auto loud = render (*delay, x);
    ASSERT_GT (std::abs (loud[30000]), 0.0f);

    delay->clearFeedbackLoop();
    ASSERT_TRUE (waitUntilCleared (*delay));

    // Silence in: after the filter's memory has died away (a few samples),
    // nothing of the old line comes back, not even a delay later.
    const auto y = render (*delay, std::vector<float> (44100 * 2, 0.0f));
    EXPECT_EQ (firstAbove (y, 2000, 1.0e-12f), -1);

    // A clear of a line that is clear already ends at once as well.
    delay->clearFeedbackLoop();
    EXPECT_TRUE (waitUntilCleared (*delay));
}

TEST (Delay, ClearNowEmptiesTheLineAndKeepsTheWetLowPass)
{
    // After the host's reset the delay sounds as a fresh one: an empty line, and echoes still
    // through the 12 kHz low-pass. The input alternates near half the sample rate, where the
    // low-pass takes most of the echo away.
    auto used = makeDelay (44100.0, 0.00125f, 0.5f, 1.0f); // 10 ms
    auto fresh = makeDelay (44100.0, 0.00125f, 0.5f, 1.0f);

    std::mt19937 rng (9);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    std::vector<float> loud (8192);
    for (auto& v : loud)
        v = noise (rng);
    render (*used, loud);
    used->clearNow();

    std::vector<float> x (8192);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (i % 2 == 0) ? 0.5f : -0.5f;
    const auto afterReset = render (*used, x);
    const auto reference = render (*fresh, x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (afterReset[i], reference[i], 1.0e-6f) << "sample " << i;
}

TEST (Delay, AClearAskedForDuringABlockNeverTearsThatBlock)
{
    // Constant input 1 with feedback 0: once the line is full, every block
    // reads the old line to its end (all samples 2) or is left unchanged
    // while a clear runs (all samples 1). A clear that zeroes the line under
    // a running block would mix the two.
    auto delay = makeDelay (44100.0, 0.03125f, 0.0f, 1.0f); // 0.25 s

    for (int round = 0; round < 20; ++round)
    {
        ASSERT_TRUE (waitUntilCleared (*delay));
        render (*delay, std::vector<float> (30000, 1.0f)); // fill the line

        std::atomic<bool> go { false };
        std::thread clearer ([&]
                             {
                                 while (! go.load())
                                     std::this_thread::yield();
                                 delay->clearFeedbackLoop();
                             });

        constexpr int n = 200000;
        juce::AudioBuffer<float> buffer (1, n);
        for (int i = 0; i < n; ++i)
            buffer.setSample (0, i, 1.0f);
        go.store (true);
        delay->process (buffer, n);
        clearer.join();

        const float first = buffer.getSample (0, 0);
        const bool passedThrough = first == 1.0f;
        for (int i = 0; i < n; ++i)
        {
            if (passedThrough)
                ASSERT_EQ (buffer.getSample (0, i), 1.0f) << "round " << round << " sample " << i;
            else
                ASSERT_NEAR (buffer.getSample (0, i), 2.0f, 1.0e-4f) << "round " << round << " sample " << i;
        }
    }
}

TEST (Delay, DestructionDuringAClearStopsItAtTheNextChunkAndWaitsForTheThreadToEnd)
{
    // The clear is held inside a chunk until the destructor asks the thread to exit; the clear
    // must then end at that chunk (so a stop never waits for the whole line), and the destructor
    // must wait for it: a thread left running would write into the freed line, which the
    // sanitizer builds report.
    constexpr int chunk = VantrelDSP::Delay::kClearChunkSamples;
    constexpr int lastWholeChunk = VantrelDSP::Delay::kLineLength / chunk * chunk;
    for (const int heldAt : { chunk, 23 * chunk, lastWholeChunk })
    {
        auto delay = makeDelay (44100.0, 0.0625f, 0.5f, 1.0f);
        render (*delay, std::vector<float> (1000, 0.25f)); // something to clear

        std::atomic<int> lastProgress { 0 };
        std::atomic<bool> held { false };
        std::atomic<bool> sawExit { false };
        auto* raw = delay.get();
        delay->onClearProgress = [&, raw] (int samplesCleared)
        {
            lastProgress.store (samplesCleared);
            if (samplesCleared != heldAt)
                return;
            held.store (true);
            sawExit.store (zapling::test::waitUntil ([raw] { return raw->threadShouldExit(); }, 30s));
        };

        delay->clearFeedbackLoop();
        ASSERT_TRUE (zapling::test::waitUntil ([&] { return held.load(); }, 30s)) << heldAt;
        delay.reset();

        EXPECT_TRUE (sawExit.load()) << heldAt;
        EXPECT_EQ (lastProgress.load(), heldAt) << "the clear went on after it was asked to stop";
    }
}

TEST (Delay, ClearsRestartedAndDestroyedAtAnyPointEndCleanly)
{
    // Many delays, each destroyed while its clear runs, some after a restart of the clear in the
    // middle: each ends with its thread stopped and nothing left writing. Under ThreadSanitizer
    // this catches any access to the line that the hand-shake does not order.
    constexpr int kRounds = 60;
    for (int round = 0; round < kRounds; ++round)
    {
        auto delay = makeDelay (44100.0, 0.0625f, 0.5f, 1.0f);
        render (*delay, std::vector<float> (1000, 0.25f));

        std::atomic<int> chunks { 0 };
        const int restartAfter = round % 3 == 0 ? 1 + round % 7 : -1;
        delay->onClearProgress = [&chunks] (int) { chunks.fetch_add (1); };

        delay->clearFeedbackLoop();
        if (restartAfter > 0)
        {
            zapling::test::waitUntil ([&] { return chunks.load() >= restartAfter || delay->isCleared(); }, 30s);
            render (*delay, std::vector<float> (500, 0.25f)); // passes through, or echoes when done
            delay->clearFeedbackLoop();
        }
        for (int i = 0; i < round % 5; ++i)
            std::this_thread::yield(); // destroy at different points of the clear

        delay.reset();
    }
}

TEST (Delay, ARestartedClearEmptiesTheWholeLine)
{
    // A clear stopped half-way by a new request leaves the rest of the line to the new clear,
    // which empties all of it before the delay echoes again.
    auto delay = makeDelay (44100.0, 0.0625f, 0.98f, 1.0f); // 0.5 s, long tail
    std::vector<float> noise (44100 * 3);
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    for (auto& v : noise)
        v = dist (rng);
    render (*delay, noise);

    std::atomic<bool> held { false };
    std::atomic<bool> firstClear { true };
    auto* raw = delay.get();
    delay->onClearProgress = [&, raw] (int samplesCleared)
    {
        if (firstClear.load() && samplesCleared == 23 * VantrelDSP::Delay::kClearChunkSamples)
        {
            held.store (true);
            zapling::test::waitUntil ([raw] { return raw->threadShouldExit(); }, 30s);
        }
    };
    delay->clearFeedbackLoop();
    ASSERT_TRUE (zapling::test::waitUntil ([&] { return held.load(); }, 30s));
    firstClear.store (false); // read by the clearing thread only after the restart below
    delay->clearFeedbackLoop();
    ASSERT_TRUE (waitUntilCleared (*delay));

    const auto y = render (*delay, std::vector<float> (VantrelDSP::Delay::kLineLength + 2000, 0.0f));
    EXPECT_EQ (firstAbove (y, 2000, 1.0e-12f), -1) << "something of the old line came back";
}

TEST (Delay, TheLineTakesNoMemoryUntilTheDelayWritesIt)
{
    // The line comes from the system already zeroed: constructing a delay and its first clear
    // touch none of its 3 MB, and a short run touches only the pages it wrote.
    VantrelDSP::Delay delay;
    delay.setParameter (0, 0.0125f); // 0.1 s
    delay.setParameter (3, 1.0f);
    delay.prepare (44100.0);
    delay.clearFeedbackLoop();
    ASSERT_TRUE (waitUntilCleared (delay));
    EXPECT_EQ (delay.getResidentLineBytes(), 0u);

    render (delay, std::vector<float> (8192, 0.25f));
    EXPECT_GT (delay.getResidentLineBytes(), 0u);
    EXPECT_LE (delay.getResidentLineBytes(), 128u * 1024u) << "a short run wrote a short stretch";
}
