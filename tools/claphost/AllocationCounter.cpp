/*
 * Interposes the C allocation functions and counts calls per thread, between begin and end on that
 * thread. Each replacement forwards to the glibc function behind it, so free needs no replacement:
 * the memory still comes from the same allocator.
 */
#include "AllocationCounter.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define ZAPLING_COUNT_ALLOCATIONS 0
#else
 #define ZAPLING_COUNT_ALLOCATIONS 1
#endif

namespace
{
// plain thread-local PODs: touching them never allocates
__thread bool counting = false;
__thread long allocations = 0;
} // namespace

#if ZAPLING_COUNT_ALLOCATIONS
extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
}

namespace
{
inline void count() noexcept
{
    // Threads that haven't called begin have their own false flag and are passed through
    // uncounted.
    if (counting)
        ++allocations;
}
} // namespace

extern "C"
{
__attribute__ ((visibility ("default"))) void* malloc (size_t size)
{
    count();
    return __libc_malloc (size);
}

__attribute__ ((visibility ("default"))) void* calloc (size_t count_, size_t size)
{
    count();
    return __libc_calloc (count_, size);
}

__attribute__ ((visibility ("default"))) void* realloc (void* pointer, size_t size)
{
    count();
    return __libc_realloc (pointer, size);
}
}
#endif

bool AllocationCounter::isAvailable() noexcept
{
    // under valgrind its own allocator replaces these functions
    const char* preload = std::getenv ("LD_PRELOAD");
    const bool underValgrind = preload != nullptr && std::strstr (preload, "vgpreload") != nullptr;
    // Callers must ask this before trusting a count of zero, which is also what an inactive
    // counter returns.
    return ZAPLING_COUNT_ALLOCATIONS != 0 && ! underValgrind;
}

void AllocationCounter::begin() noexcept
{
    allocations = 0;
    counting = true;
}

long AllocationCounter::end() noexcept
{
    counting = false;
    return allocations;
}
