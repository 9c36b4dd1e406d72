/*
 * Walks the table of original file names and fetches the bytes through the resource name at the
 * same index; contains runs the same search and drops the size.
 */
#include "kit/EmbeddedResources.h"

#include "BinaryData.h"

#include <cstring>

namespace orbel
{

const char* EmbeddedResources::find (const char* originalFileName, int& sizeInBytes)
{
    // Set before the early return, so that failing lookups report zero bytes.
    sizeInBytes = 0;

    if (originalFileName == nullptr)
        return nullptr;

    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        if (std::strcmp (BinaryData::originalFilenames[i], originalFileName) == 0)
        {
            int size = 0;

            if (auto* data = BinaryData::getNamedResource (BinaryData::namedResourceList[i], size))
            {
                sizeInBytes = size;
                return data;
            }
        }
    }

    return nullptr;
}

bool EmbeddedResources::contains (const char* originalFileName)
{
    int size = 0;
    return find (originalFileName, size) != nullptr;
}

} // namespace orbel
