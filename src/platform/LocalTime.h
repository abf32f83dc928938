#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace otdr {

/// A calendar date and time of day in the local time zone.
struct LocalDateTime
{
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;

    friend bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
};

/// Local date and time of a count of seconds since 1970-01-01 UTC; nothing when the C library
/// cannot convert it.
std::optional<LocalDateTime> ToLocalTime(std::int64_t secondsSince1970);

/// Seconds since 1970-01-01 UTC of a local date and time; nothing when it cannot be represented.
std::optional<std::int64_t> FromLocalTime(const LocalDateTime& local);

/// The current local date and time.
LocalDateTime CurrentLocalTime();

/// A file time as the file panels show it: "%4d/%d/%d %02d:%02d:%02d".
std::string FormatFileDate(const LocalDateTime& t);

}  // namespace otdr
