// One full repaint of the trace plot, as the main window does it for every view command.
#include "platform/MessageSink.h"
#include "platform/qt/FileSurfaces.h"
#include "store/WaveStore.h"
#include "view/EventTable.h"
#include "view/ReadoutValues.h"
#include "view/TracePlot.h"
#include "view/ViewCommands.h"
#include "view/ViewState.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <memory>

namespace {

using namespace otdr;

// A 30 km fibre at 2 m per sample: backscatter falling 0.2 dB/km with a little noise, a
// reflection every 6 km, then the noise floor. Each wave a little lower than the one before.
void FillFibre(WaveStore& store, int wave)
{
    std::uint32_t seed = 12345u + static_cast<std::uint32_t>(wave) * 977u;
    auto noise = [&seed](int amplitude) {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int>(seed >> 16) % (2 * amplitude + 1) - amplitude;
    };
    const int end = 15000;
    for (int k = 0; k < TraceLength; ++k) {
        int level = 0;
        if (k < end) {
            level = 42000 - wave * 1500 - k * 2 * 200 / 1000 + noise(40);
            if (k % 3000 < 6)
                level += 12000;
        } else {
            level = 3000 + noise(900);
        }
        store.m_pSamples[wave][k] = static_cast<std::uint16_t>(level);
    }
    for (int i = 0; i < 6; ++i) {
        const int sample = i * 3000;
        store.m_nEventIndex[wave][i] = static_cast<std::uint16_t>(sample);
        store.m_fEventDistance[wave][i] = static_cast<float>(sample * 2.0 / 1000);
        store.m_fEventTotalLoss[wave][i] = 0.6f * static_cast<float>(i);
    }
    store.m_nEventCount[wave] = 6;
}

void BM_FullPaintOfFourWaves(benchmark::State& state)
{
    auto store = std::make_unique<WaveStore>();
    auto view = std::make_unique<ViewState>();
    ResetWaveStore(*store, view->m_nMarkSample);
    store->m_nWaveCount = 4;
    store->m_dSampleSpacing = 2.0;
    for (int w = 0; w < MaxWaves; ++w)
        FillFibre(*store, w);

    // The main window at 1214 × 750 with a trace open, as after opening a file.
    ResizePlot(*view, 1214, 750, TraceLength);
    view->m_bTraceOpen = true;
    InitView(*view, *store);
    FillEventTable(*view, *store);

    auto image = OpenImageSurface(1214, 750);
    if (!image) {
        state.SkipWithError("no image");
        return;
    }
    Surface& plot =
        image->Region(Rect{PlotLeft, PlotTop, PlotLeft + view->m_nPlotWidth, PlotTop + view->m_nPlotHeight});
    ReadoutValues readouts;
    NullMessageSink sink;
    for (auto _ : state)
        DrawTracePlot(plot, *store, *view, readouts, sink);
    state.counters["samples_per_paint"] = 4.0 * TraceLength;
}

BENCHMARK(BM_FullPaintOfFourWaves)->Unit(benchmark::kMillisecond);

}  // namespace
