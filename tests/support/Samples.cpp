#include "support/Samples.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace otdr::test {

std::string SorSamplesDir()
{
    const std::string dir = VELKRIN_SOR_SAMPLES_DIR;
    if (!std::filesystem::is_directory(dir))
        throw std::runtime_error("the SOR samples folder is missing: " + dir);
    return dir + "/";
}

std::string SorSamplePath(const std::string& name)
{
    return SorSamplesDir() + name;
}

std::vector<std::string> SorSampleNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(SorSamplesDir())) {
        std::string ext = entry.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
        if (entry.is_regular_file() && ext == ".sor")
            names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> SorIssue2SampleNames()
{
    std::vector<std::string> names;
    for (const std::string& name : SorSampleNames()) {
        std::ifstream in(SorSamplePath(name), std::ios::binary);
        char head[3] = {};
        in.read(head, sizeof head);
        if (in.gcount() == 3 && std::string_view(head, 3) == "Map")
            names.push_back(name);
    }
    return names;
}

std::string TestDataDir()
{
    return std::string(VELKRIN_TEST_DATA_DIR) + "/";
}

std::string TestName(const std::string& fileName)
{
    std::string name;
    for (unsigned char c : fileName) {
        if (std::isalnum(c))
            name += static_cast<char>(c);
        else if (c >= 0x80)
            name += 'X';  // gtest names are ASCII
        else
            name += '_';
    }
    return name;
}

}  // namespace otdr::test
