#pragma once

#include "tests/WaitGuard.h"

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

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
/** PATH set to one folder for the lifetime of the object: the programs this process starts are
    looked for there only (stand-ins a test made, or none), never among the machine's own. */
class ScopedSearchPath
{
public:
    explicit ScopedSearchPath (const juce::File& folder)
        : hadPath (std::getenv ("PATH") != nullptr), saved (hadPath ? std::getenv ("PATH") : "")
    {
        setenv ("PATH", folder.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedSearchPath()
    {
        if (hadPath)
            setenv ("PATH", saved.c_str(), 1);
        else
            unsetenv ("PATH");
    }

private:
    bool hadPath;
    std::string saved;
    JUCE_DECLARE_NON_COPYABLE (ScopedSearchPath)
};

/** A stand-in for the desktop's opener (`xdg-open`) in `folder`: a shell script that runs
    `body` (e.g. "exit 3", as the opener ends when nothing on the desktop can open the address). */
inline juce::File makeStandInOpener (const juce::File& folder, const juce::String& body)
{
    const auto opener = folder.getChildFile ("xdg-open");
    opener.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
    opener.setExecutePermission (true);
    return opener;
}
} // namespace zapling::test
