#include "sor/SorChecksum.h"

#include <array>

namespace otdr {

namespace {

constexpr std::array<std::uint16_t, 256> MakeTable()
{
    std::array<std::uint16_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned crc = b << 8;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x8000u) != 0 ? (crc << 1) ^ 0x1021u : crc << 1;
        table[b] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> CrcTable = MakeTable();

}  // namespace

std::uint16_t SorChecksumUpdate(std::uint16_t crc, std::span<const std::uint8_t> bytes)
{
    unsigned c = crc;
    for (std::uint8_t b : bytes)
        c = (c << 8) ^ CrcTable[((c >> 8) ^ b) & 0xFFu];
    return static_cast<std::uint16_t>(c);
}

std::uint16_t SorChecksum(std::span<const std::uint8_t> bytes)
{
    return SorChecksumUpdate(0xFFFF, bytes);
}

}  // namespace otdr
