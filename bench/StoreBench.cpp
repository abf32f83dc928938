#include "store/TestHeader.h"
#include "store/Units.h"
#include "store/WaveStore.h"

#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The event-table fill converts every event distance; this is its inner cost.
void BM_KmToTimeAndBack(benchmark::State& state)
{
    double km = 0;
    for (auto _ : state) {
        km += 0.001;
        const auto t = otdr::KmToTime(km, 1.4682);
        benchmark::DoNotOptimize(otdr::TimeToKm(t, 146820));
    }
}

BENCHMARK(BM_KmToTimeAndBack);

void BM_TestHeaderRoundTrip(benchmark::State& state)
{
    otdr::TestHeader h;
    h.m_nWaveCount = 4;
    for (auto _ : state) {
        const auto bytes = h.ToBytes();
        benchmark::DoNotOptimize(otdr::TestHeader::FromBytes(bytes));
    }
}

BENCHMARK(BM_TestHeaderRoundTrip);

void BM_ResetWaveStore(benchmark::State& state)
{
    auto store = std::make_unique<otdr::WaveStore>();
    otdr::MarkSamples marks{};
    for (auto _ : state) {
        otdr::ResetWaveStore(*store, marks);
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_ResetWaveStore);

}  // namespace
