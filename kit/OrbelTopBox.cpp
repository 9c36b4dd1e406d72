/*
 * Passes the component's current size to the inherited frame painter at each paint.
 */
#include "kit/OrbelTopBox.h"

namespace orbel
{

OrbelTopBox::OrbelTopBox()
{
    setInterceptsMouseClicks (false, false);
}

OrbelTopBox::~OrbelTopBox() = default;

void OrbelTopBox::paint (juce::Graphics& g)
{
    FramedPanel::paint (g, getWidth(), getHeight());
}

} // namespace orbel
