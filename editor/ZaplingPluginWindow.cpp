#include "editor/ZaplingPluginWindow.h"

#include "core/DesktopTrash.h"
#include "core/OrbelParameter.h"
#include "core/PresetFiles.h"
#include "core/ZaplingAudioProcessor.h"
#include "editor/ZaplingProcessorEditor.h"
#include "engine/WaveNumbering.h"
#include "kit/EmbeddedResources.h"
#include "kit/LinkLauncher.h"
#include "kit/LockLearnMenus.h"
#include "kit/OrbelKnob.h"
#include "kit/OrbelStandalonePluginHolder.h"
#include "kit/SharedData.h"

namespace
{
// Fill behind every child, seen only where no picture covers the window.
const juce::Colour kWindowColour { ZaplingProcessorEditor::backgroundColour };

// The top-bar pictures, normal then pressed, for: previous preset, next preset, save,
// delete, randomizer, notifications, options, bypass. The bypass switch shows "on" while
// the sound runs (parameter off) and "off" while it is bypassed.
constexpr const char* kTopBarPictureFiles[ZaplingPluginWindow::numTopBarImages] = {
    "prev_off_2x.png",   "prev_on_2x.png",   "next_off_2x.png", "next_on_2x.png",
    "save_off_2x.png",   "save_on_2x.png",   "delete_off_2x.png", "delete_on_2x.png",
    "random_off_2x.png", "random_on_2x.png", "bell_off_2x.png", "bell_on_2x.png",
    "more_off_2x.png",   "more_on_2x.png",   "bypass_on_2x.png", "bypass_off_2x.png",
};

// Top bar, in design coordinates of the 750 x 452 window.
constexpr const char* kLogoFile = "vantrel-logo.svg";
const juce::Rectangle<float> kLogoArea { 5.0f, 5.0f, 35.0f, 35.0f };
const juce::Rectangle<int> kProductNameBounds { 39, 0, 150, 46 };
// The logo is drawn in black; on the dark bar it and the product name are light grey.
const juce::Colour kTopBarTextColour { 0xffd2d2d2 };
// The look-and-feel draws a label of this name in the large bold face.
constexpr const char* kProductNameComponentName = "pluginName";

// The top bar's controls, in design coordinates.
const juce::Rectangle<int> kLogoButtonBounds { 0, 0, 150, 46 };
const juce::Rectangle<int> kPresetFrameBounds { 253, 9, 322, 29 };
const juce::Rectangle<int> kRightFrameBounds { 650, 9, 92, 29 };
const juce::Point<int> kPrevPresetPosition { 255, 10 };
const juce::Point<int> kNextPresetPosition { 255, 24 };
// The browser follows the arrows; save, delete and randomizer follow it, 32 apart.
constexpr int kPresetBrowserY = 10, kPresetBrowserWidth = 202, kPresetBrowserHeight = 25;
constexpr int kPresetActionsY = 10, kPresetActionsGap = 1, kPresetActionsStep = 32;
const juce::Point<int> kNotificationsPosition { 655, 13 };
const juce::Point<int> kOptionsPosition { 685, 13 };
const juce::Point<int> kBypassPosition { 715, 13 };
const juce::Point<int> kStepperTogglePosition { 202, 12 };
// The badge hangs over the bell's top right; the news panel's corner under the bell.
constexpr int kBadgeOffsetX = 12, kBadgeOffsetY = -3, kBadgeWidth = 11, kBadgeHeight = 16;
constexpr int kNewsAnchorOffsetX = 19, kNewsAnchorOffsetY = 3;

// The frames of the top bar: a dark fill, a near-black inner outline and a faint outer lip.
const juce::Colour kTopBoxFill { 0xff232323 };
const juce::Colour kTopBoxInnerOutline { 0xff0a0a0b };
const juce::Colour kTopBoxOuterOutline { juce::Colour (0xff333535).withAlpha (0.7f) };

// The links menu: the maker's pages, each with an icon drawn black and shown dark grey.
const juce::Colour kLinkIconColour { 0xff202020 };
constexpr int kMenuItemHeight = 24;
constexpr const char* kWebsiteLinkText = "www.vantrel.com";
constexpr const char* kWebsiteLink = "https://www.vantrel.com";
constexpr const char* kChatLink = "https://www.vantrel.com/chat";
constexpr const char* kPhotoLink = "https://www.vantrel.com/photos";
constexpr const char* kMicroblogLink = "https://www.vantrel.com/posts";
constexpr const char* kSocialNetworkLink = "https://www.vantrel.com/community";
constexpr const char* kVideoLink = "https://www.vantrel.com/videos";

// The EDITOR button sits under the waveform display, in place of its caption.
const juce::Rectangle<int> kEditorButtonBounds { 340, 287, 70, 20 };

// The framework names every popup-menu window so.
constexpr const char* kMenuWindowName = "menu";

juce::Image decodeEmbeddedPicture (const char* fileName)
{
    int size = 0;

    if (auto* data = orbel::EmbeddedResources::find (fileName, size))
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);

    return {};
}

//==============================================================================
// Main panel, in design coordinates of the 750 x 452 window.
using Parameter = ZaplingAudioProcessor::OrbelParameter;

// Knob film strips: 129 frames of 160 x 160 pixels, drawn at half size.
constexpr int kKnobFrames = 129;
constexpr int kPictureDivisor = 2;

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
// A click on the window hides an open value entry after this long, in ms.
constexpr int kValueEntryHideOnWindowClickMs = 100;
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

std::unique_ptr<juce::Drawable> makeDrawable (const char* fileName)
{
    int size = 0;

    if (auto* data = orbel::EmbeddedResources::find (fileName, size))
        return juce::Drawable::createFromImageData (data, (size_t) size);

    return nullptr;
}

std::unique_ptr<juce::Drawable> makeLogo()
{
    return makeDrawable (kLogoFile);
}

/** An embedded vector icon with its black recoloured. */
std::unique_ptr<juce::Drawable> makeIcon (const char* fileName, juce::Colour colour)
{
    auto icon = makeDrawable (fileName);

    if (icon != nullptr)
        icon->replaceColour (juce::Colours::black, colour);

    return icon;
}
} // namespace

//==============================================================================
ZaplingPluginWindow::OpenEditorButton::OpenEditorButton() = default;

ZaplingPluginWindow::OpenEditorButton::~OpenEditorButton()
{
    onClick = nullptr;
}

void ZaplingPluginWindow::OpenEditorButton::mouseDown (const juce::MouseEvent&)
{
    if (onClick)
        onClick();
}

void ZaplingPluginWindow::OpenEditorButton::paint (juce::Graphics& g)
{
    constexpr float corner = 4.0f;
    constexpr float outlineThickness = 1.5f;
    constexpr float textHeight = 12.5f;
    const int w = getWidth(), h = getHeight();
    const juce::Rectangle<float> box (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f);

    g.setColour (juce::Colour (0xff565656));
    g.fillRoundedRectangle (box, corner);
    g.setColour (juce::Colour (0xff1d1d1e));
    g.drawRoundedRectangle (box, corner, outlineThickness);

    g.setColour (juce::Colour (0xffb6c2cc));
    g.setFont (juce::Font (textHeight, juce::Font::bold));
    g.drawText ("EDITOR", 2, 1, w - 2, h - 2, juce::Justification::centred, true);
}

//==============================================================================
ZaplingPluginWindow::ZaplingPluginWindow (ZaplingAudioProcessor& p, ZaplingProcessorEditor& e)
{
    editorButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);

    processor = &p;
    editor = &e;

    setLookAndFeel (p.lookAndFeel.get());
    setSize (ZaplingProcessorEditor::designWidth, ZaplingProcessorEditor::designHeight + e.extraHeight);

    loadButtonImages();
    initTopBar();
    initUI();
    initKeyboardStrip();
    initMorePopupMenu();

    linksMenu.setLookAndFeel (p.lookAndFeel.get());
    optionsMenu.setLookAndFeel (p.lookAndFeel.get());

    startTimer (syncTimerId, p.guiSyncPeriodMs);

    // Hidden overlays above everything else, each covering the whole window; the loading
    // overlay is also always on top.
    for (juce::Component* overlay : { static_cast<juce::Component*> (&aboutBox),
                                      static_cast<juce::Component*> (&notificationWindow),
                                      static_cast<juce::Component*> (&loadingOverlay) })
    {
        addChildComponent (overlay);
        overlay->setBounds (0, 0, getWidth(), getHeight());
    }

    // The first window of the process finds the store without pictures: it shows its
    // loading state while they are made and builds its skin again when they are there.
    ++pendingSkinRequests;

    if (p.sharedData->prepareImages (SharedData::guardedBy (*this, [this] { graphicsUpdatedCallback(); })))
        --pendingSkinRequests;
    else
        showLoadingOverlay();
}

ZaplingPluginWindow::~ZaplingPluginWindow()
{
    setLookAndFeel (nullptr);
    optionsMenu.setLookAndFeel (nullptr);
    linksMenu.setLookAndFeel (nullptr);
    waveformEditor.setLookAndFeel (nullptr);
    waveformEditor.customSelector.setLookAndFeel (nullptr);
    for (auto [box, name] : listBoxesByName())
        box->setLookAndFeel (nullptr);
    stepperPanel.setLookAndFeel (nullptr);
    stepperPanel.rateMenu.setLookAndFeel (nullptr);
    editorButton.setLookAndFeel (nullptr);

    // A drag still under way ends its gesture now, while this window can still pass it on; then
    // the knobs stop reporting here.
    for (const auto& placement : kKnobLayout)
    {
        auto& knob = this->*placement.knob;
        knob.endDrag();
        knob.removeListener (this);
    }

    dismissOwnMenus();

    // The members go in reverse order; the timers stop with the MultiTimer base. A skin
    // completion still on its way finds the window gone and does nothing.
}

//==============================================================================
void ZaplingPluginWindow::loadButtonImages()
{
    for (size_t i = 0; i < topBarImages.size(); ++i)
        topBarImages[i] = decodeEmbeddedPicture (kTopBarPictureFiles[i]);
}

void ZaplingPluginWindow::initTopBar()
{
    // initUI refills both lists.
    knobList.clearQuick();
    parameterButtonList.clearQuick();

    // The skin's background under the whole window, taken afresh from the store.
    addAndMakeVisible (background);
    background.setImage (processor->sharedData->getSkinImage (SharedData::backgroundSlot));
    background.setBounds (0, 0, getWidth(), getHeight() - editor->extraHeight);
    background.setInterceptsMouseClicks (false, false);

    // The logo is made anew; the previous one goes.
    if (logo != nullptr)
        removeChildComponent (logo.get());

    logo = makeLogo();

    if (logo != nullptr)
    {
        addAndMakeVisible (*logo);
        logo->replaceColour (juce::Colours::black, kTopBarTextColour);
        logo->setTransformToFit (kLogoArea, juce::RectanglePlacement::centred);
    }

    addAndMakeVisible (productNameLabel);
    productNameLabel.setName (kProductNameComponentName);
    productNameLabel.setBounds (kProductNameBounds);
    productNameLabel.setJustificationType (juce::Justification::centredLeft);
    productNameLabel.setInterceptsMouseClicks (false, false);
    productNameLabel.setText (juce::String (JucePlugin_Name).toUpperCase(), juce::dontSendNotification);
    productNameLabel.setColour (juce::Label::textColourId, kTopBarTextColour);

    buildTopBarControls();

    // Hidden until the synchronisation finds a custom wave selected.
    addChildComponent (editorButton);
    editorButton.setBounds (kEditorButtonBounds);
    editorButton.setLookAndFeel (processor->productLookAndFeel.get());
    editorButton.onClick = [this] { openWaveformEditor(); };
}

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

    // 11.
    for (auto* knob : knobList)
        knob->leftHanded = p.leftHandedMouse;
    for (auto* button : parameterButtonList)
        button->leftHanded = p.leftHandedMouse;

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

        addChildComponent (knob.lockIcon);
        knob.lockIcon.setBounds (placement.x + orbel::LockLearnMenus::lockIconInset,
                                 placement.y + orbel::LockLearnMenus::lockIconInset,
                                 orbel::LockLearnMenus::lockIconSize, orbel::LockLearnMenus::lockIconSize);
        knob.lockIcon.setInterceptsMouseClicks (false, false);
        knob.lockIcon.setAlwaysOnTop (true);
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
void ZaplingPluginWindow::showLoadingOverlay()
{
    loadingOverlay.dots.clear();
    loadingOverlay.setVisible (true);
    loadingOverlay.startTimer (orbel::LoadingOverlay::dotPeriodMs);
}

void ZaplingPluginWindow::hideLoadingOverlay()
{
    loadingOverlay.stopTimer();
    loadingOverlay.setVisible (false);
}

void ZaplingPluginWindow::updateGraphics()
{
    showLoadingOverlay();
    ++pendingSkinRequests;
    processor->sharedData->startRetint (processor->brightness, processor->contrast,
                                        SharedData::guardedBy (*this, [this] { graphicsUpdatedCallback(); }));
}

void ZaplingPluginWindow::graphicsUpdatedCallback()
{
    JUCE_ASSERT_MESSAGE_THREAD

    // Every request is answered once; the overlay stays while a later one is still out.
    pendingSkinRequests = juce::jmax (0, pendingSkinRequests - 1);

    initTopBar();
    initUI();

    if (pendingSkinRequests == 0)
        hideLoadingOverlay();
}

//==============================================================================
void ZaplingPluginWindow::dismissOwnMenus()
{
    auto isOwnMenu = [this] (juce::Component& menu)
    {
        if (menu.getName() != kMenuWindowName)
            return false;

        // Menus aimed at a control are shown inside the control's parent: within the editor.
        if (isParentOf (&menu) || (editor != nullptr && editor->isParentOf (&menu)))
            return true;

        const auto* lookAndFeel = &menu.getLookAndFeel();
        return lookAndFeel == processor->lookAndFeel.get() || lookAndFeel == processor->productLookAndFeel.get();
    };

    // Only the root window of an open menu is modal; closing it closes its sub-menus.
    juce::Array<juce::Component::SafePointer<juce::Component>> menus;
    auto& modalManager = *juce::ModalComponentManager::getInstance();

    for (int i = modalManager.getNumModalComponents(); --i >= 0;)
        if (auto* component = modalManager.getModalComponent (i); component != nullptr && isOwnMenu (*component))
            menus.add (component);

    for (auto& menu : menus)
    {
        if (menu != nullptr)
        {
            // As a dismissal: the menu's callback gets 0, no item is chosen.
            menu->exitModalState (0);
            menu->setVisible (false);
        }
    }
}

//==============================================================================
void ZaplingPluginWindow::paint (juce::Graphics& g)
{
    g.fillAll (kWindowColour);
}

void ZaplingPluginWindow::mouseDown (const juce::MouseEvent&)
{
    // A click beside the controls lets an open value entry fade out.
    for (auto* knob : knobList)
        if (knob->editBubble != nullptr)
            knob->startValueEntryTimer (kValueEntryHideOnWindowClickMs);
}

void ZaplingPluginWindow::timerCallback (int timerId)
{
    if (timerId == syncTimerId)
    {
        synchroniseControls();
        return;
    }

    if (timerId == lockMarksTimerId)
    {
        applyLockMarks();
        stopTimer (lockMarksTimerId);
    }
}

//==============================================================================
// Main panel: synchronisation, widget events, locks, MIDI learn and the randomizer.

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
    // The processor publishes the step each block: the voices are the audio thread's.
    const int litStep = p.soundingStep.load (std::memory_order_relaxed);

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
    const auto engineWave = p.soundingWave.load (std::memory_order_relaxed);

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
    }
    else if (source == &stepperPanel)
    {
        // The whole panel goes over in one hand-over: every step of every lane, the switches and
        // the rate, so that the audio thread never plays a half-written lane.
        p.applySequencerEdit (stepperPanel.getEdit());
    }
    else if (source == &waveformEditor)
    {
        handleWaveformEditorChange();
    }
}

void ZaplingPluginWindow::actionListenerCallback (const juce::String& message)
{
    using Menus = orbel::LockLearnMenus;

    if (message == Menus::lockParameterUpdate)
    {
        rebuildLockedParameterList();
    }
    else if (message == Menus::lockParameterAll)
    {
        setAllLocked (true);
        rebuildLockedParameterList();
    }
    else if (message == Menus::unlockParameterAll)
    {
        setAllLocked (false);
        rebuildLockedParameterList();
    }

    if (message == kOldPresetsCopiedMessage)
        presetBrowser.rebuildPresetMenu (false);

    if (message == Menus::midiLearning)
        armMidiLearn();

    if (message == Menus::midiLearnCancel)
        processor->midiLearnMap.cancel();

    if (message == Menus::removeMidiLearned)
        removeLearnedControllers();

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

//==============================================================================
// The top bar: its controls, the links and options menus, and the preset and news actions.

namespace
{
using Parameter = ZaplingAudioProcessor::OrbelParameter;

// The options menu's brightness and contrast steps, darkest first.
struct SkinStep
{
    const char* text;
    float value;
};

constexpr SkinStep kSkinSteps[] = {
    { "-30%", -0.3f }, { "-25%", -0.25f }, { "-20%", -0.2f }, { "-15%", -0.15f }, { "-10%", -0.1f },
    { "-5%", -0.05f }, { "0%", 0.0f },     { "+5%", 0.05f },  { "+10%", 0.1f },   { "+15%", 0.15f },
    { "+20%", 0.2f },  { "+25%", 0.25f },  { "+30%", 0.3f },
};

constexpr const char* kBoostTexts[] = { "No Boost", "+3 dB", "+6 dB", "+9 dB", "+12 dB" };
constexpr int kMaxSequencerSteps = 8;
constexpr int kMaxBendSemitones = 12;
// Velocity curves as the processor numbers them, in menu order.
constexpr int kSoftCurve = 2, kLinearCurve = 0, kHardCurve = 1;

// Window sizes: the scale written, and the band of scales that ticks each item (the editor
// derives its scale from a truncated width, so 75 % reads back as 0.7493).
constexpr double kSmallScale = 0.75, kNormalScale = 1.0, kLargeScale = 1.25;
constexpr double kNormalScaleLow = 0.99, kNormalScaleHigh = 1.01;
constexpr int kSmallWidth = 562, kLargeWidth = 937;

constexpr const char* kSettingsIconFile = "settings.svg";
// The standalone program's items at the top of the options menu.
constexpr const char* kAudioMidiSettingsText = "Audio/MIDI Settings...";
constexpr const char* kMidiChannelText = "MIDI Channel";

/** Every voice of the synthesiser; none without one. */
template <typename Function>
void forEachVoice (ZaplingAudioProcessor& processor, Function&& function)
{
    if (auto* synth = processor.synth.get())
        for (int v = 0; v < synth->getNumVoices(); ++v)
            if (auto* voice = dynamic_cast<VantrelOrbel::OscillatorVoice2*> (synth->getVoiceUnlocked (v)))
                function (*voice);
}

/** An item that runs an action when chosen. */
juce::PopupMenu::Item actionItem (int& nextId, const juce::String& text, bool ticked, bool enabled,
                                  std::function<void()> action)
{
    juce::PopupMenu::Item item (text);
    item.itemID = nextId++;
    item.isTicked = ticked;
    item.isEnabled = enabled;
    item.action = std::move (action);
    return item;
}
} // namespace

orbel::OrbelButton& ZaplingPluginWindow::getTopBarButton (TopBarButton index)
{
    orbel::OrbelButton* const buttons[numTopBarButtons] = { &prevPresetButton,   &nextPresetButton,
                                                            &savePresetButton,   &deletePresetButton,
                                                            &randomizerButton,   &notificationsButton,
                                                            &optionsButton,      &bypassButton };
    return *buttons[juce::jlimit (0, (int) numTopBarButtons - 1, (int) index)];
}

void ZaplingPluginWindow::buildTopBarControls()
{
    auto setUpTopBarButton = [this] (TopBarButton index, juce::Point<int> position, const char* title,
                                     std::function<void()> onClick)
    {
        auto& button = getTopBarButton (index);
        addAndMakeVisible (button);
        button.setUp (topBarImages[(size_t) index * 2], topBarImages[(size_t) index * 2 + 1],
                      position.x, position.y, this);
        button.useDoubleResolutionImages();
        button.setTitle (title);
        button.onClick = std::move (onClick);
    };

    auto setUpFrame = [this] (orbel::OrbelTopBox& frame, juce::Rectangle<int> bounds)
    {
        addAndMakeVisible (frame);
        frame.setBounds (bounds);
        frame.fillColour = kTopBoxFill;
        frame.innerOutlineColour = kTopBoxInnerOutline;
        frame.outerOutlineColour = kTopBoxOuterOutline;
        frame.repaint();
    };

    // Over the logo and the name; without pictures it draws nothing.
    addAndMakeVisible (logoButton);
    logoButton.setBounds (kLogoButtonBounds);
    logoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoButton.onClick = [this] { showLinksMenu(); };

    setUpFrame (presetFrame, kPresetFrameBounds);

    setUpTopBarButton (prevPresetButtonIndex, kPrevPresetPosition, "Prev Preset",
                       [this] { presetBrowser.previousPreset(); });
    setUpTopBarButton (nextPresetButtonIndex, kNextPresetPosition, "Next Preset",
                       [this] { presetBrowser.nextPreset(); });

    addAndMakeVisible (presetBrowser);
    presetBrowser.setBounds (nextPresetButton.getRight(), kPresetBrowserY, kPresetBrowserWidth, kPresetBrowserHeight);
    presetBrowser.addChangeListener (this);
    presetBrowser.setPreset (processor->presetPath, false, false);
    presetBrowser.setTitle ("Preset Box");
    presetBrowser.setMenuLookAndFeel (processor->lookAndFeel.get());

    const int x0 = presetBrowser.getRight() + kPresetActionsGap;
    setUpTopBarButton (savePresetButtonIndex, { x0, kPresetActionsY }, "Save Preset", [this] { onSavePresetClicked(); });
    setUpTopBarButton (deletePresetButtonIndex, { x0 + kPresetActionsStep, kPresetActionsY }, "Delete Preset",
                       [this] { onDeletePresetClicked(); });
    // The randomizer's action belongs to the main panel's events; its click reaches
    // buttonClicked like every other top-bar button.
    setUpTopBarButton (randomizerButtonIndex, { x0 + 2 * kPresetActionsStep, kPresetActionsY }, "Randomizer", nullptr);

    setUpFrame (rightFrame, kRightFrameBounds);

    setUpTopBarButton (notificationsButtonIndex, kNotificationsPosition, "Notifications",
                       [this] { onNotificationsClicked(); });
    notificationsButton.setClickingTogglesState (true);

    addAndMakeVisible (notificationBadge);
    notificationBadge.setBounds (notificationsButton.getX() + kBadgeOffsetX, notificationsButton.getY() + kBadgeOffsetY,
                                 10, 20);
    notificationBadge.setSize (kBadgeWidth, kBadgeHeight);
    notificationBadge.count = processor->notifications.hasNewNotification() != 0 ? 1 : 0;
    notificationBadge.repaint();

    notificationWindow.setAnchorPosition (notificationsButton.getX() + kNewsAnchorOffsetX,
                                          notificationsButton.getY() + kNewsAnchorOffsetY);

    setUpTopBarButton (optionsButtonIndex, kOptionsPosition, "Options", [this] { showOptionsMenu(); });

    // Bypass: a parameter switch kept out of the locks (it always counts as locked, shows no
    // lock mark and offers no lock entries), so neither presets nor the randomizer move it.
    parameterButtonList.add (&bypassButton);
    addAndMakeVisible (bypassButton);
    bypassButton.setUpParameterButton (processor->parameters[Parameter::Bypass],
                                       topBarImages[bypassButtonIndex * 2], topBarImages[bypassButtonIndex * 2 + 1],
                                       kBypassPosition.x, kBypassPosition.y);
    bypassButton.addListener (this);
    bypassButton.lockable = false;
    bypassButton.setLocked (true);
    bypassButton.useDoubleResolutionImages();
    bypassButton.setTitle ("Bypass");
    bypassButton.leftHanded = processor->leftHandedMouse;

    buildLinksMenu();

    // The step sequencer's power switch, with the skin's pictures.
    addAndMakeVisible (stepperToggle);
    stepperToggle.setUpParameterButton (nullptr,
                                        processor->sharedData->getSkinImage (SharedData::seqPowerOffSlot),
                                        processor->sharedData->getSkinImage (SharedData::seqPowerOnSlot),
                                        kStepperTogglePosition.x, kStepperTogglePosition.y);
    stepperToggle.useDoubleResolutionImages();
    stepperToggle.addListener (this);
    stepperToggle.setClickingTogglesState (true);
    stepperToggle.leftHanded = processor->leftHandedMouse;
}

//==============================================================================
void ZaplingPluginWindow::buildLinksMenu()
{
    struct Link
    {
        const char* text;
        const char* icon;
        void (ZaplingPluginWindow::*action)();
    };

    const Link links[] = {
        { kWebsiteLinkText, kLogoFile, &ZaplingPluginWindow::onWebsiteLinkSelected },
        { "Join the chat", "link-chat.svg", &ZaplingPluginWindow::onChatLinkSelected },
        { "Photos", "link-photo.svg", &ZaplingPluginWindow::onPhotoLinkSelected },
        { "Posts", "link-microblog.svg", &ZaplingPluginWindow::onMicroblogLinkSelected },
        { "Community page", "link-social.svg", &ZaplingPluginWindow::onSocialNetworkLinkSelected },
        { "Video channel", "link-video.svg", &ZaplingPluginWindow::onVideoLinkSelected },
    };

    linksMenu.clear();
    int id = 1;

    for (const auto& link : links)
    {
        auto item = actionItem (id, link.text, false, true, [this, action = link.action] { (this->*action)(); });
        item.image = makeIcon (link.icon, kLinkIconColour);
        linksMenu.addItem (std::move (item));

        if (&link == &links[0])
            linksMenu.addSeparator();
    }
}

void ZaplingPluginWindow::showLinksMenu()
{
    linksMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&logoButton).withStandardItemHeight (kMenuItemHeight));
}

void ZaplingPluginWindow::onWebsiteLinkSelected() { orbel::LinkLauncher::openWebLink (kWebsiteLink); }
void ZaplingPluginWindow::onChatLinkSelected() { orbel::LinkLauncher::openWebLink (kChatLink); }
void ZaplingPluginWindow::onPhotoLinkSelected() { orbel::LinkLauncher::openWebLink (kPhotoLink); }
void ZaplingPluginWindow::onMicroblogLinkSelected() { orbel::LinkLauncher::openWebLink (kMicroblogLink); }
void ZaplingPluginWindow::onSocialNetworkLinkSelected() { orbel::LinkLauncher::openWebLink (kSocialNetworkLink); }
void ZaplingPluginWindow::onVideoLinkSelected() { orbel::LinkLauncher::openWebLink (kVideoLink); }

void ZaplingPluginWindow::onWebPageSelected()
{
    // The address is a maker setting; the launcher refuses anything but a plain web address.
    windowSettings.loadMakerSettings (true);
    orbel::LinkLauncher::openWebLink (windowSettings.getMakerString (orbel::PluginNotifications::webSiteKey,
                                                                     orbel::PluginNotifications::defaultWebSite));
}

//==============================================================================
void ZaplingPluginWindow::addStandaloneItems (juce::PopupMenu& menu)
{
    if (! orbel::OrbelStandalonePluginHolder::isStandalone (*processor))
        return;

    menu.addItem (kAudioMidiSettingsText, [this] { onAudioMidiSettingsSelected(); });

    juce::PopupMenu channels;
    orbel::OrbelStandalonePluginHolder::addMidiChannelItems (channels, processor->midiChannel.load(),
                                                            [p = processor] (int channel) { p->chooseMidiChannel (channel); });
    menu.addSubMenu (kMidiChannelText, channels);
    menu.addSeparator();
}

void ZaplingPluginWindow::onAudioMidiSettingsSelected()
{
    orbel::OrbelStandalonePluginHolder::showAudioSettingsDialogFor (*processor);
}

void ZaplingPluginWindow::applyLeftHandedMouse (bool leftHanded)
{
    for (auto* knob : knobList)
        if (knob != nullptr)
            knob->leftHanded = leftHanded;

    for (auto* button : parameterButtonList)
        if (button != nullptr)
            button->leftHanded = leftHanded;

    stepperToggle.leftHanded = leftHanded;
}

void ZaplingPluginWindow::initMorePopupMenu()
{
    auto& p = *processor;
    int id = 1;
    optionsMenu.clear();

    addStandaloneItems (optionsMenu);

    // Global settings: written to the product settings file at once.
    {
        juce::PopupMenu boost;

        for (int step = 0; step <= orbel::GlobalSettings::maxGainBoost; ++step)
        {
            boost.addItem (actionItem (id, kBoostTexts[step], p.gainBoost.load() == step, true, [this, step]
            {
                processor->gainBoost = step;
                processor->saveProductSettings();
            }));

            if (step == 0)
                boost.addSeparator();
        }

        juce::PopupMenu global;
        global.addSubMenu ("Volume Boost", boost);
        global.addItem (actionItem (id, "Load Custom Waves With Presets", p.updateCustomWaves, true, [this]
        {
            processor->updateCustomWaves = ! processor->updateCustomWaves;
            processor->saveProductSettings();
        }));

        optionsMenu.addSubMenu ("Global Settings", global, true,
                                makeIcon (kSettingsIconFile, findColour (juce::Label::textColourId)));
    }

    optionsMenu.addSeparator();

    // Sound settings: kept in the host's state with the next save.
    {
        juce::PopupMenu steps;

        for (int n = 1; n <= kMaxSequencerSteps; ++n)
        {
            steps.addItem (actionItem (id, juce::String (n), p.arpSteps == n, true, [this, n]
            {
                forEachVoice (*processor, [n] (auto& voice) { voice.stepCount = n; });
                processor->arpSteps = n;
            }));
        }

        optionsMenu.addSubMenu ("Sequencer Steps", steps);

        juce::PopupMenu up, down;

        for (int n = 0; n <= kMaxBendSemitones; ++n)
        {
            up.addItem (actionItem (id, juce::String (n), p.pitchBendUp == n, true, [this, n]
            {
                forEachVoice (*processor, [n] (auto& voice) { voice.bendUpRange = n; });
                processor->pitchBendUp = n;
            }));
        }

        for (int n = 0; n <= kMaxBendSemitones; ++n)
        {
            down.addItem (actionItem (id, juce::String (n), p.pitchBendDown == n, true, [this, n]
            {
                forEachVoice (*processor, [n] (auto& voice) { voice.bendDownRange = n; });
                processor->pitchBendDown = n;
            }));
        }

        juce::PopupMenu bend;
        bend.addSubMenu ("Up", up);
        bend.addSubMenu ("Down", down);
        optionsMenu.addSubMenu ("Pitch Bend Range", bend);

        juce::PopupMenu velocity;
        velocity.addItem (actionItem (id, p.velocityOn ? "Enabled" : "Disabled", p.velocityOn, true, [this]
        {
            processor->velocityOn = ! processor->velocityOn;
            const bool on = processor->velocityOn;
            forEachVoice (*processor, [on] (auto& voice) { voice.setVelocitySensitive (on); });
        }));
        velocity.addSeparator();

        const std::pair<const char*, int> curves[] = { { "Soft", kSoftCurve }, { "Linear", kLinearCurve }, { "Hard", kHardCurve } };

        for (const auto& [text, curve] : curves)
        {
            velocity.addItem (actionItem (id, text, p.velocityCurve == curve, p.velocityOn, [this, curve = curve]
            {
                processor->velocityCurve = curve;
                forEachVoice (*processor, [curve] (auto& voice) { voice.velocityCurve = curve; });
            }));
        }

        optionsMenu.addSubMenu ("Velocity", velocity);

        juce::PopupMenu lfoRange;

        for (const bool extended : { false, true })
        {
            lfoRange.addItem (actionItem (id, extended ? "Extended" : "Normal", p.lfoRangeExtended.load() == extended, true,
                                          [this, extended]
            {
                processor->lfoRangeExtended = extended;
                // The same value again makes the engine work the rate out for the new range.
                if (auto* rate = processor->parameters[Parameter::LFORate])
                    rate->setValue (rate->getValue());
            }));
        }

        optionsMenu.addSubMenu ("LFO Range", lfoRange);
    }

    optionsMenu.addSeparator();

    {
        juce::PopupMenu clipboard;
        clipboard.addItem (actionItem (id, "Copy Preset", false, true, [this] { processor->copyStateToClipboard(); }));
        clipboard.addItem (actionItem (id, "Paste Preset", false, true, [this] { processor->pasteStateFromClipboard(); }));
        optionsMenu.addSubMenu ("Preset Clipboard", clipboard);
    }

    // Two in a row show as one.
    optionsMenu.addSeparator();
    optionsMenu.addSeparator();

    // Maker-wide settings: the store is read again before each write, so that a change another
    // product of the maker saved meanwhile survives.
    using orbel::GlobalSettings;
    windowSettings.loadMakerSettings (true);
    const bool notificationsOn = windowSettings.getMakerBool (GlobalSettings::notificationsKey, true);

    optionsMenu.addItem (actionItem (id, "Show Notifications", notificationsOn, true, [this, notificationsOn]
    {
        windowSettings.loadMakerSettings (true);
        windowSettings.setMakerInt (GlobalSettings::notificationsKey, notificationsOn ? 0 : 1, false);
        windowSettings.saveMakerSettings();
    }));

    optionsMenu.addItem (actionItem (id, "Left-Handed Mouse", p.leftHandedMouse, true, [this]
    {
        windowSettings.loadMakerSettings (true);
        processor->leftHandedMouse = ! processor->leftHandedMouse;
        windowSettings.setMakerInt (GlobalSettings::leftHandedMouseKey, processor->leftHandedMouse ? 1 : 0, false);
        windowSettings.saveMakerSettings();
        applyLeftHandedMouse (processor->leftHandedMouse);
    }));

    optionsMenu.addSeparator();

    p.accelerateGui = windowSettings.getMakerBool (GlobalSettings::accelerateGuiKey, false);
    optionsMenu.addItem (actionItem (id, "Accelerate Graphics", p.accelerateGui, true, [this]
    {
        processor->accelerateGui = ! processor->accelerateGui;
        windowSettings.loadMakerSettings (true);
        windowSettings.setMakerInt (GlobalSettings::accelerateGuiKey, processor->accelerateGui ? 1 : 0, false);
        windowSettings.saveMakerSettings();
    }));

    // The skin: saved, then re-tinted behind the loading overlay.
    {
        auto skinMenu = [this, &id] (float current, float OrbelProcessor::*field)
        {
            juce::PopupMenu menu;

            for (const auto& step : kSkinSteps)
            {
                menu.addItem (actionItem (id, step.text, current == step.value, true, [this, field, value = step.value]
                {
                    processor->*field = value;
                    processor->saveProductSettings();
                    updateGraphics();
                }));
            }

            return menu;
        };

        juce::PopupMenu display;
        display.addSubMenu ("Brightness", skinMenu (p.brightness, &OrbelProcessor::brightness));
        display.addSubMenu ("Contrast", skinMenu (p.contrast, &OrbelProcessor::contrast));
        display.addSeparator();
        display.addItem (actionItem (id, "Reset", false, true, [this]
        {
            processor->brightness = 0.0f;
            processor->contrast = 0.0f;
            processor->saveProductSettings();
            updateGraphics();
        }));
        optionsMenu.addSubMenu ("Display", display);
    }

    {
        const double scale = p.windowScale;
        const bool small = scale >= ZaplingProcessorEditor::minScale && scale < kNormalScaleLow;
        const bool normal = scale >= kNormalScaleLow && scale <= kNormalScaleHigh;
        const bool large = scale > kNormalScaleHigh && scale <= ZaplingProcessorEditor::maxScale;

        auto sizeItem = [this, &id] (const char* text, bool ticked, double newScale, int width)
        {
            return actionItem (id, text, ticked, true, [this, newScale, width]
            {
                processor->windowScale = newScale;
                const int height = (int) ((ZaplingProcessorEditor::designHeight + editor->extraHeight) * newScale);
                editor->setSize (width, height);
                processor->saveProductSettings();
            });
        };

        juce::PopupMenu size;
        size.addItem (sizeItem ("75%", small, kSmallScale, kSmallWidth));
        size.addItem (sizeItem ("100%", normal, kNormalScale, ZaplingProcessorEditor::designWidth));
        size.addItem (sizeItem ("125%", large, kLargeScale, kLargeWidth));
        optionsMenu.addSubMenu ("Window Size", size);
    }

    optionsMenu.addSeparator();
    optionsMenu.addItem (actionItem (id, "Visit Web Page", false, true, [this] { onWebPageSelected(); }));
    optionsMenu.addItem (actionItem (id, "About", false, true, [this] { aboutBox.show (1); }));
}

void ZaplingPluginWindow::showOptionsMenu()
{
    initMorePopupMenu();
    optionsMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton));
}

//==============================================================================
void ZaplingPluginWindow::loadPresetFromBrowser()
{
    // The processor leaves Bypass and the locked parameters as they are. An empty path (no
    // preset to step to) only empties the preset path.
    processor->loadPresetFile (presetBrowser.getCurrentPresetPath());

    // The knobs (not one the mouse holds), switches, the stepper panel (open or not), the
    // EDITOR button and the monitor follow at once; the list boxes at the next tick.
    synchroniseKnobsAndButtons();
    synchroniseStepperPanel();
    updateEditorButtonVisibility();
    reloadCustomWaves();
}

juce::File ZaplingPluginWindow::getInitialSaveFile()
{
    const auto path = presetBrowser.getCurrentPresetPath();

    if (! path.containsIgnoreCase (factoryPresetMarker) && juce::File::isAbsolutePath (path)
        && juce::File (path).existsAsFile())
        return juce::File (path);

    const auto fileName = path.isNotEmpty() ? juce::File::createFileWithoutCheckingPath (path).getFileName() : juce::String();
    return juce::File (windowSettings.getPresetsFolder().getFullPathName() + userPresetsSubPath + fileName);
}

void ZaplingPluginWindow::onSavePresetClicked()
{
    saveDialog = std::make_unique<juce::FileChooser> (saveDialogTitle, getInitialSaveFile(),
                                                      orbel::ComboboxSubmenu::presetPattern, true, false, nullptr);

    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting;

    saveDialog->launchAsync (flags, [safe = juce::Component::SafePointer<ZaplingPluginWindow> (this)] (const juce::FileChooser& chooser)
    {
        if (auto* window = safe.getComponent())
            window->onSavePresetFileChosen (chooser.getResult());
    });
}

void ZaplingPluginWindow::onSavePresetFileChosen (const juce::File& chosen)
{
    if (chosen == juce::File())
        return; // cancelled

    // Always a preset file; and an existing file is replaced only when it is a preset of the
    // presets folder (its real path inside it), never a file elsewhere that the dialog reached.
    const auto target = chosen.getFileExtension() == PresetFiles::kExtension ? chosen
                                                                              : chosen.withFileExtension (PresetFiles::kExtension);

    if (target.exists() && ! PresetFiles::isPresetFileInside (target, windowSettings.getPresetsFolder()))
    {
        showFailure (juce::MessageBoxIconType::NoIcon, saveFailedTitle, PresetFiles::kSaveFailedMessage);
        return;
    }

    const auto path = target.getFullPathName();
    const auto error = processor->savePresetFile (path);

    if (error.isNotEmpty())
    {
        showFailure (juce::MessageBoxIconType::NoIcon, saveFailedTitle, error);
        return;
    }

    presetBrowser.setPreset (path, false, true);
    processor->presetPath = path;
}

void ZaplingPluginWindow::showFailure (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    if (failureReporter)
        failureReporter (title, message);
    else
        juce::AlertWindow::showMessageBoxAsync (icon, title, message);
}

void ZaplingPluginWindow::onDeletePresetClicked()
{
    const auto path = presetBrowser.getCurrentPresetPath();
    const auto name = juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension();

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, deleteTitle,
                                        deleteQuestion + name + "?", {}, {}, nullptr,
                                        juce::ModalCallbackFunction::create ([safe = juce::Component::SafePointer<ZaplingPluginWindow> (this), path] (int result)
                                        {
                                            if (auto* window = safe.getComponent())
                                                window->onDeletePresetConfirmed (result, path);
                                        }));
}

void ZaplingPluginWindow::onDeletePresetConfirmed (int result, const juce::String& path)
{
    if (result == 0 || path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    const juce::File file (path);

    // Nothing outside the presets folder is deleted, whatever path the browser holds (a
    // link inside the folder may point anywhere).
    if (! file.existsAsFile() || ! PresetFiles::isPresetFileInside (file, windowSettings.getPresetsFolder()))
        return;

    const auto moved = DesktopTrash::moveToTrash (file);

    if (moved.failed())
    {
        showFailure (juce::MessageBoxIconType::WarningIcon, deleteFailedTitle, moved.getErrorMessage());
        return;
    }

    presetBrowser.rebuildPresetMenu (true);
}

void ZaplingPluginWindow::onNotificationsClicked()
{
    notificationWindow.clearEntries();

    windowSettings.loadMakerSettings (true);
    const bool on = windowSettings.getMakerBool (orbel::GlobalSettings::notificationsKey, true);

    if (on)
    {
        // A copy of the feed's list, taken under its lock: the news thread may be rebuilding it.
        if (notificationWindow.addEntriesFrom (processor->notifications) == 0)
            notificationWindow.addEntry (noNewsTitle, noNewsText, "#", placeholderIdentifier);

        notificationWindow.show (1);

        notificationBadge.setSize (kBadgeWidth, kBadgeHeight);
        notificationBadge.count = 0;
        notificationBadge.repaint();
        processor->notifications.clearNewNotification();
    }
    else
    {
        notificationWindow.addEntry (newsOffTitle, newsOffText, "#", placeholderIdentifier);
        notificationWindow.show (1);
    }
}

//==============================================================================
// The on-screen keyboard strip of the standalone program.

void ZaplingPluginWindow::initKeyboardStrip()
{
    if (processor->wrapperType != juce::AudioProcessor::wrapperType_Standalone)
        return;

    const int k = processor->keyboardHeight;
    keyboardStrip = std::make_unique<orbel::OrbelMidiKeyboardComponent> (processor->keyboardState,
                                                                         juce::KeyboardComponentBase::horizontalKeyboard);
    addAndMakeVisible (*keyboardStrip);
    keyboardStrip->setBounds (0, getHeight() - k - 20, getWidth(), k);
    keyboardStrip->setKeyWidth ((float) keyboardKeyWidth);
    keyboardStrip->setScrollButtonWidth (keyboardScrollButtonWidth);
    keyboardStrip->setBlackNoteLengthProportion (keyboardBlackKeyLength);
    keyboardStrip->setLowestVisibleKey (keyboardLowestVisibleKey);

    updateKeyboardLayout();
}

void ZaplingPluginWindow::updateKeyboardLayout()
{
    if (keyboardStrip == nullptr)
        return;

    const int k = processor->keyboardHeight;
    editor->extraHeight = k < 1 ? 0 : k;
    setSize (ZaplingProcessorEditor::designWidth, ZaplingProcessorEditor::designHeight + editor->extraHeight);
    editor->resized();

    keyboardStrip->setVisible (editor->extraHeight > 0);

    if (editor->extraHeight > 0)
        keyboardStrip->setBounds (0, getHeight() - k - keyboardBottomGap, getWidth(), k);

    background.setBounds (0, 0, getWidth(), getHeight() - editor->extraHeight);
    repaint();
}

//==============================================================================
// The wave panels: the waveform editor and the custom waves it and the monitor show.

namespace
{
// The waveform editor lies centred over the main panel, this far below the middle of the window
// less the height it leaves for the top bar.
constexpr int kWaveformEditorLeaveHeight = 400;
constexpr int kWaveformEditorDrop = 38;

// The custom-wave hint lies under the EDITOR button until the editor has once been opened.
const juce::Rectangle<int> kHelpBubbleBounds { 275, 310, 200, 24 };
constexpr float kHelpBubbleFontHeight = 13.0f;
constexpr const char* kHelpBubbleText = "Click EDITOR to draw this wave";

// The editor's point bars.
const juce::Colour kPointBarColour { 0xff5db2bf };
const juce::Colour kPointThumbColour { 0xffbfd0e9 };

/** The custom wave (0 to 7) the editor shows for an oscillator wave: that wave when it is a
    custom one, else the one it showed before. */
int editorWaveFor (int oscWave, int previouslySelected) noexcept
{
    constexpr int first = WaveformEditor::kFirstCustomWaveNumber;

    if (oscWave >= first && oscWave < first + WaveformEditor::kWaveCount)
        return oscWave - first;

    return juce::jlimit (0, WaveformEditor::kWaveCount - 1, previouslySelected);
}
} // namespace

void ZaplingPluginWindow::initWavePanels()
{
    auto& p = *processor;

    // A rebuild hides the panels; the power switch shows the stepper closed with them.
    stepperToggle.setToggleState (stepperPanel.isVisible(), juce::dontSendNotification);

    addChildComponent (waveformEditor);
    waveformEditor.setVisible (false);
    waveformEditor.setBounds ((getWidth() - WaveformEditor::kWidth) / 2,
                              (getHeight() - editor->extraHeight - kWaveformEditorLeaveHeight) / 2 + kWaveformEditorDrop,
                              WaveformEditor::kWidth, WaveformEditor::kHeight);
    waveformEditor.addChangeListener (this);
    waveformEditor.addActionListener (this);
    waveformEditor.setLookAndFeel (p.productLookAndFeel.get());
    waveformEditor.customSelector.setLookAndFeel (p.lookAndFeel.get());

    for (auto& wave : waveformEditor.pointSliders)
    {
        for (auto* point : wave)
        {
            point->setColour (juce::Slider::backgroundColourId, kPointBarColour);
            point->setColour (juce::Slider::thumbColourId, kPointThumbColour);
        }
    }

    waveformEditor.oscWaveNumber = p.currentWaveNumber.load();
    waveformEditor.selectWave (editorWaveFor (waveformEditor.oscWaveNumber, waveformEditor.selectedWave));

    reloadCustomWaves();

    // The hint is faded in by a custom-wave choice; it stays as the fades leave it.
    addChildComponent (helpBubble);
    helpBubble.setBounds (kHelpBubbleBounds);
    helpBubble.text = kHelpBubbleText;
    helpBubble.font = juce::Font (kHelpBubbleFontHeight, juce::Font::bold);
}

void ZaplingPluginWindow::reloadCustomWaves()
{
    auto& p = *processor;

    // The table last handed to the voices: what every voice plays from its next block on.
    const auto table = p.synth != nullptr ? p.getCustomWaves() : VantrelOrbel::CustomWaveTable {};

    waveformEditor.customWaves = table;
    waveformEditor.refreshPoints();

    waveformMonitor.customWaves = table;
    waveformMonitor.waveNumber = p.currentWaveNumber.load();
    waveformMonitor.updateWavePath();
}

void ZaplingPluginWindow::openWaveformEditor()
{
    auto& p = *processor;

    reloadCustomWaves();
    waveformEditor.oscWaveNumber = p.currentWaveNumber.load();
    waveformEditor.selectWave (editorWaveFor (waveformEditor.oscWaveNumber, waveformEditor.selectedWave));

    backgroundCover.setVisible (true);
    waveformEditor.setVisible (true);
    backgroundCover.toFront (false);
    waveformEditor.toFront (false);
    stepperPanel.setVisible (false);
    stepperToggle.setToggleState (false, juce::dontSendNotification);

    // The hint has done its work: it goes, and it never comes back.
    if (helpBubble.isVisible() && helpBubble.getAlpha() > 0.0f)
        helpBubble.dismiss();

    p.helpTourDone = true;
    p.saveProductSettings();
}

void ZaplingPluginWindow::synchroniseWavePanels()
{
    auto& p = *processor;

    // The voices' table can change without the editor: a host state or a pasted preset.
    if (p.synth != nullptr)
    {
        const auto table = p.getCustomWaves();

        if (table != waveformMonitor.customWaves)
        {
            waveformMonitor.customWaves = table;
            waveformMonitor.updateWavePath();
        }
    }

    // While the editor is open the user chooses; neither it nor the oscillator-wave box is moved.
    if (waveformEditor.isVisible())
        return;

    const int wave = p.currentWaveNumber.load();
    waveformEditor.oscWaveNumber = wave;

    // Only a different wave is selected anew, so an idle tick repaints nothing.
    const int shown = editorWaveFor (wave, waveformEditor.selectedWave);

    if (shown != waveformEditor.selectedWave)
        waveformEditor.selectWave (shown);

    oscWaveBox.setSelectedIndex (wave, false, false);
}

void ZaplingPluginWindow::handleWaveformEditorChange()
{
    auto& p = *processor;

    if (p.synth == nullptr)
        return;

    // The oscillator plays the wave being edited: the box's own change message sets OscWave.
    oscWaveBox.setSelectedIndex (waveformEditor.oscWaveNumber, true, true);

    // The whole table, so that no voice ever plays a wave half old and half new.
    p.setCustomWaves (waveformEditor.customWaves);

    waveformMonitor.customWaves = p.getCustomWaves();
    waveformMonitor.updateWavePath();
}
