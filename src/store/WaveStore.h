#pragma once

#include "store/Tables.h"
#include "store/TestHeader.h"

#include <array>
#include <cstdint>
#include <string>

namespace otdr {

/// Sample indexes of mark A [0] and mark B [1]; the marks belong to the view state,
/// but loading a file places them.
using MarkSamples = std::array<std::uint32_t, 2>;

template <typename T> using PerWave = std::array<T, MaxWaves>;

template <typename T> using EventColumn = std::array<std::array<T, MaxEvents>, MaxWaves>;

/// The one in-memory model of the loaded traces: up to four waves of the same fibre with their
/// levels, texts, event tables and the test conditions they share. Texts are UTF-8.
/// About 200 KB: create it on the heap.
struct WaveStore
{
    // Store-wide test conditions.
    std::uint16_t m_nWaveCount = 0;
    std::uint16_t m_nCurWave = 0;
    std::uint16_t m_nCurWavelengthIndex = 6;
    PerWave<std::int16_t> m_nWaveWavelengthIndex = {1, 0, 0, 0};
    std::int32_t m_nPointCount = TraceLength;
    double m_dSampleSpacing = 0;  // metres per sample
    std::array<float, WavelengthCount> m_fGroupIndex{};
    std::uint16_t m_nTestMode = 2;  // 0 Auto-Test, 1 Real-Time Test, 2 Average-Test
    std::uint16_t m_nRangeIndex = 3;
    std::uint16_t m_nAverageTime = 10;     // s, Average-Test
    std::uint16_t m_nAutoAverageTime = 5;  // s, Auto-Test
    std::uint16_t m_nPulseWidth = 50;      // ns
    std::uint16_t m_nSpclSetting = 2;
    std::uint16_t m_nReadoutMode = 0;     // 0 Average-L, 1 Event-L, 2 Reflect-L
    std::uint16_t m_nResolutionMode = 0;  // 0 Standard, 1 High Resolution, 2 Fast Test
    std::uint16_t m_nLengthUnit = 0;      // 0 km, 1 kft, 2 mi
    float m_fLossThreshold = 0.1f;        // dB
    float m_fReflThreshold = 40.0f;       // dB; a SOR load stores it negative
    float m_fEndThreshold = 10.0f;        // dB
    double m_dLaunchFiberKm = 0;          // displayed wave, 0..40 km
    double m_dReceiveFiberKm = 0;         // displayed wave, 0..40 km
    std::int32_t m_bHasEvents = 0;

    // SupParams texts of the last SOR load.
    std::string m_strSupplier;
    std::string m_strMainframeId;
    std::string m_strMainframeSn;
    std::string m_strModuleId;
    std::string m_strModuleSn;
    std::string m_strSoftwareRev;
    std::string m_strSupOther;

    // Per wave. Levels are 0.001 dB measured down from the top of the 16-bit scale
    // (65535 minus the SOR data point): a larger sample is a stronger backscatter.
    PerWave<std::array<std::uint16_t, TraceLength>> m_pSamples{};
    PerWave<std::string> m_strCableId;
    PerWave<std::string> m_strFiberId;
    PerWave<std::string> m_strOrigLocation;
    PerWave<std::string> m_strTermLocation;
    PerWave<std::string> m_strCableCode;
    PerWave<std::string> m_strDataFlag;  // "BC", "RC" or "OT"
    PerWave<std::string> m_strOperator;
    PerWave<std::string> m_strMask;  // the next three are in no file format
    PerWave<std::string> m_strUser;
    PerWave<std::string> m_strDeviceName;
    PerWave<std::string> m_strComment;
    PerWave<std::int16_t> m_nFiberType{};        // ITU-T G.65x
    PerWave<std::int32_t> m_nLaunchFiberTime{};  // 100 ps, one-way
    PerWave<std::int32_t> m_nLaunchFiberDist{};  // SOR user offset distance
    PerWave<std::int32_t> m_nReceiveFiberTime{};
    PerWave<std::int32_t> m_nReceiveFiberDist{};  // 0.1 m
    PerWave<std::int32_t> m_nAuxFiberTime{};
    PerWave<std::int32_t> m_nAuxFiberDist{};
    PerWave<std::uint16_t> m_nAuxCode1{};
    PerWave<std::uint16_t> m_nAuxCode2{};
    PerWave<std::int64_t> m_tTestTime{};  // seconds since 1970-01-01 UTC
    // Where the instrument's front panel lies, in samples after the first stored sample (0 for
    // the instrument's own traces; other makers' traces may start before the front panel).
    // Distances count from it; the samples before it are no fibre.
    PerWave<double> m_dFrontPanelSample{};
    // Backscatter coefficient (dB, for a 1 ns pulse) the instrument states for wave w, which its
    // reflectances are computed with; 0 when the file states none (the wavelength's own then).
    PerWave<double> m_dBackscatter{};
    PerWave<std::string> m_strFileName;  // relative to m_strFolder
    PerWave<std::string> m_strFolder;    // ends with the path separator
    PerWave<std::string> m_strFileDate;  // file creation time, local, "%4d/%d/%d %02d:%02d:%02d"

    // Event tables: rows 0..m_nEventCount[w]-1 of wave w are valid, in increasing position.
    PerWave<std::uint16_t> m_nEventCount{};
    EventColumn<std::uint16_t> m_nEventIndex{};                 // sample index
    EventColumn<std::uint16_t> m_nEventType{};                  // EventType
    EventColumn<float> m_fEventDistance{};                      // km from the front panel
    EventColumn<float> m_fEventAttenuation{};                   // dB/km of the section ending here
    EventColumn<float> m_fEventLoss{};                          // dB
    EventColumn<float> m_fEventReflectance{};                   // dB, negative for a reflection
    EventColumn<float> m_fEventTotalLoss{};                     // dB, cumulative up to and including the event
    EventColumn<std::array<std::int32_t, 5>> m_nEventMarker{};  // SOR marker sample indexes

    WaveStore();
};

/// The values of a SOR load that the store derives its test conditions from: FxdParams of
/// wave 0's file and, for the program's own files, its proprietary record.
struct SorLoadParams
{
    std::string m_strDistanceUnits;         // FxdParams units of distance, e.g. "km"
    std::uint32_t m_nAcquisitionRange = 0;  // 100 ps
    std::int32_t m_nAcquisitionRangeDist = 0;
    std::uint32_t m_nGroupIndex = 146800;  // × 100000
    std::uint16_t m_nPulseWidth0 = 0;      // first pulse width, ns
    std::uint32_t m_nDateTime = 0;         // seconds since 1970-01-01 UTC
    std::uint32_t m_nNumberOfAverages = 0;
    std::uint32_t m_nNumberOfDataPoints = 0;  // FxdParams points of the first pulse width
    bool m_bOwnSupplier = false;

    // The program's own proprietary record (meaningful only when m_bOwnSupplier is set).
    std::uint16_t m_nOwnTestMode = 2;
    std::uint16_t m_nOwnReadoutMode = 0;
    std::uint16_t m_nOwnResolutionMode = 0;
    std::uint16_t m_nOwnSetting = 0;
    std::uint16_t m_nOwnMarkB = 0;
    std::int32_t m_nOwnReceiveTime = 0;
    std::int32_t m_nOwnReceiveDist = 0;
    std::int32_t m_nOwnAuxTime = 0;
    std::int32_t m_nOwnAuxDist = 0;
    std::uint16_t m_nOwnAuxCode1 = 0;
    std::uint16_t m_nOwnAuxCode2 = 0;
};

/// Kind of the last load.
enum FileKind : int
{
    DeviceFile = 0,
    SorFile = 1,
};

/// Metres per sample of the store's range index at the displayed wavelength's group index.
double SampleSpacingFromRange(const WaveStore& store);

/// Backscatter coefficient B (dB, 1 ns pulse) of the reflectance formula at a wavelength index:
/// 81.7 for 1310 nm (index 1), else 80.3.
double DefaultBackscatter(int wavelengthIndex);

/// The backscatter coefficient of wave w: the one its file states, else the wavelength's own.
double BackscatterOf(const WaveStore& store, int w);

/// The backscatter coefficient of the displayed wave.
double CurrentBackscatter(const WaveStore& store);

/// Front panel of the displayed wave, in samples after its first sample.
double FrontPanelSample(const WaveStore& store);

/// Distance in km from the front panel of sample k of the displayed wave.
double SampleToKm(const WaveStore& store, double k);

/// The sample of the displayed wave that lies km from the front panel (not rounded).
double KmToSample(const WaveStore& store, double km);

/// Sets the launch or receive fibre of wave w to km (0..40), as the fibre information does:
/// the time at the wave's group index, the distance in 0.1 m and, for the displayed wave, the
/// length the event table counts from.
void SetLaunchFiberKm(WaveStore& store, int w, double km);
void SetReceiveFiberKm(WaveStore& store, int w, double km);

/// Start-up reset, run once before the first load: zeroed traces, default texts and marks.
void ResetWaveStore(WaveStore& store, MarkSamples& marks);

/// Empties the event table of wave w, all but its marker positions.
void ClearEventTable(WaveStore& store, int w);

/// Empties the event tables of all four waves, markers included; m_bHasEvents becomes 0.
void ClearEventTables(WaveStore& store);

/// Test conditions of a device-format load, from its header.
void ApplyTestHeader(WaveStore& store, const TestHeader& header, MarkSamples& marks);

/// Test conditions of a SOR load; the loader has put each file's wavelength and group index
/// into the header.
void ApplySorParams(WaveStore& store, const TestHeader& header, const SorLoadParams& sor, MarkSamples& marks);

/// Runs after every successful load: applies the header or the SOR values, then drops the event
/// tables that the files did not carry and sets m_bHasEvents.
void ApplyLoadedParams(
    WaveStore& store, const TestHeader& header, FileKind kind, const SorLoadParams& sor, MarkSamples& marks);

/// "Change Wave": makes the next loaded wave current, wrapping after the last, and re-derives
/// the wavelength index and the launch and receive lengths. Returns false when fewer than two
/// waves are recorded in the header, in which case nothing changes.
bool SwitchToNextWave(WaveStore& store, const TestHeader& header);

}  // namespace otdr
