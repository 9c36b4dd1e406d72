#pragma once

#include <atomic>

// Two-pole filter with seven response types and linear ramps on cutoff, Q and gain.
//
// Coefficients come from the bilinear transform with K = tan (pi * normalised frequency),
// all in double precision (the tangent from FastMath, within a few units in the last place of the
// library's); each sample runs the transposed direct form II recursion. Two lanes share one set
// of coefficients and keep their own memory.
//
// Threads: setType, setCutoff, setQSetting and setGainTarget may be called from any thread
// (parameter changes arrive on the host's thread, the message thread or the audio thread)
// while the audio thread renders. They only store the new value in a relaxed atomic; the
// audio thread picks it up in its next advanceRamps (or takeOverRequests), which starts the ramp
// (or changes the type) there. prepare, reset and the direct setters in the last group belong to the thread
// that owns the filter while it is not rendering (or to the audio thread itself).
class BiquadFilter
{
public:
    enum Type : int
    {
        lowPass = 0,
        highPass = 1,
        bandPass = 2,
        notch = 3,
        peak = 4,
        lowShelf = 5,
        highShelf = 6
    };

    static constexpr int kLanes = 2;

    // Coefficient inputs are held inside these bounds: the tangent stays finite below half the
    // sample rate, and Q between 0.1 (very flat) and 10 (sharp resonance).
    static constexpr double kMinimumNormalisedFrequency = 0.00000004;
    static constexpr double kMaximumNormalisedFrequency = 0.49999999;
    static constexpr double kMinimumQ = 0.1;
    static constexpr double kMaximumQ = 10.0;
    // Highest cutoff in Hz, and the distance kept from Nyquist: limit = min (22000, (rate - 4) / 2).
    static constexpr double kMaximumCutoffHz = 22000.0;
    static constexpr double kNyquistMarginHz = 4.0;
    // Lowest cutoff the ramped setter accepts, Hz.
    static constexpr double kMinimumCutoffHz = 1.0;

    // One linear ramp: counts down from its length, moving by equal steps.
    struct Ramp
    {
        double sampleRate = 44100.0;
        double current = 0.0;
        double target = 0.0;
        double step = 0.0;
        int countdown = -1;
        int length = 441;
        // 1 / length (0 for a length below 1): a step costs a multiplication, not a division, and
        // under an LFO on cutoff a ramp restarts every sample, each start depending on the last.
        double inverseLength = 1.0 / 441.0;

        void setLength (int newLength) noexcept
        {
            length = newLength;
            inverseLength = newLength >= 1 ? 1.0 / newLength : 0.0;
        }

        bool isRunning() const noexcept { return countdown > 0; }
        // Starts a ramp towards a new target (the same target again changes nothing). With a
        // length below 1 the value jumps; returns true in that case.
        bool setTarget (double newTarget) noexcept;
        // One sample: returns the new value (the target when the ramp is not running).
        double advance() noexcept;
    };

    BiquadFilter() noexcept = default;
    ~BiquadFilter() {}

    BiquadFilter (const BiquadFilter&) = delete;
    BiquadFilter& operator= (const BiquadFilter&) = delete;

    // Owner thread, not while rendering: stores the rate, clears the memory, sets the ramp
    // lengths to floor (rampSeconds * rate) and moves every ramp to its setting at once.
    void prepare (double sampleRate, double rampSeconds) noexcept;
    // Owner thread, or the audio thread between blocks (a host's reset): clears the memory and
    // recomputes the coefficients from the settings in force; the ramps do not move. The filter
    // goes on filtering as before, from silence.
    void reset() noexcept;

    // Any thread. 0 low-pass, 1 high-pass, 2 band-pass, 3 notch, 4 peak, 5 low shelf,
    // 6 high shelf; another number leaves the coefficients as they are.
    void setType (int newType) noexcept;
    // Any thread. Cutoff in Hz, raised to 1 Hz and held at the limit; the normalised cutoff
    // (cutoff / sample rate) ramps there.
    void setCutoff (double hz) noexcept;
    // Any thread. Q clamped to 0.1 to 10 becomes the Q setting and ramps there.
    void setQSetting (double q) noexcept;
    // Any thread. Gain in decibels for peak and shelf types; ramps there.
    void setGainTarget (double decibels) noexcept;

    // Audio thread, once per sample before processSample: takes over targets and type handed
    // in by the setters, advances the running ramps and recomputes the coefficients when
    // something moved. Cheap when nothing changed. Allocates nothing, takes no lock.
    // (takeOverRequests followed by stepRamps.)
    void advanceRamps() noexcept
    {
        takeOverRequests();
        stepRamps();
    }
    // Audio thread: starts ramps towards whatever the setters handed in since the last call (the
    // same targets again change nothing) and takes over the type. A caller that runs many samples
    // calls it once before them and again after each of its own setter calls, and stepRamps per
    // sample.
    void takeOverRequests() noexcept;
    // Audio thread, for a user that is silent (a voice between notes): takes over what the setters
    // handed in (type, cutoff, Q, gain) without ramps, ends a ramp still running at its target,
    // recomputes the coefficients and empties the memory. A ramp only smooths a change that is
    // heard; and a memory is only meaningful with the coefficients that filled it: kept across a
    // jump of the coefficients it comes out as a step, and carried from one short sound into the
    // next with the settings jumping in between, it grows from sound to sound.
    void takeSettingsAtOnce() noexcept;
    // Audio thread, once per sample: advances the running ramps and recomputes the coefficients;
    // nothing when no ramp runs.
    void stepRamps() noexcept
    {
        if (isRamping())
            advanceRunningRamps();
    }
    // Audio thread: true while any of the three ramps runs.
    bool isRamping() const noexcept
    {
        return cutoffRamp.isRunning() || qRamp.isRunning() || gainRamp.isRunning();
    }
    struct Coefficients
    {
        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        // b1 - a1 b0 and b2 - a2 b0, kept with the five for `process`.
        double c1 = 0.0, c2 = 0.0;
    };
    // The memory of one lane.
    struct LaneState
    {
        double s1 = 0.0, s2 = 0.0;
    };

    // One sample of the recursion, transposed direct form II: y = b0 x + s1, s1 = b1 x + s2 - a1 y,
    // s2 = b2 x - a2 y. The new memory is formed from the old s1 rather than from y (b1 x - a1 y is
    // c1 x - a1 s1, b2 x - a2 y is c2 x - a2 s1), which is the same recursion up to rounding but
    // leaves a multiplication and a subtraction between one sample's s1 and the next instead of
    // three operations: the voices' loops run at the speed of this chain.
    [[gnu::always_inline]] static double process (const Coefficients& c, LaneState& s, double x) noexcept
    {
        const double s1 = s.s1;
        const double y = c.b0 * x + s1;
        s.s1 = c.c1 * x + s.s2 - c.a1 * s1;
        s.s2 = c.c2 * x - c.a2 * s1;
        return y;
    }

    // Audio thread: one sample of one lane (0 or 1).
    double processSample (double x, int lane = 0) noexcept { return process (coefficients[lane], state[lane], x); }

    // Audio thread: a caller that runs the recursion itself over a stretch of samples (with
    // `process`, on copies of the coefficients and the memory) reads the memory of a lane before and
    // writes it back after.
    const LaneState& getLaneState (int lane = 0) const noexcept { return state[lane]; }
    void setLaneState (const LaneState& s, int lane = 0) noexcept { state[lane] = s; }

    // Audio thread, for a caller that runs the recursion itself: up to n samples of the filter's
    // ramps at once, each sample's coefficients in out[k], the same values and the same state
    // afterwards as, per sample, setCutoff (hz[k]) with takeOverRequests, then stepRamps. With hz
    // nullptr only the ramps run, and the sweep ends after the sample in which they come to rest.
    // Q, gain and type handed in are taken at its start (a type handed in, or a type other than
    // low-pass and high-pass, or a ramp shorter than a sample: returns 0 and the caller goes sample
    // by sample). out may be uninitialised storage for n sets. Returns the number of samples done.
    // Allocates nothing, takes no lock.
    int sweep (const float* hz, Coefficients* out, int n) noexcept;
    // Audio thread: whether sweep would do at least one sample (of n >= 1), with cutoffs handed in
    // (withCutoffs) or without; a caller that spends work on the cutoffs asks first.
    bool canSweep (bool withCutoffs) const noexcept;

    // Recomputes the coefficients from type, normalised frequency, Q and gain (clamping and
    // storing back the first two). Thread of the caller; the audio thread while rendering.
    void updateCoefficients() noexcept;

    // Direct operations without ramps (owner or audio thread only).
    // Normalised frequency clamped to the coefficient bounds; ignored when equal to the last.
    void setNormalisedFrequency (double normalisedFrequency) noexcept;
    // Q clamped to 0.1 to 10 for the coefficients; ignored when equal to the last.
    void setQ (double q) noexcept;
    // Gain in decibels; ignored when equal to the last.
    void setGainDecibels (double decibels) noexcept;
    // Pass-through coefficients and cleared memory, without recomputation: the filter passes the
    // signal unfiltered until its settings next change. (To clear the memory and keep filtering,
    // use reset.)
    void clearState() noexcept;
    // Type, normalised frequency and Q at once; the gain ramps to its target.
    void setParameters (int newType, double normalisedFrequency, double q, double gainDecibels) noexcept;
    // Stand-alone set-up at 44100 Hz with 441-sample ramps: the gain ramps from 0.01 dB to its
    // target; the memory is cleared.
    void initialise (int newType, double normalisedFrequency, double q, double gainDecibels) noexcept;

    // Read-outs (limit, rate and settings from any thread; the rest on the audio thread).
    int getType() const noexcept { return type; }
    double getSampleRate() const noexcept { return sampleRate.load (std::memory_order_relaxed); }
    double getLimit() const noexcept { return limit.load (std::memory_order_relaxed); }
    double getCutoff() const noexcept { return cutoff.load (std::memory_order_relaxed); }
    double getQSetting() const noexcept { return qSetting.load (std::memory_order_relaxed); }
    double getGainTarget() const noexcept { return gainTarget.load (std::memory_order_relaxed); }
    double getNormalisedFrequency() const noexcept { return normalisedFrequency; }
    double getQ() const noexcept { return qValue; }
    double getGain() const noexcept { return gain; }
    const Ramp& getCutoffRamp() const noexcept { return cutoffRamp; }
    const Ramp& getQRamp() const noexcept { return qRamp; }
    const Ramp& getGainRamp() const noexcept { return gainRamp; }

    const Coefficients& getCoefficients (int lane = 0) const noexcept { return coefficients[lane]; }

private:
    static Coefficients lowOrHighPass (bool low, double q, double N, double D) noexcept;
    void setPassThrough() noexcept;
    static void takeOverAtOnce (Ramp& ramp, double value) noexcept;
    void advanceRunningRamps() noexcept;
    template <bool kLow, bool kWithHz>
    static int sweepCutoff (const float* hz, Coefficients* out, int n, Ramp& fRamp, double qTarget, double& nf,
                            Coefficients& c, double lim, double rate, double& lastHz, double& lastFrequency) noexcept;
    void finishSweep (const Ramp& f, const Ramp& q, const Ramp& g, double nf, double qv, double gv,
                      const Coefficients& c, bool tookCutoffs, double lastHz, double lastFrequency) noexcept;

    // Audio-thread state (or owner thread while not rendering).
    int type = lowPass;
    Coefficients coefficients[kLanes];
    double normalisedFrequency = 0.4999;
    double qValue = 0.707;
    double gain = 0.0;
    LaneState state[kLanes];
    // Last values given to the direct setters, for their change tests.
    double frequencyCache = 0.42;
    double qCache = 4.2;
    double gainCache = 4.2;
    Ramp cutoffRamp { 44100.0, 0.4999, 0.4999, 0.0, -1, 441 };
    Ramp qRamp { 44100.0, 0.707, 0.707, 0.0, -1, 441 };
    Ramp gainRamp { 44100.0, 0.0, 0.0, 0.0, -1, 441 };

    // Settings written by the setters on any thread and read by the audio thread.
    std::atomic<int> requestedType { lowPass };
    std::atomic<double> cutoff { 20000.0 };           // Hz, as last set
    std::atomic<double> qSetting { 0.707 };
    std::atomic<double> gainTarget { 0.0 };            // dB
    std::atomic<double> requestedFrequency { 0.4999 }; // normalised cutoff target
    // Written by prepare, read by the setters on any thread.
    std::atomic<double> limit { kMaximumCutoffHz };
    std::atomic<double> sampleRate { 44100.0 };

    static_assert (std::atomic<double>::is_always_lock_free, "filter settings must be lock-free");
    static_assert (std::atomic<int>::is_always_lock_free, "filter settings must be lock-free");
};
