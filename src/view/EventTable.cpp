#include "view/EventTable.h"

#include "store/WaveStore.h"
#include "view/LengthUnit.h"
#include "view/MarkCommands.h"
#include "view/ReflectanceText.h"
#include "view/TextFormat.h"
#include "view/TracePlot.h"
#include "view/ViewState.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace otdr {

namespace {

int CurrentWave(const WaveStore& store)
{
    return std::min<int>(store.m_nCurWave, MaxWaves - 1);
}

int EventCount(const WaveStore& store)
{
    return std::min<int>(store.m_nEventCount[CurrentWave(store)], MaxEvents);
}

// Rounded to 0.1 m away from zero, and through a whole number of steps so that a value that
// rounds to nothing prints as 0.0000 rather than -0.0000.
std::string EventDistanceText(double v)
{
    const double steps = v >= 0 ? std::trunc(v * 10000 + 0.5) : std::trunc(v * 10000 - 0.5);
    const auto whole = static_cast<std::int64_t>(std::clamp(steps, -1e15, 1e15));
    return StrPrintf("%.4f", static_cast<double>(whole) * 0.0001);
}

const char* EventTypeText(int type)
{
    switch (type) {
    case NonReflective:
        return "Non Reflect";
    case Gain:
        return "Up";
    case Splitter:
        return "Splitter";
    case End:
        return "End";
    default:
        return "Reflect";
    }
}

}  // namespace

std::array<std::string, EventTableColumns> EventTableTitles(int unit)
{
    std::string distance = "Distance(kft)";
    std::string attenuation = "Average Attenuation(dB/kft)";
    if (unit == Km) {
        distance = "Distance(km)";
        attenuation = "Average Attenuation(dB/km)";
    } else if (unit == Mi) {
        distance = "Distance(mi)";
        attenuation = "Average Attenuation(dB/mi)";
    }
    return {"No", "Type", distance, attenuation, "Attenuation(dB)", "Reflect Attenuatin(dB)", "Link Attenuation(dB)"};
}

bool ShowsEventLoss(double loss, bool lastEvent)
{
    return !lastEvent && loss <= 50 && loss > -20;
}

bool ShowsEventReflectance(double reflectance)
{
    return reflectance <= 100 && reflectance > -100 && reflectance != 0;
}

bool ShowsSectionAttenuation(double attenuation)
{
    return attenuation < 100;
}

std::vector<EventTableRow> BuildEventTableRows(const WaveStore& store)
{
    const int cw = CurrentWave(store);
    const int n = EventCount(store);
    const int unit = store.m_nLengthUnit;
    const auto& dist = store.m_fEventDistance[cw];
    const auto& sample = store.m_nEventIndex[cw];
    const auto& type = store.m_nEventType[cw];
    const auto& att = store.m_fEventAttenuation[cw];
    const auto& loss = store.m_fEventLoss[cw];
    const auto& refl = store.m_fEventReflectance[cw];
    const auto& cum = store.m_fEventTotalLoss[cw];

    const EventNumbering numbering = NumberEvents(store);
    const int first = numbering.m_nFirst;
    const int last = numbering.m_nLast;
    // Link loss counts from just before the event numbered 0.
    double offset = 0;
    if (first < 0 && -first < n)
        offset = static_cast<double>(cum[-first]) - loss[-first];

    std::vector<EventTableRow> rows;
    rows.reserve(n > 1 ? 2 * n - 1 : n);
    for (int k = 0; k < n; ++k) {
        EventTableRow& row = rows.emplace_back();
        auto& cell = row.m_strCells;
        const bool numbered = k + first >= 0 && k < last;
        if (numbered)
            cell[0] = StrPrintf(" %d ", k + first);
        if (k == 0 && (dist[0] == 0 || sample[0] == 0))
            cell[1] = "Start";
        else if (k == n - 1)
            cell[1] = "End";
        else
            cell[1] = EventTypeText(type[k]);
        cell[2] = EventDistanceText(KmToUnit(static_cast<double>(dist[k]) - store.m_dLaunchFiberKm, unit));
        if (ShowsEventLoss(loss[k], k == n - 1))
            cell[4] = StrPrintf("%.3f", static_cast<double>(loss[k]));
        else
            cell[4] = "------";
        const ReflectancePeak peak{store.m_pSamples[cw],
                                   sample[k],
                                   store.m_nPulseWidth,
                                   store.m_dSampleSpacing,
                                   type[k] != NonReflective && type[k] != Gain};
        if (std::optional<std::string> qualified = QualifiedReflectanceText(peak, refl[k]))
            cell[5] = std::move(*qualified);
        else if (ShowsEventReflectance(refl[k]))
            cell[5] = StrPrintf("%.3f", static_cast<double>(refl[k]));
        else
            cell[5] = "------";
        if (numbered)
            cell[6] = StrPrintf("%.3f", cum[k] - offset);

        if (k == n - 1)
            break;
        EventTableRow& section = rows.emplace_back();
        section.m_bSection = true;
        auto& sc = section.m_strCells;
        sc[1] = "Section";
        const double len = static_cast<double>(dist[k + 1]) - dist[k];
        sc[2] = StrPrintf("%.4f", KmToUnit(len, unit));
        const double a = att[k + 1];
        sc[3] = ShowsSectionAttenuation(a) ? StrPrintf("%.3f", DbPerKmToUnit(a, unit)) : std::string("------");
        // The section loss is the attenuation in 0.001 dB/km times the length in 0.1 m steps.
        const double sectionLoss = std::trunc(a * 1000 + 0.5) * (std::trunc(len * 10000 + 0.5) * 0.0001) * 0.001;
        sc[4] = StrPrintf("%.3f", sectionLoss);
        if (k + first >= 0 && k + 1 < last)
            sc[6] = StrPrintf("%.3f", cum[k] - offset + sectionLoss);
    }
    return rows;
}

void PlaceMarksAfterFill(ViewState& view, const WaveStore& store)
{
    const int n = EventCount(store);
    if (n == 0)
        return;
    const auto& sample = store.m_nEventIndex[CurrentWave(store)];
    PlaceMarksAt(view, store, sample[0], n > 1 ? sample[n - 1] : -1);
    view.m_bShowEventMarks = true;
}

std::vector<EventTableRow> FillEventTable(ViewState& view, const WaveStore& store)
{
    std::vector<EventTableRow> rows = BuildEventTableRows(store);
    PlaceMarksAfterFill(view, store);
    return rows;
}

bool ClickEventRow(ViewState& view, const WaveStore& store, int row)
{
    const int n = EventCount(store);
    if (row < 0 || row >= 2 * n - 1)
        return false;
    view.m_nSelectedRow = row;
    const auto& sample = store.m_nEventIndex[CurrentWave(store)];
    if (row % 2 == 0)
        PlaceMarksAt(view, store, sample[row / 2], -1);
    else
        PlaceMarksAt(view, store, sample[(row - 1) / 2], sample[(row + 1) / 2]);
    return true;
}

}  // namespace otdr
