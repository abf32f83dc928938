#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace otdr {

// Every integer in the trace files is little-endian; these read and write it from bytes
// whatever the host's byte order or alignment.

inline std::uint16_t GetLe16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

inline std::uint32_t GetLe32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
           | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::uint64_t GetLe64(const std::uint8_t* p)
{
    return static_cast<std::uint64_t>(GetLe32(p)) | (static_cast<std::uint64_t>(GetLe32(p + 4)) << 32);
}

inline double GetLeDouble(const std::uint8_t* p)
{
    return std::bit_cast<double>(GetLe64(p));
}

inline void PutLe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void PutLe64(std::uint8_t* p, std::uint64_t v)
{
    PutLe32(p, static_cast<std::uint32_t>(v));
    PutLe32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

inline void PutLeDouble(std::uint8_t* p, double v)
{
    PutLe64(p, std::bit_cast<std::uint64_t>(v));
}

}  // namespace otdr
