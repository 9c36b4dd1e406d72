#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

/** Points HOME and XDG_DATA_HOME at a fresh temporary folder for the lifetime of the object, so a
    test never reads or writes the real user's files. Restores both variables and deletes the
    folder on destruction. */
class UserFolderSandbox
{
public:
    UserFolderSandbox()
        : savedHome (read ("HOME")),
          savedXdgDataHome (read ("XDG_DATA_HOME"))
    {
        // mkdtemp, not a "first free name" search: test programs run side by side and two of
        // them must never pick the same folder.
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("zapling-test-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp (pattern.data()) == nullptr)
            throw std::runtime_error ("cannot make a temporary folder for the test");
        root = juce::File (pattern);
        home = root.getChildFile ("home");
        xdgDataHome = root.getChildFile ("xdg");
        home.createDirectory();
        setVariable ("HOME", home.getFullPathName().toStdString());
        setVariable ("XDG_DATA_HOME", xdgDataHome.getFullPathName().toStdString());
    }

    ~UserFolderSandbox()
    {
        restore ("HOME", savedHome);
        restore ("XDG_DATA_HOME", savedXdgDataHome);
        root.deleteRecursively (false);
    }

    static void setVariable (const char* name, const std::string& value) { ::setenv (name, value.c_str(), 1); }
    static void unsetVariable (const char* name) { ::unsetenv (name); }

    /** The data folder that the default variables give. */
    juce::File dataFolder() const { return xdgDataHome.getChildFile ("Vantrel"); }

    juce::File root, home, xdgDataHome;

private:
    static std::optional<std::string> read (const char* name)
    {
        if (const char* value = std::getenv (name))
            return std::string (value);

        return std::nullopt;
    }

    static void restore (const char* name, const std::optional<std::string>& value)
    {
        if (value)
            setVariable (name, *value);
        else
            unsetVariable (name);
    }

    std::optional<std::string> savedHome, savedXdgDataHome;

    JUCE_DECLARE_NON_COPYABLE (UserFolderSandbox)
};
