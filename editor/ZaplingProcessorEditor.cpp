#include "editor/ZaplingProcessorEditor.h"

#include "core/ZaplingAudioProcessor.h"
#include "editor/ZaplingPluginWindow.h"

#include <cmath>

ZaplingProcessorEditor::ZaplingProcessorEditor (ZaplingAudioProcessor& p)
    : juce::AudioProcessorEditor (p),
      zaplingProcessor (p)
{
    setLookAndFeel (p.lookAndFeel.get());

    // Only a standalone program shows the on-screen keyboard strip below the window.
    if (p.wrapperType == juce::AudioProcessor::wrapperType_Standalone)
        extraHeight = p.keyboardHeight;

    const int height = designHeight + extraHeight;
    setResizable (true, true);
    setResizeLimits (designWidth / 2, height / 2, designWidth * 2, height * 2);
    getConstrainer()->setFixedAspectRatio ((double) designWidth / (double) height);

    const auto size = sizeForScale (p.windowScale, extraHeight);
    setSize (size.getWidth(), size.getHeight());
    setOpaque (true);

    window = std::make_unique<ZaplingPluginWindow> (p, *this);
    addAndMakeVisible (*window);

    // Lays the window out and starts the save timer: opening the editor writes the
    // settings once, a moment later.
    resized();
}

ZaplingProcessorEditor::~ZaplingProcessorEditor()
{
    setLookAndFeel (nullptr);

    // A save still waiting is made now: a host that resizes and closes at once, or a user who
    // closes right after a resize, keeps the size for the next editor and the next session.
    if (isTimerRunning())
        timerCallback();

    window.reset();
}

juce::Rectangle<int> ZaplingProcessorEditor::sizeForScale (double scale, int extra)
{
    // The width is truncated (a scale of 1.25 opens 937 wide), except that a width a hair under a
    // whole pixel is that pixel: a stored scale is a width divided by 750, written as decimal
    // text, and 937 / 750 reads back as 1.249333333333333, which is 936.99999999999997 pixels.
    // The height follows the width in proportion, rounded as the constrainer rounds it. (A
    // truncated height would lose a pixel at every reopening too: 937 / 750 gives 564.7.)
    const double held = std::isfinite (scale) ? juce::jlimit (minScale, maxScale, scale) : 1.0;
    const int width = (int) std::floor (designWidth * held + wholePixelTolerance);
    return { width, juce::roundToInt (width * (double) (designHeight + extra) / designWidth) };
}

void ZaplingProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

bool ZaplingProcessorEditor::holdToConstraints()
{
    auto* constrainer = getConstrainer();

    if (constrainer == nullptr)
        return false;

    const int w = getWidth(), h = getHeight();
    const double ratio = constrainer->getFixedAspectRatio();
    const bool withinLimits = w >= constrainer->getMinimumWidth() && w <= constrainer->getMaximumWidth()
                              && h >= constrainer->getMinimumHeight() && h <= constrainer->getMaximumHeight();
    // The constrainer rounds either side from the other, so one pixel either way is in proportion.
    const bool inProportion = ratio <= 0.0 || std::abs (h - juce::roundToInt (w / ratio)) <= 1;

    if (withinLimits && inProportion)
        return false;

    // As if the right edge were dragged: the width leads, the height follows.
    juce::Rectangle<int> allowed (w, h);
    constrainer->checkBounds (allowed, allowed, allowed, false, false, false, true);

    if (allowed.getWidth() == w && allowed.getHeight() == h)
        return false;

    setSize (allowed.getWidth(), allowed.getHeight()); // comes back through resized()
    return true;
}

void ZaplingProcessorEditor::resized()
{
    if (window == nullptr)
        return;

    if (holdToConstraints())
        return;

    // Only the width counts: the proportions are fixed.
    const double scale = juce::jlimit (minScale, maxScale, getWidth() / (double) designWidth);
    zaplingProcessor.windowScale = scale;

    window->setTransform (juce::AffineTransform::scale ((float) scale));
    window->setTopLeftPosition (0, 0);

    // A running timer is not restarted: during a drag the settings are written 1500 ms
    // after the first change, then 1500 ms after the first change that follows, and so on.
    if (! isTimerRunning())
        startTimer (saveDelayMs);
}

void ZaplingProcessorEditor::timerCallback()
{
    stopTimer();
    zaplingProcessor.saveProductSettings();
}
