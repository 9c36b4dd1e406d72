#pragma once

#include "MouseSession.h"

#include <filesystem>

/** The top bar's preset actions through xdotool, as a musician saves: with no preset chosen the
    save dialog starts in the user folder, made for it, with an empty name that saves nothing,
    and once closed leaves nothing of itself on the window, the mouse kept still; a
    name typed without ".vlp", or with another extension or case, that leads to an existing
    preset is asked about before anything is written; the preset menu ticks the preset just
    saved. They run only when XDG_DATA_HOME names the test's own data folder, whose presets
    folder holds no user folder but what an earlier run of them left. */
void runPresetDialogChecks (MouseSession& session, const std::filesystem::path& presetsFolder, CheckLog& log);
