#pragma once

// Plain C++ helpers shared by the test hosts: block-size plans, signal checks and reporting.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace hostcheck
{
/** Block sizes to render with: one fixed size, or a seeded random mix of 1..4096 samples. */
class BlockPlan
{
public:
    /** blockSizes is a number or "random". */
    BlockPlan (const std::string& blockSizes, std::uint32_t seed = 20261217u);

    int next();
    int maximum() const { return maxBlock; }

private:
    bool random = false;
    int fixed = 512;
    int maxBlock = 512;
    std::uint32_t state;
};

struct SignalStats
{
    double rms = 0.0;
    double peak = 0.0;
    bool finite = true;
    long long samples = 0;

    void add (const float* data, int n);
    void merge (const SignalStats& other);
};

/** Collects failures; the test host exits non-zero when any check failed. */
class Report
{
public:
    void check (bool ok, const std::string& what);
    void info (const std::string& line);
    int exitCode() const;

private:
    int failures = 0;
};

/** Level (RMS in dBFS, held at kSilenceDb or above) of each of `count` successive windows of
    `window` samples from `from`; samples past the end count as silence. */
std::vector<double> windowLevels (const std::vector<float>& samples, std::size_t from, std::size_t window, std::size_t count);
constexpr double kSilenceDb = -200.0;
/** Largest difference in dB between the levels of two lists of the same length. */
double largestLevelDifference (const std::vector<double>& a, const std::vector<double>& b);
/** Levels as text, one decimal each: "-20.1 -20.0 ...". */
std::string formatLevels (const std::vector<double>& levels);

/** Formats a four-character code the way hosts show it, e.g. 'Zplg'. */
std::string fourCharCode (std::int32_t code);
} // namespace hostcheck
