/*
 * Builds the step-sequencer panel from one table of lane styles and reports what the user changes
 * in it. A lane number picks the same row everywhere: its style, its eight sliders, its switch and
 * its randomizer. Slider moves, button clicks and rate choices end in a change message that
 * carries no detail, so a receiver takes the whole panel with getEdit. The step rate is kept in a
 * field of its own, and the button text and menu tick are derived from it by updateRateMenu.
 */
#include "editor/StepperGUI.h"

#include "kit/EmbeddedResources.h"

namespace
{
/** How a lane's sliders count and what the lane's buttons show. */
struct LaneStyle
{
    double lowest, highest, resetValue;
    // With none of these set, the slider shows its number as a percentage.
    bool isSigned, waveNames, sampleRateSuffix;
    const char* switchOff;
    const char* switchOn;
};

// Lanes in panel order: pitch, volume, cutoff, resonance, wave, sample rate, glide.
constexpr std::array<LaneStyle, StepperGUI::kLanes> kLaneStyles { {
    { -24.0, 24.0, 0.0, true, false, false, "Pitch Off.png", "Pitch On.png" },
    { 0.0, 100.0, 100.0, false, false, false, "Volume Off.png", "Volume On.png" },
    { 0.0, 100.0, 100.0, false, false, false, "Cutoff Off.png", "Cutoff On.png" },
    { 0.0, 100.0, 0.0, false, false, false, "Res. Off.png", "Res. On.png" },
    { 0.0, 25.0, 1.0, false, true, false, "Wave Off.png", "Wave On.png" },
    { 1.0, 50.0, 1.0, false, false, true, "S.rate Off.png", "S.rate On.png" },
    { 0.0, 100.0, 0.0, false, false, false, "Glide Off.png", "Glide On.png" },
} };

// What the randomizers draw: pitch -24 to 23, percentages 0 to 99, waves 0 to 16 (never a custom
// wave, whose table the user may not have drawn), sample rate and glide 0 to 49.
constexpr int kRandomPitchLowest = -24;
constexpr int kRandomPitchCount = 48;
// nextFloat stays below 1, so rounding the product down gives 99 at most; 100 is not drawn.
constexpr float kRandomPercentSpan = 100.0f;
constexpr int kRandomWaveCount = 17;
constexpr float kRandomHalfSpan = 50.0f;

// Where the rate button sits on the background picture.
const juce::Rectangle<int> kRateButtonBounds { 372, 23, 60, 15 };

// The windows of rate values that name a rate (open intervals), in menu order; the last
// (1/32T) starts above 0.
struct RateWindow
{
    float above, below;
};
constexpr std::array<RateWindow, 11> kRateWindows { {
    { 0.9f, std::numeric_limits<float>::max() }, { 0.49f, 0.51f }, { 0.32f, 0.34f }, { 0.24f, 0.26f },
    { 0.15f, 0.17f }, { 0.124f, 0.126f }, { 0.082f, 0.084f }, { 0.061f, 0.063f }, { 0.04f, 0.042f },
    { 0.03f, 0.032f }, { 0.0f, 0.021f },
} };

// Decoded for each panel: the framework's image cache would keep a timer running for as long as
// a panel shows its pictures, waking the machine for nothing.
juce::Image picture (const char* name)
{
    int size = 0;
    const auto* data = orbel::EmbeddedResources::find (name, size);
    // A name that is not found gives a null image instead of failing.
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}
} // namespace

//==============================================================================================
StepperGUI::StepperGUI()
{
    background.setImage (picture ("Seq_Background.png"), juce::RectanglePlacement::stretchToFit);
    background.setBounds (0, 0, kWidth, kBackgroundHeight);
    background.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (background);

    rateButton.setBounds (kRateButtonBounds);
    rateButton.setButtonText (kRateNames[0]);
    rateButton.addListener (this);
    addAndMakeVisible (rateButton);

    // Decoded once before the loop; juce::Image is reference-counted, so the lamps can share the
    // pixels.
    const auto lampOff = picture ("Seq Off.png"), lampOn = picture ("Seq On.png");
    for (int k = 0; k < kSteps; ++k)
    {
        auto& lamp = stepLamps[(size_t) k];
        lamp.setUp (lampOff, lampOn, kFirstStepX + kStepSpacing * k, kLampY, this);
        lamp.useDoubleResolutionImages();
        addAndMakeVisible (lamp);
    }

    const auto randomOff = picture ("Random Off.png"), randomOn = picture ("Random On.png");
    for (int lane = 0; lane < kLanes; ++lane)
    {
        const auto& style = kLaneStyles[(size_t) lane];
        const int rowY = kFirstRowY + kRowSpacing * lane;

        for (int k = 0; k < kSteps; ++k)
        {
            auto& s = slidersOf (lane)[(size_t) k];
            // The range has to come before the value, because setValue confines a value to the
            // current range: under the slider's default range of 0 to 10, a volume reset value of
            // 100 would end up as 10.
            s.setRange (style.lowest, style.highest, 1.0);
            s.setDoubleClickReturnValue (true, style.resetValue, juce::ModifierKeys::altModifier);
            // Set silently and before the listener is added, so that building the panel reports no
            // edit.
            s.setValue (style.resetValue, juce::dontSendNotification);
            s.showsSigned = style.isSigned;
            s.showsWaveNames = style.waveNames;
            s.showsSampleRateSuffix = style.sampleRateSuffix;
            s.setBounds (kFirstStepX + kStepSpacing * k, rowY, kSliderWidth, kSliderHeight);
            s.addListener (this);
            addAndMakeVisible (s);
        }

        auto& laneSwitch = switchOf (lane);
        laneSwitch.setUpParameterButton (nullptr, picture (style.switchOff), picture (style.switchOn), kSwitchX,
                                         rowY + kSwitchYOffset);
        laneSwitch.useDoubleResolutionImages();
        laneSwitch.addListener (this);
        addAndMakeVisible (laneSwitch);

        auto& randomizer = randomizerOf (lane);
        randomizer.setUp (randomOff, randomOn, kRandomX, rowY + kSwitchYOffset, this);
        randomizer.useDoubleResolutionImages();
        addAndMakeVisible (randomizer);
    }

    // Item 1 is ticked to agree with the button text set above.
    rebuildRateMenu (1);
    setSize (kWidth, kHeight);
}

StepperGUI::~StepperGUI()
{
    // The menu does not own a look-and-feel it was given, so it lets go of it before the members
    // are destroyed.
    rateMenu.setLookAndFeel (nullptr);
}

std::array<NumSlider, StepperGUI::kSteps>& StepperGUI::slidersOf (int lane)
{
    std::array<std::array<NumSlider, kSteps>*, kLanes> lanes { &pitchSliders, &volumeSliders,    &cutoffSliders,
                                                               &resonanceSliders, &waveSliders, &sampleRateSliders,
                                                               &glideSliders };
    // A lane outside 0 to 6 is held to the nearest end, so 7 yields the glide sliders. The array
    // of pointers is local, but the reference returned is to a member and outlives the call.
    return *lanes[(size_t) juce::jlimit (0, kLanes - 1, lane)];
}

orbel::OrbelButton& StepperGUI::switchOf (int lane)
{
    std::array<orbel::OrbelButton*, kLanes> switches { &pitchSwitch, &volumeSwitch,     &cutoffSwitch, &resonanceSwitch,
                                                       &waveSwitch,  &sampleRateSwitch, &glideSwitch };
    return *switches[(size_t) juce::jlimit (0, kLanes - 1, lane)];
}

orbel::OrbelButton& StepperGUI::randomizerOf (int lane)
{
    std::array<orbel::OrbelButton*, kLanes> randomizers { &pitchRandom, &volumeRandom,     &cutoffRandom, &resonanceRandom,
                                                          &waveRandom,  &sampleRateRandom, &glideRandom };
    return *randomizers[(size_t) juce::jlimit (0, kLanes - 1, lane)];
}

// Takes a snapshot in display units, such as semitones and percent; converting to engine values is
// left to the processor's applySequencerEdit. Lanes are in the order of the processor's Lane enum,
// which the edit's arrays rely on.
ZaplingAudioProcessor::SequencerEdit StepperGUI::getEdit()
{
    ZaplingAudioProcessor::SequencerEdit edit;
    for (int lane = 0; lane < kLanes; ++lane)
    {
        for (int k = 0; k < kSteps; ++k)
            edit.steps[(size_t) lane][(size_t) k] = (int) slidersOf (lane)[(size_t) k].getValue(); // toward zero
        edit.switches[(size_t) lane] = switchOf (lane).getToggleState();
    }
    edit.rate = rate;
    return edit;
}

//==============================================================================================
void StepperGUI::paint (juce::Graphics&)
{
    // Nothing: the background is a child picture.
}

void StepperGUI::mouseDown (const juce::MouseEvent& event)
{
    const auto e = event.getEventRelativeTo (this);
    const int x = e.x, y = e.y;

    // Only a click in the border strip asks to close, and the panel does not hide itself but
    // leaves that to whoever hears the message. Clicks on the background reach this method because
    // the picture intercepts none.
    if (x <= kCloseMargin || y <= kCloseMargin || x >= getWidth() - kCloseMargin || y >= getHeight() - kCloseMargin)
        sendActionMessage (kCloseMessage);
}

void StepperGUI::sliderValueChanged (juce::Slider*)
{
    sendChangeMessage();
}

void StepperGUI::buttonClicked (juce::Button* button)
{
    // A button that is no randomizer matches no lane here and falls through to the checks below.
    for (int lane = 0; lane < kLanes; ++lane)
        if (button == &randomizerOf (lane))
            randomizeLane (lane);

    // The menu opens asynchronously, so the change message below still goes out with the old rate;
    // a choice sends its own later.
    if (button == &rateButton)
        showRateMenu();

    // Lamps and switches change nothing here, but still report.
    sendChangeMessage();
}

void StepperGUI::randomizeLane (int lane)
{
    for (auto& s : slidersOf (lane))
    {
        double v = 0.0;
        switch (lane)
        {
            // nextInt (48) gives 0 to 47, hence -24 to 23.
            case Lane::pitchLane: v = kRandomPitchLowest + random.nextInt (kRandomPitchCount); break;
            case Lane::volumeLane:
            case Lane::cutoffLane:
            case Lane::resonanceLane: v = std::floor (random.nextFloat() * kRandomPercentSpan); break;
            case Lane::waveformLane: v = random.nextInt (kRandomWaveCount); break;
            case Lane::sampleRateLane:
            case Lane::glideLane: v = std::floor (random.nextFloat() * kRandomHalfSpan); break;
            default: break;
        }
        // The value changes at once and only the notification is deferred, so a getEdit made from
        // the change message already sees the whole new row. The slider confines the value to its
        // range: a 0 drawn for the sample-rate lane becomes 1.
        s.setValue (v, juce::sendNotificationAsync);
    }
}

//==============================================================================================
int StepperGUI::rateItemFor (float r) noexcept
{
    // Both bounds are exclusive and the windows do not overlap, so at most one matches. Result 0
    // means that the rate has no name: 0.7, for instance, lies between the first two windows.
    for (size_t i = 0; i < kRateWindows.size(); ++i)
        if (r > kRateWindows[i].above && r < kRateWindows[i].below)
            return (int) i + 1;
    return 0;
}

// Ticks are fixed when items are added, so moving the tick means filling the menu again. Item
// numbers start at 1 because PopupMenu reports 0 when it is dismissed.
void StepperGUI::rebuildRateMenu (int tickedItem)
{
    rateMenu.clear();
    for (int item = 1; item <= (int) kRateNames.size(); ++item)
        rateMenu.addItem (item, kRateNames[(size_t) item - 1], true, item == tickedItem);
}

void StepperGUI::updateRateMenu()
{
    // For a rate without a name, the button text and the tick stay as they were, while the rate
    // itself is left untouched.
    if (const int item = rateItemFor (rate); item > 0)
    {
        rateButton.setButtonText (kRateNames[(size_t) item - 1]);
        rebuildRateMenu (item);
    }
    rateButton.repaint();
}

void StepperGUI::showRateMenu()
{
    // The panel may be deleted while the menu is open, so the callback holds a SafePointer, which
    // turns null in that case, rather than a bare pointer.
    rateMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&rateButton).withStandardItemHeight (kRateMenuItemHeight),
                            [safe = juce::Component::SafePointer<StepperGUI> (this)] (int item)
                            {
                                if (safe != nullptr)
                                    safe->rateMenuItemChosen (item);
                            });
}

void StepperGUI::rateMenuItemChosen (int item)
{
    // Dismissing the menu arrives here as item 0 and leaves the rate alone, with no change
    // message.
    if (item < 1 || item > (int) kRates.size())
        return;

    // The rate is stored first, since updateRateMenu reads it to find the name and the tick, and
    // getEdit hands it to receivers of the message.
    rate = kRates[(size_t) item - 1];
    updateRateMenu();
    sendChangeMessage();
}
