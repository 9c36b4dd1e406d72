#include "engine/BiquadFilter.h"

#include "engine/FastMath.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <new>

namespace
{
constexpr auto relaxed = std::memory_order_relaxed;

constexpr double kSqrt2 = 1.41421356237309504880;

// prepare and reset start the direct setters' change tests from these values.
constexpr double kFrequencyCacheAfterReset = 0.01;
constexpr double kQCacheAfterReset = 0.1;

// initialise: a stand-alone set-up at a fixed rate, ramps of 0.01 s (441 samples).
constexpr double kInitialiseSampleRate = 44100.0;
constexpr int kInitialiseRampLength = 441;
constexpr double kInitialiseMinimumFrequency = 0.000004; // normalised
constexpr double kInitialiseGainStart = 0.01;            // dB

// std::clamp hands NaN through; this lands it on the lower bound so that the memory is never
// poisoned for good.
double clampWithoutNan (double x, double low, double high) noexcept
{
    return x >= low ? std::min (x, high) : low;
}
} // namespace

//==============================================================================
bool BiquadFilter::Ramp::setTarget (double newTarget) noexcept
{
    if (newTarget == target)
        return false;

    target = newTarget;
    countdown = length;

    if (length >= 1)
    {
        step = (target - current) * inverseLength;
        return false;
    }

    current = target;
    return true;
}

double BiquadFilter::Ramp::advance() noexcept
{
    if (countdown > 0)
    {
        --countdown;
        current = countdown == 0 ? target : current + step;
        return current;
    }

    return target;
}

//==============================================================================
void BiquadFilter::setPassThrough() noexcept
{
    for (auto& c : coefficients)
        c = Coefficients {};

    for (auto& s : state)
        s = LaneState {};
}

void BiquadFilter::prepare (double newSampleRate, double rampSeconds) noexcept
{
    sampleRate.store (newSampleRate, relaxed);
    gainCache = 0.0;
    setPassThrough();
    frequencyCache = kFrequencyCacheAfterReset;
    qCache = kQCacheAfterReset;

    const double newLimit = std::min (kMaximumCutoffHz, (newSampleRate - kNyquistMarginHz) / 2.0);
    limit.store (newLimit, relaxed);

    type = requestedType.load (relaxed);
    updateCoefficients();

    const int rampLength = static_cast<int> (std::floor (rampSeconds * newSampleRate));

    for (auto* ramp : { &cutoffRamp, &qRamp, &gainRamp })
    {
        ramp->sampleRate = newSampleRate;
        ramp->setLength (rampLength);
        ramp->countdown = -1;
        ramp->step = 0.0;
    }

    const double q = qSetting.load (relaxed);
    qRamp.current = qRamp.target = q;
    qValue = q;

    const double g = gainTarget.load (relaxed);
    gainRamp.current = gainRamp.target = g;
    gain = g;

    // max before min: with an absurdly low rate the limit is negative and the result is
    // caught by the coefficient bounds.
    const double fc = std::min (std::max (cutoff.load (relaxed), 0.0), newLimit) / newSampleRate;
    normalisedFrequency = cutoffRamp.current = cutoffRamp.target = fc;
    requestedFrequency.store (fc, relaxed);

    updateCoefficients();
}

void BiquadFilter::reset() noexcept
{
    gainCache = 0.0;
    setPassThrough();
    frequencyCache = kFrequencyCacheAfterReset;
    qCache = kQCacheAfterReset;
    updateCoefficients();
}

//==============================================================================
void BiquadFilter::setType (int newType) noexcept
{
    requestedType.store (newType, relaxed);
}

void BiquadFilter::setCutoff (double hz) noexcept
{
    const double c = clampWithoutNan (hz, kMinimumCutoffHz, limit.load (relaxed));
    cutoff.store (c, relaxed);
    requestedFrequency.store (c / sampleRate.load (relaxed), relaxed);
}

void BiquadFilter::setQSetting (double q) noexcept
{
    qSetting.store (clampWithoutNan (q, kMinimumQ, kMaximumQ), relaxed);
}

void BiquadFilter::setGainTarget (double decibels) noexcept
{
    gainTarget.store (std::isfinite (decibels) ? decibels : 0.0, relaxed);
}

//==============================================================================
void BiquadFilter::takeOverRequests() noexcept
{
    // Audio thread: start ramps towards whatever the setters handed in since the last sample.
    bool jumped = false;
    jumped |= cutoffRamp.setTarget (requestedFrequency.load (relaxed));
    jumped |= qRamp.setTarget (qSetting.load (relaxed));
    jumped |= gainRamp.setTarget (gainTarget.load (relaxed));

    const int t = requestedType.load (relaxed);
    const bool typeChanged = t != type;
    type = t;

    // A ramp of length 0 jumps without running; its value must still reach the coefficients.
    if ((jumped || typeChanged) && ! isRamping())
    {
        normalisedFrequency = cutoffRamp.target;
        qValue = qRamp.target;
        gain = gainRamp.target;
        updateCoefficients();
    }
}

void BiquadFilter::takeOverAtOnce (Ramp& ramp, double value) noexcept
{
    ramp.current = ramp.target = value;
    ramp.countdown = -1;
    ramp.step = 0.0;
}

// Audio thread: no allocation, no lock.
void BiquadFilter::takeSettingsAtOnce() noexcept
{
    type = requestedType.load (relaxed);
    takeOverAtOnce (cutoffRamp, requestedFrequency.load (relaxed));
    takeOverAtOnce (qRamp, qSetting.load (relaxed));
    takeOverAtOnce (gainRamp, gainTarget.load (relaxed));
    normalisedFrequency = cutoffRamp.current;
    qValue = qRamp.current;
    gain = gainRamp.current;
    updateCoefficients();
    for (auto& s : state)
        s = LaneState {};
}

// Audio thread: no allocation, no lock; coefficients are recomputed only while a ramp runs (and,
// in takeOverRequests, after a change was handed in).
void BiquadFilter::advanceRunningRamps() noexcept
{
    normalisedFrequency = cutoffRamp.advance();
    qValue = qRamp.advance();
    gain = gainRamp.advance();
    updateCoefficients();
}

//==============================================================================
// The voices' two types, with numerator and denominator multiplied by Q D^2: one division instead
// of three. (1 + K/Q + K^2 becomes (Q (D^2 + N^2) + N D) / (Q D^2), and so on.)
BiquadFilter::Coefficients BiquadFilter::lowOrHighPass (bool low, double q, double N, double D) noexcept
{
    Coefficients c;
    const double N2 = N * N, D2 = D * D, ND = N * D;
    const double qSum = q * (D2 + N2);
    const double inverse = 1.0 / (qSum + ND);
    c.b0 = q * (low ? N2 : D2) * inverse;
    c.b1 = (low ? 2.0 : -2.0) * c.b0;
    c.b2 = c.b0;
    c.a1 = 2.0 * q * (N2 - D2) * inverse;
    c.a2 = (qSum - ND) * inverse;
    c.c1 = c.b1 - c.a1 * c.b0;
    c.c2 = c.b2 - c.a2 * c.b0;
    return c;
}

// Audio thread: no allocation, no lock. The ramps live in locals while the samples run, so that
// only the cutoff ramp's value carries from one sample to the next; everything else of a sample
// depends on that value and its cutoff alone, and the processor overlaps the samples.
int BiquadFilter::sweep (const float* hz, Coefficients* out, int n) noexcept
{
    if (n <= 0 || ! canSweep (hz != nullptr))
        return 0;

    const bool low = type == lowPass;
    Ramp fRamp = cutoffRamp, q = qRamp, g = gainRamp;
    double nf = normalisedFrequency, qv = qValue, gv = gain;
    Coefficients c = coefficients[0];

    double lastHz = 0.0, lastFrequency = 0.0;
    double lim = 0.0, rate = 1.0;
    if (hz != nullptr)
    {
        // What takeOverRequests would take in every sample besides the cutoff; with ramps of one
        // sample or more nothing jumps (a type handed in stopped the sweep before it started).
        q.setTarget (qSetting.load (relaxed));
        g.setTarget (gainTarget.load (relaxed));
        lim = limit.load (relaxed);
        rate = sampleRate.load (relaxed);
    }

    // Q and gain at rest stay at rest through the sweep (nothing hands them a new target there):
    // only the cutoff's ramp moves, in the short loop.
    if (! q.isRunning() && ! g.isRunning())
    {
        const int done = hz != nullptr
                             ? (low ? sweepCutoff<true, true> (hz, out, n, fRamp, q.target, nf, c, lim, rate, lastHz, lastFrequency)
                                    : sweepCutoff<false, true> (hz, out, n, fRamp, q.target, nf, c, lim, rate, lastHz, lastFrequency))
                             : (low ? sweepCutoff<true, false> (hz, out, n, fRamp, q.target, nf, c, lim, rate, lastHz, lastFrequency)
                                    : sweepCutoff<false, false> (hz, out, n, fRamp, q.target, nf, c, lim, rate, lastHz, lastFrequency));
        if (done < 0)
        {
            // At least one sample moved: Q and gain were taken from their (resting) ramps.
            qv = clampWithoutNan (q.target, kMinimumQ, kMaximumQ);
            gv = g.target;
        }
        finishSweep (fRamp, q, g, nf, qv, gv, c, hz != nullptr, lastHz, lastFrequency);
        return done < 0 ? -done : done;
    }

    int k = 0;
    while (k < n)
    {
        if (hz != nullptr)
        {
            // setCutoff and the cutoff part of takeOverRequests.
            lastHz = clampWithoutNan (static_cast<double> (hz[k]), kMinimumCutoffHz, lim);
            lastFrequency = lastHz / rate;
            fRamp.setTarget (lastFrequency);
        }
        const bool moving = fRamp.isRunning() || q.isRunning() || g.isRunning();
        if (moving)
        {
            // advanceRunningRamps and updateCoefficients.
            nf = clampWithoutNan (fRamp.advance(), kMinimumNormalisedFrequency, kMaximumNormalisedFrequency);
            qv = clampWithoutNan (q.advance(), kMinimumQ, kMaximumQ);
            gv = g.advance();
            const auto [N, D] = FastMath::tanPiQuotient (nf);
            c = lowOrHighPass (low, qv, N, D);
        }
        ::new (static_cast<void*> (out + k)) Coefficients (c); // out may be storage not yet holding any
        ++k;
        if (hz == nullptr && ! (fRamp.isRunning() || q.isRunning() || g.isRunning()))
            break;
    }

    finishSweep (fRamp, q, g, nf, qv, gv, c, hz != nullptr, lastHz, lastFrequency);
    return k;
}

bool BiquadFilter::canSweep (bool withCutoffs) const noexcept
{
    return (type == lowPass || type == highPass) && cutoffRamp.length >= 1 && qRamp.length >= 1 && gainRamp.length >= 1
           && ! (withCutoffs && requestedType.load (relaxed) != type);
}

void BiquadFilter::finishSweep (const Ramp& f, const Ramp& q, const Ramp& g, double nf, double qv, double gv,
                                const Coefficients& c, bool tookCutoffs, double lastHz, double lastFrequency) noexcept
{
    cutoffRamp = f;
    qRamp = q;
    gainRamp = g;
    normalisedFrequency = nf;
    qValue = qv;
    gain = gv;
    for (auto& lane : coefficients)
        lane = c;
    if (tookCutoffs)
    {
        cutoff.store (lastHz, relaxed);
        requestedFrequency.store (lastFrequency, relaxed);
    }
}

// The sweep's loop while only the cutoff's ramp can move: the same operations on the same values as
// the general loop, with the ramp in registers and the type and the presence of cutoffs fixed. Returns
// the samples done, negated when at least one of them moved the coefficients.
template <bool kLow, bool kWithHz>
int BiquadFilter::sweepCutoff (const float* hz, Coefficients* out, int n, Ramp& fRamp, double qTarget, double& nfOut,
                               Coefficients& cOut, double lim, double rate, double& lastHzOut,
                               double& lastFrequencyOut) noexcept
{
    // Locals, not the references, while the samples run: a reference could alias out, and every
    // sample would store through it.
    const double qv = clampWithoutNan (qTarget, kMinimumQ, kMaximumQ);
    double nf = nfOut, lastHz = lastHzOut, lastFrequency = lastFrequencyOut;
    Coefficients c = cOut;
    double current = fRamp.current, target = fRamp.target, step = fRamp.step;
    int countdown = fRamp.countdown;
    const int length = fRamp.length;
    const double inverseLength = fRamp.inverseLength;
    bool moved = false;

    int k = 0;
    while (k < n)
    {
        if constexpr (kWithHz)
        {
            // setCutoff, and Ramp::setTarget as takeOverRequests calls it (the length is 1 or more).
            lastHz = clampWithoutNan (static_cast<double> (hz[k]), kMinimumCutoffHz, lim);
            lastFrequency = lastHz / rate;
            if (lastFrequency != target)
            {
                target = lastFrequency;
                countdown = length;
                step = (target - current) * inverseLength;
            }
        }
        if (countdown > 0)
        {
            // Ramp::advance, then the coefficients.
            --countdown;
            current = countdown == 0 ? target : current + step;
            nf = clampWithoutNan (current, kMinimumNormalisedFrequency, kMaximumNormalisedFrequency);
            const auto [N, D] = FastMath::tanPiQuotientInRange (nf);
            c = lowOrHighPass (kLow, qv, N, D);
            moved = true;
        }
        ::new (static_cast<void*> (out + k)) Coefficients (c); // out may be storage not yet holding any
        ++k;
        if (! kWithHz && countdown <= 0)
            break;
    }

    fRamp.current = current;
    fRamp.target = target;
    fRamp.step = step;
    fRamp.countdown = countdown;
    nfOut = nf;
    cOut = c;
    lastHzOut = lastHz;
    lastFrequencyOut = lastFrequency;
    return moved ? -k : k;
}

//==============================================================================
void BiquadFilter::updateCoefficients() noexcept
{
    normalisedFrequency = clampWithoutNan (normalisedFrequency, kMinimumNormalisedFrequency, kMaximumNormalisedFrequency);
    qValue = clampWithoutNan (qValue, kMinimumQ, kMaximumQ);

    // K = tan (pi Fc) = N / D from FastMath: within a few units in the last place of std::tan
    // (tests/engine/FastMathTest.cpp), at a fraction of its cost; a voice whose cutoff moves every
    // sample recomputes its coefficients every sample.
    const auto [N, D] = FastMath::tanPiQuotient (normalisedFrequency);

    if (type == lowPass || type == highPass)
    {
        const Coefficients c = lowOrHighPass (type == lowPass, qValue, N, D);
        for (auto& lane : coefficients)
            lane = c;
        return;
    }

    Coefficients c = coefficients[0];
    const double K = N / D;
    const double K2 = K * K;
    const double KQ = K / qValue;

    switch (type)
    {

        case bandPass:
        {
            const double norm = 1.0 / (1.0 + KQ + K2);
            c.b0 = KQ * norm;
            c.b1 = 0.0;
            c.b2 = -c.b0;
            c.a1 = 2.0 * (K2 - 1.0) * norm;
            c.a2 = (1.0 - KQ + K2) * norm;
            break;
        }

        case notch:
        {
            const double norm = 1.0 / (1.0 + KQ + K2);
            c.b0 = (1.0 + K2) * norm;
            c.b1 = 2.0 * (K2 - 1.0) * norm;
            c.b2 = c.b0;
            c.a1 = c.b1;
            c.a2 = (1.0 - KQ + K2) * norm;
            break;
        }

        case peak:
        {
            const double V = std::pow (10.0, std::abs (gain) / 20.0);
            if (gain >= 0.0)
            {
                const double norm = 1.0 / (1.0 + KQ + K2);
                c.b0 = (1.0 + V * KQ + K2) * norm;
                c.b1 = 2.0 * (K2 - 1.0) * norm;
                c.b2 = (1.0 - V * KQ + K2) * norm;
                c.a1 = c.b1;
                c.a2 = (1.0 - KQ + K2) * norm;
            }
            else
            {
                const double norm = 1.0 / (1.0 + V * KQ + K2);
                c.b0 = (1.0 + KQ + K2) * norm;
                c.b1 = 2.0 * (K2 - 1.0) * norm;
                c.b2 = (1.0 - KQ + K2) * norm;
                c.a1 = c.b1;
                c.a2 = (1.0 - V * KQ + K2) * norm;
            }
            break;
        }

        case lowShelf:
        {
            const double V = std::pow (10.0, std::abs (gain) / 20.0);
            const double root2V = std::sqrt (2.0 * V);
            if (gain >= 0.0)
            {
                const double norm = 1.0 / (1.0 + kSqrt2 * K + K2);
                c.b0 = (1.0 + root2V * K + V * K2) * norm;
                c.b1 = 2.0 * (V * K2 - 1.0) * norm;
                c.b2 = (1.0 - root2V * K + V * K2) * norm;
                c.a1 = 2.0 * (K2 - 1.0) * norm;
                c.a2 = (1.0 - kSqrt2 * K + K2) * norm;
            }
            else
            {
                const double norm = 1.0 / (1.0 + root2V * K + V * K2);
                c.b0 = (1.0 + kSqrt2 * K + K2) * norm;
                c.b1 = 2.0 * (K2 - 1.0) * norm;
                c.b2 = (1.0 - kSqrt2 * K + K2) * norm;
                c.a1 = 2.0 * (V * K2 - 1.0) * norm;
                c.a2 = (1.0 - root2V * K + V * K2) * norm;
            }
            break;
        }

        case highShelf:
        {
            const double V = std::pow (10.0, std::abs (gain) / 20.0);
            const double root2V = std::sqrt (2.0 * V);
            if (gain >= 0.0)
            {
                const double norm = 1.0 / (1.0 + kSqrt2 * K + K2);
                c.b0 = (V + root2V * K + K2) * norm;
                c.b1 = 2.0 * (K2 - V) * norm;
                c.b2 = (V - root2V * K + K2) * norm;
                c.a1 = 2.0 * (K2 - 1.0) * norm;
                c.a2 = (1.0 - kSqrt2 * K + K2) * norm;
            }
            else
            {
                const double norm = 1.0 / (V + root2V * K + K2);
                c.b0 = (1.0 + kSqrt2 * K + K2) * norm;
                c.b1 = 2.0 * (K2 - 1.0) * norm;
                c.b2 = (1.0 - kSqrt2 * K + K2) * norm;
                c.a1 = 2.0 * (K2 - V) * norm;
                c.a2 = (V - root2V * K + K2) * norm;
            }
            break;
        }

        default:
            // Unknown type: the coefficients stay as they are.
            return;
    }

    c.c1 = c.b1 - c.a1 * c.b0;
    c.c2 = c.b2 - c.a2 * c.b0;
    for (auto& lane : coefficients)
        lane = c;
}

//==============================================================================
void BiquadFilter::setNormalisedFrequency (double x) noexcept
{
    if (x == frequencyCache)
        return;

    x = clampWithoutNan (x, kMinimumNormalisedFrequency, kMaximumNormalisedFrequency);
    frequencyCache = x;
    normalisedFrequency = x;
    updateCoefficients();
}

void BiquadFilter::setQ (double q) noexcept
{
    if (q == qCache)
        return;

    qCache = q;
    qValue = clampWithoutNan (q, kMinimumQ, kMaximumQ);
    updateCoefficients();
}

void BiquadFilter::setGainDecibels (double decibels) noexcept
{
    if (decibels == gainCache)
        return;

    gainCache = decibels;
    gain = decibels;
    updateCoefficients();
}

void BiquadFilter::clearState() noexcept
{
    setPassThrough();
}

void BiquadFilter::setParameters (int newType, double x, double q, double gainDecibels) noexcept
{
    type = newType;
    requestedType.store (newType, relaxed);

    // Frequency and Q are taken at once: both ramps stop on the new values.
    for (auto* ramp : { &cutoffRamp, &qRamp })
        ramp->countdown = -1;

    cutoffRamp.current = cutoffRamp.target = x;
    requestedFrequency.store (x, relaxed);
    normalisedFrequency = x;

    qRamp.current = qRamp.target = q;
    qSetting.store (q, relaxed);
    qValue = q;

    gainTarget.store (gainDecibels, relaxed);
    gainRamp.setTarget (gainDecibels);

    updateCoefficients();
}

void BiquadFilter::initialise (int newType, double x, double q, double gainDecibels) noexcept
{
    type = newType;
    requestedType.store (newType, relaxed);

    for (auto* ramp : { &cutoffRamp, &qRamp, &gainRamp })
    {
        ramp->sampleRate = kInitialiseSampleRate;
        ramp->setLength (kInitialiseRampLength);
        ramp->countdown = -1;
        ramp->step = 0.0;
    }

    x = std::max (x, kInitialiseMinimumFrequency);
    cutoffRamp.current = cutoffRamp.target = x;
    requestedFrequency.store (x, relaxed);
    normalisedFrequency = x;

    q = clampWithoutNan (q, kMinimumQ, kMaximumQ);
    qRamp.current = qRamp.target = q;
    qSetting.store (q, relaxed);
    qValue = q;

    gainRamp.current = gainRamp.target = kInitialiseGainStart;
    gain = kInitialiseGainStart;
    gainTarget.store (gainDecibels, relaxed);
    gainRamp.setTarget (gainDecibels);

    setPassThrough();
    updateCoefficients();
}
