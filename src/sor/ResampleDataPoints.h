#pragma once

#include "sor/CSorFileRW.h"
#include "store/Tables.h"

#include <cstdint>
#include <span>

namespace otdr {

/// Maps a file's data points onto the store's 16384 levels (65535 minus the point's level in
/// 0.001 dB), segment by segment: more points are thinned out, fewer are interpolated linearly.
/// Levels the file's points do not reach are 0.
void ResampleDataPoints(const SorDataPts& points, std::span<std::uint16_t, TraceLength> out);

}  // namespace otdr
