#include "AllocationCounter.h"

#include <cstddef>

extern "C"
{
void* __libc_malloc (size_t);
void* __libc_calloc (size_t, size_t);
void* __libc_realloc (void*, size_t);
}

namespace
{
// plain thread-local PODs: touching them never allocates
__thread bool counting = false;
__thread long allocations = 0;

inline void count() noexcept
{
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
