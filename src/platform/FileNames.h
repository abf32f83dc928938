#pragma once

#include <cctype>
#include <cstddef>
#include <string_view>

namespace otdr {

/// True when name ends in suffix, letters compared without case (".SOR" is ".sor"): file
/// kinds go by their extension whatever case the instrument or the user wrote it in.
inline bool EndsWithIgnoringCase(std::string_view name, std::string_view suffix)
{
    if (name.size() < suffix.size())
        return false;
    const std::string_view tail = name.substr(name.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(tail[i])) != std::tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    }
    return true;
}

}  // namespace otdr
