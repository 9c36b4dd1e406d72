#include "editor/ZaplingPluginWindow.h"

#include "core/DesktopTrash.h"
#include "core/OrbelParameter.h"
#include "core/PathBytes.h"
#include "core/PresetFiles.h"
#include "core/ZaplingAudioProcessor.h"
#include "editor/ZaplingProcessorEditor.h"
#include "kit/EmbeddedResources.h"
#include "kit/LinkLauncher.h"
#include "kit/OrbelStandalonePluginHolder.h"
#include "kit/SharedData.h"

// The top bar: its controls, the links and options menus, and the preset and news actions.

namespace
{
using Parameter = ZaplingAudioProcessor::OrbelParameter;

// The top-bar pictures, normal then pressed, for: previous preset, next preset, save,
// delete, randomizer, notifications, options, bypass. The bypass switch shows "on" while
// the sound runs (parameter off) and "off" while it is bypassed.
constexpr const char* kTopBarPictureFiles[ZaplingPluginWindow::numTopBarImages] = {
    "prev_off_2x.png",   "prev_on_2x.png",   "next_off_2x.png", "next_on_2x.png",
    "save_off_2x.png",   "save_on_2x.png",   "delete_off_2x.png", "delete_on_2x.png",
    "random_off_2x.png", "random_on_2x.png", "bell_off_2x.png", "bell_on_2x.png",
    "more_off_2x.png",   "more_on_2x.png",   "bypass_on_2x.png", "bypass_off_2x.png",
};

// Top bar, in design coordinates of the 750 x 452 window.
constexpr const char* kLogoFile = "vantrel-logo.svg";
const juce::Rectangle<float> kLogoArea { 5.0f, 5.0f, 35.0f, 35.0f };
const juce::Rectangle<int> kProductNameBounds { 39, 0, 150, 46 };
// The logo is drawn in black; on the dark bar it and the product name are light grey.
const juce::Colour kTopBarTextColour { 0xffd2d2d2 };
// The look-and-feel draws a label of this name in the large bold face.
constexpr const char* kProductNameComponentName = "pluginName";

// The top bar's controls, in design coordinates.
const juce::Rectangle<int> kLogoButtonBounds { 0, 0, 150, 46 };
const juce::Rectangle<int> kPresetFrameBounds { 253, 9, 322, 29 };
const juce::Rectangle<int> kRightFrameBounds { 650, 9, 92, 29 };
const juce::Point<int> kPrevPresetPosition { 255, 10 };
const juce::Point<int> kNextPresetPosition { 255, 24 };
// The browser follows the arrows; save, delete and randomizer follow it, 32 apart.
constexpr int kPresetBrowserY = 10, kPresetBrowserWidth = 202, kPresetBrowserHeight = 25;
constexpr int kPresetActionsY = 10, kPresetActionsGap = 1, kPresetActionsStep = 32;
const juce::Point<int> kNotificationsPosition { 655, 13 };
const juce::Point<int> kOptionsPosition { 685, 13 };
const juce::Point<int> kBypassPosition { 715, 13 };
const juce::Point<int> kStepperTogglePosition { 202, 12 };
// The badge hangs over the bell's top right; the news panel's corner under the bell.
constexpr int kBadgeOffsetX = 12, kBadgeOffsetY = -3, kBadgeWidth = 11, kBadgeHeight = 16;
constexpr int kNewsAnchorOffsetX = 19, kNewsAnchorOffsetY = 3;

// The frames of the top bar: a dark fill, a near-black inner outline and a faint outer lip.
const juce::Colour kTopBoxFill { 0xff232323 };
const juce::Colour kTopBoxInnerOutline { 0xff0a0a0b };
const juce::Colour kTopBoxOuterOutline { juce::Colour (0xff333535).withAlpha (0.7f) };

// The links menu: the maker's pages, each with an icon drawn black and shown dark grey.
const juce::Colour kLinkIconColour { 0xff202020 };
constexpr int kMenuItemHeight = 24;
constexpr const char* kWebsiteLinkText = "www.vantrel.com";
constexpr const char* kWebsiteLink = "https://www.vantrel.com";
constexpr const char* kChatLink = "https://www.vantrel.com/chat";
constexpr const char* kPhotoLink = "https://www.vantrel.com/photos";
constexpr const char* kMicroblogLink = "https://www.vantrel.com/posts";
constexpr const char* kSocialNetworkLink = "https://www.vantrel.com/community";
constexpr const char* kVideoLink = "https://www.vantrel.com/videos";

// The EDITOR button sits under the waveform display, in place of its caption.
const juce::Rectangle<int> kEditorButtonBounds { 340, 287, 70, 20 };

juce::Image decodeEmbeddedPicture (const char* fileName)
{
    int size = 0;

    if (auto* data = orbel::EmbeddedResources::find (fileName, size))
        return juce::ImageFileFormat::loadFrom (data, (size_t) size);

    return {};
}

std::unique_ptr<juce::Drawable> makeDrawable (const char* fileName)
{
    int size = 0;

    if (auto* data = orbel::EmbeddedResources::find (fileName, size))
        return juce::Drawable::createFromImageData (data, (size_t) size);

    return nullptr;
}

std::unique_ptr<juce::Drawable> makeLogo()
{
    return makeDrawable (kLogoFile);
}

/** An embedded vector icon with its black recoloured. */
std::unique_ptr<juce::Drawable> makeIcon (const char* fileName, juce::Colour colour)
{
    auto icon = makeDrawable (fileName);

    if (icon != nullptr)
        icon->replaceColour (juce::Colours::black, colour);

    return icon;
}

// The options menu's brightness and contrast steps, darkest first.
struct SkinStep
{
    const char* text;
    float value;
};

constexpr SkinStep kSkinSteps[] = {
    { "-30%", -0.3f }, { "-25%", -0.25f }, { "-20%", -0.2f }, { "-15%", -0.15f }, { "-10%", -0.1f },
    { "-5%", -0.05f }, { "0%", 0.0f },     { "+5%", 0.05f },  { "+10%", 0.1f },   { "+15%", 0.15f },
    { "+20%", 0.2f },  { "+25%", 0.25f },  { "+30%", 0.3f },
};

constexpr const char* kBoostTexts[] = { "No Boost", "+3 dB", "+6 dB", "+9 dB", "+12 dB" };
constexpr int kMaxSequencerSteps = 8;
constexpr int kMaxBendSemitones = 12;
// Velocity curves as the processor numbers them, in menu order.
constexpr int kSoftCurve = 2, kLinearCurve = 0, kHardCurve = 1;

// Window sizes: the scale written, and the band of scales that ticks each item (the editor
// derives its scale from a truncated width, so 75 % reads back as 0.7493).
constexpr double kSmallScale = 0.75, kNormalScale = 1.0, kLargeScale = 1.25;
constexpr double kNormalScaleLow = 0.99, kNormalScaleHigh = 1.01;
constexpr int kSmallWidth = 562, kLargeWidth = 937;

constexpr const char* kSettingsIconFile = "settings.svg";
// The standalone program's items at the top of the options menu.
constexpr const char* kAudioMidiSettingsText = "Audio/MIDI Settings...";
constexpr const char* kMidiChannelText = "MIDI Channel";

/** Every voice of the synthesiser; none without one. */
template <typename Function>
void forEachVoice (ZaplingAudioProcessor& processor, Function&& function)
{
    if (auto* synth = processor.synth.get())
        for (int v = 0; v < synth->getNumVoices(); ++v)
            if (auto* voice = dynamic_cast<VantrelOrbel::OscillatorVoice2*> (synth->getVoiceUnlocked (v)))
                function (*voice);
}

/** An item that runs an action when chosen. */
juce::PopupMenu::Item actionItem (int& nextId, const juce::String& text, bool ticked, bool enabled,
                                  std::function<void()> action)
{
    juce::PopupMenu::Item item (text);
    item.itemID = nextId++;
    item.isTicked = ticked;
    item.isEnabled = enabled;
    item.action = std::move (action);
    return item;
}
} // namespace

//==============================================================================
void ZaplingPluginWindow::loadButtonImages()
{
    for (size_t i = 0; i < topBarImages.size(); ++i)
        topBarImages[i] = decodeEmbeddedPicture (kTopBarPictureFiles[i]);
}

void ZaplingPluginWindow::initTopBar()
{
    // initUI refills both lists.
    knobList.clearQuick();
    parameterButtonList.clearQuick();

    // The skin's background under the whole window, taken afresh from the store.
    addAndMakeVisible (background);
    background.setImage (processor->sharedData->getSkinImage (SharedData::backgroundSlot));
    background.setBounds (0, 0, getWidth(), getHeight() - editor->extraHeight);
    background.setInterceptsMouseClicks (false, false);

    // The logo is made anew; the previous one goes.
    if (logo != nullptr)
        removeChildComponent (logo.get());

    logo = makeLogo();

    if (logo != nullptr)
    {
        addAndMakeVisible (*logo);
        logo->replaceColour (juce::Colours::black, kTopBarTextColour);
        logo->setTransformToFit (kLogoArea, juce::RectanglePlacement::centred);
    }

    addAndMakeVisible (productNameLabel);
    productNameLabel.setName (kProductNameComponentName);
    productNameLabel.setBounds (kProductNameBounds);
    productNameLabel.setJustificationType (juce::Justification::centredLeft);
    productNameLabel.setInterceptsMouseClicks (false, false);
    productNameLabel.setText (juce::String (JucePlugin_Name).toUpperCase(), juce::dontSendNotification);
    productNameLabel.setColour (juce::Label::textColourId, kTopBarTextColour);

    buildTopBarControls();

    // Hidden until the synchronisation finds a custom wave selected.
    addChildComponent (editorButton);
    editorButton.setBounds (kEditorButtonBounds);
    editorButton.setLookAndFeel (processor->productLookAndFeel.get());
    editorButton.onClick = [this] { openWaveformEditor(); };
}

//==============================================================================
orbel::OrbelButton& ZaplingPluginWindow::getTopBarButton (TopBarButton index)
{
    orbel::OrbelButton* const buttons[numTopBarButtons] = { &prevPresetButton,   &nextPresetButton,
                                                            &savePresetButton,   &deletePresetButton,
                                                            &randomizerButton,   &notificationsButton,
                                                            &optionsButton,      &bypassButton };
    return *buttons[juce::jlimit (0, (int) numTopBarButtons - 1, (int) index)];
}

void ZaplingPluginWindow::buildTopBarControls()
{
    auto setUpTopBarButton = [this] (TopBarButton index, juce::Point<int> position, const char* title,
                                     std::function<void()> onClick)
    {
        auto& button = getTopBarButton (index);
        addAndMakeVisible (button);
        button.setUp (topBarImages[(size_t) index * 2], topBarImages[(size_t) index * 2 + 1],
                      position.x, position.y, this);
        button.useDoubleResolutionImages();
        button.setTitle (title);
        button.onClick = std::move (onClick);
    };

    auto setUpFrame = [this] (orbel::OrbelTopBox& frame, juce::Rectangle<int> bounds)
    {
        addAndMakeVisible (frame);
        frame.setBounds (bounds);
        frame.fillColour = kTopBoxFill;
        frame.innerOutlineColour = kTopBoxInnerOutline;
        frame.outerOutlineColour = kTopBoxOuterOutline;
        frame.repaint();
    };

    // Over the logo and the name; without pictures it draws nothing.
    addAndMakeVisible (logoButton);
    logoButton.setBounds (kLogoButtonBounds);
    logoButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    logoButton.onClick = [this] { showLinksMenu(); };

    setUpFrame (presetFrame, kPresetFrameBounds);

    setUpTopBarButton (prevPresetButtonIndex, kPrevPresetPosition, "Prev Preset",
                       [this] { presetBrowser.previousPreset(); });
    setUpTopBarButton (nextPresetButtonIndex, kNextPresetPosition, "Next Preset",
                       [this] { presetBrowser.nextPreset(); });

    addAndMakeVisible (presetBrowser);
    presetBrowser.setBounds (nextPresetButton.getRight(), kPresetBrowserY, kPresetBrowserWidth, kPresetBrowserHeight);
    presetBrowser.addChangeListener (this);
    presetBrowser.setPreset (processor->presetPath, false, false);
    presetBrowser.setTitle ("Preset Box");
    presetBrowser.setMenuLookAndFeel (processor->lookAndFeel.get());
    presetBrowser.onFolderNotOpened = [this] (const juce::File& folder) { onPresetsFolderNotOpened (folder); };

    const int x0 = presetBrowser.getRight() + kPresetActionsGap;
    setUpTopBarButton (savePresetButtonIndex, { x0, kPresetActionsY }, "Save Preset", [this] { onSavePresetClicked(); });
    setUpTopBarButton (deletePresetButtonIndex, { x0 + kPresetActionsStep, kPresetActionsY }, "Delete Preset",
                       [this] { onDeletePresetClicked(); });
    // The randomizer's action belongs to the main panel's events; its click reaches
    // buttonClicked like every other top-bar button.
    setUpTopBarButton (randomizerButtonIndex, { x0 + 2 * kPresetActionsStep, kPresetActionsY }, "Randomizer", nullptr);

    setUpFrame (rightFrame, kRightFrameBounds);

    setUpTopBarButton (notificationsButtonIndex, kNotificationsPosition, "Notifications",
                       [this] { onNotificationsClicked(); });
    notificationsButton.setClickingTogglesState (true);

    addAndMakeVisible (notificationBadge);
    notificationBadge.setBounds (notificationsButton.getX() + kBadgeOffsetX, notificationsButton.getY() + kBadgeOffsetY,
                                 10, 20);
    notificationBadge.setSize (kBadgeWidth, kBadgeHeight);
    notificationBadge.count = processor->notifications.hasNewNotification() != 0 ? 1 : 0;
    notificationBadge.repaint();

    notificationWindow.setAnchorPosition (notificationsButton.getX() + kNewsAnchorOffsetX,
                                          notificationsButton.getY() + kNewsAnchorOffsetY);

    setUpTopBarButton (optionsButtonIndex, kOptionsPosition, "Options", [this] { showOptionsMenu(); });

    // Bypass: a parameter switch kept out of the locks (it always counts as locked, shows no
    // lock mark and offers no lock entries), so neither presets nor the randomizer move it.
    parameterButtonList.add (&bypassButton);
    addAndMakeVisible (bypassButton);
    bypassButton.setUpParameterButton (processor->parameters[Parameter::Bypass],
                                       topBarImages[bypassButtonIndex * 2], topBarImages[bypassButtonIndex * 2 + 1],
                                       kBypassPosition.x, kBypassPosition.y);
    bypassButton.addListener (this);
    bypassButton.lockable = false;
    bypassButton.setLocked (true);
    bypassButton.useDoubleResolutionImages();
    bypassButton.setTitle ("Bypass");
    bypassButton.leftHanded = processor->leftHandedMouse;

    buildLinksMenu();

    // The step sequencer's power switch, with the skin's pictures.
    addAndMakeVisible (stepperToggle);
    stepperToggle.setUpParameterButton (nullptr,
                                        processor->sharedData->getSkinImage (SharedData::seqPowerOffSlot),
                                        processor->sharedData->getSkinImage (SharedData::seqPowerOnSlot),
                                        kStepperTogglePosition.x, kStepperTogglePosition.y);
    stepperToggle.useDoubleResolutionImages();
    stepperToggle.addListener (this);
    stepperToggle.setClickingTogglesState (true);
    stepperToggle.leftHanded = processor->leftHandedMouse;
}

//==============================================================================
void ZaplingPluginWindow::buildLinksMenu()
{
    struct Link
    {
        const char* text;
        const char* icon;
        void (ZaplingPluginWindow::*action)();
    };

    const Link links[] = {
        { kWebsiteLinkText, kLogoFile, &ZaplingPluginWindow::onWebsiteLinkSelected },
        { "Join the chat", "link-chat.svg", &ZaplingPluginWindow::onChatLinkSelected },
        { "Photos", "link-photo.svg", &ZaplingPluginWindow::onPhotoLinkSelected },
        { "Posts", "link-microblog.svg", &ZaplingPluginWindow::onMicroblogLinkSelected },
        { "Community page", "link-social.svg", &ZaplingPluginWindow::onSocialNetworkLinkSelected },
        { "Video channel", "link-video.svg", &ZaplingPluginWindow::onVideoLinkSelected },
    };

    linksMenu.clear();
    int id = 1;

    for (const auto& link : links)
    {
        auto item = actionItem (id, link.text, false, true, [this, action = link.action] { (this->*action)(); });
        item.image = makeIcon (link.icon, kLinkIconColour);
        linksMenu.addItem (std::move (item));

        if (&link == &links[0])
            linksMenu.addSeparator();
    }
}

void ZaplingPluginWindow::showLinksMenu()
{
    linksMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&logoButton).withStandardItemHeight (kMenuItemHeight));
}

void ZaplingPluginWindow::onWebsiteLinkSelected() { orbel::LinkLauncher::openWebLink (kWebsiteLink); }
void ZaplingPluginWindow::onChatLinkSelected() { orbel::LinkLauncher::openWebLink (kChatLink); }
void ZaplingPluginWindow::onPhotoLinkSelected() { orbel::LinkLauncher::openWebLink (kPhotoLink); }
void ZaplingPluginWindow::onMicroblogLinkSelected() { orbel::LinkLauncher::openWebLink (kMicroblogLink); }
void ZaplingPluginWindow::onSocialNetworkLinkSelected() { orbel::LinkLauncher::openWebLink (kSocialNetworkLink); }
void ZaplingPluginWindow::onVideoLinkSelected() { orbel::LinkLauncher::openWebLink (kVideoLink); }

void ZaplingPluginWindow::onWebPageSelected()
{
    // The address is a maker setting; the launcher refuses anything but a plain web address.
    windowSettings.loadMakerSettings (true);
    orbel::LinkLauncher::openWebLink (windowSettings.getMakerString (orbel::PluginNotifications::webSiteKey,
                                                                     orbel::PluginNotifications::defaultWebSite));
}

//==============================================================================
void ZaplingPluginWindow::addStandaloneItems (juce::PopupMenu& menu)
{
    if (! orbel::OrbelStandalonePluginHolder::isStandalone (*processor))
        return;

    menu.addItem (kAudioMidiSettingsText, [this] { onAudioMidiSettingsSelected(); });

    juce::PopupMenu channels;
    orbel::OrbelStandalonePluginHolder::addMidiChannelItems (channels, processor->midiChannel.load(),
                                                            [p = processor] (int channel) { p->chooseMidiChannel (channel); });
    menu.addSubMenu (kMidiChannelText, channels);
    menu.addSeparator();
}

void ZaplingPluginWindow::onAudioMidiSettingsSelected()
{
    orbel::OrbelStandalonePluginHolder::showAudioSettingsDialogFor (*processor);
}

void ZaplingPluginWindow::applyLeftHandedMouse (bool leftHanded)
{
    for (auto* knob : knobList)
        if (knob != nullptr)
            knob->leftHanded = leftHanded;

    for (auto* button : parameterButtonList)
        if (button != nullptr)
            button->leftHanded = leftHanded;

    for (auto [box, name] : listBoxesByName())
        box->leftHanded = leftHanded;

    stepperToggle.leftHanded = leftHanded;
}

void ZaplingPluginWindow::initMorePopupMenu()
{
    auto& p = *processor;
    int id = 1;
    optionsMenu.clear();

    addStandaloneItems (optionsMenu);

    // Global settings: written to the product settings file at once.
    {
        juce::PopupMenu boost;

        for (int step = 0; step <= orbel::GlobalSettings::maxGainBoost; ++step)
        {
            boost.addItem (actionItem (id, kBoostTexts[step], p.gainBoost.load() == step, true, [this, step]
            {
                processor->gainBoost = step;
                processor->saveProductSettings();
            }));

            if (step == 0)
                boost.addSeparator();
        }

        juce::PopupMenu global;
        global.addSubMenu ("Volume Boost", boost);
        global.addItem (actionItem (id, "Load Custom Waves With Presets", p.updateCustomWaves, true, [this]
        {
            processor->updateCustomWaves = ! processor->updateCustomWaves;
            processor->saveProductSettings();
        }));

        optionsMenu.addSubMenu ("Global Settings", global, true,
                                makeIcon (kSettingsIconFile, findColour (juce::Label::textColourId)));
    }

    optionsMenu.addSeparator();

    // Sound settings: kept in the host's state with the next save.
    {
        juce::PopupMenu steps;

        for (int n = 1; n <= kMaxSequencerSteps; ++n)
        {
            steps.addItem (actionItem (id, juce::String (n), p.arpSteps == n, true, [this, n]
            {
                forEachVoice (*processor, [n] (auto& voice) { voice.stepCount = n; });
                processor->arpSteps = n;
                stateEdited();
            }));
        }

        optionsMenu.addSubMenu ("Sequencer Steps", steps);

        juce::PopupMenu up, down;

        for (int n = 0; n <= kMaxBendSemitones; ++n)
        {
            up.addItem (actionItem (id, juce::String (n), p.pitchBendUp == n, true, [this, n]
            {
                forEachVoice (*processor, [n] (auto& voice) { voice.bendUpRange = n; });
                processor->pitchBendUp = n;
                stateEdited();
            }));
        }

        for (int n = 0; n <= kMaxBendSemitones; ++n)
        {
            down.addItem (actionItem (id, juce::String (n), p.pitchBendDown == n, true, [this, n]
            {
                forEachVoice (*processor, [n] (auto& voice) { voice.bendDownRange = n; });
                processor->pitchBendDown = n;
                stateEdited();
            }));
        }

        juce::PopupMenu bend;
        bend.addSubMenu ("Up", up);
        bend.addSubMenu ("Down", down);
        optionsMenu.addSubMenu ("Pitch Bend Range", bend);

        juce::PopupMenu velocity;
        velocity.addItem (actionItem (id, p.velocityOn ? "Enabled" : "Disabled", p.velocityOn, true, [this]
        {
            processor->velocityOn = ! processor->velocityOn;
            const bool on = processor->velocityOn;
            forEachVoice (*processor, [on] (auto& voice) { voice.setVelocitySensitive (on); });
            stateEdited();
        }));
        velocity.addSeparator();

        const std::pair<const char*, int> curves[] = { { "Soft", kSoftCurve }, { "Linear", kLinearCurve }, { "Hard", kHardCurve } };

        for (const auto& [text, curve] : curves)
        {
            velocity.addItem (actionItem (id, text, p.velocityCurve == curve, p.velocityOn, [this, curve = curve]
            {
                processor->velocityCurve = curve;
                forEachVoice (*processor, [curve] (auto& voice) { voice.velocityCurve = curve; });
                stateEdited();
            }));
        }

        optionsMenu.addSubMenu ("Velocity", velocity);

        juce::PopupMenu lfoRange;

        for (const bool extended : { false, true })
        {
            lfoRange.addItem (actionItem (id, extended ? "Extended" : "Normal", p.lfoRangeExtended.load() == extended, true,
                                          [this, extended]
            {
                processor->lfoRangeExtended = extended;
                // The same value again makes the engine work the rate out for the new range.
                if (auto* rate = processor->parameters[Parameter::LFORate])
                    rate->setValue (rate->getValue());
                stateEdited();
            }));
        }

        optionsMenu.addSubMenu ("LFO Range", lfoRange);
    }

    optionsMenu.addSeparator();

    {
        juce::PopupMenu clipboard;
        clipboard.addItem (actionItem (id, "Copy Preset", false, true, [this] { processor->copyStateToClipboard(); }));
        clipboard.addItem (actionItem (id, "Paste Preset", false, true, [this]
        {
            processor->pasteStateFromClipboard();
            stateEdited();
        }));
        optionsMenu.addSubMenu ("Preset Clipboard", clipboard);
    }

    // Two in a row show as one.
    optionsMenu.addSeparator();
    optionsMenu.addSeparator();

    // Maker-wide settings: the store is read again before each write, so that a change another
    // product of the maker saved meanwhile survives.
    using orbel::GlobalSettings;
    windowSettings.loadMakerSettings (true);
    const bool notificationsOn = windowSettings.getMakerBool (GlobalSettings::notificationsKey, true);

    optionsMenu.addItem (actionItem (id, "Show Notifications", notificationsOn, true, [this, notificationsOn]
    {
        windowSettings.loadMakerSettings (true);
        windowSettings.setMakerInt (GlobalSettings::notificationsKey, notificationsOn ? 0 : 1, false);
        windowSettings.saveMakerSettings();
    }));

    optionsMenu.addItem (actionItem (id, "Left-Handed Mouse", p.leftHandedMouse, true, [this]
    {
        windowSettings.loadMakerSettings (true);
        processor->leftHandedMouse = ! processor->leftHandedMouse;
        windowSettings.setMakerInt (GlobalSettings::leftHandedMouseKey, processor->leftHandedMouse ? 1 : 0, false);
        windowSettings.saveMakerSettings();
        applyLeftHandedMouse (processor->leftHandedMouse);
    }));

    optionsMenu.addSeparator();

    p.accelerateGui = windowSettings.getMakerBool (GlobalSettings::accelerateGuiKey, false);
    optionsMenu.addItem (actionItem (id, "Accelerate Graphics", p.accelerateGui, true, [this]
    {
        processor->accelerateGui = ! processor->accelerateGui;
        windowSettings.loadMakerSettings (true);
        windowSettings.setMakerInt (GlobalSettings::accelerateGuiKey, processor->accelerateGui ? 1 : 0, false);
        windowSettings.saveMakerSettings();
    }));

    // The skin: saved, then re-tinted behind the loading overlay.
    {
        auto skinMenu = [this, &id] (float current, float OrbelProcessor::*field)
        {
            juce::PopupMenu menu;

            for (const auto& step : kSkinSteps)
            {
                menu.addItem (actionItem (id, step.text, current == step.value, true, [this, field, value = step.value]
                {
                    processor->*field = value;
                    processor->saveProductSettings();
                    updateGraphics();
                }));
            }

            return menu;
        };

        juce::PopupMenu display;
        display.addSubMenu ("Brightness", skinMenu (p.brightness, &OrbelProcessor::brightness));
        display.addSubMenu ("Contrast", skinMenu (p.contrast, &OrbelProcessor::contrast));
        display.addSeparator();
        display.addItem (actionItem (id, "Reset", false, true, [this]
        {
            processor->brightness = 0.0f;
            processor->contrast = 0.0f;
            processor->saveProductSettings();
            updateGraphics();
        }));
        optionsMenu.addSubMenu ("Display", display);
    }

    {
        const double scale = p.windowScale;
        const bool small = scale >= ZaplingProcessorEditor::minScale && scale < kNormalScaleLow;
        const bool normal = scale >= kNormalScaleLow && scale <= kNormalScaleHigh;
        const bool large = scale > kNormalScaleHigh && scale <= ZaplingProcessorEditor::maxScale;

        auto sizeItem = [this, &id] (const char* text, bool ticked, double newScale, int width)
        {
            return actionItem (id, text, ticked, true, [this, newScale, width]
            {
                processor->windowScale = newScale;
                const int height = (int) ((ZaplingProcessorEditor::designHeight + editor->extraHeight) * newScale);
                editor->setSize (width, height);
                processor->saveProductSettings();
            });
        };

        juce::PopupMenu size;
        size.addItem (sizeItem ("75%", small, kSmallScale, kSmallWidth));
        size.addItem (sizeItem ("100%", normal, kNormalScale, ZaplingProcessorEditor::designWidth));
        size.addItem (sizeItem ("125%", large, kLargeScale, kLargeWidth));
        optionsMenu.addSubMenu ("Window Size", size);
    }

    optionsMenu.addSeparator();
    optionsMenu.addItem (actionItem (id, "Visit Web Page", false, true, [this] { onWebPageSelected(); }));
    optionsMenu.addItem (actionItem (id, "About", false, true, [this] { aboutBox.show (1); }));
}

void ZaplingPluginWindow::showOptionsMenu()
{
    initMorePopupMenu();
    optionsMenu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&optionsButton));
}

//==============================================================================
void ZaplingPluginWindow::loadPresetFromBrowser()
{
    // The processor leaves Bypass and the locked parameters as they are. An empty path (no
    // preset to step to) only empties the preset path.
    processor->loadPresetFile (presetBrowser.getCurrentPresetPath());

    // The knobs (not one the mouse holds), switches, the stepper panel (open or not), the
    // EDITOR button and the monitor follow at once; the list boxes at the next tick.
    synchroniseKnobsAndButtons();
    synchroniseStepperPanel();
    updateEditorButtonVisibility();
    reloadCustomWaves();
}

juce::File ZaplingPluginWindow::getInitialSaveFile()
{
    const auto path = presetBrowser.getCurrentPresetPath();

    if (! path.containsIgnoreCase (factoryPresetMarker) && juce::File::isAbsolutePath (path)
        && juce::File (path).existsAsFile())
        return juce::File (path);

    // The user's own folder, made when missing so that the dialog can open in it; with no preset
    // selected the dialog starts there with an empty name.
    const auto userFolder = windowSettings.getPresetsFolder().getChildFile (userPresetsFolderName);
    userFolder.createDirectory();

    if (path.isEmpty())
        return userFolder;

    // A name whose bytes are not UTF-8 is offered as it reads.
    return userFolder.getChildFile (PathBytes::forDisplay (juce::File::createFileWithoutCheckingPath (path).getFileName()));
}

void ZaplingPluginWindow::onSavePresetClicked()
{
    saveDialog = std::make_unique<juce::FileChooser> (saveDialogTitle, getInitialSaveFile(),
                                                      orbel::ComboboxSubmenu::presetPattern, true, false, nullptr);

    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting;

    saveDialog->launchAsync (flags, [safe = juce::Component::SafePointer<ZaplingPluginWindow> (this)] (const juce::FileChooser& chooser)
    {
        if (auto* window = safe.getComponent())
            window->onSavePresetFileChosen (chooser.getResult());
    });
}

void ZaplingPluginWindow::onSavePresetFileChosen (const juce::File& chosen)
{
    if (chosen == juce::File() || chosen.isDirectory())
        return; // cancelled

    // Always a preset file.
    const auto target = chosen.getFileExtension() == PresetFiles::kExtension ? chosen
                                                                              : chosen.withFileExtension (PresetFiles::kExtension);

    // The dialog asked about the name as typed. When the file written is another one (".vlp"
    // added, or put in place of another extension) and it exists, nothing asked about it yet.
    if (target != chosen && target.exists() && PresetFiles::maySaveTo (target, windowSettings.getPresetsFolder()))
    {
        askQuestion (replaceTitle, replaceQuestion + target.getFileName() + "?", replaceButtonText,
                     [safe = juce::Component::SafePointer<ZaplingPluginWindow> (this), target] (bool replace)
                     {
                         if (auto* window = safe.getComponent(); window != nullptr && replace)
                             window->savePresetTo (target);
                     });
        return;
    }

    savePresetTo (target);
}

void ZaplingPluginWindow::savePresetTo (const juce::File& target)
{
    // An existing file is replaced only when it is a preset of the presets folder (its real path
    // inside it), never a file elsewhere that the dialog, or a link the dialog reached, leads to.
    // (Checked as the file is written: a question may have been open meanwhile.)
    if (! PresetFiles::maySaveTo (target, windowSettings.getPresetsFolder()))
    {
        showFailure (juce::MessageBoxIconType::NoIcon, saveFailedTitle, PresetFiles::kSaveFailedMessage);
        return;
    }

    const auto path = target.getFullPathName();
    const auto error = processor->savePresetFile (path);

    if (error.isNotEmpty())
    {
        showFailure (juce::MessageBoxIconType::NoIcon, saveFailedTitle, error);
        return;
    }

    presetBrowser.setPreset (path, false, true);
    processor->presetPath = path;
    stateEdited();
}

void ZaplingPluginWindow::askQuestion (const juce::String& title, const juce::String& message,
                                       const juce::String& yesText, std::function<void (bool)> answer)
{
    if (questionAsker)
    {
        questionAsker (title, message, std::move (answer));
        return;
    }

    juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::QuestionIcon, title, message, yesText, {}, nullptr,
                                        juce::ModalCallbackFunction::create ([answer = std::move (answer)] (int result)
                                        {
                                            answer (result != 0);
                                        }));
}

void ZaplingPluginWindow::showFailure (juce::MessageBoxIconType icon, const juce::String& title, const juce::String& message)
{
    if (failureReporter)
        failureReporter (title, message);
    else
        juce::AlertWindow::showMessageBoxAsync (icon, title, message);
}

void ZaplingPluginWindow::onDeletePresetClicked()
{
    const auto path = presetBrowser.getCurrentPresetPath();

    // Nothing is asked about no preset: the start-up sound, a preset just deleted, or one the
    // menu does not list.
    if (path.isEmpty())
    {
        showFailure (juce::MessageBoxIconType::InfoIcon, deleteTitle, nothingToDeleteText);
        return;
    }

    const auto name = juce::File::createFileWithoutCheckingPath (path).getFileNameWithoutExtension();

    askQuestion (deleteTitle, deleteQuestion + name + "?", {},
                 [safe = juce::Component::SafePointer<ZaplingPluginWindow> (this), path] (bool yes)
                 {
                     if (auto* window = safe.getComponent())
                         window->onDeletePresetConfirmed (yes ? 1 : 0, path);
                 });
}

void ZaplingPluginWindow::onDeletePresetConfirmed (int result, const juce::String& path)
{
    if (result == 0 || path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return;

    const juce::File file (path);

    // Nothing outside the presets folder is deleted, whatever path the browser holds (a
    // link inside the folder may point anywhere).
    if (! PresetFiles::isPresetFileInside (file, windowSettings.getPresetsFolder()))
        return;

    const auto moved = DesktopTrash::moveToTrash (file);

    if (moved.failed())
    {
        showFailure (juce::MessageBoxIconType::WarningIcon, deleteFailedTitle, moved.getErrorMessage());
        return;
    }

    // The sound stays; the name of a preset that is gone does not: the browser shows no preset,
    // as Delete then finds none, and the next editor (or the host's project) does not name it.
    presetBrowser.rebuildPresetMenu (true);
    presetBrowser.setPreset (OrbelProcessor::kNoPresetPath, true, false);

    if (processor->presetPath == path)
        processor->presetPath = OrbelProcessor::kNoPresetPath;
}

void ZaplingPluginWindow::onPresetsFolderNotOpened (const juce::File& folder)
{
    // Where it is, so that the musician can go there some other way.
    showFailure (juce::MessageBoxIconType::WarningIcon, folderNotOpenedTitle,
                 folderNotOpenedText + PathBytes::forDisplay (folder.getFullPathName()));
}

void ZaplingPluginWindow::onNotificationsClicked()
{
    notificationWindow.clearEntries();

    windowSettings.loadMakerSettings (true);
    const bool on = windowSettings.getMakerBool (orbel::GlobalSettings::notificationsKey, true);

    if (on)
    {
        // A copy of the feed's list, taken under its lock: the news thread may be rebuilding it.
        if (notificationWindow.addEntriesFrom (processor->notifications) == 0)
            notificationWindow.addEntry (noNewsTitle, noNewsText, "#", placeholderIdentifier);

        notificationWindow.show (1);

        notificationBadge.setSize (kBadgeWidth, kBadgeHeight);
        notificationBadge.count = 0;
        notificationBadge.repaint();
        processor->notifications.clearNewNotification();
    }
    else
    {
        notificationWindow.addEntry (newsOffTitle, newsOffText, "#", placeholderIdentifier);
        notificationWindow.show (1);
    }
}
