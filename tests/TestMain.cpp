#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

#include "TestEnvironment.h"
#include "core/GlobalSettings.h"

int main (int argc, char** argv)
{
    // Belt and braces: even when run by hand, a test program never sees the real user's folders.
    const auto scratch = zapling::test::redirectUserFolders();

    ::testing::InitGoogleTest (&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juceInit;
        // Processors made by the tests would otherwise start a news download.
        orbel::GlobalSettings ("Zapling", "Vantrel").setMakerInt (orbel::GlobalSettings::notificationsKey, 0, true);
        result = RUN_ALL_TESTS();
    }
    scratch.deleteRecursively();
    return result;
}
