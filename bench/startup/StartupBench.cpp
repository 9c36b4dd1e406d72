// Start-up cost of the plug-in, each figure taken in a fresh process (this program runs
// itself once per sample, so the first construction really is the process's first):
//
//   construct   time to construct the first processor and the ones after it; resident memory
//               of the bare process and with processors but no editor
//   editor      time from the editor's constructor to its first paint, and to the first paint
//               with the skin's pictures, for the first editor of the process and for a second
//               one; the process's CPU time of the first open; resident memory with the editor
//               open and after it closed                           (needs an X display)
//   idle        CPU used by an open editor while nothing changes, in % of one core, beside the
//               same for a processor alone and for a plain empty window of the framework, and
//               the number of paints in that time                  (needs an X display)
//
// Usage: zapling_startup_bench [--runs N] [--idle-seconds S] [--scale S] [construct] [editor] [idle]
// (--scale: the editor's scale in the editor mode, 1 unless given)
// (no names: all three; editor and idle are skipped without a display). Settings and presets
// go to a temporary folder, never the user's.

#include "core/GlobalSettings.h"
#include "core/ZaplingAudioProcessor.h"
#include "editor/ZaplingPluginWindow.h"
#include "editor/ZaplingProcessorEditor.h"
#include "tests/DisplayTestSupport.h"
#include "tests/TestEnvironment.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
// The framework's own step of its message loop (defined by juce_events for Linux): with false,
// it sleeps until a message, a timer or a window event is due.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
using Clock = std::chrono::steady_clock;

// Later processors constructed after the first one in the construct mode.
constexpr int kLaterProcessors = 7;
// Longest wait for a first paint or for the skin, in milliseconds: a failed run ends.
constexpr int kPaintTimeoutMs = 60000;
// Time the idle editor is given to settle before its CPU use is measured, in milliseconds.
constexpr int kSettleMs = 5000;
// Time a closed editor is given to hand its memory back (posted clean-ups run), in milliseconds.
constexpr int kCloseSettleMs = 200;

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

double cpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_utime.tv_usec * 1.0e-6
           + (double) usage.ru_stime.tv_sec + (double) usage.ru_stime.tv_usec * 1.0e-6;
}

void print (const char* key, double value)
{
    std::printf ("%s %.3f\n", key, value);
    std::fflush (stdout);
}

/** A desktop window around the editor that notes each time it has been painted (after its
    children, so the editor's pixels are done). */
class Frame : public juce::Component
{
public:
    explicit Frame (juce::AudioProcessorEditor& e) : editor (e)
    {
        setOpaque (true);
        addAndMakeVisible (editor);
        setSize (editor.getWidth(), editor.getHeight());
    }

    ~Frame() override { removeChildComponent (&editor); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
    void paintOverChildren (juce::Graphics&) override { ++paints; }

    juce::AudioProcessorEditor& editor;
    int paints = 0;
};

bool pumpUntil (const std::function<bool()>& done, int timeoutMs)
{
    const auto start = Clock::now();

    while (! done())
    {
        if (msSince (start) > timeoutMs)
            return false;

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    return true;
}

struct OpenTimes
{
    double firstPaintMs = -1.0, skinPaintMs = -1.0;
    double cpuMs = -1.0; // CPU of the whole process from the open until the paint with the skin
};

/** Opens an editor on the desktop and times its first paint and its first paint with the skin. */
OpenTimes openEditor (ZaplingAudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor,
                      std::unique_ptr<Frame>& frame)
{
    OpenTimes times;
    const auto start = Clock::now();
    const double cpuAtStart = cpuSeconds();
    editor.reset (processor.createEditorIfNeeded());
    frame = std::make_unique<Frame> (*editor);
    frame->addToDesktop (0);
    frame->setVisible (true);

    if (pumpUntil ([&] { return frame->paints > 0; }, kPaintTimeoutMs))
        times.firstPaintMs = msSince (start);

    auto* window = dynamic_cast<ZaplingProcessorEditor&> (*editor).window.get();
    int paintsBeforeSkin = 0;

    if (pumpUntil ([&] {
            if (window->isWaitingForSkin())
                paintsBeforeSkin = frame->paints;
            return ! window->isWaitingForSkin() && frame->paints > paintsBeforeSkin;
        }, kPaintTimeoutMs))
    {
        times.skinPaintMs = msSince (start);
        times.cpuMs = (cpuSeconds() - cpuAtStart) * 1000.0;
    }

    return times;
}

void closeEditor (ZaplingAudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor,
                  std::unique_ptr<Frame>& frame)
{
    frame.reset();
    processor.editorBeingDeleted (editor.get());
    editor.reset();
}

//==============================================================================
int childConstruct()
{
    print ("rss_process_mb", residentMegabytes());
    juce::ScopedJuceInitialiser_GUI juceInit;
    print ("rss_bare_mb", residentMegabytes());

    std::vector<std::unique_ptr<ZaplingAudioProcessor>> processors;
    auto start = Clock::now();
    processors.push_back (std::make_unique<ZaplingAudioProcessor>());
    print ("first_processor_ms", msSince (start));
    print ("rss_one_processor_mb", residentMegabytes());

    double slowest = 0.0, total = 0.0;

    for (int i = 0; i < kLaterProcessors; ++i)
    {
        start = Clock::now();
        processors.push_back (std::make_unique<ZaplingAudioProcessor>());
        const auto ms = msSince (start);
        slowest = std::max (slowest, ms);
        total += ms;
    }

    print ("later_processor_mean_ms", total / kLaterProcessors);
    print ("later_processor_max_ms", slowest);
    print ("rss_eight_processors_mb", residentMegabytes());
    processors.clear();
    return 0;
}

int childEditor (double scale)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    if (! zapling::test::prepareDisplay())
        return 1;

    auto processor = std::make_unique<ZaplingAudioProcessor>();
    processor->windowScale = scale;
    const double before = residentMegabytes();

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<Frame> frame;

    const auto first = openEditor (*processor, editor, frame);
    print ("first_editor_first_paint_ms", first.firstPaintMs);
    print ("first_editor_skin_paint_ms", first.skinPaintMs);
    print ("first_editor_open_cpu_ms", first.cpuMs);
    print ("rss_editor_open_above_processor_mb", residentMegabytes() - before);
    closeEditor (*processor, editor, frame);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (kCloseSettleMs);
    print ("rss_editor_closed_above_processor_mb", residentMegabytes() - before);

    const auto second = openEditor (*processor, editor, frame);
    print ("second_editor_first_paint_ms", second.firstPaintMs);
    print ("second_editor_skin_paint_ms", second.skinPaintMs);
    closeEditor (*processor, editor, frame);

    processor.reset();
    return first.skinPaintMs >= 0.0 && second.skinPaintMs >= 0.0 ? 0 : 1;
}

/** Runs the framework's own message loop (which sleeps until something is due, as a host's
    does) for a while and returns the process's CPU use in that time, in % of one core. */
double cpuPercentWhileIdle (double seconds)
{
    const double cpuBefore = cpuSeconds();
    const auto start = Clock::now();

    // One step of the loop waits (without spinning) until a message or an event is due.
    while (msSince (start) < seconds * 1000.0)
        juce::dispatchNextMessageOnSystemQueue (false);

    const double wall = msSince (start) / 1000.0;
    return 100.0 * (cpuSeconds() - cpuBefore) / wall;
}

int childIdle (double seconds)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    if (! zapling::test::prepareDisplay())
        return 1;

    auto processor = std::make_unique<ZaplingAudioProcessor>();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (kSettleMs);
    const double withoutEditor = cpuPercentWhileIdle (seconds);

    // The framework's own cost of any open window of that size (its peer repaints on a
    // display-rate timer whether or not anything changed), for comparison.
    double plainWindow = 0.0;
    {
        juce::Component plain;
        plain.setOpaque (true);
        plain.setSize (ZaplingProcessorEditor::designWidth, ZaplingProcessorEditor::designHeight);
        plain.addToDesktop (0);
        plain.setVisible (true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (kSettleMs);
        plainWindow = cpuPercentWhileIdle (seconds);
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    std::unique_ptr<Frame> frame;

    if (openEditor (*processor, editor, frame).skinPaintMs < 0.0)
        return 1;

    juce::MessageManager::getInstance()->runDispatchLoopUntil (kSettleMs);

    const int paintsBefore = frame->paints;
    const double withEditor = cpuPercentWhileIdle (seconds);

    print ("idle_cpu_percent_processor_only", withoutEditor);
    print ("idle_cpu_percent_plain_window", plainWindow);
    print ("idle_cpu_percent_editor_open", withEditor);
    print ("idle_cpu_percent_editor_beyond_window", withEditor - plainWindow);
    print ("idle_paints", frame->paints - paintsBefore);
    closeEditor (*processor, editor, frame);
    return 0;
}

//==============================================================================
/** Runs this program once in child mode and collects its "key value" lines. */
std::map<std::string, double> runChild (const juce::String& self, const juce::StringArray& childArgs)
{
    juce::ChildProcess child;
    juce::StringArray command { self };
    command.addArray (childArgs);
    std::map<std::string, double> values;

    if (! child.start (command))
        return values;

    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (kPaintTimeoutMs * 2);

    for (const auto& line : juce::StringArray::fromLines (output))
    {
        const auto key = line.upToFirstOccurrenceOf (" ", false, false).trim();

        if (key.isNotEmpty() && line.containsChar (' '))
            values[key.toStdString()] = line.fromFirstOccurrenceOf (" ", false, false).getDoubleValue();
    }

    return values;
}

void report (const char* mode, int runs, const juce::String& self, const juce::StringArray& childArgs)
{
    std::map<std::string, std::vector<double>> samples;

    for (int run = 0; run < runs; ++run)
        for (auto& [key, value] : runChild (self, childArgs))
            samples[key].push_back (value);

    std::printf ("== %s (%d runs in fresh processes: median, min, max)\n", mode, runs);

    for (auto& [key, values] : samples)
    {
        std::sort (values.begin(), values.end());
        std::printf ("  %-40s %9.2f %9.2f %9.2f\n", key.c_str(), values[values.size() / 2], values.front(), values.back());
    }

    if (samples.empty())
        std::printf ("  (no figures: the child run failed)\n");
}
} // namespace

int main (int argc, char* argv[])
{
    // Settings, presets and the news cache of the runs go to a temporary folder; the news
    // feed is switched off there, so nothing reaches for the network.
    const auto scratch = zapling::test::redirectUserFolders();
    orbel::GlobalSettings ("Zapling", "Vantrel").setMakerInt (orbel::GlobalSettings::notificationsKey, 0, true);

    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    if (args.size() >= 2 && args[0] == "--child")
    {
        int result = 2;

        if (args[1] == "construct")
            result = childConstruct();
        else if (args[1] == "editor")
            result = childEditor (args.size() >= 3 ? args[2].getDoubleValue() : 1.0);
        else if (args[1] == "idle")
            result = childIdle (args.size() >= 3 ? args[2].getDoubleValue() : 10.0);

        scratch.deleteRecursively();
        return result;
    }

    int runs = 5;
    double idleSeconds = 10.0;
    double editorScale = 1.0;
    juce::StringArray modes;

    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--runs" && i + 1 < args.size())
            runs = juce::jmax (1, args[++i].getIntValue());
        else if (args[i] == "--idle-seconds" && i + 1 < args.size())
            idleSeconds = juce::jmax (1.0, args[++i].getDoubleValue());
        else if (args[i] == "--scale" && i + 1 < args.size())
            editorScale = juce::jlimit (ZaplingProcessorEditor::minScale, ZaplingProcessorEditor::maxScale,
                                        args[++i].getDoubleValue());
        else
            modes.add (args[i]);
    }

    if (modes.isEmpty())
        modes = { "construct", "editor", "idle" };

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const bool haveDisplay = std::getenv ("DISPLAY") != nullptr && *std::getenv ("DISPLAY") != 0;

    for (const auto& mode : modes)
    {
        if ((mode == "editor" || mode == "idle") && ! haveDisplay)
        {
            std::printf ("== %s skipped: no X display (run under xvfb-run)\n", mode.toRawUTF8());
            continue;
        }

        if (mode == "idle")
            report ("idle", 1, self, { "--child", "idle", juce::String (idleSeconds) });
        else if (mode == "editor")
            report ("editor", runs, self, { "--child", "editor", juce::String (editorScale) });
        else
            report (mode.toRawUTF8(), runs, self, { "--child", mode });
    }

    scratch.deleteRecursively();
    return 0;
}
