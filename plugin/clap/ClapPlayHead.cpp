/*
 * Turns the transport a CLAP host hands over into a JUCE position, and moves that position along
 * while a block is rendered in pieces. setTransport stores a converted snapshot and puts the
 * offset back to zero; setBlockOffset then says how far the next piece lies past it, and
 * getPosition adds that distance to a copy, so the snapshot stays as it was. The sample rate has
 * to be set before the transport, because the sample position is computed when the transport is
 * taken.
 */
#include "plugin/clap/ClapPlayHead.h"

#include <clap/fixedpoint.h>

#include <cmath>

void ClapPlayHead::setSampleRate (double newRate) noexcept
{
    // Zero, negative and NaN rates fail this test and leave the old rate in place, so getPosition
    // does not divide by zero.
    if (newRate > 0.0)
        sampleRate = newRate;
}

void ClapPlayHead::setTransport (const clap_event_transport_t* t) noexcept
{
    offset = 0;
    hasTransport = (t != nullptr);

    if (t == nullptr)
        return;

    PositionInfo info;
    const auto flags = t->flags;
    constexpr auto beatFactor = static_cast<double> (CLAP_BEATTIME_FACTOR);
    constexpr auto secondFactor = static_cast<double> (CLAP_SECTIME_FACTOR);

    if ((flags & CLAP_TRANSPORT_HAS_TEMPO) != 0 && std::isfinite (t->tempo) && t->tempo > 0.0)
        info.setBpm (t->tempo);

    if ((flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE) != 0 && t->tsig_num > 0 && t->tsig_denom > 0)
        info.setTimeSignature (TimeSignature { t->tsig_num, t->tsig_denom });

    if ((flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE) != 0)
    {
        info.setPpqPosition (static_cast<double> (t->song_pos_beats) / beatFactor);
        info.setPpqPositionOfLastBarStart (static_cast<double> (t->bar_start) / beatFactor);
        info.setBarCount (t->bar_number);

        if ((flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0)
            info.setLoopPoints (LoopPoints { static_cast<double> (t->loop_start_beats) / beatFactor,
                                             static_cast<double> (t->loop_end_beats) / beatFactor });
    }

    if ((flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE) != 0)
    {
        const auto seconds = static_cast<double> (t->song_pos_seconds) / secondFactor;
        info.setTimeInSeconds (seconds);
        info.setTimeInSamples (static_cast<int64_t> (std::llround (seconds * sampleRate)));
    }

    info.setIsPlaying ((flags & CLAP_TRANSPORT_IS_PLAYING) != 0);
    info.setIsRecording ((flags & CLAP_TRANSPORT_IS_RECORDING) != 0);
    info.setIsLooping ((flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE) != 0);

    base = info;
}

void ClapPlayHead::setBlockOffset (uint32_t samples) noexcept
{
    offset = samples;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ClapPlayHead::getPosition() const
{
    if (! hasTransport)
        return {};

    if (offset == 0 || ! base.getIsPlaying())
        return base;

    auto info = base;
    const auto seconds = static_cast<double> (offset) / sampleRate;

    if (auto samples = info.getTimeInSamples())
        info.setTimeInSamples (*samples + static_cast<int64_t> (offset));

    if (auto time = info.getTimeInSeconds())
        info.setTimeInSeconds (*time + seconds);

    // Beats can move on only with a tempo: at 120 bpm and 44100 Hz, 22050 samples are 0.5 s and
    // add one quarter note.
    if (auto ppq = info.getPpqPosition())
        if (auto bpm = info.getBpm())
            info.setPpqPosition (*ppq + seconds * *bpm / 60.0);

    return info;
}
