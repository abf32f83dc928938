#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace otdr::test {

/// One key event as a SOR file stores it.
struct SorEventDesc
{
    std::uint16_t number = 1;
    std::int32_t time = 0;         // 100 ps, one-way
    std::int16_t attenuation = 0;  // 0.001 dB/km
    std::int16_t loss = 0;         // 0.001 dB
    std::int32_t reflectance = 0;  // 0.001 dB
    std::string code = "0F9999";
    std::string technique = "LS";
    std::array<std::int32_t, 5> markers{};  // 100 ps
    std::string comment;
};

/// A key event of the given number, time, loss and code; its other fields are 0 or empty.
SorEventDesc MakeEvent(std::uint16_t number, std::int32_t time, std::int16_t loss = 0, std::string code = "0F9999");

/// One DataPts segment: its scale factor and points (loss below the reference, 0.001 dB).
struct SorSegmentDesc
{
    std::int16_t scale = 1000;
    std::vector<std::uint16_t> points;
};

/// The program's own 36-byte proprietary record (followed by 60 zero bytes in the file).
struct OwnSpclDesc
{
    std::uint16_t testMode = 2;
    std::uint16_t readoutMode = 0;
    std::uint16_t resolutionMode = 0;
    std::uint32_t reserved = 0;
    std::uint16_t setting = 0;
    std::uint16_t markA = 0;
    std::uint16_t markB = 0;
    std::int32_t receiveTime = 0;
    std::int32_t receiveDist = 0;
    std::int32_t auxTime = 0;
    std::int32_t auxDist = 0;
    std::uint16_t auxCode1 = 0;
    std::uint16_t auxCode2 = 0;

    /// The 96 bytes after the block id.
    std::vector<std::uint8_t> Bytes() const;
};

/// Writes small SOR files with chosen blocks and values, byte by byte and independently of the
/// program's own reader and writer, so that tests of those can rely on it. By default the file
/// holds GenParams, SupParams, FxdParams, DataPts (16384 points of a falling line) and Cksum,
/// in this order, with a correct Map and checksum.
class SorBuilder
{
public:
    struct Gen
    {
        std::string language = "EN";
        std::string cableId;
        std::string fiberId;
        std::uint16_t fiberType = 652;
        std::uint16_t nominalWavelength = 1550;  // nm
        std::string origLocation;
        std::string termLocation;
        std::string cableCode;
        std::string dataFlag = "BC";
        std::int32_t userOffset = 0;
        std::int32_t userOffsetDistance = 0;
        std::string operatorName;
        std::string comment;
    };

    struct Sup
    {
        std::string supplier = "ACME";
        std::string mainframeId;
        std::string mainframeSn;
        std::string moduleId;
        std::string moduleSn;
        std::string softwareRev;
        std::string other;
    };

    struct Fxd
    {
        std::uint32_t dateTime = 1700000000;
        std::string units = "km";
        std::uint16_t actualWavelength = 15500;  // 0.1 nm
        std::int32_t acquisitionOffset = 0;
        std::int32_t acquisitionOffsetDistance = 0;
        std::optional<std::uint16_t> pulseWidthCount;  // written instead of pulseWidths.size()
        std::vector<std::uint16_t> pulseWidths = {100};
        std::vector<std::uint32_t> dataSpacing = {489672};  // 1 m per point at group index 1.468
        std::vector<std::uint32_t> pointCounts = {16384};
        std::uint32_t groupIndex = 146800;
        std::uint16_t backscatter = 800;
        std::uint32_t averages = 30;
        std::uint16_t averagingTime = 300;
        std::uint32_t acquisitionRange = 802278;  // 16.384 km at 1.468
        std::int32_t acquisitionRangeDistance = 0;
        std::int32_t frontPanelOffset = 0;
        std::uint16_t noiseFloor = 65535;
        std::uint16_t noiseFloorScale = 1000;
        std::uint16_t powerOffset = 0;
        std::uint16_t lossThreshold = 200;
        std::uint16_t reflThreshold = 40000;
        std::uint16_t endThreshold = 3000;
        std::string traceType = "ST";
        std::array<std::int32_t, 4> window{};
    };

    struct Key
    {
        std::optional<std::int16_t> count;  // written instead of events.size()
        std::vector<SorEventDesc> events;
        std::int32_t endToEndLoss = 0;
        std::array<std::int32_t, 2> endToEndMarkers{};
        std::uint16_t returnLoss = 0;
        std::array<std::int32_t, 2> returnLossMarkers{};
    };

    struct Data
    {
        std::optional<std::uint32_t> totalPoints;  // written instead of the sum of the segments
        std::optional<std::int16_t> segmentCount;  // written instead of segments.size()
        std::vector<SorSegmentDesc> segments;
    };

    SorBuilder();

    Gen gen;
    Sup sup;
    Fxd fxd;
    Key key;
    Data data;

    /// Adds the KeyEvents block (after FxdParams) with these events.
    SorBuilder& Events(std::vector<SorEventDesc> events);
    /// Adds a SpclProprietary block (before Cksum) whose content after the id is these bytes.
    SorBuilder& Spcl(std::vector<std::uint8_t> content);
    /// Adds a block of any name with raw bytes (id included), before Cksum.
    SorBuilder& Raw(const std::string& name, std::vector<std::uint8_t> bytes, std::uint16_t revision = 200);
    /// Lists a block of this name with size 0 (no bytes) at this position of the Map (0 is the
    /// first entry; a position past the last entry appends it after Cksum).
    SorBuilder& ZeroSizeAt(const std::string& name, std::size_t position);
    /// The names of the blocks in Map order.
    std::vector<std::string> BlockNames() const;
    /// Removes a block from the file and the Map.
    SorBuilder& Omit(const std::string& name);
    /// One segment of points with scale 1000.
    SorBuilder& Points(std::vector<std::uint16_t> points, std::int16_t scale = 1000);

    /// Writes the layout of SR-4731 issue 1 (Bellcore 1.x): the Map starts with its revision
    /// (mapRevision, whose default 200 is then written as 100), no block carries its id, and the fields issue 1 lacks
    /// are left out (GenParams: fibre type, user offset distance; FxdParams: acquisition offset distance, averaging
    /// time, acquisition range distance, trace type, window coordinates; key events: marker locations). Block revisions
    /// are then 100 unless given.
    bool issue1 = false;
    std::uint16_t mapRevision = 200;
    /// Written as the Map size instead of the real one.
    std::optional<std::uint32_t> mapSize;
    /// Written instead of the real block count.
    std::optional<std::uint16_t> mapBlockCount;
    /// Written as the size of a block instead of its real size.
    std::vector<std::pair<std::string, std::uint32_t>> sizeOverrides;
    /// Written as the checksum instead of the computed one.
    std::optional<std::uint16_t> checksum;

    /// The file's bytes.
    std::vector<std::uint8_t> Bytes() const;
    /// Writes the file; false when that fails.
    bool Write(const std::string& path) const;

    /// A falling line of n points: 5 dB at the start, 0.2 dB more per 1000 points.
    static std::vector<std::uint16_t> FallingPoints(std::size_t n);

private:
    std::vector<std::uint8_t> BlockBytes(const std::string& name) const;

    struct Block
    {
        std::string name;
        std::uint16_t revision = 0;                    // 0: 200, or 100 for issue 1
        std::optional<std::vector<std::uint8_t>> raw;  // bytes given by the test
    };

    std::vector<Block> m_Blocks;
    std::optional<std::vector<std::uint8_t>> m_Spcl;
};

}  // namespace otdr::test
