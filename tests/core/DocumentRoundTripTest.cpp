// Every kind of document Zapling writes reads back exactly what was written: random states, preset
// paths, lock lists, custom waves and settings, with texts drawn from all of Unicode, control
// characters, U+FFFE, U+FFFF and lone surrogates included. Seeded, and bounded by rounds.
#include "tests/core/StateTestFixture.h"

#include "core/DocumentReader.h"
#include "core/DocumentWriter.h"
#include "core/MidiLearnMap.h"
#include "core/PathBytes.h"

#include <cstring>
#include <random>

using namespace zapling::test;

namespace
{
constexpr int kRounds = 16;
constexpr int kLongestText = 12;

/** A text of up to kLongestText characters. A third of them are C0 controls, a sixth the
    non-characters, the replacement character or lone surrogates, the rest printable ASCII (the
    characters XML escapes and the lock-list separator among them) or any code point at all. */
juce::String randomText (std::mt19937& random)
{
    const auto between = [&random] (juce::uint32 low, juce::uint32 high)
    {
        return std::uniform_int_distribution<juce::uint32> (low, high) (random);
    };
    constexpr juce::uint32 specials[] { 0xfffe, 0xffff, 0xfffd, 0xd800, 0xdbff, 0xdc00, 0xdfff };

    juce::String text;
    for (auto n = between (0, kLongestText); n > 0; --n)
    {
        juce::uint32 c = 0;
        switch (between (0, 5))
        {
            case 0:
            case 1:  c = between (0x1, 0x1f); break;
            case 2:  c = specials[between (0, (juce::uint32) std::size (specials) - 1)]; break;
            case 3:  c = between (0x20, 0x7e); break;
            default: c = between (0x1, 0x10ffff); break;
        }
        text += juce::String::charToString ((juce::juce_wchar) c);
    }
    return text;
}

/** A settings file as the store reads it (sorted by key): "name=value" in order. */
std::vector<juce::String> settingsIn (const juce::File& file)
{
    std::vector<juce::String> list;
    const auto document = DocumentReader::readFile (file, DocumentReader::AttributeOrder::byNameIgnoringCase).document;
    if (document != nullptr)
        for (int i = 0; i < document->getNumAttributes(); ++i)
            list.push_back (document->getAttributeName (i) + "=" + document->getAttributeValue (i));
    return list;
}

juce::MemoryBlock contentsOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

using DocumentRoundTrip = StateFixture;
} // namespace

//==============================================================================================
TEST_F (DocumentRoundTrip, HostStateReadsBackWhatWasWrittenAndThePresetPathExactly)
{
    std::mt19937 random (20261217u);
    juce::Random states (20261217);
    auto writer = makeProcessor();
    auto reader = makeProcessor();

    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        setChunk (*writer, chunkFrom (*randomStateDocument (states)));

        writer->presetPath = round % 2 == 0 ? randomText (random)
                                            : "/presets/" + randomText (random) + "/" + randomText (random) + ".vlp";
        juce::StringArray locks { "Cutoff", randomText (random), randomText (random) + "|" + randomText (random) };
        writer->lockText = locks.joinIntoString ("|");
        writer->lockedParameters = locks;

        const auto written = chunkOf (*writer);
        setChunk (*reader, written);

        EXPECT_TRUE (chunkOf (*reader) == written) << "the chunk read back is written again byte for byte";
        // The same bytes; a surrogate the framework held as bytes comes back as the characters
        // that stand for those bytes.
        EXPECT_EQ (PathBytes::toBytes (reader->presetPath), PathBytes::toBytes (writer->presetPath));
        EXPECT_EQ (reader->presetPath, PathBytes::wellFormed (writer->presetPath));
        EXPECT_EQ (reader->lockText, DocumentWriter::holdable (writer->lockText));
        EXPECT_EQ (stateAttributes (*reader), stateAttributes (*writer));
    }
}

TEST_F (DocumentRoundTrip, EveryDocumentReadOnceIsWrittenBackAsItselfFromThenOn)
{
    // Documents from outside: every attribute of the state a value drawn from texts a reader
    // converts, clamps or refuses, among them the cutoff step "1e-5" that once grew a hundredfold
    // at every load, fractions, values out of range and numbers that are no whole number.
    const char* values[] = { "1e-5", "0.001", "0.5", "0.999", "1", "1e-40", "-0", "-0.5", "-3", "37.9", "99.99",
                             "250", "1e300", "nan", "abc", "", "12 steps", "0.1000000000000000055511151231257827" };
    const juce::String paths[] = {
        "file:///p/%C0%AE%C0%AE/x.vlp", "file:///p/%ED%A0%80.vlp", "file:///p/caf%E9.vlp", "file:///p/%01%EF%BF%BF.vlp",
        PathBytes::toText ("/p/caf\xe9.vlp"), "/p/Lead.vlp", "none", "",
    };
    std::mt19937 random (32u);
    const auto pick = [&random] (const auto& list) { return list[std::uniform_int_distribution<size_t> (0, std::size (list) - 1) (random)]; };

    auto p = makeProcessor();
    const auto names = stateAttributes (*p);
    const auto folder = p->globalSettings.getPresetsFolder();

    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        juce::XmlElement document ("Zapling_SETTINGS");
        for (const auto& attribute : names)
            document.setAttribute (juce::String (attribute).upToFirstOccurrenceOf ("=", false, false), pick (values));
        document.setAttribute ("CutoffSeq0", "1e-5");
        document.setAttribute ("Preset", pick (paths));

        // Host chunk.
        setChunk (*p, chunkFrom (document));
        EXPECT_FLOAT_EQ (p->cutoffSteps[0], 0.001f);
        const auto chunk = chunkOf (*p);
        for (int load = 2; load <= 3; ++load)
        {
            setChunk (*p, chunk);
            EXPECT_TRUE (chunkOf (*p) == chunk) << "chunk, load " << load;
            EXPECT_FLOAT_EQ (p->cutoffSteps[0], 0.001f) << "load " << load;
        }

        // Preset file.
        const auto outside = folder.getChildFile ("outside.vlp");
        ASSERT_TRUE (outside.replaceWithText (document.toString()));
        ASSERT_TRUE (p->loadPresetFile (outside.getFullPathName()));
        const auto first = folder.getChildFile ("first.vlp"), second = folder.getChildFile ("second.vlp");
        ASSERT_EQ (p->savePresetFile (first.getFullPathName()), "");
        ASSERT_TRUE (p->loadPresetFile (first.getFullPathName()));
        ASSERT_EQ (p->savePresetFile (second.getFullPathName()), "");
        EXPECT_TRUE (contentsOf (second) == contentsOf (first)) << "preset file";

        // Clipboard text.
        p->applyStateText (document.toString());
        const auto text = p->stateText();
        p->applyStateText (text);
        EXPECT_EQ (p->stateText(), text) << "clipboard";
    }

    // The product settings' own path.
    orbel::GlobalSettings settings ("Zapling", "Vantrel");
    for (const auto& path : paths)
    {
        settings.setString (orbel::GlobalSettings::customSamplesPathKey, path, true);
        settings.getCustomSamplesPath();
        const auto written = contentsOf (settings.getProductSettingsFile());
        orbel::GlobalSettings reader ("Zapling", "Vantrel");
        reader.getCustomSamplesPath();
        EXPECT_TRUE (contentsOf (settings.getProductSettingsFile()) == written) << path;
    }
}

TEST_F (DocumentRoundTrip, APathHeldAsAnyBytesComesBackFromTheHostStateAsTheSameFile)
{
    // As the save dialog hands a name over (the bytes as they came) and as the preset menu lists
    // it (the text that stands for them).
    auto writer = makeProcessor();
    auto reader = makeProcessor();
    const auto folder = writer->globalSettings.getPresetsFolder();
    const auto folderBytes = PathBytes::toBytes (folder.getFullPathName());

    for (const char* name : { "caf\xe9", "\xc0\xae\xc0\xae", "\xed\xa0\x80", "\xff\x01", "plain" })
    {
        const auto bytes = folderBytes + "/" + name + ".vlp";
        const auto written = folder.getChildFile ("written.vlp");
        ASSERT_EQ (writer->savePresetFile (written.getFullPathName()), "");
        ASSERT_EQ (::rename (written.getFullPathName().toRawUTF8(), bytes.c_str()), 0) << name;

        for (const auto& held : { juce::String::fromUTF8 (bytes.data(), (int) bytes.size()), PathBytes::toText (bytes.c_str()) })
        {
            writer->presetPath = held;
            const auto chunk = chunkOf (*writer);
            reader->presetPath = "none";
            setChunk (*reader, chunk);
            EXPECT_EQ (PathBytes::toBytes (reader->presetPath), bytes) << name;
            EXPECT_EQ (reader->getUsablePresetFile(), juce::File (PathBytes::toText (bytes.c_str()))) << name;
            EXPECT_TRUE (reader->loadPresetFile (reader->presetPath)) << name;
            EXPECT_TRUE (chunkOf (*reader) == chunk) << name << ": written again as it was read";
        }
        ASSERT_EQ (::unlink (bytes.c_str()), 0);
    }
}

TEST_F (DocumentRoundTrip, APresetNamedWithControlCharactersStillLoadsFromTheHostStateOldAndNew)
{
    auto writer = makeProcessor();
    const auto name = "Lead " + juce::String::charToString (0x1) + juce::String::charToString (0x1b)
                      + juce::String::charToString (0xffff) + " & <1>.vlp";
    const auto file = writer->globalSettings.getPresetsFolder().getChildFile (name);
    ASSERT_EQ (writer->savePresetFile (file.getFullPathName()), "");
    ASSERT_TRUE (writer->loadPresetFile (file.getFullPathName()));

    auto reader = makeProcessor();
    setChunk (*reader, chunkOf (*writer));
    EXPECT_EQ (reader->presetPath, file.getFullPathName());
    EXPECT_EQ (reader->getUsablePresetFile(), file);

    // A chunk as earlier versions wrote it: the framework spelt the characters as references.
    auto old = writer->createStateXml();
    old->setAttribute ("Preset", file.getFullPathName());
    ASSERT_TRUE (old->toString().contains ("&#1;"));
    reader->presetPath = "none";
    setChunk (*reader, chunkFrom (*old));
    EXPECT_EQ (reader->presetPath, file.getFullPathName());
    EXPECT_EQ (reader->getUsablePresetFile(), file);
}

TEST_F (DocumentRoundTrip, PresetFilesAndClipboardTextReadBackWhatWasWritten)
{
    juce::Random states (77);
    auto writer = makeProcessor();
    auto reader = makeProcessor();
    const auto folder = writer->globalSettings.getPresetsFolder();

    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        auto state = randomStateDocument (states);
        state->setAttribute ("Bypass", 0.0); // a preset never sets it: both sides keep it off
        writer->applyStateXml (state.get(), false);

        const auto first = folder.getChildFile ("first.vlp");
        const auto second = folder.getChildFile ("second.vlp");
        ASSERT_EQ (writer->savePresetFile (first.getFullPathName()), "");
        ASSERT_TRUE (reader->loadPresetFile (first.getFullPathName()));
        ASSERT_EQ (reader->savePresetFile (second.getFullPathName()), "");
        EXPECT_TRUE (contentsOf (second) == contentsOf (first));

        // The clipboard's text, pasted over another state.
        auto other = randomStateDocument (states);
        other->setAttribute ("Bypass", 0.0);
        reader->applyStateXml (other.get(), false);
        const auto text = writer->stateText();
        reader->applyStateText (text);
        EXPECT_EQ (reader->stateText(), text);
    }
}

TEST_F (DocumentRoundTrip, ProductAndMakerSettingsReadBackWhatWasWritten)
{
    using orbel::GlobalSettings;
    std::mt19937 random (4242u);
    std::uniform_real_distribution<double> scale (-1.0e6, 1.0e6);
    std::uniform_int_distribution<int> anyInt (std::numeric_limits<int>::min(), std::numeric_limits<int>::max());

    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        const auto text = randomText (random), makerText = randomText (random);
        const auto scaleValue = scale (random), makerValue = scale (random);
        const auto count = anyInt (random);

        GlobalSettings writer ("Zapling", "Vantrel");
        writer.setString ("Note", text, false);
        writer.setDouble (GlobalSettings::windowSizeKey, scaleValue, false);
        writer.setInt (GlobalSettings::gainBoostKey, count, true);
        writer.setMakerString ("VL-Note", makerText, false);
        writer.setMakerDouble ("VL-Value", makerValue, true);
        const auto product = settingsIn (writer.getProductSettingsFile());
        const auto maker = settingsIn (writer.getMakerSettingsFile());
        ASSERT_FALSE (product.empty());
        ASSERT_FALSE (maker.empty());

        GlobalSettings reader ("Zapling", "Vantrel");
        EXPECT_EQ (reader.getString ("Note"), DocumentWriter::holdable (text));
        EXPECT_EQ (reader.getDouble (GlobalSettings::windowSizeKey, 0.0), writer.getDouble (GlobalSettings::windowSizeKey, 1.0));
        EXPECT_EQ (reader.getInt (GlobalSettings::gainBoostKey, 0), count);
        EXPECT_EQ (reader.getMakerString ("VL-Note"), DocumentWriter::holdable (makerText));
        EXPECT_EQ (reader.getMakerDouble ("VL-Value", 0.0), writer.getMakerDouble ("VL-Value", 1.0));

        ASSERT_TRUE (reader.saveProductSettings());
        ASSERT_TRUE (reader.saveMakerSettings());
        // (A load sorts the keys: the files hold the same settings, keys in that order.)
        EXPECT_EQ (settingsIn (reader.getProductSettingsFile()), product);
        EXPECT_EQ (settingsIn (reader.getMakerSettingsFile()), maker);
    }
}

TEST_F (DocumentRoundTrip, MidiLearnFileReadsBackWhatWasWritten)
{
    std::mt19937 random (99u);
    auto writer = makeProcessor();
    auto reader = makeProcessor();
    const auto file = writer->midiLearnMap.getMidiLearnFile();

    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE ("round " + std::to_string (round));
        // Distinct controllers (a shared one goes to the later parameter), about a third unbound.
        std::vector<int> controllers (MidiLearnMap::kNumControllers);
        for (int c = 0; c < MidiLearnMap::kNumControllers; ++c)
            controllers[(size_t) c] = c;
        std::shuffle (controllers.begin(), controllers.end(), random);
        controllers.resize ((size_t) Parameter::numParameters);
        for (auto& c : controllers)
            if (random() % 3 == 0)
                c = MidiLearnMap::kNone;

        writer->midiLearnMap.setBindingsFromChunk (controllers);
        const auto written = contentsOf (file);

        ASSERT_TRUE (reader->midiLearnMap.loadMidiLearnMap());
        EXPECT_EQ (reader->midiLearnMap.getBindings(), controllers);
        reader->midiLearnMap.saveMidiLearnFile();
        EXPECT_TRUE (contentsOf (file) == written);
    }
}
