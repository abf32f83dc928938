#include "store/Units.h"

#include "store/Tables.h"

#include <gtest/gtest.h>

namespace otdr {
namespace {

// 100 µs of one-way time, in 100 ps units.
constexpr double Time100us = 1000000;

struct GroupIndexCase
{
    double n;           // group index offered
    double nUsed;       // group index the conversion must use
    double km100us;     // TimeToKm of 100 µs (hand-computed: 2997.92458 m / n)
    std::int32_t t1km;  // KmToTime of 1 km (hand-computed: n × 1e7 / 2.99792458 / 100, rounded)
};

class GroupIndexWindow : public testing::TestWithParam<GroupIndexCase>
{
};

TEST_P(GroupIndexWindow, ReplacesIndexOutsideWindowBy1468)
{
    const GroupIndexCase& c = GetParam();
    EXPECT_NEAR(TimeToKm(Time100us, c.n * 100000), c.km100us, 1e-6) << "n=" << c.n;
    EXPECT_EQ(KmToTime(1.0, c.n), c.t1km) << "n=" << c.n;
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         GroupIndexWindow,
                         testing::Values(GroupIndexCase{1.19, 1.468, 20.421829564, 48967},
                                         GroupIndexCase{1.2, 1.2, 24.982704833, 40028},
                                         GroupIndexCase{1.5, 1.5, 19.986163867, 50035},
                                         GroupIndexCase{1.8, 1.8, 16.655136556, 60042},
                                         GroupIndexCase{1.81, 1.468, 20.421829564, 48967},
                                         GroupIndexCase{0.0, 1.468, 20.421829564, 48967}));

TEST(Units, KmToTimeAndBackAgreeWithinOneTimeUnit)
{
    for (double km : {0.0, 0.001, 1.0, 12.345, 100.0, 250.0}) {
        const std::int32_t t = KmToTime(km, 1.4682);
        EXPECT_NEAR(TimeToKm(t, 146820), km, LightKmPer100ps) << km;
    }
}

TEST(Units, WavelengthToIndexBoundaries)
{
    struct Case
    {
        double tenthNm;
        int index;
    };

    const Case cases[] = {
        {8500, 10}, {10999, 10}, {11000, 0}, {12799, 0}, {12800, 11}, {13000, 11}, {13029, 11},
        {13030, 1}, {13100, 1},  {13499, 1}, {13500, 2}, {13700, 3},  {13830, 3},  {13950, 4},
        {14900, 5}, {15199, 5},  {15200, 6}, {15500, 6}, {15679, 6},  {15680, 7},  {16000, 8},
        {16250, 8}, {16400, 9},  {16500, 9}, {16999, 9}, {17000, 1},  {20000, 1},  {0, 10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WavelengthToIndex(c.tenthNm), c.index) << c.tenthNm;
}

TEST(Units, RangeIndexFromKmBoundaries)
{
    struct Case
    {
        double km;
        int index;
    };

    const Case cases[] = {
        {0, 0},
        {0.749, 0},
        {0.75, 1},
        {1.49, 1},
        {1.5, 2},
        {3, 3},
        {5.99, 3},
        {6, 4},
        {12, 5},
        {24, 6},
        {48, 7},
        {95.9, 7},
        {96, 8},
        {192, 9},
        {299.9, 9},
        {300, 5},
        {1000, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RangeIndexFromKm(c.km), c.index) << c.km;
}

TEST(Units, LengthUnitFromCode)
{
    EXPECT_EQ(LengthUnitFromCode("km"), 0);
    EXPECT_EQ(LengthUnitFromCode("mt"), 0);
    EXPECT_EQ(LengthUnitFromCode("ft"), 1);
    EXPECT_EQ(LengthUnitFromCode("kf"), 1);
    EXPECT_EQ(LengthUnitFromCode("mi"), 2);
    EXPECT_EQ(LengthUnitFromCode("KM"), 0);
    EXPECT_EQ(LengthUnitFromCode(""), 0);
    EXPECT_EQ(LengthUnitFromCode("xx"), 0);
}

TEST(Units, AcqRangeUsesTimeWhenPlausibleElseDistanceByUnit)
{
    // 100 µs at n = 1.5 is 19.986 km: plausible, the distance is ignored.
    EXPECT_NEAR(AcqRangeToKm(Time100us, 999999, "km", 150000), 19.986163867, 1e-6);

    // A range of 0 is implausible; the distance is in tenths of the unit.
    struct Case
    {
        const char* unit;
        double km;
    };

    const Case cases[] = {
        {"km", 20.0},                   // 200 tenths of a km
        {"mt", 0.02},                   // 200 tenths of a metre
        {"ft", 20.0 / 3.28083 / 1000},  // 200 tenths of a foot
        {"kf", 20.0 / 3.28083},         // 200 tenths of a kft
        {"mi", 20.0 * 1.609344},        // 200 tenths of a mile
        {"??", 20.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AcqRangeToKm(0, 200, c.unit, 146800), c.km, 1e-9) << c.unit;
    // No usable distance either: the implausible time result stands.
    EXPECT_DOUBLE_EQ(AcqRangeToKm(0, 0.5, "km", 146800), 0.0);
    // Above 600 km is implausible too.
    EXPECT_NEAR(AcqRangeToKm(40000000, 1280, "km", 146800), 128.0, 1e-9);
}

TEST(Units, SampleSpacingFromRange)
{
    // Range 3 samples every 2.5 ns: 0.25528 m at 1.468.
    EXPECT_NEAR(SampleSpacingFromRange(3, 1.468), 0.2552793, 1e-6);
    EXPECT_NEAR(SampleSpacingFromRange(0, 1.468), 0.2552793 / 8, 1e-6);
    EXPECT_NEAR(SampleSpacingFromRange(9, 1.5), 160 * 14990 / 150000.0, 1e-9);
    // Outside 1.0..2.0 the index is replaced; outside the table the interval is 5 ns.
    EXPECT_DOUBLE_EQ(SampleSpacingFromRange(3, 0.99), SampleSpacingFromRange(3, 1.468));
    EXPECT_DOUBLE_EQ(SampleSpacingFromRange(3, 2.01), SampleSpacingFromRange(3, 1.468));
    EXPECT_DOUBLE_EQ(SampleSpacingFromRange(3, 1.0), 2.5 * 14990 / 100000);
    EXPECT_DOUBLE_EQ(SampleSpacingFromRange(12, 1.468), SampleSpacingFromRange(4, 1.468));
    EXPECT_DOUBLE_EQ(SampleSpacingFromRange(-1, 1.468), SampleSpacingFromRange(4, 1.468));
}

TEST(Units, FiberLengthKmOutsideZeroTo40IsZero)
{
    EXPECT_NEAR(FiberLengthKm(KmToTime(1.0, 1.468), 1.468), 1.0, 1e-4);
    EXPECT_NEAR(FiberLengthKm(KmToTime(40.0, 1.468) - 1, 1.468), 40.0, 1e-4);
    EXPECT_EQ(FiberLengthKm(KmToTime(40.01, 1.468), 1.468), 0.0);
    EXPECT_EQ(FiberLengthKm(-100, 1.468), 0.0);
}

}  // namespace
}  // namespace otdr
