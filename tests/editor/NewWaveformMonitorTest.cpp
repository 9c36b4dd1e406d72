// GoogleTest first: the X11 headers that the framework pulls in define macros such as None.
#include <gtest/gtest.h>

#include "editor/NewWaveformMonitor.h"
#include "engine/WaveTables.h"

#include <vector>

namespace
{
namespace Waves = VantrelOrbel::WaveNumbering;

/** The corners of a path made of straight lines, in order. */
std::vector<juce::Point<float>> cornersOf (const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it (path); it.next();)
        if (it.elementType == juce::Path::Iterator::startNewSubPath || it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back (it.x1, it.y1);
    return points;
}

/** The monitor at the size the main panel gives it: 71 x 60, drawing area 63 x 52 from (4, 2). */
struct Monitor
{
    Monitor() { monitor.setBounds (340, 216, 71, 60); }

    /** Where the monitor puts value v of point i of n. */
    static juce::Point<float> expected (int i, int n, float v)
    {
        return { 63.0f / (float) n * (float) i + 4.0f, (v - 1.0f) * (52.0f * -0.5f) + 2.0f };
    }

    void show (int wave)
    {
        monitor.waveNumber = wave;
        monitor.updateWavePath();
    }

    NewWaveformMonitor monitor;
};
} // namespace

TEST (NewWaveformMonitor, FirstLayoutDrawsTheTriangleInTheAreaInsideTheMargin)
{
    NewWaveformMonitor monitor;
    EXPECT_TRUE (monitor.wavePath.isEmpty()) << "nothing to draw before the first layout";

    monitor.setBounds (340, 216, 71, 60);
    EXPECT_EQ (monitor.drawWidth, 63);
    EXPECT_EQ (monitor.drawHeight, 52);
    EXPECT_EQ (monitor.halfHeight, 26);

    const auto points = cornersOf (monitor.wavePath);
    ASSERT_EQ (points.size(), 602u) << "start, 600 points, back to the middle";
    EXPECT_EQ (points.front(), juce::Point<float> (4.0f, 28.0f));
    // Rising from 0 to +1 at point 150 (the top edge), -1 at 450 (the bottom edge).
    EXPECT_EQ (points[1], Monitor::expected (0, 600, 0.0f));
    EXPECT_FLOAT_EQ (points[1 + 150].y, 2.0f);
    EXPECT_FLOAT_EQ (points[1 + 300].y, 28.0f);
    EXPECT_FLOAT_EQ (points[1 + 450].y, 54.0f);
    EXPECT_FLOAT_EQ (points.back().x, 599.0f * 63.0f / 600.0f + 4.0f);
    EXPECT_FLOAT_EQ (points.back().y, 28.0f);
}

TEST (NewWaveformMonitor, EachWaveDrawsItsOwnSourceWithItsPointCount)
{
    const auto& tables = VantrelOrbel::WaveTables::get();
    struct Case
    {
        int display;
        int points;
        std::function<float (int)> value;
    };
    const auto table = [&tables] (int number) { return [&tables, number] (int i) { return tables.getTable (number)[i]; }; };
    const auto longTable = [&tables] (int type) { return [&tables, type] (int i) { return tables.getLongTable (type)[i]; }; };

    const std::vector<Case> cases {
        { 1, 600, [] (int i) { return i < 300 ? 0.94f : -0.94f; } },
        { 2, 600, [] (int i) { return i < 150 ? 0.94f : -0.94f; } },
        { 3, 600, [] (int i) { return i < 75 ? 0.94f : -0.94f; } },
        { 4, 600, [] (int i) { return (1.0f - 2.0f * (float) i / 600.0f) * 0.94f; } },
        { 5, 600, table (Waves::kTableSine) },
        { 9, 600, table (Waves::kTableBell) },
        { 10, 600, table (Waves::kTableString) },     // display order differs from the engine's
        { 11, 600, table (Waves::kTableTransistor) },
        { 13, 600, table (Waves::kTableMatrix) },
        { 14, 1200, longTable (Waves::kLongMotor) },
        { 15, 800, longTable (Waves::kLongNoise) },
        { 16, 1500, longTable (Waves::kLongNoise2) }, // as stored, without the playing gain
        { 17, 1000, longTable (Waves::kLongNoise3) },
    };

    Monitor m;
    for (const auto& c : cases)
    {
        m.show (c.display);
        EXPECT_EQ (m.monitor.pointCount, c.points) << "wave " << c.display;
        const auto points = cornersOf (m.monitor.wavePath);
        ASSERT_EQ (points.size(), (size_t) c.points + 2) << "wave " << c.display;
        for (int i = 0; i < c.points; i += 7)
        {
            const auto want = Monitor::expected (i, c.points, c.value (i));
            ASSERT_FLOAT_EQ (points[(size_t) i + 1].x, want.x) << "wave " << c.display << " point " << i;
            ASSERT_FLOAT_EQ (points[(size_t) i + 1].y, want.y) << "wave " << c.display << " point " << i;
        }
    }
}

TEST (NewWaveformMonitor, CustomWavesAreDrawnPointByPointFromTheMonitorsCopy)
{
    Monitor m;
    m.monitor.customWaves[5].fill (0.0f);
    m.monitor.customWaves[6][0] = 0.75f;
    m.monitor.customWaves[6][31] = -0.75f;

    // Custom 6 (display 23): 32 zeros are a flat line on the middle, from the left edge to the
    // last point.
    m.show (23);
    auto points = cornersOf (m.monitor.wavePath);
    ASSERT_EQ (points.size(), 34u);
    for (const auto& p : points)
        EXPECT_FLOAT_EQ (p.y, 28.0f);
    EXPECT_FLOAT_EQ (points.front().x, 4.0f);
    EXPECT_FLOAT_EQ (points.back().x, 31.0f * 63.0f / 32.0f + 4.0f);

    // Custom 7: +0.75 lies a quarter of the half height below the top edge.
    m.show (24);
    points = cornersOf (m.monitor.wavePath);
    EXPECT_FLOAT_EQ (points[1].y, 2.0f + 26.0f / 4.0f);
    EXPECT_FLOAT_EQ (points[32].y, 2.0f + 52.0f - 26.0f / 4.0f);
    EXPECT_FLOAT_EQ (points[16].y, 28.0f);

    // Another wave shown: a new custom table changes nothing until a custom wave is shown.
    m.show (4);
    const auto saw = m.monitor.wavePath;
    m.monitor.customWaves[0].fill (0.5f);
    m.monitor.updateWavePath();
    EXPECT_EQ (m.monitor.wavePath, saw);
}

TEST (NewWaveformMonitor, PaintsOnlyTheOutlineInItsColour)
{
    Monitor m;
    m.monitor.customWaves[0].fill (0.0f);
    m.show (18);

    const auto image = m.monitor.createComponentSnapshot (m.monitor.getLocalBounds(), false);
    // The flat line lies on row 28; far above and below it there is nothing, glow included.
    const auto line = image.getPixelAt (30, 28);
    EXPECT_GT (line.getAlpha(), 200);
    EXPECT_GT (line.getGreen(), 200);
    EXPECT_GT (line.getBlue(), 200);
    EXPECT_LT (line.getRed(), 140);
    EXPECT_EQ (image.getPixelAt (30, 10).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (30, 50).getAlpha(), 0);
}
