#include "support/DeviceFiles.h"

#include "store/ByteOrder.h"

#include <cstdio>

namespace otdr::test {

TestHeader DeviceFileDesc::DefaultHeader()
{
    TestHeader h;
    h.m_nTestMode = 2;
    h.m_nWaveCount = 1;
    h.m_nWavelengthIndex = {6, 1, 0, 0};
    h.m_nRangeIndex = 4;
    h.m_nAverageTime = 30;
    h.m_nAutoAverageTime = 15;
    h.m_nPulse = 8;  // 500 ns
    h.m_nSpclSetting = 2;
    h.m_nGroupIndex = {146850, 146750, 146800, 146800};
    h.m_nMarkA = 1000;
    h.m_nMarkB = 7000;
    h.m_nTestTime = 1700000000;
    return h;
}

std::vector<std::uint16_t> RampTrace(int wave)
{
    std::vector<std::uint16_t> t(TraceLength);
    for (int k = 0; k < TraceLength; ++k)
        t[k] = static_cast<std::uint16_t>(std::max(3000, 45000 - wave * 1000 - k * 3));
    return t;
}

std::vector<std::uint8_t> BuildDeviceFile(const DeviceFileDesc& desc)
{
    std::vector<std::uint8_t> bytes(DeviceFormat::TraceOffset);
    PutLe32(bytes.data(), desc.version);
    desc.header.ToBytes(
        std::span<std::uint8_t, TestHeader::Size>(bytes.data() + DeviceFormat::HeaderOffset, TestHeader::Size));
    const int waves = std::max<int>(1, std::min<int>(desc.header.m_nWaveCount, 8));
    for (int w = 0; w < waves; ++w) {
        const std::vector<std::uint16_t> trace =
            w < static_cast<int>(desc.traces.size()) ? desc.traces[w] : RampTrace(w);
        for (int k = 0; k < TraceLength; ++k) {
            const std::uint16_t v = k < static_cast<int>(trace.size()) ? trace[k] : 0;
            bytes.push_back(static_cast<std::uint8_t>(v));
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    for (const DeviceEventRecord& r : desc.events) {
        std::array<std::uint8_t, DeviceFormat::EventRecordBytes> rec{};
        r.ToBytes(rec);
        bytes.insert(bytes.end(), rec.begin(), rec.end());
    }
    if (desc.truncateTo != 0 && desc.truncateTo < bytes.size())
        bytes.resize(desc.truncateTo);
    return bytes;
}

DeviceEventRecord MakeEventRecord(int n)
{
    DeviceEventRecord r;
    r.m_nCount = static_cast<std::uint16_t>(n);
    for (int i = 0; i < std::min(n, MaxEvents); ++i) {
        r.m_nIndex[i] = static_cast<std::uint16_t>(1000 * (i + 1));
        r.m_nType[i] = static_cast<std::uint16_t>(i % 3);
        r.m_fDistance[i] = 0.5f * static_cast<float>(i + 1);
        r.m_fAttenuation[i] = 0.2f;
        r.m_fLoss[i] = 0.1f * static_cast<float>(i + 1);
        r.m_fReflectance[i] = -40.0f - static_cast<float>(i);
        r.m_fTotalLoss[i] = 1.0f + static_cast<float>(i);
    }
    return r;
}

std::string BuildOtdrText(const OtdrDesc& s)
{
    std::string t;
    char buf[128];
    auto add = [&](const char* text) {
        t += text;
        t += ' ';
    };
    const int count = s.pointCountOverride != -1 ? s.pointCountOverride : static_cast<int>(s.levels.size());
    std::snprintf(buf, sizeof buf, "%d\n", count);
    t += buf;
    for (std::size_t i = 0; i < s.levels.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%.3f", s.levels[i]);
        add(buf);
        if (i % 16 == 15)
            t += '\n';
    }
    std::snprintf(buf,
                  sizeof buf,
                  "\n%d\n%d\n%d\n%.4f\n%.2f\n%d\n%d\n",
                  s.range,
                  s.pulseWidth,
                  s.wavelength,
                  s.groupIndex,
                  s.averageTime,
                  s.testKindA,
                  s.testKindB);
    t += buf;
    std::snprintf(
        buf, sizeof buf, "%d %d %d %d %d %d\n", s.date[0], s.date[1], s.date[2], s.date[3], s.date[4], s.date[5]);
    t += buf;
    t += "0.0 0.0 0.0 0.0 0.0\n";
    std::snprintf(buf, sizeof buf, "%d\n", static_cast<int>(s.events.size()));
    t += buf;
    for (const auto& e : s.events) {
        std::snprintf(buf,
                      sizeof buf,
                      "%d %d %.3f %.3f %.3f %.3f\n",
                      e.position,
                      e.type,
                      e.reflectance,
                      e.loss,
                      e.attenuation,
                      e.totalLoss);
        t += buf;
    }
    if (!s.stopBeforeSamplingRate) {
        std::snprintf(buf, sizeof buf, "%.1f\n", s.samplingRate);
        t += buf;
    }
    return t;
}

}  // namespace otdr::test
