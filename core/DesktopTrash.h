#pragma once

#include <juce_core/juce_core.h>

/** The user's desktop trash (the home trash of the freedesktop.org trash layout): a trashed file
    moves into "Trash/files" under the per-user data folder ($XDG_DATA_HOME, else
    $HOME/.local/share) and a ".trashinfo" note in "Trash/info" records where it came from and when,
    so that a file manager can put it back.

    The move is a rename within one file system; nothing is copied, and nothing is deleted when the
    move fails. Message thread (any one thread at a time). */
class DesktopTrash
{
public:
    /** The home trash folder; empty when neither variable gives an absolute folder. */
    static juce::File getHomeTrashFolder();

    /** Moves an existing file into the home trash (folders are made when missing). Fails, with the
        reason, when the file is missing, the trash cannot be made or written, or the file lies on
        another file system; the file is then left where it was. */
    static juce::Result moveToTrash (const juce::File& file);

    /** The note written beside a trashed file: its original path percent-encoded, and the time. */
    static juce::String makeTrashInfo (const juce::File& original, juce::Time deletionTime);

    /** A trashed name is made unique by a number before the extension; this many are tried. */
    static constexpr int maxNameAttempts = 1000;
    static constexpr const char* infoExtension = ".trashinfo";
};
