#include "analysis/MeasureAddedEvent.h"

#include "analysis/AnalyseCurrentWave.h"
#include "analysis/CAnalyse.h"
#include "analysis/Index.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace otdr {

using namespace analysis;

namespace {

// The event table of one wave, kept aside while the measurement writes over it.
struct SavedTable
{
    std::uint16_t m_nCount = 0;
    std::array<std::uint16_t, MaxEvents> m_nIndex{};
    std::array<std::uint16_t, MaxEvents> m_nType{};
    std::array<float, MaxEvents> m_fDistance{};
    std::array<float, MaxEvents> m_fAttenuation{};
    std::array<float, MaxEvents> m_fLoss{};
    std::array<float, MaxEvents> m_fReflectance{};
    std::array<float, MaxEvents> m_fTotalLoss{};
    std::array<std::array<std::int32_t, 5>, MaxEvents> m_nMarker{};
};

void Save(const WaveStore& store, std::size_t w, SavedTable& t)
{
    t.m_nCount = store.m_nEventCount[w];
    t.m_nIndex = store.m_nEventIndex[w];
    t.m_nType = store.m_nEventType[w];
    t.m_fDistance = store.m_fEventDistance[w];
    t.m_fAttenuation = store.m_fEventAttenuation[w];
    t.m_fLoss = store.m_fEventLoss[w];
    t.m_fReflectance = store.m_fEventReflectance[w];
    t.m_fTotalLoss = store.m_fEventTotalLoss[w];
    t.m_nMarker = store.m_nEventMarker[w];
}

void Restore(WaveStore& store, std::size_t w, const SavedTable& t)
{
    store.m_nEventCount[w] = t.m_nCount;
    store.m_nEventIndex[w] = t.m_nIndex;
    store.m_nEventType[w] = t.m_nType;
    store.m_fEventDistance[w] = t.m_fDistance;
    store.m_fEventAttenuation[w] = t.m_fAttenuation;
    store.m_fEventLoss[w] = t.m_fLoss;
    store.m_fEventReflectance[w] = t.m_fReflectance;
    store.m_fEventTotalLoss[w] = t.m_fTotalLoss;
    store.m_nEventMarker[w] = t.m_nMarker;
}

}  // namespace

int MeasureAddedEvent(
    WaveStore& store, const TestHeader& header, FileKind kind, CAnalyse& analyse, int sample, MeasuredEventRow& row)
{
    if (store.m_nCurWave >= MaxWaves)
        store.m_nCurWave = 0;
    const int w = store.m_nCurWave;
    const auto wi = Ix(w);
    sample = std::clamp(sample, 0, TraceLength - 1);

    // The wave as the analysis takes it.
    const AnalysisInput in = PrepareAnalysis(store, header, kind, analyse);
    const int skip = in.m_nSkip;
    const std::uint16_t* levels = in.m_pLevels;

    analyse.m_EventList.Clear();
    analyse.ScanTrace();
    if (in.m_bStandard) {
        analyse.PrepareTrace(levels);
        analyse.CutAtFibreEnd(levels, in.m_fEndThreshold);
        analyse.MergeScanResults();
    } else {
        analyse.CutAtFibreEnd(levels, in.m_fEndThreshold);
    }

    // The user's events are all kept: no event of this list is dropped as weak.
    analyse.m_bAutoAnalysis = 0;
    const int h = std::clamp(sample - skip, 0, TraceLength - 1);
    const int n = std::min<int>(store.m_nEventCount[wi], MaxEvents);
    auto& list = analyse.m_EventList;
    list.Clear();
    bool placed = false;
    auto append = [&](int position, bool reflective) {
        list.PushBack({.position = position, .reflective = reflective});
    };
    for (int i = 0; i < n; ++i) {
        const int p = std::clamp(store.m_nEventIndex[wi][Ix(i)] - skip, 0, TraceLength - 1);
        if (!placed && p > h) {
            append(h, analyse.IsReflectiveAt(h));
            placed = true;
        }
        // A full list keeps room for the new point.
        if (list.Size() < EventList::Capacity - 1 || placed)
            append(p, store.m_nEventType[wi][Ix(i)] == Reflective);
    }
    if (!placed)
        append(h, analyse.IsReflectiveAt(h));

    const int result = PlaceLaunchAndReceive(analyse, in.m_nLaunch, in.m_nReceive);

    SavedTable saved;
    Save(store, wi, saved);
    MeasureEventList(store, analyse, in);
    if (skip > 0)
        MoveEventsFromFrontPanel(store, w, skip, (skip - in.m_dFrontPanel) * in.m_dSpacing / 1000);

    row = MeasuredEventRow{};
    row.m_nType = analyse.IsReflectiveAt(h) ? Reflective : NonReflective;
    row.m_fDistance = static_cast<float>(SampleToKm(store, sample));
    for (int i = 0; i < std::min<int>(store.m_nEventCount[wi], MaxEvents); ++i) {
        if (store.m_nEventIndex[wi][Ix(i)] != sample)
            continue;
        row.m_nType = std::min<int>(store.m_nEventType[wi][Ix(i)], Reflective);
        row.m_fAttenuation = store.m_fEventAttenuation[wi][Ix(i)];
        row.m_fLoss = store.m_fEventLoss[wi][Ix(i)];
        row.m_fReflectance = store.m_fEventReflectance[wi][Ix(i)];
        row.m_fTotalLoss = store.m_fEventTotalLoss[wi][Ix(i)];
        break;
    }
    Restore(store, wi, saved);
    return result;
}

}  // namespace otdr
