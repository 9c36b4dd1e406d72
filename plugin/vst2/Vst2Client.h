#pragma once

/** What the module needs of the framework's VST2 client besides its entry point.

    The client (compiled unchanged, in Vst2Client.cpp) starts a housekeeping timer of its own when
    the host opens the editor, four looks a second, and stops it only when the host closes the
    plug-in: with the editor long closed, that timer keeps the framework's timer thread and the
    plug-in's message thread waking for as long as the plug-in is loaded. Its looks are for an
    open editor, for an editor whose closing had to wait for a modal component, and for letting go
    of the last state chunk the host read. Once the editor has closed and nothing waits, it is
    stopped (the chunk is then let go at the next state call or at close).

    Any thread the host calls the plug-in on. */
namespace Vst2Client
{
/** Puts a layer in front of the client's dispatcher of this effect (the AEffect that the
    framework's entry point returned) that does the above after each effEditClose. */
void watchEditorClosing (void* effect);
} // namespace Vst2Client
