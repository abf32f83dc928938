// Fuzz entry of the automatic analysis. The bytes are a wave as a load leaves it in the store:
// a few bytes of test conditions (range, pulse, wavelength, spacing, front panel, launch and
// receive fibre, thresholds) and then the levels. Whatever the trace, the analysis stays inside
// its arrays, leaves every event on the trace in increasing position with finite values, never
// changes the stored levels, and gives the same table whether its engine is fresh or has
// analysed another trace before (the window keeps one engine for every file it opens).
// libFuzzer calls it; the replay test runs it over the kept inputs.

#include "AnalyseFuzzInput.h"
#include "analysis/AnalyseCurrentWave.h"
#include "analysis/CAnalyse.h"
#include "platform/MessageSink.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "AnalyseFuzz: %s\n", what);
        std::abort();
    }
}

void CheckTable(const otdr::WaveStore& store)
{
    const int w = store.m_nCurWave;
    const int count = store.m_nEventCount[w];
    Check(count <= otdr::MaxEvents, "more events than the table holds");
    for (int i = 0; i < count; ++i) {
        Check(store.m_nEventIndex[w][i] < otdr::TraceLength, "an event lies outside the trace");
        if (i > 0)
            Check(store.m_nEventIndex[w][i] >= store.m_nEventIndex[w][i - 1], "the events are out of order");
        Check(std::isfinite(store.m_fEventDistance[w][i]), "an event's distance is not a number");
        Check(std::isfinite(store.m_fEventLoss[w][i]), "an event's loss is not a number");
        Check(std::isfinite(store.m_fEventReflectance[w][i]), "an event's reflectance is not a number");
        Check(std::isfinite(store.m_fEventAttenuation[w][i]), "an event's attenuation is not a number");
        Check(std::isfinite(store.m_fEventTotalLoss[w][i]), "an event's total loss is not a number");
        Check(store.m_nEventType[w][i] <= otdr::End, "an event of no known type");
    }
}

bool SameTable(const otdr::WaveStore& a, const otdr::WaveStore& b)
{
    const int w = a.m_nCurWave;
    if (a.m_nEventCount[w] != b.m_nEventCount[w])
        return false;
    for (int i = 0; i < a.m_nEventCount[w]; ++i) {
        if (a.m_nEventIndex[w][i] != b.m_nEventIndex[w][i] || a.m_nEventType[w][i] != b.m_nEventType[w][i]
            || a.m_fEventLoss[w][i] != b.m_fEventLoss[w][i]
            || a.m_fEventReflectance[w][i] != b.m_fEventReflectance[w][i])
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The engine the window would keep: it has analysed the previous input.
    static const std::unique_ptr<otdr::CAnalyse> kept = otdr::CAnalyse::Create();

    auto store = std::make_unique<otdr::WaveStore>();
    otdr::TestHeader header;
    otdr::FileKind kind = otdr::SorFile;
    if (!otdr::fuzz::DecodeAnalyseInput(std::span<const std::uint8_t>(data, size), *store, header, kind))
        return 0;
    const auto levels = store->m_pSamples[store->m_nCurWave];
    auto again = std::make_unique<otdr::WaveStore>(*store);

    otdr::NullMessageSink sink;
    const auto fresh = otdr::CAnalyse::Create();
    otdr::AnalyseCurrentWave(*store, header, kind, *fresh, sink);
    CheckTable(*store);
    Check(store->m_pSamples[store->m_nCurWave] == levels, "the analysis changed the stored levels");

    otdr::AnalyseCurrentWave(*again, header, kind, *kept, sink);
    Check(SameTable(*store, *again), "an engine that analysed another trace before gives another table");
    return 0;
}
