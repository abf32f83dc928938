#include "platform/SafeFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace otdr {

SafeFile::SafeFile(std::string targetPath)
    : m_strTarget(std::move(targetPath))
{}

SafeFile::~SafeFile()
{
    Discard();
}

bool SafeFile::Open()
{
    Discard();
    m_bFailed = false;
    std::vector<char> name(m_strTarget.begin(), m_strTarget.end());
    for (char c : std::string_view(".tmp-XXXXXX"))
        name.push_back(c);
    name.push_back('\0');
    m_nFd = mkstemp(name.data());
    if (m_nFd < 0) {
        m_bFailed = true;
        return false;
    }
    m_strTemp = name.data();
    // mkstemp creates the file readable by its owner only; a saved trace is an ordinary file.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(m_nFd, 0666 & ~mask);
    return true;
}

bool SafeFile::Write(std::span<const std::uint8_t> bytes)
{
    if (m_nFd < 0 || m_bFailed)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_nFd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_bFailed = true;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool SafeFile::Commit()
{
    if (m_nFd < 0 || m_bFailed) {
        Discard();
        return false;
    }
    const bool synced = ::fsync(m_nFd) == 0;
    const bool closed = ::close(m_nFd) == 0;
    m_nFd = -1;
    if (!synced || !closed || std::rename(m_strTemp.c_str(), m_strTarget.c_str()) != 0) {
        Discard();
        return false;
    }
    m_strTemp.clear();
    return true;
}

void SafeFile::Discard()
{
    if (m_nFd >= 0) {
        ::close(m_nFd);
        m_nFd = -1;
    }
    if (!m_strTemp.empty()) {
        ::unlink(m_strTemp.c_str());
        m_strTemp.clear();
    }
}

}  // namespace otdr
