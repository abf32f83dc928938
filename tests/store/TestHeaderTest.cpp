#include "store/TestHeader.h"

#include <array>
#include <cstring>
#include <gtest/gtest.h>

namespace otdr {
namespace {

// A header as a device file holds it, laid out byte by byte at the offsets of the format.
std::array<std::uint8_t, TestHeader::Size> Fixture()
{
    std::array<std::uint8_t, TestHeader::Size> b{};
    auto u16 = [&](std::size_t off, std::uint16_t v) {
        b[off] = v & 0xFF;
        b[off + 1] = v >> 8;
    };
    auto u32 = [&](std::size_t off, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[off + i] = (v >> (8 * i)) & 0xFF;
    };
    u16(0, 0x0102);  // test mode
    u16(2, 0x0304);  // reserved
    u16(4, 0x0005);  // wave count
    u16(6, 0x0106);  // wavelength indexes
    u16(8, 0x0207);
    u16(10, 0x0308);
    u16(12, 0x0409);
    u16(14, 0x050A);      // range index
    u16(16, 0x060B);      // resolution mode
    u16(18, 0x070C);      // Average-Test time
    u16(20, 0x080D);      // Auto-Test time
    u16(22, 0x090E);      // reserved
    u16(24, 0x0A0F);      // pulse
    u16(26, 0x0B10);      // setting
    u16(28, 0x0C11);      // length unit
    u32(30, 0x11223344);  // group indexes
    u32(34, 0x21324354);
    u32(38, 0x31425364);
    u32(42, 0x41526374);
    u16(46, 0x0D12);      // mark A
    u16(48, 0x0E13);      // mark B
    u16(50, 0x0F14);      // reserved
    u16(52, 0x1015);      // fibre number
    u32(54, 0x51627384);  // test time
    u32(58, 0x61728394);  // pulse flag
    u32(62, 0x01020304);  // event flags
    u32(66, 0x05060708);
    u32(70, 0x090A0B0C);
    u32(74, 0x0D0E0F10);
    // Sample spacings: the IEEE-754 bits of 0.25528 m, 1.0, -2.5 and 1e-300, little-endian.
    const double spacings[4] = {0.25528, 1.0, -2.5, 1e-300};
    for (int w = 0; w < 4; ++w) {
        std::uint64_t bits;
        std::memcpy(&bits, &spacings[w], 8);
        for (int i = 0; i < 8; ++i)
            b[78 + 8 * w + i] = (bits >> (8 * i)) & 0xFF;
    }
    for (int i = 0; i < 32; ++i)
        b[110 + i] = static_cast<std::uint8_t>(0xA0 + i);
    return b;
}

TEST(TestHeader, ReadsEveryFieldAtItsOffset)
{
    const auto bytes = Fixture();
    const TestHeader h = TestHeader::FromBytes(bytes);
    EXPECT_EQ(h.m_nTestMode, 0x0102);
    EXPECT_EQ(h.m_nReserved2, 0x0304);
    EXPECT_EQ(h.m_nWaveCount, 0x0005);
    EXPECT_EQ(h.m_nWavelengthIndex, (std::array<std::uint16_t, 4>{0x0106, 0x0207, 0x0308, 0x0409}));
    EXPECT_EQ(h.m_nRangeIndex, 0x050A);
    EXPECT_EQ(h.m_nResolutionMode, 0x060B);
    EXPECT_EQ(h.m_nAverageTime, 0x070C);
    EXPECT_EQ(h.m_nAutoAverageTime, 0x080D);
    EXPECT_EQ(h.m_nReserved22, 0x090E);
    EXPECT_EQ(h.m_nPulse, 0x0A0F);
    EXPECT_EQ(h.m_nSpclSetting, 0x0B10);
    EXPECT_EQ(h.m_nLengthUnit, 0x0C11);
    EXPECT_EQ(h.m_nGroupIndex, (std::array<std::uint32_t, 4>{0x11223344, 0x21324354, 0x31425364, 0x41526374}));
    EXPECT_EQ(h.m_nMarkA, 0x0D12);
    EXPECT_EQ(h.m_nMarkB, 0x0E13);
    EXPECT_EQ(h.m_nReserved50, 0x0F14);
    EXPECT_EQ(h.m_nFiberNumber, 0x1015);
    EXPECT_EQ(h.m_nTestTime, 0x51627384u);
    EXPECT_EQ(h.m_nPulseIsNs, 0x61728394u);
    EXPECT_EQ(h.m_nHasEvents, (std::array<std::uint32_t, 4>{0x01020304, 0x05060708, 0x090A0B0C, 0x0D0E0F10}));
    EXPECT_EQ(h.m_dSampleSpacing, (std::array<double, 4>{0.25528, 1.0, -2.5, 1e-300}));
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(h.m_Reserved110[i], 0xA0 + i) << i;
}

TEST(TestHeader, WritesTheSameBytesItRead)
{
    const auto bytes = Fixture();
    EXPECT_EQ(TestHeader::FromBytes(bytes).ToBytes(), bytes);
}

TEST(TestHeader, WritesEachFieldAtItsOffset)
{
    TestHeader h;
    h.m_nWaveCount = 2;
    h.m_nGroupIndex[1] = 146850;
    h.m_nTestTime = 1700000000;
    h.m_dSampleSpacing[3] = 0.5;
    const auto b = h.ToBytes();
    EXPECT_EQ(b[4], 2);
    EXPECT_EQ(b[34] | (b[35] << 8) | (b[36] << 16) | (b[37] << 24), 146850);
    EXPECT_EQ(static_cast<std::uint32_t>(b[54] | (b[55] << 8) | (b[56] << 16))
                  | (static_cast<std::uint32_t>(b[57]) << 24),
              1700000000u);
    // 0.5 is 0x3FE0000000000000.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(b[102 + i], 0) << i;
    EXPECT_EQ(b[108], 0xE0);
    EXPECT_EQ(b[109], 0x3F);
    // Nothing else is set.
    int nonZero = 0;
    for (auto v : b)
        nonZero += v != 0;
    EXPECT_EQ(nonZero, 1 + 3 + 3 + 2);  // 0x02; A2 3D 02; 00 F1 53 65; E0 3F
}

}  // namespace
}  // namespace otdr
