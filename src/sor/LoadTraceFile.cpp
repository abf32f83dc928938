#include "sor/LoadTraceFile.h"

#include "device/DeviceTraceFile.h"
#include "platform/FileNames.h"
#include "platform/FileTimes.h"
#include "platform/LocalTime.h"
#include "sor/ResampleDataPoints.h"
#include "store/Units.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace otdr {

namespace {

struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};

using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A folder or a device opens like a file here, but cannot be read as one.
FilePtr OpenRegularFile(const std::string& path, std::string& reason)
{
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        reason = std::strerror(errno);
        return nullptr;
    }

    struct stat st
    {
    };

    if (::fstat(::fileno(file.get()), &st) != 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        reason = S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file";
        return nullptr;
    }
    return file;
}

// The instrument's own binary trace files also end in ".sor" but do not start with "Map".
// Their reader continues the load from here, on the open file.
LoadResult LoadDeviceBranch(
    std::FILE* file, const std::string& path, const std::string& folder, TraceFileState& files, WaveStore& store)
{
    // No more than the largest file the format describes is read; bytes beyond it are unused.
    std::vector<std::uint8_t> bytes(DeviceFormat::MaxUsedSize);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    LoadResult result = LoadDeviceTraceBytes(bytes, store, files.m_TestHeader);
    if (!result)
        return result;
    WavePaths paths;
    paths.fill(path);
    SetWaveFileNames(store, paths, store.m_nWaveCount, folder);
    return result;
}

// Sample index of a distance on a trace of s_km per sample. Event positions and markers index
// the store's 16384 levels, so a position outside the trace is placed at its nearest end.
std::uint16_t SampleIndexOf(double km, double sKm)
{
    const double index = std::trunc(km / sKm + 0.5);
    return static_cast<std::uint16_t>(std::clamp(std::isnan(index) ? 0.0 : index, 0.0, TraceLength - 1.0));
}

EventType EventTypeOf(const SorKeyEvent& e)
{
    const std::string_view code = e.m_szCode.Text();
    const char kind = code.empty() ? '\0' : code[0];
    if (kind == '0')
        return e.m_nLoss < 0 ? Gain : NonReflective;
    if (kind == '1')
        return Reflective;
    return NonReflective;
}

}  // namespace

int IsSorFile(std::FILE* file)
{
    return CSorFileRW::SorIssueOfFile(file) != 0 ? 1 : 0;
}

namespace {

// Metres per stored sample of a file read whole; the spacing of its range when the file states
// no usable data spacing.
double SorSpacingKm(const CSorFileRW& sor, int rangeIndex, std::uint32_t groupIndex)
{
    const SorFxdParams& F = sor.m_FxdParams;
    const double spacing0 = F.m_nDataSpacing.empty() ? 0.0 : F.m_nDataSpacing[0];
    const double sKm = TimeToKm(spacing0, F.m_nGroupIndex) / 10000 * sor.m_DataPts.m_nPointCount / TraceLength;
    if (sKm > 0 && std::isfinite(sKm))
        return sKm;
    return SampleSpacingFromRange(rangeIndex, groupIndex * 0.00001) / 1000;
}

std::uint32_t BoundedGroupIndex(std::uint32_t g)
{
    return g < 100000 || g > 200000 ? 147200 : g;
}

int RangeIndexOf(const SorFxdParams& F)
{
    const std::string units(F.m_szDistanceUnits.Text());
    const int range =
        RangeIndexFromKm(AcqRangeToKm(F.m_nAcquisitionRange, F.m_nAcquisitionRangeDistance, units, F.m_nGroupIndex));
    return range > 9 ? 5 : range;
}

// Length in metres that the trace of a file read whole covers.
double TraceMetres(const CSorFileRW& sor)
{
    const SorFxdParams& F = sor.m_FxdParams;
    return SorSpacingKm(sor, RangeIndexOf(F), BoundedGroupIndex(F.m_nGroupIndex)) * 1000 * TraceLength;
}

constexpr const char* NoTraceReason = "the Map lists no DataPts block: the file holds no trace";

bool HoldsTrace(const CSorFileRW& sor)
{
    return sor.m_DataPts.m_bPresent != 0;
}

// Files of one measurement cover the same length of fibre; their ranges in time differ only by
// their group indexes (a few in ten thousand).
bool SameTraceLength(double a, double b)
{
    return std::abs(a - b) <= 0.01 * std::max(a, b);
}

// Why a sibling is left out when its trace covers another length of fibre than the chosen file's.
std::string OtherLengthReason(double metres, double chosenMetres)
{
    char text[160];
    std::snprintf(
        text, sizeof text, "its trace covers %.0f m of fibre, the chosen file's %.0f m", metres, chosenMetres);
    return text;
}

std::string FileNameOfPath(const std::string& path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string OpenFailedDetail(const std::string& path, const LoadResult& result)
{
    return path + ": " + result.m_strReason;
}

std::string SiblingReadFailedMessage(const std::string& path)
{
    std::string text = SiblingReadFailedText;
    const std::size_t at = text.find("%s");
    return text.replace(at, 2, FileNameOfPath(path));
}

FrontPanelPlacement FrontPanelOf(const CSorFileRW& sor)
{
    const SorFxdParams& F = sor.m_FxdParams;
    FrontPanelPlacement p;
    // The front panel lies -AO after the first sample; files without an acquisition offset
    // state it as their front-panel offset (or start at it).
    p.m_nFrontPanelTime = F.m_nAcquisitionOffset != 0 ? -static_cast<std::int64_t>(F.m_nAcquisitionOffset)
                                                      : static_cast<std::int64_t>(F.m_nFrontPanelOffset);
    // Key event times count from the user offset, except in the program's own files of earlier
    // versions, which counted them from the first sample.
    const bool earlierOwn = sor.m_bOwnSupplierFlag != 0 && sor.m_Spcl.m_nEventOrigin != EventTimesFromUserOffset;
    p.m_nEventTimeOrigin = earlierOwn ? 0 : static_cast<std::int64_t>(sor.m_GenParams.m_nUserOffset);
    return p;
}

void FillSorWave(int w, CSorFileRW& sor, TraceFileState& files, WaveStore& store)
{
    w = std::clamp(w, 0, MaxWaves - 1);
    const SorFxdParams& F = sor.m_FxdParams;
    const SorGenParams& G = sor.m_GenParams;
    const SorSupParams& S = sor.m_SupParams;
    const SorKeyEvents& K = sor.m_KeyEvents;
    const SorSpclProprietary& P = sor.m_Spcl;
    TestHeader& header = files.m_TestHeader;

    ResampleDataPoints(sor.m_DataPts, store.m_pSamples[w]);
    store.m_nPointCount = TraceLength;

    // The nominal wavelength of GenParams is in nm in every maker's files; the FxdParams actual
    // wavelength is not always in 0.1 nm.
    const int x = WavelengthToIndex(G.m_nNominalWavelength * 10.0);
    header.m_nWavelengthIndex[w] = static_cast<std::uint16_t>(x);
    store.m_nCurWavelengthIndex = static_cast<std::uint16_t>(x);
    const std::uint32_t g = BoundedGroupIndex(F.m_nGroupIndex);
    header.m_nGroupIndex[w] = g;
    store.m_fGroupIndex[x] = static_cast<float>(g * 0.00001);

    header.m_nRangeIndex = static_cast<std::uint16_t>(RangeIndexOf(F));
    header.m_nPulse = F.m_nPulseWidths.empty() ? 0 : F.m_nPulseWidths[0];
    header.m_nPulseIsNs = 1;  // the pulse field holds ns after a SOR load

    const double sKm = SorSpacingKm(sor, header.m_nRangeIndex, g);
    header.m_dSampleSpacing[w] = sKm * 1000;

    sor.IsOwnSupplier();
    const FrontPanelPlacement placement = FrontPanelOf(sor);
    const double frontPanelKm = TimeToKm(static_cast<double>(placement.m_nFrontPanelTime), F.m_nGroupIndex);
    store.m_dFrontPanelSample[w] = std::isfinite(frontPanelKm / sKm) ? frontPanelKm / sKm : 0.0;
    // A time of the file as a sample of the stored trace and as a distance from the front panel.
    const auto kmFromFrontPanel = [&](std::int32_t time) {
        return TimeToKm(static_cast<double>(placement.m_nEventTimeOrigin + time), F.m_nGroupIndex);
    };
    const auto sampleOf = [&](std::int32_t time) { return SampleIndexOf(frontPanelKm + kmFromFrontPanel(time), sKm); };

    const bool hasEvents = K.m_bPresent != 0 && !K.m_Events.empty();
    header.m_nHasEvents[w] = hasEvents ? 1 : 0;
    ClearEventTable(store, w);
    if (hasEvents) {
        const int count = std::min<int>(static_cast<int>(K.m_Events.size()), MaxEvents);
        store.m_nEventCount[w] = static_cast<std::uint16_t>(count);
        double previousKm = 0;
        double total = 0;
        for (int i = 0; i < count; ++i) {
            const SorKeyEvent& e = K.m_Events[i];
            // The cumulative loss runs along the events' own times, as the instrument sums it.
            const double d = TimeToKm(e.m_nPropagationTime, F.m_nGroupIndex);
            const double attenuation = e.m_nAttenuation / 1000.0;
            const double loss = e.m_nLoss / 1000.0;
            store.m_nEventIndex[w][i] = sampleOf(e.m_nPropagationTime);
            store.m_fEventDistance[w][i] = static_cast<float>(kmFromFrontPanel(e.m_nPropagationTime));
            store.m_fEventAttenuation[w][i] = static_cast<float>(attenuation);
            store.m_fEventLoss[w][i] = static_cast<float>(loss);
            store.m_fEventReflectance[w][i] = static_cast<float>(e.m_nReflectance / 1000.0);
            store.m_nEventType[w][i] = EventTypeOf(e);
            if (i == 0)
                total = d * attenuation + loss;
            else
                total = (d - previousKm) * attenuation + total + (i == count - 1 ? 0.0 : loss);
            store.m_fEventTotalLoss[w][i] = static_cast<float>(total);
            previousKm = d;
            for (int k = 0; k < 5; ++k)
                store.m_nEventMarker[w][i][k] = sampleOf(e.m_nMarkers[k]);
        }
    }

    // Reflectances are computed with the backscatter coefficient the instrument states (makers
    // differ by several dB in what they put there, and their own reflectances follow it). The
    // program's own files of earlier versions wrote a fixed 80.0 whatever the wavelength: those
    // keep the wavelength's own coefficient.
    const bool placeholder = sor.IsOwnSupplier() && F.m_nBackscatter == 800;
    store.m_dBackscatter[w] =
        F.m_nBackscatter >= 400 && F.m_nBackscatter <= 1000 && !placeholder ? F.m_nBackscatter * 0.1 : 0.0;

    if (F.m_nLossThreshold != 0 && F.m_nReflThreshold != 0 && F.m_nEndThreshold != 0) {
        store.m_fLossThreshold = static_cast<float>(F.m_nLossThreshold * 0.001);
        store.m_fReflThreshold = static_cast<float>(-(F.m_nReflThreshold * 0.001));
        store.m_fEndThreshold = static_cast<float>(F.m_nEndThreshold * 0.001);
    }

    store.m_strSupplier = sor.Decode(S.m_strSupplier);
    store.m_strMainframeId = sor.Decode(S.m_strMainframeId);
    store.m_strMainframeSn = sor.Decode(S.m_strMainframeSn);
    store.m_strModuleId = sor.Decode(S.m_strModuleId);
    store.m_strModuleSn = sor.Decode(S.m_strModuleSn);
    store.m_strSoftwareRev = sor.Decode(S.m_strSoftwareRev);
    store.m_strSupOther = sor.Decode(S.m_strOther);

    store.m_strCableId[w] = sor.Decode(G.m_strCableId);
    store.m_strFiberId[w] = sor.Decode(G.m_strFiberId);
    store.m_nFiberType[w] = static_cast<std::int16_t>(G.m_nFiberType);
    store.m_strOrigLocation[w] = sor.Decode(G.m_strOrigLocation);
    store.m_strTermLocation[w] = sor.Decode(G.m_strTermLocation);
    store.m_strCableCode[w] = sor.Decode(G.m_strCableCode);
    store.m_strDataFlag[w] = sor.Decode(G.m_szDataFlag.Text());
    store.m_nLaunchFiberTime[w] = G.m_nUserOffset;
    store.m_nLaunchFiberDist[w] = G.m_nUserOffsetDistance;
    store.m_strOperator[w] = sor.Decode(G.m_strOperator);
    store.m_strComment[w] = sor.Decode(G.m_strComment);
    store.m_strMask[w].clear();
    store.m_strUser[w].clear();
    store.m_strDeviceName[w].clear();

    files.m_bOwnSupplier = sor.IsOwnSupplier();
    const bool own = files.m_bOwnSupplier != 0;
    store.m_nReceiveFiberTime[w] = own ? P.m_nReceiveTime : 0;
    store.m_nReceiveFiberDist[w] = own ? P.m_nReceiveDist : 0;
    store.m_nAuxFiberTime[w] = own ? P.m_nAuxTime : 0;
    store.m_nAuxFiberDist[w] = own ? P.m_nAuxDist : 0;
    store.m_nAuxCode1[w] = own ? P.m_nAuxCode1 : std::uint16_t{0};
    store.m_nAuxCode2[w] = own ? P.m_nAuxCode2 : std::uint16_t{0};
}

int LoadSorWave(int w, const std::string& path, TraceFileState& files, WaveStore& store)
{
    CSorFileRW& sor = files.m_SorFile;
    if (w < 0 || w >= MaxWaves || sor.ReadFile(path) != 0)
        return -1;
    // A file without a trace would leave the wave's old levels in place.
    if (!HoldsTrace(sor))
        return -1;
    FillSorWave(w, sor, files, store);
    return 0;
}

void SetWaveFileNames(WaveStore& store, const WavePaths& paths, int count, const std::string& folder)
{
    for (int w = 0; w < std::min(count, MaxWaves); ++w) {
        const std::string& path = paths[w];
        store.m_strFolder[w] = folder;
        store.m_strFileName[w] = path.size() > folder.size() ? path.substr(folder.size()) : std::string();
        store.m_strFileDate[w].clear();
        if (const auto created = FileCreationTime(path)) {
            if (const auto local = ToLocalTime(*created))
                store.m_strFileDate[w] = FormatFileDate(*local);
        }
    }
}

namespace {

// The SOR branch of a load: every file of the measurement is read before the store changes.
LoadResult LoadSorMeasurement(
    const std::string& path, const std::string& folder, TraceFileState& files, WaveStore& store, MessageSink& sink)
{
    WavePaths paths;
    paths[0] = path;
    const int found = std::min(FindSiblingFiles(paths), MaxWaves);
    if (found < 1) {
        // The sibling search reads only the chosen file's FxdParams; ask that read for the reason.
        CSorFileRW probe;
        if (probe.ReadFxdParamsOnly(path) != 0 && !probe.ReadError().empty())
            return LoadResult::Failed(probe.ReadError());
        return LoadResult::Failed("block FxdParams cannot be read");
    }

    std::array<std::unique_ptr<CSorFileRW>, MaxWaves> read;
    read[0] = std::make_unique<CSorFileRW>();
    if (read[0]->ReadFile(paths[0]) != 0)
        return LoadResult::Failed(read[0]->ReadError());
    if (!HoldsTrace(*read[0]))
        return LoadResult::Failed(NoTraceReason);
    const double metres = TraceMetres(*read[0]);

    // A sibling that cannot be read, or that covers another length of fibre, is left out; the
    // user is told which file, and the other waves still open.
    WavePaths kept;
    kept[0] = paths[0];
    int n = 1;
    for (int i = 1; i < found; ++i) {
        auto sor = std::make_unique<CSorFileRW>();
        std::string reason;
        if (sor->ReadFile(paths[i]) != 0)
            reason = sor->ReadError();
        else if (!HoldsTrace(*sor))
            reason = NoTraceReason;
        else if (!SameTraceLength(metres, TraceMetres(*sor)))
            reason = OtherLengthReason(TraceMetres(*sor), metres);
        if (!reason.empty()) {
            sink.ShowWithDetail(SiblingReadFailedMessage(paths[i]), paths[i] + ": " + reason);
            continue;
        }
        kept[n] = paths[i];
        read[n++] = std::move(sor);
    }

    auto freshStore = std::make_unique<WaveStore>(store);
    auto fresh = std::make_unique<TraceFileState>(files);
    WaveStore& s = *freshStore;
    fresh->m_nFileKind = SorFile;
    ClearEventTables(s);
    // Wave 0, the chosen file, is filled last, as its file is the one m_SorFile keeps.
    for (int w = n - 1; w >= 0; --w)
        FillSorWave(w, *read[w], *fresh, s);
    fresh->m_SorFile = std::move(*read[0]);

    TestHeader& header = fresh->m_TestHeader;
    s.m_nCurWavelengthIndex = header.m_nWavelengthIndex[0];
    s.m_nCurWave = 0;
    s.m_nWaveCount = static_cast<std::uint16_t>(n);
    header.m_nWaveCount = static_cast<std::uint16_t>(n);

    const double n0 = header.m_nGroupIndex[0] * 0.00001;
    s.m_dLaunchFiberKm = FiberLengthKm(s.m_nLaunchFiberTime[0], n0);
    s.m_dReceiveFiberKm = FiberLengthKm(s.m_nReceiveFiberTime[0], n0);
    s.m_dSampleSpacing = header.m_dSampleSpacing[0];

    SetWaveFileNames(s, kept, n, folder);
    store = std::move(s);
    files = std::move(*fresh);
    return LoadResult::Loaded();
}

}  // namespace

LoadResult LoadTraceFile(
    const std::string& path, const std::string& folder, TraceFileState& files, WaveStore& store, MessageSink& sink)
{
    if (!EndsWithIgnoringCase(path, "sor"))
        return LoadResult::Failed("the name does not end in \".sor\"");
    std::string reason;
    FilePtr file = OpenRegularFile(path, reason);
    if (!file)
        return LoadResult::Failed(reason);
    const FileKind kind = IsSorFile(file.get()) != 0 ? SorFile : DeviceFile;
    std::rewind(file.get());
    if (kind == SorFile) {
        file.reset();
        return LoadSorMeasurement(path, folder, files, store, sink);
    }
    // A device file is checked whole before it changes anything: a refused one leaves the store
    // and the kind of the last load as they were.
    auto freshStore = std::make_unique<WaveStore>(store);
    auto fresh = std::make_unique<TraceFileState>(files);
    fresh->m_nFileKind = DeviceFile;
    LoadResult result = LoadDeviceBranch(file.get(), path, folder, *fresh, *freshStore);
    if (!result)
        return result;
    store = std::move(*freshStore);
    files = std::move(*fresh);
    return result;
}

SorLoadParams SorLoadParamsOf(const TraceFileState& files)
{
    const CSorFileRW& sor = files.m_SorFile;
    const SorFxdParams& F = sor.m_FxdParams;
    const SorSpclProprietary& P = sor.m_Spcl;
    SorLoadParams p;
    p.m_strDistanceUnits = std::string(F.m_szDistanceUnits.Text());
    p.m_nAcquisitionRange = F.m_nAcquisitionRange;
    p.m_nAcquisitionRangeDist = F.m_nAcquisitionRangeDistance;
    p.m_nGroupIndex = F.m_nGroupIndex;
    p.m_nPulseWidth0 = F.m_nPulseWidths.empty() ? std::uint16_t{0} : F.m_nPulseWidths[0];
    p.m_nDateTime = F.m_nDateTime;
    p.m_nNumberOfAverages = F.m_nNumberOfAverages;
    p.m_nNumberOfDataPoints = F.m_nDataPointCount.empty() ? 0u : F.m_nDataPointCount[0];
    p.m_bOwnSupplier = files.m_bOwnSupplier != 0;
    p.m_nOwnTestMode = P.m_nTestMode;
    p.m_nOwnReadoutMode = P.m_nReadoutMode;
    p.m_nOwnResolutionMode = P.m_nResolutionMode;
    p.m_nOwnSetting = P.m_nSetting;
    p.m_nOwnMarkB = P.m_nMarkB;
    p.m_nOwnReceiveTime = P.m_nReceiveTime;
    p.m_nOwnReceiveDist = P.m_nReceiveDist;
    p.m_nOwnAuxTime = P.m_nAuxTime;
    p.m_nOwnAuxDist = P.m_nAuxDist;
    p.m_nOwnAuxCode1 = P.m_nAuxCode1;
    p.m_nOwnAuxCode2 = P.m_nAuxCode2;
    return p;
}

void ApplyLoadedParams(const TraceFileState& files, WaveStore& store, MarkSamples& marks)
{
    ApplyLoadedParams(store, files.m_TestHeader, files.m_nFileKind, SorLoadParamsOf(files), marks);
}

}  // namespace otdr
