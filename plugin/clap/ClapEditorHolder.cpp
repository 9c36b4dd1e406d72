/*
 * Keeps three sizes in step: the editor's, this component's and that of the native X11 window. A
 * size from the host is constrained, set on this component and passed down to the editor in
 * resized(); a size the editor takes by itself comes up through childBoundsChanged() and is then
 * reported. The settingEditorBounds flag separates the two directions, so that a change made here
 * is not mistaken for the editor's own. Sizes are converted between the editor's coordinates and
 * this component's, because the editor may carry a transform.
 */
#include "plugin/clap/ClapEditorHolder.h"

#include <cmath>

namespace
{
// Largest editor size offered to a host, in pixels; only bounds the constrainer's search.
constexpr int kMaxEditorSide = 16384;
// Proportions are told to the host as a fraction with a denominator of at most this: exact
// for any ratio of two editor sides.
constexpr std::uint32_t kMaxRatioDenominator = 10000;
} // namespace

ClapEditorHolder::ClapEditorHolder (std::unique_ptr<juce::AudioProcessorEditor> editorToOwn)
    : editor (std::move (editorToOwn))
{
    jassert (editor != nullptr);
    setOpaque (true);
    editor->setOpaque (true);
    addAndMakeVisible (*editor);

    // Measured once the editor is a child, so that its transform counts. The setSize() call
    // already runs resized(), which leaves the native window alone because no host is attached
    // yet.
    const auto size = getEditorSize();
    setSize (size.getWidth(), size.getHeight());
}

ClapEditorHolder::~ClapEditorHolder()
{
    // The native window goes first, while the editor is still in place. After an earlier
    // detachFromHost() this does nothing.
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

    // Includes the editor's transform: a 400 by 300 editor scaled by 1.5 gives 600 by 450. The
    // origin is dropped because only the size matters.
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

    // Zero or negative proposals become 1, so the constrainer gets a real rectangle.
    juce::Rectangle<int> proposed (juce::jmax (1, width), juce::jmax (1, height));

    if (auto* constrainer = editor->getConstrainer())
    {
        // the constrainer works in the editor's own coordinates
        auto inEditor = editor->getLocalArea (this, proposed).withZeroOrigin();
        // The flags stand for top, left, bottom and right: the change is treated as a drag of the
        // bottom-right corner, with the top-left corner held still.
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
    // Compares the size actually reached, since resized() may have followed the editor to another
    // one during setSize().
    return getWidth() == width && getHeight() == height;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> ClapEditorHolder::getAspectRatio() const
{
    if (editor == nullptr)
        return std::nullopt;

    // JUCE reports 0 for a constrainer without fixed proportions, and nearestFraction() turns that
    // into nothing.
    if (auto* constrainer = editor->getConstrainer())
        return nearestFraction (constrainer->getFixedAspectRatio(), kMaxRatioDenominator);

    return std::nullopt;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> ClapEditorHolder::nearestFraction (double ratio, std::uint32_t maxDenominator)
{
    // The upper limit also keeps the first whole part within 32 bits, so the cast and the products
    // below fit in 64 bits.
    if (! std::isfinite (ratio) || ratio <= 0.0 || maxDenominator == 0 || ratio > (double) UINT32_MAX)
        return std::nullopt;

    // Convergents p/q of the continued fraction of ratio, stopping before q grows too large.
    std::uint64_t p0 = 0, q0 = 1, p1 = 1, q1 = 0;
    double x = ratio;

    // For 1.5 the first step takes the whole part 1 and gives 1/1; the rest 0.5 becomes x = 2, and
    // the second step gives (2 * 1 + 1) / (2 * 1 + 0) = 3/2 and stops with no rest.
    for (int step = 0; step < 64; ++step)
    {
        const double whole = std::floor (x);
        const auto a = (std::uint64_t) whole;
        const auto p2 = a * p1 + p0, q2 = a * q1 + q0;

        if (q2 > maxDenominator || p2 > UINT32_MAX)
            break;

        p0 = p1; q0 = q1; p1 = p2; q1 = q2;

        const double rest = x - whole;

        // Stopping at a tiny rest avoids dividing by almost zero and keeps the next whole part to
        // about a billion at most, so its product with a 32-bit value cannot overflow.
        if (rest < 1.0e-9 || std::abs ((double) p1 / (double) q1 - ratio) < 1.0e-12 * ratio)
            break;

        x = 1.0 / rest;
    }

    // A ratio too small for the limit ends here: 0.00001 with a limit of 10000 gets no further
    // than 0/1.
    if (q1 == 0 || p1 == 0)
        return std::nullopt;

    return std::make_pair ((std::uint32_t) p1, (std::uint32_t) q1);
}

void ClapEditorHolder::resized()
{
    if (editor != nullptr)
    {
        {
            // Setting the bounds calls childBoundsChanged() at once; the flag makes it ignore this
            // change.
            const juce::ScopedValueSetter<bool> svs (settingEditorBounds, true);
            editor->setBounds (editor->getLocalArea (this, getLocalBounds()).withZeroOrigin());
        }

        // An editor that keeps itself within its limits may have refused the size: follow it.
        const auto size = getEditorSize();

        if (size.getWidth() != getWidth() || size.getHeight() != getHeight())
        {
            const juce::ScopedValueSetter<bool> svs (settingEditorBounds, true);
            setSize (size.getWidth(), size.getHeight());
            return; // the nested resized() has resized the native window
        }
    }

    resizeNativeWindow();
}

void ClapEditorHolder::childBoundsChanged (juce::Component* child)
{
    // Only a size the editor took by itself gets past this point.
    if (settingEditorBounds || child != editor.get())
        return;

    const auto size = getEditorSize();

    if (size.getWidth() == getWidth() && size.getHeight() == getHeight())
        return;

    {
        // The flag ends with this block, before the callback, so an editor change that the
        // callback sets off is noticed again. By then setSize() has also brought the native window
        // to the new size.
        const juce::ScopedValueSetter<bool> svs (settingEditorBounds, true);
        setSize (size.getWidth(), size.getHeight());
    }

    if (onSizeChangedByEditor)
        onSizeChangedByEditor (size.getWidth(), size.getHeight());
}

void ClapEditorHolder::attachToHost (unsigned long parentWindow)
{
    // The window is created and reparented while hidden, and shown only once it sits at the origin
    // of the host's window.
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
    // Makes a second call harmless, such as the destructor's after an explicit detach.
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

    // The peer takes over the component's bounds first; then the X11 window is sized directly in
    // physical pixels. With a global scale of 1.5, a width of 600 becomes 900.
    if (auto* peer = getPeer())
        peer->updateBounds();

    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto scale = juce::Desktop::getInstance().getGlobalScaleFactor();
    juce::X11Symbols::getInstance()->xResizeWindow (display, (::Window) getWindowHandle(),
                                                    static_cast<unsigned int> (juce::roundToInt (getWidth() * scale)),
                                                    static_cast<unsigned int> (juce::roundToInt (getHeight() * scale)));
}

// Afterwards the editor pointer is null: getEditorSize() returns an empty rectangle, isResizable()
// returns false and resized() leaves the editor step out.
std::unique_ptr<juce::AudioProcessorEditor> ClapEditorHolder::releaseEditor()
{
    if (editor != nullptr)
        removeChildComponent (editor.get());

    return std::move (editor);
}
