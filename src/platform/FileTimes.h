#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace otdr {

/// Creation time of a file in seconds since 1970-01-01 UTC: its birth time where the file system
/// records one, else its last modification time. Nothing when the file cannot be examined.
std::optional<std::int64_t> FileCreationTime(const std::string& path);

}  // namespace otdr
