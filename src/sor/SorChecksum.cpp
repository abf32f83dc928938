#include "sor/SorChecksum.h"

#include <array>

namespace otdr {

namespace {

// Tables[k][x]: the CRC of byte x followed by k zero bytes. Sixteen bytes are folded in at a
// time ("slicing by sixteen"), so that the checksum keeps up with reading a whole file: `info`
// over a folder of traces spent a quarter of its time here with eight.
constexpr std::array<std::array<std::uint16_t, 256>, 16> MakeTables()
{
    std::array<std::array<std::uint16_t, 256>, 16> tables{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned crc = b << 8;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x8000u) != 0 ? (crc << 1) ^ 0x1021u : crc << 1;
        tables[0][b] = static_cast<std::uint16_t>(crc);
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (unsigned b = 0; b < 256; ++b) {
            const unsigned prev = tables[k - 1][b];
            tables[k][b] = static_cast<std::uint16_t>((prev << 8) ^ tables[0][prev >> 8]);
        }
    }
    return tables;
}

constexpr auto Tables = MakeTables();

}  // namespace

std::uint16_t SorChecksumUpdate(std::uint16_t crc, std::span<const std::uint8_t> bytes)
{
    unsigned c = crc;
    const std::uint8_t* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 16; n -= 16, p += 16) {
        c = Tables[15][((c >> 8) ^ p[0]) & 0xFFu] ^ Tables[14][(c ^ p[1]) & 0xFFu] ^ Tables[13][p[2]] ^ Tables[12][p[3]]
            ^ Tables[11][p[4]] ^ Tables[10][p[5]] ^ Tables[9][p[6]] ^ Tables[8][p[7]] ^ Tables[7][p[8]]
            ^ Tables[6][p[9]] ^ Tables[5][p[10]] ^ Tables[4][p[11]] ^ Tables[3][p[12]] ^ Tables[2][p[13]]
            ^ Tables[1][p[14]] ^ Tables[0][p[15]];
    }
    for (; n > 0; --n, ++p)
        c = (c << 8) ^ Tables[0][((c >> 8) ^ *p) & 0xFFu];
    return static_cast<std::uint16_t>(c);
}

std::uint16_t SorChecksum(std::span<const std::uint8_t> bytes)
{
    return SorChecksumUpdate(0xFFFF, bytes);
}

}  // namespace otdr
