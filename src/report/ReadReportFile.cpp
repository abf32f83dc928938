#include "device/DeviceTraceFile.h"
#include "platform/FileNames.h"
#include "report/MultiTracePage.h"
#include "report/ReportJob.h"
#include "sor/LoadTraceFile.h"
#include "store/Units.h"
#include "store/WaveStore.h"
#include "view/ReadoutValues.h"
#include "view/TextFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace otdr {

namespace {

// 1 when the file starts with "Map", 0 when it does not, -1 when it cannot be opened.
int SorSignature(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return -1;
    char head[3] = {};
    const std::size_t n = std::fread(head, 1, sizeof head, file);
    std::fclose(file);
    return n == 3 && head[0] == 'M' && head[1] == 'a' && head[2] == 'p' ? 1 : 0;
}

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// trunc(v) as a sample index 0..16383; a value that is no number counts as 0.
int SampleIndex(double v)
{
    if (!(v > 0))
        return 0;
    return v >= TraceLength - 1 ? TraceLength - 1 : static_cast<int>(v);
}

// trunc(km × 10000 + 0.5), a length in 0.1 m, held to what the record's field can carry.
int TenthMetres(double km)
{
    const double v = std::trunc(km * 10000 + 0.5);
    if (!(v > -2.0e9 && v < 2.0e9))
        return 0;
    return static_cast<int>(v);
}

// Resets every trace field of record; the job header fields stay.
void ClearTraceFields(ReportJob& record)
{
    const auto fresh = std::make_unique<ReportJob>();
    fresh->m_bToPrinter = record.m_bToPrinter;
    fresh->m_nMode = record.m_nMode;
    fresh->m_ReportDate = record.m_ReportDate;
    fresh->m_nFileCount = record.m_nFileCount;
    fresh->m_nGroup = record.m_nGroup;
    fresh->m_nPage = record.m_nPage;
    fresh->m_nPageCount = record.m_nPageCount;
    record = *fresh;
}

bool ReadDeviceFile(const std::string& path, ReportJob& record, const ReportJob& defaults)
{
    // The device reader fills a store of the record's own; the program's store is not touched.
    auto store = std::make_unique<WaveStore>();
    TestHeader header;
    if (!LoadDeviceTraceFile(path, *store, header))
        return false;

    const int waves = std::clamp<int>(header.m_nWaveCount, 1, MaxWaves);
    record.m_nWaveCount = waves;
    for (int w = 0; w < waves; ++w) {
        const int index = std::clamp<int>(header.m_nWavelengthIndex[w], 0, WavelengthCount - 1);
        record.m_nWavelength[w] = WavelengthNm[index];
        record.m_Trace[w] = store->m_pSamples[w];
    }
    record.m_nTestMode = header.m_nTestMode;
    record.m_nRangeIndex = std::clamp<int>(header.m_nRangeIndex, 0, RangeCount - 1);
    record.m_nUnit = header.m_nLengthUnit;
    record.m_dSpacing = SampleSpacingFromRange(record.m_nRangeIndex, header.m_nGroupIndex[0] * 0.00001);
    record.m_nPulseWidth = header.m_nPulseIsNs != 0
                               ? header.m_nPulse
                               : PulseWidthNs[std::min<std::size_t>(header.m_nPulse, PulseCount - 1)];
    record.m_nAverageCount = header.m_nTestMode == 0   ? header.m_nAutoAverageTime
                             : header.m_nTestMode == 1 ? 1
                                                       : header.m_nAverageTime;
    record.m_fIor = static_cast<float>(header.m_nGroupIndex[0] * 0.00001);
    record.m_fNonReflectiveThreshold = defaults.m_fNonReflectiveThreshold;
    record.m_fReflectiveThreshold = defaults.m_fReflectiveThreshold;
    record.m_fEndThreshold = defaults.m_fEndThreshold;
    record.m_TestDate = ReportTimeOf(header.m_nTestTime);
    record.m_nCurrentWave = 0;
    record.m_nMarkSample = {header.m_nMarkA, header.m_nMarkB};
    record.m_szCableId = "MIRDAX";
    record.m_szFiberId = StrPrintf("OTDR-%d", header.m_nFiberNumber);
    const int wavelength0 = record.m_nWavelength[0];
    record.m_nFiberType = static_cast<std::int16_t>(wavelength0 == 850 || wavelength0 == 1300 ? 651 : 652);
    if (header.m_nHasEvents[0] == 1) {
        const int n = std::min<int>(store->m_nEventCount[0], MaxEvents);
        record.m_nEventCount = static_cast<std::uint16_t>(n);
        for (int i = 0; i < n; ++i) {
            record.m_nEventSample[i] = store->m_nEventIndex[0][i];
            record.m_nEventType[i] = store->m_nEventType[0][i];
            record.m_fEventDistance[i] = store->m_fEventDistance[0][i];
            record.m_fAttenuation[i] = store->m_fEventAttenuation[0][i];
            record.m_fEventLoss[i] = store->m_fEventLoss[0][i];
            record.m_fReflectance[i] = store->m_fEventReflectance[0][i];
            record.m_fCumulativeLoss[i] = store->m_fEventTotalLoss[0][i];
        }
    }
    return true;
}

void ReadKeyEvents(CSorFileRW& sor, ReportJob& record)
{
    const SorKeyEvents& K = sor.m_KeyEvents;
    const int n = std::min<int>(static_cast<int>(K.m_Events.size()), MaxEvents);
    if (K.m_bPresent == 0 || n < 1)
        return;
    const double ior = sor.m_FxdParams.m_nGroupIndex;
    // Events lie where the window's load puts them: from the front panel and the user offset.
    const FrontPanelPlacement placement = FrontPanelOf(sor);
    const double frontPanelKm = TimeToKm(static_cast<double>(placement.m_nFrontPanelTime), ior);
    record.m_nEventCount = static_cast<std::uint16_t>(n);
    double previousKm = 0;
    double cumulative = 0;
    for (int i = 0; i < n; ++i) {
        const SorKeyEvent& e = K.m_Events[static_cast<std::size_t>(i)];
        const double km = TimeToKm(e.m_nPropagationTime, ior);
        const double att = e.m_nAttenuation / 1000.0;
        const double loss = e.m_nLoss / 1000.0;
        const double fromPanel =
            TimeToKm(static_cast<double>(placement.m_nEventTimeOrigin + e.m_nPropagationTime), ior);
        record.m_fEventDistance[i] = static_cast<float>(fromPanel);
        record.m_nEventSample[i] = static_cast<std::uint16_t>(
            record.m_dSpacing > 0 ? SampleIndex((frontPanelKm + fromPanel) * 1000 / record.m_dSpacing + 0.5) : 0);
        record.m_fAttenuation[i] = static_cast<float>(att);
        record.m_fEventLoss[i] = static_cast<float>(loss);
        record.m_fReflectance[i] = static_cast<float>(e.m_nReflectance / 1000.0);
        const char kind = e.m_szCode.Text().empty() ? '\0' : e.m_szCode.Text().front();
        record.m_nEventType[i] = kind == '0'   ? (loss >= 0 ? NonReflective : Gain)
                                 : kind == '1' ? Reflective
                                               : NonReflective;
        if (i == 0)
            cumulative = km * att + loss;
        else
            cumulative += (km - previousKm) * att + (i == n - 1 ? 0 : loss);  // the fibre end adds no loss
        record.m_fCumulativeLoss[i] = static_cast<float>(cumulative);
        previousKm = km;
    }
    record.m_nMarkSample = {0, record.m_nEventSample[n - 1]};
}

bool ReadSorFile(const std::string& path, ReportJob& record, const ReportJob& defaults)
{
    auto sor = std::make_unique<CSorFileRW>();
    if (sor->ReadFile(path) != 0)
        return false;
    const SorFxdParams& F = sor->m_FxdParams;
    const SorGenParams& G = sor->m_GenParams;
    const bool own = sor->IsOwnSupplier() != 0;
    const double ior = F.m_nGroupIndex;

    record.m_nWaveCount = 1;
    record.m_nWavelength[0] = G.m_nNominalWavelength;
    record.m_nTestMode = own ? sor->m_Spcl.m_nTestMode : 2;
    record.m_nRangeIndex =
        std::clamp(RangeIndexFromKm(AcqRangeToKm(
                       F.m_nAcquisitionRange, F.m_nAcquisitionRangeDistance, F.m_szDistanceUnits.Text(), ior)),
                   0,
                   RangeCount - 1);
    record.m_nUnit = LengthUnitFromCode(F.m_szDistanceUnits.Text());
    record.m_dSpacing = TimeToKm(F.m_nAcquisitionRange, ior) * 1000 / TraceLength;
    const double frontPanel = TimeToKm(static_cast<double>(FrontPanelOf(*sor).m_nFrontPanelTime), ior) * 1000;
    record.m_dFrontPanelSample = record.m_dSpacing > 0 ? frontPanel / record.m_dSpacing : 0.0;
    record.m_nPulseWidth = F.m_nPulseWidths.empty() ? 0 : F.m_nPulseWidths.front();
    record.m_nAverageCount =
        record.m_nTestMode == 1 ? 1 : static_cast<int>(std::min<std::uint32_t>(F.m_nNumberOfAverages, 1u << 30));
    record.m_fIor = static_cast<float>(ior * 0.00001);
    if (F.m_nLossThreshold != 0 && F.m_nReflThreshold != 0 && F.m_nEndThreshold != 0) {
        record.m_fNonReflectiveThreshold = static_cast<float>(F.m_nLossThreshold * 0.001);
        record.m_fReflectiveThreshold = static_cast<float>(F.m_nReflThreshold * 0.001);
        record.m_fEndThreshold = static_cast<float>(F.m_nEndThreshold * 0.001);
    } else {
        record.m_fNonReflectiveThreshold = defaults.m_fNonReflectiveThreshold;
        record.m_fReflectiveThreshold = defaults.m_fReflectiveThreshold;
        record.m_fEndThreshold = defaults.m_fEndThreshold;
    }
    record.m_TestDate = ReportTimeOf(F.m_nDateTime);
    record.m_nCurrentWave = 0;
    MapDataPointsToTrace(sor->m_DataPts, record.m_Trace[0]);

    if (G.m_bPresent != 0) {
        using namespace ReportTextLimit;
        record.m_szCableId = CutText(sor->Decode(G.m_strCableId), CableId);
        record.m_szFiberId = CutText(sor->Decode(G.m_strFiberId), FiberId);
        record.m_nFiberType = static_cast<std::int16_t>(G.m_nFiberType);
        record.m_szStartPosition = CutText(sor->Decode(G.m_strOrigLocation), Position);
        record.m_szEndPosition = CutText(sor->Decode(G.m_strTermLocation), Position);
        record.m_szOperator = CutText(sor->Decode(G.m_strOperator), Operator);
        record.m_szCableCode = CutText(sor->Decode(G.m_strCableCode), CableCode);
        record.m_szDataFlag = CutText(sor->Decode(G.m_szDataFlag.Text()), DataFlag);
        record.m_szComment = CutText(sor->Decode(G.m_strComment), Comment);
        record.m_nLaunchLength = TenthMetres(TimeToKm(G.m_nUserOffset, ior));
    }
    if (own) {
        record.m_nMarkSample = {sor->m_Spcl.m_nMarkA, sor->m_Spcl.m_nMarkB};
        record.m_nReceiveLength = TenthMetres(TimeToKm(sor->m_Spcl.m_nReceiveTime, ior));
    } else {
        record.m_nMarkSample = {0, 8192};
    }
    ReadKeyEvents(*sor, record);
    return true;
}

// The read-outs between the marks, as the main window computes them, on wave 0.
void ComputeMarkReadouts(ReportJob& record)
{
    for (int& mark : record.m_nMarkSample)
        mark = std::clamp(mark, 0, TraceLength - 1);
    const auto a = static_cast<std::uint32_t>(record.m_nMarkSample[0]);
    const auto b = static_cast<std::uint32_t>(record.m_nMarkSample[1]);
    const double fp = std::isfinite(record.m_dFrontPanelSample) ? record.m_dFrontPanelSample : 0.0;
    record.m_dMarkDistance = {(a - fp) * record.m_dSpacing * 0.001, (b - fp) * record.m_dSpacing * 0.001};
    record.m_dAbDistance = record.m_dMarkDistance[1] - record.m_dMarkDistance[0];
    const auto& trace = record.m_Trace[0];
    record.m_dAbLoss = (static_cast<double>(trace[a]) - trace[b]) * 0.001;
    record.m_dAbLsa = -FitReadoutLine(trace, a, b, record.m_dSpacing).m_fSlope;
    record.m_dAbReturnLoss = ComputeReturnLoss(trace, record.m_nWavelength[0], record.m_nPulseWidth, b, a);
    record.m_nActiveMark = 0;
}

}  // namespace

void MapDataPointsToTrace(const SorDataPts& points, std::span<std::uint16_t, TraceLength> out)
{
    std::fill(out.begin(), out.end(), 0);
    std::size_t total = 0;
    for (const SorScaleSegment& segment : points.m_Segments)
        total += segment.m_nPoints.size();
    if (total == 0)
        return;
    const double r = static_cast<double>(total) / TraceLength;
    std::size_t next = 0;
    for (const SorScaleSegment& segment : points.m_Segments) {
        const std::size_t c = segment.m_nPoints.size();
        const auto levels = static_cast<std::size_t>(c / r);
        for (std::size_t k = 0; k < levels && next < TraceLength; ++k, ++next) {
            const std::size_t point = std::min(static_cast<std::size_t>(r * k), c - 1);
            const double loss =
                std::trunc(segment.m_nPoints[point] * static_cast<double>(segment.m_nScaleFactor) / 1000);
            // A loss past the 16-bit scale has no level; a negative one (a negative scale) sits on top.
            out[next] = loss >= 65536 ? 0 : static_cast<std::uint16_t>(65535 - std::max(loss, 0.0));
        }
    }
}

bool ReadReportFile(const std::string& path, ReportJob& record, const ReportJob& defaults)
{
    if (!EndsWithIgnoringCase(path, "sor"))
        return false;
    const int signature = SorSignature(path);
    if (signature < 0)
        return false;
    ClearTraceFields(record);
    const bool read = signature == 1 ? ReadSorFile(path, record, defaults) : ReadDeviceFile(path, record, defaults);
    if (!read)
        return false;
    record.m_nMode = 1;
    record.m_ReportDate = ToReportTime(CurrentLocalTime());
    record.m_szMask = CutText(defaults.m_szMask, ReportTextLimit::Mask);
    record.m_szUser = CutText(defaults.m_szUser, ReportTextLimit::User);
    record.m_szDeviceName = CutText(defaults.m_szDeviceName, ReportTextLimit::DeviceName);
    record.m_szFileName = CutText(FileNameOf(path), ReportTextLimit::FileName);
    ComputeMarkReadouts(record);
    return true;
}

}  // namespace otdr
