#include "kit/NotificationWindow.h"

namespace orbel
{

namespace
{
constexpr float dimmingAlpha = 0.45f;
const juce::Colour panelFill = juce::Colour (0xffd2d2d2).withAlpha (0.95f);
const juce::Colour panelOutline = juce::Colour (0xffd2d2d2).darker (0.4f).withAlpha (0.45f);
constexpr float panelCorner = 9.0f;

// The viewport sits 4 inside the panel's frame (6 narrower, 8 shorter); the list is 18 narrower
// than the panel, leaving room for the scroll bar.
constexpr int viewportInset = 4;
constexpr int viewportWidthLoss = 6;
constexpr int viewportHeightLoss = 8;
constexpr int listWidthLoss = 18;
} // namespace

NotificationWindow::NotificationWindow (int width)
    : panelWidth (width)
{
    setAlwaysOnTop (true);
    viewport.setViewedComponent (&list, false);
    viewport.setScrollBarThickness (scrollBarThickness);
    viewport.setScrollBarsShown (false, false);
}

NotificationWindow::~NotificationWindow()
{
    animator.cancelAllAnimations (false);
    viewport.setViewedComponent (nullptr, false);
}

//==============================================================================
void NotificationWindow::setAnchorPosition (int x, int y)
{
    anchorX = x;
    anchorY = y;
    layOut();
}

void NotificationWindow::layOut()
{
    panelX = anchorX - panelWidth;
    panelY = anchorY + anchorGap;

    if (viewport.getParentComponent() != this)
        addAndMakeVisible (viewport);

    viewport.setBounds (panelX + viewportInset, panelY + viewportInset,
                        panelWidth - viewportWidthLoss, panelHeight - viewportHeightLoss);
    viewport.setScrollBarThickness (scrollBarThickness);

    // Inside the viewport the list's position is the scroll position; only its size is ours.
    list.setSize (panelWidth - listWidthLoss, NotificationList::rowHeight * list.getNumEntries());
}

void NotificationWindow::resized()
{
    layOut();
}

//==============================================================================
void NotificationWindow::clearEntries()
{
    list.clearEntries();
}

void NotificationWindow::addEntry (const juce::String& title, const juce::String& text,
                                   const juce::String& link, const juce::String& identifier)
{
    list.addEntry (title, text, link, identifier);
}

int NotificationWindow::addEntriesFrom (const PluginNotifications& feed)
{
    // A copy taken under the feed's lock: the news thread may rebuild the list meanwhile.
    const auto notifications = feed.getNotifications();

    for (const auto& n : notifications)
        addEntry (n.title, n.text, n.link, n.identifier);

    return (int) notifications.size();
}

void NotificationWindow::show (int newClicksToClose)
{
    const auto rows = list.getNumEntries();

    if (rows > rowsBeforeScrolling)
    {
        panelHeight = tallPanelHeight;
        widthAdjustment = 0;
        viewport.setScrollBarsShown (true, false);
    }
    else
    {
        panelHeight = rows == rowsBeforeScrolling ? tallPanelHeight : shortPanelHeight;
        widthAdjustment = -narrowingWithoutScrollBar;
        viewport.setScrollBarsShown (false, false);
    }

    layOut();
    viewport.setViewPosition (0, 0);
    repaint();
    animator.fadeIn (this, fadeMs);

    clicksToClose = newClicksToClose;
    clicks = 0;
}

void NotificationWindow::mouseDown (const juce::MouseEvent&)
{
    ++clicks;

    // Visible rather than alpha above 0: a press right at the start of the fade-in counts too.
    if (clicks >= clicksToClose && isVisible())
    {
        animator.cancelAnimation (this, false);
        animator.fadeOut (this, fadeMs);
        setAlpha (0.0f);
    }
}

//==============================================================================
juce::Rectangle<int> NotificationWindow::getPanelBounds() const
{
    // The fill and its outline end half a pixel short of the full width.
    return { panelX, panelY, panelWidth + widthAdjustment - 1, panelHeight };
}

void NotificationWindow::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black.withAlpha (dimmingAlpha));

    const juce::Rectangle<float> panel ((float) panelX + 0.5f, (float) panelY + 0.5f,
                                        (float) (panelWidth + widthAdjustment - 1), (float) (panelHeight - 1));
    g.setColour (panelFill);
    g.fillRoundedRectangle (panel, panelCorner);
    g.setColour (panelOutline);
    g.drawRoundedRectangle (panel, panelCorner, 1.0f);
}

} // namespace orbel
