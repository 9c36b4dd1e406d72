#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include "engine/BiquadFilter.h"
#include "engine/ZeroedSamples.h"

#include <atomic>
#include <functional>

namespace VantrelDSP
{

/**
    The synthesiser's echo: one delay line of up to 8 seconds with feedback;
    the delayed signal is mixed back into the output through a 12 kHz low-pass.
    A change of the delay time slides the read position to the new time over
    0.6 s. Works on channel 0 only.

    The line comes from the system already zeroed, so constructing a delay
    clears nothing and its pages cost no memory until the delay writes them.
    Later clears run on the thread "ClearFeedbackLoop", so that the caller
    never waits for 3 MB to be cleared; a clear of a line that nothing has
    written since the last one ends at once, without the thread. Until a clear
    has finished, process leaves the signal unchanged; a clear never overlaps a
    block: a block that is already running when a clear is asked for reads the
    old line to its end, and the clearing thread waits for it before it zeroes
    the line. The clearing thread empties the line a chunk at a time and ends
    at the next chunk when asked to exit, so stopping it never waits long; it
    is never killed.

    Threads: process runs on the audio thread; setParameter may be called from
    any thread (it writes atomics that process picks up at its next block);
    prepare runs while nothing processes; clearFeedbackLoop runs on any thread
    but the audio thread and never waits for the clear.
*/
class Delay : public juce::Thread
{
public:
    /** Samples in the line: 8 s at 96 kHz. */
    static constexpr int kLineLength = 768000;

    /** Maps the line, zeroed by the system; the thread is not started. */
    Delay();

    /** Asks the clearing thread to exit, waits until it has ended, then frees the line. */
    ~Delay() override;

    /** 0: time (value * 8 s, limited to 0.01 to 8 s; the first time ever given
        jumps, later ones glide over 0.6 s); 1: feedback; 2: spare value;
        3: mix (gain of the delayed signal). Any thread. */
    void setParameter (int index, float value);

    /** Stores the sample rate, sets the glide length to 0.6 s, ends a running
        glide at its target and places the read position; prepares the wet
        low-pass. */
    void prepare (double sampleRate);

    /** Restarts the clear: stops a clear still running (it ends at its next
        chunk), then starts a new one and returns without waiting for it; when
        nothing has been written since the last clear, it is done at once.
        Not on the audio thread. */
    void clearFeedbackLoop();

    /** Audio thread, between blocks (the host's reset): empties the line and the wet filter's
        memory at once; the wet low-pass keeps its cut-off. Allocates nothing; leaves the line alone
        while the clearing thread is at work. */
    void clearNow();

    /** Echoes channel 0 of the first numSamples samples in place.
        Audio thread: no allocation, no lock. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples);

    /** Advances the time glide once and recomputes the read position. Audio thread. */
    void updateReadPosition();

    /** The clearing thread. */
    void run() override;

    /** Samples a clear empties at a time. */
    static constexpr int kClearChunkSamples = 16384;

    /** Called on the clearing thread after each chunk of a clear, with the samples emptied so far:
        lets a test hold a clear at a known point. Set it while no clear runs. */
    std::function<void (int samplesCleared)> onClearProgress;

    /** Time in seconds as last given to setParameter (any thread). */
    float getTime() const noexcept { return time.load (std::memory_order_relaxed); }
    float getFeedback() const noexcept { return feedback.load (std::memory_order_relaxed); }
    float getMix() const noexcept { return mix.load (std::memory_order_relaxed); }
    float getSpareValue() const noexcept { return spareValue.load (std::memory_order_relaxed); }

    /** True once a clear has finished (and until the next one is asked for). */
    bool isCleared() const noexcept { return cleared.load(); }

    /** Glide state and line positions as the audio thread left them. */
    float getCurrentTime() const noexcept { return rampCurrent; }
    float getTargetTime() const noexcept { return rampTarget; }
    int getGlideLength() const noexcept { return rampLength; }
    int getReadPosition() const noexcept { return readPosition; }
    int getWritePosition() const noexcept { return writePosition; }
    double getSampleRate() const noexcept { return sampleRate; }

    /** Bytes of the line that occupy memory now (pages the delay has touched): a diagnostic. */
    size_t getResidentLineBytes() const { return line.residentBytes(); }

    /** Cut-off of the wet low-pass at the prepared sample rate, Hz. */
    double getWetCutoff() const noexcept { return wetFilter.getCutoff(); }

private:
    void pickUpTime();
    void applyTime (float seconds);
    int delaySamplesFor (double seconds) const noexcept;
    void placeReadPosition() noexcept;

    // Glide of a time change.
    static constexpr double kGlideSeconds = 0.6;
    // Delay time limits, seconds; parameter 0 is value * kMaxSeconds.
    static constexpr float kMinSeconds = 0.01f;
    static constexpr float kMaxSeconds = 8.0f;
    // Cut-off of the wet low-pass (the filter holds it below its own limit at low sample rates),
    // and the length of the filter's parameter ramps.
    static constexpr double kWetCutoffHz = 12000.0;
    static constexpr double kWetRampSeconds = 0.01;

    std::atomic<float> time { 0.35f };       // any thread
    std::atomic<float> spareValue { 1.0f };  // any thread; nothing reads it
    std::atomic<float> mix { 0.5f };         // any thread -> audio thread
    std::atomic<float> feedback { 0.2f };    // any thread -> audio thread
    double sampleRate = 44100.0;             // prepare only

    // Time requests: setParameter (any thread) stores the time and bumps the
    // counter; the audio thread (process, prepare, updateReadPosition) applies it.
    std::atomic<float> requestedTime { 0.35f };
    std::atomic<unsigned int> timeRequests { 0 };
    unsigned int timeRequestsSeen = 0;

    // Time glide in seconds (audio thread).
    float rampCurrent = 0.35f;
    float rampTarget = 0.35f;
    float rampStep = 0.0f;
    int rampCountdown = -1;
    int rampLength = 26460;
    bool snapNextTime = true;

    ZeroedSamples line { static_cast<size_t> (kLineLength) }; // audio thread, or the clearing thread while no block runs
    const int lineLength = kLineLength;
    int readPosition = 0;                    // audio thread
    int writePosition = 0;                   // audio thread

    // Hand-shake between process and the clearing thread (sequentially
    // consistent): cleared is reset before a clear starts and set when it ends;
    // renderInProgress is set by the audio thread while it uses the line
    // (process, clearNow).
    std::atomic<bool> cleared { false };
    std::atomic<bool> renderInProgress { false };
    std::atomic<bool> lineIsClear { true };  // audio thread and clearing thread
    juce::CriticalSection clearRequestLock;  // serialises clearFeedbackLoop callers (never the audio thread)

    BiquadFilter wetFilter; // audio thread; prepare

    JUCE_DECLARE_NON_COPYABLE (Delay)
};

} // namespace VantrelDSP
