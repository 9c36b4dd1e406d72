/*
 * Keeps a float buffer in a memory mapping of its own, sized in whole pages. The constructor maps
 * it, the destructor unmaps the same mappedBytes, and residentBytes asks the system how much of it
 * is in memory.
 */
#include "engine/ZeroedSamples.h"

#include <sys/mman.h>
#include <unistd.h>

#include <new>
#include <vector>

namespace VantrelDSP
{
namespace
{
size_t pageSize()
{
    const long size = ::sysconf (_SC_PAGESIZE);
    return size > 0 ? static_cast<size_t> (size) : 4096;
}
} // namespace

ZeroedSamples::ZeroedSamples (size_t sampleCount) : count (sampleCount)
{
    const size_t page = pageSize();
    // Rounds up to whole pages: with 4096-byte pages, 1025 floats (4100 bytes) take 8192.
    mappedBytes = (sampleCount * sizeof (float) + page - 1) / page * page;
    // mmap rejects a length of 0, so an empty buffer still maps one page.
    if (mappedBytes == 0)
        mappedBytes = page;

    // An anonymous private mapping reads as zeros; its pages are given memory on first write.
    void* memory = ::mmap (nullptr, mappedBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        throw std::bad_alloc();

    samples = static_cast<float*> (memory);
}

ZeroedSamples::~ZeroedSamples()
{
    ::munmap (samples, mappedBytes);
}

size_t ZeroedSamples::residentBytes() const
{
    const size_t page = pageSize();
    std::vector<unsigned char> pages (mappedBytes / page);
    if (::mincore (samples, mappedBytes, pages.data()) != 0)
        return 0;

    size_t resident = 0;
    // mincore reports residency in the lowest bit of each page's byte.
    for (auto flags : pages)
        resident += (flags & 1u) != 0 ? page : 0;
    return resident;
}
} // namespace VantrelDSP
