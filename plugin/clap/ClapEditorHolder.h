#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

/** The component that carries the processor's editor into a host's X11 window.

    It owns the editor, follows its size (a size change made by the editor itself is reported
    through onSizeChangedByEditor so the adapter can ask the host to resize), and embeds
    itself into the host's window the way the framework's own plug-in clients do.
    Message thread only.
*/
class ClapEditorHolder final : public juce::Component
{
public:
    explicit ClapEditorHolder (std::unique_ptr<juce::AudioProcessorEditor> editorToOwn);
    ~ClapEditorHolder() override;

    juce::AudioProcessorEditor* getEditor() const noexcept { return editor.get(); }

    /** Becomes a child window of the host's X11 window. */
    void attachToHost (unsigned long parentWindow);

    /** Leaves the host's window (before the host destroys it). */
    void detachFromHost();

    /** The size the editor wants, in pixels. */
    juce::Rectangle<int> getEditorSize() const;

    bool isResizable() const;

    /** Clamps a size the host proposes to what the editor allows. */
    juce::Rectangle<int> constrainSize (int width, int height) const;

    /** A size set by the host. The editor takes the nearest size it allows; returns true
        when that is the size asked for, false when it differs or the editor is not
        resizable (the host then reads the size back). */
    bool setSizeFromHost (int width, int height);

    /** The editor's fixed proportions as a fraction width : height in small whole numbers,
        or nothing when it has none. */
    std::optional<std::pair<std::uint32_t, std::uint32_t>> getAspectRatio() const;

    /** The fraction nearest to ratio whose denominator is at most maxDenominator (a
        continued-fraction search); nothing for a ratio that is not a positive number. */
    static std::optional<std::pair<std::uint32_t, std::uint32_t>> nearestFraction (double ratio, std::uint32_t maxDenominator);

    /** Hands the editor back (the caller then deletes it after editorBeingDeleted). */
    std::unique_ptr<juce::AudioProcessorEditor> releaseEditor();

    std::function<void (int width, int height)> onSizeChangedByEditor;

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

private:
    void resizeNativeWindow();

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    unsigned long hostWindow = 0;
    bool settingEditorBounds = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapEditorHolder)
};
