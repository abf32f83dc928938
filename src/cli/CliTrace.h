#pragma once

#include "cli/Json.h"
#include "platform/MessageSink.h"
#include "sor/TraceFileState.h"
#include "store/LoadResult.h"
#include "store/WaveStore.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace otdr::cli {

/// The name the commands print for an event kind ("non_reflective", "gain", "reflective",
/// "splitter", "end"; "unknown" for any other code).
const char* EventTypeName(std::uint16_t type);

/// Opens a trace file as the main window does: start-up store, the load with the files of its
/// other wavelengths, then the test conditions. On failure "Opening data file is failed！" goes
/// to sink with the file and the reason as its detail, and the reason is returned.
LoadResult
OpenTrace(const std::string& path, TraceFileState& files, WaveStore& store, MarkSamples& marks, MessageSink& sink);

/// The trace files that paths name, in order: a folder stands for its files ending in ".sor"
/// (in any case, by name, without names starting with "."); anything else stays as given, so
/// that opening it reports why it is no trace file. folders says whether a folder was among them.
std::vector<std::string> TraceFilesOf(const std::vector<std::string>& paths, bool* folders = nullptr);

/// Makes wave w the displayed one as "Change Wave" does, so that its wavelength index, fibre
/// lengths and distance origin are the ones the analysis and the distances read.
void ShowWave(WaveStore& store, const TestHeader& header, int w);

/// One event of a wave as the commands print it. A value that does not apply is empty: the
/// number of an event in the launch or receive fibre, the loss of the fibre end, the
/// reflectance of an event that reflects nothing, the attenuation of an event at the trace
/// start, with no fibre before it;
/// the same cells the window's event list leaves empty or shows as "------".
struct EventOutput
{
    std::optional<int> m_nNumber;  // as the window and the plot number it
    int m_nIndex = 0;              // sample
    const char* m_pType = "";      // EventTypeName
    float m_fDistanceKm = 0;
    std::optional<float> m_fLossDb;
    std::optional<float> m_fReflectanceDb;
    std::optional<float> m_fAttenuationDbPerKm;  // of the section that ends at the event
    float m_fTotalLossDb = 0;
};

/// The events of wave w, which must be the displayed wave (ShowWave): its launch and receive
/// fibres decide the numbers.
std::vector<EventOutput> EventsOf(const WaveStore& s, int w);

/// A value as a CSV cell in the given printf format; empty for one that does not apply.
std::string CsvValue(const std::optional<float>& value, const char* format);

/// The member "events": the event table of wave w (the displayed wave), one object per event,
/// as analyse and export print it; null for a value that does not apply.
void PrintJsonEventArray(JsonWriter& json, const WaveStore& s, int w);

}  // namespace otdr::cli
