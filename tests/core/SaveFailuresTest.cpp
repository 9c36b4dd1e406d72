#include "tests/core/StateTestFixture.h"

#include "core/SaveFailures.h"
#include "tests/MessagePump.h"

#include <functional>
#include <thread>

#include <sys/stat.h>

// A failed save of what the user did reaches the open window once, naming the file and the
// reason; a later save that works says the file is fine again.

using namespace zapling::test;
using orbel::SaveFailures;

namespace
{
/** A window that shows failed saves, as a list of what it was told. */
struct HeardFailures : SaveFailures::Listener
{
    HeardFailures() { SaveFailures::addListener (this); }
    ~HeardFailures() override { SaveFailures::removeListener (this); }

    void saveFailed (const juce::File& file, const juce::String& reason) override
    {
        heard.add ("failed " + file.getFileName() + ": " + reason);
        onMessageThread = onMessageThread && juce::MessageManager::getInstance()->isThisTheMessageThread();
    }

    void saveRecovered (const juce::File& file) override { heard.add ("recovered " + file.getFileName()); }

    juce::StringArray heard;
    bool onMessageThread = true;
};

/** A per-test user folder and processors made inside it. */
struct SavedUserFiles : StateFixture
{
};

juce::StringArray list (std::initializer_list<const char*> items)
{
    juce::StringArray result;
    for (const auto* item : items)
        result.add (item);
    return result;
}
} // namespace

//==============================================================================
TEST (SaveFailures, AFailureReachesTheNewestWindowOnceUntilTheFileIsSavedAgain)
{
    UserFolderSandbox sandbox;
    const auto settings = sandbox.root.getChildFile ("Zapling.vls");
    const auto bindings = sandbox.root.getChildFile ("Zapling.vml");
    const auto full = juce::Result::fail ("No space left on device");

    HeardFailures older;
    HeardFailures newer;

    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        SaveFailures::told (settings, full);
    const auto told = ::testing::internal::GetCapturedStderr();

    // Once, in the window opened last; and once on stderr, with the file and the reason.
    EXPECT_EQ (newer.heard, list ({ "failed Zapling.vls: No space left on device" }));
    EXPECT_TRUE (older.heard.isEmpty());
    EXPECT_EQ (juce::String (told), SaveFailures::describe (settings, "No space left on device") + "\n");
    EXPECT_TRUE (SaveFailures::isFailing (settings));

    // Another file is another failure; a save that works is heard of by every window.
    SaveFailures::told (bindings, juce::Result::fail ("Permission denied"));
    SaveFailures::told (settings, juce::Result::ok());
    SaveFailures::told (settings, juce::Result::ok());
    EXPECT_EQ (newer.heard, list ({ "failed Zapling.vls: No space left on device", "failed Zapling.vml: Permission denied",
                                    "recovered Zapling.vls" }));
    EXPECT_EQ (older.heard, list ({ "recovered Zapling.vls" }));
    EXPECT_FALSE (SaveFailures::isFailing (settings));
    EXPECT_TRUE (SaveFailures::isFailing (bindings));

    // Failing again after it worked is told again.
    SaveFailures::told (settings, full);
    EXPECT_EQ (newer.heard[3], "failed Zapling.vls: No space left on device");
    SaveFailures::told (settings, juce::Result::ok());
    SaveFailures::told (bindings, juce::Result::ok());
    EXPECT_TRUE (newer.onMessageThread);
}

TEST (SaveFailures, AFailureOnAnotherThreadIsShownOnTheMessageThread)
{
    UserFolderSandbox sandbox;
    const auto file = sandbox.root.getChildFile ("news.vln");
    HeardFailures window;

    std::thread saver ([&] { SaveFailures::told (file, juce::Result::fail ("Input/output error")); });
    saver.join();

    ASSERT_TRUE (pumpUntil ([&] { return ! window.heard.isEmpty(); }));
    EXPECT_EQ (window.heard, list ({ "failed news.vln: Input/output error" }));
    EXPECT_TRUE (window.onMessageThread);
    SaveFailures::told (file, juce::Result::ok());
}

TEST_F (SavedUserFiles, EverySaveOfTheUsersSettingsOrBindingsThatFailsReachesTheWindow)
{
    auto processor = makeProcessor();
    orbel::GlobalSettings settings ("Zapling", "Vantrel");

    struct Case
    {
        const char* name;
        juce::File file;
        std::function<bool()> save;
    };

    const Case cases[] = {
        { "product settings", settings.getProductSettingsFile(), [&] { return processor->saveProductSettings(); } },
        { "maker settings", settings.getMakerSettingsFile(), [&] { return settings.saveMakerSettings(); } },
        { "MIDI-learn bindings", settings.getMidiLearnFile(), [&] { return processor->midiLearnMap.saveMidiLearnFile(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (c.save());
        ASSERT_EQ (::chmod (c.file.getFullPathName().toRawUTF8(), 0444), 0);

        HeardFailures window;
        EXPECT_FALSE (c.save());
        EXPECT_FALSE (c.save());
        EXPECT_EQ (window.heard, juce::StringArray ("failed " + c.file.getFileName() + ": the file is read-only"));

        ASSERT_EQ (::chmod (c.file.getFullPathName().toRawUTF8(), 0644), 0);
        EXPECT_TRUE (c.save());
        EXPECT_EQ (window.heard[1], "recovered " + c.file.getFileName());
    }
}
