/*
 * Answers the host's questions about channel layouts and the product name, and sets the bypass
 * flag that other threads read.
 */
#include "core/OrbelProcessor.h"

OrbelProcessor::OrbelProcessor()
    : hostType ((int) juce::PluginHostType().type)
{
}

OrbelProcessor::~OrbelProcessor() = default;

bool OrbelProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    if (layouts.inputBuses.isEmpty() || layouts.outputBuses.isEmpty())
        return false;

    const auto ins = layouts.getMainInputChannels();
    const auto outs = layouts.getMainOutputChannels();
    // Mono to mono, mono to stereo and stereo to stereo pass; stereo to mono is refused.
    return (ins == 1 && outs == 1) || (ins == 1 && outs == 2) || (ins == 2 && outs == 2);
}

const juce::String OrbelProcessor::getName() const
{
    return JucePlugin_Name;
}

void OrbelProcessor::setBypass (bool on)
{
    bypassed = on;
}
