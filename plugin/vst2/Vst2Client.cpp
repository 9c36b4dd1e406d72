// The framework's VST2 client, compiled here rather than from its own file: its entry point under
// another name (plugin/vst2/Vst2Entry.cpp holds the module's own), and the one look into it that
// the module needs (Vst2Client.h).

#define VSTPluginMain juceVstPluginMain
#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>
#undef VSTPluginMain

#include "plugin/vst2/Vst2Client.h"

#include <atomic>

namespace
{
// Reads a member of the client's wrapper whatever its access: a member's name may be given to an
// explicit instantiation, and the friend it defines hands the member pointer out.
template <typename Tag, typename Tag::Type member>
struct MemberAccess
{
    friend typename Tag::Type memberOf (Tag) { return member; }
};

struct WrapperEditor
{
    using Type = std::unique_ptr<JuceVSTWrapper::EditorCompWrapper> JuceVSTWrapper::*;
    friend Type memberOf (WrapperEditor);
};

struct WrapperDeletesEditorLater
{
    using Type = bool JuceVSTWrapper::*;
    friend Type memberOf (WrapperDeletesEditorLater);
};

template struct MemberAccess<WrapperEditor, &JuceVSTWrapper::editorComp>;
template struct MemberAccess<WrapperDeletesEditorLater, &JuceVSTWrapper::shouldDeleteEditor>;

// The client's own dispatcher, the same function for every effect it makes.
std::atomic<Vst2::AEffectDispatcherProc> clientDispatcher { nullptr };

pointer_sized_int dispatch (Vst2::AEffect* effect, int32 opCode, int32 index, pointer_sized_int value, void* ptr, float opt)
{
    // Taken before the call: effClose deletes the wrapper.
    auto* wrapper = static_cast<JuceVSTWrapper*> (effect->object);
    const auto result = clientDispatcher.load() (effect, opCode, index, value, ptr, opt);

    if (opCode == Vst2::effEditClose && wrapper != nullptr && wrapper->*memberOf (WrapperEditor()) == nullptr
        && ! (wrapper->*memberOf (WrapperDeletesEditorLater())))
    {
        // The wrapper's timer is a private base of it; a cast of this form may name one.
        ((juce::Timer&) *wrapper).stopTimer();
    }

    return result;
}
} // namespace

void Vst2Client::watchEditorClosing (void* effectPointer)
{
    auto* effect = static_cast<Vst2::AEffect*> (effectPointer);

    if (effect == nullptr || effect->dispatcher == (Vst2::AEffectDispatcherProc) dispatch)
        return;

    clientDispatcher = effect->dispatcher;
    effect->dispatcher = (Vst2::AEffectDispatcherProc) dispatch;
}
