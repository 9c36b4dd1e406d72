#include "core/RefusedFiles.h"

#include "core/FileReplacer.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>

namespace orbel
{
namespace
{
    void tell (const juce::String& text)
    {
        std::fprintf (stderr, "%s\n", text.toRawUTF8());
        std::fflush (stderr);
    }

    /** Moves `from` to `to` unless something is at `to` already (checked by the kernel in the
        same step, so that two programs never set aside onto one name). */
    bool moveWithoutReplacing (const juce::File& from, const juce::File& to)
    {
        const auto source = from.getFullPathName().toRawUTF8();
        const auto target = to.getFullPathName().toRawUTF8();

        if (::renameat2 (AT_FDCWD, source, AT_FDCWD, target, RENAME_NOREPLACE) == 0)
            return true;

        // A file system that cannot refuse a replacement in the rename itself.
        if (errno == EINVAL || errno == ENOSYS)
            return ! to.exists() && ! to.isSymbolicLink() && std::rename (source, target) == 0;

        return false;
    }
} // namespace

juce::File RefusedFiles::keptCopy (const juce::File& file, int number)
{
    const auto name = file.getFileName() + kKeptSuffix + (number <= 1 ? juce::String() : "." + juce::String (number));
    return file.getSiblingFile (name);
}

RefusedFiles::Fate RefusedFiles::setAside (const juce::File& path, const juce::String& reason)
{
    // The file a link names is the one that holds the settings.
    const auto file = path.isSymbolicLink() ? FileReplacer::followLinks (path) : path;
    const auto shown = path.getFullPathName();

    if (file == juce::File())
    {
        tell ("Settings file " + shown + " refused (" + reason + "): a loop or too long a chain of links; left as it is");
        return Fate::leftInPlace;
    }

    // Nothing there (a dangling link included: a save creates the file it names).
    struct stat info {};
    if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return Fate::absent;

    if (! S_ISREG (info.st_mode))
    {
        tell ("Settings file " + shown + " is not a regular file: it is neither read nor written");
        return Fate::leftInPlace;
    }

    if (FileReplacer::isReadOnly (file, info.st_mode))
    {
        tell ("Settings file " + shown + " refused (" + reason + "): read-only, so left as it is and not written over");
        return Fate::leftInPlace;
    }

    for (int number = 1; number <= kMaxKeptCopies; ++number)
    {
        const auto kept = keptCopy (file, number);

        if (moveWithoutReplacing (file, kept))
        {
            tell ("Settings file " + shown + " refused (" + reason + "): set aside as " + kept.getFullPathName()
                  + "; defaults are used in its place");
            return Fate::setAside;
        }

        if (errno != EEXIST && errno != ENOTEMPTY && ! kept.exists())
            break; // not a name clash: another name will not do better
    }

    tell ("Settings file " + shown + " refused (" + reason + "): could not be set aside, so left as it is and not written over");
    return Fate::leftInPlace;
}
} // namespace orbel
