#pragma once

#include "platform/SafeFile.h"

#include <cstddef>

namespace otdr::test {

/// A writer that passes bytes on to another writer until a limit, then fails every write,
/// as a full disk or a pulled stick would. The bytes before the limit still reach the target.
class FailingFile : public ByteWriter
{
public:
    FailingFile(ByteWriter& target, std::size_t failAfterBytes)
        : m_Target(target)
        , m_nLeft(failAfterBytes)
    {}

    bool Write(std::span<const std::uint8_t> bytes) override;

    /// Bytes passed on so far.
    std::size_t Written() const { return m_nWritten; }

private:
    ByteWriter& m_Target;
    std::size_t m_nLeft;
    std::size_t m_nWritten = 0;
};

}  // namespace otdr::test
