// Makes the seed corpus of the SOR fuzz target from real files: each file as it is when it is
// small, and every file rewritten with at most 64 data points, so that the fuzzer works on
// small inputs that still hold every block the reader knows.
//   sor_fuzz_seeds OUT_FOLDER FILE...

#include "sor/CSorFileRW.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace {

bool Write(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: sor_fuzz_seeds OUT_FOLDER FILE...\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    int made = 0;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string stem = "seed" + std::to_string(i - 1);
        if (bytes.size() <= 32768 && Write(folder / (stem + "-raw.sor"), bytes))
            ++made;
        auto sor = std::make_unique<otdr::CSorFileRW>();
        if (sor->ReadBuffer(bytes) != 0)
            continue;
        std::uint32_t total = 0;
        for (otdr::SorScaleSegment& s : sor->m_DataPts.m_Segments) {
            if (s.m_nPoints.size() > 64)
                s.m_nPoints.resize(64);
            s.m_nPointCount = static_cast<std::uint32_t>(s.m_nPoints.size());
            total += s.m_nPointCount;
        }
        sor->m_DataPts.m_nPointCount = total;
        if (Write(folder / (stem + "-small.sor"), sor->WriteBuffer()))
            ++made;
    }
    std::printf("%d seeds in %s\n", made, folder.c_str());
    return 0;
}
