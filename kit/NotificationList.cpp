/*
 * Lays out notifications as a column of fixed-height rows and opens a row's link when it is
 * pressed. addEntry creates a row, places it below the others, fills it through setContent and
 * grows the list. Each row then paints itself from its stored content and its hovered and last
 * flags. The list maintains last, so that a separator appears between rows but not under the
 * bottom one.
 */
#include "kit/NotificationList.h"

#include "kit/EmbeddedResources.h"
#include "kit/LinkLauncher.h"
#include "kit/OrbelLookAndFeel.h"

namespace orbel
{

namespace
{
constexpr float textHeight = 14.0f;
const juce::Colour inkColour { 0xff202020 };

// The icon sits in a 15 x 15 square, 5 in from the row's top-left corner; the text starts at 26.
const juce::Rectangle<float> iconArea { 5.0f, 5.0f, 15.0f, 15.0f };
constexpr float textLeft = 26.0f;
constexpr float textTop = 4.0f;

// Rows leave 6 pixels at the bottom: the hover highlight stops there, the separator lies in them.
constexpr int rowGap = 6;
// In a 64 pixel row the highlight ends at 58 and the line lies at 61, halfway down the gap.
constexpr int separatorFromBottom = 3;
constexpr float hoverCorner = 9.0f;
constexpr float hoverBrightening = 0.08f;
constexpr float hoverAlpha = 0.95f;

constexpr const char* noLink = "#";
} // namespace

//==============================================================================
NotificationList::NotificationEntry::NotificationEntry() = default;

NotificationList::NotificationEntry::~NotificationEntry() = default;

juce::String NotificationList::NotificationEntry::chooseIcon (const juce::String& identifier)
{
    // The download marker is tested first, so it wins when an identifier contains both markers.
    if (identifier.containsIgnoreCase (downloadMarker))
        return downloadIcon;

    if (identifier.containsIgnoreCase (blankFaceMarker))
        return blankFaceIcon;

    return newsIcon;
}

void NotificationList::NotificationEntry::setContent (const juce::String& title, const juce::String& text,
                                                      const juce::String& newLink, const juce::String& identifier)
{
    // append adds to what is there, so a row that is filled again must drop its old text first.
    content.clear();
    // The kit's own faces: an attributed string does not ask the component's look-and-feel.
    content.append (title + "\n", OrbelLookAndFeel::fontFrom (OrbelLookAndFeel::getBoldTypeface(), textHeight), inkColour);
    content.append (text + "\n", OrbelLookAndFeel::fontFrom (OrbelLookAndFeel::getRegularTypeface(), textHeight), inkColour);
    content.setJustification (juce::Justification::left);
    content.setWordWrap (juce::AttributedString::byWord);

    link = newLink;
    setMouseCursor (hasLink() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);

    iconName = chooseIcon (identifier);
    // Dropping the old drawable first also takes it off the row, and no outdated icon stays behind
    // if the new one cannot be loaded.
    icon.reset();
    int size = 0;

    if (auto* data = EmbeddedResources::find (iconName.toRawUTF8(), size))
        icon = juce::Drawable::createFromImageData (data, (size_t) size);

    // Without an icon the row still works: the text keeps its place and the square stays blank.
    if (icon != nullptr)
    {
        addAndMakeVisible (*icon);
        icon->setInterceptsMouseClicks (false, false); // the row takes the click
        icon->setTransformToFit (iconArea, juce::RectanglePlacement::centred);
        icon->replaceColour (juce::Colours::black, inkColour);
    }

    repaint();
}

bool NotificationList::NotificationEntry::hasLink() const
{
    return link.isNotEmpty() && link != noLink;
}

void NotificationList::NotificationEntry::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void NotificationList::NotificationEntry::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    repaint();
}

// Acts on the press itself, whichever button it was, without waiting for the release.
void NotificationList::NotificationEntry::mouseDown (const juce::MouseEvent&)
{
    // The link comes from the news feed: the launcher opens only a plain web address.
    if (hasLink())
        LinkLauncher::openWebLink (link);
}

void NotificationList::NotificationEntry::paint (juce::Graphics& g)
{
    const auto w = getWidth();
    const auto h = getHeight();

    // Painted before the text, which would otherwise be covered by the highlight.
    if (hovered)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId)
                         .brighter (hoverBrightening)
                         .withAlpha (hoverAlpha));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) (h - rowGap), hoverCorner);
    }

    // The 30 pixels are the 26 left of the text plus a margin of 4 on the right: in a row 300 wide
    // the text runs from 26 to 296.
    content.draw (g, { textLeft, textTop, (float) w - 30.0f, (float) (h - rowGap) });

    if (! last)
    {
        g.setColour (inkColour);
        g.drawLine (0.0f, (float) (h - separatorFromBottom), (float) w, (float) (h - separatorFromBottom));
    }
}

//==============================================================================
NotificationList::NotificationList() = default;

NotificationList::~NotificationList() = default;

NotificationList::NotificationEntry& NotificationList::addEntry (const juce::String& title, const juce::String& text,
                                                                 const juce::String& link, const juce::String& identifier)
{
    // The array owns the row, so the pointer and the returned reference hold until clearEntries or
    // the list's destruction.
    auto* row = entries.add (std::make_unique<NotificationEntry>());
    const auto n = entries.size();

    addAndMakeVisible (*row);
    // n already counts the new row: the third one (n = 3) starts at 128, and the list becomes 192
    // high.
    row->setBounds (0, rowHeight * (n - 1), getWidth(), rowHeight);
    row->setContent (title, text, link, identifier);

    setSize (getWidth(), rowHeight * n);

    // A new row starts with last set, so the one above must give the flag up and be repainted to
    // gain its separator.
    if (n > 1)
    {
        entries[n - 2]->last = false;
        entries[n - 2]->repaint();
    }

    return *row;
}

void NotificationList::resized()
{
    // Only the size is touched; the vertical position set in addEntry stays valid because the row
    // height is fixed.
    for (auto* row : entries)
        row->setSize (getWidth(), rowHeight);
}

void NotificationList::clearEntries()
{
    // Deleting a row also removes it from its parent component, so no separate removal is needed.
    entries.clear();
    setSize (getWidth(), 0);
}

} // namespace orbel
