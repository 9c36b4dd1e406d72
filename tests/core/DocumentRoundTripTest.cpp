// Every kind of document Zapling writes reads back exactly what was written: random states, preset
// paths, lock lists, custom waves and settings, with texts drawn from all of Unicode, control
// characters, U+FFFE, U+FFFF and lone surrogates included. Seeded, and bounded by rounds.
#include "tests/core/StateTestFixture.h"

#include "core/DocumentReader.h"
#include "core/DocumentWriter.h"
#include "core/MidiLearnMap.h"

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
        EXPECT_EQ (reader->presetPath, writer->presetPath);
        EXPECT_EQ (reader->lockText, DocumentWriter::holdable (writer->lockText));
        EXPECT_EQ (stateAttributes (*reader), stateAttributes (*writer));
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
    const auto folder = sandbox.root.getChildFile ("presets");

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
