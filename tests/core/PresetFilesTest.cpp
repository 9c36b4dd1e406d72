/*
 * Checks saving and loading of preset files, from the signature test on raw bytes up to whole
 * processors. Most tests build a processor, save or load a file in the sandboxed presets folder,
 * and compare the state attributes before and after. A failed load must leave the sound state as
 * it was, and a failed save must leave the older file as it was. Init.vlp is read while a
 * processor is being made, so tests that use it write it first. The later tests settle which paths
 * may be read from or written to when links, ".." and linked folders are involved.
 */
#include "tests/core/StateTestFixture.h"

#include "core/DocumentReader.h"
#include "core/PathBytes.h"
#include "core/PresetFiles.h"
#include "tests/TestEnvironment.h"
#include "tests/core/ScopedPermissionChecks.h"

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zapling::test;

namespace
{
struct PresetFilesTest : StateFixture
{
    juce::File presetsFolder() { return orbel::GlobalSettings ("Zapling", "Vantrel").getPresetsFolder(); }

    /** A processor holding a random state with Bypass off. */
    std::unique_ptr<ZaplingAudioProcessor> randomProcessor (juce::Random& random)
    {
        auto p = makeProcessor();
        auto doc = randomStateDocument (random);
        // A preset load leaves Bypass alone, so a source with Bypass on could not compare equal to
        // a fresh instance that loaded its file.
        doc->setAttribute ("Bypass", 0.0);
        p->applyStateXml (doc.get(), false);
        return p;
    }

    static std::vector<float> parameterValues (ZaplingAudioProcessor& p)
    {
        std::vector<float> values;
        for (auto* parameter : p.parameters)
            values.push_back (parameter->getValue());
        return values;
    }
};

/** Stops writes beyond `bytes` in this process for its lifetime (the file-size limit), with the
    signal that such a write raises ignored, so that the write reports the failure instead. */
struct FileSizeLimit
{
    // Lowers only the soft limit. The hard limit stays as it was, which is what lets the
    // destructor raise the soft one again without special rights. The limit covers every file this
    // process writes, so the object should live just as long as the write under test.
    explicit FileSizeLimit (rlim_t bytes)
    {
        getrlimit (RLIMIT_FSIZE, &saved);
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit (RLIMIT_FSIZE, &limited);
    }
    // The limit goes back before the signal handler. In the other order, a write in between could
    // raise the signal with its default action, which ends the process.
    ~FileSizeLimit()
    {
        setrlimit (RLIMIT_FSIZE, &saved);
        std::signal (SIGXFSZ, previousHandler);
    }
    rlimit saved {};
    void (*previousHandler) (int) = nullptr;
};
} // namespace

//==============================================================================================
TEST (PresetSignature, RenderingShowsEachByteAsASignedHexNumber)
{
    const auto folder = zapling::test::makeScratchFolder ("signature");
    struct Case
    {
        std::vector<unsigned char> bytes;
        // Each byte is widened as a signed 32-bit number and printed in hex without leading zeros.
        // 0x0a gives "a", while 0xe2 is negative as a signed byte and gives "ffffffe2". The bytes
        // 00 7f 80 ff give "0", "7f", "ffffff80" and "ffffffff", joined without separators.
        const char* rendering;
    };
    const std::vector<Case> cases {
        { { 0x3c }, "3c" },
        { { 0x0a }, "a" },
        { { 0xe2 }, "ffffffe2" },
        { { 0x00, 0x7f, 0x80, 0xff }, "07fffffff80ffffffff" },
        { { '<', 'Z', 'a', 'p', 'l', 'i', 'n', 'g' }, "3c5a61706c696e67" },
    };
    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("bytes.bin");
        file.replaceWithData (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (PresetFiles::signatureRendering (file), c.rendering);
    }

    // Only the first 4096 bytes count: a signature that starts at byte 4090 runs past them.
    juce::MemoryBlock block;
    block.setSize (8192, true);
    // The eight characters fill bytes 4090 to 4097, so the last two lie outside the 4096 that are
    // read.
    block.copyFrom ("<Zapling", 4090, 8);
    const auto late = folder.getChildFile ("late.bin");
    late.replaceWithData (block.getData(), block.getSize());
    EXPECT_FALSE (PresetFiles::passesSignatureTest (late, PresetFiles::kLoadSignature));
    // Two bytes earlier the text ends at byte 4095, the last one read. The two letters left over
    // from the first copy lie behind it and do not matter.
    block.copyFrom ("<Zapling", 4088, 8);
    late.replaceWithData (block.getData(), block.getSize());
    EXPECT_TRUE (PresetFiles::passesSignatureTest (late, PresetFiles::kLoadSignature));
    // A missing file and a folder simply fail the test, so callers need no check of their own
    // beforehand.
    EXPECT_FALSE (PresetFiles::passesSignatureTest (folder.getChildFile ("missing.vlp"), PresetFiles::kLoadSignature));
    EXPECT_FALSE (PresetFiles::passesSignatureTest (folder, PresetFiles::kLoadSignature));
    folder.deleteRecursively();
}

TEST_F (PresetFilesTest, SavedPresetLoadsBackIntoAFreshInstance)
{
    // A fixed seed gives the same random states on every run, so a failure can be repeated.
    juce::Random random (1234);
    for (int round = 0; round < 4; ++round)
    {
        auto source = randomProcessor (random);
        // The sub-folders do not exist in the first round, so the save has to make them. Later
        // rounds find them there.
        const auto file = presetsFolder().getChildFile ("Sub folder/new/Lead " + juce::String (round) + ".vlp");
        const auto pathBefore = source->presetPath;
        ASSERT_EQ (source->savePresetFile (file.getFullPathName()), juce::String());
        EXPECT_EQ (source->presetPath, pathBefore); // the caller decides what becomes current

        // The file is the document as text, with the XML declaration first.
        EXPECT_TRUE (file.loadFileAsString().startsWith ("<?xml"));
        // What a save writes must satisfy the check made after saving as well as the one made
        // before loading, otherwise a preset could be saved and then refused.
        const auto rendering = PresetFiles::signatureRendering (file);
        EXPECT_TRUE (rendering.contains (PresetFiles::kSaveSignature));
        EXPECT_TRUE (rendering.contains (PresetFiles::kLoadSignature));

        auto loaded = makeProcessor();
        EXPECT_TRUE (loaded->loadPresetFile (file.getFullPathName()));
        // Loading sets the path, whereas the save above left it alone.
        EXPECT_EQ (loaded->presetPath, file.getFullPathName());
        EXPECT_EQ (stateAttributes (*loaded), stateAttributes (*source)) << "round " << round;
    }
}

TEST_F (PresetFilesTest, APresetThatCannotBeLoadedOnlyChangesThePresetPath)
{
    juce::Random random (8);
    auto valid = randomProcessor (random);
    const auto folder = presetsFolder();
    const auto goodFile = folder.getChildFile ("good.vlp");
    ASSERT_TRUE (valid->savePresetFile (goodFile.getFullPathName()).isEmpty());
    // The broken files below are made from this valid text, so each differs from a loadable preset
    // in the one way its name gives.
    const auto goodText = goodFile.loadFileAsString();

    juce::MemoryBlock noise (65536);
    random.fillBitsRandomly (noise.getData(), noise.getSize());

    struct Case
    {
        const char* name;
        // Writes the file when it is called and returns its path, so the files appear one at a
        // time in the loop below.
        std::function<juce::String()> makePath;
    };
    // Some files fail at a late step on purpose. The other root tag still contains the signature,
    // so only the exact root name refuses it. For the late signature the XML declaration is
    // removed, because spaces may not stand before one. The document stays well-formed, and its
    // 5000 leading spaces push the tag past the 4096 bytes that are searched. The relative path
    // names a file that does exist in the presets folder, but it is not looked up there.
    const std::vector<Case> cases {
        { "missing", [&] { return folder.getChildFile ("missing.vlp").getFullPathName(); } },
        { "empty", [&] { auto f = folder.getChildFile ("empty.vlp"); f.replaceWithText (""); return f.getFullPathName(); } },
        { "a folder", [&] { auto f = folder.getChildFile ("folder.vlp"); f.createDirectory(); return f.getFullPathName(); } },
        { "not UTF-8", [&] {
              // A Latin-1 byte inside the document.
              auto f = folder.getChildFile ("latin1.vlp");
              // The stream writes the text parts as UTF-8 and the single byte as it is. 0xE9
              // followed by the letter O is not a valid sequence.
              juce::MemoryOutputStream bytes;
              bytes << goodText.upToFirstOccurrenceOf ("OscWave", false, false);
              bytes.writeByte ((char) 0xe9);
              bytes << goodText.fromFirstOccurrenceOf ("OscWave", true, false);
              f.replaceWithData (bytes.getData(), bytes.getDataSize());
              return f.getFullPathName(); } },
        { "random bytes", [&] { auto f = folder.getChildFile ("noise.vlp"); f.replaceWithData (noise.getData(), noise.getSize()); return f.getFullPathName(); } },
        { "other root tag", [&] { auto f = folder.getChildFile ("other.vlp"); f.replaceWithText (goodText.replace ("Zapling_SETTINGS", "Zapling_SETTINGSX")); return f.getFullPathName(); } },
        { "truncated", [&] { auto f = folder.getChildFile ("cut.vlp"); f.replaceWithText (goodText.substring (0, goodText.length() / 2)); return f.getFullPathName(); } },
        // Cut just after an attribute: the framework's parser returns the part without an error.
        { "cut after an attribute", [&] { auto f = folder.getChildFile ("cut2.vlp"); f.replaceWithText (goodText.upToLastOccurrenceOf ("CustomWaveA0=\"", false, false)); return f.getFullPathName(); } },
        { "signature too late", [&] { auto f = folder.getChildFile ("late.vlp"); f.replaceWithText (juce::String::repeatedString (" ", 5000) + goodText.fromFirstOccurrenceOf ("?>", false, false)); return f.getFullPathName(); } },
        { "empty path", [] { return juce::String(); } },
        { "relative path", [] { return juce::String ("good.vlp"); } },
    };

    auto p = randomProcessor (random);
    // One snapshot serves all cases, because the same instance goes through them one after another
    // and must never change.
    const auto before = stateAttributes (*p);
    for (const auto& c : cases)
    {
        const auto path = c.makePath();
        EXPECT_FALSE (p->loadPresetFile (path)) << c.name;
        // The path is taken over even when the load fails, so presetPath alone does not prove that
        // a preset was loaded.
        EXPECT_EQ (p->presetPath, path) << c.name;
        EXPECT_EQ (stateAttributes (*p), before) << c.name;
    }
    EXPECT_TRUE (p->loadPresetFile (goodFile.getFullPathName()));
    // Shows that the valid preset differs from the state held so far. Without this, the
    // comparisons above could pass whatever the loads did.
    EXPECT_NE (stateAttributes (*p), before);

    // A preset that an editor saved with a UTF-8 byte-order mark still loads.
    auto fresh = makeProcessor();
    const auto marked = folder.getChildFile ("marked.vlp");
    juce::MemoryOutputStream bytes;
    // The three bytes EF BB BF are the byte-order mark. They are written singly so that no text
    // conversion can alter or drop them.
    bytes.writeByte ((char) 0xef);
    bytes.writeByte ((char) 0xbb);
    bytes.writeByte ((char) 0xbf);
    bytes << goodText;
    marked.replaceWithData (bytes.getData(), bytes.getDataSize());
    EXPECT_TRUE (fresh->loadPresetFile (marked.getFullPathName()));
    EXPECT_EQ (stateAttributes (*fresh), stateAttributes (*valid));
}

TEST_F (PresetFilesTest, PresetLoadLeavesBypassAndLockedParametersButAHostChunkReplacesThem)
{
    juce::Random random (31);
    auto source = randomProcessor (random);
    // 0.125 here against 0.75 in the receiving instance tells which of the two values won.
    source->parameters[Parameter::Cutoff]->setValueNotifyingHost (0.125f);
    // Switched on in the file, so a load that copied Bypass would be noticed in an instance that
    // has it off.
    source->parameters[Parameter::Bypass]->setValueNotifyingHost (1.0f);
    const auto file = presetsFolder().getChildFile ("locked.vlp");
    ASSERT_TRUE (source->savePresetFile (file.getFullPathName()).isEmpty());
    // Holds the same state as the file, so the different results below come from the way it is
    // applied and not from its content.
    const auto document = source->createStateXml();

    // Runs with the wave switch on and off: on takes the custom waves from the preset, off keeps
    // those of the instance.
    for (const bool updateWaves : { true, false })
    {
        auto p = makeProcessor();
        p->updateCustomWaves = updateWaves;
        p->lockedParameters = { "Cutoff" };
        p->parameters[Parameter::Cutoff]->setValueNotifyingHost (0.75f);
        // The value is written and read at the last voice, while the source is read at its first.
        // With several voices, a load that reached just the first one would fail.
        auto* voice = voicesOf (*p).back();
        voice->setCustomWaveValue (4, 4, 0.33f);
        const float sourceWave = voicesOf (*source).front()->getCustomWaveValue (4, 4);

        ASSERT_TRUE (p->loadPresetFile (file.getFullPathName()));
        EXPECT_EQ (p->parameters[Parameter::Cutoff]->getValue(), 0.75f);
        EXPECT_EQ (p->parameters[Parameter::Bypass]->getValue(), 0.0f);
        EXPECT_FALSE (p->bypassed.load());
        // A parameter that is neither locked nor Bypass must follow the file, which proves that
        // the load took effect at all.
        EXPECT_EQ (p->parameters[Parameter::Resonance]->getValue(), source->parameters[Parameter::Resonance]->getValue());
        EXPECT_EQ (voice->getCustomWaveValue (4, 4), updateWaves ? sourceWave : 0.33f);

        // A document applied as host state (as a paste does) replaces all three.
        p->applyStateXml (document.get(), false);
        // The lock on Cutoff does not hold here, since it protects against preset loads and not
        // against host state.
        EXPECT_EQ (p->parameters[Parameter::Cutoff]->getValue(), 0.125f);
        EXPECT_EQ (p->parameters[Parameter::Bypass]->getValue(), 1.0f);
        EXPECT_TRUE (p->bypassed.load());
        EXPECT_EQ (voice->getCustomWaveValue (4, 4), sourceWave);
        // The document replaces the values but leaves the list of locks in place.
        EXPECT_EQ (p->lockedParameters, juce::StringArray ({ "Cutoff" }));
    }
}

TEST_F (PresetFilesTest, FailedSavesReportTheFailureMessage)
{
    juce::Random random (55);
    auto p = randomProcessor (random);
    const auto folder = presetsFolder();
    const auto blocker = folder.getChildFile ("not a folder");
    // A plain file where a folder would be needed, so no folder "sub" can be made below it.
    blocker.replaceWithText ("x");
    // Makes a folder that carries a preset's name. The file inside keeps it from being removed
    // like an empty folder to make room for the save.
    folder.getChildFile ("existing folder.vlp/inside.vlp").create();

    // The last path lies in /proc, where the kernel refuses new files even to root, so this case
    // does not depend on who runs the test.
    const std::vector<std::pair<const char*, juce::String>> cases {
        { "parent is a file", blocker.getChildFile ("sub/x.vlp").getFullPathName() },
        { "target is a folder that holds files", folder.getChildFile ("existing folder.vlp").getFullPathName() },
        { "relative path", "x.vlp" },
        { "empty path", "" },
        { "folder read-only for everyone", "/proc/zapling-preset-test.vlp" },
    };
    const auto before = stateAttributes (*p);
    const auto pathBefore = p->presetPath;
    for (const auto& [name, path] : cases)
    {
        EXPECT_EQ (p->savePresetFile (path), PresetFiles::kSaveFailedMessage) << name;
        // A failed save must have no effect on the instance: neither the state nor the current
        // path may move.
        EXPECT_EQ (stateAttributes (*p), before) << name;
        EXPECT_EQ (p->presetPath, pathBefore) << name;
    }
    // The save must not have replaced the blocking file with a folder to get its way.
    EXPECT_TRUE (blocker.existsAsFile());
}

TEST_F (PresetFilesTest, ReadOnlyPresetsFolderGivesTheFailureMessage)
{
    juce::Random random (56);
    auto p = randomProcessor (random);
    const auto folder = presetsFolder().getChildFile ("read only");
    folder.createDirectory();
    folder.getChildFile ("older.vlp").replaceWithText ("older");
    // Mode 0555 lets the folder be listed and entered but allows no entry to be added, renamed or
    // removed.
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0555), 0);
    // Taken before the saves, so that a temporary file left behind by a failed one would show as
    // an extra entry afterwards.
    const auto before = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);

    {
        // Root (CI) would write into the folder regardless of its bits: the save runs without
        // the capabilities that let it, on this thread only.
        ScopedPermissionChecks permissionChecks;
        ASSERT_TRUE (permissionChecks.enforced());
        // A probe that must fail. If it could be created, the permission bits would have no effect
        // on this thread and the checks below would say nothing about saving.
        ASSERT_FALSE (folder.getChildFile ("probe").create().wasOk()) << "the folder's bits are not enforced";
        EXPECT_EQ (p->savePresetFile (folder.getChildFile ("a.vlp").getFullPathName()), PresetFiles::kSaveFailedMessage);
        // Replacing a file that exists must fail just like creating a new one, and its content is
        // checked at the end.
        EXPECT_EQ (p->savePresetFile (folder.getChildFile ("older.vlp").getFullPathName()), PresetFiles::kSaveFailedMessage);
    }

    ::chmod (folder.getFullPathName().toRawUTF8(), 0755);
    const auto after = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no);
    EXPECT_EQ (after.size(), before.size()) << "nothing was added to the folder";
    EXPECT_EQ (folder.getChildFile ("older.vlp").loadFileAsString(), "older");
}

TEST_F (PresetFilesTest, AFailedWriteOverAnOlderPresetIsStillAFailure)
{
    juce::Random random (57);
    auto older = randomProcessor (random);
    const auto file = presetsFolder().getChildFile ("older.vlp");
    ASSERT_TRUE (older->savePresetFile (file.getFullPathName()).isEmpty());
    const auto olderText = file.loadFileAsString();

    // The new write stops after 200 bytes; the older file would still pass every read-back check.
    auto p = randomProcessor (random);
    // Declared outside the block so that the limit is lifted before any check runs. Test output
    // written to a file would otherwise meet the same limit.
    juce::String result;
    {
        // Far less than a whole preset, so the write starts normally and then breaks off.
        FileSizeLimit limit (200);
        result = p->savePresetFile (file.getFullPathName());
    }
    EXPECT_EQ (result, PresetFiles::kSaveFailedMessage);
    // The older preset is still complete, so the broken write must not have gone into that file.
    EXPECT_EQ (file.loadFileAsString(), olderText);
}

//==============================================================================================
TEST_F (PresetFilesTest, WithoutInitEveryParameterStartsAndStaysAtItsConstructorDefault)
{
    // No Init.vlp, and an Init.vlp that is not a preset, behave alike.
    for (const bool brokenInit : { false, true })
    {
        // The text begins with the signature but is not XML, so it gets past the first check and
        // fails in the parser. The file must exist before the processor below is made, as that is
        // when it is read.
        if (brokenInit)
            presetsFolder().getChildFile ("Init.vlp").replaceWithText ("<Zapling not a preset");
        auto p = makeProcessor();
        auto reference = makeProcessor(); // a second instance only to read the table's defaults from
        for (int i = 0; i < Parameter::numParameters; ++i)
        {
            // Creates a new parameter straight from the table for each index, so the expected
            // value cannot have been touched by an Init preset.
            const auto tableDefault = Parameter::create (i, *reference)->getDefaultValue();
            EXPECT_EQ (p->parameters[(size_t) i]->getValue(), tableDefault) << i << " broken " << brokenInit;
            // The default is checked apart from the value, because a later document with missing
            // attributes falls back on it.
            EXPECT_EQ (p->parameters[(size_t) i]->getDefaultValue(), tableDefault) << i;
        }
        EXPECT_EQ (p->parameters[Parameter::StepperRate]->getValue(), 0.0f); // passed through 0.25
    }
}

TEST_F (PresetFilesTest, InitPresetDefinesEveryDefaultExceptBypass)
{
    juce::Random random (2024);
    auto author = makeProcessor();
    auto doc = randomStateDocument (random);
    // Switched on in the file so that the exception shows: an instance starting from this preset
    // must still come up with Bypass off.
    doc->setAttribute ("Bypass", 1.0);
    doc->setAttribute ("PitchSustain", "nan"); // an outside value: the default stays a number
    author->applyStateXml (doc.get(), false);
    const auto init = presetsFolder().getChildFile ("Init.vlp");
    ASSERT_TRUE (author->savePresetFile (init.getFullPathName()).isEmpty());

    // Made after Init.vlp was saved, since the preset is read during construction.
    auto p = makeProcessor();
    EXPECT_EQ (p->presetPath, init.getFullPathName());
    for (size_t i = 0; i < p->parameters.size(); ++i)
    {
        auto* parameter = p->parameters[i];
        // The comparison is with what the author holds, not with the document, so the "nan"
        // attribute counts as whatever finite value the author made of it.
        const float expected = i == Parameter::Bypass ? 0.0f : author->parameters[i]->getValue();
        EXPECT_EQ (parameter->getValue(), expected) << parameter->getName (50);
        // Init must change the defaults as well as the current values, otherwise a reset would go
        // back to the constructor's table.
        EXPECT_EQ (parameter->getDefaultValue(), expected) << parameter->getName (50);
        EXPECT_TRUE (std::isfinite (parameter->getDefaultValue()));
    }

    // Missing attributes of later documents now take the Init values.
    juce::XmlElement empty ("Zapling_SETTINGS");
    // Moves Cutoff away first, so that its return to the Init value can be seen.
    p->parameters[Parameter::Cutoff]->setValueNotifyingHost (0.01f);
    // A root tag without attributes makes every parameter fall back on its default.
    p->applyStateXml (&empty, false);
    EXPECT_EQ (p->parameters[Parameter::Cutoff]->getValue(), author->parameters[Parameter::Cutoff]->getValue());
}

TEST_F (PresetFilesTest, OnlyAnExistingPresetInsideThePresetsFolderIsUsable)
{
    const auto folder = presetsFolder();
    const auto outside = sandbox.root.getChildFile ("outside");
    outside.createDirectory();
    const auto outsidePreset = outside.getChildFile ("victim.vlp");
    outsidePreset.replaceWithText ("<Zapling_SETTINGS/>");
    const auto inside = folder.getChildFile ("Bass/Deep.vlp");
    // Empty files are enough in this test, because being usable depends on the path and the kind
    // of file and not on the content.
    inside.create();
    folder.getChildFile ("Top.vlp").create();
    folder.getChildFile ("notes.txt").create();
    folder.getChildFile ("Upper.VLP").create();
    // The link has a preset's name inside the folder but ends outside it, so it is refused below.
    outsidePreset.createSymbolicLink (folder.getChildFile ("link.vlp"), true);
    // This link leads to a folder that is itself inside, so presets reached through it stay
    // usable.
    folder.getChildFile ("Bass").createSymbolicLink (folder.getChildFile ("Linked Bass"), true);

    // Where a path ends decides, not how it begins: the fourth row starts with the presets folder
    // and then climbs out through "..". The extension must be lower case, so "Upper.VLP" is
    // refused. Relative paths, "~" and Windows paths are refused without being resolved against
    // the presets folder.
    const std::vector<std::pair<juce::String, bool>> cases {
        { inside.getFullPathName(), true },
        { folder.getChildFile ("Top.vlp").getFullPathName(), true },
        { folder.getFullPathName() + "/Linked Bass/Deep.vlp", true },
        { folder.getFullPathName() + "/" + outsidePreset.getRelativePathFrom (folder), false },
        { outsidePreset.getFullPathName(), false },
        { folder.getChildFile ("link.vlp").getFullPathName(), false },
        { folder.getChildFile ("notes.txt").getFullPathName(), false },
        { folder.getChildFile ("Upper.VLP").getFullPathName(), false },
        { folder.getChildFile ("missing.vlp").getFullPathName(), false },
        { folder.getFullPathName(), false },
        { "none", false },
        { "", false },
        { "Bass/Deep.vlp", false },
        { "~/victim.vlp", false },
        { "C:\\Presets\\Lead.vlp", false },
    };

    auto p = makeProcessor();
    for (const auto& [path, usable] : cases)
    {
        // Through the host chunk, where such a path comes from.
        auto doc = p->createStateXml();
        doc->setAttribute ("Preset", path);
        setChunk (*p, chunkFrom (*doc));
        EXPECT_EQ (p->presetPath, path); // kept for display
        const auto file = p->getUsablePresetFile();
        // An empty File is the answer for an unusable path, so callers have to compare with it
        // before they use the result.
        EXPECT_EQ (file != juce::File(), usable) << path;
        if (usable)
        {
            EXPECT_TRUE (file.existsAsFile());
        }
    }
}

TEST_F (PresetFilesTest, ASaveStaysInsideThePresetsFolderAndReplacesOnlyItsPresetsLinksFollowedToTheirEnd)
{
    const auto folder = presetsFolder();
    const auto outside = sandbox.root.getChildFile ("outside");
    outside.createDirectory();
    outside.getChildFile ("victim.vlp").replaceWithText ("someone else's");
    folder.getChildFile ("Mine.vlp").replaceWithText ("<Zapling_SETTINGS/>");
    folder.getChildFile ("User").createDirectory();
    // Lies outside the presets folder and becomes reachable through the link "Synced" made below.
    const auto synced = sandbox.root.getChildFile ("Sync/Sounds");
    synced.createDirectory();
    synced.getChildFile ("Shared.vlp").replaceWithText ("<Zapling_SETTINGS/>");

    // Calls symlink directly so that the target is stored exactly as given and need not exist. A
    // relative target counts from the folder that holds the link, which here is the presets
    // folder.
    auto link = [&] (const char* name, const juce::String& target)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_EQ (::symlink (target.toRawUTF8(), file.getFullPathName().toRawUTF8()), 0) << name;
        return file;
    };

    // Links that lead nowhere yet: the place they would write decides.
    const auto outwards = link ("Escape.vlp", outside.getChildFile ("new.vlp").getFullPathName());
    // Two steps: this link leads to Escape.vlp, which leads outside. Looking at the first step
    // alone would make it seem to stay inside.
    const auto chained = link ("Chain.vlp", "Escape.vlp");
    const auto relativeOut = link ("Up.vlp", outside.getChildFile ("other.vlp").getRelativePathFrom (folder));
    // Its folder exists and the name is a preset's, so writing through this link would create
    // User/Fresh.vlp, which is allowed.
    const auto inwards = link ("Alias.vlp", "User/Fresh.vlp");
    const auto notAPreset = link ("Text.vlp", "User/notes.txt");
    // Refused although it stays inside, because its target's folder is missing. A plain path such
    // as User/Pads/Soft/New.vlp may have its folders made, but a link may not.
    const auto intoMissingFolder = link ("Nowhere.vlp", "Missing/Fresh.vlp");
    // Links to files that exist.
    const auto toVictim = link ("Victim.vlp", outside.getChildFile ("victim.vlp").getFullPathName());
    const auto toMine = link ("Mine Again.vlp", "Mine.vlp");
    // Points at itself, so following it has no end. The check must give up and refuse.
    const auto loop = link ("Loop.vlp", "Loop.vlp");
    // A folder the user linked in on purpose, and a link inside that one.
    link ("Synced", synced.getFullPathName());
    sandbox.root.getChildFile ("Sync/Deeper").createDirectory();
    // Counted from Sync/Sounds, "../Deeper" is Sync/Deeper. A linked folder opens itself for
    // saving, but not the places that links inside it lead to.
    ASSERT_EQ (::symlink ("../Deeper", synced.getChildFile ("Deeper").getFullPathName().toRawUTF8()), 0);

    /** A path as the user may type it: not made tidy by the framework first. */
    const auto typed = [&] (const juce::String& relative) { return juce::File::createFileWithoutCheckingPath (folder.getFullPathName() + "/" + relative); };

    // getChildFile resolves ".." before the check sees it, while the typed paths keep their dots,
    // and these are refused even for "./New.vlp", which would stay inside. A linked folder takes
    // new names, but an existing file there, Shared.vlp, is not replaced. Mine.vlp may be replaced
    // because it is a preset of the folder itself, also when it is reached through a link.
    const std::pair<juce::File, bool> cases[] = {
        { folder.getChildFile ("New.vlp"), true },                    // a plain name
        { folder.getChildFile ("User/New.vlp"), true },               // in a sub-folder
        { folder.getChildFile ("User/Pads/Soft/New.vlp"), true },     // folders to be made inside
        { folder.getChildFile ("User/New.txt"), false },              // not a preset name
        { folder.getChildFile ("../../../../x.vlp"), false },         // ".." escapes
        { folder.getChildFile ("User/../../x.vlp"), false },
        { folder.getChildFile ("../../made/deeper/x.vlp"), false },
        { typed ("User/../../x.vlp"), false },
        { typed ("Missing/../../x.vlp"), false },
        { typed ("./New.vlp"), false },
        { outside.getChildFile ("new.vlp"), false },                  // absolute, elsewhere
        { juce::File ("/x.vlp"), false },
        { folder.getChildFile ("Synced/New.vlp"), true },             // through a linked folder
        { folder.getChildFile ("Synced/Later/New.vlp"), true },
        { synced.getChildFile ("New.vlp"), true },                    // the linked folder by its own path
        { folder.getChildFile ("Synced/Deeper/New.vlp"), false },     // a link that came with the linked folder
        { sandbox.root.getChildFile ("Sync/New.vlp"), false },        // beside the linked folder
        { folder.getChildFile ("Synced/Shared.vlp"), false },         // replacing stays for presets of the folder itself
        { folder.getChildFile ("Mine.vlp"), true },                   // a preset of the folder is replaced
        { outside.getChildFile ("victim.vlp"), false },
        { outwards, false },                                          // the dangling-link rule, as it was
        { chained, false },
        { relativeOut, false },
        { inwards, true },
        { notAPreset, false },
        { intoMissingFolder, false },
        { toVictim, false },
        { toMine, true },
        { loop, false },
        { folder, false },
        { juce::File(), false },
    };

    for (const auto& [file, allowed] : cases)
        EXPECT_EQ (PresetFiles::maySaveTo (file, folder), allowed) << file.getFullPathName();

    // The table holds paths that would be created by a save, so these checks show that maySaveTo
    // answers without touching the disk.
    EXPECT_FALSE (outside.getChildFile ("new.vlp").exists()) << "deciding writes nothing";
    EXPECT_FALSE (folder.getChildFile ("User/Pads").exists()) << "deciding makes no folder";
}

TEST_F (PresetFilesTest, ASaveMakesMissingFoldersOnlyInsideThePresetsFolder)
{
    auto p = makeProcessor();
    const auto folder = presetsFolder();
    const auto made = sandbox.root.getChildFile ("made");

    // Every folder on the way out is missing: none of them is made, and the save fails.
    for (const auto& path : { folder.getFullPathName() + "/" + made.getChildFile ("deeper/x.vlp").getRelativePathFrom (folder),
                              made.getChildFile ("deeper/x.vlp").getFullPathName() })
    {
        EXPECT_EQ (p->savePresetFile (path), PresetFiles::kSaveFailedMessage) << path;
        // Looks for the topmost missing folder, so even a partly made path would be found. The
        // check is repeated for each path to tell which one caused it.
        EXPECT_FALSE (made.exists()) << path;
    }

    // Inside, missing folders are made.
    const auto inside = folder.getChildFile ("User/Pads/Soft.vlp");
    // An empty string means success, and here the save had to make User and Pads first.
    EXPECT_EQ (p->savePresetFile (inside.getFullPathName()), juce::String());
    EXPECT_TRUE (inside.existsAsFile());
}

TEST_F (PresetFilesTest, APresetWhoseNameIsNotUtf8LoadsAndItsPathTravelsInTheStateToLoadAgain)
{
    // A preset named in Latin-1 ("Leadé.vlp" with é as the one byte 0xE9).
    auto author = makeProcessor();
    author->parameters[Parameter::Cutoff]->setValueNotifyingHost (0.37f);
    // Saved under a plain name first and then renamed through the system call, which takes the new
    // name as raw bytes.
    const auto written = presetsFolder().getChildFile ("written.vlp");
    ASSERT_EQ (author->savePresetFile (written.getFullPathName()), juce::String());
    const auto bytes = PathBytes::toBytes (presetsFolder().getFullPathName()) + "/Lead\xe9.vlp";
    ASSERT_EQ (::rename (written.getFullPathName().toRawUTF8(), bytes.c_str()), 0);
    const auto path = PathBytes::toText (bytes.c_str());

    auto p = makeProcessor();
    ASSERT_TRUE (p->loadPresetFile (path));
    // Compared with a small tolerance, because 0.37 has no exact binary form and has been through
    // the text of the file.
    EXPECT_NEAR (p->parameters[Parameter::Cutoff]->getValue(), 0.37f, 1e-4);
    EXPECT_EQ (p->getUsablePresetFile(), juce::File (path));

    // The host chunk holds the path as text the strict reader takes; a fresh instance given the
    // chunk holds the same path and loads the preset from it.
    const auto chunk = chunkOf (*p);
    const auto xml = xmlOfChunk (chunk);
    ASSERT_NE (xml, nullptr);
    const auto read = DocumentReader::parse (xml->toString());
    ASSERT_EQ (read.outcome, DocumentReader::Outcome::accepted) << DocumentReader::describe (read.outcome);
    EXPECT_TRUE (read.document->getStringAttribute ("Preset") == path);

    auto q = makeProcessor();
    q->parameters[Parameter::Cutoff]->setValueNotifyingHost (0.9f);
    setChunk (*q, chunk);
    EXPECT_EQ (q->presetPath, path);
    // The chunk carries Cutoff as well and has just set it. Moving it away again means that 0.37
    // can come back only from the preset file.
    q->parameters[Parameter::Cutoff]->setValueNotifyingHost (0.9f);
    ASSERT_TRUE (q->loadPresetFile (q->presetPath));
    EXPECT_NEAR (q->parameters[Parameter::Cutoff]->getValue(), 0.37f, 1e-4);

    // What states already hold keeps its meaning: a path in UTF-8 names the file it always named.
    const auto plain = presetsFolder().getChildFile (juce::String::fromUTF8 ("Leadé.vlp"));
    // From here on two files exist whose names look alike when shown, one with the single byte E9
    // and one with C3 A9, so finding the wrong one is possible.
    ASSERT_EQ (author->savePresetFile (plain.getFullPathName()), juce::String());
    auto doc = q->createStateXml();
    doc->setAttribute ("Preset", plain.getFullPathName());
    setChunk (*q, chunkFrom (*doc));
    // The path in UTF-8 must lead to the file with the two-byte é and not to the Latin-1 one
    // beside it.
    EXPECT_EQ (q->getUsablePresetFile(), plain);
    EXPECT_TRUE (q->loadPresetFile (q->presetPath));
}
