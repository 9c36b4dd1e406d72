#pragma once

#include "AudioChecks.h"

/** Opens the editor inside an X11 window of the host's own while an audio thread keeps
    processing, pumps the plug-in's timers, checks that the editor painted, resizes it if it
    can, optionally saves a screenshot, and closes everything. Needs an X display. */
void runGuiChecks (const clap_plugin_factory_t* factory, const HostOptions& options, CheckLog& log);
