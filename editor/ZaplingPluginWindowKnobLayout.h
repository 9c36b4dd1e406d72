#pragma once

#include "core/OrbelParameter.h"
#include "core/ZaplingAudioProcessor.h"
#include "editor/ZaplingPluginWindow.h"
#include "kit/SharedData.h"

// The main panel's knobs, shared by the window's builder and its destructor (which ends their
// drags). Private to the window's source files.

namespace
{
// Main panel, in design coordinates of the 750 x 452 window.
using Parameter = ZaplingAudioProcessor::OrbelParameter;

/** Where a knob sits and what it shows, in the order the knobs are bound. */
struct KnobPlacement
{
    orbel::OrbelKnob ZaplingPluginWindow::*knob;
    int parameter;
    int strip;
    int x, y;
};

// Knobs of a row keep the spacing of their film strips: the amplitude envelope 87 apart, the
// pitch envelope 73 then 66, the oscillator 98, the delay 93.
constexpr KnobPlacement kKnobLayout[] = {
    { &ZaplingPluginWindow::lfoRateKnob, Parameter::LFORate, SharedData::knobGreenSlot, 30, 81 },
    { &ZaplingPluginWindow::lfoAmtKnob, Parameter::LFOAmt, SharedData::knobGreenSlot, 284, 81 },
    { &ZaplingPluginWindow::attackKnob, Parameter::Attack, SharedData::knobBlueSlot, 385, 81 },
    { &ZaplingPluginWindow::decayKnob, Parameter::Decay, SharedData::knobBlueSlot, 472, 81 },
    { &ZaplingPluginWindow::sustainKnob, Parameter::Sustain, SharedData::knobBlueSlot, 559, 81 },
    { &ZaplingPluginWindow::releaseKnob, Parameter::Release, SharedData::knobBlueSlot, 646, 81 },
    { &ZaplingPluginWindow::pitchAmountKnob, Parameter::PitchAmount, SharedData::knobBlueSmallBipolarSlot, 378, 84 },
    { &ZaplingPluginWindow::pitchAttackKnob, Parameter::PitchAttack, SharedData::knobBlueSmallSlot, 451, 84 },
    { &ZaplingPluginWindow::pitchDecayKnob, Parameter::PitchDecay, SharedData::knobBlueSmallSlot, 517, 84 },
    { &ZaplingPluginWindow::pitchSustainKnob, Parameter::PitchSustain, SharedData::knobBlueSmallSlot, 583, 84 },
    { &ZaplingPluginWindow::pitchReleaseKnob, Parameter::PitchRelease, SharedData::knobBlueSmallSlot, 649, 84 },
    { &ZaplingPluginWindow::oscFineTuneKnob, Parameter::OscFineTune, SharedData::knobGreyBipolarSlot, 30, 203 },
    { &ZaplingPluginWindow::oscTuneKnob, Parameter::OscTune, SharedData::knobGreyBipolarSlot, 128, 203 },
    { &ZaplingPluginWindow::oscVolKnob, Parameter::OscVol, SharedData::knobGreySlot, 226, 203 },
    { &ZaplingPluginWindow::subOscVolKnob, Parameter::SubOscVol, SharedData::knobGreySlot, 432, 203 },
    { &ZaplingPluginWindow::glideKnob, Parameter::Glide, SharedData::knobGreySlot, 635, 203 },
    { &ZaplingPluginWindow::cutoffKnob, Parameter::Cutoff, SharedData::knobYellowSlot, 30, 337 },
    { &ZaplingPluginWindow::resonanceKnob, Parameter::Resonance, SharedData::knobYellowSlot, 128, 337 },
    { &ZaplingPluginWindow::delayTimeKnob, Parameter::DelayTime, SharedData::knobRedSlot, 242, 337 },
    { &ZaplingPluginWindow::delayFeedbackKnob, Parameter::DelayFeedback, SharedData::knobRedSlot, 335, 337 },
    { &ZaplingPluginWindow::delayWetKnob, Parameter::DelayWet, SharedData::knobRedSlot, 428, 337 },
    { &ZaplingPluginWindow::bitsKnob, Parameter::Bits, SharedData::knobYellowSlot, 537, 337 },
    { &ZaplingPluginWindow::sampleRateKnob, Parameter::SampleRate, SharedData::knobYellowSlot, 635, 337 },
};
} // namespace
