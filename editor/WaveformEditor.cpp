/*
 * Turns mouse gestures and button clicks into values of one table, customWaves. A gesture is
 * hit-tested here and handed to a slider, whose listener call writes the table; a shape button or
 * PASTE writes the table first and then reloads the sliders silently. Both paths end in a change
 * message. selectedWave picks the wave and its visible sliders, and lastPoint carries a column
 * from one mouse event to the next. The sliders exist only after the first layout, and each resize
 * builds them anew from the table.
 */
#include "editor/WaveformEditor.h"

namespace
{
// Colours of the panel (ARGB).
constexpr juce::uint32 kPanelFill = 0xff838c8f;
constexpr juce::uint32 kPanelInnerOutline = 0xffa1a59e;
constexpr float kButtonBarDarkening = 0.4f;
// The bevelled frames around the points and the selector, outside in.
constexpr std::array<juce::uint32, 5> kFrameColours { 0xff888f90, 0xff303233, 0xff404040, 0xff000000, 0xff33b5c1 };
constexpr juce::uint32 kSelectorTextColour = 0xffc2ccd5;
constexpr juce::uint32 kCaptionColour = 0xffbad0ed;
constexpr juce::uint32 kThumbColour = 0xffbfd0e9;
constexpr float kPanelCorner = 5.0f;

// Layout, in pixels.
constexpr int kSelectorTop = 11;
constexpr int kSelectorLeftOfCentre = 64;
constexpr int kSelectorWidth = 120;
constexpr int kSelectorHeight = 20;
constexpr float kSelectorFontHeight = 16.0f;
constexpr int kPointsTop = 45;
constexpr int kButtonRowGap = 17;
constexpr int kButtonGap = 5;
constexpr int kIconButtonSize = 24;
constexpr int kTextButtonWidth = 50;
constexpr int kCaptionHeight = 26;
constexpr float kCaptionFontHeight = 22.0f;
constexpr float kCaptionGlowRadius = 2.5f;
constexpr float kCaptionGlowAlpha = 0.98f;

// The selector's entries carry these values (the first, then a step per entry).
constexpr float kSelectorValueStep = 0.03f;

// Shapes: the triangle climbs 0.09375 a point (0.75 in 8 points), the ramp falls 0.046875.
constexpr float kTriangleStep = 0.09375f;
constexpr float kRampStep = 0.046875f;
constexpr float kLimit = (float) WaveformEditor::kPointLimit;
} // namespace

//==============================================================================================
WaveformEditor::EditorSlider::EditorSlider (int pointIndex) : juce::Slider ("Slider" + juce::String (pointIndex)) {}

void WaveformEditor::EditorSlider::paint (juce::Graphics& g)
{
    juce::Path clip;
    clip.addRoundedRectangle (getLocalBounds().toFloat(), kCornerSize);
    g.reduceClipRegion (clip);
    juce::Slider::paint (g);
}

//==============================================================================================
WaveformEditor::WaveformEditor()
{
    captionAnimator.addChangeListener (this);
}

// captionGlow is declared after caption and so destroyed before it, which is why the caption must
// drop its pointer to the effect here. The listener goes first, so that stopping the animation
// can't call back into an editor being destroyed.
WaveformEditor::~WaveformEditor()
{
    captionAnimator.removeChangeListener (this);
    captionAnimator.cancelAllAnimations (false);
    caption.setComponentEffect (nullptr);
}

//==============================================================================================
// Shapes.

void WaveformEditor::clearShape (Wave& v) noexcept
{
    v.fill (0.0f);
}

// Three runs share their turning points: index 8 is 0.75 in the first and second loop, index 24 is
// 0.75 - 16 * 0.09375 = -0.75 in the second and third. Point 31 is -0.09375, one step below point
// 0, so the wrap continues the slope.
void WaveformEditor::triangleShape (Wave& v) noexcept
{
    for (int i = 0; i <= 8; ++i)
        v[(size_t) i] = kTriangleStep * (float) i;
    for (int k = 0; k <= 16; ++k)
        v[(size_t) (8 + k)] = kLimit - kTriangleStep * (float) k;
    for (int k = 0; k <= 7; ++k)
        v[(size_t) (24 + k)] = -kLimit + kTriangleStep * (float) k;
}

void WaveformEditor::squareShape (Wave& v) noexcept
{
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = i < v.size() / 2 ? kLimit : -kLimit;
}

// Point 31 is 0.75 - 31 * 0.046875 = -0.703125; one more step would reach -0.75, where the wave
// wraps to point 0. These steps (24/512) and the triangle's (48/512) are multiples of
// kPointInterval, so the sliders show both shapes unrounded.
void WaveformEditor::rampShape (Wave& v) noexcept
{
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = kLimit - kRampStep * (float) i;
}

void WaveformEditor::randomShape (Wave& v, juce::Random& r)
{
    const auto draw = [&r] { return (2.0f * r.nextFloat() - 1.0f) * kLimit; };

    float previous = 0.0f;
    for (auto& point : v)
    {
        float d = draw();
        // previous starts at 0, so the first point is never redrawn. After a point at 0.3, a draw
        // of -0.2 is dropped and the next one stands, even at -0.5. A sign change thus needs two
        // such draws: a chance of about 1/4 instead of 1/2.
        if ((previous > 0.0f && d < 0.0f) || (previous < 0.0f && d > 0.0f))
            d = draw();
        point = d;
        previous = d;
    }
}

//==============================================================================================
// Layout.

void WaveformEditor::resized()
{
    rebuildControls();
}

// Runs again on each resize, so its steps bear repeating: JUCE ignores a listener that is already
// registered, the selector's lists are emptied before they are filled, and the sliders are
// replaced. The points survive because they live in customWaves.
void WaveformEditor::rebuildControls()
{
    const int w = getWidth();

    // 1. The wave selector.
    addAndMakeVisible (customSelector);
    customSelector.addChangeListener (this);
    customSelector.setBounds (w / 2 - kSelectorLeftOfCentre, kSelectorTop, kSelectorWidth, kSelectorHeight);
    customSelector.texts.clear();
    customSelector.values.clear();
    customSelector.itemIds.clear();
    customSelector.separatorPositions.clear();
    for (int n = 0; n < kWaveCount; ++n)
        customSelector.addItem ("CUSTOM " + juce::String (n + 1), kSelectorValueStep * (float) n);
    customSelector.setSelectedIndex (selectedWave, false, true);
    customSelector.valueLabel.setColour (juce::Label::textColourId, juce::Colour (kSelectorTextColour));
    customSelector.valueLabel.setFont (juce::Font (kSelectorFontHeight, juce::Font::plain));
    customSelector.repaint();

    // 2. Point geometry: 32 columns of the same width, centred.
    const int pointWidth = (w - 30) / 31;
    // At width 300 a column is (300 - 30) / 31 = 8 wide, the height is 32 * 8 + 4 = 260 and firstX
    // is 40 * 0.5 + 2 = 22, so the columns run from 22 to 278, centred. The 2 in firstX makes up
    // for the 4 in the height, which stands in for the total width there.
    const int pointHeight = kPointCount * pointWidth + 4;
    const int firstX = (int) ((double) (w - pointHeight) * 0.5 + 2.0);

    // 3. The sliders of every wave, on the same positions.
    lastPoint = nullptr;
    for (auto& sliders : pointSliders)
    {
        // Deletes the old sliders; lastPoint may point to one of them, so it was reset before the
        // loop.
        sliders.clear (true);
        for (int i = 0; i < kPointCount; ++i)
        {
            auto* s = sliders.add (new EditorSlider (i));
            addAndMakeVisible (s);
            s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
            s->setSliderStyle (juce::Slider::LinearBarVertical);
            s->setRange (-kPointLimit, kPointLimit, kPointInterval);
            s->setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
            s->addListener (this);
            // A slider that took the press itself would also receive the whole drag, and a stroke
            // could not pass from column to column.
            s->setInterceptsMouseClicks (false, false);
            s->setBounds (firstX + i * pointWidth, kPointsTop, pointWidth, pointHeight);
            s->setColour (juce::Slider::trackColourId, juce::Colours::transparentWhite);
            s->setColour (juce::Slider::thumbColourId, juce::Colour (kThumbColour));
        }
    }

    // Only the selected wave shows, with its values.
    showOnlySelectedWave();
    refreshPoints();

    // 4. The caption over the middle of the points.
    const auto p = referencePoint()->getBounds();
    addChildComponent (caption);
    caption.setJustificationType (juce::Justification::centred);
    caption.setBounds (p.getX() + 3, p.getY() + p.getHeight() / 2 - 14, pointHeight, kCaptionHeight);
    caption.setFont (juce::Font (kCaptionFontHeight, juce::Font::plain));
    caption.setColour (juce::Label::textColourId, juce::Colour (kCaptionColour));
    caption.setText ("COPIED!", juce::dontSendNotification);
    caption.setInterceptsMouseClicks (false, false);
    captionGlow.setGlowProperties (kCaptionGlowRadius, juce::Colours::black.withAlpha (kCaptionGlowAlpha));
    caption.setComponentEffect (&captionGlow);

    // 5. The button row under the points.
    const int buttonY = p.getBottom() + kButtonRowGap;
    // At width 300 the row starts at 25 and takes 5 * 24 + 2 * 50 + 6 * 5 = 250 pixels, 3 short of
    // the columns at either end.
    int x = p.getX() + 3;
    const std::array<std::pair<juce::TextButton*, int>, 7> row { { { &clearButton, kIconButtonSize },
                                                                    { &triangleButton, kIconButtonSize },
                                                                    { &squareButton, kIconButtonSize },
                                                                    { &rampButton, kIconButtonSize },
                                                                    { &randomButton, kIconButtonSize },
                                                                    { &copyButton, kTextButtonWidth },
                                                                    { &pasteButton, kTextButtonWidth } } };
    for (const auto& [button, width] : row)
    {
        addAndMakeVisible (button);
        button->addListener (this);
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button->setBounds (x, buttonY, width, kIconButtonSize);
        x += width + kButtonGap;
    }
}

WaveformEditor::EditorSlider* WaveformEditor::referencePoint() const
{
    return pointSliders[0].isEmpty() ? nullptr : pointSliders[0].getFirst();
}

bool WaveformEditor::allSlidersExist() const
{
    return pointSliders[kWaveCount - 1].size() == kPointCount;
}

// The sliders of all waves lie on the same positions, so the other waves have to be hidden.
void WaveformEditor::showOnlySelectedWave()
{
    for (int w = 0; w < kWaveCount; ++w)
        for (auto* s : pointSliders[(size_t) w])
            s->setVisible (w == selectedWave);
}

void WaveformEditor::refreshPoints()
{
    // Before the first layout there is nothing to load into; rebuildControls calls this again, so
    // values written earlier still appear.
    if (! allSlidersExist())
        return;

    const auto& wave = customWaves[(size_t) juce::jlimit (0, kWaveCount - 1, selectedWave)];
    auto& sliders = pointSliders[(size_t) juce::jlimit (0, kWaveCount - 1, selectedWave)];
    // Without a notification sliderValueChanged doesn't run, so a RANDOM point that lies between
    // two slider steps keeps its exact value in the table while the slider shows the nearest step.
    for (int i = 0; i < kPointCount; ++i)
        sliders[i]->setValue ((double) wave[(size_t) i], juce::dontSendNotification);
}

void WaveformEditor::selectWave (int n)
{
    selectedWave = juce::jlimit (0, kWaveCount - 1, n);
    customSelector.setSelectedIndex (selectedWave, false, true);
    showOnlySelectedWave();
    refreshPoints();
}

//==============================================================================================
// Painting.

void WaveformEditor::paint (juce::Graphics& g)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();

    // 1. The panel.
    g.setColour (juce::Colour (kPanelFill));
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, kPanelCorner);
    g.setColour (juce::Colours::black);
    g.drawRoundedRectangle (0.0f, 0.0f, w, h, kPanelCorner, 1.0f);
    g.setColour (juce::Colour (kPanelInnerOutline));
    g.drawRoundedRectangle (1.0f, 1.0f, w - 2.0f, h - 2.0f, kPanelCorner, 1.0f);

    const auto* reference = referencePoint();
    if (reference == nullptr)
        return;

    const auto p = reference->getBounds().toFloat();
    const float a = (float) kPointCount * p.getWidth();
    const auto buttonY = (float) clearButton.getY();

    // 2. The button bar.
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (p.getX() - 4.0f, buttonY - 5.0f, a + 8.0f, 34.0f, kPanelCorner);
    g.setColour (juce::Colour (kPanelFill).darker (kButtonBarDarkening));
    g.fillRoundedRectangle (p.getX() - 3.0f, buttonY - 4.0f, a + 6.0f, 32.0f, kPanelCorner);

    // 3. The frame around the points, 4. around the selector.
    for (size_t k = 0; k < kFrameColours.size(); ++k)
    {
        const auto inset = (float) k;
        g.setColour (juce::Colour (kFrameColours[k]));
        // Each pass fills a shape one pixel further in, leaving a rim of the colour before it; the
        // fifth colour fills the area behind the points. The height adds 14 and the width 10
        // because the sliders are 4 pixels taller than the columns are wide together.
        g.fillRoundedRectangle (p.getX() - 5.0f + inset, p.getY() - 5.0f + inset, a + 10.0f - 2.0f * inset,
                                a + 14.0f - 2.0f * inset, kPanelCorner);
    }

    const auto s = customSelector.getBounds().toFloat();
    for (size_t k = 0; k < kFrameColours.size(); ++k)
    {
        const auto inset = (float) k;
        g.setColour (juce::Colour (kFrameColours[k]));
        g.fillRoundedRectangle (s.getX() - 5.0f + inset, s.getY() - 5.0f + inset, s.getWidth() + 28.0f - 2.0f * inset,
                                s.getHeight() + 10.0f - 2.0f * inset, kPanelCorner);
    }

    // 5. The selector's drop-down arrow.
    juce::Path arrow;
    arrow.addTriangle (s.getRight(), s.getY() + 15.0f, s.getRight() - 7.0f, s.getY() + 5.0f, s.getRight() + 7.0f,
                       s.getY() + 5.0f);
    g.setColour (juce::Colour (kSelectorTextColour));
    g.fillPath (arrow);
}

//==============================================================================================
// Drawing points with the mouse. The sliders ignore the mouse, so events over them land here.

template <typename Hit>
WaveformEditor::EditorSlider* WaveformEditor::findPoint (Hit&& hit) const
{
    // Only the selected wave is searched, since the hidden sliders of the others have the same
    // bounds. Columns don't overlap, so at most one matches.
    for (auto* s : pointSliders[(size_t) juce::jlimit (0, kWaveCount - 1, selectedWave)])
        if (hit (s->getBounds()))
            return s;
    return nullptr;
}

void WaveformEditor::mouseDown (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    lastPoint = findPoint ([pos] (juce::Rectangle<int> b) { return b.contains (pos); });

    // The slider sets its value from the pointer's height (an Alt-press resets it to 0).
    if (lastPoint != nullptr)
        lastPoint->mouseDown (e.getEventRelativeTo (lastPoint));
}

void WaveformEditor::mouseDrag (const juce::MouseEvent& e)
{
    const auto pos = e.getPosition();
    auto* hit = findPoint ([pos] (juce::Rectangle<int> b)
    {
        // There is no limit upwards: a pointer above the columns still draws, at the top of the
        // range. The right edge is excluded, so with columns 8 wide from 22 on, x = 30 belongs to
        // the second column.
        return pos.x >= b.getX() && pos.x < b.getRight() && pos.y <= b.getBottom() + kDragSlackBelow;
    });

    if (hit == nullptr)
    {
        // Leaving the columns breaks the stroke: on return, the first event only remembers a
        // column and the next one draws.
        lastPoint = nullptr;
        return;
    }

    // The point remembered from the previous event takes the pointer's height, clamped to its range.
    if (lastPoint != nullptr)
    {
        const auto relative = e.getEventRelativeTo (lastPoint);
        // A slider entered in mid-drag has had no press, and its mouseDrag relies on what
        // mouseDown sets up, so both are called. When the pointer moves from column 3 to column 4,
        // this event still sets column 3; column 4 has to wait for the next.
        lastPoint->mouseDown (relative);
        lastPoint->mouseDrag (relative);
    }

    lastPoint = hit;
}

void WaveformEditor::mouseUp (const juce::MouseEvent&)
{
    // The wheel handler shares this pointer, so after a stroke the first wheel move only picks a
    // point.
    lastPoint = nullptr;
}

void WaveformEditor::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto pos = e.getPosition();
    auto* hit = findPoint ([pos] (juce::Rectangle<int> b) { return b.contains (pos); });

    if (hit == nullptr)
    {
        lastPoint = nullptr;
        return;
    }

    // The first wheel move over the points only picks the point; the following ones move it.
    if (lastPoint != nullptr)
        hit->mouseWheelMove (e.getEventRelativeTo (hit), wheel);

    lastPoint = hit;
}

void WaveformEditor::sliderValueChanged (juce::Slider* slider)
{
    // The slider's place in the arrays gives wave and point, so the value is stored under its own
    // wave whatever selectedWave holds.
    for (int w = 0; w < kWaveCount; ++w)
        for (int i = 0; i < pointSliders[(size_t) w].size(); ++i)
            if (pointSliders[(size_t) w][i] == slider)
                customWaves[(size_t) w][(size_t) i] = (float) slider->getValue();

    // Delivery is asynchronous and pending messages are merged, so several points of a fast stroke
    // may arrive as one; the message doesn't tell which points changed.
    sendChangeMessage();
}

//==============================================================================================
// Buttons and the caption.

void WaveformEditor::showCaption (const juce::String& text)
{
    // A fade under way is left to finish and only the text changes. Otherwise fadeIn starts one,
    // except on a caption already fully visible: a click during the hold changes the text and the
    // hold runs on.
    if (captionAnimator.isAnimating())
        stopTimer();
    else
        captionAnimator.fadeIn (&caption, kCaptionFadeInMs);

    caption.setText (text, juce::dontSendNotification);
}

void WaveformEditor::buttonClicked (juce::Button* button)
{
    auto& v = customWaves[(size_t) juce::jlimit (0, kWaveCount - 1, selectedWave)];

    if (button == &copyButton)
    {
        showCaption ("COPIED");
        copyBuffer = v;
        return; // neither the points nor the engine change
    }

    if (button == &clearButton)
    {
        showCaption ("CLEAR");
        clearShape (v);
    }
    else if (button == &triangleButton)
    {
        showCaption ("TRIANGLE");
        triangleShape (v);
    }
    else if (button == &squareButton)
    {
        showCaption ("SQUARE");
        squareShape (v);
    }
    else if (button == &rampButton)
    {
        showCaption ("SAW");
        rampShape (v);
    }
    else if (button == &randomButton)
    {
        showCaption ("RANDOM");
        randomShape (v, random);
    }
    else if (button == &pasteButton)
    {
        showCaption ("PASTED");
        // The buffer may come from another wave. Until the first COPY it holds zeros, so PASTE
        // then flattens the wave.
        v = copyBuffer;
    }
    else
    {
        return;
    }

    // The reload is silent, so a click sends one message and not one for each point.
    refreshPoints();
    sendChangeMessage();
}

// The animator reports the start of a fade as well as its end. The isAnimating test skips the
// start, and the visibility test skips the end of a fade-out, which leaves the caption hidden.
void WaveformEditor::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source == &customSelector)
    {
        selectedWave = juce::jlimit (0, kWaveCount - 1, customSelector.selectedIndex);
        oscWaveNumber = selectedWave + kFirstCustomWaveNumber;
        showOnlySelectedWave();
        refreshPoints();
        sendChangeMessage();
    }
    else if (source == &captionAnimator)
    {
        // The caption has faded in: it stays a moment, then fades out.
        if (! captionAnimator.isAnimating() && caption.isVisible())
            startTimer (kCaptionHoldMs);
    }
}

void WaveformEditor::timerCallback()
{
    captionAnimator.fadeOut (&caption, kCaptionFadeOutMs);
    // JUCE timers repeat, so stopping it makes the hold end just once.
    stopTimer();
}
