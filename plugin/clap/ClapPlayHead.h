#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <clap/events.h>

/** Presents the host transport of a CLAP process call to the processor as a play head.

    Everything here runs on the audio thread (set from the adapter's process call, read by
    the processor inside processBlock); nothing allocates or locks.
*/
class ClapPlayHead final : public juce::AudioPlayHead
{
public:
    /** Audio thread. Sets the rate used to turn seconds into samples. */
    void setSampleRate (double newRate) noexcept;

    /** Audio thread. Takes the transport of a process call or of a transport event; a null
        transport means the host gives none, and getPosition then returns nothing. */
    void setTransport (const clap_event_transport_t* transport) noexcept;

    /** Audio thread. The sample offset of the next sub-block inside the host's block; while
        the transport plays, positions are advanced by it. */
    void setBlockOffset (uint32_t samples) noexcept;

    /** Audio thread. */
    juce::Optional<PositionInfo> getPosition() const override;

private:
    PositionInfo base;
    bool hasTransport = false;
    double sampleRate = 44100.0;
    uint32_t offset = 0;
};
