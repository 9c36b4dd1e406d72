#pragma once

#include <juce_core/juce_core.h>

#include <functional>

#include <sys/types.h>

namespace orbel
{
/**
    Replaces a file's contents whole: the new contents go to a hidden temporary file beside the
    file and are moved over it in one rename, so readers see the old or the new contents, never
    a part.

    The rename happens only once every byte of the new contents is on the disk: the bytes are
    written with a loop that counts what the system took (a nearly full disk takes fewer bytes
    than asked, and the framework's file stream does not say so), the file is synced, and its
    size on the disk is compared with what was handed over. After the rename the folder is
    synced too, so that the new name survives a power cut. Anything that fails removes the
    temporary file and leaves the old file byte for byte; the result says why, in the system's
    words where it gave any ("No space left on device", "Permission denied", "Read-only file
    system").

    A file that is a symbolic link (a chain of them) is written through: the link is followed to
    the file it names, the temporary file is made beside that target, the target's permission
    bits are kept, and the rename replaces the target. The link itself stays as it is.

    Refused (a failed result, nothing changed):
    - a target that is read-only: none of its write bits set, or not writable for this user;
    - a target that is a folder, device, pipe or anything else but a regular file;
    - a chain of more than kMaxLinkDepth links, or a loop;
    - a link that names a file that does not exist (a dangling link) in a folder that does not
      exist. A dangling link into an existing folder creates the file it names there, as writing
      through the link does in the shell; the link is never replaced by a plain file.
    - contents whose writer or check fails (the temporary file is deleted).

    Message thread or any worker thread; never the audio thread (file I/O).
*/
class FileReplacer
{
public:
    /** Links followed at most before a chain counts as a loop (the system's own limit is 40). */
    static constexpr int kMaxLinkDepth = 40;

    using Writer = std::function<bool (juce::OutputStream&)>;
    /** Looks at the written temporary file before it is moved over the target. */
    using Check = std::function<bool (const juce::File& written)>;

    /** Writes the contents and moves them over the target (through links, see above). A failed
        result carries the reason, without the file's name. */
    static juce::Result replaceContents (const juce::File& target, const Writer& writeContents, const Check& check = {});

    /** The file a path finally names once links are followed (the path itself when it is not a
        link). Empty when the chain is longer than kMaxLinkDepth or a link cannot be read. */
    static juce::File followLinks (const juce::File& path);

    /** True when an existing file (of permission bits `mode`, as stat gives them) is read-only
        and is never replaced: none of its write bits set, or not writable for this user. */
    static bool isReadOnly (const juce::File& file, mode_t mode);

    //==============================================================================
    /** The system calls that put the temporary file's bytes on the disk, and stand-ins for them
        (tests: a short write, a full disk, a failed sync). Each answers as the system call does:
        a count or -1, with errno set. */
    struct SystemCalls
    {
        std::function<ssize_t (int fd, const void* data, size_t size)> write;
        std::function<int (int fd)> sync;
    };

    /** Puts stand-ins in place of the system calls for the lifetime of the object; a call left
        empty stays the system's. One at a time; set up and taken down while no save runs. */
    class ScopedSystemCalls
    {
    public:
        explicit ScopedSystemCalls (SystemCalls calls);
        ~ScopedSystemCalls();

    private:
        SystemCalls calls;
        JUCE_DECLARE_NON_COPYABLE (ScopedSystemCalls)
    };
};
} // namespace orbel
