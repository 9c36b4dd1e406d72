#pragma once

#include <juce_core/juce_core.h>

namespace orbel
{
/**
    Keeps a settings file that was refused on reading, before a save can write over it.

    A settings file that cannot be used (damaged, cut short, too large, or not the document the
    program writes) is replaced by defaults in memory; the next save would then destroy every
    key it held. So the refused file is first moved aside, within its folder, to "<name>.bad"
    ("<name>.bad.2" and on while earlier ones are kept there), and stderr says which file was
    set aside, why, and where it went. A link is followed: the file it names is set aside and the
    link stays, so that the next save writes through it again.

    Only what a save would replace is moved: a regular file this user may write. Anything else
    stays where it is, and stderr says so when something is there: a FIFO, device or folder, or
    a read-only file (a save refuses all of them). The caller must not write over a file left in
    place.

    Message thread or any worker thread; never the audio thread (file I/O).
*/
class RefusedFiles
{
public:
    enum class Fate
    {
        absent,     // nothing at the path: nothing to keep
        setAside,   // moved to a kept name; the path is free for a new file
        leftInPlace // still there (see above, or no free kept name): do not write over it
    };

    /** Sets the file aside (see above); `reason` says why it was refused. */
    static Fate setAside (const juce::File& file, const juce::String& reason);

    /** Copies kept beside one file at most; a file refused while all are taken stays in place. */
    static constexpr int kMaxKeptCopies = 10;
    static constexpr const char* kKeptSuffix = ".bad";

    /** The name of kept copy `number` (1 to kMaxKeptCopies) of `file`: "<name>.bad", then
        "<name>.bad.2" and on. */
    static juce::File keptCopy (const juce::File& file, int number);
};
} // namespace orbel
