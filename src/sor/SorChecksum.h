#pragma once

#include <cstdint>
#include <span>

namespace otdr {

/// The checksum that SR-4731 files carry in their Cksum block: CRC-16/CCITT (polynomial
/// 0x1021, initial value 0xFFFF, no reflection, no final XOR) over every byte of the file
/// before the 2-byte value, which is stored little-endian.
std::uint16_t SorChecksum(std::span<const std::uint8_t> bytes);

/// Continues a checksum over more bytes; SorChecksum(a + b) == SorChecksumUpdate(SorChecksum(a), b).
std::uint16_t SorChecksumUpdate(std::uint16_t crc, std::span<const std::uint8_t> bytes);

}  // namespace otdr
