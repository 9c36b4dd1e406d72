#include "editor/ZaplingPluginWindow.h"

#include "core/OrbelParameter.h"
#include "core/ZaplingAudioProcessor.h"
#include "editor/ZaplingPluginWindowKnobLayout.h"
#include "engine/WaveNumbering.h"
#include "kit/KnobStrip.h"
#include "kit/LockLearnMenus.h"
#include "kit/OrbelKnob.h"
#include "kit/SharedData.h"

// Main panel: its builder, synchronisation, widget events, locks, MIDI learn and the randomizer.

namespace
{
// Knob film strips: 129 frames of 160 x 160 pixels, drawn at half size.
constexpr int kKnobFrames = 129;
constexpr int kPictureDivisor = 2;

// The controls' sizes in the design (their pictures are drawn at half size): a knob's frame and
// a parameter switch's face. Until the skin is there a control has no picture to take its size
// from; it takes this one, so that the captions laid out under it are those of the skin.
constexpr int kKnobSize = orbel::KnobStrip::frameSize / kPictureDivisor;
constexpr int kSwitchSize = 40 / kPictureDivisor;

constexpr int kNumPanelKnobs = (int) std::size (kKnobLayout);

// Where the builder interleaves the other controls with the knobs (indices into kKnobLayout).
constexpr int kFirstEnvelopeKnob = 2;
constexpr int kGlideKnob = 15;
constexpr int kFirstFilterKnob = 16;
constexpr int kFirstDelayKnob = 18;

/** A parameter switch: its parameter, pictures and top-left corner. */
struct ButtonPlacement
{
    orbel::OrbelButton ZaplingPluginWindow::*button;
    int parameter;
    int normalSlot, downSlot;
    int x, y;
};

constexpr ButtonPlacement kLfoSyncPlacement { &ZaplingPluginWindow::lfoSyncButton, Parameter::LFOSync,
                                              SharedData::syncOffSlot, SharedData::syncOnSlot, 24, 64 };
constexpr ButtonPlacement kMonoPolyPlacement { &ZaplingPluginWindow::monoPolyButton, Parameter::MonoPoly,
                                               SharedData::buttonOffSlot, SharedData::buttonOnSlot, 559, 254 };
constexpr ButtonPlacement kFilterModePlacement { &ZaplingPluginWindow::filterModeButton, Parameter::FilterMode,
                                                 SharedData::lowpassSlot, SharedData::highpassSlot, 25, 320 };
constexpr ButtonPlacement kDelaySyncPlacement { &ZaplingPluginWindow::delaySyncButton, Parameter::DelaySync,
                                                SharedData::syncOffSlot, SharedData::syncOnSlot, 238, 320 };
const juce::Point<int> kEnvelopeTargetSwitchPosition { 381, 64 };

const juce::Rectangle<int> kOscWaveBoxBounds { 343, 215, 64, 57 };
const juce::Rectangle<int> kLfoWaveBoxBounds { 128, 110, 36, 36 };
const juce::Rectangle<int> kLfoDestFrameBounds { 185, 118, 86, 21 };
const juce::Rectangle<int> kSubOscTuneFrameBounds { 542, 210, 55, 21 };
// The link mark starts this far right of and below the sub-oscillator volume knob.
constexpr int kLinkOffsetX = 77;
constexpr int kLinkOffsetY = 16;
constexpr int kLinkWidth = 29;
constexpr int kLinkHeight = 24;
const juce::Rectangle<int> kWaveformMonitorBounds { 340, 216, 71, 60 };
// The frame picture reaches this far left of and above the monitor.
constexpr int kWaveformFrameInsetX = 6;
constexpr int kWaveformFrameInsetY = 13;
constexpr int kWaveformFrameWidth = 82;
constexpr int kWaveformFrameHeight = 83;
const juce::Rectangle<int> kBackgroundCoverBounds { 0, 42, 750, 409 };
constexpr float kBackgroundCoverOpacity = 0.7f;
const juce::Point<int> kStepperPanelPosition { 140, 68 };

// The oscillator waves in display order with the OscWave value that selects each; the values
// follow the parameter's bands, not the display order.
struct BoxItem
{
    const char* text;
    float value;
};

constexpr BoxItem kOscWaveItems[] = {
    { "Triangle", 0.02f }, { "Square", 0.04f },  { "Pulse 25", 0.06f },   { "Pulse 12.5", 0.08f }, { "Saw", 0.10f },
    { "Sine", 0.12f },     { "Voice", 0.14f },   { "EPiano", 0.16f },     { "Guitar", 0.18f },     { "Bell", 0.20f },
    { "String", 0.34f },   { "Transistor", 0.26f }, { "Duck", 0.28f },    { "Matrix", 0.30f },     { "Motor", 0.22f },
    { "Noise", 0.24f },    { "Noise 2", 0.32f }, { "Noise 3", 0.36f },    { "Custom 1", 0.52f },   { "Custom 2", 0.54f },
    { "Custom 3", 0.56f }, { "Custom 4", 0.58f }, { "Custom 5", 0.60f },  { "Custom 6", 0.62f },   { "Custom 7", 0.64f },
    { "Custom 8", 0.66f },
};
static_assert (std::size (kOscWaveItems) == VantrelOrbel::WaveNumbering::kWaveCount, "one item per wave");
// An OscWave item above this value is a custom wave.
constexpr float kCustomWaveThreshold = 0.5f;

struct PictureItem
{
    const char* text;
    int slot;
    float value;
};

constexpr PictureItem kLfoWaveItems[] = {
    { "Sine", SharedData::lfo1Slot, 0.0f },       { "Triangle", SharedData::lfo2Slot, 0.25f },
    { "Ramp Up", SharedData::lfo6Slot, 0.45f },   { "Ramp Down", SharedData::lfo5Slot, 0.99f },
    { "Square", SharedData::lfo3Slot, 0.65f },    { "Sample & Hold", SharedData::lfo4Slot, 0.85f },
};
constexpr BoxItem kLfoDestItems[] = { { "PITCH", 0.0f }, { "VOLUME", 0.15f }, { "CUTOFF", 0.25f }, { "DOWNSAMPLE", 0.35f } };
constexpr BoxItem kSubOscTuneItems[] = { { "-24", 0.0f }, { "-12", 0.15f }, { "0", 0.25f } };

// The value boxes' text and frames.
const juce::Colour kValueBoxTextColour { 0xffc2ccd5 };
constexpr float kValueBoxFontHeight = 12.0f;
const juce::Colour kFrameFill { 0xff565656 };
const juce::Colour kFrameInnerOutline = juce::Colour (0xff3a3a3c).darker (0.35f);
const juce::Colour kFrameOuterOutline { 0xff898989 };
constexpr float kLfoDestFrameOuterAlpha = 0.47f;
constexpr float kSubOscFrameOuterAlpha = 0.77f;
constexpr int kFrameCorner = 2;

// Captions.
const juce::Colour kCaptionColour { 0xffb6c2cc };
constexpr float kCaptionHorizontalScale = 0.95f;
constexpr float kSectionTitleHeight = 15.5f;
constexpr float kKnobCaptionHeight = 13.5f;
constexpr float kSmallCaptionHeight = 11.5f;
constexpr int kCaptionHeight = 22;
constexpr int kSectionTitleRowHeight = 24;
// The standard caption under a control: 10 wider on each side, from 7 above its bottom (10 for
// the smaller pitch-envelope knobs).
constexpr int kCaptionOverhang = 10;
constexpr int kCaptionRise = 7;
constexpr int kSmallKnobCaptionRise = 10;
constexpr int kFineTuneOverhang = 15;
// The envelope-target caption sits right of its switch.
constexpr int kEnvelopeCaptionOffsetX = 17;
constexpr int kEnvelopeCaptionOffsetY = -2;
constexpr int kEnvelopeCaptionWidth = 50;
constexpr int kOscillatorTitleY = 182;
constexpr int kWaveformCaptionY = 286;

// Randomizer: knob values in hundredths, 0.00 to 0.99.
constexpr float kRandomKnobSteps = 100.0f;
// The custom-wave hint fades in and out over this long, in ms.
constexpr int kHelpBubbleFadeMs = 300;
// Sent by the preset browser's folder copy: its menu is rebuilt at once.
constexpr const char* kOldPresetsCopiedMessage = "OldPresetsCopied";

juce::Rectangle<int> captionUnder (juce::Rectangle<int> control, int rise = kCaptionRise,
                                   int overhang = kCaptionOverhang)
{
    return { control.getX() - overhang, control.getBottom() - rise, control.getWidth() + 2 * overhang, kCaptionHeight };
}

/** Empties a list box before its items are added again. */
void clearItems (orbel::ListSelector& box)
{
    box.texts.clear();
    box.values.clear();
    box.itemIds.clear();
}

float currentItemValue (const orbel::ListSelector& box)
{
    return juce::isPositiveAndBelow (box.selectedIndex, box.values.size()) ? box.values[box.selectedIndex] : 0.0f;
}
} // namespace

void ZaplingPluginWindow::initUI()
{
    auto& p = *processor;
    auto& store = *p.sharedData;
    auto parameter = [&p] (int index) -> juce::AudioProcessorParameter* { return p.parameters[(size_t) index]; };
    auto* plainLookAndFeel = p.lookAndFeel.get();

    // A second run re-binds the same controls: the lists lose what this builder put there.
    knobList.clear();
    for (auto* button : { &lfoSyncButton, &monoPolyButton, &filterModeButton, &delaySyncButton })
        parameterButtonList.removeAllInstancesOf (button);

    auto placeKnob = [&] (const KnobPlacement& placement)
    {
        auto& knob = this->*placement.knob;
        addAndMakeVisible (knob);
        // Set up with the arrow bubble; the fading bubble is chosen once every knob is bound.
        knob.popupStyle = 1;
        knob.valueLabel.setVisible (false);
        knob.ownerWindow = this;
        knob.popupDistance = 10;
        knob.popupArrowLength = 15;
        knob.addPopupsToOwner = true;
        knob.setUp (parameter (placement.parameter), store.getSkinImage (placement.strip), kKnobFrames, placement.x,
                    placement.y, juce::Slider::RotaryHorizontalVerticalDrag);
        knobList.add (&knob);
    };

    auto placeButton = [&] (const ButtonPlacement& placement)
    {
        auto& button = this->*placement.button;
        addAndMakeVisible (button);
        button.setUpParameterButton (parameter (placement.parameter), store.getSkinImage (placement.normalSlot),
                                     store.getSkinImage (placement.downSlot), placement.x, placement.y);
        parameterButtonList.add (&button);
    };

    auto setUpValueBox = [&] (orbel::ValueBox& box, orbel::RoundedBox& frame, juce::Rectangle<int> frameBounds,
                              float outerAlpha, const BoxItem* items, int numItems, int selected)
    {
        addAndMakeVisible (frame);
        frame.fillColour = kFrameFill;
        frame.innerOutlineColour = kFrameInnerOutline;
        frame.outerOutlineColour = kFrameOuterOutline.withAlpha (outerAlpha);
        frame.cornerSize = kFrameCorner;
        frame.setBounds (frameBounds);
        frame.repaint();

        addAndMakeVisible (box);
        box.addChangeListener (this);
        box.addActionListener (this);
        clearItems (box);
        box.separatorPositions.clear();
        for (int i = 0; i < numItems; ++i)
            box.addItem (items[i].text, items[i].value);
        box.lockable = true;
        box.setSelectedIndex (selected, false, true);
        box.valueLabel.setColour (juce::Label::textColourId, kValueBoxTextColour);
        box.valueLabel.setFont (juce::Font (kValueBoxFontHeight));
        box.setLookAndFeel (plainLookAndFeel);
        // One pixel further up and left than its frame, and one taller.
        box.setBounds (frameBounds.getX() - 1, frameBounds.getY() - 1, frameBounds.getWidth() + 1,
                       frameBounds.getHeight() + 1);
    };

    // 1. Oscillator-wave box: no picture of its own, the monitor drawn over it shows the wave.
    addAndMakeVisible (oscWaveBox);
    oscWaveBox.addChangeListener (this);
    oscWaveBox.addActionListener (this);
    oscWaveBox.setBounds (kOscWaveBoxBounds);
    clearItems (oscWaveBox);
    oscWaveBox.images.clear();
    for (const auto& item : kOscWaveItems)
        oscWaveBox.addItem (item.text, juce::Image(), item.value);
    oscWaveBox.lockable = true;
    oscWaveBox.randomLockable = true;
    oscWaveBox.imageHidden = true;
    oscWaveBox.imageView.setVisible (false);
    oscWaveBox.setSelectedIndex (p.currentWaveNumber.load(), false, true);
    oscWaveBox.setLookAndFeel (plainLookAndFeel);

    // 2. LFO knobs.
    placeKnob (kKnobLayout[0]);
    placeKnob (kKnobLayout[1]);

    // 3. LFO-wave box, showing the picture of its item.
    addAndMakeVisible (lfoWaveBox);
    lfoWaveBox.addChangeListener (this);
    lfoWaveBox.addActionListener (this);
    clearItems (lfoWaveBox);
    lfoWaveBox.images.clear();
    for (const auto& item : kLfoWaveItems)
        lfoWaveBox.addItem (item.text, store.getSkinImage (item.slot), item.value);
    lfoWaveBox.lockable = true;
    lfoWaveBox.setSelectedIndex (p.lfoWaveIndex.load(), false, true);
    lfoWaveBox.setLookAndFeel (plainLookAndFeel);
    lfoWaveBox.setBounds (kLfoWaveBoxBounds);

    // 4. LFO destination.
    setUpValueBox (lfoDestBox, lfoDestFrame, kLfoDestFrameBounds, kLfoDestFrameOuterAlpha, kLfoDestItems,
                   (int) std::size (kLfoDestItems), p.lfoDestination.load());

    // 5. LFO sync and the envelope-target switch.
    placeButton (kLfoSyncPlacement);
    addAndMakeVisible (envelopeTargetSwitch);
    const auto switchPicture = store.getSkinImage (SharedData::buttonOffSlot);
    envelopeTargetSwitch.setUpParameterButton (nullptr, switchPicture, switchPicture, kEnvelopeTargetSwitchPosition.x,
                                               kEnvelopeTargetSwitchPosition.y);
    envelopeTargetSwitch.removeListener (this);
    envelopeTargetSwitch.addListener (this);
    envelopeTargetSwitch.useDoubleResolutionImages();

    // 6. Envelopes, oscillator, glide, filter, delay and crusher, in layout order.
    for (int i = kFirstEnvelopeKnob; i < kGlideKnob; ++i)
        placeKnob (kKnobLayout[i]);

    setUpValueBox (subOscTuneBox, subOscTuneFrame, kSubOscTuneFrameBounds, kSubOscFrameOuterAlpha, kSubOscTuneItems,
                   (int) std::size (kSubOscTuneItems), p.subOscTuneState.load());
    subOscTuneBox.randomLockable = true;

    addAndMakeVisible (subOscLink);
    subOscLink.setBounds (subOscVolKnob.getX() + kLinkOffsetX, subOscVolKnob.getY() + kLinkOffsetY, kLinkWidth,
                          kLinkHeight);

    placeButton (kMonoPolyPlacement);
    placeKnob (kKnobLayout[kGlideKnob]);
    placeButton (kFilterModePlacement);
    for (int i = kFirstFilterKnob; i < kFirstDelayKnob; ++i)
        placeKnob (kKnobLayout[i]);
    placeButton (kDelaySyncPlacement);
    for (int i = kFirstDelayKnob; i < kNumPanelKnobs; ++i)
        placeKnob (kKnobLayout[i]);

    // 7. Waveform display and the cover behind an open panel.
    addAndMakeVisible (waveformFrame);
    waveformFrame.setImage (store.getSkinImage (SharedData::waveformBoxSlot));
    waveformFrame.setInterceptsMouseClicks (false, false);
    waveformFrame.setBounds (kWaveformMonitorBounds.getX() - kWaveformFrameInsetX,
                             kWaveformMonitorBounds.getY() - kWaveformFrameInsetY, kWaveformFrameWidth,
                             kWaveformFrameHeight);
    addAndMakeVisible (waveformMonitor);
    waveformMonitor.setInterceptsMouseClicks (false, false);
    waveformMonitor.setBounds (kWaveformMonitorBounds);

    // The oscillator-wave box lies under the display that shows its wave: its lock mark goes
    // above the display, into the top-left corner of the frame.
    addChildComponent (oscWaveBox.lockIcon);
    oscWaveBox.lockIcon.setTopLeftPosition (waveformFrame.getPosition()
                                            + juce::Point<int> (orbel::LockLearnMenus::lockIconInset,
                                                                orbel::LockLearnMenus::lockIconInset));

    addChildComponent (backgroundCover);
    const auto cover = store.getSkinImage (SharedData::backgroundCoverSlot);
    // Through the button's own picture setter: it draws at this opacity (the main panel shows
    // dimmed through the cover).
    backgroundCover.setButtonImages (cover, cover, false, kBackgroundCoverOpacity);
    backgroundCover.setBounds (kBackgroundCoverBounds);
    backgroundCover.setAlpha (1.0f);
    backgroundCover.setVisible (false);
    backgroundCover.removeListener (this);
    backgroundCover.addListener (this);

    // 8. Step-sequencer panel, hidden, holding the processor's sequence.
    addChildComponent (stepperPanel);
    stepperPanel.setBounds (kStepperPanelPosition.x, kStepperPanelPosition.y, StepperGUI::kWidth, StepperGUI::kHeight);
    stepperPanel.setLookAndFeel (plainLookAndFeel);
    stepperPanel.rateMenu.setLookAndFeel (plainLookAndFeel);
    stepperPanel.setVisible (false);
    stepperPanel.addChangeListener (this);
    stepperPanel.addActionListener (this);
    synchroniseStepperPanel();

    // 9.
    updateEnvelopeTargetLabel();

    // 10. Parameter buttons (the top bar's Bypass among them): listeners, half-size pictures and
    // their lock marks, which the buttons place in this window.
    for (auto* button : parameterButtonList)
    {
        button->removeListener (this);
        button->removeActionListener (this);
        button->addListeners (this, this);
        button->useDoubleResolutionImages();
    }
    for (const auto* placement : { &kLfoSyncPlacement, &kMonoPolyPlacement, &kFilterModePlacement, &kDelaySyncPlacement })
    {
        auto& button = this->*placement->button;
        if (button.getNormalImage().isNull())
            button.setSize (kSwitchSize, kSwitchSize);
    }

    // 11.
    applyLeftHandedMouse (p.leftHandedMouse);

    // 12. Every knob is bound: the fading value bubble under it, at half-size frames.
    for (int i = 0; i < knobList.size(); ++i)
    {
        auto& knob = *knobList[i];
        const auto& placement = kKnobLayout[i];
        knob.popupStyle = 2;
        knob.valueLabel.setVisible (false);
        knob.addPopupsToOwner = true;
        knob.ownerWindow = this;
        knob.popupDistance = 10;
        knob.popupArrowLength = -1;
        knob.removeListener (this);
        knob.removeActionListener (this);
        knob.addListener (this);
        knob.addActionListener (this);
        knob.popupPlacement = juce::BubbleComponent::below;
        knob.midiLearnable = true;
        knob.bubbleAlpha = 0.95f;
        knob.imageScaleDivisor = kPictureDivisor;
        knob.setKnobBounds (placement.x, placement.y, 0, 0, 0);
        if (knob.filmStrip.isNull())
            knob.setSize (kKnobSize, kKnobSize);

        // Above every knob (added after them all), but not always on top: an open panel covers it
        // as it covers its knob.
        addChildComponent (knob.lockIcon);
        knob.lockIcon.setBounds (placement.x + orbel::LockLearnMenus::lockIconInset,
                                 placement.y + orbel::LockLearnMenus::lockIconInset,
                                 orbel::LockLearnMenus::lockIconSize, orbel::LockLearnMenus::lockIconSize);
        knob.lockIcon.setInterceptsMouseClicks (false, false);
        knob.lockIcon.setVisible (knob.isVisible() && knob.locked);
    }

    // 13, 14. The waveform editor, and the custom waves every voice plays in it and the monitor.
    initWavePanels();

    // 15.
    startTimer (lockMarksTimerId, lockMarksDelayMs);

    // 16. Captions, made anew.
    for (auto* list : { &knobCaptions, &smallCaptions, &sectionTitles })
    {
        for (auto* caption : *list)
            removeChildComponent (caption);
        list->clear();
    }

    auto addCaption = [] (juce::OwnedArray<OrbelLabel>& list, const juce::String& text, juce::Rectangle<int> bounds)
    {
        auto* caption = list.add (std::make_unique<OrbelLabel> (text, text));
        caption->setBounds (bounds);
        return caption;
    };
    auto title = [&] (const char* text, juce::Rectangle<int> bounds) { return addCaption (sectionTitles, text, bounds); };
    auto caption = [&] (const char* text, juce::Rectangle<int> bounds) { return addCaption (knobCaptions, text, bounds); };
    const int width = getWidth();
    const auto lfoRateBottom = lfoRateKnob.getBounds();

    title ("LFO", { 14, 58, 360, kSectionTitleRowHeight });
    caption ("RATE", captionUnder (lfoRateKnob.getBounds()));
    caption ("WAVE", captionUnder (lfoRateBottom.withX (lfoWaveBox.getX()).withWidth (lfoWaveBox.getWidth())));
    caption ("DESTINATION", captionUnder (lfoRateBottom.withX (lfoDestBox.getX()).withWidth (lfoDestBox.getWidth())));
    caption ("AMOUNT", captionUnder (lfoAmtKnob.getBounds()));
    title ("ENVELOPE", { 376, 58, 360, kSectionTitleRowHeight });
    envelopeTargetCaption = addCaption (smallCaptions, {},
                                        { envelopeTargetSwitch.getX() + kEnvelopeCaptionOffsetX,
                                          envelopeTargetSwitch.getY() + kEnvelopeCaptionOffsetY, kEnvelopeCaptionWidth,
                                          kCaptionHeight });
    envelopeTargetCaption->setName ("envelopeTarget");
    {
        const char* names[] = { "ATTACK", "DECAY", "SUSTAIN", "RELEASE" };
        orbel::OrbelKnob* knobs[] = { &attackKnob, &decayKnob, &sustainKnob, &releaseKnob };
        for (size_t i = 0; i < amplitudeEnvelopeCaptions.size(); ++i)
            amplitudeEnvelopeCaptions[i] = caption (names[i], captionUnder (knobs[i]->getBounds()));
    }
    {
        const char* names[] = { "AMOUNT", "ATTACK", "DECAY", "SUSTAIN", "RELEASE" };
        orbel::OrbelKnob* knobs[] = { &pitchAmountKnob, &pitchAttackKnob, &pitchDecayKnob, &pitchSustainKnob,
                                      &pitchReleaseKnob };
        for (size_t i = 0; i < pitchEnvelopeCaptions.size(); ++i)
            pitchEnvelopeCaptions[i] = caption (names[i], captionUnder (knobs[i]->getBounds(), kSmallKnobCaptionRise));
    }
    title ("OSCILLATOR", { 0, kOscillatorTitleY, width, kSectionTitleRowHeight });
    caption ("FINE TUNE", captionUnder (oscFineTuneKnob.getBounds(), kCaptionRise, kFineTuneOverhang));
    caption ("TUNE", captionUnder (oscTuneKnob.getBounds()));
    caption ("VOLUME", captionUnder (oscVolKnob.getBounds()));
    caption ("SUB OSC", captionUnder (subOscVolKnob.getBounds()));
    caption ("GLIDE", captionUnder (glideKnob.getBounds()));
    caption ("OCT", subOscTuneBox.getBounds().translated (0, -kCaptionHeight).withHeight (kCaptionHeight));
    caption ("POLY", captionUnder (glideKnob.getBounds().withX (monoPolyButton.getX()).withWidth (monoPolyButton.getWidth())));
    waveformCaption = caption ("WAVEFORM", { 0, kWaveformCaptionY, width, kSectionTitleRowHeight });
    title ("FILTER", { 13, 315, 214, kSectionTitleRowHeight });
    caption ("CUTOFF", captionUnder (cutoffKnob.getBounds()));
    caption ("RESONANCE", captionUnder (resonanceKnob.getBounds()));
    title ("DELAY", { 229, 315, 293, kSectionTitleRowHeight });
    caption ("TIME", captionUnder (delayTimeKnob.getBounds()));
    caption ("FEEDBACK", captionUnder (delayFeedbackKnob.getBounds()));
    caption ("WET", captionUnder (delayWetKnob.getBounds()));
    title ("CRUSHER", { 521, 315, 214, kSectionTitleRowHeight });
    caption ("BITS", captionUnder (bitsKnob.getBounds()));
    caption ("DOWNSAMPLE", captionUnder (sampleRateKnob.getBounds()));

    envelopeTargetCaption->clickHandler = [safeThis = juce::Component::SafePointer<ZaplingPluginWindow> (this)]
    {
        if (safeThis != nullptr)
            safeThis->envelopeTargetSwitch.triggerClick();
    };

    auto style = [this] (juce::OwnedArray<OrbelLabel>& list, float height, juce::Justification justification)
    {
        for (auto* label : list)
        {
            addAndMakeVisible (label);
            label->setColour (juce::Label::textColourId, kCaptionColour);
            label->setFont (juce::Font (height, juce::Font::bold).withHorizontalScale (kCaptionHorizontalScale));
            label->setJustificationType (justification);
            label->setInterceptsMouseClicks (false, false);
        }
    };
    style (knobCaptions, kKnobCaptionHeight, juce::Justification::centred);
    style (smallCaptions, kSmallCaptionHeight, juce::Justification::centredLeft);
    style (sectionTitles, kSectionTitleHeight, juce::Justification::centred);
    envelopeTargetCaption->setInterceptsMouseClicks (true, false);

    // 17.
    updateEnvelopeTargetLabel();
    updateEditorButtonVisibility();
}

//==============================================================================
void ZaplingPluginWindow::synchroniseControls()
{
    auto& p = *processor;

    // 1, 2.
    synchroniseKnobsAndButtons();

    // 3-5. The list boxes drop a request for the item they already show.
    lfoWaveBox.setSelectedIndex (p.lfoWaveIndex.load(), false, false);
    lfoDestBox.setSelectedIndex (p.lfoDestination.load(), false, false);
    synchroniseWavePanels();
    subOscTuneBox.setSelectedIndex (p.subOscTuneState.load(), false, false);

    // 6. The lamp of the step that sounds (the newest playing voice), step 0 when none does. Each
    // lamp is set to its final state at once, so an unchanged step repaints nothing.
    // The processor publishes the step each block: the voices are the audio thread's. While
    // Bypass is on no voice sounds, whatever the last block left published.
    const bool voiceMaySound = ! p.bypassed.load (std::memory_order_relaxed);
    const int litStep = voiceMaySound ? p.soundingStep.load (std::memory_order_relaxed) : 0;

    for (int i = 0; i < StepperGUI::kSteps; ++i)
        stepperPanel.stepLamps[(size_t) i].setToggleState (i == litStep, juce::dontSendNotification);

    // 7. The panel's own values follow only while it is closed (the user edits them when open).
    if (! stepperPanel.isVisible())
        synchroniseStepperPanel();

    // 8.
    if (p.envelopeTarget != (rememberedEnvelopeTarget != 0))
        updateEnvelopeTargetLabel();

    // 9.
    updateEditorButtonVisibility();

    // 10. The monitor draws the wave that sounds, else the one selected.
    int wave = p.currentWaveNumber.load();
    const auto engineWave = voiceMaySound ? p.soundingWave.load (std::memory_order_relaxed) : -1;

    if (engineWave >= 0 && engineWave < VantrelOrbel::WaveNumbering::kWaveCount)
        wave = VantrelOrbel::WaveNumbering::engineToDisplay (engineWave);

    if (wave != waveformMonitor.waveNumber)
    {
        waveformMonitor.waveNumber = wave;
        waveformMonitor.updateWavePath();
    }

    // 11. Taken and lowered in one step: a binding made on the audio thread while the marks are
    // being updated raises it again for the next tick instead of being lost.
    if (p.midiLearnMap.changed.exchange (false))
        updateMidiLearnMarks();

    // 12.
    notificationsButton.setToggleState (notificationWindow.isVisible(), juce::dontSendNotification);
}

void ZaplingPluginWindow::synchroniseKnobsAndButtons()
{
    // Knobs (never one the mouse holds) and parameter switches follow their parameters.
    for (auto* knob : knobList)
    {
        if (knob->parameter == nullptr || knob->mouseHeld)
            continue;

        const auto value = (double) knob->parameter->getValue();

        if (knob->getValue() != value)
        {
            knob->setValue (value, juce::dontSendNotification);
            knob->valueLabel.setText (knob->getTextFromValue (knob->getValue()), juce::dontSendNotification);
        }
    }

    for (auto* button : parameterButtonList)
        button->updateFromParameter();
}

void ZaplingPluginWindow::synchroniseStepperPanel()
{
    auto& p = *processor;

    for (int lane = 0; lane < StepperGUI::kLanes; ++lane)
    {
        auto& laneSwitch = stepperPanel.switchOf (lane);
        const bool on = p.laneSwitches[(size_t) lane].load();

        if (laneSwitch.getToggleState() != on)
            laneSwitch.setToggleState (on, juce::dontSendNotification);
    }

    const auto rate = p.stepperRateValue.load();

    if (rate != stepperPanel.rate)
    {
        stepperPanel.rate = rate;
        stepperPanel.updateRateMenu();
    }

    for (size_t step = 0; step < (size_t) StepperGUI::kSteps; ++step)
    {
        const double values[StepperGUI::kLanes] = {
            (double) p.pitchSteps[step],     (double) p.volumeSteps[step],     (double) p.cutoffSteps[step],
            (double) p.resonanceSteps[step], (double) p.waveformSteps[step],   (double) p.sampleRateSteps[step],
            (double) p.glideSteps[step],
        };

        for (int lane = 0; lane < StepperGUI::kLanes; ++lane)
        {
            auto& slider = stepperPanel.slidersOf (lane)[step];

            if (slider.getValue() != values[lane])
                slider.setValue (values[lane], juce::dontSendNotification);
        }
    }
}

void ZaplingPluginWindow::updateEditorButtonVisibility()
{
    const bool custom = currentItemValue (oscWaveBox) > kCustomWaveThreshold
                        && juce::isPositiveAndBelow (oscWaveBox.selectedIndex, oscWaveBox.getNumItems());
    editorButton.setVisible (custom);

    if (waveformCaption != nullptr)
        waveformCaption->setVisible (! custom);
}

void ZaplingPluginWindow::updateEnvelopeTargetLabel()
{
    const bool pitch = processor->envelopeTarget;

    for (auto* knob : { &attackKnob, &decayKnob, &sustainKnob, &releaseKnob })
        knob->setVisible (! pitch);
    for (auto* caption : amplitudeEnvelopeCaptions)
        if (caption != nullptr)
            caption->setVisible (! pitch);

    for (auto* knob : { &pitchAmountKnob, &pitchAttackKnob, &pitchDecayKnob, &pitchSustainKnob, &pitchReleaseKnob })
        knob->setVisible (pitch);
    for (auto* caption : pitchEnvelopeCaptions)
        if (caption != nullptr)
            caption->setVisible (pitch);

    rememberedEnvelopeTarget = pitch ? 1 : 0;

    if (envelopeTargetCaption != nullptr)
        envelopeTargetCaption->setText (pitch ? "PITCH" : "VOLUME", juce::dontSendNotification);
}

void ZaplingPluginWindow::applyLockMarks()
{
    const auto& names = processor->lockedParameters;

    for (auto* knob : knobList)
    {
        if (knob->parameter == nullptr || ! names.contains (knob->parameter->getName (orbel::OrbelKnob::nameLength)))
            continue;

        if (knob->lockable)
        {
            knob->locked = true;
            knob->randomLocked = true;
            knob->lockIcon.setVisible (knob->isVisible() && knob->locked);
        }
        else
        {
            knob->lockIcon.setVisible (false);
        }

        if (knob->randomLockable)
            knob->randomLocked = true;
    }

    for (auto* button : parameterButtonList)
        if (button->parameter != nullptr && button->lockable
            && names.contains (button->parameter->getName (orbel::OrbelKnob::nameLength)))
            button->setLocked (true);

    for (auto [box, name] : listBoxesByName())
    {
        if (! names.contains (name))
            continue;

        if (box->lockable)
        {
            box->locked = true;
            box->lockIcon.setVisible (true);
        }

        if (box->randomLockable)
            box->randomLocked = true;
    }
}

std::array<std::pair<orbel::ListSelector*, const char*>, 4> ZaplingPluginWindow::listBoxesByName()
{
    return { { { &lfoWaveBox, "LFOWave" }, { &lfoDestBox, "LFODest" }, { &oscWaveBox, "OscWave" },
               { &subOscTuneBox, "SubOscTune" } } };
}

void ZaplingPluginWindow::sliderValueChanged (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<orbel::OrbelKnob*> (slider); knob != nullptr && knob->parameter != nullptr)
        knob->parameter->setValueNotifyingHost ((float) knob->getValue());
}

void ZaplingPluginWindow::sliderDragStarted (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<orbel::OrbelKnob*> (slider); knob != nullptr && knob->parameter != nullptr)
        knob->parameter->beginChangeGesture();
}

void ZaplingPluginWindow::sliderDragEnded (juce::Slider* slider)
{
    if (auto* knob = dynamic_cast<orbel::OrbelKnob*> (slider); knob != nullptr && knob->parameter != nullptr)
        knob->parameter->endChangeGesture();
}

void ZaplingPluginWindow::buttonClicked (juce::Button* button)
{
    auto* switchButton = dynamic_cast<orbel::OrbelButton*> (button);

    if (switchButton != nullptr && switchButton->parameter != nullptr && ! switchButton->momentary
        && parameterButtonList.contains (switchButton))
    {
        // One gesture around exactly one value.
        auto* parameter = switchButton->parameter;
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (switchButton->getToggleState() ? 1.0f : 0.0f);
        parameter->endChangeGesture();
        return;
    }

    handleNonParameterButton (button);
}

void ZaplingPluginWindow::handleNonParameterButton (juce::Button* button)
{
    if (button == &stepperToggle)
    {
        setStepperPanelOpen (stepperToggle.getToggleState());
    }
    else if (button == &backgroundCover)
    {
        stepperToggle.setToggleState (false, juce::dontSendNotification);
        setStepperPanelOpen (false);
    }
    else if (button == &randomizerButton)
    {
        randomizeParameters();
    }
    else if (button == &envelopeTargetSwitch)
    {
        processor->envelopeTarget = ! processor->envelopeTarget;
        updateEnvelopeTargetLabel();
        stateEdited();
    }
    // (the other top-bar buttons act through their own click handlers)
}

void ZaplingPluginWindow::setStepperPanelOpen (bool open)
{
    backgroundCover.setVisible (open);
    stepperPanel.setVisible (open);

    if (open)
    {
        backgroundCover.toFront (false);
        stepperPanel.toFront (false);
    }

    waveformEditor.setVisible (false);

    synchroniseStepperPanel();

    if (open)
    {
        for (auto& lamp : stepperPanel.stepLamps)
            lamp.repaint();
        for (int lane = 0; lane < StepperGUI::kLanes; ++lane)
            for (auto& slider : stepperPanel.slidersOf (lane))
                slider.repaint();
    }
}

void ZaplingPluginWindow::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    auto& p = *processor;
    auto setFromBox = [] (juce::AudioProcessorParameter* parameter, const orbel::ListSelector& box)
    {
        // A choice in a list is one change, without a gesture.
        parameter->setValueNotifyingHost (currentItemValue (box));
    };

    if (source == &lfoDestBox)
    {
        setFromBox (p.parameters[(size_t) Parameter::LFODest], lfoDestBox);
    }
    else if (source == &subOscTuneBox)
    {
        setFromBox (p.parameters[(size_t) Parameter::SubOscTune], subOscTuneBox);
    }
    else if (source == &lfoWaveBox)
    {
        setFromBox (p.parameters[(size_t) Parameter::LFOWave], lfoWaveBox);
    }
    else if (source == &oscWaveBox)
    {
        setFromBox (p.parameters[(size_t) Parameter::OscWave], oscWaveBox);
        updateEditorButtonVisibility();

        // The hint on custom waves, until the user has once opened the waveform editor.
        const bool custom = currentItemValue (oscWaveBox) > kCustomWaveThreshold;
        auto& animator = juce::Desktop::getInstance().getAnimator();

        if (! p.helpTourDone && custom)
            animator.fadeIn (&helpBubble, kHelpBubbleFadeMs);
        else if (helpBubble.getAlpha() > 0.0f)
            animator.fadeOut (&helpBubble, kHelpBubbleFadeMs);
    }
    else if (source == &presetBrowser)
    {
        loadPresetFromBrowser();
        stateEdited();
    }
    else if (source == &stepperPanel)
    {
        // The whole panel goes over in one hand-over: every step of every lane, the switches and
        // the rate, so that the audio thread never plays a half-written lane.
        p.applySequencerEdit (stepperPanel.getEdit());
        stateEdited();
    }
    else if (source == &waveformEditor)
    {
        handleWaveformEditorChange();
        stateEdited();
    }
}

void ZaplingPluginWindow::actionListenerCallback (const juce::String& message)
{
    using Menus = orbel::LockLearnMenus;

    if (message == Menus::lockParameterUpdate)
    {
        rebuildLockedParameterList();
        stateEdited();
    }
    else if (message == Menus::lockParameterAll)
    {
        setAllLocked (true);
        rebuildLockedParameterList();
        stateEdited();
    }
    else if (message == Menus::unlockParameterAll)
    {
        setAllLocked (false);
        rebuildLockedParameterList();
        stateEdited();
    }

    if (message == kOldPresetsCopiedMessage)
        presetBrowser.rebuildPresetMenu (false);

    if (message == Menus::midiLearning)
        armMidiLearn();

    if (message == Menus::midiLearnCancel)
        processor->midiLearnMap.cancel();

    if (message == Menus::removeMidiLearned)
    {
        removeLearnedControllers();
        stateEdited();
    }

    // Through the power switch, as a click on it would; nothing when it is off already.
    if (message == StepperGUI::kCloseMessage)
        stepperToggle.setToggleState (false, juce::sendNotificationSync);
}

void ZaplingPluginWindow::comboBoxChanged (juce::ComboBox*) {}

void ZaplingPluginWindow::setAllLocked (bool shouldBeLocked)
{
    for (auto* knob : knobList)
    {
        if (knob->lockable)
        {
            knob->locked = shouldBeLocked;
            knob->randomLocked = shouldBeLocked;
            knob->lockIcon.setVisible (knob->isVisible() && knob->locked);
        }

        if (knob->randomLockable)
            knob->randomLocked = shouldBeLocked;
    }

    for (auto* button : parameterButtonList)
        if (button->lockable)
            button->setLocked (shouldBeLocked);

    for (auto [box, name] : listBoxesByName())
    {
        juce::ignoreUnused (name);

        if (box->lockable)
        {
            box->locked = shouldBeLocked;
            box->lockIcon.setVisible (shouldBeLocked);
        }

        if (box->randomLockable)
            box->randomLocked = shouldBeLocked;
    }
}

void ZaplingPluginWindow::rebuildLockedParameterList()
{
    auto& names = processor->lockedParameters;
    names.clear();

    for (auto* knob : knobList)
        if (knob->parameter != nullptr && knob->locked)
            names.add (knob->parameter->getName (orbel::OrbelKnob::nameLength));

    for (auto* button : parameterButtonList)
        if (button->parameter != nullptr && button->lockable && button->locked)
            names.add (button->parameter->getName (orbel::OrbelKnob::nameLength));

    for (auto [box, name] : listBoxesByName())
        if (box->locked)
            names.add (name);

    processor->lockText = names.joinIntoString (ZaplingAudioProcessor::kLockTextSeparator);
}

void ZaplingPluginWindow::armMidiLearn()
{
    const auto& parameters = processor->getParameters();
    auto arm = [&] (juce::AudioProcessorParameter* parameter)
    {
        // The last control that is learning wins.
        processor->midiLearnMap.arm (parameters.indexOf (parameter));
    };

    for (auto* knob : knobList)
        if (knob->midiLearnState == 1)
            arm (knob->parameter);

    for (auto* button : parameterButtonList)
        if (button->midiLearnState == 1)
            arm (button->parameter);
}

void ZaplingPluginWindow::removeLearnedControllers()
{
    auto& map = processor->midiLearnMap;
    const auto& parameters = processor->getParameters();

    auto remove = [&] (juce::AudioProcessorParameter* parameter, bool& learnRemoved, int& learnedController)
    {
        if (! learnRemoved)
            return;

        if (const int index = parameters.indexOf (parameter); index >= 0)
        {
            // Unbinds both directions and rewrites the MIDI-learn file.
            map.clearBinding (index);
            map.changed.store (true, std::memory_order_relaxed);
        }

        learnRemoved = false;
        learnedController = -1;
    };

    for (auto* knob : knobList)
        remove (knob->parameter, knob->learnRemoved, knob->learnedController);

    for (auto* button : parameterButtonList)
        remove (button->parameter, button->learnRemoved, button->learnedController);
}

void ZaplingPluginWindow::updateMidiLearnMarks()
{
    const auto& parameters = processor->getParameters();
    const auto& map = processor->midiLearnMap;

    auto update = [&] (juce::AudioProcessorParameter* parameter, int& learnedController, int& midiLearnState)
    {
        const int index = parameters.indexOf (parameter);
        const int controller = index >= 0 ? map.getControllerFor (index) : MidiLearnMap::kNone;

        if (controller != learnedController)
        {
            learnedController = controller;
            midiLearnState = controller == MidiLearnMap::kNone ? 0 : 2;
        }
    };

    for (auto* knob : knobList)
    {
        if (knob->parameter == nullptr)
            continue;

        update (knob->parameter, knob->learnedController, knob->midiLearnState);
        knob->buildContextMenu();
    }

    for (auto* button : parameterButtonList)
    {
        if (button->parameter == nullptr)
            continue;

        update (button->parameter, button->learnedController, button->midiLearnState);
        button->buildContextMenu();
    }
}

void ZaplingPluginWindow::randomizeParameters()
{
    auto& p = *processor;
    p.suspendProcessing (true);
    juce::Array<orbel::OrbelKnob*> drawnKnobs;

    for (auto* knob : knobList)
    {
        if (knob->locked)
            continue;

        // Hundredths from 0.00 to 0.99.
        const auto value = std::floor (kRandomKnobSteps * random.nextFloat()) / kRandomKnobSteps;
        knob->setValue (value, juce::dontSendNotification);
        knob->valueLabel.setText (knob->getTextFromValue (knob->getValue()), juce::dontSendNotification);
        drawnKnobs.add (knob);
    }

    for (auto* button : parameterButtonList)
    {
        // Never Bypass: a random draw must not silence the instrument.
        if (button->locked || button->parameter == p.getBypassParameter())
            continue;

        button->setToggleState (random.nextBool(), juce::sendNotificationSync);
    }

    for (auto [box, name] : listBoxesByName())
    {
        juce::ignoreUnused (name);

        if (! box->locked)
            box->setSelectedIndex (random.nextInt (juce::jmax (1, box->getNumItems())), true, false);
    }

    p.suspendProcessing (false);

    // The knobs' parameters follow once processing runs again, each as one change. They are set
    // here rather than by a notification posted to the message loop: a synchronisation tick
    // that ran first would move the knob back to its old parameter value and the draw was lost.
    for (auto* knob : drawnKnobs)
        if (knob->parameter != nullptr)
            knob->parameter->setValueNotifyingHost ((float) knob->getValue());
}
