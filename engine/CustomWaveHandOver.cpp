#include "engine/CustomWaveHandOver.h"

namespace VantrelOrbel
{
CustomWaveHandOver::CustomWaveHandOver() = default;

void CustomWaveHandOver::publish (const CustomWaveTable& table)
{
    const std::lock_guard<std::mutex> lock (writerMutex);

    slots[back] = table;
    latest = table;

    // Release: the table written above is visible to the reader that takes this slot.
    const unsigned previous = middle.exchange (back | kFreshBit, std::memory_order_acq_rel);
    back = previous & kIndexMask;
}

CustomWaveTable CustomWaveHandOver::getLatest() const
{
    const std::lock_guard<std::mutex> lock (writerMutex);
    return latest;
}

// Audio thread.
const CustomWaveTable* CustomWaveHandOver::takeNewest() noexcept
{
    if ((middle.load (std::memory_order_relaxed) & kFreshBit) == 0)
        return nullptr;

    // Acquire: the writer's table in the slot taken here is complete.
    const unsigned previous = middle.exchange (front, std::memory_order_acq_rel);
    front = previous & kIndexMask;
    return &slots[front];
}

} // namespace VantrelOrbel
