#pragma once

// The bytes the analysis fuzz entry takes: one wave as a load leaves it in the store.
//   0      range index (modulo the table)        1      wavelength index (modulo the table)
//   2      bit 0: a SOR load (else a device one) 3      reflectance threshold, −0.5 dB steps
//   4..5   pulse width, ns                        6..7   spacing, mm per sample (0: the range's)
//   8..9   front panel, 1/16 sample              10..11  launch fibre, 10 ns one-way
//  12..13  receive fibre, 10 ns one-way           14     loss threshold, 0.01 dB steps
//  15     end threshold, 0.1 dB steps            16..    levels, 16 bits each
// Numbers are little-endian. Levels the bytes do not reach stay at the last one given, as a
// short trace's end is held.

#include "store/WaveStore.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace otdr::fuzz {

inline constexpr std::size_t AnalyseInputHeader = 16;

inline std::uint16_t U16At(std::span<const std::uint8_t> b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

/// Fills store (one wave, the displayed one), header and kind from bytes; false when the bytes
/// are too short for the conditions.
inline bool
DecodeAnalyseInput(std::span<const std::uint8_t> bytes, WaveStore& store, TestHeader& header, FileKind& kind)
{
    if (bytes.size() < AnalyseInputHeader)
        return false;
    const int range = bytes[0] % RangeCount;
    const int wavelength = bytes[1] % WavelengthCount;
    kind = (bytes[2] & 1) != 0 ? SorFile : DeviceFile;

    store.m_nWaveCount = 1;
    store.m_nCurWave = 0;
    store.m_nCurWavelengthIndex = static_cast<std::uint16_t>(wavelength);
    store.m_nWaveWavelengthIndex[0] = static_cast<std::int16_t>(wavelength);
    store.m_fGroupIndex.fill(1.468f);
    store.m_nRangeIndex = static_cast<std::uint16_t>(range);
    store.m_nPulseWidth = U16At(bytes, 4);
    store.m_dFrontPanelSample[0] = U16At(bytes, 8) / 16.0;
    store.m_nLaunchFiberTime[0] = U16At(bytes, 10) * 100;
    store.m_nReceiveFiberTime[0] = U16At(bytes, 12) * 100;
    store.m_fLossThreshold = static_cast<float>(bytes[14] * 0.01);
    store.m_fReflThreshold = static_cast<float>(kind == SorFile ? -bytes[3] * 0.5 : bytes[3] * 0.5);
    store.m_fEndThreshold = static_cast<float>(bytes[15] * 0.1);
    store.m_nEventCount[0] = 0;

    header = TestHeader{};
    header.m_nWaveCount = 1;
    header.m_nWavelengthIndex[0] = static_cast<std::uint16_t>(wavelength);
    header.m_nRangeIndex = static_cast<std::uint16_t>(range);
    header.m_dSampleSpacing[0] = U16At(bytes, 6) / 1000.0;

    auto& levels = store.m_pSamples[0];
    std::uint16_t last = 0;
    std::size_t i = 0;
    for (std::size_t at = AnalyseInputHeader; at + 1 < bytes.size() && i < levels.size(); at += 2, ++i)
        levels[i] = last = U16At(bytes, at);
    std::fill(levels.begin() + static_cast<std::ptrdiff_t>(i), levels.end(), last);
    return true;
}

/// The bytes of the displayed wave of store, as DecodeAnalyseInput takes them back (the
/// conditions rounded to its steps), with its first count levels.
inline std::vector<std::uint8_t>
EncodeAnalyseInput(const WaveStore& store, const TestHeader& header, FileKind kind, int count)
{
    const auto w = static_cast<std::size_t>(store.m_nCurWave);
    auto clamp16 = [](double v) { return static_cast<std::uint16_t>(std::clamp(v, 0.0, 65535.0)); };
    auto clamp8 = [](double v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0)); };
    std::vector<std::uint8_t> b(AnalyseInputHeader);
    auto put16 = [&b](std::size_t at, std::uint16_t v) {
        b[at] = static_cast<std::uint8_t>(v & 0xFF);
        b[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    b[0] = static_cast<std::uint8_t>(store.m_nRangeIndex);
    b[1] = static_cast<std::uint8_t>(store.m_nCurWavelengthIndex);
    b[2] = kind == SorFile ? 1 : 0;
    b[3] = clamp8(std::abs(store.m_fReflThreshold) * 2.0);
    put16(4, store.m_nPulseWidth);
    put16(6, clamp16(header.m_dSampleSpacing[w] * 1000.0 + 0.5));
    put16(8, clamp16(store.m_dFrontPanelSample[w] * 16.0 + 0.5));
    put16(10, clamp16(store.m_nLaunchFiberTime[w] / 100.0 + 0.5));
    put16(12, clamp16(store.m_nReceiveFiberTime[w] / 100.0 + 0.5));
    b[14] = clamp8(store.m_fLossThreshold * 100.0 + 0.5);
    b[15] = clamp8(store.m_fEndThreshold * 10.0 + 0.5);
    const auto& levels = store.m_pSamples[w];
    for (int i = 0; i < std::min<int>(count, TraceLength); ++i) {
        b.push_back(static_cast<std::uint8_t>(levels[static_cast<std::size_t>(i)] & 0xFF));
        b.push_back(static_cast<std::uint8_t>(levels[static_cast<std::size_t>(i)] >> 8));
    }
    return b;
}

}  // namespace otdr::fuzz
