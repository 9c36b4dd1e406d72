#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace orbel
{

class OpenerWatch;

/** Opens web links in the desktop's browser and folders in its file manager, without a shell.

    Addresses come from settings files and the news feed, so they are checked before anything is
    started: a web link must be an http or https URL with a host and must not contain quotes,
    spaces, control characters or other characters a URL never carries unencoded; a folder must
    be an existing local folder and is passed as a percent-encoded file URL. The checked text is
    given to `xdg-open` as one argument of an argument array (`juce::ChildProcess`), never through
    a command line that a shell would read.

    A desktop without the opener (it is looked up on the PATH first) cannot open anything: the
    launch then fails at once. An opener that starts but finds nothing to open the address with
    (no file manager for a folder) ends with an error; an OpenerWatch given to the launch tells
    its owner so.

    The launch itself goes through a replaceable function, so tests can see exactly what would
    be started (and that a refused address starts nothing).

    Message thread only. */
class LinkLauncher
{
public:
    /** Starts a program from its argument array (the program first); true when it started. */
    using LaunchFunction = std::function<bool (const juce::StringArray& arguments)>;

    /** The program that hands a URL to the desktop's preferred application. */
    static constexpr const char* opener = "xdg-open";

    /** True for an http or https URL with a host that holds only characters a URL may carry
        unencoded (no quotes, spaces, control characters, backslashes or angle brackets). */
    static bool isSafeWebLink (const juce::String& url);

    /** The folder as a "file://" URL with every character outside [A-Za-z0-9/._~-] percent-encoded;
        empty when the folder is not an existing absolute local folder. */
    static juce::String folderToUrl (const juce::File& folder);

    /** Opens a web link; false (and nothing started) when the link is refused or the launch fails. */
    static bool openWebLink (const juce::String& url);

    /** Opens a local folder in the file manager; false when refused, when the desktop has no
        opener or it cannot be started. With a watch, the started opener is handed to it, which
        tells when it ends with an error. */
    static bool openFolder (const juce::File& folder, OpenerWatch* watch = nullptr);

    /** True when the opener is an executable file in a folder of the PATH (as the launch looks
        for it). */
    static bool isOpenerInstalled();

    /** Keeps a started opener until it has ended, and reaps it then (at a later launch). */
    static void reapLater (std::unique_ptr<juce::ChildProcess> opener);

    /** Replaces the launch function; an empty function restores the real one. Returns the
        previous function. */
    static LaunchFunction setLaunchFunction (LaunchFunction newFunction);

    /** Swaps in a launch function for the lifetime of the object (tests). */
    class ScopedLaunchFunction
    {
    public:
        explicit ScopedLaunchFunction (LaunchFunction function)
            : previous (setLaunchFunction (std::move (function))) {}
        ~ScopedLaunchFunction() { setLaunchFunction (std::move (previous)); }

    private:
        LaunchFunction previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedLaunchFunction)
    };

    /** Upper bound of an address that is accepted, in characters: a real link is far shorter. */
    static constexpr int maxLinkLength = 2048;

private:
    static bool launch (const juce::String& argument, OpenerWatch* watch = nullptr);
    static bool startDetached (const juce::StringArray& arguments, OpenerWatch* watch);
};

} // namespace orbel
