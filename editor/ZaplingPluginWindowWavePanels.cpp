#include "editor/ZaplingPluginWindow.h"

#include "core/ZaplingAudioProcessor.h"
#include "editor/ZaplingProcessorEditor.h"

// The wave panels: the EDITOR button, the waveform editor and the custom waves it and the monitor
// show.

namespace
{
// The waveform editor lies centred over the main panel, this far below the middle of the window
// less the height it leaves for the top bar.
constexpr int kWaveformEditorLeaveHeight = 400;
constexpr int kWaveformEditorDrop = 38;

// The custom-wave hint lies left of the EDITOR button, below the oscillator's captions, where it
// covers nothing but the background picture.
const juce::Rectangle<int> kHelpBubbleBounds { 138, 293, 196, 16 };
constexpr float kHelpBubbleFontHeight = 12.0f;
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

    // The hint is faded in by a custom-wave choice; it stays as the fades leave it. Not always on
    // top: a panel opened over it covers it.
    helpBubble.setAlwaysOnTop (false);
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
