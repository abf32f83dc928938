#include "device/OtdrFile.h"

#include "platform/FileNames.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string_view>

namespace otdr {

namespace {

// Largest ".otdr" file read: 32768 levels and 100 events take well under a megabyte.
constexpr std::size_t MaxOtdrFileBytes = 16 * 1024 * 1024;

// Reads whitespace-separated numbers the way the instrument's files are written: an integer
// field takes the longest run of sign and digits, a real field the longest number.
class NumberScanner
{
public:
    explicit NumberScanner(std::string_view text)
        : m_Text(text)
    {}

    bool Int(int& value) { return Number(value); }

    bool Double(double& value) { return Number(value); }

    bool Float(float& value)
    {
        double d = 0;
        if (!Double(d))
            return false;
        value = static_cast<float>(d);
        return true;
    }

private:
    // An optional "+" and the longest number of the type's form; a number out of the type's
    // range refuses the field.
    template <typename T> bool Number(T& value)
    {
        SkipSpace();
        const char* begin = m_Text.data() + m_nPos;
        const char* end = m_Text.data() + m_Text.size();
        if (begin != end && *begin == '+')
            ++begin;
        const auto [ptr, ec] = std::from_chars(begin, end, value);
        if (ec != std::errc())
            return false;
        m_nPos = static_cast<std::size_t>(ptr - m_Text.data());
        return true;
    }

    void SkipSpace()
    {
        while (m_nPos < m_Text.size() && std::isspace(static_cast<unsigned char>(m_Text[m_nPos])))
            ++m_nPos;
    }

    std::string_view m_Text;
    std::size_t m_nPos = 0;
};

bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > MaxOtdrFileBytes)
        return false;
    text.resize(static_cast<std::size_t>(size));
    in.seekg(0);
    return static_cast<bool>(in.read(text.data(), size));
}

// Fields 1 to 6: point count, levels, range, pulse, wavelength, group index.
bool ScanThroughGroupIndex(NumberScanner& in, OtdrData& d)
{
    if (!in.Int(d.m_nPointCount) || d.m_nPointCount < 0 || d.m_nPointCount > OtdrData::MaxPoints)
        return false;
    for (int i = 0; i < d.m_nPointCount; ++i) {
        if (!in.Double(d.m_dLevel[i]))
            return false;
    }
    return in.Int(d.m_nRange) && in.Int(d.m_nPulseWidth) && in.Int(d.m_nWavelength) && in.Float(d.m_fGroupIndex);
}

bool ScanTestDate(NumberScanner& in, OtdrData& d)
{
    return in.Int(d.m_nYear) && in.Int(d.m_nMonth) && in.Int(d.m_nDay) && in.Int(d.m_nHour) && in.Int(d.m_nMinute)
           && in.Int(d.m_nSecond);
}

}  // namespace

bool ParseOtdrText(std::string_view text, OtdrData& d, std::string* reason)
{
    auto fail = [reason](std::string why) {
        if (reason != nullptr)
            *reason = std::move(why);
        return false;
    };
    auto outside = [&fail](const char* field, double value, const char* range) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "%s %g outside %s", field, value, range);
        return fail(buf);
    };
    NumberScanner in(text);
    if (!in.Int(d.m_nPointCount))
        return fail("no point count");
    if (d.m_nPointCount < 0 || d.m_nPointCount > OtdrData::MaxPoints)
        return outside("point count", d.m_nPointCount, "0..32768");
    for (int i = 0; i < d.m_nPointCount; ++i) {
        if (!in.Double(d.m_dLevel[i]))
            return fail("fewer levels than the point count");
    }
    if (!in.Int(d.m_nRange))
        return fail("no distance range");
    if (d.m_nRange < 400 || d.m_nRange > 500000)
        return outside("distance range", d.m_nRange, "400..500000 m");
    if (!in.Int(d.m_nPulseWidth))
        return fail("no pulse width");
    if (d.m_nPulseWidth < 1 || d.m_nPulseWidth > 50000)
        return outside("pulse width", d.m_nPulseWidth, "1..50000 ns");
    if (!in.Int(d.m_nWavelength))
        return fail("no wavelength");
    if (d.m_nWavelength < 800 || d.m_nWavelength > 1700)
        return outside("wavelength", d.m_nWavelength, "800..1700 nm");
    if (!in.Float(d.m_fGroupIndex))
        return fail("no group index");
    if (d.m_fGroupIndex < 1.2f || d.m_fGroupIndex > 1.8f)
        d.m_fGroupIndex = 1.4685f;
    if (!in.Float(d.m_fAverageTime))
        return fail("no averaging time");
    if (d.m_fAverageTime < 1.0f || d.m_fAverageTime > 1000.0f)
        d.m_fAverageTime = 30.0f;
    if (!in.Int(d.m_nTestKindA) || !in.Int(d.m_nTestKindB))
        return fail("no test kind");
    if (!ScanTestDate(in, d))
        return fail("no test date");
    for (float& v : d.m_fUnused) {
        if (!in.Float(v))
            return fail("file ends before the event count");
    }
    if (!in.Int(d.m_nEventCount))
        return fail("no event count");
    if (d.m_nEventCount < 0 || d.m_nEventCount > OtdrData::MaxEvents)
        return outside("event count", d.m_nEventCount, "0..100");
    for (int i = 0; i < d.m_nEventCount; ++i) {
        if (!in.Int(d.m_nEventPosition[i]) || !in.Int(d.m_nEventType[i]) || !in.Float(d.m_fEventReflectance[i])
            || !in.Float(d.m_fEventLoss[i]) || !in.Float(d.m_fEventAttenuation[i]) || !in.Float(d.m_fEventTotalLoss[i]))
            return fail("fewer events than the event count");
    }
    // A file that ends before its sampling rate is refused: no value may come from the file read
    // before it.
    if (!in.Float(d.m_fSamplingRate))
        return fail("file ends before the sampling rate");
    return true;
}

bool ReadOtdrFile(const std::string& path, OtdrData& data, std::string* reason)
{
    if (!EndsWithIgnoringCase(path, ".otdr")) {
        if (reason != nullptr)
            *reason = "not an .otdr file";
        return false;
    }
    std::string text;
    if (!ReadText(path, text)) {
        if (reason != nullptr)
            *reason = "cannot be read";
        return false;
    }
    return ParseOtdrText(text, data, reason);
}

std::string ReadOtdrTestDate(const std::string& folder, const std::string& name)
{
    std::string path = folder;
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    path += name;
    if (!EndsWithIgnoringCase(path, ".otdr"))
        return {};
    std::string text;
    if (!ReadText(path, text))
        return {};
    // Only the fields up to the test date are read; the levels are scanned without being kept.
    auto d = std::make_unique<OtdrData>();
    NumberScanner in(text);
    if (!ScanThroughGroupIndex(in, *d))
        return {};
    if (d->m_nPointCount < 1 || d->m_nRange < 400 || d->m_nRange > 500000 || d->m_nPulseWidth < 1
        || d->m_nPulseWidth > 50000 || d->m_nWavelength < 800 || d->m_nWavelength > 1700 || d->m_fGroupIndex < 1.2f
        || d->m_fGroupIndex > 1.8f)
        return {};
    if (!in.Float(d->m_fAverageTime) || !in.Int(d->m_nTestKindA) || !in.Int(d->m_nTestKindB) || !ScanTestDate(in, *d))
        return {};
    char buf[64];
    std::snprintf(buf,
                  sizeof buf,
                  "%4d.%02d.%02d  %02d:%02d:%02d",
                  d->m_nYear,
                  d->m_nMonth,
                  d->m_nDay,
                  d->m_nHour,
                  d->m_nMinute,
                  d->m_nSecond);
    return buf;
}

}  // namespace otdr
