#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <dlfcn.h>

#include <cstdlib>

#include "TestEnvironment.h"
#include "core/GlobalSettings.h"

namespace
{
/** The framework loads the X libraries itself and unloads them at exit. Their process-lifetime
    caches then show as leaks of an unknown library, which the leak checker's suppressions (by
    library name) cannot match. Kept loaded, they keep their names. */
void keepXLibrariesLoaded()
{
    for (const char* name : { "libX11.so.6", "libXext.so.6", "libXcursor.so.1", "libXrandr.so.2",
                              "libXinerama.so.1", "libXrender.so.1" })
        dlopen (name, RTLD_NOW | RTLD_NODELETE);
}
} // namespace

int main (int argc, char** argv)
{
    keepXLibrariesLoaded();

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
