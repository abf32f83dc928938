#pragma once

#include "sor/CSorFileRW.h"
#include "sor/TraceFileState.h"
#include "store/WaveStore.h"

#include <cstdint>
#include <string>
#include <vector>

namespace otdr {

/// Results of SaveWaves; the caller turns them into a message.
enum SaveResult : int
{
    SaveOk = 0,
    SaveNoData = 1,        // "Not have data wave, save failed！"; nothing written
    SaveBadWaveCount = 4,  // not 1..4 waves; nothing written
    SaveFailed = 5,        // a file could not be written; the files of earlier waves stay written
};

/// Texts the caller shows for the results.
inline constexpr const char* SaveNoDataText = "Not have data wave, save failed！";
inline constexpr const char* SaveFailedText = "Save Failed！";

/// Whether the store holds a trace worth saving; SaveWaves refuses with SaveNoData otherwise.
bool HasWaveData(const WaveStore& store);

/// The files SaveWaves(path, ...) writes, wave by wave: path itself for one wave, else one
/// "-<nm>.sor" file per wave. Empty when the wave count is not 1..4.
std::vector<std::string>
SaveWaveFileNames(const std::string& path, const TraceFileState& files, const WaveStore& store);

/// The name a save of waveCount waves suggests for a trace opened from fileName: the name itself
/// for one wave; for several, the name without the "-<nm>" before ".sor" that marks one of the
/// sibling files, so that the save writes the siblings again rather than "route-1550-1310.sor".
std::string SaveNameSuggestion(const std::string& fileName, int waveCount);

/// Writes every loaded wave to a SOR file of its own: path itself for one wave, otherwise path
/// without its extension followed by "-<nm>.sor" (route-1310.sor, route-1550.sor), which the
/// loader finds again as siblings. Each file replaces its old version only once it is complete.
/// files.m_SorFile holds the last file written afterwards. filter, when given, is put between
/// the encoder and each file.
int SaveWaves(const std::string& path,
              TraceFileState& files,
              WaveStore& store,
              const MarkSamples& marks,
              const ByteWriterFilter& filter = {});

/// Fills files.m_SorFile from wave w of the store, whose wavelength index is x, with the date
/// and time t (seconds since 1970-01-01 UTC), and computes its block sizes.
void PrepareSorForSave(
    int w, int x, std::uint32_t t, TraceFileState& files, WaveStore& store, const MarkSamples& marks);

}  // namespace otdr
