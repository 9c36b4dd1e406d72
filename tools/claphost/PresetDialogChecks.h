#pragma once

#include "MouseSession.h"

#include <filesystem>

/** The top bar's preset actions through xdotool, as a musician saves: with no preset chosen the
    save dialog starts in the user folder, made for it, with an empty name that saves nothing; a
    name typed without ".vlp", or with another extension or case, that leads to an existing
    preset is asked about before anything is written; the preset menu ticks the preset just
    saved. The presets folder must hold nothing before. */
void runPresetDialogChecks (MouseSession& session, const std::filesystem::path& presetsFolder, CheckLog& log);
