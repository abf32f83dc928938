/*
 * Checks the conversion between Unix seconds and local calendar time, the date format and the
 * creation time of files. The conversions depend on the process-wide time zone, so those tests set
 * it through a ZoneGuard whose scope must enclose the calls.
 */
#include "platform/FileTimes.h"
#include "platform/LocalTime.h"
#include "support/TempDir.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace otdr {
namespace {

// Sets TZ for one test and puts the previous zone back afterwards.
class ZoneGuard
{
public:
    // The old value is copied first, since setenv may invalidate the pointer from getenv. tzset
    // makes the C library take up the new zone.
    explicit ZoneGuard(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
            m_strOld = old;
        setenv("TZ", zone, 1);
        tzset();
    }

    // An empty m_strOld stands for no previous TZ, so the variable is removed instead of set.
    ~ZoneGuard()
    {
        if (m_strOld.empty())
            unsetenv("TZ");
        else
            setenv("TZ", m_strOld.c_str(), 1);
        tzset();
    }

private:
    std::string m_strOld;
};

TEST(LocalTime, ConvertsInTheLocalZone)
{
    {
        ZoneGuard zone("UTC");
        EXPECT_EQ(ToLocalTime(0), (LocalDateTime{1970, 1, 1, 0, 0, 0}));
        EXPECT_EQ(ToLocalTime(1700000000), (LocalDateTime{2023, 11, 14, 22, 13, 20}));
    }
    {
        ZoneGuard zone("Asia/Shanghai");  // UTC+8, no daylight saving
        // Eight hours after 22:13:20 is 06:13:20 on the next day, so the date must carry over too.
        EXPECT_EQ(ToLocalTime(1700000000), (LocalDateTime{2023, 11, 15, 6, 13, 20}));
        EXPECT_EQ(FromLocalTime(LocalDateTime{2023, 11, 15, 6, 13, 20}), 1700000000);
    }
    {
        ZoneGuard zone("Europe/Berlin");  // summer time in July
        // UTC is 09:46:40 here; summer time adds two hours, not one.
        EXPECT_EQ(ToLocalTime(1720000000), (LocalDateTime{2024, 7, 3, 11, 46, 40}));
        EXPECT_EQ(FromLocalTime(LocalDateTime{2024, 7, 3, 11, 46, 40}), 1720000000);
    }
}

TEST(LocalTime, RoundTripAndTheSecondBefore1970)
{
    ZoneGuard zone("UTC");
    // -1 is the last second of 1969 and also what mktime returns on failure, so it must not be
    // mistaken for an error. 4102444800, the start of 2100, exceeds a signed 32-bit value.
    for (std::int64_t t : {std::int64_t{0}, std::int64_t{-1}, std::int64_t{86399}, std::int64_t{4102444800}}) {
        const auto local = ToLocalTime(t);
        ASSERT_TRUE(local.has_value()) << t;
        EXPECT_EQ(FromLocalTime(*local), t) << t;
    }
}

TEST(LocalTime, FileDateFormat)
{
    EXPECT_EQ(FormatFileDate(LocalDateTime{2024, 3, 5, 7, 8, 9}), "2024/3/5 07:08:09");
    // A three-digit year is padded to four places with a space, while month and day stay unpadded.
    EXPECT_EQ(FormatFileDate(LocalDateTime{999, 12, 31, 23, 59, 59}), " 999/12/31 23:59:59");
}

TEST(FileTimes, CreationTimeOfANewFileIsNow)
{
    test::TempDir dir;
    const std::string path = dir.File("trace.sor");
    ASSERT_TRUE(test::WriteFileBytes(path, "Map"));
    const auto created = FileCreationTime(path);
    ASSERT_TRUE(created.has_value());
    EXPECT_NEAR(static_cast<double>(*created), static_cast<double>(std::time(nullptr)), 5.0);
}

TEST(FileTimes, MissingFileHasNoTime)
{
    test::TempDir dir;
    EXPECT_FALSE(FileCreationTime(dir.File("missing.sor")).has_value());
}

}  // namespace
}  // namespace otdr
