#pragma once

#include <string>
#include <utility>

namespace otdr {

/// What loading a trace file came to: loaded, or the reason it was not, as the reader saw it
/// ("block DataPts ends beyond the file"). The reason does not name the file; the caller does.
struct [[nodiscard]] LoadResult
{
    bool m_bLoaded = false;
    std::string m_strReason;

    explicit operator bool() const { return m_bLoaded; }

    static LoadResult Loaded() { return {true, {}}; }

    static LoadResult Failed(std::string reason) { return {false, std::move(reason)}; }
};

}  // namespace otdr
