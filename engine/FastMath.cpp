#include "engine/FastMath.h"

#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;
}

// Built with the library functions once, when the library loads.
const std::array<double, FastMath::kTangentPoints> FastMath::tangentTable = [] {
    std::array<double, kTangentPoints> t {};
    for (int i = 0; i < kTangentPoints; ++i)
        t[static_cast<std::size_t> (i)] = std::tan (kPi * static_cast<double> (i) / kTangentSteps);
    return t;
}();

const std::array<double, FastMath::kHighestSemitone - FastMath::kLowestSemitone> FastMath::semitoneTable = [] {
    std::array<double, kHighestSemitone - kLowestSemitone> t {};
    for (int n = kLowestSemitone; n < kHighestSemitone; ++n)
        t[static_cast<std::size_t> (n - kLowestSemitone)] = std::exp2 (static_cast<double> (n) / 12.0);
    return t;
}();

const std::array<double, FastMath::kFineSteps> FastMath::fineTable = [] {
    std::array<double, kFineSteps> t {};
    for (int j = 0; j < kFineSteps; ++j)
        t[static_cast<std::size_t> (j)] = std::exp2 (static_cast<double> (j) / (12.0 * kFineSteps));
    return t;
}();

const std::array<double, FastMath::kHighestNote + 1> FastMath::noteFrequencyTable = [] {
    std::array<double, kHighestNote + 1> t {};
    for (int n = 0; n <= kHighestNote; ++n)
        t[static_cast<std::size_t> (n)] = kReferenceHz * std::exp2 ((static_cast<double> (n) - kReferenceNote) / 12.0);
    return t;
}();

const std::array<double, FastMath::kPitchFineSteps> FastMath::pitchFineTable = [] {
    std::array<double, kPitchFineSteps> t {};
    for (int j = 0; j < kPitchFineSteps; ++j)
        t[static_cast<std::size_t> (j)] = std::exp2 (static_cast<double> (j) / (12.0 * kPitchFineSteps));
    return t;
}();
