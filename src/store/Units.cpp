#include "store/Units.h"

#include "store/Tables.h"

#include <cmath>

namespace otdr {

namespace {

double TimeGroupIndex(double n)
{
    return (n < 1.2 || n > 1.8) ? DefaultGroupIndex : n;
}

}  // namespace

double SamplingInterval(int rangeIndex)
{
    if (rangeIndex < 0 || rangeIndex >= RangeCount)
        return 5.0;
    return SamplingIntervalNs[static_cast<std::size_t>(rangeIndex)];
}

double TimeToKm(double time, double iorX100000)
{
    const double n = TimeGroupIndex(iorX100000 * 0.00001);
    return time * LightKmPer100ps / n;
}

std::int32_t KmToTime(double km, double n)
{
    n = TimeGroupIndex(n);
    return static_cast<std::int32_t>(n * km * 1000 * 10000 / 2.99792458 / 100 + 0.5);
}

int WavelengthToIndex(double tenthNm)
{
    const double w = tenthNm / 10;
    if (w < 1100)
        return 10;
    if (w < 1280)
        return 0;
    if (w < 1303)
        return 11;
    if (w < 1350)
        return 1;
    if (w < 1370)
        return 2;
    if (w < 1395)
        return 3;
    if (w < 1450)
        return 4;
    if (w < 1520)
        return 5;
    if (w < 1568)
        return 6;
    if (w < 1600)
        return 7;
    if (w < 1640)
        return 8;
    if (w < 1700)
        return 9;
    return 1;
}

int LengthUnitFromCode(std::string_view code)
{
    if (code == "km" || code == "mt")
        return 0;
    if (code == "ft" || code == "kf")
        return 1;
    if (code == "mi")
        return 2;
    return 0;
}

double AcqRangeToKm(double range, double rangeDistance, std::string_view unitCode, double iorX100000)
{
    const double km = TimeToKm(range, iorX100000);
    if ((km >= 0.1 && km <= 600) || rangeDistance < 1)
        return km;
    // The range distance is stored in tenths of the file's distance unit.
    const double d = rangeDistance / 10;
    if (unitCode == "km")
        return d;
    if (unitCode == "mt")
        return d / 1000;
    if (unitCode == "ft")
        return d / 3.28083 / 1000;
    if (unitCode == "kf")
        return d / 3.28083;
    if (unitCode == "mi")
        return d * 1.609344;
    return d;
}

int RangeIndexFromKm(double km)
{
    static constexpr double Limits[] = {0.75, 1.5, 3, 6, 12, 24, 48, 96, 192, 300};
    for (int i = 0; i < RangeCount; ++i) {
        if (km < Limits[i])
            return i;
    }
    return 5;
}

double SampleSpacingFromRange(int rangeIndex, double groupIndex)
{
    const double n = (groupIndex < 1.0 || groupIndex > 2.0) ? DefaultGroupIndex : groupIndex;
    return SamplingInterval(rangeIndex) * 14990 / (n * 100000);
}

double FiberLengthKm(std::int32_t time, double n)
{
    const double km = time * LightKmPer100ps / TimeGroupIndex(n);
    return (km < 0 || km > 40) ? 0.0 : km;
}

}  // namespace otdr
