/*
 * Checks the wave list against its two numberings: the engine's own, which indexes kWaves, and the
 * display one the user sees. The first tests pin the mapping between them and the names it leads
 * to, then the table lookup, which has its own fallback for numbers outside it. The later tests
 * cover what the engine gets for numbers off the list and which source, slot, loop length and gain
 * each listed wave carries.
 */
#include "engine/WaveNumbering.h"
#include "engine/WaveTables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace VantrelOrbel::WaveNumbering;

namespace
{
// The list as the user sees it, in display order.
const char* const kDisplayOrderNames[kWaveCount] = {
    "Triangle", "Square", "Pulse 25", "Pulse 12.5", "Saw", "Sine", "Voice", "EPiano", "Guitar",
    "Bell", "String", "Transistor", "Duck", "Matrix", "Motor", "Noise", "Noise 2", "Noise 3",
    "Custom 1", "Custom 2", "Custom 3", "Custom 4", "Custom 5", "Custom 6", "Custom 7", "Custom 8"
};
} // namespace

TEST (WaveNumbering, EngineAndDisplayNumbersMapOntoEachOtherBothWays)
{
    struct Moved
    {
        int engine, display;
    };
    // These seven form one closed cycle (10 to 14 to 13 to 12 to 11 to 15 to 16 and back to 10),
    // so the map is not its own inverse. Engine 10 shows as 14, but engine 14 shows as 13, so
    // swapping the two functions fails here.
    const Moved moved[] = { { 10, 14 }, { 11, 15 }, { 12, 11 }, { 13, 12 }, { 14, 13 }, { 15, 16 }, { 16, 10 } };

    for (int engine = 0; engine < kWaveCount; ++engine)
    {
        int expected = engine;
        for (const auto& m : moved)
            if (m.engine == engine)
                expected = m.display;

        SCOPED_TRACE ("engine " + std::to_string (engine));
        EXPECT_EQ (engineToDisplay (engine), expected);
        EXPECT_EQ (displayToEngine (engineToDisplay (engine)), engine);
        // The loop value now serves as a display number; both numberings cover the same range.
        EXPECT_EQ (engineToDisplay (displayToEngine (engine)), engine);
    }
}

TEST (WaveNumbering, DisplayOrderShowsTheListInTheUsersOrder)
{
    for (int display = 0; display < kWaveCount; ++display)
    {
        SCOPED_TRACE ("display " + std::to_string (display));
        EXPECT_STREQ (getWaveInfoForDisplay (display).name, kDisplayOrderNames[display]);
        // Reaches the same name by indexing kWaves directly, so the array must stay stored in
        // engine order.
        EXPECT_STREQ (kWaves[static_cast<size_t> (displayToEngine (display))].name, kDisplayOrderNames[display]);
    }
}

TEST (WaveNumbering, StateReaderTableFollowsTheDisplayMapAndSendsEverythingElseToTheTriangle)
{
    // Starts at 1 because display 0 gets the fallback below, which is also its proper answer: the
    // Triangle is 0 in both numberings.
    for (int display = 1; display <= kDisplayToEngineTableSize; ++display)
        EXPECT_EQ (displayToEngineFromTable (display), displayToEngine (display)) << "display " << display;

    // The lowest int is written as a subtraction because 2147483648 does not fit an int, and the
    // list needs one element type.
    for (int outside : { 0, -1, 26, 1000, -2147483647 - 1 })
        EXPECT_EQ (displayToEngineFromTable (outside), 0) << "display " << outside;
}

TEST (WaveNumbering, EngineNumbersOutsideTheListPlaySilence)
{
    for (int engine : { 26, 27, 100, -1, -2147483647 - 1, 2147483647 })
    {
        const auto& info = getWaveInfo (engine);
        EXPECT_EQ (info.source, Source::silence) << "engine " << engine;
        EXPECT_EQ (info.gain, 0.0f) << "engine " << engine;
    }
    for (int engine = 0; engine < kWaveCount; ++engine)
        EXPECT_NE (getWaveInfo (engine).source, Source::silence) << "engine " << engine;
}

// Every source slot is used exactly once, the long waves loop over their whole table, and the
// voice's long-table players follow the engine order Motor, Noise, Noise 2, Noise 3.
TEST (WaveNumbering, SourcesCoverEveryTableOnceWithTheirLoopLengths)
{
    std::vector<int> tables, longTypes, players, customs;
    for (const auto& w : kWaves)
    {
        SCOPED_TRACE (w.name);
        switch (w.source)
        {
            case Source::table:
                tables.push_back (w.slot);
                EXPECT_EQ (w.loopLength, 600);
                EXPECT_EQ (w.gain, 1.0f);
                break;
            case Source::longTable:
                longTypes.push_back (w.slot);
                players.push_back (w.player);
                EXPECT_EQ (w.loopLength, VantrelOrbel::WaveTables::getLongTableLength (w.slot));
                break;
            case Source::custom:
                customs.push_back (w.slot);
                EXPECT_EQ (w.slot, w.engine - kFirstCustomWave);
                EXPECT_EQ (w.loopLength, 32);
                break;
            case Source::silence:
                ADD_FAILURE() << "a listed wave plays silence";
                break;
        }
    }

    // Only these two are sorted, since their slots may come in any order. Players and customs are
    // compared as collected, so their order in kWaves counts too. Comparing whole lists catches
    // both a repeated slot and a missing one.
    std::sort (tables.begin(), tables.end());
    std::sort (longTypes.begin(), longTypes.end());
    EXPECT_EQ (tables, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13 }));
    EXPECT_EQ (longTypes, (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ (players, (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ (customs, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7 }));

    struct LongWave
    {
        const char* name;
        int loopLength;
        float gain;
    };
    // Literal lengths catch a change that alters the wave list and getLongTableLength together,
    // which the loop above would accept.
    const LongWave longWaves[] = { { "Motor", 2195, 1.0f }, { "Noise", 226800, 1.0f }, { "Noise 2", 35375, 1.1f },
                                   { "Noise 3", 4515, 3.0f } };
    for (const auto& expected : longWaves)
    {
        const auto it = std::find_if (kWaves.begin(), kWaves.end(),
                                      [&] (const WaveInfo& w) { return std::string (w.name) == expected.name; });
        // Must be an ASSERT: the checks below dereference the iterator.
        ASSERT_NE (it, kWaves.end()) << expected.name;
        EXPECT_EQ (it->source, Source::longTable) << expected.name;
        EXPECT_EQ (it->loopLength, expected.loopLength) << expected.name;
        EXPECT_FLOAT_EQ (it->gain, expected.gain) << expected.name;
    }
}
