#pragma once

// GoogleTest first: the X11 headers that the framework pulls in define macros such as None.
#include <gtest/gtest.h>

#include "core/GlobalSettings.h"
#include "core/ZaplingAudioProcessor.h"
#include "editor/ZaplingPluginWindow.h"
#include "editor/ZaplingProcessorEditor.h"
#include "kit/EmbeddedResources.h"
#include "kit/ListSelector.h"
#include "kit/SharedData.h"
#include "tests/MessagePump.h"
#include "tests/core/UserFolderSandbox.h"
#include "tools/hostcheck/SkinCheck.h"

#include <functional>
#include <memory>

namespace zapling::test
{
/** The texts of a menu's ticked items, sub-menus included. */
inline juce::StringArray tickedItems (const juce::PopupMenu& menu)
{
    juce::StringArray ticked;

    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().isTicked)
            ticked.add (it.getItem().text);

    return ticked;
}

/** Chooses item `index` of a list box as a click in its item popup does: the guard that keeps
    the window's periodic synchronisation from overriding the choice starts with it. Selecting
    directly would race that synchronisation on a slow machine. */
inline void chooseItem (orbel::ListSelector& box, int index)
{
    orbel::ListSelector::itemMenuCallback (box.getItemId (index), &box);
}

/** An embedded picture decoded directly, as the store decodes it. */
inline juce::Image decodeEmbedded (const char* file)
{
    int size = 0;
    auto* data = orbel::EmbeddedResources::find (file, size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}

/** A picture as RGB bytes, for the skin check the test hosts use too. */
inline hostcheck::RgbImage toRgb (const juce::Image& image)
{
    hostcheck::RgbImage rgb (image.getWidth(), image.getHeight());

    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto colour = image.getPixelAt (x, y);
            auto* out = rgb.at (x, y);
            out[0] = colour.getRed();
            out[1] = colour.getGreen();
            out[2] = colour.getBlue();
        }
    }

    return rgb;
}

/** How much of what the editor draws is the skin's background picture. */
inline hostcheck::SkinMatch skinMatchOf (juce::Component& editor)
{
    const auto shot = editor.createComponentSnapshot (editor.getLocalBounds());
    static const auto background = toRgb (decodeEmbedded ("background.png"));
    return hostcheck::compareWithBackground (toRgb (shot), 0, 0, editor.getWidth(), editor.getHeight(), background);
}

/** A user folder of its own for each test (the news switched off there), and processors and
    editors made in it. */
struct EditorFixture : ::testing::Test
{
    EditorFixture()
    {
        orbel::GlobalSettings ("Zapling", "Vantrel").setMakerInt (orbel::GlobalSettings::notificationsKey, 0, true);
    }

    static std::unique_ptr<ZaplingAudioProcessor> makeProcessor() { return std::make_unique<ZaplingAudioProcessor>(); }

    static std::unique_ptr<ZaplingProcessorEditor> openEditor (ZaplingAudioProcessor& processor)
    {
        return std::unique_ptr<ZaplingProcessorEditor> (
            dynamic_cast<ZaplingProcessorEditor*> (processor.createEditorIfNeeded()));
    }

    /** As a host closes it: told first, then deleted. */
    static void closeEditor (ZaplingAudioProcessor& processor, std::unique_ptr<ZaplingProcessorEditor>& editor)
    {
        processor.editorBeingDeleted (editor.get());
        editor.reset();
    }

    /** The "WindowSize" the product settings file holds, or -1 when it holds none. */
    static double storedWindowSize()
    {
        orbel::GlobalSettings settings ("Zapling", "Vantrel");
        return settings.loadProductSettings (false)->getDoubleAttribute (orbel::GlobalSettings::windowSizeKey, -1.0);
    }

    /** Writes the product settings file with these attributes only. */
    static void writeProductSettings (const juce::String& attributes)
    {
        orbel::GlobalSettings settings ("Zapling", "Vantrel");
        settings.getProductSettingsFile().replaceWithText ("<Zapling_GLOBAL_SETTINGS " + attributes + "/>\n");
    }

    UserFolderSandbox sandbox;
};

/** Editors that find the skin's pictures ready: the suite holds one store with every picture made,
    so no window waits for the skin. */
struct SkinReadyEditorFixture : EditorFixture
{
    static void SetUpTestSuite()
    {
        store() = SharedData::acquire();
        store()->loadSkinImages();
    }

    static void TearDownTestSuite() { store().reset(); }

    static std::shared_ptr<SharedData>& store()
    {
        static std::shared_ptr<SharedData> held;
        return held;
    }
};

/** One window open on a fresh processor for each test; prepareProcessor runs before it opens. */
struct OpenWindowFixture : SkinReadyEditorFixture
{
    void SetUp() override
    {
        processor = makeProcessor();
        prepareProcessor();
        editor = openEditor (*processor);
        ASSERT_NE (editor, nullptr);
        window = editor->window.get();
    }

    void TearDown() override
    {
        if (editor != nullptr)
            closeEditor (*processor, editor);
    }

    virtual void prepareProcessor() {}

    /** One run of the window's synchronisation timer. */
    void tick() { window->timerCallback (ZaplingPluginWindow::syncTimerId); }

    std::unique_ptr<ZaplingAudioProcessor> processor;
    std::unique_ptr<ZaplingProcessorEditor> editor;
    ZaplingPluginWindow* window = nullptr;
};
} // namespace zapling::test
