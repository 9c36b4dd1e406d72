#include "plugin/clap/ClapEditorHolder.h"

namespace
{
// Largest editor size offered to a host, in pixels; only bounds the constrainer's search.
constexpr int kMaxEditorSide = 16384;
} // namespace

ClapEditorHolder::ClapEditorHolder (std::unique_ptr<juce::AudioProcessorEditor> editorToOwn)
    : editor (std::move (editorToOwn))
{
    jassert (editor != nullptr);
    setOpaque (true);
    editor->setOpaque (true);
    addAndMakeVisible (*editor);

    const auto size = getEditorSize();
    setSize (size.getWidth(), size.getHeight());
}

ClapEditorHolder::~ClapEditorHolder()
{
    detachFromHost();

    if (editor != nullptr)
        removeChildComponent (editor.get());
}

void ClapEditorHolder::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

juce::Rectangle<int> ClapEditorHolder::getEditorSize() const
{
    if (editor == nullptr)
        return {};

    return getLocalArea (editor.get(), editor->getLocalBounds()).withZeroOrigin();
}

bool ClapEditorHolder::isResizable() const
{
    return editor != nullptr && editor->isResizable();
}

juce::Rectangle<int> ClapEditorHolder::constrainSize (int width, int height) const
{
    if (! isResizable())
        return getEditorSize();

    juce::Rectangle<int> proposed (juce::jmax (1, width), juce::jmax (1, height));

    if (auto* constrainer = editor->getConstrainer())
    {
        // the constrainer works in the editor's own coordinates
        auto inEditor = editor->getLocalArea (this, proposed).withZeroOrigin();
        constrainer->checkBounds (inEditor, editor->getLocalBounds(), { 0, 0, kMaxEditorSide, kMaxEditorSide },
                                  false, false, true, true);
        return getLocalArea (editor.get(), inEditor).withZeroOrigin();
    }

    return proposed;
}

bool ClapEditorHolder::setSizeFromHost (int width, int height)
{
    if (! isResizable())
        return false;

    const auto size = constrainSize (width, height);
    setSize (size.getWidth(), size.getHeight());
    return true;
}

void ClapEditorHolder::resized()
{
    if (editor != nullptr)
    {
        const juce::ScopedValueSetter<bool> svs (settingEditorBounds, true);
        editor->setBounds (editor->getLocalArea (this, getLocalBounds()).withZeroOrigin());
    }

    resizeNativeWindow();
}

void ClapEditorHolder::childBoundsChanged (juce::Component* child)
{
    if (settingEditorBounds || child != editor.get())
        return;

    const auto size = getEditorSize();

    if (size.getWidth() == getWidth() && size.getHeight() == getHeight())
        return;

    {
        const juce::ScopedValueSetter<bool> svs (settingEditorBounds, true);
        setSize (size.getWidth(), size.getHeight());
    }

    if (onSizeChangedByEditor)
        onSizeChangedByEditor (size.getWidth(), size.getHeight());
}

void ClapEditorHolder::attachToHost (unsigned long parentWindow)
{
    setVisible (false);
    addToDesktop (0, reinterpret_cast<void*> (parentWindow));
    hostWindow = parentWindow;

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    auto* x11 = juce::X11Symbols::getInstance();
    x11->xReparentWindow (display, (::Window) getWindowHandle(), (::Window) parentWindow, 0, 0);
    // the host may move or resize the window right after this call: the X server must
    // already know that our window lives inside the host's
    x11->xFlush (display);

    setVisible (true);
}

void ClapEditorHolder::detachFromHost()
{
    if (hostWindow == 0)
        return;

    setVisible (false);

    if (isOnDesktop())
        removeFromDesktop();

    hostWindow = 0;
}

void ClapEditorHolder::resizeNativeWindow()
{
    if (hostWindow == 0 || ! isOnDesktop())
        return;

    if (auto* peer = getPeer())
        peer->updateBounds();

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    juce::X11Symbols::getInstance()->xResizeWindow (display, (::Window) getWindowHandle(),
                                                    static_cast<unsigned int> (juce::roundToInt (getWidth() * scale)),
                                                    static_cast<unsigned int> (juce::roundToInt (getHeight() * scale)));
}

std::unique_ptr<juce::AudioProcessorEditor> ClapEditorHolder::releaseEditor()
{
    if (editor != nullptr)
        removeChildComponent (editor.get());

    return std::move (editor);
}
