#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <string>

/** The user's desktop trash (the home trash of the freedesktop.org trash layout): a trashed file
    moves into "Trash/files" under the per-user data folder ($XDG_DATA_HOME, else
    $HOME/.local/share) and a ".trashinfo" note in "Trash/info" records where it came from and when,
    so that a file manager can put it back.

    Within one file system the move is a rename. A file on another file system is copied into the
    trash and then removed, as desktop trashes do; when any step of that fails, the copy and the
    note go and the file stays where it was. Message thread (any one thread at a time). */
class DesktopTrash
{
public:
    /** The home trash folder; empty when neither variable gives an absolute folder. */
    static juce::File getHomeTrashFolder();

    /** Moves an existing file (or a symbolic link, as the link) into the home trash (folders are
        made when missing). Fails, with the reason, when the file is missing or a folder, or the
        trash cannot be made or written; the file is then left where it was. */
    static juce::Result moveToTrash (const juce::File& file);

    /** The note written beside a trashed file: its original path percent-encoded, and the time. */
    static juce::String makeTrashInfo (const juce::File& original, juce::Time deletionTime);

    /** A trashed name is made unique by a number before the extension; this many are tried. */
    static constexpr int maxNameAttempts = 1000;
    static constexpr const char* infoExtension = ".trashinfo";

    /** The steps of a move after the note is written. A rename that fails with EXDEV (another file
        system) leads to the copy: it is made, filled, finished (synced, closed), then the original
        is removed. */
    enum class Step
    {
        rename,
        createCopy,
        copyData,
        finishCopy,
        removeOriginal
    };

    /** For tests: asked before each step; a result other than 0 makes the step fail with that
        error number, as if the system had refused it (EXDEV for the rename gives the copy). */
    using FaultFunction = std::function<int (Step)>;

    /** Installs a fault function for its lifetime (the previous one comes back after). */
    class ScopedFaults
    {
    public:
        explicit ScopedFaults (FaultFunction function);
        ~ScopedFaults();

    private:
        FaultFunction previous;
        JUCE_DECLARE_NON_COPYABLE (ScopedFaults)
    };

private:
    static FaultFunction& faultFunction();
    /** True (errno set) when the fault function fails this step. */
    static bool failsForTest (Step step);
    /** The move across file systems: a copy into the trash, then the original removed. */
    static juce::Result copyThenRemove (const std::string& source, const std::string& target);
};
