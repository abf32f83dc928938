#pragma once

#include <cstddef>

// Array indexes from the ints the analysis computes with.
namespace otdr::analysis {

inline std::size_t Ix(int i)
{
    return static_cast<std::size_t>(i);
}

}  // namespace otdr::analysis
