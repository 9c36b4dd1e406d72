#include "engine/Delay.h"

#include <algorithm>
#include <cmath>

namespace VantrelDSP
{

Delay::Delay()
    : juce::Thread ("ClearFeedbackLoop")
{
    wetFilter.setType (BiquadFilter::lowPass);
    wetFilter.setCutoff (kWetCutoffHz);
}

Delay::~Delay()
{
    // Without a time limit: the clear ends at its next chunk, and a thread that were killed
    // instead would go on writing into the line freed below.
    stopThread (-1);
}

void Delay::setParameter (int index, float value)
{
    switch (index)
    {
        case 0:
        {
            float t = value * kMaxSeconds;
            t = t >= kMinSeconds ? juce::jmin (t, kMaxSeconds) : kMinSeconds; // NaN gives the minimum too
            time.store (t, std::memory_order_relaxed);
            requestedTime.store (t, std::memory_order_relaxed);
            timeRequests.fetch_add (1, std::memory_order_release);
            break;
        }
        case 1: feedback.store (value, std::memory_order_relaxed); break;
        case 2: spareValue.store (value, std::memory_order_relaxed); break;
        case 3: mix.store (value, std::memory_order_relaxed); break;
        default: break;
    }
}

void Delay::pickUpTime()
{
    const auto requests = timeRequests.load (std::memory_order_acquire);
    if (requests == timeRequestsSeen)
        return;

    timeRequestsSeen = requests;
    applyTime (requestedTime.load (std::memory_order_relaxed));
}

void Delay::applyTime (float t)
{
    if (t != rampTarget)
    {
        rampTarget = t;
        rampCountdown = rampLength;
        if (rampLength >= 1)
            rampStep = (t - rampCurrent) / static_cast<float> (rampLength);
        else
            rampCurrent = t;
    }

    if (snapNextTime)
    {
        snapNextTime = false;
        rampCountdown = -1;
        rampCurrent = rampTarget;
    }

    // A time taken at once moves the read position now; without this the first
    // time given after prepare would play at the time prepare placed it for.
    if (rampCountdown < 1)
        placeReadPosition();
}

void Delay::placeReadPosition() noexcept
{
    readPosition = (writePosition - delaySamplesFor (rampCurrent) + lineLength) % lineLength;
}

int Delay::delaySamplesFor (double seconds) const noexcept
{
    // At sample rates above 96 kHz a long time would reach behind the start of
    // the line: such times play the longest delay the line holds.
    const double samples = seconds * sampleRate;
    return static_cast<int> (std::ceil (juce::jlimit (1.0, static_cast<double> (lineLength - 1), samples)));
}

void Delay::prepare (double newSampleRate)
{
    if (newSampleRate > 0.0)
        sampleRate = newSampleRate;

    rampLength = static_cast<int> (std::floor (kGlideSeconds * sampleRate));
    pickUpTime();
    rampCountdown = -1;
    rampCurrent = rampTarget;

    placeReadPosition();

    wetFilter.prepare (sampleRate, kWetRampSeconds);
    wetFilter.setCutoff (kWetCutoffHz);
}

void Delay::clearFeedbackLoop()
{
    const juce::ScopedLock sl (clearRequestLock);

    if (isThreadRunning())
        stopThread (-1); // ends at its next chunk

    // Reset only once the previous clear has ended, so that it cannot set the
    // flag again behind our back; from here on process leaves the signal
    // unchanged until the clear has finished.
    cleared.store (false);

    // Nothing written since the last clear, and no block using the line (a
    // block that saw cleared set raised renderInProgress before reading it,
    // and its writes are seen once it has lowered it): done without a thread.
    if (! renderInProgress.load() && lineIsClear.load())
    {
        cleared.store (true);
        return;
    }

    startThread (juce::Thread::Priority::high);
}

void Delay::clearNow()
{
    // Audio thread. Marked like a block, so that a clear asked for meanwhile waits for it.
    wetFilter.reset(); // empty memory; the low-pass keeps filtering
    renderInProgress.store (true);
    if (cleared.load() && ! lineIsClear.load())
    {
        std::fill_n (line.data(), lineLength, 0.0f);
        lineIsClear.store (true);
    }
    renderInProgress.store (false);
}

void Delay::run()
{
    // Clearing thread. A block that began before the clear was asked for still
    // reads the line: wait for it to end (the audio thread never waits).
    while (renderInProgress.load() && ! threadShouldExit())
        wait (1);

    // Asked to exit: the line is left as it is and cleared stays reset; the
    // next clear empties it, and a delay being destroyed needs no clear.
    if (threadShouldExit())
        return;

    if (lineIsClear.load())
    {
        cleared.store (true);
        return;
    }

    for (int start = 0; start < lineLength; start += kClearChunkSamples)
    {
        if (threadShouldExit())
            return;

        const int n = juce::jmin (kClearChunkSamples, lineLength - start);
        std::fill_n (line.data() + start, n, 0.0f);
        if (onClearProgress)
            onClearProgress (start + n);
    }
    lineIsClear.store (true);
    cleared.store (true);
}

void Delay::updateReadPosition()
{
    // Audio thread.
    pickUpTime();

    if (rampCountdown > 0)
    {
        --rampCountdown;
        rampCurrent = rampCountdown == 0 ? rampTarget : rampCurrent + rampStep;
    }

    placeReadPosition();
}

void Delay::process (juce::AudioBuffer<float>& buffer, int numSamples)
{
    // Audio thread: no allocation, no lock. The flag is raised before cleared
    // is read, so a clear asked for after this point waits for the block.
    renderInProgress.store (true);

    if (! cleared.load())
    {
        renderInProgress.store (false);
        return;
    }

    pickUpTime();

    const int n = juce::jmin (numSamples, buffer.getNumSamples());
    if (n > 0 && buffer.getNumChannels() > 0)
    {
        buffer.setNotClear();
        lineIsClear.store (false, std::memory_order_relaxed);

        float* x = buffer.getWritePointer (0);
        float* delayLine = line.data();
        const float fb = feedback.load (std::memory_order_relaxed);
        const double wet = static_cast<double> (mix.load (std::memory_order_relaxed));

        for (int i = 0; i < n; ++i)
        {
            const float d = x[i];
            const float f = delayLine[readPosition];

            wetFilter.advanceRamps();
            const double y = wetFilter.processSample (wet * static_cast<double> (f), 0);

            delayLine[writePosition] = f * fb + d;

            if (++readPosition >= lineLength)
                readPosition = 0;
            if (++writePosition >= lineLength)
                writePosition = 0;

            x[i] = static_cast<float> (static_cast<double> (d) + y);

            if (rampCountdown > 0)
            {
                --rampCountdown;
                rampCurrent = rampCountdown == 0 ? rampTarget : rampCurrent + rampStep;
                placeReadPosition();
            }
        }
    }

    renderInProgress.store (false);
}

} // namespace VantrelDSP
