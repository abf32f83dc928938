#include "sor/SaveWaves.h"

#include "platform/FileNames.h"
#include "sor/SorNumbers.h"
#include "sor/SorRecords.h"
#include "store/Units.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace otdr {

namespace {

// Only a ".sor" suffix, in any case, gives way to the wavelength: "results" becomes
// "results-1310.sor", not "res-1310.sor".
std::string FileNameOfWave(const std::string& path, int nm)
{
    std::string stem = path;
    if (EndsWithIgnoringCase(path, ".sor"))
        stem.resize(path.size() - 4);
    return stem + "-" + std::to_string(nm) + ".sor";
}

// A wavelength index that the header of a load may hold, bounded to the fixed tables.
int BoundedWavelengthIndex(int x)
{
    return (x < 0 || x > WavelengthCount - 1) ? 1 : x;
}

// Thresholds in dB to thousandths. Rounded: a threshold of 0.7 dB held as a float would
// otherwise be written as 699.
std::uint16_t ThresholdField(double dB)
{
    return SaturateCast<std::uint16_t>(std::floor(std::fabs(dB) * 1000 + 0.5));
}

}  // namespace

void PrepareSorForSave(int w, int x, std::uint32_t t, TraceFileState& files, WaveStore& store, const MarkSamples& marks)
{
    CSorFileRW& sor = files.m_SorFile;
    x = BoundedWavelengthIndex(x);
    w = std::clamp(w, 0, MaxWaves - 1);
    const double n = store.m_fGroupIndex[x];
    const bool sorLoad = files.m_nFileKind == SorFile;
    const double s = sorLoad ? files.m_TestHeader.m_dSampleSpacing[w] : SampleSpacingFromRange(store);
    store.m_dSampleSpacing = s;
    // After a device load the data spacing uses the group index of the saved wavelength.
    const double sData = sorLoad ? s : SampleSpacingFromRange(store.m_nRangeIndex, store.m_fGroupIndex[x]);

    // 1. Supplier.
    SetSupParamsFromStore(sor, store);

    // 2. Acquisition.
    SorFxdParams& F = sor.m_FxdParams;
    F.m_nActualWavelength = static_cast<std::uint16_t>(WavelengthNm[x] * 10);
    F.m_nGroupIndex = GroupIndexField(store.m_fGroupIndex[x]);
    F.m_szDistanceUnits = store.m_nLengthUnit == 1 ? "kf" : store.m_nLengthUnit == 2 ? "mi" : "km";
    F.m_nAcquisitionRange = SaturateCast<std::uint32_t>(KmToTimeBounded(s / 1000 * TraceLength, n));
    F.m_nAcquisitionRangeDistance = 0;
    std::uint32_t averages = 1;
    if (store.m_nTestMode == 2 || store.m_nTestMode == 3)
        averages = store.m_nAverageTime;
    else if (store.m_nTestMode == 0)
        averages = store.m_nAutoAverageTime;
    F.m_nNumberOfAverages = averages;
    F.m_nAveragingTime = static_cast<std::uint16_t>((averages * 10u) & 0xFFFFu);
    F.m_nDateTime = t;
    F.m_nPulseWidthCount = 1;
    F.m_nPulseWidths.assign(1, store.m_nPulseWidth);
    F.m_nDataSpacing.assign(1, SaturateCast<std::uint32_t>(KmToTimeBounded(sData / 1000 * 10000, n)));
    F.m_nDataPointCount.assign(1, TraceLength);

    // 3. Thresholds. Every file keeps the ones the measurement was analysed with: writing fixed
    // values into another maker's file would replace what it stated, or what the user set.
    files.m_bOwnSupplier = sor.IsOwnSupplier();
    const bool own = files.m_bOwnSupplier != 0;
    // The coefficient the wave's reflectances were computed with, so that they read the same.
    F.m_nBackscatter = static_cast<std::uint16_t>(std::lround(BackscatterOf(store, w) * 10));
    F.m_nLossThreshold = ThresholdField(store.m_fLossThreshold);
    F.m_nReflThreshold = ThresholdField(store.m_fReflThreshold);
    F.m_nEndThreshold = ThresholdField(store.m_fEndThreshold);

    // Where the trace starts: its front panel and the user offset (the launch fibre) are written
    // so that this and every other reader place the events on the samples they mark. Key event
    // times count from the user offset, the front panel lies -AO after the first sample.
    const double fp = std::isfinite(store.m_dFrontPanelSample[w]) ? store.m_dFrontPanelSample[w] : 0.0;
    const std::int32_t frontPanelTime = KmToTimeBounded(fp * s / 1000, n);
    F.m_nAcquisitionOffset = -frontPanelTime;
    F.m_nAcquisitionOffsetDistance = SaturateCast<std::int32_t>(std::trunc(-fp * s * 10));  // 0.1 m
    F.m_nFrontPanelOffset = frontPanelTime;
    const std::int32_t userOffset = store.m_nLaunchFiberTime[w];

    // 4. Key events, positions re-derived from the sample indexes.
    const int c = std::min<int>(store.m_nEventCount[w], MaxEvents);
    const auto timeOfSample = [&](double sample) {
        return SaturateCast<std::int32_t>(static_cast<double>(KmToTimeBounded((sample - fp) * s / 1000, n))
                                          - userOffset);
    };
    std::vector<KeyEventValues> events(static_cast<std::size_t>(c));
    for (int i = 0; i < c; ++i) {
        KeyEventValues& v = events[static_cast<std::size_t>(i)];
        v.m_nTime = timeOfSample(store.m_nEventIndex[w][i]);
        v.m_dAttenuation = store.m_fEventAttenuation[w][i];
        v.m_dLoss = store.m_fEventLoss[w][i];
        v.m_dReflectance = store.m_fEventReflectance[w][i];
        v.m_bReflective = store.m_nEventType[w][i] == Reflective;
        for (int k = 0; k < 5; ++k)
            v.m_nMarkers[k] = timeOfSample(store.m_nEventMarker[w][i][k]);
    }
    // The trace starts at the front panel: a first event there needs no start event before it.
    const bool firstAtStart = c > 0 && store.m_nEventIndex[w][0] == static_cast<int>(std::lround(std::max(fp, 0.0)));
    FillKeyEvents(sor,
                  events,
                  firstAtStart,
                  s,
                  n,
                  c > 0 ? store.m_fEventTotalLoss[w][c - 1] : 0.0,
                  timeOfSample(std::max(fp, 0.0)));
    SorKeyEvents& K = sor.m_KeyEvents;

    // 5. The program's own record; its values come from wave 0 for every saved wave.
    if (own) {
        SorSpclProprietary& P = sor.m_Spcl;
        P.m_nTestMode = store.m_nTestMode;
        P.m_nReadoutMode = store.m_nReadoutMode;
        P.m_nResolutionMode = store.m_nResolutionMode;
        P.m_nReserved = 0;
        P.m_nSetting = store.m_nSpclSetting;
        P.m_nMarkA = static_cast<std::uint16_t>(std::min<std::uint32_t>(marks[0], 0xFFFF));
        P.m_nMarkB = static_cast<std::uint16_t>(std::min<std::uint32_t>(marks[1], 0xFFFF));
        P.m_nReceiveTime = store.m_nReceiveFiberTime[0];
        P.m_nReceiveDist =
            SaturateCast<std::int32_t>(std::trunc(TimeToKm(P.m_nReceiveTime, F.m_nGroupIndex) * 10000 + 0.5));
        P.m_nAuxTime = store.m_nAuxFiberTime[0];
        P.m_nAuxDist = SaturateCast<std::int32_t>(std::trunc(TimeToKm(P.m_nAuxTime, F.m_nGroupIndex) * 10000 + 0.5));
        P.m_nAuxCode1 = store.m_nAuxCode1[0];
        P.m_nAuxCode2 = store.m_nAuxCode2[0];
        P.m_nEventOrigin = EventTimesFromUserOffset;
    }

    // 6. Fibre texts of wave w.
    SorGenParams& G = sor.m_GenParams;
    G.m_szLanguageCode = "EN";
    G.m_strCableId = sor.Encode(store.m_strCableId[w]);
    G.m_strFiberId = sor.Encode(store.m_strFiberId[w]);
    G.m_nFiberType = static_cast<std::uint16_t>(store.m_nFiberType[w]);
    G.m_strCableCode = sor.Encode(store.m_strCableCode[w]);
    G.m_strOrigLocation = sor.Encode(store.m_strOrigLocation[w]);
    G.m_strTermLocation = sor.Encode(store.m_strTermLocation[w]);
    G.m_szDataFlag.Set(sor.Encode(store.m_strDataFlag[w]));
    G.m_strOperator = sor.Encode(store.m_strOperator[w]);
    G.m_strComment = sor.Encode(store.m_strComment[w]);
    G.m_nNominalWavelength = static_cast<std::uint16_t>(WavelengthNm[x]);
    G.m_nUserOffset = store.m_nLaunchFiberTime[w];
    G.m_nUserOffsetDistance = store.m_nLaunchFiberDist[w];

    // 7. Which blocks are written. A wave without events has no KeyEvents block, even though
    // its start event was prepared.
    sor.m_Map.m_bPresent = 1;
    G.m_bPresent = 1;
    sor.m_SupParams.m_bPresent = 1;
    F.m_bPresent = 1;
    sor.m_DataPts.m_bPresent = 1;
    sor.m_Cksum.m_bPresent = 1;
    sor.m_LnkParams.m_bPresent = 0;
    K.m_bPresent = c != 0 ? 1 : 0;
    sor.m_Spcl.m_bPresent = own ? 1 : 0;
    sor.m_Map.m_nBlockCount = static_cast<std::uint16_t>(1 + 5 + K.m_bPresent + sor.m_Spcl.m_bPresent);

    // 8.
    sor.ComputeBlockSizes();
}

bool HasWaveData(const WaveStore& store)
{
    long sum = 0;
    for (int k = 0; k < 15000; k += 50)
        sum += store.m_pSamples[0][k];
    return sum / 300 >= 50;
}

std::vector<std::string> SaveWaveFileNames(const std::string& path, const TraceFileState& files, const WaveStore& store)
{
    const int count = store.m_nWaveCount;
    if (count < 1 || count > MaxWaves)
        return {};
    if (count == 1)
        return {path};
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(
            FileNameOfWave(path, WavelengthNm[BoundedWavelengthIndex(files.m_TestHeader.m_nWavelengthIndex[i])]));
    return names;
}

std::string SaveNameSuggestion(const std::string& fileName, int waveCount)
{
    if (waveCount <= 1 || !EndsWithIgnoringCase(fileName, ".sor"))
        return fileName;
    const std::size_t ext = fileName.size() - 4;
    std::size_t digits = ext;
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(fileName[digits - 1])) != 0)
        --digits;
    // "-1550.sor" but not "-.sor" nor "-1550" alone as the whole name.
    if (digits == ext || digits < 2 || fileName[digits - 1] != '-')
        return fileName;
    return fileName.substr(0, digits - 1) + fileName.substr(ext);
}

int SaveWaves(const std::string& path,
              TraceFileState& files,
              WaveStore& store,
              const MarkSamples& marks,
              const ByteWriterFilter& filter)
{
    if (!HasWaveData(store))
        return SaveNoData;

    const std::vector<std::string> names = SaveWaveFileNames(path, files, store);
    if (names.empty())
        return SaveBadWaveCount;

    const std::uint32_t t =
        static_cast<std::uint32_t>(store.m_tTestTime[std::min<int>(store.m_nCurWave, MaxWaves - 1)] & 0xFFFFFFFF);
    CSorFileRW& sor = files.m_SorFile;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        const int x = BoundedWavelengthIndex(files.m_TestHeader.m_nWavelengthIndex[i]);
        sor.FreeBlocks();
        sor.SetDefaults();
        sor.SetDataPoints(store.m_pSamples[i]);
        PrepareSorForSave(i, x, t, files, store, marks);
        // The first failing wave stops the save; the files of earlier waves stay written.
        if (sor.WriteFile(names[i], filter) != 0)
            return SaveFailed;
    }
    return SaveOk;
}

}  // namespace otdr
