#pragma once

#include "kit/ListSelector.h"

namespace orbel
{

/** A list selector that shows its selected item as a picture; the item names appear only in
    its popup. Not lockable until its owner says so. See ListSelector. */
class ImageBox : public ListSelector
{
public:
    ImageBox();
    ~ImageBox() override;

    /** Appends an item with its name, picture and value. */
    void addItem (const juce::String& name, const juce::Image& image, float value);

    /** The item pictures, parallel to texts. */
    juce::Array<juce::Image> images;
    /** Shows the selected item's picture; fills the box; lets clicks through. */
    juce::ImageComponent imageView;
    /** When set, a selection leaves imageView alone (the owner hides it). */
    bool imageHidden = false;

protected:
    void resized() override;
    bool clampsBeforeComparing() const override { return true; }
    void showItem (int i) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImageBox)
};

} // namespace orbel
