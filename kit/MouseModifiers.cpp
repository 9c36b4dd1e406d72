#include "kit/MouseModifiers.h"

namespace orbel
{

namespace
{
MouseModifiers::Source& source()
{
    static MouseModifiers::Source reader;
    return reader;
}
} // namespace

juce::ModifierKeys MouseModifiers::current()
{
    if (auto& reader = source())
        return reader();

    return juce::ModifierKeys::getCurrentModifiersRealtime();
}

void MouseModifiers::setSource (Source newSource)
{
    source() = std::move (newSource);
}

juce::ModifierKeys MouseModifiers::forPress (bool leftHanded)
{
    const auto keys = current();
    return leftHanded ? swapButtons (keys) : keys;
}

juce::ModifierKeys MouseModifiers::swapButtons (juce::ModifierKeys keys)
{
    using juce::ModifierKeys;

    if (keys.isRightButtonDown())
        return keys.withoutFlags (ModifierKeys::rightButtonModifier).withFlags (ModifierKeys::leftButtonModifier);

    return keys.withoutFlags (ModifierKeys::leftButtonModifier).withFlags (ModifierKeys::rightButtonModifier);
}

bool MouseModifiers::asksForMenu (juce::ModifierKeys keys) noexcept
{
    return keys.isRightButtonDown() || keys.isCtrlDown();
}

} // namespace orbel
