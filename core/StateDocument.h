#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <memory>

/** Names, ranges and conversions of the state document: the one XML element that holds the whole
    sound state and serves as host chunk, preset file and clipboard text.

    The processor builds and applies the document (ZaplingAudioProcessor::createStateXml and
    applyStateXml, defined in StateDocument.cpp); this class holds what both directions share, so
    that every attribute has its name, range and conversion in one place.

    Every document is outside input: a reader never trusts a value. A missing attribute gives its
    default, a value that is not a finite number gives its default, and every other value is
    clamped to its range before it reaches a field or the engine. Message thread (or the host's
    state thread); nothing here runs on the audio thread. */
class StateDocument
{
public:
    /** The tag is the processor's name without spaces followed by this. */
    static constexpr const char* kTagSuffix = "_SETTINGS";

    /** Attribute names come from parameter names asked for at this length (all are shorter). */
    static constexpr int kParameterNameLength = 50;
    /** The parameter that a preset never changes. */
    static constexpr const char* kBypassAttribute = "Bypass";

    /** Lane attribute prefixes, in the order a step's lanes are written; the step number follows. */
    static constexpr int kNumLanes = 7;
    static constexpr std::array<const char*, kNumLanes> kLaneAttributes {
        "PitchSeq", "VolumeSeq", "CutoffSeq", "ResonanceSeq", "WaveformSeq", "SRateSeq", "GlideSeq"
    };
    /** Lane switch attributes, same lane order. */
    static constexpr std::array<const char*, kNumLanes> kLaneSwitchAttributes {
        "PitchSeqSwitch", "VolumeSeqSwitch", "CutoffSeqSwitch", "ResonanceSeqSwitch",
        "WaveformSeqSwitch", "SRateSeqSwitch", "GlideSeqSwitch"
    };

    static constexpr const char* kArpStepsAttribute = "ArpSteps";
    static constexpr const char* kEnvelopeSwitchAttribute = "EnvelopeSwitch";
    static constexpr const char* kVelocityAttribute = "Velocity";
    static constexpr const char* kDynamicAttribute = "Dynamic";
    static constexpr const char* kLfoRangeAttribute = "LfoRange";
    static constexpr const char* kPitchBendUpAttribute = "PitchBendUp";
    static constexpr const char* kPitchBendDownAttribute = "PitchBendDown";
    /** Custom wave attributes: this, a letter "A".."H" for the wave, the point 0..31. */
    static constexpr const char* kCustomWavePrefix = "CustomWave";

    /** Attributes only the host chunk carries, after the document's own. */
    static constexpr const char* kPresetAttribute = "Preset";
    static constexpr const char* kParameterLockAttribute = "ParameterLock";
    static constexpr const char* kRandomLockAttribute = "RandomLock";
    /** Per-parameter MIDI-learn attribute: parameter name without spaces followed by this. */
    static constexpr const char* kMidiLearnSuffix = "MidiLearn";

    //==============================================================================================
    // Ranges and defaults of the values read back. Lanes hold what the step-sequencer panel shows.
    static constexpr int kPitchStepLowest = -24;       // semitones the panel offers
    static constexpr int kPitchStepHighest = 24;
    static constexpr double kFractionLowest = 0.0;     // volume and resonance steps: fractions
    static constexpr double kFractionHighest = 1.0;
    static constexpr double kVolumeStepDefault = 1.0;
    static constexpr double kPercentLowest = 0.0;      // cutoff and glide steps: percent
    static constexpr double kPercentHighest = 100.0;
    static constexpr double kCutoffStepDefault = 100.0;
    static constexpr float kPercentPerFraction = 100.0f;
    /** Display wave numbers; any number outside 1..25 plays (and now also stays) wave 0. */
    static constexpr int kWaveLowest = 0;
    static constexpr int kWaveHighest = 25;
    /** Sample-rate hold factors 1..50; 0 is the untouched lane's value (normalised -1/49), which
        the bit crusher treats as factor 1. */
    static constexpr int kSampleRateStepLowest = 0;
    static constexpr int kSampleRateStepHighest = 50;
    static constexpr int kArpStepsLowest = 1;
    static constexpr int kArpStepsHighest = 8;
    static constexpr int kArpStepsDefault = 8;
    static constexpr int kVelocityCurveLowest = 0;     // 0 linear, 1 hard, 2 soft
    static constexpr int kVelocityCurveHighest = 2;
    static constexpr int kPitchBendLowest = 0;         // semitones
    static constexpr int kPitchBendHighest = 12;
    static constexpr int kPitchBendDefault = 2;
    static constexpr double kCustomWaveLowest = -0.75; // drawn wave points
    static constexpr double kCustomWaveHighest = 0.75;
    static constexpr int kControllerLowest = 0;        // MIDI controller numbers; -1 = none
    static constexpr int kControllerHighest = 127;
    static constexpr int kNoController = -1;

    /** Cutoff step percent t to hertz: 20 Hz x 1000^(t / 100), as e^(t / 100 x ln 1000 + ln 20). */
    static constexpr float kCutoffLogSpan = 6.907755f;
    static constexpr float kCutoffLogLow = 2.9957323f;
    /** Sample-rate step t to the bit crusher's normalised value (t - 1) / 49. */
    static constexpr float kSampleRateStepScale = 0.020408163f;

    //==============================================================================================
    /** Every value of the document, converted and checked: what the processor copies out under its
        callback lock to write a document, and what it hands over under that lock after reading
        one. Plain values only, so that filling or copying it allocates nothing. */
    static constexpr int kNumParameters = 33;
    static constexpr int kNumSteps = 8;
    static constexpr int kNumCustomWaves = 8;
    static constexpr int kCustomWavePoints = 32;

    struct Values
    {
        std::array<float, kNumParameters> parameters {};     // normalised, index order
        std::array<bool, kNumParameters> applyParameter {};  // reading: false leaves it as it is
        bool hasSequencer = true;                            // writing: lanes, switches, step count
        std::array<int, kNumSteps> pitchSteps {};            // semitones
        std::array<float, kNumSteps> volumeSteps {};         // fractions
        std::array<float, kNumSteps> cutoffPercent {};       // percent, as the panel shows
        std::array<float, kNumSteps> resonanceSteps {};      // fractions
        std::array<int, kNumSteps> waveSteps {};             // display wave numbers
        std::array<int, kNumSteps> sampleRateSteps {};       // hold factors
        std::array<float, kNumSteps> glideSteps {};          // percent, whole numbers
        std::array<bool, kNumLanes> laneSwitches {};
        int arpSteps = kArpStepsDefault;
        bool envelopeTarget = false;
        bool velocityOn = true;
        int velocityCurve = 0;
        bool lfoRangeExtended = false;
        int pitchBendUp = kPitchBendDefault;
        int pitchBendDown = kPitchBendDefault;
        bool applyCustomWaves = true;                        // reading: false leaves them as they are
        std::array<float, kNumCustomWaves * kCustomWavePoints> customWaves {}; // wave by wave
    };

    /** The parameters' attribute names, in index order. */
    using ParameterAttributes = std::array<juce::String, kNumParameters>;

    /** Reads a document (whose tag the caller has checked) into values: missing attributes give
        the defaults (the parameters' current defaults given here), every value is clamped. */
    static Values read (const juce::XmlElement& state, const ParameterAttributes& names,
                        const std::array<float, kNumParameters>& parameterDefaults);
    /** Writes values as a document with the given tag, attributes in the product's order. */
    static std::unique_ptr<juce::XmlElement> write (const Values& values, const juce::String& tag,
                                                    const ParameterAttributes& names);

    //==============================================================================================
    /** Parses a document's text (clipboard, or any text built in memory) through DocumentReader:
        null when it is refused. The root tag is for the caller to check. */
    static std::unique_ptr<juce::XmlElement> parse (const juce::String& text);
    /** Parses a host chunk written by juce::AudioProcessor::copyXmlToBinary, as getXmlFromBinary
        reads it but through DocumentReader; null when the bytes are not such a chunk, or the
        document in it is refused. */
    static std::unique_ptr<juce::XmlElement> parseChunk (const void* data, int sizeInBytes);
    /** The framework's marker at the start of a binary XML chunk. */
    static constexpr juce::uint32 kChunkMarker = 0x21324356;
    /** Bytes before the text in a chunk: the marker and the text length. */
    static constexpr int kChunkHeaderBytes = 8;

    /** "Zapling" -> "Zapling_SETTINGS". */
    static juce::String tagFor (const juce::String& processorName);
    /** An attribute name from a parameter name: every space removed. */
    static juce::String attributeNameFor (const juce::String& parameterName);
    /** "PitchSeq" + step. */
    static juce::String laneAttribute (int lane, int step);
    /** "CustomWaveA0" .. "CustomWaveH31". */
    static juce::String customWaveAttribute (int wave, int point);

    /** A decimal attribute: the default when missing or no number a double holds (malformed,
        "nan", "inf", overflowing: NumberText), else clamped to low..high. */
    static double readDecimal (const juce::XmlElement& state, const juce::String& name,
                               double defaultValue, double low, double high);
    /** An integer attribute, with the decimal reader's rules; the value is cut towards zero
        ("37.9" reads as 37). Never overflows, however long the digits. */
    static int readInteger (const juce::XmlElement& state, const juce::String& name,
                            int defaultValue, int low, int high);
    /** A 0/1 attribute: any finite value other than 0 is on; missing or not finite: the default. */
    static bool readSwitch (const juce::XmlElement& state, const juce::String& name, bool defaultValue);
    /** A MIDI controller number 0..127, or kNoController for anything else or a missing attribute. */
    static int readController (const juce::XmlElement& state, const juce::String& name);

    /** The cutoff step as a percent: a value below 1 other than 0 is a fraction (x 100); then
        clamped to 0..100. */
    static float cutoffPercentFor (double attributeValue) noexcept;
    /** The attribute value of a cutoff step percent, which cutoffPercentFor reads back as that
        percent: a percent strictly between 0 and 1 is written as its fraction (0.001 % as 1e-05),
        as written as a percent it would read back a hundred times larger at every load. */
    static double cutoffAttributeFor (float percent) noexcept;
    /** The filter frequency of a cutoff step percent. */
    static float cutoffHzForPercent (float percent) noexcept;
    /** The engine wave a wave step's display number selects: 1..25 through the display-to-engine
        map, anything else engine wave 0. */
    static int engineWaveForStep (int displayWave) noexcept;
    /** The bit crusher's normalised value of a sample-rate step. */
    static float sampleRateStepValueFor (int shown) noexcept;
};
