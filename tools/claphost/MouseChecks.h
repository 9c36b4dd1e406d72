#pragma once

#include "AudioChecks.h"
#include "GuiSupport.h"

#include <filesystem>

/** The editor as a musician's mouse meets it, through xdotool in the host's window: quick
    clicks of the menu button change nothing and open the control's menu (a list box its lock
    menu, not its item list); the wheel moves a list box one item per notch; with no block
    rendered the display shows the oscillator box's wave; the custom-wave hint covers no title;
    Lock All shows the oscillator box's lock mark; the news panel's placeholder shows the blank
    face. With leftHanded the
    plug-in's left-handed mouse option is on and the two buttons trade roles. Then the preset
    actions (PresetDialogChecks.h) in the presets folder, which must be empty. The background
    notes must be paused. */
void runMouseChecks (Display* display, PluginRunner& runner, Window parent, unsigned width, unsigned height,
                     ControlTraffic& traffic, bool leftHanded, const std::filesystem::path& presetsFolder, CheckLog& log);
