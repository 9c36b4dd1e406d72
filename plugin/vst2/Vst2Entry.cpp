// The VST2 build's entry point: the framework's own (compiled under the name
// juceVstPluginMain, see Vst2Client.cpp), after which the plug-in's message thread is given its
// sleep (Vst2MessageThreadSleeper) and the client's housekeeping timer its rest once the editor
// has closed (Vst2Client).

#include "plugin/vst2/Vst2Client.h"
#include "plugin/vst2/Vst2MessageThreadSleeper.h"

#include <cstdint>

extern "C"
{
// The framework's entry; the host's callback and the effect are passed on untouched, so they
// are opaque here.
using HostCallback = std::intptr_t (*) (void*, std::int32_t, std::int32_t, std::intptr_t, void*, float);
void* juceVstPluginMain (HostCallback audioMaster);

__attribute__ ((visibility ("default"))) void* VSTPluginMain (HostCallback audioMaster);
}

void* VSTPluginMain (HostCallback audioMaster)
{
    auto* effect = juceVstPluginMain (audioMaster);

    if (effect != nullptr)
    {
        Vst2MessageThreadSleeper::install();
        Vst2Client::watchEditorClosing (effect);
    }

    return effect;
}
