#include "kit/LoadingOverlay.h"

namespace orbel
{

namespace
{
// A veil of light grey (0xffd2d2d2 darkened by 0.04, alpha 0.55): the window stays
// visible underneath, faded.
const juce::Colour kVeilColour = juce::Colour (0xffd2d2d2).darker (0.04f).withAlpha (0.55f);
// Caption and dots: dark grey (0xff202020 brightened by 0.15).
const juce::Colour kTextColour = juce::Colour (0xff202020).brighter (0.15f);
constexpr float kTextHeight = 50.0f;
// The caption ends this far right of the centre; the dots follow it.
constexpr int kCaptionOverhang = 50;

// The dashed frame: inset from the edges, dash and gap lengths and thickness, in pixels.
constexpr float kFrameInset = 7.0f;
constexpr float kDashLengths[] = { 12.0f, 12.0f };
constexpr float kFrameThickness = 5.0f;
} // namespace

LoadingOverlay::LoadingOverlay()
{
    setAlwaysOnTop (true);
}

LoadingOverlay::~LoadingOverlay() = default;

juce::String LoadingOverlay::getCaption()
{
    return "Loading";
}

juce::Rectangle<int> LoadingOverlay::getDotsArea() const
{
    const int w = getWidth(), h = getHeight();
    return { w / 2 + kCaptionOverhang, h / 2 - (int) kTextHeight / 2, w / 2, (int) kTextHeight };
}

void LoadingOverlay::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto fw = (float) w, fh = (float) h;

    g.fillAll (kVeilColour);

    g.setFont (kTextHeight);
    g.setColour (kTextColour);
    g.drawText (getCaption(), 0, h / 2 - (int) kTextHeight / 2, w / 2 + kCaptionOverhang, (int) kTextHeight,
                juce::Justification::centredRight, true);
    g.drawText (dots, getDotsArea(), juce::Justification::centredLeft, true);

    const juce::Line<float> edges[] = {
        { kFrameInset, kFrameInset, fw - kFrameInset, kFrameInset },
        { fw - kFrameInset, kFrameInset, fw - kFrameInset, fh - kFrameInset },
        { fw - kFrameInset, fh - kFrameInset, kFrameInset, fh - kFrameInset },
        { kFrameInset, fh - kFrameInset, kFrameInset, kFrameInset },
    };

    for (const auto& edge : edges)
        g.drawDashedLine (edge, kDashLengths, juce::numElementsInArray (kDashLengths), kFrameThickness);
}

void LoadingOverlay::timerCallback()
{
    dots << ".";

    if (dots.length() > maxDots)
        dots.clear();

    repaint (getDotsArea());
}

} // namespace orbel
