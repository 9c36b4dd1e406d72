#pragma once

#include "kit/OrbelBubble.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

/** The about box: a component laid over the whole plug-in window that shows, in a light panel of
    240 x 300 centred in it, the maker's logo, the product name, the version line, three credits
    and a legal footer.

    `show` fades it in; it fades out after the given number of presses outside the logo strip.
    Repeated presses on the logo reveal a speech bubble whose text changes at fixed counts.
    The window owns one and opens it from the options menu. Message thread only. */
class AboutWindow : public juce::Component
{
public:
    AboutWindow();
    ~AboutWindow() override;

    /** Centres the panel, lays it out, fades in and starts counting presses afresh; a bubble
        still shown is dismissed. */
    void show (int clicksToClose);

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** The labels, in the order of the layout table. */
    enum LabelId
    {
        productNameLabel,
        versionLabel,
        creditHeading1,
        creditName1,
        creditHeading2,
        creditName2,
        creditHeading3,
        creditName3,
        legalFooterLabel,
        numLabels
    };

    const juce::Label& getLabel (LabelId id) const { return labels[(size_t) id]; }
    orbel::OrbelBubble& getBubble() noexcept { return bubble; }
    const juce::Drawable* getLogo() const noexcept { return logo.get(); }
    /** The panel's area within the about box. */
    juce::Rectangle<int> getPanelBounds() const { return { contentX, contentY, contentWidth, contentHeight }; }

    /** "Version 1.8.0 (build ...)". */
    static juce::String getVersionLine();
    /** The build's platform and configuration, e.g. "linux-x86_64-r". */
    static juce::String getBuildIdentifier();

    /** The bubble's texts: the first at every layout, the others from the logo press counts below. */
    static const std::array<const char*, 6> bubbleTexts;
    /** Logo presses that reveal the bubble, and those that switch it to its 2nd to 6th text. */
    static constexpr int revealBubbleAtPress = 4;
    static constexpr std::array<int, 5> bubbleTextPresses { 6, 8, 10, 38, 42 };

    static constexpr int panelWidth = 240;
    static constexpr int panelHeight = 300;
    static constexpr int fadeInMs = 35;   // opening is quick
    static constexpr int fadeOutMs = 300; // closing and the bubble are gentle

private:
    void placePanel();
    void layOut();
    bool isOnLogoStrip (juce::Point<int> position) const;
    void close();

    std::unique_ptr<juce::Drawable> logo;
    std::array<juce::Label, numLabels> labels;
    orbel::OrbelBubble bubble;
    juce::ComponentAnimator fadeAnimator;

    const int contentWidth = panelWidth;
    const int contentHeight = panelHeight;
    int contentX = 1, contentY = 1;
    int outsideClicks = 0;
    int clicksToClose = 1;
    int logoClicks = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutWindow)
};
