/*
 * Turns a block size setting into a sequence of block lengths, gathers level statistics over audio
 * delivered in pieces, compares levels window by window in decibels, and reports check results.
 * BlockPlan, SignalStats and Report carry state from call to call, while the level functions
 * depend on their arguments alone. Failed checks add up in Report and decide the exit status.
 */
#include "hostcheck/HostChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace hostcheck
{
namespace
{
    constexpr int kLargestRandomBlock = 4096;
}

BlockPlan::BlockPlan (const std::string& blockSizes, std::uint32_t seed) : state (seed)
{
    if (blockSizes == "random")
    {
        random = true;
        maxBlock = kLargestRandomBlock;
    }
    else
    {
        // atoi gives 0 for text that is no number, so "abc", "0" and "-5" all become blocks of 1
        // sample.
        fixed = std::max (1, std::atoi (blockSizes.c_str()));
        maxBlock = fixed;
    }
}

int BlockPlan::next()
{
    if (! random)
        return fixed;

    // xorshift32: reproducible on every machine.
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // The remainder is 0 to 4095, so lengths run from 1 to maxBlock. Seed 1 makes the state
    // 270369, whose remainder 33 gives a first block of 34.
    return 1 + (int) (state % (std::uint32_t) kLargestRandomBlock);
}

void SignalStats::add (const float* data, int n)
{
    // Only the rms is stored, so the sum of squares is rebuilt from it: 0.5 over 100 samples gives
    // 25, and 100 silent samples more make it sqrt (25 / 200), about 0.354.
    double sum = rms * rms * (double) samples;
    for (int i = 0; i < n; ++i)
    {
        const double v = data[i];
        if (! std::isfinite (v))
        {
            // One NaN or infinity would spoil sum and peak for good, so it only clears the flag.
            // It still counts in samples, as if it were silent.
            finite = false;
            continue;
        }
        sum += v * v;
        peak = std::max (peak, std::abs (v));
    }
    samples += n;
    rms = samples > 0 ? std::sqrt (sum / (double) samples) : 0.0;
}

void SignalStats::merge (const SignalStats& other)
{
    const double sum = rms * rms * (double) samples + other.rms * other.rms * (double) other.samples;
    samples += other.samples;
    rms = samples > 0 ? std::sqrt (sum / (double) samples) : 0.0;
    peak = std::max (peak, other.peak);
    finite = finite && other.finite;
}

std::vector<double> windowLevels (const std::vector<float>& samples, std::size_t from, std::size_t window, std::size_t count)
{
    std::vector<double> levels;
    for (std::size_t w = 0; w < count; ++w)
    {
        double sum = 0.0;
        for (std::size_t i = from + w * window; i < from + (w + 1) * window && i < samples.size(); ++i)
            sum += (double) samples[i] * samples[i];
        // Divides by the full window even where the samples ran out, so the missing part counts as
        // silence: a window half filled with 1.0 reads about -3 dB.
        const double rms = window > 0 ? std::sqrt (sum / (double) window) : 0.0;
        levels.push_back (rms > 0.0 ? std::max (kSilenceDb, 20.0 * std::log10 (rms)) : kSilenceDb);
    }
    return levels;
}

double largestLevelDifference (const std::vector<double>& a, const std::vector<double>& b)
{
    double largest = 0.0;
    for (std::size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        largest = std::max (largest, std::abs (a[i] - b[i]));
    // Lists of different length give the negated silence floor instead of the difference over
    // their common part.
    return a.size() == b.size() ? largest : -kSilenceDb;
}

std::string formatLevels (const std::vector<double>& levels)
{
    std::string text;
    char number[32];
    for (const double level : levels)
    {
        std::snprintf (number, sizeof (number), "%s%.1f", text.empty() ? "" : " ", level);
        text += number;
    }
    return text;
}

void Report::check (bool ok, const std::string& what)
{
    std::printf ("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    // Flushed at once so the line is not lost in the buffer if the process dies in a later step.
    std::fflush (stdout);
    if (! ok)
        ++failures;
}

void Report::info (const std::string& line)
{
    std::printf ("  %s\n", line.c_str());
    std::fflush (stdout);
}

int Report::exitCode() const
{
    std::printf ("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}

std::string fourCharCode (std::int32_t code)
{
    std::string s;
    // Highest byte first: 0x61626364 becomes "abcd".
    for (int shift = 24; shift >= 0; shift -= 8)
        s += (char) ((code >> shift) & 0xff);
    return s;
}
} // namespace hostcheck
