#include "editor/NewWaveformMonitor.h"

#include "engine/WaveTables.h"

namespace
{
namespace Waves = VantrelOrbel::WaveNumbering;

// Points drawn of each sampled long table: enough of the loop to show its character.
constexpr int kMotorPoints = 1200;
constexpr int kNoisePoints = 800;
constexpr int kNoise2Points = 1500;
constexpr int kNoise3Points = 1000;

// Display numbers of the waves with their own point counts.
constexpr int kDisplayMotor = 14;
constexpr int kDisplayNoise = 15;
constexpr int kDisplayNoise2 = 16;
constexpr int kDisplayNoise3 = 17;

// Triangle shape: a quarter period is 150 points.
constexpr float kQuarter = 150.0f;
// Pulse widths of the square and the two pulses, in points high.
constexpr std::array<int, 3> kHighPoints { 300, 150, 75 };

bool isCustom (int displayWave) noexcept
{
    return displayWave >= Waves::kFirstCustomWave && displayWave <= Waves::kLastCustomWave;
}
} // namespace

NewWaveformMonitor::NewWaveformMonitor()
{
    auto& triangle = shapeTables[0];
    for (int i = 0; i < kShapePoints; ++i)
    {
        const auto x = (float) i;
        triangle[(size_t) i] = i < 150 ? x / kQuarter : (i < 450 ? (300.0f - x) / kQuarter : (x - 600.0f) / kQuarter);
    }

    for (size_t k = 0; k < kHighPoints.size(); ++k)
        for (int i = 0; i < kShapePoints; ++i)
            shapeTables[k + 1][(size_t) i] = i < kHighPoints[k] ? kShapePeak : -kShapePeak;

    for (int i = 0; i < kShapePoints; ++i)
        shapeTables[4][(size_t) i] = (1.0f - 2.0f * (float) i / (float) kShapePoints) * kShapePeak;

    glow.setGlowProperties (kGlowRadius, juce::Colour (kLineColour).withAlpha (kGlowAlpha));
    setComponentEffect (&glow);
    setBufferedToImage (true);
    setInterceptsMouseClicks (false, false);
}

NewWaveformMonitor::~NewWaveformMonitor()
{
    setComponentEffect (nullptr);
}

int NewWaveformMonitor::pointCountFor (int displayWave) noexcept
{
    if (isCustom (displayWave))
        return Waves::kCustomSteps;

    switch (displayWave)
    {
        case kDisplayMotor: return kMotorPoints;
        case kDisplayNoise: return kNoisePoints;
        case kDisplayNoise2: return kNoise2Points;
        case kDisplayNoise3: return kNoise3Points;
        default: return kShapePoints;
    }
}

const float* NewWaveformMonitor::sourceFor (int displayWave) const noexcept
{
    if (displayWave >= 0 && displayWave < kShapeCount)
        return shapeTables[(size_t) displayWave].data();

    if (isCustom (displayWave))
        return customWaves[(size_t) (displayWave - Waves::kFirstCustomWave)].data();

    // The sampled waves: the start of the table the oscillator plays, as stored (no gain).
    const auto& info = Waves::getWaveInfoForDisplay (displayWave);
    const auto& tables = VantrelOrbel::WaveTables::get();
    switch (info.source)
    {
        case Waves::Source::table: return tables.getTable (info.slot);
        case Waves::Source::longTable: return tables.getLongTable (info.slot);
        case Waves::Source::custom:
        case Waves::Source::silence: break;
    }
    return nullptr;
}

void NewWaveformMonitor::resized()
{
    drawWidth = getWidth() - margin;
    drawHeight = getHeight() - margin;
    halfHeight = drawHeight / 2;
    updateWavePath();
}

void NewWaveformMonitor::updateWavePath()
{
    pointCount = pointCountFor (waveNumber);
    const float* values = sourceFor (waveNumber);

    const auto n = (float) pointCount;
    const float spacing = (float) drawWidth / n;
    const float scale = (float) drawHeight * -0.5f;
    const auto left = (float) originX;
    const auto top = (float) originY;
    const float middle = top + (float) halfHeight;

    wavePath.clear();
    wavePath.startNewSubPath (left, middle);

    // Without a source (a number outside the wave list) the outline is a flat line.
    for (int i = 0; i < pointCount; ++i)
    {
        const float v = values != nullptr ? values[i] : 0.0f;
        wavePath.lineTo (spacing * (float) i + left, (v - 1.0f) * scale + top);
    }

    wavePath.lineTo ((n - 1.0f) * spacing + left, middle);
    repaint();
}

void NewWaveformMonitor::paint (juce::Graphics& g)
{
    g.setColour (juce::Colour (kLineColour));
    g.strokePath (wavePath, juce::PathStrokeType (kLineThickness));
}
