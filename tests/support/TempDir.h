#pragma once

#include <filesystem>
#include <string>

namespace otdr::test {

/// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir
{
public:
    TempDir();
    ~TempDir();

    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }

    /// The path of a file name inside the folder.
    std::string File(const std::string& name) const { return (m_Path / name).string(); }

    /// The folder as the loader takes it: with its final separator.
    std::string Folder() const { return m_Path.string() + "/"; }

private:
    std::filesystem::path m_Path;
};

/// Whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
/// Writes bytes to a file, replacing it. False when that fails.
bool WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace otdr::test
