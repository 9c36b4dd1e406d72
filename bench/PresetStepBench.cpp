// What a click on the next-preset arrow costs the message thread with 10,000 presets.
//
// BM_PresetBrowserStep/layout:L: the browser's step alone (the list it keeps, checked against
// the folders it read). BM_WindowPresetStep/layout:L: the whole click in the window: the step,
// then the load of the preset and the controls following it. BM_PresetFolderScan/layout:L: one
// full read of the folder, what opening the menu costs, for comparison.
// Layouts: 0 = every preset at the top level; 1 = 100 sub-folders of 100 presets.
//
// The presets are hard links to one saved preset, in a temporary user folder (HOME and
// XDG_DATA_HOME point there). Run headless (DISPLAY=:31999): the window is never put on screen.

#include "core/GlobalSettings.h"
#include "core/ZaplingAudioProcessor.h"
#include "editor/ZaplingPluginWindow.h"
#include "editor/ZaplingProcessorEditor.h"
#include "kit/ComboboxSubmenu.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr int kPresets = 10000;
constexpr int kFolders = 100;

/** A user folder of its own for the run: HOME and XDG_DATA_HOME point into it. */
struct TemporaryUserFolder
{
    TemporaryUserFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("zapling-bench-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp (pattern.data()) != nullptr)
            root = juce::File (pattern);
        ::setenv ("HOME", root.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", root.getChildFile ("xdg").getFullPathName().toRawUTF8(), 1);
    }

    ~TemporaryUserFolder() { root.deleteRecursively(); }

    juce::File root;
};

/** Folder times an hour back, as a folder nobody touched lately has them. */
void setModificationTimeToThePast (const juce::File& folder)
{
    const struct timespec past { std::time (nullptr) - 3600, 0 };
    const struct timespec times[2] = { past, past };
    ::utimensat (AT_FDCWD, folder.getFullPathName().toRawUTF8(), times, 0);
}

/** kPresets hard links to `original` in `folder`, at the top or in kFolders sub-folders. */
void fillPresetsFolder (const juce::File& folder, const juce::File& original, bool inSubFolders)
{
    for (int i = 0; i < kPresets; ++i)
    {
        auto place = folder;
        if (inSubFolders)
            place = folder.getChildFile ("Bank " + juce::String (i % kFolders));
        place.createDirectory();
        const auto name = place.getChildFile ("Preset " + juce::String (i) + ".vlp").getFullPathName();
        ::link (original.getFullPathName().toRawUTF8(), name.toRawUTF8());
    }

    setModificationTimeToThePast (folder);
    for (int i = 0; inSubFolders && i < kFolders; ++i)
        setModificationTimeToThePast (folder.getChildFile ("Bank " + juce::String (i)));
}

struct PresetWorld
{
    explicit PresetWorld (bool inSubFolders)
    {
        processor = std::make_unique<ZaplingAudioProcessor>();
        const auto original = users.root.getChildFile ("original.vlp");
        processor->savePresetFile (original.getFullPathName());
        presets = orbel::GlobalSettings ("Zapling", "Vantrel").getPresetsFolder();
        fillPresetsFolder (presets, original, inSubFolders);
    }

    TemporaryUserFolder users;
    juce::ScopedJuceInitialiser_GUI juceInit;
    std::unique_ptr<ZaplingAudioProcessor> processor;
    juce::File presets;
};

void BM_PresetBrowserStep (benchmark::State& state)
{
    PresetWorld world (state.range (0) != 0);
    orbel::ComboboxSubmenu browser;
    browser.rebuildPresetMenu (false);

    for (auto _ : state)
        browser.nextPreset();

    state.counters["presets"] = browser.getNextId() - 1;
}

void BM_WindowPresetStep (benchmark::State& state)
{
    PresetWorld world (state.range (0) != 0);
    world.processor->sharedData->loadSkinImages();
    std::unique_ptr<juce::AudioProcessorEditor> editor (world.processor->createEditorIfNeeded());
    auto& window = *dynamic_cast<ZaplingProcessorEditor&> (*editor).window;
    window.presetBrowser.rebuildPresetMenu (false);

    for (auto _ : state)
    {
        // The button's click, then what the change message it sends runs in the window.
        window.nextPresetButton.onClick();
        window.loadPresetFromBrowser();
    }

    state.counters["presets"] = window.presetBrowser.getNextId() - 1;
    world.processor->editorBeingDeleted (editor.get());
    editor.reset();
}

void BM_PresetFolderScan (benchmark::State& state)
{
    PresetWorld world (state.range (0) != 0);
    orbel::ComboboxSubmenu browser;

    for (auto _ : state)
        browser.rebuildPresetMenu (false);
}
} // namespace

BENCHMARK (BM_PresetBrowserStep)->ArgName ("layout")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_WindowPresetStep)->ArgName ("layout")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_PresetFolderScan)->ArgName ("layout")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond)->Iterations (5);
