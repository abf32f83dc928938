#include "store/WaveStore.h"

#include "store/Units.h"

#include <algorithm>
#include <cmath>

namespace otdr {

namespace {

constexpr std::uint32_t LastSample = TraceLength - 1;

int WaveCountOf(const TestHeader& header)
{
    // The store holds four waves; a header never makes it address a fifth.
    return std::min<int>(header.m_nWaveCount, MaxWaves);
}

std::uint16_t WavelengthIndexFromLoad(std::uint16_t index)
{
    return index > WavelengthCount - 1 ? 1 : index;
}

// Step shared by both loads: wave count and wavelength indexes from the header.
void ApplyWaveList(WaveStore& store, const TestHeader& header)
{
    const int count = WaveCountOf(header);
    store.m_nCurWavelengthIndex = WavelengthIndexFromLoad(header.m_nWavelengthIndex[0]);
    for (int i = 0; i < count; ++i)
        store.m_nWaveWavelengthIndex[i] =
            static_cast<std::int16_t>(WavelengthIndexFromLoad(header.m_nWavelengthIndex[i]));
    store.m_nWaveCount = static_cast<std::uint16_t>(count);
}

// Step shared by both loads: each wave's group index goes to the slot of its wavelength.
void ApplyGroupIndexes(WaveStore& store, const TestHeader& header)
{
    const int count = WaveCountOf(header);
    for (int i = 0; i < count; ++i) {
        double n = header.m_nGroupIndex[i] * 0.00001;
        if (n < 1.0 || n > 2.0)
            n = DefaultGroupIndex;
        store.m_fGroupIndex[store.m_nWaveWavelengthIndex[i]] = static_cast<float>(n);
    }
}

std::uint16_t Low16(std::uint32_t v)
{
    return static_cast<std::uint16_t>(v & 0xFFFFu);
}

std::uint32_t LastEventSampleOfWave0(const WaveStore& store, std::uint32_t fallback)
{
    const int count = std::min<int>(store.m_nEventCount[0], MaxEvents);
    return count > 0 ? store.m_nEventIndex[0][count - 1] : fallback;
}

}  // namespace

WaveStore::WaveStore()
{
    m_fGroupIndex.fill(1.46f);
    m_fGroupIndex[6] = 1.468f;
    m_strDataFlag.fill("BC");
    m_nFiberType.fill(652);
    m_dSampleSpacing = SampleSpacingFromRange(*this);
}

double SampleSpacingFromRange(const WaveStore& store)
{
    const int x = std::min<int>(store.m_nCurWavelengthIndex, WavelengthCount - 1);
    return SampleSpacingFromRange(store.m_nRangeIndex, store.m_fGroupIndex[x]);
}

void ResetWaveStore(WaveStore& store, MarkSamples& marks)
{
    for (auto& samples : store.m_pSamples)
        samples.fill(0);
    store.m_nPointCount = TraceLength;
    store.m_nResolutionMode = 0;
    store.m_dSampleSpacing = SampleSpacingFromRange(store);
    for (int w = 0; w < MaxWaves; ++w) {
        for (auto* text : {&store.m_strCableId,
                           &store.m_strFiberId,
                           &store.m_strOrigLocation,
                           &store.m_strTermLocation,
                           &store.m_strCableCode,
                           &store.m_strOperator,
                           &store.m_strMask,
                           &store.m_strUser,
                           &store.m_strDeviceName,
                           &store.m_strComment,
                           &store.m_strFileName,
                           &store.m_strFolder,
                           &store.m_strFileDate})
            (*text)[w].clear();
        store.m_strDataFlag[w] = "BC";
        store.m_nFiberType[w] = 652;
        store.m_nLaunchFiberTime[w] = 0;
        store.m_nLaunchFiberDist[w] = 0;
        store.m_dFrontPanelSample[w] = 0;
        store.m_dBackscatter[w] = 0;
    }
    marks = {1600, 6400};
}

double DefaultBackscatter(int wavelengthIndex)
{
    return wavelengthIndex == 1 ? 81.7 : 80.3;
}

double BackscatterOf(const WaveStore& store, int w)
{
    const auto wi = std::min<std::size_t>(static_cast<std::size_t>(std::max(w, 0)), MaxWaves - 1);
    if (store.m_dBackscatter[wi] > 0)
        return store.m_dBackscatter[wi];
    return DefaultBackscatter(store.m_nWaveWavelengthIndex[wi]);
}

double CurrentBackscatter(const WaveStore& store)
{
    const double b = store.m_dBackscatter[std::min<std::size_t>(store.m_nCurWave, MaxWaves - 1)];
    return b > 0 ? b : DefaultBackscatter(store.m_nCurWavelengthIndex);
}

double FrontPanelSample(const WaveStore& store)
{
    const double fp = store.m_dFrontPanelSample[std::min<std::size_t>(store.m_nCurWave, MaxWaves - 1)];
    return std::isfinite(fp) ? fp : 0.0;
}

double SampleToKm(const WaveStore& store, double k)
{
    return (k - FrontPanelSample(store)) * store.m_dSampleSpacing / 1000;
}

double KmToSample(const WaveStore& store, double km)
{
    return store.m_dSampleSpacing > 0 ? FrontPanelSample(store) + km * 1000 / store.m_dSampleSpacing
                                      : FrontPanelSample(store);
}

namespace {

double GroupIndexOfWave(const WaveStore& store, int w)
{
    const int x = std::clamp<int>(store.m_nWaveWavelengthIndex[static_cast<std::size_t>(w)], 0, WavelengthCount - 1);
    const double n = store.m_fGroupIndex[static_cast<std::size_t>(x)];
    return n < 1.2 || n > 1.8 ? DefaultGroupIndex : n;
}

}  // namespace

void SetLaunchFiberKm(WaveStore& store, int w, double km)
{
    w = std::clamp(w, 0, MaxWaves - 1);
    const auto wi = static_cast<std::size_t>(w);
    store.m_nLaunchFiberTime[wi] = KmToTime(km, GroupIndexOfWave(store, w));
    store.m_nLaunchFiberDist[wi] = static_cast<std::int32_t>(std::trunc(km * 10000));
    if (w == store.m_nCurWave)
        store.m_dLaunchFiberKm = km;
}

void SetReceiveFiberKm(WaveStore& store, int w, double km)
{
    w = std::clamp(w, 0, MaxWaves - 1);
    const auto wi = static_cast<std::size_t>(w);
    store.m_nReceiveFiberTime[wi] = KmToTime(km, GroupIndexOfWave(store, w));
    store.m_nReceiveFiberDist[wi] = static_cast<std::int32_t>(std::trunc(km * 10000));
    if (w == store.m_nCurWave)
        store.m_dReceiveFiberKm = km;
}

void ClearEventTable(WaveStore& store, int w)
{
    const auto i = static_cast<std::size_t>(std::clamp(w, 0, MaxWaves - 1));
    store.m_nEventCount[i] = 0;
    store.m_nEventIndex[i].fill(0);
    store.m_nEventType[i].fill(0);
    store.m_fEventDistance[i].fill(0);
    store.m_fEventAttenuation[i].fill(0);
    store.m_fEventLoss[i].fill(0);
    store.m_fEventReflectance[i].fill(0);
    store.m_fEventTotalLoss[i].fill(0);
}

void ClearEventTables(WaveStore& store)
{
    for (int w = 0; w < MaxWaves; ++w) {
        ClearEventTable(store, w);
        store.m_nEventMarker[w].fill({});
    }
    store.m_bHasEvents = 0;
}

void ApplyTestHeader(WaveStore& store, const TestHeader& header, MarkSamples& marks)
{
    store.m_nTestMode = std::min<std::uint16_t>(header.m_nTestMode, 2);
    store.m_nCurWave = 0;
    store.m_nReadoutMode = 0;

    const double n0 = header.m_nGroupIndex[0] * 0.00001;
    store.m_dLaunchFiberKm = FiberLengthKm(store.m_nLaunchFiberTime[0], n0);
    store.m_dReceiveFiberKm = FiberLengthKm(store.m_nReceiveFiberTime[0], n0);

    ApplyWaveList(store, header);

    store.m_nRangeIndex = header.m_nRangeIndex > 9 ? 5 : header.m_nRangeIndex;

    store.m_nResolutionMode = header.m_nResolutionMode > 2 ? 0 : header.m_nResolutionMode;
    store.m_nAverageTime = (header.m_nAverageTime == 0 || header.m_nAverageTime > 3000) ? 10 : header.m_nAverageTime;
    store.m_nAutoAverageTime =
        (header.m_nAutoAverageTime == 0 || header.m_nAutoAverageTime > 100) ? 5 : header.m_nAutoAverageTime;

    unsigned pulse = header.m_nPulse;
    if (header.m_nPulseIsNs == 0)
        pulse = static_cast<unsigned>(PulseWidthNs[header.m_nPulse > 15 ? 7 : header.m_nPulse]);
    store.m_nPulseWidth = static_cast<std::uint16_t>((pulse == 0 || pulse > 50000) ? 320 : pulse);

    store.m_nSpclSetting = header.m_nSpclSetting > 4 ? 0 : header.m_nSpclSetting;
    store.m_nLengthUnit = header.m_nLengthUnit > 2 ? 0 : header.m_nLengthUnit;

    ApplyGroupIndexes(store, header);
    // The spacing follows the file's group index, so it is derived only once that is in place;
    // derived before, a first load would measure with the start-up index of the wavelength.
    store.m_dSampleSpacing = SampleSpacingFromRange(store);

    marks[0] = header.m_nMarkA > LastSample ? 1000 : header.m_nMarkA;
    marks[1] = header.m_nMarkB;
    if (marks[1] > LastSample) {
        marks[1] = 7000;
        if (marks[0] > 7000)
            marks[1] = marks[0];
    }

    for (int i = 0; i < WaveCountOf(header); ++i)
        store.m_tTestTime[i] = static_cast<std::int64_t>(header.m_nTestTime);
}

void ApplySorParams(WaveStore& store, const TestHeader& header, const SorLoadParams& sor, MarkSamples& marks)
{
    ApplyWaveList(store, header);
    ApplyGroupIndexes(store, header);

    const int unit = LengthUnitFromCode(sor.m_strDistanceUnits);
    store.m_nLengthUnit = static_cast<std::uint16_t>(unit > 2 ? 0 : unit);

    const int range = RangeIndexFromKm(
        AcqRangeToKm(sor.m_nAcquisitionRange, sor.m_nAcquisitionRangeDist, sor.m_strDistanceUnits, sor.m_nGroupIndex));
    store.m_nRangeIndex = static_cast<std::uint16_t>(range > 9 ? 5 : range);

    store.m_nPulseWidth =
        (sor.m_nPulseWidth0 == 0 || sor.m_nPulseWidth0 > 50000) ? std::uint16_t{320} : sor.m_nPulseWidth0;

    for (int i = 0; i < MaxWaves; ++i)
        store.m_tTestTime[i] = static_cast<std::int64_t>(sor.m_nDateTime);

    const std::uint16_t averages = Low16(sor.m_nNumberOfAverages);
    if (!sor.m_bOwnSupplier) {
        store.m_nAverageTime = averages;
        marks[0] = 0;
        store.m_nTestMode = 2;
        store.m_nReadoutMode = 0;
        marks[1] = LastEventSampleOfWave0(store, TraceLength / 2);
        for (int w = 0; w < MaxWaves; ++w) {
            store.m_nReceiveFiberTime[w] = 0;
            store.m_nReceiveFiberDist[w] = 0;
            store.m_nAuxFiberTime[w] = 0;
            store.m_nAuxFiberDist[w] = 0;
            store.m_nAuxCode1[w] = 0;
            store.m_nAuxCode2[w] = 0;
        }
        return;
    }

    store.m_nTestMode = sor.m_nOwnTestMode >= 3 ? 2 : sor.m_nOwnTestMode;
    if (store.m_nTestMode == 0)
        store.m_nAutoAverageTime = (averages == 0 || averages > 100) ? 5 : averages;
    else
        store.m_nAverageTime = averages == 0 ? 1 : std::min<std::uint16_t>(averages, 3000);
    // Both modes name a text of a fixed list; a value past the list falls back to the first.
    store.m_nReadoutMode = sor.m_nOwnReadoutMode > 2 ? 0 : sor.m_nOwnReadoutMode;
    store.m_nResolutionMode = sor.m_nOwnResolutionMode > 2 ? 0 : sor.m_nOwnResolutionMode;
    store.m_nSpclSetting = sor.m_nOwnSetting > 4 ? 2 : sor.m_nOwnSetting;
    marks[0] = 0;
    // Mark B is kept in the file's points; own files hold 16384 of them, so s is normally 1.
    const double s = sor.m_nNumberOfDataPoints / static_cast<double>(TraceLength);
    const double x = LastEventSampleOfWave0(store, sor.m_nOwnMarkB);
    const double markB = s > 0 ? std::trunc(x / s) : x;
    marks[1] = static_cast<std::uint32_t>(std::clamp(markB, 0.0, static_cast<double>(LastSample)));
    for (int w = 0; w < MaxWaves; ++w) {
        store.m_nReceiveFiberTime[w] = sor.m_nOwnReceiveTime;
        store.m_nReceiveFiberDist[w] = sor.m_nOwnReceiveDist;
        store.m_nAuxFiberTime[w] = sor.m_nOwnAuxTime;
        store.m_nAuxFiberDist[w] = sor.m_nOwnAuxDist;
        store.m_nAuxCode1[w] = sor.m_nOwnAuxCode1;
        store.m_nAuxCode2[w] = sor.m_nOwnAuxCode2;
    }
}

void ApplyLoadedParams(
    WaveStore& store, const TestHeader& header, FileKind kind, const SorLoadParams& sor, MarkSamples& marks)
{
    if (kind == DeviceFile)
        ApplyTestHeader(store, header, marks);
    else
        ApplySorParams(store, header, sor, marks);

    bool anyEvents = false;
    for (int w = 0; w < std::min<int>(store.m_nWaveCount, MaxWaves); ++w) {
        if (header.m_nHasEvents[w] == 0)
            store.m_nEventCount[w] = 0;
        anyEvents = anyEvents || store.m_nEventCount[w] != 0;
    }
    store.m_bHasEvents = anyEvents ? 1 : 0;
}

bool SwitchToNextWave(WaveStore& store, const TestHeader& header)
{
    const int count = WaveCountOf(header);
    if (count <= 1)
        return false;
    store.m_nCurWave = static_cast<std::uint16_t>((store.m_nCurWave + 1) % count);
    const int w = store.m_nCurWave;
    store.m_nCurWavelengthIndex =
        static_cast<std::uint16_t>(std::clamp<int>(store.m_nWaveWavelengthIndex[w], 0, WavelengthCount - 1));
    const double n = std::trunc(store.m_fGroupIndex[store.m_nCurWavelengthIndex] * 100000.0) * 0.00001;
    store.m_dLaunchFiberKm = FiberLengthKm(store.m_nLaunchFiberTime[w], n);
    store.m_dReceiveFiberKm = FiberLengthKm(store.m_nReceiveFiberTime[w], n);
    return true;
}

}  // namespace otdr
