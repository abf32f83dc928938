#include "platform/LocalTime.h"

#include <cstdio>
#include <ctime>
#include <limits>

namespace otdr {

std::optional<LocalDateTime> ToLocalTime(std::int64_t secondsSince1970)
{
    if (secondsSince1970 < std::numeric_limits<std::time_t>::min()
        || secondsSince1970 > std::numeric_limits<std::time_t>::max())
        return std::nullopt;
    const std::time_t t = static_cast<std::time_t>(secondsSince1970);
    std::tm tm{};
    if (localtime_r(&t, &tm) == nullptr)
        return std::nullopt;
    return LocalDateTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::optional<std::int64_t> FromLocalTime(const LocalDateTime& local)
{
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // mktime answers -1 both for failure and for one second before 1970; tell them apart.
    if (t == static_cast<std::time_t>(-1)) {
        auto back = ToLocalTime(-1);
        if (!back || !(*back == local))
            return std::nullopt;
    }
    return static_cast<std::int64_t>(t);
}

LocalDateTime CurrentLocalTime()
{
    return ToLocalTime(static_cast<std::int64_t>(std::time(nullptr))).value_or(LocalDateTime{});
}

std::string FormatFileDate(const LocalDateTime& t)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%4d/%d/%d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return buf;
}

}  // namespace otdr
