/*
 * Exercises the notification panel: its geometry, painting, scrolling, closing, row texts, icons
 * and links. One fixture hosts the panel in a window and adds rows by hand; the other writes
 * settings and a cached news file, lets the feed read them and turns the result into rows. Tests
 * that look at the laid-out panel add the rows first and then call show, which sizes the panel for
 * them. Mouse handlers are called directly, and a recorder gathers the launch commands that a
 * press on a row leads to.
 */
#include "tests/kit/KitTestSupport.h"

#include "core/GlobalSettings.h"
#include "core/PluginNotifications.h"
#include "kit/NotificationWindow.h"
#include "kit/OrbelLookAndFeel.h"
#include "kit/OrbelTopNotificationAmount.h"
#include "tests/core/UserFolderSandbox.h"

#include "TestEnvironment.h"

using namespace zapling::test;
using Entry = orbel::NotificationList::NotificationEntry;

namespace
{
constexpr int windowWidth = 750;
constexpr int windowHeight = 452;
constexpr int panelWidth = 300;
// The top bar anchors the panel at its bell: (655 + 19, 13 + 3).
constexpr int anchorX = 674;
constexpr int anchorY = 16;

class NotificationWindowTest : public ::testing::Test
{
protected:
    // GoogleTest runs this once, before the first fixture of the suite is constructed, so the
    // folders are already redirected when the components are built.
    static void SetUpTestSuite() { redirectUserFolders(); }

    NotificationWindowTest()
    {
        window.setLookAndFeel (&lookAndFeel);
        window.setSize (windowWidth, windowHeight);
        // Added without being made visible, so that show is what makes it appear.
        window.addChildComponent (notifications);
        // Filling the window from its origin makes the panel's coordinates the same as the
        // window's, so the anchor can be given in window pixels.
        notifications.setBounds (window.getLocalBounds());
        notifications.setAnchorPosition (anchorX, anchorY);
    }

    // This body runs before the members are destroyed, so the window lets go of the look-and-feel
    // while both still exist.
    ~NotificationWindowTest() override { window.setLookAndFeel (nullptr); }

    // Titles and texts are numbered from 0, matching the indices row() takes. The link "#" stands
    // for no link: such a row launches nothing.
    void addRows (int n)
    {
        for (int i = 0; i < n; ++i)
            notifications.addEntry ("Title " + juce::String (i), "Text " + juce::String (i), "#", "news");
    }

    // The entry is dereferenced unchecked, so i must be the index of a row already added.
    Entry& row (int i) { return *notifications.getList().getEntry (i); }

    // Members are destroyed in reverse order: first the notifications, then their parent window,
    // and last the look-and-feel they use.
    orbel::OrbelLookAndFeel lookAndFeel;
    juce::Component window;
    orbel::NotificationWindow notifications { panelWidth };
};

//==============================================================================
TEST_F (NotificationWindowTest, ThePanelHangsBelowTheAnchorWithItsRightEdgeOnIt)
{
    addRows (1);
    notifications.show (1);

    EXPECT_EQ (notifications.getPanelBounds().getPosition(), juce::Point<int> (anchorX - panelWidth, anchorY + 24));
    // The panel starts at (674 - 300, 16 + 24) = (374, 40), so the viewport sits 4 px in from its
    // left and top. Its 294 px less the 12 px scroll bar give the list its 282, even while one row
    // needs no bar.
    EXPECT_EQ (notifications.getViewport().getBounds(), juce::Rectangle<int> (378, 44, 294, 58));
    EXPECT_EQ (notifications.getViewport().getScrollBarThickness(), 12);
    EXPECT_EQ (notifications.getList().getWidth(), 282);
    EXPECT_EQ (row (0).getBounds(), juce::Rectangle<int> (0, 0, 282, 64));
}

TEST_F (NotificationWindowTest, ThePanelIsSizedForItsRowsAndScrollsFromThreeRows)
{
    struct Case
    {
        int rows;
        int height;
        int paintedWidth;
        bool scrollBar;
    };

    // A row takes 64 px and the panel adds 2: one row gives 66, two give 130. No rows still get
    // the height of one, and from three on the height stays at 130 while the list goes on growing
    // by 64 a row. The scroll bar widens the painted panel from 289 to 299.
    const Case cases[] = { { 0, 66, 289, false }, { 1, 66, 289, false }, { 2, 130, 289, false },
                           { 3, 130, 299, true },  { 5, 130, 299, true } };

    for (const auto& c : cases)
    {
        // The same panel serves all the cases, so the rows of the previous one have to go before
        // the count can match.
        notifications.clearEntries();
        addRows (c.rows);
        notifications.show (1);

        const auto panel = notifications.getPanelBounds();
        EXPECT_EQ (panel.getHeight(), c.height) << c.rows;
        EXPECT_EQ (panel.getWidth(), c.paintedWidth) << c.rows;
        EXPECT_EQ (notifications.getViewport().isVerticalScrollBarShown(), c.scrollBar) << c.rows;
        EXPECT_EQ (notifications.getViewport().getVerticalScrollBar().isVisible(), c.scrollBar) << c.rows;
        EXPECT_EQ (notifications.getList().getHeight(), 64 * c.rows) << c.rows;

        // What is painted: the light panel over the dimmed window, as wide as said.
        const auto image = snapshotOf (notifications);
        // The expected colours are stacked in painting order: black at 45 % over the window, then
        // the light grey at 95 % on top of it.
        const juce::Colour dimmed = juce::Colours::black.withAlpha (0.45f);
        const auto lightOnDimmed = dimmed.overlaidWith (juce::Colour (0xffd2d2d2).withAlpha (0.95f));
        EXPECT_TRUE (pixelIs (image, panel.getX() + 20, panel.getY() + 2, lightOnDimmed, 4)) << c.rows;

        // Scans from the right edge to the first bright pixel. The dimming is pure black, with
        // brightness 0, and the panel's grey is about 0.82, so 0.5 tells them apart. A panel at x
        // 374 painted 289 wide should end at 662; if nothing light is found, the -1 fails the
        // check.
        const auto y = panel.getY() + 12;
        int rightmostLight = -1;

        for (int x = windowWidth - 1; x >= 0 && rightmostLight < 0; --x)
            if (image.getPixelAt (x, y).getBrightness() > 0.5f)
                rightmostLight = x;

        EXPECT_NEAR (rightmostLight, panel.getX() + c.paintedWidth - 1, 1) << c.rows;
        EXPECT_TRUE (pixelIs (image, 10, 200, dimmed)) << c.rows;
    }
}

TEST_F (NotificationWindowTest, TheThirdRowIsReachedByScrolling)
{
    addRows (3);
    notifications.show (1);
    auto& viewport = notifications.getViewport();

    EXPECT_FALSE (viewport.getViewArea().intersects (row (2).getBounds()));
    // Asks for 192, the full list height, which is further than the view can go. The viewport
    // stops at the list height less its own, which brings the third row, at 128 to 192, into view.
    viewport.setViewPosition (0, notifications.getList().getHeight());
    EXPECT_TRUE (viewport.getViewArea().contains (row (2).getBounds().withHeight (58)));
    EXPECT_EQ (viewport.getViewPositionY(), 192 - viewport.getViewHeight());

    // Showing again starts from the top.
    notifications.show (1);
    EXPECT_EQ (viewport.getViewPositionY(), 0);
}

TEST_F (NotificationWindowTest, PressesOnTheDimmedAreaCloseItAfterTheGivenCount)
{
    addRows (1);

    // The same panel is shown again for each count, so show must make it visible again and start
    // counting afresh. With a count of 3 it has to be visible before each of the three presses and
    // hidden after the third.
    for (const int clicksToClose : { 1, 2, 3 })
    {
        notifications.show (clicksToClose);
        ASSERT_TRUE (notifications.isVisible());

        for (int press = 1; press <= clicksToClose; ++press)
        {
            EXPECT_TRUE (notifications.isVisible()) << clicksToClose << " " << press;
            // (20, 300) lies far to the left of the panel, which starts at x 374, so the press
            // falls on the dimmed area.
            notifications.mouseDown (mouseEventAt (notifications, 20, 300));
        }

        EXPECT_FALSE (notifications.isVisible()) << clicksToClose;
        EXPECT_EQ (notifications.getAlpha(), 0.0f);
    }

    // Presses on a row are the row's: they do not count.
    notifications.show (1);
    const auto onRow = row (0).getScreenBounds().getCentre();
    // The row's centre is taken from screen coordinates back to the panel's. The hit test then
    // finds the row itself, so a real press there would reach the row's mouseDown and not the
    // panel's.
    EXPECT_EQ (notifications.getComponentAt (notifications.getLocalPoint (nullptr, onRow)), &row (0));
}

TEST_F (NotificationWindowTest, AfterClearingTheEmptyPanelIsShort)
{
    addRows (4);
    notifications.show (1);
    notifications.clearEntries();
    // Showing again lays the panel out for an empty list, which gets the same 66 px as a single
    // row and no scroll bar.
    notifications.show (1);

    EXPECT_EQ (notifications.getPanelBounds().getHeight(), 66);
    EXPECT_EQ (notifications.getList().getNumEntries(), 0);
    EXPECT_FALSE (notifications.getViewport().isVerticalScrollBarShown());
}

TEST_F (NotificationWindowTest, RowsCarryTheirTextsAndASeparatorUnderAllButTheLast)
{
    notifications.addEntry ("First", "One", "#", "news");
    notifications.addEntry ("Second", "Two", "#", "news");
    notifications.addEntry ("Third", "Three", "#", "news");

    // Title and text each end with a newline. The first attribute covers the title, in bold, and
    // the second covers the text.
    EXPECT_EQ (row (0).getContent().getText(), "First\nOne\n");
    EXPECT_TRUE (row (0).getContent().getAttribute (0).font.isBold());
    EXPECT_FALSE (row (0).getContent().getAttribute (1).font.isBold());
    EXPECT_EQ (row (1).getBounds().getY(), 64);
    EXPECT_EQ (row (2).getBounds().getY(), 128);

    // The line is sampled 3 px above the bottom of the 64 px row, at y 61. The last row must be
    // fully transparent at the same spot.
    const auto separatorY = 64 - 3;
    const auto separator = snapshotOf (row (0)).getPixelAt (140, separatorY);
    EXPECT_GT (separator.getAlpha(), 0x60);
    EXPECT_NEAR (separator.getRed(), 0x20, 2);
    EXPECT_EQ (snapshotOf (row (2)).getPixelAt (140, separatorY).getAlpha(), 0);
}

TEST_F (NotificationWindowTest, TheIconFollowsTheIdentifiersMarker)
{
    struct Case
    {
        const char* identifier;
        const char* icon;
    };

    // Case does not matter, and the "nonews" marker may stand in the middle of the identifier, as
    // in "x-NoNews-y". An identifier with neither marker, the empty one included, gets the
    // newspaper.
    const Case cases[] = {
        { "new-version-1.9.0", "download.svg" },
        { "NEW-VERSION", "download.svg" },
        { "nonews", "meh-blank.svg" },
        { "x-NoNews-y", "meh-blank.svg" },
        { "", "newspaper.svg" },
        { "release-notes", "newspaper.svg" },
    };

    for (const auto& c : cases)
    {
        notifications.clearEntries();
        notifications.addEntry ("Title", "Text", "#", c.identifier);
        EXPECT_EQ (row (0).getIconName(), c.icon) << c.identifier;

        // Drawn in the 15-pixel square near the row's top-left corner, in the text colour.
        const auto* icon = row (0).getIcon();
        ASSERT_NE (icon, nullptr) << c.identifier;
        // The drawable's bounds are in the drawing's own units; its transform carries them into
        // the row's pixels, where the icon's square runs from 5 to 20 with 0.1 of slack.
        const auto area = icon->getDrawableBounds().transformedBy (icon->getTransform());
        EXPECT_TRUE (juce::Rectangle<float> (4.9f, 4.9f, 15.2f, 15.2f).contains (area)) << c.identifier;
        // Only the longer side has to reach 15 px, so a drawing that is not square may be smaller
        // the other way.
        EXPECT_NEAR (juce::jmax (area.getWidth(), area.getHeight()), 15.0f, 0.5f) << c.identifier;
    }
}

TEST_F (NotificationWindowTest, ARowOpensOnlyASafeLinkAndShowsTheHandOnlyWhenItHasOne)
{
    struct Case
    {
        const char* link;
        bool hand;
        bool launched;
    };

    // The hand and the launch are separate decisions. Any link here other than "#" or the empty
    // one brings the hand, yet the last two rows show it and still launch nothing.
    const Case cases[] = {
        { "https://www.vantrel.com/news/42", true, true },
        { "#", false, false },
        { "", false, false },
        { "https://www.vantrel.com/\"; rm -rf ~; \"", true, false },
        { "file:///etc/passwd", true, false },
    };

    for (const auto& c : cases)
    {
        // A new recorder for each case, so that it holds the launches of this press alone.
        LaunchRecorder recorder;
        notifications.clearEntries();
        notifications.addEntry ("Title", "Text", c.link, "news");

        EXPECT_EQ (row (0).getMouseCursor() == juce::MouseCursor (juce::MouseCursor::PointingHandCursor), c.hand) << c.link;
        row (0).mouseDown (mouseEventAt (row (0), 100, 20));

        // The whole argument list is compared: the link must arrive unchanged, as one argument of
        // its own after the command.
        if (c.launched)
            EXPECT_EQ (recorder.launches, (std::vector<juce::StringArray> { { "xdg-open", c.link } })) << c.link;
        else
            EXPECT_TRUE (recorder.launches.empty()) << c.link;
    }
}

TEST_F (NotificationWindowTest, HoveringARowHighlightsIt)
{
    addRows (1);
    auto& entry = row (0);
    // show is not called here, so the row is given its size by hand, the same one the list would
    // give it.
    entry.setSize (282, 64);

    // The point (10, 40) is below the icon's square, so only the row's background is seen there.
    const auto before = snapshotOf (entry).getPixelAt (10, 40);
    entry.mouseEnter (mouseEventAt (entry, 10, 10));
    const auto hovered = snapshotOf (entry).getPixelAt (10, 40);
    entry.mouseExit (mouseEventAt (entry, 10, 10));
    const auto after = snapshotOf (entry).getPixelAt (10, 40);

    // A row at rest paints no background and lets the panel show through; only hovering fills it,
    // with a slightly brighter grey.
    EXPECT_EQ (before.getAlpha(), 0);
    EXPECT_TRUE (closeTo (hovered, juce::Colour (0xffd2d2d2).brighter (0.08f).withAlpha (0.95f)));
    EXPECT_EQ (after.getAlpha(), 0);
}

//==============================================================================
// The news feed with a fresh cache announcing a newer version, in a private data folder; its
// download goes to a closed local port and fails at once, leaving what the cache gave.
class NotificationFeedTest : public ::testing::Test
{
protected:
    // Has to run before the feed is constructed and refreshed, since it writes the settings and
    // the cached news that the feed works from.
    void prepare (const juce::String& webSite)
    {
        orbel::GlobalSettings settings ("Zapling", "Vantrel");
        settings.setMakerInt (orbel::GlobalSettings::notificationsKey, 1, false);
        settings.setMakerString (orbel::PluginNotifications::newsServerKey, "http://127.0.0.1:9/", false);
        settings.setMakerString (orbel::PluginNotifications::webSiteKey, webSite, true);
        // The version ends up in the row's title, "v.1.9.0", and the "new-version" in the id gives
        // the row its download icon.
        ASSERT_TRUE (settings.getNewsFile().replaceWithText ("<VantrelNews version=\"1.9.0\" id=\"new-version-1.9.0\"/>"));
    }

    // One sandbox per test, constructed before the test body and kept until after it, so prepare
    // and the feed work in the same private folder.
    UserFolderSandbox sandbox;
};

TEST_F (NotificationFeedTest, RowsComeFromTheFeedAndAHostileLinkIsRefused)
{
    // The web site is the base of the new-version row's link, so the quotes and the $( ) carry
    // over into it, and a press on that row must launch nothing.
    prepare ("https://vantrel.example/\"$(touch /tmp/zapling-owned)\"");
    orbel::PluginNotifications feed ("news");
    feed.refreshNotifications();
    ASSERT_EQ (feed.getNumNotifications(), 1);

    // The badge shows the waiting news.
    orbel::OrbelTopNotificationAmount badge;
    badge.setSize (11, 16);
    badge.count = feed.hasNewNotification();
    EXPECT_EQ (badge.count, 1);

    orbel::NotificationWindow notifications (panelWidth);
    notifications.setSize (windowWidth, windowHeight);
    // Returns the number of rows added. The feed's row comes first, so it has index 0 and the one
    // added by hand has index 1.
    EXPECT_EQ (notifications.addEntriesFrom (feed), 1);
    notifications.addEntry ("Tips", "Hold shift for fine steps.", "https://vantrel.example/tips", "tips");
    notifications.show (1);

    auto& list = notifications.getList();
    ASSERT_EQ (list.getNumEntries(), 2);
    EXPECT_TRUE (list.getEntry (0)->getContent().getText().startsWith ("New Version Available: v.1.9.0\n"));
    EXPECT_EQ (list.getEntry (0)->getIconName(), "download.svg");
    EXPECT_EQ (list.getEntry (1)->getIconName(), "newspaper.svg");

    LaunchRecorder recorder;
    list.getEntry (0)->mouseDown (mouseEventAt (*list.getEntry (0), 50, 20));
    EXPECT_TRUE (recorder.launches.empty()) << list.getEntry (0)->getLink();

    // The same recorder now holds exactly one launch. That also shows that presses do get
    // recorded, so the empty list above was due to the link.
    list.getEntry (1)->mouseDown (mouseEventAt (*list.getEntry (1), 50, 20));
    EXPECT_EQ (recorder.launches, (std::vector<juce::StringArray> { { "xdg-open", "https://vantrel.example/tips" } }));
}

TEST_F (NotificationFeedTest, TheNewVersionRowOpensTheAccountPage)
{
    prepare ("https://vantrel.example");
    orbel::PluginNotifications feed ("news");
    feed.refreshNotifications();

    orbel::NotificationWindow notifications (panelWidth);
    ASSERT_EQ (notifications.addEntriesFrom (feed), 1);

    LaunchRecorder recorder;
    auto& entry = *notifications.getList().getEntry (0);
    entry.mouseDown (mouseEventAt (entry, 50, 20));
    // The row's link is the configured web site followed by "/account/?source=pni".
    EXPECT_EQ (recorder.launches,
               (std::vector<juce::StringArray> { { "xdg-open", "https://vantrel.example/account/?source=pni" } }));
}
} // namespace
