#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

#include "TestEnvironment.h"

int main (int argc, char** argv)
{
    // Belt and braces: even when run by hand, a test program never sees the real user's folders.
    zapling::test::redirectUserFolders();

    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceInit;
    return RUN_ALL_TESTS();
}
