// Fuzz entry of the ".otdr" reader and the conversion: whatever the text, reading stays inside
// it and inside OtdrData; a file the conversion takes becomes a SOR file that the SOR reader
// reads again. libFuzzer calls it; the replay test runs it over the kept inputs.

#include "convert/SorConversion.h"
#include "device/OtdrFile.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "OtdrReadFuzz: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const auto store = std::make_unique<otdr::WaveStore>();
    auto otdrData = std::make_unique<otdr::OtdrData>();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!otdr::ParseOtdrText(text, *otdrData))
        return 0;
    Check(otdrData->m_nPointCount >= 0 && otdrData->m_nPointCount <= otdr::OtdrData::MaxPoints, "point count");
    Check(otdrData->m_nEventCount >= 0 && otdrData->m_nEventCount <= otdr::OtdrData::MaxEvents, "event count");
    auto sor = std::make_unique<otdr::CSorFileRW>();
    otdr::ConversionNoise noise;
    if (!otdr::PrepareConversion(*sor, *otdrData, *store, noise))
        return 0;
    const std::vector<std::uint8_t> written = sor->WriteBuffer();
    auto again = std::make_unique<otdr::CSorFileRW>();
    Check(again->ReadBuffer(written) == 0, "a converted file is not read again");
    Check(again->WriteBuffer() == written, "a converted file read and written again changes");
    return 0;
}
