#pragma once

#include "store/Tables.h"

#include <array>
#include <string>

namespace otdr {

/// The paths of one multi-wave load, wave 0 first.
using WavePaths = std::array<std::string, MaxWaves>;

/// Finds the files of the other wavelengths of the same measurement next to paths[0]: names that
/// differ only in the wavelength digits before the extension (route-1310.sor, route-1550.sor)
/// and whose date/time stamp, pulse-width count and acquisition range equal the chosen file's.
/// On return paths[0..count-1] are the files to load in wave order; 0 when the chosen file
/// itself cannot be read.
int FindSiblingFiles(WavePaths& paths);

}  // namespace otdr
