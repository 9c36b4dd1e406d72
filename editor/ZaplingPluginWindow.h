#pragma once

#include "core/GlobalSettings.h"
#include "core/SaveFailures.h"
#include "editor/NewWaveformMonitor.h"
#include "editor/StepperGUI.h"
#include "editor/WaveformEditor.h"
#include "kit/AboutWindow.h"
#include "kit/ComboboxSubmenu.h"
#include "kit/ImageBox.h"
#include "kit/Link.h"
#include "kit/LoadingOverlay.h"
#include "kit/NotificationWindow.h"
#include "kit/OrbelBubble.h"
#include "kit/OrbelButton.h"
#include "kit/OrbelKnob.h"
#include "kit/OrbelLabel.h"
#include "kit/OrbelMidiKeyboardComponent.h"
#include "kit/OrbelTopBox.h"
#include "kit/OrbelTopNotificationAmount.h"
#include "kit/RepaintPacer.h"
#include "kit/RoundedBox.h"
#include "kit/SharedData.h"
#include "kit/ValueBox.h"
#include "kit/WindowClock.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <utility>

class ZaplingAudioProcessor;
class ZaplingProcessorEditor;

namespace orbel
{
class OrbelKnob;
}

/** The whole user interface: one component of design size 750 x 452 that the editor
    scales as a whole.

    The window owns every control, panel and overlay, lays them out through its two
    builders, initTopBar() (the strip along the top, the background picture and the
    EDITOR button) and initUI() (the main panel below it), and pulls the processor's state
    every 55 ms, on the ticks of the windows' clock (WindowClock: one wake-up a tick for every
    open window); what changed is painted soon after, never on a frame timer (RepaintPacer). The
    builders run once when
    the window is made and again whenever the skin's pictures change (first load, brightness or
    contrast): a second run replaces what the first made, never adds to it.

    The skin's pictures come from the process-wide store. When a window opens before the
    store has made them, it shows its loading overlay, asks the store for them, and builds
    its skin again once they are there, the same way it does after a re-tint.

    Message thread only. */
class ZaplingPluginWindow : public juce::Component,
                            public juce::Slider::Listener,
                            public juce::ChangeListener,
                            public juce::Button::Listener,
                            public juce::ComboBox::Listener,
                            public juce::ActionListener,
                            public juce::MultiTimer,
                            public orbel::WindowClock::Listener,
                            private orbel::SaveFailures::Listener
{
public:
    /** Tick ids of timerCallback(): the synchronisation with the processor (the clock's ticks),
        and the one-shot timer of the lock marks. */
    enum TimerId
    {
        syncTimerId = 0,
        lockMarksTimerId = 1
    };
    /** The lock marks are applied this long after the main panel was built, in ms. */
    static constexpr int lockMarksDelayMs = 1000;

    /** The number of top-bar pictures: normal and pressed, for eight buttons. */
    static constexpr int numTopBarImages = 16;
    /** Width of the news panel, in design pixels. */
    static constexpr int notificationPanelWidth = 300;

    //==============================================================================
    /** The "EDITOR" button under the waveform display, shown while a custom wave is
        selected; any mouse button calls its click handler. */
    class OpenEditorButton : public juce::Component
    {
    public:
        OpenEditorButton();
        ~OpenEditorButton() override;

        void mouseDown (const juce::MouseEvent&) override;
        void paint (juce::Graphics&) override;

        /** Called on a press; empty until the builder sets it. */
        std::function<void()> onClick;

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OpenEditorButton)
    };

    //==============================================================================
    ZaplingPluginWindow (ZaplingAudioProcessor&, ZaplingProcessorEditor&);
    ~ZaplingPluginWindow() override;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    /** Put on the desktop (inside the editor, inside a host's window): the window is watched and
        painted from the loop's next turn on, not from the pacer's next look. */
    void parentHierarchyChanged() override;
    void timerCallback (int timerId) override;

    // The controls report here.
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;
    void buttonClicked (juce::Button*) override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void actionListenerCallback (const juce::String& message) override;
    void comboBoxChanged (juce::ComboBox*) override;

    /** Builds the top bar, lays the background picture under the whole window and places
        the EDITOR button. Must run before initUI(). */
    void initTopBar();
    /** Builds the main panel below the top bar. */
    void initUI();
    /** Decodes the sixteen top-bar pictures (once, at construction; they are not tinted). */
    void loadButtonImages();

    /** Starts a re-tint of the skin with the processor's brightness and contrast, showing
        the loading overlay until the pictures are there and the skin is rebuilt. */
    void updateGraphics();
    /** Rebuilds the skin from the store's new pictures and hides the loading overlay.
        Runs on the message thread, posted there by the store after a pass (never on the
        store's own thread, and never after the window is gone). */
    void graphicsUpdatedCallback();

    /** True while the loading overlay waits for the skin's pictures. */
    bool isWaitingForSkin() const { return loadingOverlay.isVisible(); }

    /** An edit of the user changed the state outside the parameters (sequencer, custom waves,
        locks, MIDI-learn removals, sound settings, the preset path): the processor's listeners
        hear of it, the host to mark its project as changed, the standalone program to save
        its session. Only for the user's edits: never from the synchronisation or a state load. */
    void stateEdited();

    /** Closes the popup menus this window opened: menus shown inside the editor, and menus
        on the desktop drawn with this processor's look-and-feels. Other instances' menus stay
        open. */
    void dismissOwnMenus();

    //==============================================================================
    // Main panel: synchronisation, widget events, locks, MIDI learn and the randomizer.

    /** One pass of the synchronisation: moves every control whose value changed in the
        processor or the engine, never a knob the mouse holds. */
    void synchroniseControls();
    /** Applies the processor's list of locked parameters to the controls' lock marks. */
    void applyLockMarks();
    /** Shows the amplitude or the pitch envelope as the processor's envelope target says. */
    void updateEnvelopeTargetLabel();
    /** A click of a button bound to no parameter. */
    void handleNonParameterButton (juce::Button*);
    /** Opens or closes the step-sequencer panel with the cover behind it. */
    void setStepperPanelOpen (bool open);
    /** Mirrors the controls' lock flags into the processor's lock list and lock text. */
    void rebuildLockedParameterList();
    /** Locks (or unlocks) every control. */
    void setAllLocked (bool shouldBeLocked);
    /** Gives every unlocked knob, parameter button and list box a random value; never Bypass,
        the sequencer, the custom waves or the settings. */
    void randomizeParameters();
    /** Arms MIDI learn for the control that asked for it. */
    void armMidiLearn();
    /** Unbinds the controllers of the controls whose "Remove CC" was chosen. */
    void removeLearnedControllers();
    /** Gives every control its learned controller from the MIDI-learn map. */
    void updateMidiLearnMarks();
    /** The EDITOR button while a custom wave is selected, else the "WAVEFORM" caption. */
    void updateEditorButtonVisibility();
    /** Knobs not held by the mouse and parameter switches take their parameters' values. */
    void synchroniseKnobsAndButtons();
    /** The step-sequencer panel takes the processor's lanes, switches and rate where they differ. */
    void synchroniseStepperPanel();

    //==============================================================================
    // The wave panels: the waveform editor and the custom waves it and the monitor show.

    /** Sets up the hidden waveform editor and fills it and the monitor with the custom waves
        every voice plays (part of initUI). */
    void initWavePanels();
    /** The EDITOR button's action: opens the waveform editor on the custom wave that sounds (or
        the one last edited), over the cover, and marks the help tour as done. */
    void openWaveformEditor();
    /** The editor's and the monitor's copies of the custom waves take the processor's table; the
        editor's visible points and the monitor's path follow. */
    void reloadCustomWaves();
    /** Part of the synchronisation. While the editor is closed, it and the oscillator-wave box
        follow the processor's wave; while it is open neither is moved. The monitor's custom waves
        follow the processor's when they differ (a host state or a paste brought others). */
    void synchroniseWavePanels();
    /** An edit in the waveform editor: the whole table goes to every voice at once, the
        oscillator switches to the wave being edited and the monitor redraws. */
    void handleWaveformEditorChange();

    //==============================================================================
    // Members, in the order they are built; each is configured by the builders.

    /** Covers the whole window while the skin's pictures are being made. */
    orbel::LoadingOverlay loadingOverlay;
    /** Laid over the whole window, shown from the options menu. */
    AboutWindow aboutBox;
    /** The news panel, anchored under the notifications button. */
    orbel::NotificationWindow notificationWindow { notificationPanelWidth };
    /** The skin's background picture, under everything else. */
    juce::ImageComponent background;
    juce::PopupMenu linksMenu;
    juce::PopupMenu optionsMenu;
    /** Normal and pressed pictures of the eight top-bar buttons, in pairs. */
    std::array<juce::Image, numTopBarImages> topBarImages;
    /** The product name next to the logo; the look-and-feel draws this name large. */
    juce::Label productNameLabel;
    /** The maker's logo, made anew by every initTopBar(). */
    std::unique_ptr<juce::Drawable> logo;
    //==============================================================================
    // The top bar (initTopBar): its controls, and the actions behind them.

    /** Indices of the top-bar buttons; their pictures are topBarImages[2 i] and [2 i + 1]. */
    enum TopBarButton
    {
        prevPresetButtonIndex,
        nextPresetButtonIndex,
        savePresetButtonIndex,
        deletePresetButtonIndex,
        randomizerButtonIndex,
        notificationsButtonIndex,
        optionsButtonIndex,
        bypassButtonIndex,
        numTopBarButtons
    };

    /** A picture-less button over the logo and the product name: opens the links menu. */
    orbel::OrbelButton logoButton;
    /** The frames behind the preset controls and behind the right-hand buttons. */
    orbel::OrbelTopBox presetFrame, rightFrame;
    /** Shows 1 over the bell while a new notification waits. */
    orbel::OrbelTopNotificationAmount notificationBadge;
    /** The current preset's name and the menu of the presets folder. */
    orbel::ComboboxSubmenu presetBrowser;
    orbel::OrbelButton prevPresetButton, nextPresetButton, savePresetButton, deletePresetButton,
        randomizerButton, notificationsButton, optionsButton, bypassButton;
    /** The power switch of the step-sequencer panel. */
    orbel::OrbelButton stepperToggle;

    /** The knobs bound to parameters, in the order initUI binds them (emptied by initTopBar). */
    juce::Array<orbel::OrbelKnob*> knobList;
    /** The switches bound to parameters: Bypass first, then the main panel's (emptied by
        initTopBar). */
    juce::Array<orbel::OrbelButton*> parameterButtonList;

    /** The save dialog while it is open; replaced by the next save, or goes with the window. */
    std::unique_ptr<juce::FileChooser> saveDialog;

    /** The logo button, preset controls, frames, badge, right-hand buttons, links menu and
        stepper power switch: the part of initTopBar between the product name and the EDITOR
        button. */
    void buildTopBarControls();
    /** The links menu, made anew. */
    void buildLinksMenu();

    /** The top-bar button of an index. */
    orbel::OrbelButton& getTopBarButton (TopBarButton index);

    /** Shows the links menu under the logo. */
    void showLinksMenu();
    // The links menu's actions; each opens its address in the desktop's browser.
    void onWebsiteLinkSelected();
    void onChatLinkSelected();
    void onPhotoLinkSelected();
    void onMicroblogLinkSelected();
    void onSocialNetworkLinkSelected();
    void onVideoLinkSelected();
    /** The options menu's web-page item: the maker's web page, whose address is a setting. */
    void onWebPageSelected();

    /** Rebuilds the options menu from the current settings. */
    void initMorePopupMenu();
    /** Builds the options menu, then shows it at the Options button. */
    void showOptionsMenu();
    /** In a standalone build, the audio/MIDI settings item and the MIDI-channel submenu at the
        top of the options menu; nothing in the plug-ins. */
    void addStandaloneItems (juce::PopupMenu& menu);
    /** The standalone program's audio/MIDI settings item: the settings dialog of the window
        that holds this processor. */
    void onAudioMidiSettingsSelected();
    /** Gives every knob, parameter button and list box (and the stepper's power switch) the mouse
        handedness. */
    void applyLeftHandedMouse (bool leftHanded);

    /** Loads the preset the browser selected (its change message). */
    void loadPresetFromBrowser();

    /** Save Preset: opens the save dialog asynchronously. */
    void onSavePresetClicked();
    /** The dialog closed: writes the preset there (".vlp" added when missing) and selects it,
        or shows why it failed. An existing file is replaced only when it is a preset inside the
        presets folder (links followed to the file they name), and only after a question when
        the dialog asked about another name than the file written. */
    void onSavePresetFileChosen (const juce::File& chosen);
    /** Writes the preset (when the file may be replaced) and selects it, or shows why it
        failed. */
    void savePresetTo (const juce::File& target);
    /** The file the save dialog starts at: the selected preset, else the user folder (made when
        missing), with the selected preset's name when it is a factory preset. */
    juce::File getInitialSaveFile();
    /** Delete Preset: asks about the selected preset by name, then moves it to the trash; with
        none selected, says so and asks nothing. */
    void onDeletePresetClicked();
    /** The confirmation closed (result 0: cancelled). Moves the file to the trash only when it
        is a preset inside the presets folder; a failed move is shown, never passed over. After
        the move no preset is selected or named, in the browser and in the processor. */
    void onDeletePresetConfirmed (int result, const juce::String& path);
    /** "Open presets folder" found nothing to open the folder with: says so and names it. */
    void onPresetsFolderNotOpened (const juce::File& folder);
    /** Notifications: fills and opens the news panel and clears the badge. */
    void onNotificationsClicked();

    /** A failed save or delete is told in a message box; when set, this is called instead
        (title, message). A failed save of the settings or the MIDI-learn bindings comes here
        too (SaveFailures), in the plug-ins; the standalone program's window shows those. */
    std::function<void (const juce::String&, const juce::String&)> failureReporter;
    void showFailure (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message);

    /** A yes-or-no question in a message box, yes on the button of that text (empty: the
        framework's "OK"); the answer comes later, on the message thread. When set, the asker
        is called instead (title, message, answer). */
    std::function<void (const juce::String&, const juce::String&, std::function<void (bool)>)> questionAsker;
    void askQuestion (const juce::String& title, const juce::String& message, const juce::String& yesText,
                      std::function<void (bool)> answer);

    /** Presets are saved by default into this folder of the presets folder. */
    static constexpr const char* userPresetsFolderName = "User";
    /** A preset path containing this (any case) is not offered as the dialog's start. */
    static constexpr const char* factoryPresetMarker = "factory";
    static constexpr const char* saveDialogTitle = "Save Preset";
    static constexpr const char* saveFailedTitle = "Could Not Save Preset";
    static constexpr const char* settingsSaveFailedTitle = "Could Not Save Settings";
    static constexpr const char* replaceTitle = "Replace Preset";
    static constexpr const char* replaceQuestion = "A preset of this name exists. Replace ";
    static constexpr const char* replaceButtonText = "Replace";
    static constexpr const char* deleteTitle = "Delete Preset";
    static constexpr const char* deleteQuestion = "Move to the trash: ";
    static constexpr const char* deleteFailedTitle = "Preset Not Deleted";
    static constexpr const char* folderNotOpenedTitle = "Presets Folder Not Opened";
    static constexpr const char* folderNotOpenedText =
        "No file manager could open the presets folder (none may be installed). The presets are in:\n";
    static constexpr const char* nothingToDeleteText =
        "No preset is selected, so there is nothing to move to the trash. Choose one in the preset menu first.";
    /** The news panel's own entries (no news, news switched off) carry the blank face. */
    static constexpr const char* placeholderIdentifier = orbel::NotificationList::blankFaceMarker;
    static constexpr const char* noNewsTitle = "No news";
    static constexpr const char* noNewsText = "There is nothing new for now.";
    static constexpr const char* newsOffTitle = "Notifications are off";
    static constexpr const char* newsOffText = "Switch them on in the options menu to see the news.";


    //==============================================================================
    // Main panel (built by initUI). Knobs, one per knob parameter:
    orbel::OrbelKnob oscFineTuneKnob { "OscFineTune" }, oscTuneKnob { "OscTune" }, oscVolKnob { "OscVol" },
        subOscVolKnob { "SubOscVol" }, attackKnob { "Attack" }, decayKnob { "Decay" }, sustainKnob { "Sustain" },
        releaseKnob { "Release" }, cutoffKnob { "Cutoff" }, resonanceKnob { "Resonance" }, glideKnob { "Glide" },
        delayTimeKnob { "DelayTime" }, delayFeedbackKnob { "DelayFeedback" }, delayWetKnob { "DelayWet" },
        bitsKnob { "Bits" }, sampleRateKnob { "SampleRate" }, lfoRateKnob { "LFORate" }, lfoAmtKnob { "LFOAmt" },
        pitchAttackKnob { "Pitch Attack" }, pitchDecayKnob { "Pitch Decay" }, pitchSustainKnob { "Pitch Sustain" },
        pitchReleaseKnob { "Pitch Release" }, pitchAmountKnob { "Pitch Amount" };
    /** The main panel's parameter switches. */
    orbel::OrbelButton lfoSyncButton, monoPolyButton, delaySyncButton, filterModeButton;
    orbel::ImageBox lfoWaveBox;
    orbel::ValueBox lfoDestBox;
    /** Drawn behind the LFO-destination box. */
    orbel::RoundedBox lfoDestFrame;
    orbel::ValueBox subOscTuneBox;
    orbel::RoundedBox subOscTuneFrame;
    /** Joins the sub-oscillator volume knob to its tune box. */
    Link subOscLink;
    /** The 26 oscillator waves; shows no picture, the waveform monitor over it shows the wave. */
    orbel::ImageBox oscWaveBox;
    /** Hidden until the stepper power switch opens it. */
    StepperGUI stepperPanel;
    /** Covers the main panel behind an open panel; a click on it closes the panel. */
    orbel::OrbelButton backgroundCover;
    /** Switches the envelope section between the amplitude and the pitch envelope. */
    orbel::OrbelButton envelopeTargetSwitch;
    // (end of the main panel's controls)

    OpenEditorButton editorButton;
    /** The custom-wave hint: transparent and hidden until it is faded in; under an open panel. */
    orbel::OrbelBubble helpBubble;
    /** The envelope the section shows: 0 amplitude, 1 pitch. */
    juce::uint8 rememberedEnvelopeTarget = 0;
    /** The main panel's captions, made anew by every initUI(). */
    juce::OwnedArray<OrbelLabel> knobCaptions, smallCaptions, sectionTitles;
    /** Handles on captions of those lists (null before the first initUI()). */
    OrbelLabel* waveformCaption = nullptr;
    std::array<OrbelLabel*, 4> amplitudeEnvelopeCaptions {};
    std::array<OrbelLabel*, 5> pitchEnvelopeCaptions {};
    OrbelLabel* envelopeTargetCaption = nullptr;
    /** The randomizer's draws. */
    juce::Random random;
    /** The window's own handle on the settings files and folders. */
    orbel::GlobalSettings windowSettings { JucePlugin_Name, JucePlugin_Manufacturer };
    // (the keyboard strip of a standalone build joins here)
    /** The frame picture around the waveform monitor. */
    juce::ImageComponent waveformFrame;
    /** Draws the wave that sounds, or the one selected. */
    NewWaveformMonitor waveformMonitor;
    /** Where the user draws the eight custom waves; hidden until the EDITOR button opens it. */
    WaveformEditor waveformEditor;

    ZaplingAudioProcessor* processor = nullptr;
    ZaplingProcessorEditor* editor = nullptr;

    //==============================================================================
    // The on-screen keyboard strip below the panel: only the standalone program has it.

    /** Makes the keyboard strip on the processor's keyboard state and lays it out; does
        nothing in the plug-ins. Called once, by the constructor. */
    void initKeyboardStrip();
    /** Sizes the window for the processor's keyboard height (none: 750 x 452) and shows the
        strip along the bottom, or hides it for a height of 0. Standalone program only. */
    void updateKeyboardLayout();

    /** The strip's look, in design pixels. */
    static constexpr int keyboardKeyWidth = 60;
    static constexpr int keyboardScrollButtonWidth = 16;
    static constexpr float keyboardBlackKeyLength = 0.6f;
    // MIDI note number: C4, from which the computer keys play (the keyboard's key-mapping
    // octave follows the view).
    static constexpr int keyboardLowestVisibleKey = 72;
    /** Gap between the strip's bottom and the window's, in design pixels. */
    static constexpr int keyboardBottomGap = 2;

    /** The keyboard strip; exists only in the standalone program. */
    std::unique_ptr<orbel::OrbelMidiKeyboardComponent> keyboardStrip;

    /** True while the windows' clock calls the synchronisation, every guiSyncPeriodMs. */
    bool isSynchronising() const;

private:
    void saveFailed (const juce::File& file, const juce::String& reason) override;

    /** A tick of the windows' clock: the synchronisation. */
    void windowClockTick() override;

    /** Held while the window lives: the windows are painted when something changed in them, never
        on a timer of their own (made before any part of the window is shown). */
    orbel::RepaintPacer::Use repaintPacerUse;

    /** The four list boxes with the parameter names they stand for, in lock-list order. */
    std::array<std::pair<orbel::ListSelector*, const char*>, 4> listBoxesByName();

    void showLoadingOverlay();
    void hideLoadingOverlay();

    /** Skin requests made to the store and not answered yet; the overlay goes when none is left. */
    int pendingSkinRequests = 0;

    /** Held while the window is open: when the last window goes, the store lets go of the knob
        frames and the cover made so far. */
    std::unique_ptr<SharedData::Viewer> skinViewer;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZaplingPluginWindow)
};
