/*
 * Lays out, fades and paints the about box and counts the presses on it. show computes the panel's
 * origin, places the logo, labels and bubble from it, starts the fade-in and resets both press
 * counters. From then on mouseDown sorts each press three ways: on the bubble it dismisses it, on
 * the logo strip it advances the bubble's sequence, anywhere else it counts towards closing.
 * Painting and hit testing use the same origin as the layout, so placePanel has to run before
 * layOut.
 */
#include "kit/AboutWindow.h"

#include "kit/EmbeddedResources.h"

namespace
{
constexpr const char* logoFile = "vantrel-logo.svg";
constexpr const char* productName = "Zapling";
constexpr const char* versionText = "1.8.0";

// The logo is fitted into the panel's full width, 48 high, 11 below its top; presses between
// 10 and 59 below the top (the logo strip) count towards the bubble.
constexpr int logoTop = 11;
constexpr int logoHeight = 48;
constexpr int logoStripTop = 10;    // exclusive
constexpr int logoStripBottom = 59; // inclusive

// The bubble hangs over the product name and version line, 15 in from each side.
constexpr int bubbleTop = 78;
constexpr int bubbleInset = 15;
constexpr int bubbleHeight = 38;
constexpr float bubbleFontHeight = 14.0f;

// The panel: light grey, nearly opaque, with a faint darker outline.
const juce::Colour panelFill = juce::Colour (0xffd2d2d2).withAlpha (0.95f);
const juce::Colour panelOutline = juce::Colour (0xffd2d2d2).darker (0.4f).withAlpha (0.45f);
constexpr float panelCorner = 9.0f;

// One label's place and look, relative to the panel; layOut finds the label by id, so each LabelId
// needs a row or its label is never added.
struct LabelRow
{
    AboutWindow::LabelId id;
    int y;      // below the panel's top
    int height;
    float fontHeight;
    bool bold;
    const char* text; // nullptr: the version line
};

constexpr int creditName3Y = 231;
// The footer's top is 231 + 25 = 256 and its height 42, so it ends at 298, just inside the panel's
// 300.
constexpr int footerGap = 25; // the footer starts this far below the last credit's top

// A heading's row runs into the name below it: 125 + 22 = 147, while the name starts at 141. Each
// text is centred in its own row.
const LabelRow labelRows[] = {
    { AboutWindow::productNameLabel, 73, 20, 16.0f, true, productName },
    { AboutWindow::versionLabel, 93, 20, 12.0f, false, nullptr },
    { AboutWindow::creditHeading1, 125, 22, 14.0f, true, "Sound and design" },
    { AboutWindow::creditName1, 141, 22, 14.0f, false, "The Vantrel workshop" },
    { AboutWindow::creditHeading2, 170, 22, 14.0f, true, "Skin, knobs and icons" },
    { AboutWindow::creditName2, 186, 22, 14.0f, false, "Drawn in code, pixel by pixel" },
    { AboutWindow::creditHeading3, 215, 22, 14.0f, true, "Built with" },
    { AboutWindow::creditName3, creditName3Y, 22, 14.0f, false, "JUCE and the CLAP interface" },
    { AboutWindow::legalFooterLabel, creditName3Y + footerGap, 42, 14.0f, false,
      "(C) Vantrel. Free software, GPL v3 or later.\nProvided without any warranty." },
};
} // namespace

// One text more than bubbleTextPresses has entries, because the first needs no press count of its
// own.
const std::array<const char*, 6> AboutWindow::bubbleTexts {
    "Hello there!",
    "Yes, that is our logo.",
    "It makes no sound at all.",
    "The keys make sounds. Try them.",
    "You are a patient one.",
    "Fine. You win a square wave.",
};

//==============================================================================
AboutWindow::AboutWindow()
{
    setAlwaysOnTop (true);
    setAlpha (0.0f);

    for (auto& label : labels)
    {
        label.setJustificationType (juce::Justification::centred);
        label.setInterceptsMouseClicks (false, false); // presses reach the about box
    }

    // Presses on the bubble reach mouseDown too, after the bubble's own handling.
    bubble.addMouseListener (this, true);
}

AboutWindow::~AboutWindow()
{
    // The bubble is a member and still exists here, so the listener can be taken off before either
    // is destroyed.
    bubble.removeMouseListener (this);
    fadeAnimator.cancelAllAnimations (false);
}

//==============================================================================
juce::String AboutWindow::getBuildIdentifier()
{
    // Chosen when compiling, so it names the target of the build: a 32-bit x86 build reports "x86"
    // on a 64-bit machine too.
    juce::String architecture =
       #if defined(__x86_64__)
        "x86_64";
       #elif defined(__aarch64__)
        "aarch64";
       #elif defined(__i386__)
        "x86";
       #elif defined(__arm__)
        "arm";
       #else
        "cpu";
       #endif

   #if JUCE_DEBUG
    const char* configuration = "d";
   #else
    const char* configuration = "r";
   #endif

    return "linux-" + architecture + "-" + configuration;
}

juce::String AboutWindow::getVersionLine()
{
    // Starts from a juce::String because two plain character pointers cannot be added.
    return juce::String ("Version ") + versionText + " (build " + getBuildIdentifier() + ")";
}

//==============================================================================
void AboutWindow::placePanel()
{
    // A window 800 wide gives (800 - 240) / 2 = 280. One narrower than the panel gives a negative
    // origin, and both sides are cut off.
    contentX = (getWidth() - contentWidth) / 2;
    contentY = (getHeight() - contentHeight) / 2;
}

void AboutWindow::layOut()
{
    const auto x = contentX;
    const auto y = contentY;
    const auto w = contentWidth;

    int size = 0;

    // The logo is built anew at each layout; replacing the old drawable also takes it out of the
    // box.
    if (auto* data = orbel::EmbeddedResources::find (logoFile, size))
        logo = juce::Drawable::createFromImageData (data, (size_t) size);
    else
        logo.reset();

    if (logo != nullptr)
    {
        addAndMakeVisible (*logo);
        logo->setInterceptsMouseClicks (false, false);
        logo->setTransformToFit (juce::Rectangle<int> (x, y + logoTop, w, logoHeight).toFloat(),
                                 juce::RectanglePlacement::centred);
        // The fresh drawable has its original black again, so a changed label colour takes effect
        // at the next layout.
        logo->replaceColour (juce::Colours::black, findColour (juce::Label::textColourId));
    }

    for (const auto& row : labelRows)
    {
        auto& label = labels[(size_t) row.id];
        addAndMakeVisible (label);
        label.setBounds (x, y + row.y, w, row.height);
        label.setFont (juce::Font (row.fontHeight, row.bold ? juce::Font::bold : juce::Font::plain));
        label.setText (row.text != nullptr ? juce::String::fromUTF8 (row.text) : getVersionLine(),
                       juce::dontSendNotification);
    }

    // Added without being made visible: it stays hidden until the logo presses reveal it.
    if (bubble.getParentComponent() != this)
        addChildComponent (bubble);

    bubble.setBounds (x + bubbleInset, y + bubbleTop, w - 2 * bubbleInset, bubbleHeight);
    // A resize while the box is open also brings the first text back, but leaves the press counts
    // as they are.
    bubble.text = juce::String::fromUTF8 (bubbleTexts[0]);
    bubble.font = juce::Font (bubbleFontHeight);
    bubble.repaint();
    // The new logo was added on top of the existing children, so the bubble is raised again,
    // without taking the keyboard focus.
    bubble.toFront (false);
}

void AboutWindow::resized()
{
    placePanel();
    layOut();
}

//==============================================================================
void AboutWindow::show (int newClicksToClose)
{
    // Called directly because the framework calls resized only when the size changes, and each
    // opening needs a fresh layout.
    resized();
    fadeAnimator.fadeIn (this, fadeInMs);

    clicksToClose = newClicksToClose;
    outsideClicks = 0;
    logoClicks = 0;

    bubble.dismiss();
}

void AboutWindow::close()
{
    // A fade-in still running is stopped where it is. The fade-out then animates a picture of the
    // box taken at its current alpha, so alpha may drop to 0 only after that has started.
    fadeAnimator.cancelAnimation (this, false);
    fadeAnimator.fadeOut (this, fadeOutMs);
    setAlpha (0.0f); // closed means hidden at alpha 0, ready for the next fade-in
}

bool AboutWindow::isOnLogoStrip (juce::Point<int> p) const
{
    // The strip spans the whole panel width, so presses beside the drawn logo count too. With
    // contentY at 100, rows 111 to 159 are inside.
    return contentX <= p.x && p.x <= contentX + contentWidth
           && contentY + logoStripTop < p.y && p.y <= contentY + logoStripBottom;
}

void AboutWindow::mouseDown (const juce::MouseEvent& e)
{
    // The listener also hears the bubble's children; none of these presses changes either counter.
    if (e.eventComponent == &bubble || bubble.isParentOf (e.eventComponent))
    {
        // The bubble's own press handling ran first and has normally dismissed it already.
        bubble.dismiss();
        return;
    }

    if (isOnLogoStrip (e.getEventRelativeTo (this).getPosition()))
    {
        ++logoClicks;

        // Equality makes this happen once per opening: a bubble dismissed later stays away until
        // show resets the count.
        if (logoClicks == revealBubbleAtPress)
        {
            bubble.fadeIn (fadeOutMs);
            bubble.sendChangeMessage();
        }

        for (size_t i = 0; i < bubbleTextPresses.size(); ++i)
        {
            // Press 6 matches index 0 and shows text 1; press 42 matches index 4 and shows text 5,
            // the last.
            if (logoClicks == bubbleTextPresses[i])
            {
                bubble.text = juce::String::fromUTF8 (bubbleTexts[i + 1]);
                bubble.repaint();
            }
        }

        return;
    }

    // Presses on the rest of the panel count as well as those around it. With clicksToClose at 2
    // the first only counts and the second closes.
    ++outsideClicks;

    // Visible rather than alpha above 0: a press right at the start of the fade-in counts too.
    if (outsideClicks >= clicksToClose && isVisible())
        close();
}

//==============================================================================
void AboutWindow::paint (juce::Graphics& g)
{
    // Inset by one pixel on each side, 238 by 298, so the outline, centred on this edge, stays
    // within the panel.
    const juce::Rectangle<float> panel ((float) contentX + 1.0f, (float) contentY + 1.0f,
                                        (float) contentWidth - 2.0f, (float) contentHeight - 2.0f);
    g.setColour (panelFill);
    g.fillRoundedRectangle (panel, panelCorner);
    g.setColour (panelOutline);
    g.drawRoundedRectangle (panel, panelCorner, 1.0f);
}
