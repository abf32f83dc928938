#include "support/FailingFile.h"

#include <algorithm>

namespace otdr::test {

bool FailingFile::Write(std::span<const std::uint8_t> bytes)
{
    const std::size_t n = std::min(bytes.size(), m_nLeft);
    if (n > 0 && !m_Target.Write(bytes.first(n)))
        return false;
    m_nLeft -= n;
    m_nWritten += n;
    return n == bytes.size();
}

}  // namespace otdr::test
