// The standalone program: one window with the processor's editor, playing into an audio device.

#include "core/GlobalSettings.h"
#include "core/SaveFailures.h"
#include "kit/OrbelStandaloneFilterWindow.h"
#include "kit/OrbelStandalonePluginHolder.h"
#include "kit/RepaintPacer.h"
#include "kit/TerminationSignals.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <cstdlib>

namespace
{
// The device set-up and the last state, in the per-user settings folder.
constexpr const char* kSettingsFileName = "ZaplingStandalone.xml";
// The exit status when a file the user's work was to be saved in could not be written.
constexpr int kExitStatusUnsaved = 1;
// The window's colour behind the editor (the editor's own background).
constexpr juce::uint32 kWindowColour = 0xff2c2c2d;

// When this variable names a file, the program appends the loudest output sample of every
// probe period to it: checks of the program from outside read what it plays.
constexpr const char* kProbeVariable = "ZAPLING_STANDALONE_PROBE";
constexpr int kProbePeriodMs = 50;

/** Appends "peak <value>" lines to the probe file, one per period. Message thread. */
class OutputProbe : private juce::Timer
{
public:
    OutputProbe (orbel::OrbelStandalonePluginHolder& h, const juce::File& f) : holder (h), file (f)
    {
        file.replaceWithText ({});
        startTimer (kProbePeriodMs);
    }

    ~OutputProbe() override { stopTimer(); }

private:
    void timerCallback() override
    {
        file.appendText ("peak " + juce::String (holder.takeOutputPeak(), 6) + "\n");
    }

    orbel::OrbelStandalonePluginHolder& holder;
    juce::File file;
};

} // namespace

class ZaplingStandaloneApp : public juce::JUCEApplication
{
public:
    ZaplingStandaloneApp()
    {
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Standalone;
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        // A session manager's SIGTERM or a lost terminal's SIGHUP quits as the close button
        // does: through the message loop, so that the state is saved.
        terminationSignals = std::make_unique<orbel::TerminationSignals> ([this] { systemRequestedQuit(); });

        // Before the window is made: its window-system side then starts no frame timer of its own
        // (the windows are painted when something in them changed).
        repaintPacerUse = std::make_unique<orbel::RepaintPacer::Use>();

        const orbel::GlobalSettings paths { JucePlugin_Name, JucePlugin_Manufacturer };
        const auto folder = paths.getSettingsFolder();
        folder.createDirectory();

        auto holder = std::make_unique<orbel::OrbelStandalonePluginHolder> (folder.getChildFile (kSettingsFileName));
        window = std::make_unique<orbel::OrbelStandaloneFilterWindow> (getApplicationName(), juce::Colour (kWindowColour),
                                                                       std::move (holder));
        window->setVisible (true);
        window->focusOnScreenKeyboard();

        if (const char* probePath = std::getenv (kProbeVariable); probePath != nullptr && *probePath != 0)
            probe = std::make_unique<OutputProbe> (*window->getPluginHolder(), juce::File (probePath));
    }

    void shutdown() override
    {
        probe.reset();
        window.reset(); // saves the session a last time

        // A save that still fails has lost what the user did since: stderr has said which and
        // why; the exit status says so too.
        if (orbel::SaveFailures::anyFailing())
            setApplicationReturnValue (kExitStatusUnsaved);

        repaintPacerUse.reset();

        // Last: a second request while the state is saved must not end the program midway.
        terminationSignals.reset();
    }

    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<orbel::RepaintPacer::Use> repaintPacerUse;
    std::unique_ptr<orbel::OrbelStandaloneFilterWindow> window;
    std::unique_ptr<OutputProbe> probe;
    std::unique_ptr<orbel::TerminationSignals> terminationSignals;
};

START_JUCE_APPLICATION (ZaplingStandaloneApp)
