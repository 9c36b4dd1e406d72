// wavegen: makes the oscillator's embedded wave tables.
//
// Usage: wavegen <output folder>
//
// Writes the fourteen 600-point single-cycle tables and the four long tables as raw little-endian
// 32-bit floats, one file per table, named as engine/WaveNumbering.h names them. Everything is
// computed here from formulas and a seeded generator, in double precision, and rounded to float
// once at the end, so the same program writes the same bytes on every run.
//
// Timbres: the plain shapes are drawn directly; the named sounds are additive spectra shaped by
// formant or body resonances (Voice, Duck, Guitar, String, Bell), phase modulation (EPiano),
// waveshaping (Transistor) or stepped quantisation (Matrix); the long tables are looped bursts and
// circularly filtered seeded noise, so that every loop joins without a click.

#include "engine/WaveNumbering.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{
using namespace VantrelOrbel::WaveNumbering;
using Table = std::vector<double>;

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;

// Fundamental (Hz) at which the formant and body resonances of the named sounds are placed; the
// table is one cycle, so the resonances move with the played note as on a sampled single cycle.
constexpr double kReferencePitch = 220.0;

// Peak of the shaped timbres: some headroom below full scale.
constexpr double kTimbrePeak = 0.9;

// Small, fully specified random generator (splitmix64): the same numbers on every platform.
class Random
{
public:
    explicit Random (std::uint64_t seed) : state (seed) {}

    std::uint64_t next()
    {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }

    // Uniform in [0, 1).
    double uniform() { return static_cast<double> (next() >> 11) * (1.0 / 9007199254740992.0); }

    // Uniform in [-1, 1).
    double bipolar() { return 2.0 * uniform() - 1.0; }

    // Uniform integer in [0, n).
    int below (int n) { return static_cast<int> (uniform() * n); }

private:
    std::uint64_t state;
};

// --- helpers on tables -----------------------------------------------------------------------

void scaleToPeak (Table& t, double peak)
{
    double largest = 0.0;
    for (double v : t)
        largest = std::max (largest, std::abs (v));
    if (largest > 0.0)
        for (double& v : t)
            v *= peak / largest;
}

void removeMean (Table& t)
{
    double sum = 0.0;
    for (double v : t)
        sum += v;
    const double mean = sum / static_cast<double> (t.size());
    for (double& v : t)
        v -= mean;
}

// One cycle of sum_k amplitude[k] * sin(2 pi k x + phase[k]) over `points` points (k from 1).
Table additive (const std::vector<double>& amplitudes, const std::vector<double>& phases, int points = kTablePoints)
{
    Table t (static_cast<size_t> (points), 0.0);
    for (size_t k = 1; k < amplitudes.size(); ++k)
    {
        if (amplitudes[k] == 0.0)
            continue;
        for (int i = 0; i < points; ++i)
            t[static_cast<size_t> (i)] += amplitudes[k] * std::sin (kTwoPi * static_cast<double> (k) * i / points + phases[k]);
    }
    return t;
}

// Magnitude of a two-pole resonance at f for a centre `centre` and a bandwidth `bandwidth` (Hz),
// 1 at 0 Hz.
double resonance (double f, double centre, double bandwidth)
{
    const double a = centre * centre - f * f;
    const double b = bandwidth * f;
    return centre * centre / std::sqrt (a * a + b * b);
}

// A resonance of a vocal tract or an instrument body: centre and bandwidth in Hz, and its level
// at the centre.
struct Formant
{
    double centre, bandwidth, level;
};

// Harmonic amplitudes 1..count of a source spectrum source(k) through resonances in parallel on
// top of a flat floor (the part of the source that passes unshaped). Parallel resonances keep the
// upper formants audible, where a cascade would bury them.
std::vector<double> shapedSpectrum (int count, const std::function<double (int)>& source, double floor,
                                    const std::vector<Formant>& formants)
{
    std::vector<double> a (static_cast<size_t> (count) + 1, 0.0);
    for (int k = 1; k <= count; ++k)
    {
        double gain = floor;
        for (const auto& f : formants)
            gain += f.level * resonance (k * kReferencePitch, f.centre, f.bandwidth) * f.bandwidth / f.centre;
        a[static_cast<size_t> (k)] = source (k) * gain;
    }
    return a;
}

std::vector<double> randomPhases (int count, std::uint64_t seed)
{
    Random r (seed);
    std::vector<double> p (static_cast<size_t> (count) + 1, 0.0);
    for (auto& v : p)
        v = kTwoPi * r.uniform();
    return p;
}

std::vector<double> sinePhases (int count) { return std::vector<double> (static_cast<size_t> (count) + 1, 0.0); }

// Runs a recursive filter over a looped table twice and keeps the second pass: the filter's state
// at the start of the loop is then its state at the end, and the loop joins without a step.
template <typename Filter>
void filterLooped (Table& t, Filter filter)
{
    for (double v : t)
        filter (v);
    for (double& v : t)
        v = filter (v);
}

// A two-pole band-pass (constant peak gain) at `centre` cycles per point with quality q.
struct BandPass
{
    double b0, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;

    BandPass (double centre, double q)
    {
        const double w = kTwoPi * centre;
        const double alpha = std::sin (w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        b0 = alpha / a0;
        b2 = -alpha / a0;
        a1 = -2.0 * std::cos (w) / a0;
        a2 = (1.0 - alpha) / a0;
    }

    double operator() (double x)
    {
        const double y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// A one-pole low-pass with coefficient `pole` (0 to 1; nearer 1 is darker).
struct OnePole
{
    double pole, y = 0;
    double operator() (double x) { return y = (1.0 - pole) * x + pole * y; }
};

// --- the 600-point tables ------------------------------------------------------------------

// Square and pulses: +-0.79 with a short overshoot that settles within a few points of each edge.
Table pulse (int highPoints)
{
    constexpr double level = 0.79;
    constexpr double overshoot = 0.15;  // peak 0.94 right at the edge
    constexpr double settle = 2.5;      // points for the overshoot to fall to 1/e
    Table t (kTablePoints);
    for (int i = 0; i < kTablePoints; ++i)
    {
        const bool high = i < highPoints;
        const int sinceEdge = high ? i : i - highPoints;
        const double v = level + overshoot * std::exp (-sinceEdge / settle);
        t[static_cast<size_t> (i)] = high ? v : -v;
    }
    return t;
}

Table triangle()
{
    constexpr double peak = 0.95;
    Table t (kTablePoints);
    for (int i = 0; i < kTablePoints; ++i)
    {
        const double x = static_cast<double> (i) / kTablePoints;  // 0 -> 1 over the cycle
        const double v = x < 0.25 ? 4.0 * x : (x < 0.75 ? 2.0 - 4.0 * x : 4.0 * x - 4.0);
        t[static_cast<size_t> (i)] = peak * v;
    }
    return t;
}

Table saw()
{
    constexpr double peak = 0.75;
    Table t (kTablePoints);
    for (int i = 0; i < kTablePoints; ++i)
        t[static_cast<size_t> (i)] = peak * (1.0 - 2.0 * i / kTablePoints);
    return t;
}

Table sine()
{
    constexpr double peak = 0.95;
    Table t (kTablePoints);
    for (int i = 0; i < kTablePoints; ++i)
        t[static_cast<size_t> (i)] = peak * std::sin (kTwoPi * i / kTablePoints);
    return t;
}

// An open "ah": a glottal source (falling 6 dB per octave) through three vowel formants.
Table voice()
{
    constexpr int harmonics = 24;
    auto a = shapedSpectrum (harmonics, [] (int k) { return 1.0 / k; }, 0.05,
                             { { 730.0, 90.0, 1.0 }, { 1090.0, 110.0, 0.7 }, { 2440.0, 170.0, 0.45 },
                               { 3400.0, 250.0, 0.25 } });
    auto t = additive (a, sinePhases (harmonics));
    scaleToPeak (t, kTimbrePeak);
    return t;
}

// Electric piano: a gently phase-modulated sine (the warm bark of the tine) with a faint high
// partial for its chime.
Table ePiano()
{
    constexpr double barkIndex = 1.1;
    constexpr double chimePartial = 14.0;
    constexpr double chimeLevel = 0.07;
    Table t (kTablePoints);
    for (int i = 0; i < kTablePoints; ++i)
    {
        const double x = kTwoPi * i / kTablePoints;
        t[static_cast<size_t> (i)] = std::sin (x + barkIndex * std::sin (x)) + chimeLevel * std::sin (chimePartial * x);
    }
    removeMean (t);
    scaleToPeak (t, kTimbrePeak);
    return t;
}

// Plucked string: the spectrum of a string plucked near the bridge, heard through a pickup, with
// a body resonance.
Table guitar()
{
    constexpr int harmonics = 40;
    constexpr double pluckPoint = 0.17;   // fraction of the string length
    constexpr double pickupPoint = 0.23;
    auto source = [] (int k) {
        return std::abs (std::sin (kPi * k * pluckPoint)) * (0.35 + std::abs (std::sin (kPi * k * pickupPoint)))
               / std::pow (k, 1.3);
    };
    auto a = shapedSpectrum (harmonics, source, 0.6, { { 2200.0, 2500.0, 0.5 } });
    auto t = additive (a, randomPhases (harmonics, 0x6a17a5));
    scaleToPeak (t, kTimbrePeak);
    return t;
}

// Bell: a sparse set of partials with strong, widely spaced upper ones, as struck metal has.
Table bell()
{
    constexpr int harmonics = 19;
    std::vector<double> a (harmonics + 1, 0.0);
    const std::pair<int, double> partials[] = { { 1, 1.0 },  { 2, 0.55 }, { 3, 0.3 },   { 5, 0.45 },  { 7, 0.18 },
                                                { 8, 0.32 }, { 11, 0.2 }, { 13, 0.12 }, { 17, 0.09 }, { 19, 0.05 } };
    for (const auto& [k, level] : partials)
        a[static_cast<size_t> (k)] = level;
    auto t = additive (a, randomPhases (harmonics, 0xbe11));
    scaleToPeak (t, kTimbrePeak);
    return t;
}

// Transistor organ: a few drawbar harmonics driven into an asymmetric soft clipper.
Table transistor()
{
    const std::pair<int, double> drawbars[] = { { 1, 1.0 }, { 2, 0.6 }, { 3, 0.45 }, { 4, 0.3 }, { 6, 0.2 }, { 8, 0.15 } };
    constexpr double drive = 1.6;
    constexpr double bias = 0.35;   // asymmetry: brings in even harmonics and the transistor's buzz
    Table t (kTablePoints);
    for (int i = 0; i < kTablePoints; ++i)
    {
        const double x = kTwoPi * i / kTablePoints;
        double sum = 0.0;
        for (const auto& [k, level] : drawbars)
            sum += level * std::sin (k * x);
        t[static_cast<size_t> (i)] = std::tanh (drive * sum + bias) - std::tanh (bias);
    }
    removeMean (t);
    scaleToPeak (t, kTimbrePeak);
    return t;
}

// Duck: a narrow, reedy pulse through high nasal formants: a quack.
Table duck()
{
    constexpr int harmonics = 30;
    constexpr double duty = 0.09;
    auto source = [] (int k) { return std::abs (std::sin (kPi * k * duty)) / k; };
    auto a = shapedSpectrum (harmonics, source, 0.15,
                             { { 1150.0, 160.0, 1.0 }, { 1650.0, 200.0, 0.8 }, { 2900.0, 400.0, 0.5 } });
    auto t = additive (a, sinePhases (harmonics));
    scaleToPeak (t, kTimbrePeak);
    return t;
}

// Matrix: a digital grid: a bright shape sampled at 32 steps per cycle and quantised to 4 bits.
Table matrix()
{
    constexpr int steps = 32;
    constexpr double levelStep = 0.125;  // 16 levels
    Table t (kTablePoints);
    for (int i = 0; i < kTablePoints; ++i)
    {
        const int step = i * steps / kTablePoints;
        const double x = kTwoPi * (step + 0.5) / steps;
        const double v = 0.62 * std::sin (x) + 0.38 * std::sin (3 * x + 0.6) + 0.3 * std::sin (5 * x + 1.9)
                         + 0.22 * std::sin (7 * x + 0.3);
        const double q = std::round (v / levelStep) * levelStep;
        t[static_cast<size_t> (i)] = std::clamp (q, -0.875, 0.875);
    }
    return t;
}

// Bowed string: the saw-like spectrum of a bowed string through the air and wood resonances of
// the body and the bridge hill.
Table string()
{
    constexpr int harmonics = 40;
    auto a = shapedSpectrum (harmonics, [] (int k) { return 1.0 / k; }, 0.35,
                             { { 290.0, 120.0, 0.6 }, { 470.0, 180.0, 0.5 }, { 2600.0, 2200.0, 0.6 } });
    auto t = additive (a, randomPhases (harmonics, 0x5721c));
    scaleToPeak (t, kTimbrePeak);
    return t;
}

// --- the long tables -------------------------------------------------------------------------

// 16-level noise: one of the levels -1, -0.875 ... +0.875 drawn at random, each held 14 points.
Table noise()
{
    constexpr int hold = 14;
    constexpr int levels = 16;
    constexpr double levelStep = 0.125;
    const int length = kLongTableLengths[kLongNoise];
    Random r (0x7015e);
    Table t (static_cast<size_t> (length));
    for (int i = 0; i < length; i += hold)
    {
        const double level = -1.0 + levelStep * r.below (levels);
        for (int j = i; j < std::min (i + hold, length); ++j)
            t[static_cast<size_t> (j)] = level;
    }
    return t;
}

// Motor: four combustion thumps per loop with uneven timing and strength (the loop's lope), a
// resonant rattle after each, a gear whine and a bed of dark looped noise.
Table motor()
{
    const int length = kLongTableLengths[kLongMotor];
    Table t (static_cast<size_t> (length), 0.0);

    struct Firing
    {
        int start;
        double strength;
    };
    const Firing firings[] = { { 0, 1.0 }, { 556, 0.82 }, { 1093, 0.94 }, { 1652, 0.76 } };
    constexpr double thumpPeriod = 230.0;   // points per cycle of the low thump (600 = the note)
    constexpr double thumpDecay = 120.0;    // points
    constexpr double rattlePeriod = 41.0;
    constexpr double rattleDecay = 45.0;
    for (const auto& f : firings)
        for (int n = 0; n < length; ++n)
        {
            const double d = n;
            const double v = f.strength
                             * (std::exp (-d / thumpDecay) * std::sin (kTwoPi * d / thumpPeriod)
                                + 0.45 * std::exp (-d / rattleDecay) * std::sin (kTwoPi * d / rattlePeriod));
            t[static_cast<size_t> ((f.start + n) % length)] += v;
        }

    constexpr int whineCycles = 30;  // whole cycles per loop, so the loop joins
    for (int n = 0; n < length; ++n)
        t[static_cast<size_t> (n)] += 0.08 * std::sin (kTwoPi * whineCycles * n / length);

    Random r (0x3070e);
    Table bed (static_cast<size_t> (length));
    for (auto& v : bed)
        v = r.bipolar();
    filterLooped (bed, OnePole { 0.92 });
    scaleToPeak (bed, 0.25);
    for (size_t n = 0; n < t.size(); ++n)
        t[n] += bed[n];

    removeMean (t);
    scaleToPeak (t, kTimbrePeak);
    return t;
}

// Noise 2: bright hiss with a breathy band and a slow swell, like a recorded air noise.
Table noise2()
{
    const int length = kLongTableLengths[kLongNoise2];
    Random r (0x7015e2);
    Table white (static_cast<size_t> (length));
    for (auto& v : white)
        v = r.bipolar();

    Table band = white;
    filterLooped (band, BandPass { 0.09, 1.2 });
    Table t (static_cast<size_t> (length));
    constexpr int swellCycles = 3;  // whole cycles per loop
    for (int n = 0; n < length; ++n)
    {
        const auto u = static_cast<size_t> (n);
        const double swell = 0.8 + 0.2 * std::sin (kTwoPi * swellCycles * n / length);
        t[u] = swell * (0.55 * white[u] + 1.4 * band[u]);
    }
    removeMean (t);
    // stored at 0.9 / 1.1 of full scale: the oscillator's gain of 1.1 brings it to 0.9
    scaleToPeak (t, kTimbrePeak / kLongTableGains[kLongNoise2]);
    return t;
}

// Noise 3: a short loop of dark, rumbling noise; its repetition gives a grainy hum.
Table noise3()
{
    const int length = kLongTableLengths[kLongNoise3];
    Random r (0x7015e3);
    Table t (static_cast<size_t> (length));
    for (auto& v : t)
        v = r.bipolar();
    filterLooped (t, OnePole { 0.85 });
    filterLooped (t, BandPass { 0.02, 0.9 });
    removeMean (t);
    // stored at a third of 0.9: the oscillator's gain of 3 brings it to 0.9
    scaleToPeak (t, kTimbrePeak / kLongTableGains[kLongNoise3]);
    return t;
}

// --- output ----------------------------------------------------------------------------------

bool writeTable (const std::string& folder, const char* name, const Table& t)
{
    const std::string path = folder + "/" + name;
    std::FILE* file = std::fopen (path.c_str(), "wb");
    if (file == nullptr)
    {
        std::fprintf (stderr, "wavegen: cannot write %s\n", path.c_str());
        return false;
    }

    std::vector<unsigned char> bytes;
    bytes.reserve (t.size() * 4);
    for (double v : t)
    {
        const float f = static_cast<float> (v);
        std::uint32_t bits = 0;
        std::memcpy (&bits, &f, sizeof bits);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back (static_cast<unsigned char> ((bits >> shift) & 0xffu));
    }

    const bool ok = std::fwrite (bytes.data(), 1, bytes.size(), file) == bytes.size();
    return (std::fclose (file) == 0) && ok;
}

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: wavegen <output folder>\n");
        return 2;
    }
    const std::string folder = argv[1];

    Table tables[kTableCount];
    tables[kTableTriangle] = triangle();
    tables[kTableSquare] = pulse (kTablePoints / 2);
    tables[kTablePulse25] = pulse (kTablePoints / 4);
    tables[kTablePulse12] = pulse (kTablePoints / 8);
    tables[kTableSaw] = saw();
    tables[kTableSine] = sine();
    tables[kTableVoice] = voice();
    tables[kTableEPiano] = ePiano();
    tables[kTableGuitar] = guitar();
    tables[kTableBell] = bell();
    tables[kTableTransistor] = transistor();
    tables[kTableDuck] = duck();
    tables[kTableMatrix] = matrix();
    tables[kTableString] = string();

    Table longTables[kLongTableCount];
    longTables[kLongNoise] = noise();
    longTables[kLongMotor] = motor();
    longTables[kLongNoise2] = noise2();
    longTables[kLongNoise3] = noise3();

    bool ok = true;
    for (int i = 0; i < kTableCount; ++i)
        ok = writeTable (folder, kTableFileNames[static_cast<size_t> (i)], tables[i]) && ok;
    for (int i = 0; i < kLongTableCount; ++i)
        ok = writeTable (folder, kLongTableFileNames[static_cast<size_t> (i)], longTables[i]) && ok;
    return ok ? 0 : 1;
}
