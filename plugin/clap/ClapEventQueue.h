#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

/** A bounded lock-free queue for small trivially copyable items, safe for any number of
    producer and consumer threads (sequence-numbered slots).

    The adapter uses it to hand parameter gestures and value changes from whichever thread
    the processor reports them on (message thread for the editor, audio thread for MIDI
    learn) to the thread that talks to the host (audio thread in process, any thread in
    flush). Neither push nor pop allocates or locks; a full queue drops the new item.
*/
template <typename Item, size_t Capacity>
class ClapEventQueue
{
    static_assert (Capacity >= 2 && (Capacity & (Capacity - 1)) == 0, "Capacity must be a power of two");

public:
    ClapEventQueue() noexcept
    {
        for (size_t i = 0; i < Capacity; ++i)
            slots[i].sequence.store (i, std::memory_order_relaxed);
    }

    /** Any thread. Returns false (and drops the item) when the queue is full. */
    bool push (const Item& item) noexcept
    {
        auto pos = writePos.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& slot = slots[pos & mask];
            const auto seq = slot.sequence.load (std::memory_order_acquire);
            const auto diff = static_cast<std::ptrdiff_t> (seq) - static_cast<std::ptrdiff_t> (pos);

            if (diff == 0)
            {
                if (writePos.compare_exchange_weak (pos, pos + 1, std::memory_order_relaxed))
                {
                    slot.item = item;
                    slot.sequence.store (pos + 1, std::memory_order_release);
                    return true;
                }
            }
            else if (diff < 0)
            {
                return false;
            }
            else
            {
                pos = writePos.load (std::memory_order_relaxed);
            }
        }
    }

    /** Any thread. Returns false when the queue is empty. */
    bool pop (Item& out) noexcept
    {
        auto pos = readPos.load (std::memory_order_relaxed);

        for (;;)
        {
            auto& slot = slots[pos & mask];
            const auto seq = slot.sequence.load (std::memory_order_acquire);
            const auto diff = static_cast<std::ptrdiff_t> (seq) - static_cast<std::ptrdiff_t> (pos + 1);

            if (diff == 0)
            {
                if (readPos.compare_exchange_weak (pos, pos + 1, std::memory_order_relaxed))
                {
                    out = slot.item;
                    slot.sequence.store (pos + Capacity, std::memory_order_release);
                    return true;
                }
            }
            else if (diff < 0)
            {
                return false;
            }
            else
            {
                pos = readPos.load (std::memory_order_relaxed);
            }
        }
    }

    /** Any thread; a snapshot that may be stale by the time it is read. */
    bool isEmpty() const noexcept
    {
        return readPos.load (std::memory_order_acquire) == writePos.load (std::memory_order_acquire);
    }

private:
    static constexpr size_t mask = Capacity - 1;

    struct Slot
    {
        std::atomic<size_t> sequence { 0 };
        Item item {};
    };

    std::array<Slot, Capacity> slots;
    alignas (64) std::atomic<size_t> writePos { 0 }; // producers
    alignas (64) std::atomic<size_t> readPos { 0 };  // consumers
};
