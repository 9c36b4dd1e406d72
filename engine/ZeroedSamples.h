#pragma once

#include <cstddef>

namespace VantrelDSP
{
/**
    A fixed block of float samples that the system hands out already zeroed.

    The memory is mapped from the system, not taken from the heap, so the block starts as all
    zeros without being cleared, and its pages cost no resident memory until they are first
    written. A heap block of this size would be cleared by the allocator (or by its owner) as soon
    as the allocator reuses memory freed before.

    Threads: construction and destruction on one thread; the samples are plain memory that the
    owner shares as it sees fit.
*/
class ZeroedSamples
{
public:
    /** Maps `count` zeroed samples; throws std::bad_alloc when the system refuses. */
    explicit ZeroedSamples (size_t count);
    ~ZeroedSamples();

    float* data() noexcept { return samples; }
    const float* data() const noexcept { return samples; }
    size_t size() const noexcept { return count; }

    /** Bytes of the block that are resident in memory now (whole pages): a diagnostic. */
    size_t residentBytes() const;

    ZeroedSamples (const ZeroedSamples&) = delete;
    ZeroedSamples& operator= (const ZeroedSamples&) = delete;

private:
    float* samples = nullptr;
    size_t count = 0;
    size_t mappedBytes = 0;
};
} // namespace VantrelDSP
