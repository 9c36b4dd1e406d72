/*
 * Shows a kit component over a window of the plug-in's size on the X display, takes a snapshot of
 * the whole window and compares chosen pixels with expected colours. The fixture puts the window
 * on the desktop before each test and takes it off afterwards. In between, a test adds its
 * component and passes it to capture, which pumps messages until the component is opaque and
 * returns the picture in window coordinates.
 */
#include "tests/kit/KitTestSupport.h"

#include "kit/AboutWindow.h"
#include "kit/EmbeddedResources.h"
#include "kit/NotificationWindow.h"
#include "kit/OrbelMidiKeyboardComponent.h"
#include "kit/OrbelLookAndFeel.h"

#include "TestEnvironment.h"

#include <cstdlib>

// The about box and the notification window over a stand-in of the plug-in window, shown on the
// display. With ZAPLING_SCREENSHOT_DIR set, the pictures are written there as PNG files
// (docs/about-box.png, docs/notification-window.png and docs/keyboard.png come from this).

using namespace zapling::test;

namespace
{
// Half the background picture's 1500 by 904 pixels, so window pixel (x, y) shows picture pixel
// (2x, 2y); the pixel checks rely on this.
constexpr int windowWidth = 750;
constexpr int windowHeight = 452;

/** The skin's background picture, as the plug-in window lays it under everything. */
class StandInWindow : public juce::Component
{
public:
    StandInWindow()
    {
        int size = 0;

        if (auto* data = orbel::EmbeddedResources::find ("background.png", size))
            background = juce::ImageFileFormat::loadFrom (data, (size_t) size);

        setSize (windowWidth, windowHeight);
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff2c2c2d));
        // The default placement keeps the picture's proportions, so a window of another shape
        // shows the fill colour beside it.
        g.drawImage (background, getLocalBounds().toFloat());
    }

    juce::Image background;
};

class PanelScreenshotsGui : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { redirectUserFolders(); }

    void SetUp() override
    {
        // A skip here leaves out the test body, but TearDown still runs and must cope with a
        // window that was never put on the desktop.
        if (! haveDisplay())
            GTEST_SKIP() << "no X display (DISPLAY is unset)";

        keepGoingAfterXErrors();

        window.setLookAndFeel (&lookAndFeel);
        window.addToDesktop (0);
        window.setVisible (true);
    }

    void TearDown() override
    {
        window.removeFromDesktop();
        window.setLookAndFeel (nullptr);
    }

    /** Waits for the fade-in, then takes the picture (and writes it when asked to). */
    juce::Image capture (juce::Component& overlay, const juce::String& fileName)
    {
        // Not an ASSERT, which cannot be used in a function returning a value: after a timeout the
        // picture is still taken.
        EXPECT_TRUE (pumpUntil ([&] { return overlay.getAlpha() == 1.0f; }));
        pumpMessages (50);
        auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);

        if (const char* folder = std::getenv ("ZAPLING_SCREENSHOT_DIR"))
        {
            // A relative folder is resolved against the working directory; an absolute one is used
            // as it is.
            juce::File target (juce::File::getCurrentWorkingDirectory().getChildFile (folder).getChildFile (fileName));
            // FileOutputStream appends to an existing file, so an old picture has to go first.
            target.deleteFile();
            juce::FileOutputStream out (target);
            juce::PNGImageFormat().writeImageToStream (image, out);
        }

        return image;
    }

    // Declared before the window so that it outlives it.
    orbel::OrbelLookAndFeel lookAndFeel;
    StandInWindow window;
};

TEST_F (PanelScreenshotsGui, AboutBox)
{
    AboutWindow about;
    window.addChildComponent (about);
    about.setBounds (window.getLocalBounds());
    about.show (1);
    ASSERT_TRUE (about.isShowing());

    const auto image = capture (about, "about-box.png");
    const auto panel = about.getPanelBounds();

    // The panel colour has alpha 242 of 255, so a background channel of 0 gives about 199 and one
    // of 255 about 212.
    EXPECT_TRUE (closeTo (image.getPixelAt (panel.getX() + 6, panel.getCentreY()),
                          window.background.getPixelAt ((panel.getX() + 6) * 2, panel.getCentreY() * 2)
                              .overlaidWith (juce::Colour (0xf2d2d2d2)), 6));
    // Outside the panel the background must show through undimmed.
    EXPECT_TRUE (closeTo (image.getPixelAt (panel.getX() - 20, panel.getCentreY()),
                          window.background.getPixelAt ((panel.getX() - 20) * 2, panel.getCentreY() * 2), 6));
}

TEST_F (PanelScreenshotsGui, NotificationWindow)
{
    orbel::NotificationWindow notifications (300);
    window.addChildComponent (notifications);
    notifications.setBounds (window.getLocalBounds());
    notifications.setAnchorPosition (674, 16);
    notifications.addEntry ("New Version Available: v.1.9.0", "Log in to your account to download the new version.",
                            "https://www.vantrel.com/account/?source=pni", "new-version-1.9.0");
    notifications.addEntry ("Sound pack: Pocket Consoles", "Forty new presets in the Chip folder.",
                            "https://www.vantrel.com/news/packs", "news");
    notifications.addEntry ("Nothing else new", "You are up to date.", "#", "nonews");
    notifications.show (1);
    ASSERT_TRUE (notifications.isShowing());

    const auto image = capture (notifications, "notification-window.png");

    // Everything outside the panel is dimmed.
    const auto outside = image.getPixelAt (100, 300);
    const auto underneath = window.background.getPixelAt (200, 600);
    // The extra 0.01 leaves room for rounding and lets a black background pass: 0.5 underneath
    // requires less than 0.36.
    EXPECT_LT (outside.getBrightness(), underneath.getBrightness() * 0.7f + 0.01f);
    EXPECT_GT (image.getPixelAt (notifications.getPanelBounds().getX() + 10, 42).getBrightness(), 0.7f);
}
TEST_F (PanelScreenshotsGui, Keyboard)
{
    // Must outlive the keyboard, which refers to it.
    juce::MidiKeyboardState state;
    orbel::OrbelMidiKeyboardComponent keyboard (state, juce::KeyboardComponentBase::horizontalKeyboard);
    window.setSize (windowWidth, 90);
    window.addAndMakeVisible (keyboard);
    keyboard.setBounds (0, 10, windowWidth, 80);
    keyboard.setLowestVisibleKey (36);
    state.noteOn (1, 60, 1.0f);
    state.noteOn (1, 63, 1.0f);
    state.noteOn (1, 67, 1.0f);
    pumpMessages (120);

    const auto image = capture (keyboard, "keyboard.png");
    const auto eFlat4 = keyboard.getRectangleForKey (63).getCentre().toInt() + keyboard.getPosition();
    const auto d4 = keyboard.getRectangleForKey (62).getCentre().toInt() + keyboard.getPosition();
    EXPECT_TRUE (closeTo (image.getPixelAt (eFlat4.x, eFlat4.y), juce::Colour (0xffffa500)));
    // Key 62 is not held. Its centre is moved 25 pixels down to sample the white key below the
    // black keys that overlap its upper part.
    EXPECT_TRUE (closeTo (image.getPixelAt (d4.x, d4.y + 25), juce::Colour (0xffeeede2)));

    // Channel 0 means all channels.
    state.allNotesOff (0);
}
} // namespace
