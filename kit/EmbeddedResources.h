#pragma once

#include <juce_core/juce_core.h>

namespace orbel
{

/** Finds files embedded in the library (BinaryData) by their original file name,
    e.g. "knob_grey.png" or "LFO 1.png". Safe to call from any thread: it only reads
    the generated constant tables. */
class EmbeddedResources
{
public:
    /** The bytes of the embedded file with this original name, or nullptr (size 0)
        when no such file is embedded. The data lives as long as the library. */
    static const char* find (const char* originalFileName, int& sizeInBytes);

    /** True when a file of this original name is embedded. */
    static bool contains (const char* originalFileName);
};

} // namespace orbel
