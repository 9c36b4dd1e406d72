#include "engine/WaveTables.h"

#include "BinaryData.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>

namespace VantrelOrbel
{
namespace
{
// Finds an embedded file by its original file name; nullptr when it is absent.
const char* findResource (const char* fileName, int& size)
{
    size = 0;
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (std::strcmp (BinaryData::originalFilenames[i], fileName) == 0)
            return BinaryData::getNamedResource (BinaryData::namedResourceList[i], size);
    return nullptr;
}

// Decodes `count` little-endian 32-bit floats of the embedded file into `destination`; leaves the
// destination at 0 and returns false when the file is missing or has another size.
bool decode (const char* fileName, float* destination, int count)
{
    int size = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*> (findResource (fileName, size));
    if (bytes == nullptr || size != count * 4)
        return false;

    for (int i = 0; i < count; ++i)
    {
        const auto* b = bytes + 4 * i;
        const std::uint32_t bits = static_cast<std::uint32_t> (b[0]) | (static_cast<std::uint32_t> (b[1]) << 8)
                                   | (static_cast<std::uint32_t> (b[2]) << 16)
                                   | (static_cast<std::uint32_t> (b[3]) << 24);
        std::memcpy (destination + i, &bits, sizeof (float));
    }
    return true;
}
} // namespace

const WaveTables& WaveTables::get()
{
    static const WaveTables instance;
    return instance;
}

WaveTables::WaveTables()
{
    using namespace WaveNumbering;

    for (int t = 0; t < kTableCount; ++t)
        complete &= decode (kTableFileNames[static_cast<size_t> (t)], tables[static_cast<size_t> (t)].data(),
                            kTablePoints);

    int offset = 0;
    for (int t = 0; t < kLongTableCount; ++t)
    {
        const auto length = kLongTableLengths[static_cast<size_t> (t)];
        longOffsets[static_cast<size_t> (t)] = offset;
        complete &= decode (kLongTableFileNames[static_cast<size_t> (t)], longPoints.data() + offset, length);
        offset += length;
    }

    jassert (complete); // the embedded wave tables do not match WaveNumbering
}

const float* WaveTables::getTable (int tableNumber) const noexcept
{
    if (tableNumber < 0 || tableNumber >= WaveNumbering::kTableCount)
        return nullptr;
    return tables[static_cast<size_t> (tableNumber)].data();
}

const float* WaveTables::getLongTable (int type) const noexcept
{
    if (type < 0 || type >= WaveNumbering::kLongTableCount)
        return nullptr;
    return longPoints.data() + longOffsets[static_cast<size_t> (type)];
}

int WaveTables::getLongTableLength (int type) noexcept
{
    if (type < 0 || type >= WaveNumbering::kLongTableCount)
        return 0;
    return WaveNumbering::kLongTableLengths[static_cast<size_t> (type)];
}

} // namespace VantrelOrbel
