// The top bar on a real (virtual) X display: its menus shown as a musician sees them, the
// clipboard pair, and the pictures for review. Run under xvfb-run (ctest label gui). With
// ZAPLING_SCREENSHOT_DIR set the pictures are written there (docs/ keeps a copy).

#include "EditorTestSupport.h"

#include "tests/DisplayTestSupport.h"
#include "tests/Watchdog.h"

#include "core/DesktopTrash.h"
#include "core/OrbelParameter.h"

#include <cstdlib>
#include <memory>

using Parameter = ZaplingAudioProcessor::OrbelParameter;

namespace
{
using zapling::test::EditorFixture;
using zapling::test::pumpFor;
using zapling::test::pumpUntil;
using zapling::test::tickedItems;
using zapling::test::Watchdog;

juce::File screenshotFolder()
{
    const char* dir = std::getenv ("ZAPLING_SCREENSHOT_DIR");
    return dir != nullptr && *dir != 0 ? juce::File (dir) : juce::File();
}

void writePicture (const juce::Image& image, const juce::String& fileName)
{
    const auto folder = screenshotFolder();
    if (folder == juce::File())
        return;

    folder.createDirectory();
    const auto file = folder.getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** A component rendered at a scale, written when a screenshot folder is named. */
juce::Image shoot (juce::Component& c, float scale, const juce::String& fileName)
{
    auto image = c.createComponentSnapshot (c.getLocalBounds(), true, scale);
    writePicture (image, fileName);
    return image;
}

/** The first component of a type among a component's children, grandchildren and so on. */
template <typename Type>
Type* findInside (juce::Component& parent)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* found = dynamic_cast<Type*> (child))
            return found;
        if (auto* found = findInside<Type> (*child))
            return found;
    }

    return nullptr;
}

/** The button of a text inside a component. */
juce::Button* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* found = findButton (*child, text))
            return found;
    }

    return nullptr;
}

/** Waits for a modal component of a type (the newest one); null when none comes. */
template <typename Type>
Type* waitForModal (int timeoutMs = 10000)
{
    Type* found = nullptr;
    pumpUntil ([&]
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modal.getNumModalComponents() && found == nullptr; ++i)
            found = dynamic_cast<Type*> (modal.getModalComponent (i));
        return found != nullptr;
    }, timeoutMs);
    return found;
}

/** Waits until every message posted so far has been delivered (one posted now comes after
    them); false when the guard passed first. */
bool deliverPostedMessages()
{
    auto delivered = std::make_shared<bool> (false);
    juce::MessageManager::callAsync ([delivered] { *delivered = true; });
    return pumpUntil ([delivered] { return *delivered; });
}

struct TopBarGui : EditorFixture
{
    void SetUp() override { ASSERT_TRUE (zapling::test::prepareDisplay()) << "needs an X display (run under xvfb-run)"; }

    void open()
    {
        processor = makeProcessor();
        editor = openEditor (*processor);
        editor->setTopLeftPosition (0, 0);
        editor->addToDesktop (0);
        editor->setVisible (true);
        ASSERT_TRUE (pumpUntil ([&] { return ! editor->window->isWaitingForSkin(); }));
        ASSERT_TRUE (zapling::test::giveKeyboardFocus (*editor));
        pumpFor (100);
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpFor (50);
        if (editor != nullptr)
            closeEditor (*processor, editor);
    }

    /** The open menu windows, the first one opened first. */
    static juce::Array<juce::Component*> openMenus()
    {
        // In a plug-in a menu opens inside the editor; the open ones are modal.
        juce::Array<juce::Component*> menus;
        auto& modal = *juce::ModalComponentManager::getInstance();
        for (int i = modal.getNumModalComponents(); --i >= 0;)
            if (auto* c = modal.getModalComponent (i); c != nullptr && c->getName() == "menu" && c->isVisible())
                menus.add (c);
        return menus;
    }

    /** The editor with the open menus drawn over it where they are on the screen. */
    juce::Image shootWithMenus (const juce::String& fileName, int height)
    {
        auto menus = openMenus();
        auto area = editor->getScreenBounds().withHeight (height);
        for (auto* menu : menus)
            area = area.getUnion (menu->getScreenBounds());

        juce::Image image (juce::Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            juce::Graphics g (image);
            g.fillAll (juce::Colour (0xff101010));
            g.drawImageAt (editor->createComponentSnapshot (editor->getLocalBounds()), editor->getScreenX() - area.getX(),
                           editor->getScreenY() - area.getY());
            for (auto* menu : menus)
                g.drawImageAt (menu->createComponentSnapshot (menu->getLocalBounds()), menu->getScreenX() - area.getX(),
                               menu->getScreenY() - area.getY());
        }

        writePicture (image, fileName);
        return image;
    }

    std::unique_ptr<ZaplingAudioProcessor> processor;
    std::unique_ptr<ZaplingProcessorEditor> editor;
};
} // namespace

TEST_F (TopBarGui, TheTopBarIsDrawnWithItsButtonsAndThePresetName)
{
    Watchdog watchdog (300);
    open();
    auto& window = *editor->window;
    window.presetBrowser.setPreset ("Init", false, false);

    const auto shot = window.createComponentSnapshot ({ 0, 0, 750, 46 }, true, 2.0f);
    writePicture (shot, "top-bar.png");
    // The preset name is drawn light on the dark frame; the bypass switch is not blank.
    int light = 0;
    for (int y = 20; y < 70; ++y)
        for (int x = 560; x < 950; ++x)
            if (shot.getPixelAt (x, y).getBrightness() > 0.7f)
                ++light;
    EXPECT_GT (light, 20) << "the name \"Init\"";

    const auto bypass = window.bypassButton.createComponentSnapshot (window.bypassButton.getLocalBounds());
    bool drawn = false;
    for (int y = 0; y < bypass.getHeight() && ! drawn; ++y)
        for (int x = 0; x < bypass.getWidth() && ! drawn; ++x)
            drawn = bypass.getPixelAt (x, y).getAlpha() > 0;
    EXPECT_TRUE (drawn);
}

TEST_F (TopBarGui, TheOptionsButtonOpensTheMenuAtItAndTheDisplaySubmenuBrightensTheSkin)
{
    Watchdog watchdog (300);
    open();
    auto& window = *editor->window;

    window.optionsButton.onClick();
    ASSERT_TRUE (pumpUntil ([&] { return openMenus().size() == 1; }, 10000));
    auto* menu = openMenus()[0];
    EXPECT_GE (menu->getScreenY(), window.optionsButton.getScreenBounds().getY());
    shootWithMenus ("options-menu.png", 452);
    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([&] { return openMenus().isEmpty(); }, 5000);

    // +30 %: the overlay first, then the brighter skin.
    window.initMorePopupMenu();
    juce::PopupMenu::MenuItemIterator display (window.optionsMenu, true);
    const juce::PopupMenu::Item* brighter = nullptr;
    while (display.next())
        if (display.getItem().text == "+30%" && brighter == nullptr)
            brighter = &display.getItem();
    ASSERT_NE (brighter, nullptr);
    const auto before = editor->createComponentSnapshot (editor->getLocalBounds());
    brighter->action();
    EXPECT_TRUE (window.loadingOverlay.isVisible());
    shoot (*editor, 1.0f, "brightness-overlay.png");
    ASSERT_TRUE (pumpUntil ([&] { return ! window.isWaitingForSkin(); }, 60000));
    pumpFor (100);
    const auto after = shoot (*editor, 1.0f, "brightness-plus-30.png");
    EXPECT_GT (after.getPixelAt (400, 300).getBrightness(), before.getPixelAt (400, 300).getBrightness());
}

TEST_F (TopBarGui, ThePresetMenuOpensUnderTheBrowserAndTheLogoOpensTheLinks)
{
    Watchdog watchdog (300);
    open();
    auto& window = *editor->window;
    orbel::GlobalSettings settings ("Zapling", "Vantrel");
    const auto presets = settings.getPresetsFolder();
    for (auto* name : { "Init.vlp", "Bass/Deep/Sub.vlp", "Bass/Round.vlp", "Leads/Bright.vlp", "Leads/Soft.vlp", "Arp.vlp" })
        EXPECT_EQ (processor->savePresetFile (presets.getChildFile (name).getFullPathName()), juce::String());
    window.presetBrowser.setPreset (presets.getChildFile ("Arp.vlp").getFullPathName(), false, true);

    window.presetBrowser.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 10.0f, 10.0f },
                                                      {}, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &window.presetBrowser,
                                                      &window.presetBrowser, juce::Time::getCurrentTime(), { 10.0f, 10.0f },
                                                      juce::Time::getCurrentTime(), 1, false));
    ASSERT_TRUE (pumpUntil ([&] { return openMenus().size() == 1; }, 10000));
    EXPECT_GE (openMenus()[0]->getWidth(), 202);
    shootWithMenus ("preset-menu.png", 200);
    juce::PopupMenu::dismissAllActiveMenus();
    pumpUntil ([&] { return openMenus().isEmpty(); }, 5000);

    window.logoButton.onClick();
    ASSERT_TRUE (pumpUntil ([&] { return openMenus().size() == 1; }, 10000));
    EXPECT_LE (std::abs (openMenus()[0]->getScreenX() - window.logoButton.getScreenX()), 10);
    shootWithMenus ("links-menu.png", 200);
}

TEST_F (TopBarGui, CopyAndPasteThroughTheClipboardRestoreTheSound)
{
    Watchdog watchdog (300);
    open();
    auto& window = *editor->window;
    auto choose = [&] (const juce::String& text)
    {
        window.initMorePopupMenu();
        for (juce::PopupMenu::MenuItemIterator it (window.optionsMenu, true); it.next();)
            if (it.getItem().text == text && it.getItem().action)
                return it.getItem().action();
        FAIL() << text;
    };

    processor->parameters[Parameter::Cutoff]->setValueNotifyingHost (0.25f);
    choose ("Copy Preset");
    EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard().contains ("Zapling_SETTINGS"));
    processor->parameters[Parameter::Cutoff]->setValueNotifyingHost (0.8f);
    choose ("Paste Preset");
    EXPECT_NEAR (processor->parameters[Parameter::Cutoff]->getValue(), 0.25f, 1e-4);
}

TEST_F (TopBarGui, DeleteAsksByNameAndMovesThePresetToTheTrashOnlyOnOk)
{
    Watchdog watchdog (300);
    open();
    auto& window = *editor->window;
    orbel::GlobalSettings settings ("Zapling", "Vantrel");
    const auto lead = settings.getPresetsFolder().getChildFile ("Lead.vlp");
    ASSERT_EQ (processor->savePresetFile (lead.getFullPathName()), juce::String());
    window.presetBrowser.setPreset (lead.getFullPathName(), false, true);

    auto openBox = [&]
    {
        window.deletePresetButton.onClick();
        return waitForModal<juce::AlertWindow>();
    };

    auto* box = openBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Delete Preset");
    EXPECT_EQ (box->getDescription(), "Delete Preset. Move to the trash: Lead?");
    writePicture (box->createComponentSnapshot (box->getLocalBounds()), "delete-preset.png");
    box->exitModalState (0); // Cancel
    pumpFor (100);
    EXPECT_TRUE (lead.existsAsFile());

    box = openBox();
    ASSERT_NE (box, nullptr);
    box->exitModalState (1); // OK
    ASSERT_TRUE (pumpUntil ([&] { return ! lead.exists(); }, 10000));
    EXPECT_TRUE (DesktopTrash::getHomeTrashFolder().getChildFile ("files/Lead.vlp").existsAsFile());
}

TEST_F (TopBarGui, SaveOpensTheDialogAndASecondSaveReplacesIt)
{
    Watchdog watchdog (300);
    open();
    auto& window = *editor->window;

    window.savePresetButton.onClick();
    ASSERT_TRUE (pumpUntil ([&] { return window.saveDialog != nullptr; }));
    const auto* first = window.saveDialog.get();

    window.savePresetButton.onClick();
    ASSERT_TRUE (pumpUntil ([&] { return window.saveDialog != nullptr && window.saveDialog.get() != first; }));

    // Closing the editor with the dialog open takes the dialog with it; its answer reaches nothing.
    closeEditor (*processor, editor);
    pumpFor (200);
}

TEST_F (TopBarGui, TheSaveDialogStartsInTheUserFolderAndTheFileWrittenIsAskedAboutBeforeItIsReplaced)
{
    Watchdog watchdog (300);
    open();
    auto& window = *editor->window;
    orbel::GlobalSettings settings ("Zapling", "Vantrel");
    const auto user = settings.getPresetsFolder().getChildFile ("User");
    ASSERT_FALSE (user.exists());
    ASSERT_EQ (window.presetBrowser.getCurrentPresetPath(), "");

    // With no preset selected: the user folder, made for it, and no name; Save is not offered.
    window.savePresetButton.onClick();
    auto* dialog = waitForModal<juce::FileChooserDialogBox>();
    ASSERT_NE (dialog, nullptr);
    auto* files = findInside<juce::FileBrowserComponent> (*dialog);
    auto* save = findButton (*dialog, "Save");
    ASSERT_NE (files, nullptr);
    ASSERT_NE (save, nullptr);
    EXPECT_TRUE (user.isDirectory());
    EXPECT_EQ (files->getRoot(), user);
    EXPECT_EQ (files->getSelectedFile (0), user) << "an empty name";
    EXPECT_FALSE (save->isEnabled());
    writePicture (dialog->createComponentSnapshot (dialog->getLocalBounds()), "save-dialog.png");

    // A preset Keep.vlp there; the name typed is "Keep", which the dialog finds free.
    processor->parameters[Parameter::Cutoff]->setValueNotifyingHost (0.2f);
    const auto keep = user.getChildFile ("Keep.vlp");
    ASSERT_EQ (processor->savePresetFile (keep.getFullPathName()), juce::String());
    const auto kept = keep.loadFileAsString();
    processor->parameters[Parameter::Cutoff]->setValueNotifyingHost (0.7f);

    auto saveAs = [&] (const juce::String& typed) -> juce::AlertWindow*
    {
        if (dialog == nullptr)
        {
            window.savePresetButton.onClick();
            dialog = waitForModal<juce::FileChooserDialogBox>();
            if (dialog == nullptr)
                return nullptr;
            files = findInside<juce::FileBrowserComponent> (*dialog);
            save = findButton (*dialog, "Save");
        }

        files->setFileName (typed);
        pumpUntil ([&] { return save->isEnabled(); }, 10000);
        save->triggerClick();
        dialog = nullptr;
        return waitForModal<juce::AlertWindow>();
    };

    auto* question = saveAs ("Keep");
    ASSERT_NE (question, nullptr) << "the window asks about Keep.vlp";
    EXPECT_EQ (question->getName(), "Replace Preset");
    EXPECT_EQ (question->getDescription(), "Replace Preset. A preset of this name exists. Replace Keep.vlp?");
    writePicture (question->createComponentSnapshot (question->getLocalBounds()), "replace-preset.png");
    question->exitModalState (0); // Cancel
    ASSERT_TRUE (deliverPostedMessages()) << "the answer has been delivered";
    EXPECT_EQ (keep.loadFileAsString(), kept);

    question = saveAs ("Keep.VLP");
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getDescription(), "Replace Preset. A preset of this name exists. Replace Keep.vlp?");
    question->exitModalState (1); // Replace
    ASSERT_TRUE (pumpUntil ([&] { return processor->presetPath == keep.getFullPathName(); }, 10000));
    EXPECT_NE (keep.loadFileAsString(), kept);

    // The preset menu ticks the saved preset at once, and the label names it.
    EXPECT_EQ (window.presetBrowser.getLabelText(), "Keep");
    EXPECT_EQ (tickedItems (window.presetBrowser.getMenu()).joinIntoString (", "), "Keep");
}
