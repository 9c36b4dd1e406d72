#include "core/OrbelParameter.h"

#include "core/NumberText.h"
#include "core/Utf8.h"
#include "engine/OscillatorVoice2.h"
#include "engine/WaveNumbering.h"

#include <cmath>
#include <limits>

using Parameter = ZaplingAudioProcessor::OrbelParameter;

namespace
{
struct TableRow
{
    const char* name;
    int curveType;
    float defaultValue;
};

/** The product's parameters in index order: literal name, curve type, default. */
constexpr std::array<TableRow, Parameter::numParameters> kTable { {
    { "OscWave", 0, 0.04f },     { "OscFineTune", 0, 0.5f },  { "OscTune", 0, 0.5f },
    { "OscVol", 1, 1.0f },       { "SubOscVol", 1, 0.0f },    { "Attack", 1, 0.01f },
    { "Decay", 1, 0.0f },        { "Sustain", 1, 1.0f },      { "Release", 1, 0.01f },
    { "Cutoff", 0, 1.0f },       { "Resonance", 0, 0.0f },    { "MonoPoly", 0, 1.0f },
    { "Glide", 0, 0.0f },        { "DelayTime", 0, 0.0f },    { "DelayFeedback", 0, 0.0f },
    { "DelayWet", 0, 0.0f },     { "DelaySync", 0, 0.5f },    { "Bits", 0, 1.0f },
    { "SampleRate", 0, 0.0f },   { "LFORate", 0, 0.0f },      { "LFOWave", 0, 0.0f },
    { "LFODest", 0, 0.0f },      { "LFOAmt", 1, 0.0f },       { "LFOSync", 0, 0.0f },
    { "Bypass", 0, 0.0f },       { "StepperRate", 0, 0.0f },  { "FilterMode", 0, 0.0f },
    { "Pitch Attack", 1, 0.0f }, { "Pitch Decay", 1, 0.0f },  { "Pitch Sustain", 1, 0.0f },
    { "Pitch Release", 1, 0.0f }, { "Pitch Amount", 1, 0.5f }, { "SubOscTune", 0, 0.15f },
} };

constexpr std::array<const char*, 11> kDivisionNames { "BAR", "1/2", "1/2T", "1/4", "1/4T", "1/8",
                                                       "1/8T", "1/16", "1/16T", "1/32", "1/32T" };
/** Division shown for an index outside the table. */
constexpr int kFallbackDivision = 5;
/** Division values read back from a division name while the LFO follows the tempo. */
constexpr std::array<float, 11> kDivisionValues { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f,
                                                  0.6f, 0.7f, 0.8f, 0.9f, 1.0f };
/** A value maps to division int(10 x). */
constexpr float kDivisionsPerUnit = 10.0f;
constexpr int kLastDivision = 10;

/** Filter cutoff sweep 20 Hz .. 20 kHz: ln 20 and ln 1000. */
constexpr float kCutoffLowHz = 20.0f;
constexpr float kCutoffHighHz = 20000.0f;
constexpr float kCutoffLogLow = 2.9957323f;
constexpr float kCutoffLogSpan = 6.907755f;
/** The cutoff text switches from "Hz" to "kHz" here. */
constexpr float kKiloHz = 1000.0f;
/** Half a step of the one-decimal cutoff text, in the unit shown. */
constexpr float kCutoffHalfStep = 0.05f;

/** LFO rate sweep: 0.01 Hz up to 50 Hz, or 2000 Hz with the extended range. */
constexpr float kLfoLowHz = 0.01f;
constexpr float kLfoHighHz = 50.0f;
constexpr float kLfoExtendedHighHz = 2000.0f;
/** ln 0.01 and ln 50 - ln 0.01: the table's inverse of the 0.01..50 Hz sweep. */
constexpr float kLfoLogLow = -4.6051702f;
constexpr float kLfoLogSpan = 8.5171928f;
/** Half a step of the two-decimal rate text, in hertz. */
constexpr float kLfoHalfStep = 0.005f;

/** Fine tune shows cents (100 per unit), coarse tune semitones (48 per unit), around the middle. */
constexpr float kFineTuneSteps = 100.0f;
constexpr float kTuneSteps = 48.0f;
constexpr float kCentre = 0.5f;
constexpr float kPercentSteps = 100.0f;
/** Bits 2..16 over 14 steps; the table's inverse uses the float nearest 1 / 14. */
constexpr float kBitsSteps = 14.0f;
constexpr int kFewestBits = 2;
constexpr float kBitsInverseStep = 0.071428575f;
/** Sample-rate reduction 1..50x over 49 steps; the table's inverse uses a float just below 1 / 49. */
constexpr float kSampleRateSteps = 49.0f;
constexpr int kSmallestReduction = 1;
constexpr float kSampleRateInverseStep = 0.020408163f;

/** Engine wave e is the number of these thresholds that the OscWave value reaches. */
constexpr std::array<double, 25> kWaveThresholds { 0.03, 0.05, 0.07, 0.09, 0.11, 0.13, 0.15, 0.17, 0.19,
                                                   0.21, 0.23, 0.25, 0.27, 0.29, 0.31, 0.33, 0.35, 0.51,
                                                   0.53, 0.55, 0.57, 0.59, 0.61, 0.63, 0.65 };
/** LFOWave bands (upper edges, inclusive) with the shape code and the list-box index of each. */
struct LfoWaveBand
{
    double upTo;
    int shape;
    int listIndex;
};
constexpr std::array<LfoWaveBand, 6> kLfoWaveBands { { { 0.2, 0, 0 },  // sine
                                                       { 0.4, 1, 1 },  // triangle
                                                       { 0.6, 2, 2 },  // ramp up
                                                       { 0.8, 3, 4 },  // square
                                                       { 0.95, 4, 5 }, // sample and hold
                                                       { 2.0, 7, 3 } } }; // ramp down

/** LFODest bands (upper edges, inclusive), their words and the list-box values that select them. */
constexpr std::array<double, 3> kLfoDestinationEdges { 0.1, 0.2, 0.3 };
constexpr std::array<const char*, 4> kLfoDestinationWords { "PITCH", "VOLUME", "CUTOFF", "DOWNSAMPLE" };
constexpr std::array<float, 4> kLfoDestinationItemValues { 0.0f, 0.15f, 0.25f, 0.35f };

/** SubOscTune bands (upper edges, inclusive), their texts and the list-box values that select them. */
constexpr double kSubOscTuneLowEdge = 0.1;
constexpr double kSubOscTuneMidEdge = 0.2;
constexpr std::array<int, 3> kSubOscTuneSemitones { -24, -12, 0 };
constexpr std::array<float, 3> kSubOscTuneItemValues { 0.0f, 0.15f, 0.25f };

/** Pitch Amount: 48 x - 24 semitones, so the middle is no pitch envelope. */
constexpr float kPitchAmountSpanSemitones = 48.0f;
constexpr float kPitchAmountLowestSemitones = -24.0f;
/** Sub-oscillator tune values for -24, -12 and 0 semitones, by tune state. */
constexpr std::array<float, 3> kSubOscTuneValues { 0.0f, 0.25f, 0.5f };
constexpr int kMainOscillator = VantrelOrbel::OscillatorVoice2::kMainOscillator;
constexpr int kSubOscillator = VantrelOrbel::OscillatorVoice2::kSubOscillator;

/** Delay parameter slots: time (the value times 8 s), feedback, mix. */
constexpr int kDelayTimeSlot = 0;
constexpr int kDelayFeedbackSlot = 1;
constexpr int kDelayMixSlot = 3;
/** An unsynced DelayTime x asks for (1 - x) seconds: (1 - x) / 8 of the delay's 8 s range. */
constexpr float kDelaySecondsPerTimeUnit = 0.125f;
/** Feedback above this would let the loop build up; it is held here. */
constexpr double kMaxDelayFeedback = 0.98;
/** The LFO destination that reaches the bit crusher's hold LFO (sample rate). */
constexpr int kSampleRateDestination = 3;

/** The largest number a typed value may hold: what a float holds. */
constexpr double kLargestTyped = (double) std::numeric_limits<float>::max();

/** Two-way switches turn on above this value. */
constexpr float kSwitchOnAbove = 0.5f;

/** Saturates instead of casting a value an int cannot hold. */
int truncate (float v) noexcept { return NumberText::truncate ((double) v); }

/** The middle of the band [low, high), or the nearer end of 0..1 outside it. */
float middle (float low, float high) noexcept { return Parameter::clampNormalised (0.5f * (low + high)); }

/** A value of the "int(steps x)" forms: the middle of the band that shows n, 1 for the top. */
float valueShowingCount (int n, float steps) noexcept
{
    if ((float) n >= steps)
        return 1.0f;
    return middle ((float) n / steps, ((float) n + 1.0f) / steps);
}

/** A value of the signed forms around the middle ("+n" above it, "n" at or below it). */
float valueShowingOffset (int n, bool above, float steps) noexcept
{
    const float half = 0.5f * steps;
    if (above)
        return (float) n >= half ? 1.0f : kCentre + ((float) juce::jmax (0, n) + 0.5f) / steps;
    if (n == 0)
        return kCentre;
    return (float) n <= -half ? 0.0f : kCentre + ((float) n - 0.5f) / steps;
}

std::optional<int> divisionIndexOf (const juce::String& text)
{
    for (size_t i = 0; i < kDivisionNames.size(); ++i)
        if (text == kDivisionNames[i])
            return (int) i;
    return std::nullopt;
}

/** The value of "on" or "off" (in any case), or nothing for another word. */
std::optional<float> valueOfSwitchWord (const juce::String& word, float on, float off)
{
    if (word.equalsIgnoreCase ("on"))
        return on;
    if (word.equalsIgnoreCase ("off"))
        return off;
    return std::nullopt;
}

/** A value of a division text: the middle of the band int(10 x) = i, 1 for the last. */
float valueShowingDivision (int i) noexcept
{
    return valueShowingCount (i, kDivisionsPerUnit);
}

/** Calls fn for every voice of the synthesiser, from the last to the first; nothing without one.
    Any thread: allocates nothing and takes no lock (the voices are all added at construction and
    never removed, and every one is an OscillatorVoice2). */
template <typename Fn>
void forEachVoice (ZaplingAudioProcessor& processor, Fn&& fn)
{
    auto* synth = processor.synth.get();
    if (synth == nullptr)
        return;

    for (int v = synth->getNumVoices(); --v >= 0;)
        if (auto* voice = static_cast<VantrelOrbel::OscillatorVoice2*> (synth->getVoiceUnlocked (v)))
            fn (*voice);
}
} // namespace

//==============================================================================
Parameter::OrbelParameter (int index, const juce::String& name, int curve, const juce::StringArray& choiceList,
                           float defaultNormalised, float start, float end, bool meta, bool isAutomatableParameter,
                           bool isDiscreteParameter, ZaplingAudioProcessor& processor)
    : OrbelParameterBase (index, name, curve, choiceList, defaultNormalised, start, end, meta,
                          isAutomatableParameter, isDiscreteParameter),
      owner (processor),
      nameIndex (indexForName (name))
{
}

Parameter::OrbelParameter (const juce::String& name, int index, ZaplingAudioProcessor& processor, int curve)
    : OrbelParameterBase (name, index, curve),
      owner (processor),
      nameIndex (indexForName (name))
{
}

std::unique_ptr<Parameter> Parameter::create (int index, ZaplingAudioProcessor& processor)
{
    jassert (index >= 0 && index < numParameters);
    const auto& row = kTable[(size_t) index];

    if (row.defaultValue == 0.0f)
        return std::make_unique<OrbelParameter> (row.name, index, processor, row.curveType);

    return std::make_unique<OrbelParameter> (index, row.name, row.curveType, juce::StringArray(),
                                             row.defaultValue, 0.0f, 1.0f, false, true,
                                             row.curveType > kLastContinuousCurve, processor);
}

juce::String Parameter::nameForIndex (int index)
{
    if (index < 0 || index >= numParameters)
        return {};
    return kTable[(size_t) index].name;
}

int Parameter::indexForName (const juce::String& name)
{
    for (size_t i = 0; i < kTable.size(); ++i)
        if (name == kTable[i].name)
            return (int) i;
    return -1;
}

//==============================================================================
juce::String Parameter::syncDivisionName (int index)
{
    if (index < 0 || index > kLastDivision)
        index = kFallbackDivision;
    return kDivisionNames[(size_t) index];
}

float Parameter::logInterpolate (float x, float a, float b) noexcept
{
    const auto logA = (float) std::log (a);
    const auto logB = (float) std::log (b);
    return (float) std::exp ((double) (logB - logA) * (double) x + (double) logA);
}

float Parameter::clampNormalised (float x) noexcept
{
    // Not a number, negative, and -0 (whose sign an envelope's division would keep) give 0.
    if (! (x > 0.0f))
        return 0.0f;
    return x > 1.0f ? 1.0f : x;
}

int Parameter::subOscTuneStateFor (float x) noexcept
{
    const auto d = (double) x;
    return d <= kSubOscTuneLowEdge ? 0 : (d <= kSubOscTuneMidEdge ? 1 : 2);
}

int Parameter::engineWaveFor (float x) noexcept
{
    const auto d = (double) x;
    int e = 0;
    for (auto threshold : kWaveThresholds)
        if (d >= threshold)
            ++e;
    return e;
}

int Parameter::displayWaveFor (int engineWave) noexcept
{
    return VantrelOrbel::WaveNumbering::engineToDisplay (engineWave);
}

std::pair<int, int> Parameter::lfoShapeAndIndexFor (float x) noexcept
{
    const auto d = (double) x;
    for (const auto& band : kLfoWaveBands)
        if (d <= band.upTo)
            return { band.shape, band.listIndex };
    return { kLfoWaveBands.back().shape, kLfoWaveBands.back().listIndex };
}

int Parameter::lfoDestinationFor (float x) noexcept
{
    const auto d = (double) x;
    int destination = 0;
    for (auto edge : kLfoDestinationEdges)
        if (d > edge)
            ++destination;
    return destination;
}

void Parameter::requestLfoRestart() noexcept
{
    owner.restartArmed = true;
    owner.restartState = 0; // the block road restarts the synced LFOs in its next block
}

bool Parameter::isSwitchOn (int switchIndex) const noexcept
{
    const auto* p = owner.parameters[(size_t) switchIndex];
    return p != nullptr && p->getValue() > kSwitchOnAbove;
}

//==============================================================================
juce::String Parameter::getText (float x, int) const
{
    return textFor (x, owner.subOscTuneState);
}

juce::String Parameter::textAfterSetting (float x) const
{
    const float v = clampNormalised (x);
    return textFor (v, subOscTuneStateFor (v));
}

juce::String Parameter::textFor (float x, int tuneState) const
{
    const auto percentWithSpaces = [x] { return " " + juce::String (truncate (kPercentSteps * x)) + "% "; };

    switch (nameIndex)
    {
        case OscFineTune:
            return (x - kCentre > 0.0f ? " +" : " ") + juce::String (truncate (kFineTuneSteps * (x - kCentre))) + "c";
        case OscTune:
            return (x - kCentre > 0.0f ? " +" : " ") + juce::String (truncate (kTuneSteps * (x - kCentre))) + "st";
        case OscVol:
        case SubOscVol:
        case Resonance:
        case Glide:
        case DelayFeedback:
        case DelayWet:
            return percentWithSpaces();
        case Cutoff:
        {
            const float hz = std::exp (kCutoffLogSpan * x + kCutoffLogLow);
            if (hz >= kKiloHz)
                return juce::String (hz / kKiloHz, 1) + "kHz";
            return juce::String (hz, 1) + "Hz";
        }
        case DelayTime:
            if (isSwitchOn (DelaySync))
                return syncDivisionName (truncate (kDivisionsPerUnit * x));
            return percentWithSpaces();
        case DelaySync:
            return x < kSwitchOnAbove ? "off" : "on";
        case Bits:
            return juce::String (truncate (kBitsSteps * x + (float) kFewestBits)) + "bits";
        case SampleRate:
            return " " + juce::String (truncate (kSampleRateSteps * x + (float) kSmallestReduction)) + "x ";
        case LFORate:
            if (isSwitchOn (LFOSync))
                return syncDivisionName (truncate (kDivisionsPerUnit * x));
            return juce::String (logInterpolate (x, kLfoLowHz, owner.lfoRangeExtended ? kLfoExtendedHighHz : kLfoHighHz), 2)
                   + "Hz";
        case LFODest:
            return kLfoDestinationWords[(size_t) lfoDestinationFor (x)];
        case Bypass:
            return x < kSwitchOnAbove ? "On" : "Off";
        case SubOscTune:
            return juce::String (kSubOscTuneSemitones[(size_t) (tuneState == 0 || tuneState == 1 ? tuneState : 2)]);
        default:
            return getGenericText (x);
    }
}

//==============================================================================
float Parameter::getTableValueForText (const juce::String& text) const
{
    // Text that starts with no number reads as 0, as the framework's reader has it.
    const auto leading = NumberText::readLeading (text);
    return tableValueFor (text, leading.has_value() ? (float) juce::jlimit (-kLargestTyped, kLargestTyped, leading->value) : 0.0f);
}

float Parameter::tableValueFor (const juce::String& text, float t) const
{
    switch (nameIndex)
    {
        case OscFineTune:
            return t / kFineTuneSteps + kCentre;
        case OscTune:
            return t / kTuneSteps + kCentre;
        case Cutoff:
            return (std::log (t) - kCutoffLogLow) / kCutoffLogSpan;
        case Bits:
            return (float) (truncate (t) - kFewestBits) * kBitsInverseStep;
        case SampleRate:
            return (t - (float) kSmallestReduction) * kSampleRateInverseStep;
        case LFORate:
            if (isSwitchOn (LFOSync))
            {
                const auto division = divisionIndexOf (text);
                return division ? kDivisionValues[(size_t) *division] : kDivisionValues[kFallbackDivision];
            }
            return (std::log (t) - kLfoLogLow) / kLfoLogSpan;
        default:
            return t / kPercentSteps;
    }
}

float Parameter::getValueForText (const juce::String& text) const
{
    // A text that is no value leaves the value as it was.
    return valueForTypedText (text).value_or (getValue());
}

std::optional<float> Parameter::valueForTypedText (const juce::String& text) const
{
    // Hosts hand their bytes over as they are: nothing is decoded before they are checked.
    if (! Utf8::isWellFormed (text))
        return std::nullopt;

    const auto word = text.trim();
    if (word.isEmpty())
        return std::nullopt;

    // The parameter's own words first ("1/8T" starts with a number).
    if (const auto fromWord = valueOfWord (word))
        return fromWord;
    if (isWordOnly())
        return std::nullopt;

    // Then a number, followed by nothing or by a unit this parameter shows ("5k" is no value).
    const auto leading = NumberText::readLeading (word);
    if (! leading.has_value() || std::abs (leading->value) > (double) kLargestTyped)
        return std::nullopt;

    if (leading->rest.isNotEmpty() && ! showsUnit (leading->rest))
        return std::nullopt;

    const auto t = (float) leading->value;

    // The table's inverse where it gives the text back; otherwise a value from the middle of the
    // band of values that show the text (texts of other forms keep the table's result).
    const float tableValue = tableValueFor (word, t);
    float v = tableValue;

    if (! textAfterSetting (tableValue).trim().equalsIgnoreCase (word))
        if (const auto shown = valueShowing (word, t))
            v = *shown;

    // Not clamped (setValue clamps); but never infinite or not a number: a hertz text of 0
    // reads as the bottom of the sweep.
    if (std::isnan (v))
        return std::nullopt;
    return std::isinf (v) ? clampNormalised (v) : v;
}

std::optional<float> Parameter::valueOfWord (const juce::String& word) const
{
    switch (nameIndex)
    {
        case DelayTime:
        case LFORate:
            if (isSwitchOn (nameIndex == DelayTime ? DelaySync : LFOSync))
                if (const auto division = divisionIndexOf (word))
                    return nameIndex == LFORate ? kDivisionValues[(size_t) *division] : valueShowingDivision (*division);
            return std::nullopt;
        case DelaySync:
            return valueOfSwitchWord (word, 1.0f, 0.0f);
        case Bypass:
            return valueOfSwitchWord (word, 0.0f, 1.0f); // "On" is the effect, not the bypass
        case LFODest:
            for (size_t i = 0; i < kLfoDestinationWords.size(); ++i)
                if (word.equalsIgnoreCase (kLfoDestinationWords[i]))
                    return kLfoDestinationItemValues[i];
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

bool Parameter::isWordOnly() const
{
    // While the LFO follows the tempo its rate is a division name; a number stands for none.
    return nameIndex == LFORate && isSwitchOn (LFOSync);
}

bool Parameter::showsUnit (const juce::String& unit) const
{
    const auto is = [&unit] (const char* u) { return unit.equalsIgnoreCase (u); };

    switch (nameIndex)
    {
        case OscFineTune:   return is ("c");
        case OscTune:       return is ("st");
        case Cutoff:        return is ("Hz") || is ("kHz");
        case Bits:          return is ("bits");
        case SampleRate:    return is ("x");
        case LFORate:       return is ("Hz");
        case OscVol:
        case SubOscVol:
        case Resonance:
        case Glide:
        case DelayTime:
        case DelayFeedback:
        case DelayWet:      return is ("%");
        default:            return curveType == kCurvePercent && is ("%");
    }
}

std::optional<float> Parameter::valueShowing (const juce::String& word, float t) const
{
    switch (nameIndex)
    {
        case OscFineTune:
            return valueShowingOffset (truncate (t), t > 0.0f || word.startsWithChar ('+'), kFineTuneSteps);
        case OscTune:
            return valueShowingOffset (truncate (t), t > 0.0f || word.startsWithChar ('+'), kTuneSteps);
        case Cutoff:
        {
            // One decimal of hertz below 1 kHz, one decimal of kilohertz from 1 kHz up.
            const bool kilo = word.containsIgnoreCase ("khz");
            const float unit = kilo ? kKiloHz : 1.0f;
            const float low = kilo ? juce::jmax (kKiloHz, unit * (t - kCutoffHalfStep)) : juce::jmax (kCutoffLowHz, t - kCutoffHalfStep);
            const float high = kilo ? juce::jmin (kCutoffHighHz, unit * (t + kCutoffHalfStep)) : juce::jmin (kKiloHz, t + kCutoffHalfStep);
            const float hz = low < high ? 0.5f * (low + high) : juce::jlimit (kCutoffLowHz, kCutoffHighHz, unit * t);
            return clampNormalised ((std::log (hz) - kCutoffLogLow) / kCutoffLogSpan);
        }
        case DelayTime:
            if (isSwitchOn (DelaySync)) // a number while synced keeps the table's reading
                return std::nullopt;
            return valueShowingCount (truncate (t), kPercentSteps);
        case DelaySync:
        case Bypass:
        case LFODest:
            return std::nullopt; // their words are read by valueOfWord; a number keeps the table's reading
        case Bits:
            return valueShowingCount (truncate (t) - kFewestBits, kBitsSteps);
        case SampleRate:
            return valueShowingCount (truncate (t) - kSmallestReduction, kSampleRateSteps);
        case LFORate:
        {
            const float top = owner.lfoRangeExtended ? kLfoExtendedHighHz : kLfoHighHz;
            const float low = juce::jmax (kLfoLowHz, t - kLfoHalfStep);
            const float high = juce::jmin (top, t + kLfoHalfStep);
            const float hz = low < high ? 0.5f * (low + high) : juce::jlimit (kLfoLowHz, top, t);
            const auto logLow = (float) std::log (kLfoLowHz);
            return clampNormalised ((std::log (hz) - logLow) / ((float) std::log (top) - logLow));
        }
        case SubOscTune:
            for (size_t i = 0; i < kSubOscTuneSemitones.size(); ++i)
                if (word.isNotEmpty() && truncate (t) == kSubOscTuneSemitones[i])
                    return kSubOscTuneItemValues[i];
            return std::nullopt;
        case OscVol:
        case SubOscVol:
        case Resonance:
        case Glide:
        case DelayFeedback:
        case DelayWet:
            return valueShowingCount (truncate (t), kPercentSteps);
        default:
            if (curveType == kCurvePercent)
                return valueShowingCount (truncate (t), kPercentSteps);
            return clampNormalised (t); // the plain number
    }
}

//==============================================================================
void Parameter::setValue (float newValue)
{
    const float x = clampNormalised (newValue);
    const float previous = value.exchange (x); // sequentially consistent
    dispatch (x, previous);
}

// Runs on the caller's thread, the audio thread included: no allocation, no text work. Hosts send
// the same value again and again (automation lanes, state loads): a value that changes nothing
// restarts, resets and retriggers nothing either. `previous` is the value this one replaced.
void Parameter::dispatch (float x, float previous)
{
    switch (nameIndex)
    {
        case OscWave:
        {
            // The same wave again leaves a voice alone: its wave lane may be playing another.
            const int wave = engineWaveFor (x);
            forEachVoice (owner, [wave] (auto& voice)
            {
                if (voice.baseWaveform[kMainOscillator].load() != wave)
                    voice.setWaveform (wave, kMainOscillator);
            });
            owner.currentWaveNumber = displayWaveFor (wave);
            break;
        }
        case OscFineTune:
            forEachVoice (owner, [x] (auto& voice) { voice.setFineTune (kMainOscillator, x); });
            break;
        case OscTune:
            forEachVoice (owner, [x] (auto& voice) { voice.setTune (kMainOscillator, x); });
            break;
        case OscVol:
            forEachVoice (owner, [x] (auto& voice) { voice.setOscillatorVolume (kMainOscillator, x); });
            break;
        case SubOscVol:
            forEachVoice (owner, [x] (auto& voice) { voice.setOscillatorVolume (kSubOscillator, x); });
            break;
        case SubOscTune:
        {
            const int state = subOscTuneStateFor (x);
            owner.subOscTuneState = state;
            const float tune = kSubOscTuneValues[(size_t) state];
            forEachVoice (owner, [tune] (auto& voice) { voice.setTune (kSubOscillator, tune); });
            break;
        }
        case Attack:
            forEachVoice (owner, [x] (auto& voice) { voice.setAttack (x); });
            break;
        case Decay:
            forEachVoice (owner, [x] (auto& voice) { voice.setDecay (x); });
            break;
        case Sustain:
            forEachVoice (owner, [x] (auto& voice) { voice.setSustain (x); });
            break;
        case Release:
            forEachVoice (owner, [x] (auto& voice) { voice.setRelease (x); });
            break;
        case PitchAttack:
            forEachVoice (owner, [x] (auto& voice) { voice.setPitchAttack (x); });
            break;
        case PitchDecay:
            forEachVoice (owner, [x] (auto& voice) { voice.setPitchDecay (x); });
            break;
        case PitchSustain:
            forEachVoice (owner, [x] (auto& voice) { voice.setPitchSustain (x); });
            break;
        case PitchRelease:
            forEachVoice (owner, [x] (auto& voice) { voice.setPitchRelease (x); });
            break;
        case PitchAmount:
        {
            const float semitones = kPitchAmountSpanSemitones * x + kPitchAmountLowestSemitones;
            forEachVoice (owner, [semitones] (auto& voice) { voice.setPitchEnvelopeAmount (semitones); });
            break;
        }
        case Cutoff:
        {
            // An unchanged cutoff does not take the filter over from a cutoff lane that is on.
            const float hz = logInterpolate (x, kCutoffLowHz, kCutoffHighHz);
            forEachVoice (owner, [hz] (auto& voice)
            {
                if (! (voice.cutoffLaneOn.load() && voice.baseCutoff.load() == hz))
                    voice.setCutoff (hz);
            });
            break;
        }
        case Resonance:
            forEachVoice (owner, [x] (auto& voice)
            {
                if (! (voice.resonanceLaneOn.load() && voice.baseResonance.load() == x))
                    voice.setResonance (x);
            });
            break;
        case FilterMode:
        {
            const int mode = x > kSwitchOnAbove ? 1 : 0;
            forEachVoice (owner, [mode] (auto& voice) { voice.setFilterMode (mode); });
            break;
        }
        case Glide:
            forEachVoice (owner, [x] (auto& voice)
            {
                if (! (voice.glideLaneOn.load() && voice.baseGlide.load() == x))
                    voice.setGlide (x);
            });
            break;
        case MonoPoly:
            if (owner.synth != nullptr)
                owner.synth->setMonoMode (x < kSwitchOnAbove); // holds the synthesiser's lock
            break;
        case DelaySync:
            if (auto* delayTime = owner.parameters[DelayTime])
                delayTime->setValue (delayTime->getValue());
            break;
        case DelayTime:
            if (isSwitchOn (DelaySync))
                owner.delayDivision = truncate (kDivisionsPerUnit * x); // the block road sets the time
            else
                owner.delay.setParameter (kDelayTimeSlot, (1.0f - x) * kDelaySecondsPerTimeUnit);
            break;
        case DelayFeedback:
            owner.delay.setParameter (kDelayFeedbackSlot, (double) x > kMaxDelayFeedback ? (float) kMaxDelayFeedback : x);
            break;
        case DelayWet:
            owner.delay.setParameter (kDelayMixSlot, x);
            break;
        case Bits:
            owner.bitCrusher.setBits (truncate (kBitsSteps * x + (float) kFewestBits));
            break;
        case SampleRate:
            owner.bitCrusher.setDownsample (x);
            break;
        case LFOSync:
            if (auto* rate = owner.parameters[LFORate])
                rate->setValue (rate->getValue());
            // Switching sync on or off restarts the synced LFOs (the rate itself did not change).
            if ((x > kSwitchOnAbove) != (previous > kSwitchOnAbove))
                requestLfoRestart();
            break;
        case LFORate:
        {
            const float hz = logInterpolate (x, kLfoLowHz, owner.lfoRangeExtended ? kLfoExtendedHighHz : kLfoHighHz);
            owner.lfoRateValue = x;
            if (! isSwitchOn (LFOSync)) // synced: the block road sets the rate from the tempo
            {
                owner.globalLfo.setRate (hz);
                owner.bitCrusher.setLfoRate (hz);
            }
            // The rate is applied again whenever asked (the LFO range may have changed); only a new
            // rate restarts the synced LFOs.
            if (x != previous)
                requestLfoRestart();
            break;
        }
        case LFOWave:
        {
            const auto [shape, listIndex] = lfoShapeAndIndexFor (x);
            owner.lfoShape = shape;
            owner.lfoWaveIndex = listIndex;
            owner.bitCrusher.setLfoWave (shape);
            break;
        }
        case LFODest:
        {
            const int destination = lfoDestinationFor (x);
            owner.lfoDestination = destination;
            owner.bitCrusher.setLfoAmount (destination == kSampleRateDestination ? owner.lfoAmount.load() : 0.0f);
            forEachVoice (owner, [destination] (auto& voice) { voice.lfoDestination = destination; });
            break;
        }
        case LFOAmt:
            owner.lfoAmount = x;
            owner.bitCrusher.setLfoAmount (owner.lfoDestination == kSampleRateDestination ? x : 0.0f);
            // The voice has no ramp of its own; 0 also makes it drop the last LFO offset of its pitch.
            forEachVoice (owner, [x] (auto& voice) { voice.setLfoAmount (x); });
            if (owner.globalLfo.getAmountTarget() != x)
                owner.globalLfo.setAmount (x); // the LFO ramps to the new amount
            break;
        case StepperRate:
            owner.stepperRateValue = x;
            break;
        case Bypass:
            owner.setBypass (x >= kSwitchOnAbove);
            break;
        default:
            break;
    }
}
