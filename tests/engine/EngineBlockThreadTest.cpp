#include "engine/BiquadFilter.h"
#include "engine/EnvelopeGenerator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>

// Parameter changes reach the envelopes and the filter from other threads while the audio thread
// renders. These runs keep the setters busy on a second thread; built with
// -DZAPLING_SANITIZERS=thread they also show that the crossing is free of data races.
TEST (EngineBlockThreads, settersOnAnotherThreadWhileRenderingKeepTheOutputSound)
{
    EnvelopeGenerator envelope;
    BiquadFilter filter;
    filter.prepare (44100.0, 0.01);

    std::atomic<bool> done { false };
    std::thread writer ([&]
    {
        std::mt19937 random (2024);
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        while (! done.load())
        {
            envelope.setAttackTime (unit (random) * 2000.0f);
            envelope.setDecayTime (unit (random) * 2000.0f);
            envelope.setSustainLevel (unit (random));
            envelope.setReleaseTime (unit (random) * 2000.0f);
            filter.setType (unit (random) < 0.5f ? BiquadFilter::lowPass : BiquadFilter::highPass);
            filter.setCutoff (20.0 + 19980.0 * unit (random));
            filter.setQSetting (10.0 * unit (random));
            std::this_thread::yield();
        }
    });

    std::mt19937 random (7);
    std::uniform_real_distribution<double> noise (-0.5, 0.5);
    for (int block = 0; block < 400; ++block)
    {
        if (block % 40 == 0)
            envelope.start();
        if (block % 40 == 30)
            envelope.release();

        for (int i = 0; i < 256; ++i)
        {
            const float level = envelope.step();
            ASSERT_GE (level, 0.0f);
            ASSERT_LE (level, 1.0f);
            filter.advanceRamps();
            const double y = filter.processSample (noise (random) * level);
            ASSERT_TRUE (std::isfinite (y));
        }
    }

    done = true;
    writer.join();
}
