#include "tests/core/StateTestFixture.h"
#include "tests/core/RenderingThread.h"
#include "tests/MessagePump.h"
#include "tests/TestEnvironment.h"
#include "tools/hostcheck/HostileDocuments.h"

#include <chrono>
#include <cstdlib>

// Copy and paste through the real X clipboard. The suite's name ends in "Gui": ctest labels it
// "gui", and it skips itself without a display (run it under xvfb-run).

using namespace zapling::test;

namespace
{
struct StateClipboardGui : StateFixture
{
    void SetUp() override
    {
        const char* display = std::getenv ("DISPLAY");
        if (display == nullptr || *display == 0)
            GTEST_SKIP() << "no X display (DISPLAY is unset)";
    }

    /** Runs a shell command while the message loop keeps answering clipboard requests, with its
        input and output through files (reading a pipe would block the loop); returns its output. */
    static juce::String runWhilePumping (const juce::String& command, const juce::String& input = {})
    {
        const auto in = juce::File::createTempFile (".in");
        const auto out = juce::File::createTempFile (".out");
        in.replaceWithText (input);
        juce::ChildProcess child;
        if (! child.start (juce::StringArray { "sh", "-c", command + " < '" + in.getFullPathName() + "' > '" + out.getFullPathName() + "'" }, 0))
            return "<could not start " + command + ">";

        pumpUntil ([&child] { return ! child.isRunning(); }, kChildLimitMs);

        const auto output = out.loadFileAsString();
        in.deleteFile();
        out.deleteFile();
        return output;
    }

    static bool haveXclip() { return juce::File ("/usr/bin/xclip").existsAsFile(); }

    /** Puts the text on the clipboard through xclip, another X client, and returns once the X server
        names xclip the owner and xclip hands the text out. "xclip -i" returns while its background
        copy may still be on its way to taking the selection, so the first read after it could be
        answered by whoever owned the clipboard before. False when that never happens. */
    static bool putOnClipboardFromAnotherClient (const juce::String& text)
    {
        runWhilePumping ("xclip -i -selection clipboard", text);

        return waitUntil ([&text] { return runWhilePumping ("xclip -o -selection clipboard") == text; },
                          std::chrono::milliseconds (kClipboardHandOverLimitMs));
    }

    /** Hang guard for a paste of hostile text: it takes milliseconds in Release; the benchmark
        (BM_ParseHostile) measures how fast. */
    static constexpr auto kRefusalHangGuard = std::chrono::seconds (10);

    /** Hang guard for the hand-over above: xclip takes over in milliseconds on an idle machine. */
    static constexpr int kClipboardHandOverLimitMs = 20000;

    /** Hang guard for one run of xclip. */
    static constexpr int kChildLimitMs = 10000;
};
} // namespace

TEST_F (StateClipboardGui, CopyPutsTheStateDocumentOnTheClipboardAndPasteAppliesItLikeAChunk)
{
    juce::Random random (606);
    auto source = makeProcessor();
    auto doc = randomStateDocument (random);
    doc->setAttribute ("Bypass", 1.0);
    doc->setAttribute ("Cutoff", 0.125);
    source->applyStateXml (doc.get(), false);
    source->copyStateToClipboard();

    const auto expectedText = source->createStateXml()->toString();
    EXPECT_EQ (juce::SystemClipboard::getTextFromClipboard(), expectedText);
    if (haveXclip())
    {
        // Another X client sees the same text.
        EXPECT_EQ (runWhilePumping ("xclip -o -selection clipboard"), expectedText);
    }

    // A paste replaces locked parameters, Bypass and the custom waves, whatever the setting says,
    // and leaves the preset path alone.
    auto target = makeProcessor();
    target->lockedParameters = { "Cutoff" };
    target->updateCustomWaves = false;
    target->presetPath = "/kept.vlp";
    target->pasteStateFromClipboard();
    EXPECT_EQ (target->parameters[Parameter::Cutoff]->getValue(), 0.125f);
    EXPECT_EQ (target->parameters[Parameter::Bypass]->getValue(), 1.0f);
    EXPECT_TRUE (target->bypassed.load());
    EXPECT_EQ (stateAttributes (*target), stateAttributes (*source));
    EXPECT_EQ (target->presetPath, "/kept.vlp");

    // Copy then paste on one instance leaves its state as it was.
    const auto before = stateAttributes (*target);
    target->copyStateToClipboard();
    target->pasteStateFromClipboard();
    EXPECT_EQ (stateAttributes (*target), before);
}

TEST_F (StateClipboardGui, PastingAnythingElseChangesNothing)
{
    juce::Random random (607);
    auto p = makeProcessor();
    auto doc = randomStateDocument (random);
    p->applyStateXml (doc.get(), false);
    const auto before = stateAttributes (*p);

    auto foreign = randomStateDocument (random);
    foreign->setTagName ("Other_SETTINGS");
    const auto wholeText = randomStateDocument (random)->toString();

    const std::vector<std::pair<const char*, juce::String>> cases {
        { "plain text", "just some words" },
        { "empty", "" },
        { "other root tag", foreign->toString() },
        { "cut after an attribute", wholeText.upToLastOccurrenceOf ("CustomWaveB3=\"", false, false) },
        { "cut inside a value", wholeText.substring (0, wholeText.length() - 9) },
    };
    for (const auto& [name, text] : cases)
    {
        juce::SystemClipboard::copyTextToClipboard (text);
        p->pasteStateFromClipboard();
        EXPECT_EQ (stateAttributes (*p), before) << name;
    }

    if (haveXclip())
    {
        // Text another client owns, read across the X connection: first a whole document, then
        // one cut short. (xclip serves the selection in the background until it loses it.)
        auto whole = randomStateDocument (random);
        ASSERT_TRUE (putOnClipboardFromAnotherClient (whole->toString()));
        p->pasteStateFromClipboard();
        auto reference = makeProcessor();
        reference->applyStateXml (whole.get(), false);
        EXPECT_EQ (stateAttributes (*p), stateAttributes (*reference)) << "document from another client";

        const auto after = stateAttributes (*p);
        ASSERT_TRUE (putOnClipboardFromAnotherClient ("<Zapling_SETTINGS Cutoff=\"0.5\""));
        p->pasteStateFromClipboard();
        EXPECT_EQ (stateAttributes (*p), after) << "cut-off document from another client";
        juce::SystemClipboard::copyTextToClipboard ({}); // takes the selection back: xclip ends
    }
}

TEST_F (StateClipboardGui, HostileTextIsRefusedQuicklyWithoutHoldingUpTheAudioThread)
{
    juce::Random random (608);
    auto p = makeProcessor();
    p->applyStateXml (randomStateDocument (random).get(), false);
    const auto before = stateAttributes (*p);
    const auto attributes = hostcheck::rootAttributesOf (p->createStateXml()->toString().toStdString());
    const auto outside = sandbox.root.getChildFile ("outside.txt");
    outside.replaceWithText ("outside");

    RenderingThread audio (*p);
    for (const auto& document : hostcheck::hostileDocuments ("Zapling_SETTINGS", attributes, outside.getFullPathName().toStdString()))
    {
        juce::SystemClipboard::copyTextToClipboard (juce::String::fromUTF8 (document.text.data(), (int) document.text.size()));
        audio.restartWatch();
        const auto start = std::chrono::steady_clock::now();
        p->pasteStateFromClipboard();
        const auto took = std::chrono::steady_clock::now() - start;

        EXPECT_LT (took, guard (kRefusalHangGuard)) << document.name;
        EXPECT_LT (audio.longestBlockMicroseconds(), RenderingThread::longestBlockAllowedMicroseconds()) << document.name;
        EXPECT_EQ (stateAttributes (*p), before) << document.name;
    }
    audio.stop();
    juce::SystemClipboard::copyTextToClipboard ({});
}
