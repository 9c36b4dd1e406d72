#pragma once

// Plain C++ helpers shared by the test hosts: block-size plans, signal checks and reporting.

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

/** Formats a four-character code the way hosts show it, e.g. 'Zplg'. */
std::string fourCharCode (std::int32_t code);
} // namespace hostcheck
