#include "store/TestHeader.h"

#include "store/ByteOrder.h"

#include <algorithm>

namespace otdr {

TestHeader TestHeader::FromBytes(std::span<const std::uint8_t, Size> bytes)
{
    const std::uint8_t* p = bytes.data();
    TestHeader h;
    h.m_nTestMode = GetLe16(p + 0);
    h.m_nReserved2 = GetLe16(p + 2);
    h.m_nWaveCount = GetLe16(p + 4);
    for (int i = 0; i < MaxWaves; ++i)
        h.m_nWavelengthIndex[i] = GetLe16(p + 6 + 2 * i);
    h.m_nRangeIndex = GetLe16(p + 14);
    h.m_nResolutionMode = GetLe16(p + 16);
    h.m_nAverageTime = GetLe16(p + 18);
    h.m_nAutoAverageTime = GetLe16(p + 20);
    h.m_nReserved22 = GetLe16(p + 22);
    h.m_nPulse = GetLe16(p + 24);
    h.m_nSpclSetting = GetLe16(p + 26);
    h.m_nLengthUnit = GetLe16(p + 28);
    for (int i = 0; i < MaxWaves; ++i)
        h.m_nGroupIndex[i] = GetLe32(p + 30 + 4 * i);
    h.m_nMarkA = GetLe16(p + 46);
    h.m_nMarkB = GetLe16(p + 48);
    h.m_nReserved50 = GetLe16(p + 50);
    h.m_nFiberNumber = GetLe16(p + 52);
    h.m_nTestTime = GetLe32(p + 54);
    h.m_nPulseIsNs = GetLe32(p + 58);
    for (int i = 0; i < MaxWaves; ++i)
        h.m_nHasEvents[i] = GetLe32(p + 62 + 4 * i);
    for (int i = 0; i < MaxWaves; ++i)
        h.m_dSampleSpacing[i] = GetLeDouble(p + 78 + 8 * i);
    std::copy_n(p + 110, h.m_Reserved110.size(), h.m_Reserved110.begin());
    return h;
}

void TestHeader::ToBytes(std::span<std::uint8_t, Size> bytes) const
{
    std::uint8_t* p = bytes.data();
    PutLe16(p + 0, m_nTestMode);
    PutLe16(p + 2, m_nReserved2);
    PutLe16(p + 4, m_nWaveCount);
    for (int i = 0; i < MaxWaves; ++i)
        PutLe16(p + 6 + 2 * i, m_nWavelengthIndex[i]);
    PutLe16(p + 14, m_nRangeIndex);
    PutLe16(p + 16, m_nResolutionMode);
    PutLe16(p + 18, m_nAverageTime);
    PutLe16(p + 20, m_nAutoAverageTime);
    PutLe16(p + 22, m_nReserved22);
    PutLe16(p + 24, m_nPulse);
    PutLe16(p + 26, m_nSpclSetting);
    PutLe16(p + 28, m_nLengthUnit);
    for (int i = 0; i < MaxWaves; ++i)
        PutLe32(p + 30 + 4 * i, m_nGroupIndex[i]);
    PutLe16(p + 46, m_nMarkA);
    PutLe16(p + 48, m_nMarkB);
    PutLe16(p + 50, m_nReserved50);
    PutLe16(p + 52, m_nFiberNumber);
    PutLe32(p + 54, m_nTestTime);
    PutLe32(p + 58, m_nPulseIsNs);
    for (int i = 0; i < MaxWaves; ++i)
        PutLe32(p + 62 + 4 * i, m_nHasEvents[i]);
    for (int i = 0; i < MaxWaves; ++i)
        PutLeDouble(p + 78 + 8 * i, m_dSampleSpacing[i]);
    std::copy(m_Reserved110.begin(), m_Reserved110.end(), p + 110);
}

std::array<std::uint8_t, TestHeader::Size> TestHeader::ToBytes() const
{
    std::array<std::uint8_t, Size> bytes{};
    ToBytes(bytes);
    return bytes;
}

}  // namespace otdr
