#include "tests/editor/PanelTestSupport.h"

#include "editor/WaveformEditor.h"
#include "kit/OrbelLookAndFeel.h"
#include "kit/mLookAndFeel.h"

#include <cmath>

using namespace zapling::test;

namespace
{
using Wave = WaveformEditor::Wave;

/** The editor at its panel size, laid out, with a change counter. */
struct WaveformEditorTest : ::testing::Test
{
    WaveformEditorTest()
    {
        editor.setSize (WaveformEditor::kWidth, WaveformEditor::kHeight);
        editor.addChangeListener (&changes);
    }

    ~WaveformEditorTest() override { editor.removeChangeListener (&changes); }

    /** Change messages delivered so far (they are asynchronous). */
    int changesSent()
    {
        pump();
        return changes.count;
    }

    WaveformEditor::EditorSlider& point (int i) { return *editor.pointSliders[(size_t) editor.selectedWave][i]; }

    /** The value a press at height y inside a point column gives: +0.75 at the top, -0.75 at the
        bottom (the bar's one-pixel border excluded), on the 1/512 grid. */
    static double valueAtHeight (int y)
    {
        const double proportion = juce::jlimit (0.0, 1.0, 1.0 - (double) (y - 1) / 258.0);
        return std::round ((-0.75 + 1.5 * proportion) * 512.0) / 512.0;
    }

    /** Editor coordinates of the middle of point column i at height y inside the column. */
    static juce::Point<int> column (int i, int y) { return { 22 + 8 * i + 4, 45 + y }; }

    void press (juce::Point<int> p, juce::ModifierKeys mods = leftButton)
    {
        editor.mouseDown (Mouse::at (editor, p.x, p.y, mods));
    }

    void drag (juce::Point<int> p) { editor.mouseDrag (Mouse::at (editor, p.x, p.y, leftButton)); }

    WaveformEditor editor;
    ChangeCounter changes;
};
} // namespace

TEST_F (WaveformEditorTest, LayoutPlacesSelectorPointsCaptionAndButtons)
{
    EXPECT_EQ (editor.customSelector.getBounds(), juce::Rectangle<int> (86, 11, 120, 20));
    ASSERT_EQ (editor.customSelector.getNumItems(), 8);
    for (int n = 0; n < 8; ++n)
    {
        EXPECT_EQ (editor.customSelector.texts[n], "CUSTOM " + juce::String (n + 1));
        EXPECT_FLOAT_EQ (editor.customSelector.values[n], 0.03f * (float) n);
    }
    EXPECT_EQ (editor.customSelector.selectedIndex, 0);

    for (int w = 0; w < 8; ++w)
    {
        ASSERT_EQ (editor.pointSliders[(size_t) w].size(), 32);
        for (int i = 0; i < 32; ++i)
        {
            const auto* s = editor.pointSliders[(size_t) w][i];
            ASSERT_EQ (s->getName(), "Slider" + juce::String (i));
            ASSERT_EQ (s->getBounds(), juce::Rectangle<int> (22 + 8 * i, 45, 8, 260));
            ASSERT_EQ (s->isVisible(), w == 0) << "only the selected wave shows";
            ASSERT_EQ (s->getSliderStyle(), juce::Slider::LinearBarVertical);
            ASSERT_EQ (s->getMinimum(), -0.75);
            ASSERT_EQ (s->getMaximum(), 0.75);
            ASSERT_EQ (s->getInterval(), 1.0 / 512.0);
            bool self = true, children = true;
            s->getInterceptsMouseClicks (self, children);
            ASSERT_FALSE (self || children) << "the editor draws, not the slider";
        }
    }

    EXPECT_EQ (editor.caption.getBounds(), juce::Rectangle<int> (25, 161, 260, 26));
    EXPECT_FALSE (editor.caption.isVisible());
    EXPECT_EQ (editor.caption.getText(), "COPIED!");

    const std::vector<std::pair<juce::TextButton*, juce::Rectangle<int>>> buttons {
        { &editor.clearButton, { 25, 322, 24, 24 } },    { &editor.triangleButton, { 54, 322, 24, 24 } },
        { &editor.squareButton, { 83, 322, 24, 24 } },   { &editor.rampButton, { 112, 322, 24, 24 } },
        { &editor.randomButton, { 141, 322, 24, 24 } },  { &editor.copyButton, { 170, 322, 50, 24 } },
        { &editor.pasteButton, { 225, 322, 50, 24 } },
    };
    for (const auto& [button, bounds] : buttons)
    {
        EXPECT_EQ (button->getBounds(), bounds) << button->getButtonText();
        EXPECT_TRUE (button->isVisible());
    }
    EXPECT_EQ (editor.clearButton.getButtonText(), "WEB_CLEAR");
    EXPECT_EQ (editor.rampButton.getButtonText(), "WEB_RAMP");

    // A second layout replaces every control; the points come back from the table.
    editor.customWaves[0][5] = 0.5f;
    editor.rebuildControls();
    EXPECT_EQ (editor.pointSliders[0].size(), 32);
    EXPECT_EQ (editor.customSelector.getNumItems(), 8);
    EXPECT_EQ (editor.getNumChildComponents(), 1 + 256 + 1 + 7);
    EXPECT_DOUBLE_EQ (point (5).getValue(), 0.5);
}

TEST_F (WaveformEditorTest, ShapeButtonsWriteTheSelectedWaveShowItAndReport)
{
    editor.selectWave (2);
    struct Case
    {
        juce::TextButton* button;
        const char* caption;
        std::vector<std::pair<int, float>> points; // (index, value) samples of the result
    };
    const std::vector<Case> cases {
        { &editor.squareButton, "SQUARE", { { 0, 0.75f }, { 15, 0.75f }, { 16, -0.75f }, { 31, -0.75f } } },
        { &editor.triangleButton, "TRIANGLE",
          { { 0, 0.0f }, { 4, 0.375f }, { 8, 0.75f }, { 16, 0.0f }, { 24, -0.75f }, { 31, -0.09375f } } },
        { &editor.rampButton, "SAW", { { 0, 0.75f }, { 16, 0.0f }, { 31, -0.703125f } } },
        { &editor.clearButton, "CLEAR", { { 0, 0.0f }, { 8, 0.0f }, { 31, 0.0f } } },
    };

    for (const auto& c : cases)
    {
        const int before = changesSent();
        editor.buttonClicked (c.button);
        EXPECT_EQ (editor.caption.getText(), c.caption);
        for (const auto& [i, v] : c.points)
        {
            EXPECT_FLOAT_EQ (editor.customWaves[2][(size_t) i], v) << c.caption << " point " << i;
            EXPECT_DOUBLE_EQ (point (i).getValue(), (double) v) << c.caption << " point " << i;
        }
        EXPECT_EQ (changesSent(), before + 1) << c.caption;
    }

    // Only the selected wave changed.
    for (int w : { 0, 1, 3, 7 })
        EXPECT_EQ (editor.customWaves[(size_t) w], Wave {}) << "wave " << w;
}

TEST_F (WaveformEditorTest, CopyKeepsThePointsAndPasteBringsThemToAnotherWave)
{
    // PASTE before any COPY writes 32 zeros.
    editor.customWaves[4].fill (0.5f);
    editor.selectWave (4);
    editor.buttonClicked (&editor.pasteButton);
    EXPECT_EQ (editor.customWaves[4], Wave {});
    EXPECT_EQ (editor.caption.getText(), "PASTED");

    editor.selectWave (1);
    editor.buttonClicked (&editor.rampButton);
    const auto ramp = editor.customWaves[1];
    const int before = changesSent();
    editor.buttonClicked (&editor.copyButton);
    EXPECT_EQ (editor.caption.getText(), "COPIED");
    EXPECT_EQ (changesSent(), before) << "COPY changes neither the voices nor the oscillator";

    editor.selectWave (6);
    editor.buttonClicked (&editor.pasteButton);
    EXPECT_EQ (editor.customWaves[6], ramp);
    EXPECT_DOUBLE_EQ (point (31).getValue(), -0.703125);
    EXPECT_EQ (changesSent(), before + 1);
}

TEST_F (WaveformEditorTest, RandomStaysInRangeAndCrossesZeroLessOftenThanIndependentDraws)
{
    juce::Random random (4242);
    int crossings = 0, transitions = 0;
    for (int round = 0; round < 200; ++round)
    {
        Wave v {};
        WaveformEditor::randomShape (v, random);
        for (size_t i = 0; i < v.size(); ++i)
        {
            ASSERT_GE (v[i], -0.75f);
            ASSERT_LE (v[i], 0.75f);
            if (i > 0)
            {
                ++transitions;
                crossings += (v[i - 1] > 0.0f) != (v[i] > 0.0f) ? 1 : 0;
            }
        }
    }
    // A second draw on a change of sign halves the chance of a change: about 1/4 instead of 1/2.
    const double share = (double) crossings / (double) transitions;
    EXPECT_NEAR (share, 0.25, 0.03);

    // The button uses the editor's own generator and writes the selected wave.
    editor.random.setSeed (7);
    editor.selectWave (3);
    editor.buttonClicked (&editor.randomButton);
    EXPECT_EQ (editor.caption.getText(), "RANDOM");
    EXPECT_NE (editor.customWaves[3], Wave {});
    EXPECT_NEAR (point (9).getValue(), (double) editor.customWaves[3][9], 1.0 / 1024.0) << "shown on the 1/512 grid";
}

TEST_F (WaveformEditorTest, PressAndDragDrawIntoThePointColumns)
{
    // A press sets the point under it from the pointer's height; Alt resets it to 0.
    press (column (2, 0));
    EXPECT_DOUBLE_EQ (point (2).getValue(), 0.75);
    EXPECT_FLOAT_EQ (editor.customWaves[0][2], 0.75f);
    press (column (3, 259));
    EXPECT_DOUBLE_EQ (point (3).getValue(), valueAtHeight (259));
    press (column (2, 100), juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier));
    EXPECT_DOUBLE_EQ (point (2).getValue(), 0.0);
    EXPECT_GT (changesSent(), 0);

    // A drag sets the point that was under the pointer at the previous event to the pointer's
    // height now: pressing at column 10, then dragging over 11, 12, 13 at rising heights.
    editor.mouseUp (Mouse::at (editor, 0, 0));
    press (column (10, 200));
    drag (column (11, 150));
    drag (column (12, 100));
    drag (column (13, 50));
    EXPECT_DOUBLE_EQ (point (10).getValue(), valueAtHeight (150));
    EXPECT_DOUBLE_EQ (point (11).getValue(), valueAtHeight (100));
    EXPECT_DOUBLE_EQ (point (12).getValue(), valueAtHeight (50));
    EXPECT_DOUBLE_EQ (point (13).getValue(), 0.0) << "not set until the next event";

    // Far above the columns still hits (clamped to +0.75); 4 pixels below the columns hits, 5 do not.
    drag ({ column (14, 0).x, -200 });
    EXPECT_DOUBLE_EQ (point (13).getValue(), 0.75);
    drag ({ column (15, 0).x, 45 + 260 + 4 });
    EXPECT_DOUBLE_EQ (point (14).getValue(), -0.75);
    drag ({ column (16, 0).x, 45 + 260 + 5 });
    drag (column (17, 0));
    EXPECT_DOUBLE_EQ (point (15).getValue(), 0.0) << "the miss forgot the remembered point";
    EXPECT_DOUBLE_EQ (point (16).getValue(), 0.0);
    drag (column (18, 130));
    EXPECT_DOUBLE_EQ (point (17).getValue(), valueAtHeight (130));

    // The table follows every slider change.
    for (int i = 0; i < 32; ++i)
        EXPECT_FLOAT_EQ (editor.customWaves[0][(size_t) i], (float) point (i).getValue()) << "point " << i;

    // Points of a hidden wave are never hit.
    editor.selectWave (5);
    press (column (20, 0));
    EXPECT_DOUBLE_EQ (editor.pointSliders[5][20]->getValue(), 0.75);
    EXPECT_DOUBLE_EQ (editor.pointSliders[0][20]->getValue(), 0.0);
}

TEST_F (WaveformEditorTest, TheFirstWheelMoveAfterAReleaseOnlyPicksThePoint)
{
    editor.mouseUp (Mouse::at (editor, 0, 0));
    const auto p = column (6, 130);
    editor.mouseWheelMove (Mouse::at (editor, p.x, p.y), Mouse::notch (0.2f));
    EXPECT_DOUBLE_EQ (point (6).getValue(), 0.0);

    editor.mouseWheelMove (Mouse::at (editor, p.x, p.y), Mouse::notch (0.2f));
    const double once = point (6).getValue();
    EXPECT_GT (once, 0.0);
    editor.mouseWheelMove (Mouse::at (editor, p.x, p.y), Mouse::notch (-0.2f));
    editor.mouseWheelMove (Mouse::at (editor, p.x, p.y), Mouse::notch (-0.2f));
    EXPECT_LT (point (6).getValue(), 0.0);
    EXPECT_FLOAT_EQ (editor.customWaves[0][6], (float) point (6).getValue());

    // Off the points the remembered point is forgotten again.
    editor.mouseWheelMove (Mouse::at (editor, 5, 5), Mouse::notch (0.2f));
    const double before = point (7).getValue();
    const auto q = column (7, 130);
    editor.mouseWheelMove (Mouse::at (editor, q.x, q.y), Mouse::notch (0.2f));
    EXPECT_DOUBLE_EQ (point (7).getValue(), before);
}

TEST_F (WaveformEditorTest, SelectorChoiceSwitchesTheWaveAndReportsEvenWithoutAnEdit)
{
    editor.customWaves[3].fill (-0.25f);
    const int before = changesSent();

    editor.customSelector.setSelectedIndex (3, true, true);
    EXPECT_EQ (changesSent(), before + 1);
    EXPECT_EQ (editor.selectedWave, 3);
    EXPECT_EQ (editor.oscWaveNumber, 21);
    EXPECT_TRUE (editor.pointSliders[3][0]->isVisible());
    EXPECT_FALSE (editor.pointSliders[0][0]->isVisible());
    EXPECT_DOUBLE_EQ (point (12).getValue(), -0.25);

    // Indices outside the list land on the first or last wave.
    for (const auto& [index, wave] : { std::pair { -3, 0 }, std::pair { 12, 7 } })
    {
        editor.customSelector.selectedIndex = index;
        editor.changeListenerCallback (&editor.customSelector);
        EXPECT_EQ (editor.selectedWave, wave);
        EXPECT_EQ (editor.oscWaveNumber, 18 + wave);
    }

    // The owner's selectWave shows a wave without a change message.
    const int after = changesSent();
    editor.selectWave (5);
    EXPECT_EQ (editor.customSelector.selectedIndex, 5);
    EXPECT_EQ (changesSent(), after);
}

TEST_F (WaveformEditorTest, CaptionFadesInStaysAndFadesOutOnce)
{
    editor.buttonClicked (&editor.squareButton);
    EXPECT_TRUE (editor.caption.isVisible());
    EXPECT_TRUE (editor.captionAnimator.isAnimating());

    // A second button while fading in only replaces the text.
    editor.buttonClicked (&editor.triangleButton);
    EXPECT_EQ (editor.caption.getText(), "TRIANGLE");

    ASSERT_TRUE (pumpUntil ([this] { return ! editor.captionAnimator.isAnimating(); }));
    EXPECT_FLOAT_EQ (editor.caption.getAlpha(), 1.0f);
    ASSERT_TRUE (pumpUntil ([this] { return editor.isTimerRunning(); }, 1000)) << "the hold starts";
    ASSERT_TRUE (pumpUntil ([this] { return ! editor.caption.isVisible(); }, 3000)) << "then it fades out";
    EXPECT_FALSE (editor.isTimerRunning());
}

TEST (WaveformEditor, NothingToRefreshBeforeTheFirstLayout)
{
    WaveformEditor editor;
    editor.customWaves[0][0] = 0.5f;
    editor.refreshPoints();
    editor.selectWave (9);
    EXPECT_EQ (editor.selectedWave, 7);
    editor.mouseDown (Mouse::at (editor, 30, 60, leftButton));
    EXPECT_EQ (editor.lastPoint, nullptr);
}
