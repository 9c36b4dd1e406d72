// Start-up cost of the plug-in, each figure taken in a fresh process (this program runs
// itself, or a test host, once per sample, so the first construction really is the process's
// first). Every figure a host pays, for both formats:
//
//   construct    time to construct the first processor and the ones after it; resident memory
//                of the bare process and with processors but no editor
//   editor       time from the editor's constructor to its first paint, and to the first paint
//                with the skin's pictures, and the CPU time of that open, for the first editor of
//                the process and for a second one; resident memory with the editor open and kept
//                after it closed                                         (needs an X display)
//   idle         CPU used by an open editor while nothing changes, in % of one core, beside the
//                same for a processor alone and for a plain empty window of the framework, and
//                the number of paints in that time                       (needs an X display)
//   clap         the CLAP module in the CLAP test host (claphost --mode startup): module load
//                time and memory, the first instance's create + init (wall clock and CPU), memory
//                of the module with one active instance and no editor, each later instance of 16
//   clap-pinned  the same with the host and every thread of the plug-in kept on one core
//   clap-idle    one instance and no editor in an idle CLAP host that offers timer-support and
//                posix-fd-support: CPU (% of one core) and wake-ups per second of the plug-in's
//                threads and of the host's main thread (claphost --mode idle)
//   clap-idle-own-thread   the same in a host that offers no posix-fd-support
//   vst2-idle    the same for the VST2 plug-in in the VST2 test host (vst2host idle)
//   clap-idle-editor   one instance in an idle CLAP host with timer-support and posix-fd-support,
//                without an editor, with its editor open and after it closed: wake-ups per
//                second (and CPU) of the plug-in's threads and of the host's main thread, and what
//                the open editor adds to the host's main thread (claphost --mode idle-editor)
//                                                                        (needs an X display)
//   clap-idle-editor-own-thread   the same in a host that offers no posix-fd-support
//   vst2-idle-editor   the same for the VST2 plug-in in the VST2 test host (vst2host idle-editor)
//   standalone-idle    the standalone program with its window open and no audio device (a
//                settings file that names none): wake-ups per second of all its threads together
//                and of the busiest, and its CPU                          (needs an X display)
//   files        the size of both plug-in files and of the embedded data
//   lookup-destroy  a processor, and a CLAP instance with its module's unload, destroyed 0.1 s,
//                1 s, 3 s and 6 s after creation while the news download looks up a name that
//                no name server answers, beside the goal of 100 ms (LookupDestroyFigures.h;
//                needs root)
//
// Usage: zapling_startup_bench [--runs N] [--idle-seconds S] [--scale S] [--clap-plugin FILE] [--vst2-plugin FILE]
//                              [--standalone FILE] [name...]
// (--scale: the editor's scale in the editor mode, 1 unless given)
// (no names: all; editor and idle are skipped without a display, the host figures when the
// test hosts were not built). --clap-plugin and --vst2-plugin give the host figures and file
// sizes of other plug-in files than this build's, an earlier build's for a before-and-after
// comparison (construct, editor, idle and the embedded data are always this build's); --standalone
// the same for the standalone program.
// Settings and presets go to a temporary folder, never the user's.

#include "LookupDestroyFigures.h"

#include "core/GlobalSettings.h"
#include "core/ZaplingAudioProcessor.h"
#include "editor/ZaplingPluginWindow.h"
#include "editor/ZaplingProcessorEditor.h"
#include "kit/EventLoopTimer.h"
#include "tests/DisplayTestSupport.h"
#include "tests/TestEnvironment.h"
#include "tools/hostcheck/HostFigures.h"

#include <BinaryData.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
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
// Time the message loop runs after an editor closed before the memory it kept is read.
constexpr int kCloseSettleMs = 1000;
// Time the standalone program is given to open its window and settle before it is measured.
constexpr int kStandaloneSettleMs = 8000;
// Longest wait for the standalone program to quit after it was asked to.
constexpr int kStandaloneQuitMs = 20000;

// What an idle Zapling may cost: wake-ups per second of any one thread of the plug-in's (and what
// an open editor may add to the host's main thread), with the editor open and with none; and of
// all the standalone program's threads together.
constexpr const char* kIdleEditorGoal = "at most 60 wake-ups a second on each thread of the plug-in's and at most 60 "
                                        "added to the host's main thread with the editor open, at most 1 on each thread "
                                        "of the plug-in's with it closed";
constexpr const char* kStandaloneGoal = "at most 100 wake-ups a second of all its threads together";

double msSince (Clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - start).count();
}

using hostcheck::printFigure;
using hostcheck::processCpuSeconds;
using hostcheck::residentMegabytes;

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
    double cpuMs = 0.0; // CPU time of the whole process from the open until the skin's paint
};

/** Opens an editor on the desktop and times its first paint and its first paint with the skin. */
OpenTimes openEditor (ZaplingAudioProcessor& processor, std::unique_ptr<juce::AudioProcessorEditor>& editor,
                      std::unique_ptr<Frame>& frame)
{
    OpenTimes times;
    const auto start = Clock::now();
    const double cpuStart = processCpuSeconds();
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
        times.skinPaintMs = msSince (start);

    times.cpuMs = (processCpuSeconds() - cpuStart) * 1000.0;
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
    printFigure ("rss_process_mb", residentMegabytes());
    juce::ScopedJuceInitialiser_GUI juceInit;
    printFigure ("rss_bare_mb", residentMegabytes());

    std::vector<std::unique_ptr<ZaplingAudioProcessor>> processors;
    auto start = Clock::now();
    processors.push_back (std::make_unique<ZaplingAudioProcessor>());
    printFigure ("first_processor_ms", msSince (start));
    printFigure ("rss_one_processor_mb", residentMegabytes());

    double slowest = 0.0, total = 0.0;

    for (int i = 0; i < kLaterProcessors; ++i)
    {
        start = Clock::now();
        processors.push_back (std::make_unique<ZaplingAudioProcessor>());
        const auto ms = msSince (start);
        slowest = std::max (slowest, ms);
        total += ms;
    }

    printFigure ("later_processor_mean_ms", total / kLaterProcessors);
    printFigure ("later_processor_max_ms", slowest);
    printFigure ("rss_eight_processors_mb", residentMegabytes());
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
    printFigure ("first_editor_first_paint_ms", first.firstPaintMs);
    printFigure ("first_editor_skin_paint_ms", first.skinPaintMs);
    printFigure ("first_editor_open_cpu_ms", first.cpuMs);
    printFigure ("rss_editor_open_above_processor_mb", residentMegabytes() - before);
    closeEditor (*processor, editor, frame);
    // what the closed editor left behind once its closing messages have run
    juce::MessageManager::getInstance()->runDispatchLoopUntil (kCloseSettleMs);
    printFigure ("rss_editor_closed_above_processor_mb", residentMegabytes() - before);

    const auto second = openEditor (*processor, editor, frame);
    printFigure ("second_editor_first_paint_ms", second.firstPaintMs);
    printFigure ("second_editor_skin_paint_ms", second.skinPaintMs);
    printFigure ("second_editor_open_cpu_ms", second.cpuMs);
    closeEditor (*processor, editor, frame);

    processor.reset();
    return first.skinPaintMs >= 0.0 && second.skinPaintMs >= 0.0 ? 0 : 1;
}

/** Runs the framework's own message loop (which sleeps until something is due, as a host's
    does) for a while and returns the process's CPU use in that time, in % of one core. */
double cpuPercentWhileIdle (double seconds)
{
    const double cpuBefore = processCpuSeconds();
    const auto start = Clock::now();

    // One step of the loop waits (without spinning) until a message or an event is due, and
    // returns only after it has dispatched one: a timer of the loop's own ends the last step
    // (with nothing else due, the step would wait for good).
    bool due = false;
    orbel::EventLoopTimer end ([&due] { due = true; });
    end.start (juce::roundToInt (seconds * 1000.0));

    while (! due)
        juce::dispatchNextMessageOnSystemQueue (false);

    const double wall = msSince (start) / 1000.0;
    return 100.0 * (processCpuSeconds() - cpuBefore) / wall;
}

int childIdle (double seconds)
{
    juce::ScopedJuceInitialiser_GUI juceInit;

    if (! zapling::test::prepareDisplay())
        return 1;

    auto processor = std::make_unique<ZaplingAudioProcessor>();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (kSettleMs);
    const double withoutEditor = cpuPercentWhileIdle (seconds);

    // The framework's own cost of any open window of that size (as the framework runs a window,
    // its peer repaints on a display-rate timer whether or not anything changed), for comparison.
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

    printFigure ("idle_cpu_percent_processor_only", withoutEditor);
    printFigure ("idle_cpu_percent_plain_window", plainWindow);
    printFigure ("idle_cpu_percent_editor_open", withEditor);
    printFigure ("idle_cpu_percent_editor_beyond_window", withEditor - plainWindow);
    printFigure ("idle_paints", frame->paints - paintsBefore);
    closeEditor (*processor, editor, frame);
    return 0;
}

/** A settings file for the standalone program that names no audio device, so that it opens its
    window with none (as on a machine without a sound card). */
bool writeStandaloneSettingsWithoutDevice()
{
    const auto folder = orbel::GlobalSettings ("Zapling", "Vantrel").getSettingsFolder();
    return folder.createDirectory()
        && folder.getChildFile ("ZaplingStandalone.xml")
               .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<PROPERTIES>\n  <VALUE name=\"audioSetup\">\n"
                                 "    <DEVICESETUP deviceType=\"\" audioOutputDeviceName=\"\" audioInputDeviceName=\"\"/>\n"
                                 "  </VALUE>\n</PROPERTIES>\n");
}

bool hasExited (pid_t pid, int& status)
{
    return waitpid (pid, &status, WNOHANG) == pid;
}

/** The standalone program with its window open and no audio device, while nothing happens: the
    wake-ups of all its threads (from /proc/<pid>/task, as the hosts count their own). */
int childStandaloneIdle (const juce::String& program, double seconds)
{
    if (! writeStandaloneSettingsWithoutDevice())
        return 1;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char* const arguments[] = { const_cast<char*> (program.toRawUTF8()), nullptr };
    pid_t pid = 0;
    const int spawned = posix_spawn (&pid, program.toRawUTF8(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy (&actions);

    if (spawned != 0)
        return 1;

    int status = 0;
    juce::Thread::sleep (kStandaloneSettleMs);

    if (hasExited (pid, status))
        return 1;

    const auto before = hostcheck::sampleThreads (pid);
    const auto start = Clock::now();
    juce::Thread::sleep (juce::roundToInt (seconds * 1000.0));
    const auto after = hostcheck::sampleThreads (pid);
    const double elapsed = msSince (start) / 1000.0;

    double wakes = 0.0, mostWakes = 0.0, cpu = 0.0;

    for (const auto& t : hostcheck::activityBetween (before, after, elapsed))
    {
        std::printf ("# thread %-16s cpu %7.3f %%  wakes %8.1f /s\n", t.name.c_str(), t.cpuPercent, t.wakesPerSecond);
        wakes += t.wakesPerSecond;
        mostWakes = std::max (mostWakes, t.wakesPerSecond);
        cpu += t.cpuPercent;
    }

    const bool ranThrough = ! hasExited (pid, status);

    if (ranThrough)
    {
        printFigure ("standalone_seconds", elapsed);
        printFigure ("standalone_threads", (double) after.size());
        printFigure ("standalone_wakes_per_second", wakes);
        printFigure ("standalone_thread_most_wakes_per_second", mostWakes);
        printFigure ("standalone_cpu_percent", cpu);

        // Asked to quit as a session manager does; it saves its state into the scratch folder.
        kill (pid, SIGTERM);
        const auto asked = Clock::now();

        while (! hasExited (pid, status))
        {
            if (msSince (asked) > kStandaloneQuitMs)
            {
                std::printf ("# the standalone program did not quit: ended\n");
                kill (pid, SIGKILL);
                waitpid (pid, &status, 0);
                return 1;
            }

            juce::Thread::sleep (50);
        }
    }

    return ranThrough ? 0 : 1;
}

//==============================================================================
/** Runs a program once and collects its "name value" lines (a lower-case name of letters,
    digits and underscores, then a number); everything else it prints is passed over. */
std::map<std::string, double> runChild (const juce::StringArray& command)
{
    juce::ChildProcess child;
    std::map<std::string, double> values;

    if (! child.start (command))
        return values;

    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (kPaintTimeoutMs * 2);

    for (const auto& line : juce::StringArray::fromLines (output))
    {
        const auto name = line.upToFirstOccurrenceOf (" ", false, false);
        const auto value = line.fromFirstOccurrenceOf (" ", false, false).trim();

        if (name.isNotEmpty() && name.containsOnly ("abcdefghijklmnopqrstuvwxyz0123456789_") && value.isNotEmpty()
            && value.containsOnly ("-0123456789.eE+"))
            values[name.toStdString()] = value.getDoubleValue();
    }

    return values;
}

void report (const juce::String& title, int runs, const juce::StringArray& command, const char* goal = nullptr)
{
    std::map<std::string, std::vector<double>> samples;

    for (int run = 0; run < runs; ++run)
        for (auto& [key, value] : runChild (command))
            samples[key].push_back (value);

    std::printf ("== %s (%d runs in fresh processes: median, min, max)\n", title.toRawUTF8(), runs);

    for (auto& [key, values] : samples)
    {
        std::sort (values.begin(), values.end());
        std::printf ("  %-44s %9.2f %9.2f %9.2f\n", key.c_str(), values[values.size() / 2], values.front(), values.back());
    }

    if (samples.empty())
        std::printf ("  (no figures: the child run failed)\n");

    if (goal != nullptr)
        std::printf ("  goal: %s\n", goal);
}

double fileMegabytes (const juce::String& path)
{
    return (double) juce::File (path).getSize() / (1024.0 * 1024.0);
}

/** The plug-in files, and the data embedded in this build. */
void reportFiles (const juce::String& clapPlugin, const juce::String& vst2Plugin)
{
    std::size_t embedded = 0;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        int size = 0;
        BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
        embedded += (std::size_t) size;
    }

    std::printf ("== files\n");
    std::printf ("  %-44s %9.2f\n", "clap_file_mb", fileMegabytes (clapPlugin));
    std::printf ("  %-44s %9.2f\n", "vst2_file_mb", fileMegabytes (vst2Plugin));
    std::printf ("  %-44s %9.2f\n", "embedded_data_mb", (double) embedded / (1024.0 * 1024.0));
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
        else if (args[1] == lookupdestroy::kProcessorChild && args.size() >= 3)
            result = lookupdestroy::runProcessorChild (args[2].getIntValue());
        else if (args[1] == lookupdestroy::kClapChild && args.size() >= 5)
            result = lookupdestroy::runClapChild (args[2].getIntValue(), args[3] == "1", args[4]);
        else if (args[1] == "standalone-idle" && args.size() >= 4)
            result = childStandaloneIdle (args[2], args[3].getDoubleValue());

        scratch.deleteRecursively();
        return result;
    }

    int runs = 5;
    double editorScale = 1.0;
    double idleSeconds = 10.0;
    juce::StringArray modes;
    juce::String clapPlugin (ZAPLING_BENCH_CLAP_PLUGIN);
    juce::String vst2Plugin (ZAPLING_BENCH_VST2_PLUGIN);
    juce::String standalone (ZAPLING_BENCH_STANDALONE);

    for (int i = 0; i < args.size(); ++i)
    {
        if (args[i] == "--runs" && i + 1 < args.size())
            runs = juce::jmax (1, args[++i].getIntValue());
        else if (args[i] == "--idle-seconds" && i + 1 < args.size())
            idleSeconds = juce::jmax (1.0, args[++i].getDoubleValue());
        else if (args[i] == "--scale" && i + 1 < args.size())
            editorScale = juce::jlimit (ZaplingProcessorEditor::minScale, ZaplingProcessorEditor::maxScale,
                                        args[++i].getDoubleValue());
        else if (args[i] == "--clap-plugin" && i + 1 < args.size())
            clapPlugin = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]).getFullPathName();
        else if (args[i] == "--vst2-plugin" && i + 1 < args.size())
            vst2Plugin = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]).getFullPathName();
        else if (args[i] == "--standalone" && i + 1 < args.size())
            standalone = juce::File::getCurrentWorkingDirectory().getChildFile (args[++i]).getFullPathName();
        else
            modes.add (args[i]);
    }

    if (modes.isEmpty())
        modes = { "construct", "editor", "idle", "clap", "clap-pinned", "clap-idle", "clap-idle-own-thread", "vst2-idle",
                  "clap-idle-editor", "clap-idle-editor-own-thread", "vst2-idle-editor", "standalone-idle", "files", "lookup-destroy" };

    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    const bool haveDisplay = std::getenv ("DISPLAY") != nullptr && *std::getenv ("DISPLAY") != 0;
    const bool haveHosts = juce::File (ZAPLING_BENCH_CLAPHOST).existsAsFile() && juce::File (ZAPLING_BENCH_VST2HOST).existsAsFile();
    const juce::String idleSecondsText (idleSeconds);
    const juce::StringArray clapHost { ZAPLING_BENCH_CLAPHOST, clapPlugin };

    for (const auto& mode : modes)
    {
        if ((mode == "editor" || mode == "idle" || mode.contains ("idle-editor") || mode == "standalone-idle") && ! haveDisplay)
        {
            std::printf ("== %s skipped: no X display (run under xvfb-run)\n", mode.toRawUTF8());
            continue;
        }

        if ((mode.startsWith ("clap") || mode.startsWith ("vst2")) && ! haveHosts)
        {
            std::printf ("== %s skipped: the test hosts were not built\n", mode.toRawUTF8());
            continue;
        }

        juce::String whyNot;

        if (mode == "lookup-destroy" && ! lookupdestroy::canRun (whyNot))
        {
            std::printf ("== %s skipped: %s\n", mode.toRawUTF8(), whyNot.toRawUTF8());
            continue;
        }

        if (mode == "standalone-idle" && ! juce::File (standalone).existsAsFile())
        {
            std::printf ("== %s skipped: the standalone program was not built\n", mode.toRawUTF8());
            continue;
        }

        auto withArguments = [] (juce::StringArray command, const juce::StringArray& arguments)
        {
            command.addArray (arguments);
            return command;
        };

        if (mode == "idle")
            report (mode, 1, { self, "--child", "idle", idleSecondsText });
        else if (mode == "construct")
            report (mode, runs, { self, "--child", mode });
        else if (mode == "editor")
            report (mode, runs, { self, "--child", mode, juce::String (editorScale) });
        else if (mode == "clap")
            report (mode, runs, withArguments (clapHost, { "--mode", "startup" }));
        else if (mode == "clap-pinned")
            report (mode, runs, withArguments (clapHost, { "--mode", "startup", "--pin-to-one-core" }));
        else if (mode == "clap-idle")
            report (mode, 1, withArguments (clapHost, { "--mode", "idle", "--idle-seconds", idleSecondsText }));
        else if (mode == "clap-idle-own-thread")
            report (mode, 1, withArguments (clapHost, { "--mode", "idle", "--no-fd-support", "--idle-seconds", idleSecondsText }));
        else if (mode == "vst2-idle")
            report (mode, 1, { ZAPLING_BENCH_VST2HOST, vst2Plugin, "--idle-seconds", idleSecondsText, "idle" });
        else if (mode == "clap-idle-editor")
            report (mode, 1, withArguments (clapHost, { "--mode", "idle-editor", "--idle-seconds", idleSecondsText }), kIdleEditorGoal);
        else if (mode == "clap-idle-editor-own-thread")
            report (mode, 1, withArguments (clapHost, { "--mode", "idle-editor", "--no-fd-support", "--idle-seconds", idleSecondsText }),
                    kIdleEditorGoal);
        else if (mode == "vst2-idle-editor")
            report (mode, 1, { ZAPLING_BENCH_VST2HOST, vst2Plugin, "--idle-seconds", idleSecondsText, "idle-editor" }, kIdleEditorGoal);
        else if (mode == "standalone-idle")
            report (mode, 1, { self, "--child", "standalone-idle", standalone, idleSecondsText }, kStandaloneGoal);
        else if (mode == "files")
            reportFiles (clapPlugin, vst2Plugin);
        else if (mode == "lookup-destroy")
            lookupdestroy::report (self, runs, clapPlugin, runChild);
        else
            std::printf ("== %s: no such figure\n", mode.toRawUTF8());
    }

    scratch.deleteRecursively();
    return 0;
}
