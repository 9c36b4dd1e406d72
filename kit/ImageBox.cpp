/*
 * Each item takes one entry in four parallel arrays, and the selected entry's picture fills the
 * box beneath the lock icon.
 */
#include "kit/ImageBox.h"

namespace orbel
{

ImageBox::ImageBox()
{
    lockable = false;
    imageView.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (imageView);
    lockIcon.toFront (false);
}

ImageBox::~ImageBox() = default;

void ImageBox::addItem (const juce::String& name, const juce::Image& image, float value)
{
    texts.add (name);
    images.add (image);
    values.add (value);
    itemIds.add (-1);
}

void ImageBox::resized()
{
    imageView.setBounds (getLocalBounds());
}

void ImageBox::showItem (int i)
{
    // An index outside the array, such as -1 for an empty list, clears the picture.
    if (! imageHidden)
        imageView.setImage (juce::isPositiveAndBelow (i, images.size()) ? images[i] : juce::Image());
}

} // namespace orbel
