// The delay's cost on the processor's start-up road: a delay constructed and given its first
// clear, as the processor's constructor does. Reports the bytes of its 3 MB line that became
// resident ("residentKB"): memory the system hands out zeroed costs nothing until it is written.

#include "engine/Delay.h"
#include "tests/WaitGuard.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
void BM_DelayCreateAndFirstClear (benchmark::State& state)
{
    double residentBytes = 0.0;
    for (auto _ : state)
    {
        auto delay = std::make_unique<VantrelDSP::Delay>();
        delay->clearFeedbackLoop();
        zapling::test::waitUntil ([&] { return delay->isCleared(); }, std::chrono::seconds (10));

        state.PauseTiming();
        residentBytes = (double) delay->getResidentLineBytes();
        delay.reset();
        state.ResumeTiming();
    }
    state.counters["residentKB"] = residentBytes / 1024.0;
}
} // namespace

BENCHMARK (BM_DelayCreateAndFirstClear)->Unit (benchmark::kMicrosecond);
