#pragma once

#include "cli/Json.h"
#include "platform/MessageSink.h"
#include "sor/TraceFileState.h"
#include "store/LoadResult.h"
#include "store/WaveStore.h"

#include <cstdint>
#include <string>

namespace otdr::cli {

/// The name the commands print for an event kind ("non_reflective", "gain", "reflective",
/// "splitter", "end"; "unknown" for any other code).
const char* EventTypeName(std::uint16_t type);

/// Opens a trace file as the main window does: start-up store, the load with the files of its
/// other wavelengths, then the test conditions. On failure "Opening data file is failed！" goes
/// to sink with the file and the reason as its detail, and the reason is returned.
LoadResult
OpenTrace(const std::string& path, TraceFileState& files, WaveStore& store, MarkSamples& marks, MessageSink& sink);

/// Makes wave w the displayed one as "Change Wave" does, so that its wavelength index, fibre
/// lengths and distance origin are the ones the analysis and the distances read.
void ShowWave(WaveStore& store, const TestHeader& header, int w);

/// The member "events": the event table of wave w, one object per event, as analyse and export
/// print it.
void PrintJsonEventArray(JsonWriter& json, const WaveStore& s, int w);

}  // namespace otdr::cli
