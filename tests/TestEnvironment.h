#pragma once

#include "tests/WaitGuard.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace zapling::test
{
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
