#pragma once

#include "analysis/CAnalyse.h"

#include <cstddef>
#include <cstdint>

// Small helpers the analysis sources share: array indexes from ints, and the two halves of an
// event-list entry (sample position, reflective flag).
namespace otdr::analysis {

inline std::size_t Ix(int i)
{
    return static_cast<std::size_t>(i);
}

constexpr int Pos(std::uint16_t v)
{
    return v & PositionMask;
}

constexpr bool IsRefl(std::uint16_t v)
{
    return (v & ReflectiveBit) != 0;
}

}  // namespace otdr::analysis
