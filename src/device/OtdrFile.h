#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace otdr {

/// The contents of one of the instrument's ".otdr" text files. About 270 KB: keep it on the heap
/// and reuse it from file to file.
struct OtdrData
{
    static constexpr int MaxPoints = 32768;
    static constexpr int MaxEvents = 100;

    int m_nPointCount = 0;
    std::array<double, MaxPoints> m_dLevel{};  // dB per point
    int m_nRange = 0;                          // distance range, m
    int m_nPulseWidth = 0;                     // ns
    int m_nWavelength = 0;                     // nm
    float m_fGroupIndex = 0;
    float m_fAverageTime = 0;  // s
    int m_nTestKindA = 0;      // 1: automatic test
    int m_nTestKindB = 0;      // 1: averaging test, 2: real-time test
    int m_nYear = 0;
    int m_nMonth = 0;
    int m_nDay = 0;
    int m_nHour = 0;
    int m_nMinute = 0;
    int m_nSecond = 0;
    std::array<float, 5> m_fUnused{};
    int m_nEventCount = 0;
    std::array<int, MaxEvents> m_nEventPosition{};  // point index
    std::array<int, MaxEvents> m_nEventType{};      // 2: non-reflective, else reflective
    std::array<float, MaxEvents> m_fEventReflectance{};
    std::array<float, MaxEvents> m_fEventLoss{};
    std::array<float, MaxEvents> m_fEventAttenuation{};
    std::array<float, MaxEvents> m_fEventTotalLoss{};
    float m_fSamplingRate = 0;  // Hz
};

/// Reads an ".otdr" file (the name must end in ".otdr", any case) into data. False when the file
/// cannot be opened, a value is refused, or the file ends before its last field; what data then
/// holds must not be used, and reason (when given) says what was wrong.
bool ReadOtdrFile(const std::string& path, OtdrData& data, std::string* reason = nullptr);

/// The same, from the file's text.
bool ParseOtdrText(std::string_view text, OtdrData& data, std::string* reason = nullptr);

/// The test date of an ".otdr" file as "%4d.%02d.%02d  %02d:%02d:%02d", or empty when the file
/// cannot be read that far or its values are implausible.
std::string ReadOtdrTestDate(const std::string& folder, const std::string& name);

}  // namespace otdr
