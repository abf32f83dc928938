#pragma once

#include "platform/MessageSink.h"
#include "store/TestHeader.h"
#include "store/WaveStore.h"

#include <string>
#include <vector>

namespace otdr {

class CAnalyse;

/// Analyses every wave of the last load in turn, each as if it were displayed, and ends on the
/// wave that was displayed, analysed last so that the store's conditions are its own again.
/// Returns the wavelengths (nm) of the waves analysed, in the order of the waves; empty when no
/// trace is loaded.
std::vector<int>
AnalyseAllWaves(WaveStore& store, const TestHeader& header, FileKind kind, CAnalyse& analyse, MessageSink& sink);

/// The status line after an analysis: "Analysed 1310 nm, 1550 nm"; "No wave analysed" for none.
std::string AnalysedWavesText(const std::vector<int>& wavelengthsNm);

}  // namespace otdr
