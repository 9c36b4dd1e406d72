/*
 * Fills the tables behind the inline functions of the header during static initialisation, so
 * static constructors in other source files must not rely on them.
 */
#include "engine/FastMath.h"

#include <cmath>

namespace
{
constexpr double kPi = 3.14159265358979323846;
}

// Built with the library functions once, when the library loads.
namespace
{
// 2^(j / (12 Steps)) for j = 0 .. Steps - 1: the ratios of a semitone cut into Steps parts.
template <int Steps>
std::array<double, Steps> semitoneFractions()
{
    std::array<double, Steps> t {};
    for (int j = 0; j < Steps; ++j)
        t[static_cast<std::size_t> (j)] = std::exp2 (static_cast<double> (j) / (12.0 * Steps));
    return t;
}
} // namespace

const std::array<double, FastMath::kTangentPoints> FastMath::tangentTable = [] {
    std::array<double, kTangentPoints> t {};
    // The last entry, at 255 / 512, is about 163: the grid stops one step short of the pole at
    // 0.5.
    for (int i = 0; i < kTangentPoints; ++i)
        t[static_cast<std::size_t> (i)] = std::tan (kPi * static_cast<double> (i) / kTangentSteps);
    return t;
}();

// Index 0 holds offset -256, so offset 0, with ratio 1, sits at index 256.
const std::array<double, FastMath::kHighestSemitone - FastMath::kLowestSemitone> FastMath::semitoneTable = [] {
    std::array<double, kHighestSemitone - kLowestSemitone> t {};
    for (int n = kLowestSemitone; n < kHighestSemitone; ++n)
        t[static_cast<std::size_t> (n - kLowestSemitone)] = std::exp2 (static_cast<double> (n) / 12.0);
    return t;
}();

const std::array<double, FastMath::kFineSteps> FastMath::fineTable = semitoneFractions<FastMath::kFineSteps>();

// Entry 0 keeps the index equal to the note number; note 69 gives 440 x 2^-1 = 220 Hz.
const std::array<double, FastMath::kHighestNote + 1> FastMath::noteFrequencyTable = [] {
    std::array<double, kHighestNote + 1> t {};
    for (int n = 0; n <= kHighestNote; ++n)
        t[static_cast<std::size_t> (n)] = kReferenceHz * std::exp2 ((static_cast<double> (n) - kReferenceNote) / 12.0);
    return t;
}();

const std::array<double, FastMath::kPitchFineSteps> FastMath::pitchFineTable = semitoneFractions<FastMath::kPitchFineSteps>();
