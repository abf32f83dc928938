#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace otdr {

/// Somewhere bytes are written to. Write returns false as soon as anything fails.
class ByteWriter
{
public:
    virtual ~ByteWriter() = default;
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
};

/// Writes a file so that it replaces its target only once every byte has been written:
/// the bytes go to a temporary file in the target's folder, which Commit flushes, closes and
/// renames over the target. Until then, and whenever anything fails, the target is untouched.
class SafeFile : public ByteWriter
{
public:
    explicit SafeFile(std::string targetPath);
    ~SafeFile() override;  // removes the temporary file unless committed

    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    /// Creates the temporary file. False when it cannot be created.
    bool Open();
    bool Write(std::span<const std::uint8_t> bytes) override;
    /// Makes the written bytes the target's content. False, with the target untouched, when any
    /// write, the flush, the close or the rename failed.
    bool Commit();

    const std::string& TargetPath() const { return m_strTarget; }

private:
    void Discard();

    std::string m_strTarget;
    std::string m_strTemp;
    int m_nFd = -1;
    bool m_bFailed = false;
};

}  // namespace otdr
