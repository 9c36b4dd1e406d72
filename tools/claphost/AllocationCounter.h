#pragma once

/** Counts heap allocations made on the calling thread while counting is switched on there.

    The host replaces malloc, calloc and realloc with versions that forward to the C library and
    count; the plug-in module, loaded later, binds to them too. Used to check that processing a
    block allocates nothing. */
namespace AllocationCounter
{
/** False in sanitizer builds and under valgrind, whose own allocators must not be bypassed
    (or replace these functions): nothing is counted then. */
bool isAvailable() noexcept;

/** Starts counting on this thread (resets its count). */
void begin() noexcept;

/** Stops counting on this thread and returns the allocations made since begin(). */
long end() noexcept;
} // namespace AllocationCounter
