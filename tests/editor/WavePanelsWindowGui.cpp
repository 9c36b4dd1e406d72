// The wave panels in the real window on a (virtual) X display: a custom wave drawn with the mouse
// through the window's peer, heard in the audio; and the window with each panel open, at scale 1
// and 2. With ZAPLING_SCREENSHOT_DIR set the pictures are written there (docs/ keeps a copy).

#include "EditorTestSupport.h"

#include "core/OrbelParameter.h"
#include "tests/DisplayTestSupport.h"
#include "tests/core/RenderTestSupport.h"

#include <vector>

namespace
{
using zapling::test::EditorFixture;
using zapling::test::shoot;
using zapling::test::pumpFor;
using zapling::test::pumpUntil;
using Parameter = ZaplingAudioProcessor::OrbelParameter;

constexpr double kRate = 44100.0;
constexpr int kBlock = 256;
constexpr float kCustom3Value = 0.56f; // OscWave value of "Custom 3"
constexpr int kCustom2Display = 19;

struct WavePanelsWindowGui : EditorFixture
{
    void SetUp() override { ASSERT_TRUE (zapling::test::prepareDisplay()) << "needs an X display (run under xvfb-run)"; }

    /** A processor playing one clean oscillator (no sub-oscillator, open filter), with an editor
        on the desktop at a scale, its skin ready. */
    void open (float scale)
    {
        processor = makeProcessor();
        processor->prepareToPlay (kRate, kBlock);
        set (Parameter::SubOscVol, 0.0f);
        set (Parameter::Cutoff, 1.0f);
        set (Parameter::Sustain, 1.0f);
        render (kBlock); // the first block without a transport counts as a stop
        processor->windowScale = scale;

        editor = openEditor (*processor);
        ASSERT_NE (editor, nullptr);
        window = editor->window.get();
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (pumpUntil ([&] { return ! window->isWaitingForSkin() && editor->getPeer() != nullptr; }));
        tick();
    }

    void TearDown() override
    {
        if (editor != nullptr)
            closeEditor (*processor, editor);
    }

    void set (int index, float value) { processor->parameters[(size_t) index]->setValueNotifyingHost (value); }
    void tick() { window->timerCallback (ZaplingPluginWindow::syncTimerId); }

    std::vector<float> render (int samples, int note = -1) { return zapling::test::renderLeft (*processor, samples, kBlock, note); }

    /** A mouse event as the X11 layer hands it to the editor's window: the framework finds the
        component under the pointer itself. `at` is in the coordinates of `component`. */
    void mouse (juce::Component& component, juce::Point<int> at, bool buttonDown)
    {
        const auto inPeer = editor->getLocalPoint (&component, at.toFloat());
        const auto mods = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
        editor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inPeer, mods,
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, ++time);
    }

    void clickAt (juce::Component& component, juce::Point<int> at)
    {
        mouse (component, at, false);
        mouse (component, at, true);
        mouse (component, at, false);
    }

    std::unique_ptr<ZaplingAudioProcessor> processor;
    std::unique_ptr<ZaplingProcessorEditor> editor;
    ZaplingPluginWindow* window = nullptr;
    juce::int64 time = juce::Time::currentTimeMillis();
};

double magnitudeAt (const std::vector<float>& out, int from, int length, double hz)
{
    return zapling::test::magnitudeAt (out, from, length, hz, kRate);
}

/** Share of the pixels of `part` (a snapshot of a child at `scale`) that the window's picture
    shows the same at the child's place. */
double shareShown (const juce::Image& whole, const juce::Image& part, juce::Point<int> topLeft)
{
    int same = 0, opaque = 0;
    for (int y = 0; y < part.getHeight(); ++y)
        for (int x = 0; x < part.getWidth(); ++x)
        {
            // Where the panel draws nothing opaque, the cover shows through.
            if (part.getPixelAt (x, y).getAlpha() < 255)
                continue;
            ++opaque;
            same += zapling::test::channelDistance (whole.getPixelAt (topLeft.x + x, topLeft.y + y), part.getPixelAt (x, y)) <= 8 ? 1 : 0;
        }
    return opaque > 0 ? (double) same / opaque : 0.0;
}

double meanBrightness (const juce::Image& image, juce::Rectangle<int> area)
{
    double sum = 0.0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            sum += image.getPixelAt (x, y).getBrightness();
    return sum / area.getWidth() / area.getHeight();
}

/** Brightest less darkest pixel of an area. */
float brightnessSpread (const juce::Image& image, juce::Rectangle<int> area)
{
    float low = 1.0f, high = 0.0f;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto b = image.getPixelAt (x, y).getBrightness();
            low = std::min (low, b);
            high = std::max (high, b);
        }
    return high - low;
}

//==============================================================================
TEST_F (WavePanelsWindowGui, ASquareDrawnWithTheMouseSwitchesTheOscillatorToItAndSoundsWithOddHarmonics)
{
    for (const float scale : { 1.0f, 2.0f })
    {
        open (scale);
        set (Parameter::OscWave, kCustom3Value);
        tick();
        ASSERT_TRUE (window->editorButton.isShowing()) << "a custom wave is selected";

        // The EDITOR button opens the editor on Custom 3; the user picks CUSTOM 2 in its selector.
        auto& waves = window->waveformEditor;
        clickAt (window->editorButton, window->editorButton.getLocalBounds().getCentre());
        ASSERT_TRUE (waves.isShowing()) << scale;
        EXPECT_EQ (waves.selectedWave, 2);
        waves.customSelector.setSelectedIndex (1, true, true);
        ASSERT_TRUE (pumpUntil ([&] { return processor->currentWaveNumber.load() == kCustom2Display; }, 5000));
        set (Parameter::OscWave, 0.12f); // the host moves the oscillator away meanwhile

        // The pointer goes along the columns: high over the first half, at the bottom edge over
        // the second. Each drag event sets the point the pointer was over before, at the pointer's
        // height, so every column is passed at the previous height and then at its own.
        const auto& points = waves.pointSliders[1];
        auto spot = [&] (int i, bool high)
        {
            const auto b = points[i]->getBounds();
            return juce::Point<int> (b.getCentreX(), high ? b.getY() - 20 : b.getBottom() + 2);
        };
        auto high = [] (int i) { return i < 16; };

        // Pressed in the first column, then up above it.
        const auto firstColumnTop = points[0]->getBounds().getTopLeft() + juce::Point<int> (points[0]->getWidth() / 2, 1);
        mouse (waves, firstColumnTop, false);
        mouse (waves, firstColumnTop, true);
        mouse (waves, spot (0, true), true);
        for (int i = 1; i < 32; ++i)
        {
            mouse (waves, spot (i, high (i - 1)), true);
            mouse (waves, spot (i, high (i)), true);
        }
        // One more move inside the last column sets it (a drag that does not move is no event).
        mouse (waves, spot (31, false) + juce::Point<int> (1, 0), true);
        mouse (waves, spot (31, false) + juce::Point<int> (1, 0), false);

        for (int i = 0; i < 32; ++i)
            ASSERT_EQ (points[i]->getValue(), high (i) ? 0.75 : -0.75) << "point " << i << " at scale " << scale;

        // The change message reaches the window: the whole table goes to the voices and the
        // oscillator plays the edited wave again.
        ASSERT_TRUE (pumpUntil ([&] {
            return processor->currentWaveNumber.load() == kCustom2Display && processor->getCustomWaves()[1][31] == -0.75f;
        }, 5000));
        EXPECT_EQ (processor->getCustomWaves(), waves.customWaves);

        // Note 69 plays 220 Hz: a square has the odd harmonics only, the third at a third.
        const auto out = render (16384, 69);
        const int from = 4096, length = 8820; // 44 whole periods
        const double first = magnitudeAt (out, from, length, 220.0);
        ASSERT_GT (first, 0.01);
        EXPECT_LT (magnitudeAt (out, from, length, 440.0) / first, 0.04) << scale;
        EXPECT_NEAR (magnitudeAt (out, from, length, 660.0) / first, 1.0 / 3.0, 0.04) << scale;

        // The monitor draws the wave that sounds: Custom 2, the drawn square.
        tick();
        tick();
        EXPECT_EQ (window->waveformMonitor.waveNumber, kCustom2Display);
        EXPECT_EQ (window->waveformMonitor.customWaves[1], waves.customWaves[1]);

        closeEditor (*processor, editor);
    }
}

TEST_F (WavePanelsWindowGui, TheWindowWithEachPanelOpenOverTheDimmedMainPanelAtScaleOneAndTwo)
{
    open (1.0f);
    set (Parameter::OscWave, kCustom3Value);
    VantrelOrbel::CustomWaveTable table {};
    for (int i = 0; i < 32; ++i)
        table[2][(size_t) i] = 0.75f * std::sin ((float) i * juce::MathConstants<float>::twoPi / 32.0f);
    processor->setCustomWaves (table);
    processor->volumeSteps = { 100, 80, 60, 40, 100, 80, 60, 40 };
    processor->pitchSteps = { 0, 12, 7, 0, -12, 0, 5, 0 };
    tick();

    // Before the editor was ever opened, a custom wave chosen in the box brings the hint.
    zapling::test::chooseItem (window->oscWaveBox, 20);
    ASSERT_TRUE (pumpUntil ([&] { return window->helpBubble.isShowing() && window->helpBubble.getAlpha() == 1.0f; }, 5000));
    shoot (*window, 1.0f, "window-custom-wave-hint-x1.png");

    const auto closed = window->createComponentSnapshot (window->getLocalBounds(), true, 1.0f);
    const juce::Rectangle<int> beside { 20, 330, 100, 40 }; // the cutoff knob, outside both panels

    struct Case
    {
        const char* name;
        std::function<void()> open;
        juce::Component* panel;
    };
    const Case cases[] = {
        { "waveform-editor", [&] { window->openWaveformEditor(); }, &window->waveformEditor },
        { "stepper", [&] { window->stepperToggle.setToggleState (true, juce::sendNotificationSync); }, &window->stepperPanel },
    };

    for (const auto& c : cases)
    {
        c.open();
        pumpFor (500); // the hint's fade-out is over
        ASSERT_TRUE (c.panel->isShowing()) << c.name;

        for (const float scale : { 1.0f, 2.0f })
        {
            const auto shot = shoot (*window, scale,
                                                    juce::String ("window-") + c.name + "-x" + juce::String ((int) scale) + ".png");
            ASSERT_EQ (shot.getWidth(), (int) (750 * scale));

            // The panel is drawn whole on top, and the main panel around it lies under the cover.
            const auto alone = c.panel->createComponentSnapshot (c.panel->getLocalBounds(), true, scale);
            EXPECT_GT (shareShown (shot, alone, (c.panel->getPosition().toFloat() * scale).toInt()), 0.97)
                << c.name << " at " << scale;

            if (scale == 1.0f)
            {
                EXPECT_LT (meanBrightness (shot, beside), meanBrightness (closed, beside) * 0.8) << c.name;
                EXPECT_GT (brightnessSpread (shot, beside), 0.05) << c.name << ": the knob shows through, dimmed";
            }
        }

        window->backgroundCover.setToggleState (false, juce::dontSendNotification);
        window->handleNonParameterButton (&window->backgroundCover);
        ASSERT_FALSE (c.panel->isVisible());
    }
}
} // namespace
