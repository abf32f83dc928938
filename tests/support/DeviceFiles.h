#pragma once

#include "device/DeviceTraceFile.h"
#include "device/OtdrFile.h"
#include "store/TestHeader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace otdr::test {

/// A device trace file to write: version, header, one trace per wave and the event records of
/// the waves whose flag is set.
struct DeviceFileDesc
{
    std::uint32_t version = 201801;
    TestHeader header = DefaultHeader();
    std::vector<std::vector<std::uint16_t>> traces;  // one per wave; missing ones are a ramp
    std::vector<DeviceEventRecord> events;           // one per flagged wave, in wave order
    std::size_t truncateTo = 0;                      // cut the file to this many bytes when non-zero

    static TestHeader DefaultHeader();
};

/// The bytes of a device trace file.
std::vector<std::uint8_t> BuildDeviceFile(const DeviceFileDesc& desc);

/// An event record with n events at samples 1000, 2000, ... and plain values.
DeviceEventRecord MakeEventRecord(int n);

/// An ".otdr" file to write; every field in file order.
struct OtdrDesc
{
    std::vector<double> levels = std::vector<double>(16384, 30.0);  // dB
    int range = 8000;                                               // m
    int pulseWidth = 100;                                           // ns
    int wavelength = 1550;                                          // nm
    double groupIndex = 1.4685;
    double averageTime = 15.0;
    int testKindA = 0;
    int testKindB = 1;
    int date[6] = {2024, 3, 5, 7, 8, 9};

    struct Event
    {
        int position;
        int type;
        double reflectance, loss, attenuation, totalLoss;
    };

    std::vector<Event> events;
    double samplingRate = 25e6;   // Hz
    int pointCountOverride = -1;  // written instead of levels.size() when >= 0 or below -1
    bool stopBeforeSamplingRate = false;
};

/// The text of an ".otdr" file.
std::string BuildOtdrText(const OtdrDesc& desc);

/// A falling trace in the store's representation (larger = stronger): 45 dB down to the floor.
std::vector<std::uint16_t> RampTrace(int wave);

}  // namespace otdr::test
