#include "platform/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace otdr {

std::optional<std::int64_t> FileCreationTime(const std::string& path)
{
    struct statx sx
    {
    };

    if (statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BTIME | STATX_MTIME, &sx) == 0) {
        if ((sx.stx_mask & STATX_BTIME) != 0)
            return static_cast<std::int64_t>(sx.stx_btime.tv_sec);
        if ((sx.stx_mask & STATX_MTIME) != 0)
            return static_cast<std::int64_t>(sx.stx_mtime.tv_sec);
    }

    struct stat st
    {
    };

    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<std::int64_t>(st.st_mtime);
}

}  // namespace otdr
