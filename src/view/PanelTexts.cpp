/*
 * Turns the settings and the current wave's records in the store into the strings shown in the
 * side panels. FillTestConditionPanel is the entry point; it gets the range text from RangeText
 * and the names of modes, fibre types and units from small lookup functions. It also writes to the
 * store, replacing table indexes that are out of range, so later readers see the index that was
 * displayed.
 */
#include "view/PanelTexts.h"

#include "platform/LocalTime.h"
#include "store/Tables.h"
#include "store/WaveStore.h"
#include "view/LengthUnit.h"
#include "view/TextFormat.h"

#include <algorithm>
#include <cmath>

namespace otdr {

namespace {

constexpr int FallbackIndex = 6;

// The range labels are printed from 32-bit table entries, so 1.64 kft reads 1639 ft.
double Entry(const std::array<double, RangeCount>& table, int index)
{
    return static_cast<double>(static_cast<float>(table[static_cast<std::size_t>(index)]));
}

const char* ModeText(int mode)
{
    if (mode == 0)
        return "Auto-Test";
    if (mode == 1)
        return "Real-Time Test";
    return "Average-Test";
}

const char* FiberTypeText(int type)
{
    switch (type) {
    case 651:
        return "Multimode";
    case 652:
        return "Singlemode";
    case 653:
        return "DS";
    case 655:
        return "Non-Zero DS";
    default:
        return "";
    }
}

const char* ResolutionText(int mode)
{
    if (mode == 1)
        return "High Resolution";
    if (mode == 2)
        return "Fast Test";
    return "Standard";
}

// Any unit other than Kft and Mi counts as kilometres, the same fallback as in RangeText, so the
// unit name and the range text agree.
const char* UnitName(int unit)
{
    if (unit == Kft)
        return "kft";
    if (unit == Mi)
        return "mi";
    return "km";
}

}  // namespace

// The number of decimals is chosen by table index, not by value, so a change to the range tables
// needs these branches checked as well. The function leaves the store alone and only reports a
// replaced index; replacedIndex may be null, and otherwise is set in both cases.
std::string RangeText(int unit, int e, bool* replacedIndex)
{
    const bool replaced = e < 0 || e >= RangeCount;
    if (replacedIndex != nullptr)
        *replacedIndex = replaced;
    if (unit == Kft) {
        if (replaced)
            return StrPrintf("%.0f kft", Entry(RangeKft, FallbackIndex));
        // The cast cuts instead of rounding: 1.64 as a 32-bit float is slightly less than 1.64, so
        // times 1000 it falls just short of 1640 and prints as 1639.
        if (e <= 1)
            return StrPrintf("%d ft", static_cast<int>(Entry(RangeKft, e) * 1000));
        if (e <= 3)
            return StrPrintf("%.1f kft", Entry(RangeKft, e));
        return StrPrintf("%.0f kft", Entry(RangeKft, e));
    }
    if (unit == Mi) {
        // A replaced index prints entry 6 with two decimals, whereas a stored index of 6 reaches
        // the one-decimal branch below.
        if (replaced)
            return StrPrintf("%.2f mi", Entry(RangeMi, FallbackIndex));
        if (e == 3)
            return StrPrintf("%.3f mi", Entry(RangeMi, e));
        if (e <= 5)
            return StrPrintf("%.2f mi", Entry(RangeMi, e));
        if (e <= 8)
            return StrPrintf("%.1f mi", Entry(RangeMi, e));
        return StrPrintf("%.0f mi", Entry(RangeMi, e));
    }
    if (replaced)
        return StrPrintf("%.0f km", Entry(RangeKm, FallbackIndex));
    if (e == 0)
        return StrPrintf("%d m", static_cast<int>(Entry(RangeKm, 0) * 1000));
    if (e <= 2)
        return StrPrintf("%.1f km", Entry(RangeKm, e));
    return StrPrintf("%.0f km", Entry(RangeKm, e));
}

PanelTexts FillTestConditionPanel(WaveStore& store)
{
    PanelTexts p;
    // Corrected before wi is read, because wi indexes both the wavelength table and the group
    // indexes below.
    if (store.m_nCurWavelengthIndex > WavelengthCount - 1)
        store.m_nCurWavelengthIndex = FallbackIndex;
    const int wi = store.m_nCurWavelengthIndex;
    p.m_strWave = StrPrintf("%d nm", WavelengthNm[static_cast<std::size_t>(wi)]);
    p.m_strMode = ModeText(store.m_nTestMode);

    bool replaced = false;
    p.m_strRange = RangeText(store.m_nLengthUnit, store.m_nRangeIndex, &replaced);
    if (replaced)
        store.m_nRangeIndex = FallbackIndex;

    // Modes 0 and 2 each have their own averaging time in the store. Any other mode, such as
    // real-time, shows dashes.
    if (store.m_nTestMode == 0)
        p.m_strAverageTime = StrPrintf("%d", store.m_nAutoAverageTime);
    else if (store.m_nTestMode == 2)
        p.m_strAverageTime = StrPrintf("%d", store.m_nAverageTime);
    else
        p.m_strAverageTime = "----";
    p.m_strPulse = StrPrintf("%d ns", store.m_nPulseWidth);
    p.m_strIor = StrPrintf("%.5f", static_cast<double>(store.m_fGroupIndex[static_cast<std::size_t>(wi)]));
    p.m_strHelix = StrPrintf("%.5f", 1.0);
    // Left open: the unit shown is the trace's own, so that it names the unit of the table.
    p.m_strLengthUnit = UnitName(store.m_nLengthUnit);
    p.m_strResolutionMode = ResolutionText(store.m_nResolutionMode);

    // A wave number past the last slot reads the last slot. Unlike the two indexes above, the
    // store's own value is not changed.
    const int cw = std::min<int>(store.m_nCurWave, MaxWaves - 1);
    p.m_strCableNo = store.m_strCableId[cw];
    p.m_strFiberNo = store.m_strFiberId[cw];
    p.m_strFiberType = FiberTypeText(store.m_nFiberType[cw]);
    p.m_strOperator = store.m_strOperator[cw];

    // Without a file name both file texts stay empty, even if a test time is stored. A time that
    // cannot be converted leaves only the date empty.
    if (!store.m_strFileName[cw].empty()) {
        p.m_strFileName = store.m_strFileName[cw];
        if (const auto t = ToLocalTime(store.m_tTestTime[cw]))
            p.m_strFileDate =
                StrPrintf("%4d.%02d.%02d  %02d:%02d:%02d", t->year, t->month, t->day, t->hour, t->minute, t->second);
    }
    return p;
}

}  // namespace otdr
