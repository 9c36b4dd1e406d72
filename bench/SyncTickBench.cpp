// What one synchronisation tick of the editor's window costs the message thread.
//
// BM_SyncTick/automated:0: nothing changed since the last tick: every control is visited and
// none is written (the goal: no control moves, so nothing is repainted).
// BM_SyncTick/automated:1: every parameter was moved by the host since the last tick: every knob,
// switch and list box is written. The host's writes themselves are not timed.
//
// Run headless (DISPLAY=:31999): the window is never put on screen.

#include "core/ZaplingAudioProcessor.h"
#include "editor/ZaplingPluginWindow.h"
#include "editor/ZaplingProcessorEditor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <memory>

namespace
{
void BM_SyncTick (benchmark::State& state)
{
    const bool automated = state.range (0) != 0;
    juce::ScopedJuceInitialiser_GUI juceInit;
    auto processor = std::make_unique<ZaplingAudioProcessor>();
    processor->sharedData->loadSkinImages();
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    auto& window = *dynamic_cast<ZaplingProcessorEditor&> (*editor).window;
    auto parameters = processor->getParameters();
    auto* bypass = processor->getBypassParameter();
    bool high = false;

    window.timerCallback (ZaplingPluginWindow::syncTimerId);

    for (auto _ : state)
    {
        if (automated)
        {
            state.PauseTiming();
            high = ! high;
            for (auto* parameter : parameters)
                if (parameter != bypass)
                    parameter->setValue (high ? 0.8f : 0.2f);
            state.ResumeTiming();
        }

        window.timerCallback (ZaplingPluginWindow::syncTimerId);
    }

    processor->editorBeingDeleted (editor.get());
    editor.reset();
    processor.reset();
}
} // namespace

BENCHMARK (BM_SyncTick)->ArgName ("automated")->Arg (0)->Arg (1)->Unit (benchmark::kMicrosecond);
