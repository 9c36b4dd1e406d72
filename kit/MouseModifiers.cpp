/*
 * Works out which button a press counts as from the flags held in its event, and whether it asks
 * for a menu.
 */
#include "kit/MouseModifiers.h"

namespace orbel
{

juce::ModifierKeys MouseModifiers::forPress (const juce::MouseEvent& press, bool leftHanded)
{
    return leftHanded ? swapButtons (press.mods) : press.mods;
}

juce::ModifierKeys MouseModifiers::swapButtons (juce::ModifierKeys keys)
{
    using juce::ModifierKeys;

    // Right is tested first, so a press carrying both flags ends up with left alone.
    if (keys.isRightButtonDown())
        return keys.withoutFlags (ModifierKeys::rightButtonModifier).withFlags (ModifierKeys::leftButtonModifier);

    return keys.withoutFlags (ModifierKeys::leftButtonModifier).withFlags (ModifierKeys::rightButtonModifier);
}

bool MouseModifiers::asksForMenu (juce::ModifierKeys keys) noexcept
{
    return keys.isRightButtonDown() || keys.isCtrlDown();
}

} // namespace orbel
