#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace zapling::test
{
/** How many times longer code runs in this build than in a release build: time bounds that
    catch hangs and runaway costs (never speed targets) are scaled by it. ThreadSanitizer runs
    code five to fifteen times slower, AddressSanitizer about twice. */
#if defined(__SANITIZE_THREAD__)
constexpr int kSlowdown = 15;
#elif defined(__SANITIZE_ADDRESS__)
constexpr int kSlowdown = 3;
#else
constexpr int kSlowdown = 1;
#endif

/** Points XDG_DATA_HOME and HOME at a private temporary folder unless they already point into one
    made for the tests, so that no test reads or writes the real user's settings or presets. */
inline juce::File redirectUserFolders()
{
    static const juce::File root = []
    {
        auto base = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("zapling-tests-" + juce::String (juce::Time::currentTimeMillis())
                                       + "-" + juce::String (juce::Random::getSystemRandom().nextInt()));
        base.getChildFile ("xdg").createDirectory();
        base.getChildFile ("home").createDirectory();
        setenv ("XDG_DATA_HOME", base.getChildFile ("xdg").getFullPathName().toRawUTF8(), 1);
        setenv ("HOME", base.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
        return base;
    }();
    return root;
}

/** A fresh, empty folder inside the redirected area. */
inline juce::File makeScratchFolder (const juce::String& name)
{
    auto folder = redirectUserFolders().getChildFile (name + "-" + juce::String (juce::Random::getSystemRandom().nextInt (1 << 30)));
    folder.createDirectory();
    return folder;
}
} // namespace zapling::test
