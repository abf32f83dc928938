#pragma once

#include "platform/MessageSink.h"
#include "sor/FindSiblingFiles.h"
#include "sor/TraceFileState.h"
#include "store/LoadResult.h"
#include "store/WaveStore.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace otdr {

/// The headline the caller shows after any failed load, with OpenFailedDetail below it.
inline constexpr const char* OpeningDataFileFailedText = "Opening data file is failed！";

/// The detail of a failed open: the file and why it failed, "PATH: REASON".
std::string OpenFailedDetail(const std::string& path, const LoadResult& result);

/// Shown when a file of the other wavelengths of a measurement cannot be opened with it.
inline constexpr const char* SiblingReadFailedText = "Reading file：%s is failed!";

/// SiblingReadFailedText for the file at path.
std::string SiblingReadFailedMessage(const std::string& path);

/// Where a SOR file's times lie on its trace, in 100 ps from its first sample.
struct FrontPanelPlacement
{
    std::int64_t m_nFrontPanelTime = 0;   // the instrument's front panel
    std::int64_t m_nEventTimeOrigin = 0;  // added to a key event's time to count from the front panel
};

/// The front panel of a file read whole, and the origin of its key event times.
FrontPanelPlacement FrontPanelOf(const CSorFileRW& sor);

/// Loads a trace file chosen by the user into the store: a SOR file together with its siblings
/// of the other wavelengths as waves 0..3. folder is the text before the file name in path,
/// with its final separator. Loaded when the store holds the new traces; the caller then runs
/// ApplyLoadedParams. A failed load shows nothing: it returns the reason, and changes nothing:
/// every file of the measurement is read before the store, the file state and the kind of the
/// last load are replaced. A file of another wavelength that cannot be read is left out, with
/// a message on sink naming it and, as its detail, the reason.
LoadResult LoadTraceFile(
    const std::string& path, const std::string& folder, TraceFileState& files, WaveStore& store, MessageSink& sink);

/// 1 when the open file starts with "Map" (a SOR file), else 0. The caller rewinds the file.
int IsSorFile(std::FILE* file);

/// Reads paths[w] into files.m_SorFile and fills wave w of the store and of the header from it.
/// -1 when the file cannot be read or holds no trace.
int LoadSorWave(int w, const std::string& path, TraceFileState& files, WaveStore& store);

/// Fills wave w of the store and of the header from a SOR file read whole.
void FillSorWave(int w, CSorFileRW& sor, TraceFileState& files, WaveStore& store);

/// File names relative to folder and the files' creation times of waves 0..count-1.
void SetWaveFileNames(WaveStore& store, const WavePaths& paths, int count, const std::string& folder);

/// The values of files.m_SorFile (wave 0's file) that the store derives its test conditions from.
SorLoadParams SorLoadParamsOf(const TraceFileState& files);

/// Runs the store's ApplyLoadedParams for the last load described by files.
void ApplyLoadedParams(const TraceFileState& files, WaveStore& store, MarkSamples& marks);

}  // namespace otdr
