/*
 * Gives a test a uniquely named folder that lives as long as its object, and reads and writes
 * whole files as raw bytes.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace otdr::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "velkrin-test-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkdtemp overwrites the six X characters in place, so it gets a writable, null-terminated
    // copy.
    buf.push_back('\0');
    if (mkdtemp(buf.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    m_Path = buf.data();
}

TempDir::~TempDir()
{
    // With an error code, remove_all reports file system errors instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace otdr::test
