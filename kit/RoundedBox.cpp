/*
 * Paints the FramedPanel base at the component's current size.
 */
#include "kit/RoundedBox.h"

namespace orbel
{

RoundedBox::RoundedBox()
{
    // The second false makes children ignore clicks too.
    setInterceptsMouseClicks (false, false);
}

RoundedBox::~RoundedBox() = default;

void RoundedBox::paint (juce::Graphics& g)
{
    FramedPanel::paint (g, getWidth(), getHeight());
}

} // namespace orbel
