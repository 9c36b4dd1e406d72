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
    return 1 + (int) (state % (std::uint32_t) kLargestRandomBlock);
}

void SignalStats::add (const float* data, int n)
{
    double sum = rms * rms * (double) samples;
    for (int i = 0; i < n; ++i)
    {
        const double v = data[i];
        if (! std::isfinite (v))
        {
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

void Report::check (bool ok, const std::string& what)
{
    std::printf ("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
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
    for (int shift = 24; shift >= 0; shift -= 8)
        s += (char) ((code >> shift) & 0xff);
    return s;
}
} // namespace hostcheck
