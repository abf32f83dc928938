#include "support/SorBuilder.h"

#include <algorithm>
#include <fstream>

namespace otdr::test {

namespace {

class Bytes
{
public:
    void U8(std::uint8_t v) { m_Out.push_back(v); }

    void U16(std::uint16_t v)
    {
        U8(static_cast<std::uint8_t>(v));
        U8(static_cast<std::uint8_t>(v >> 8));
    }

    void U32(std::uint32_t v)
    {
        U16(static_cast<std::uint16_t>(v));
        U16(static_cast<std::uint16_t>(v >> 16));
    }

    void I16(std::int16_t v) { U16(static_cast<std::uint16_t>(v)); }

    void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }

    void Text(const std::string& s)
    {
        for (char c : s)
            U8(static_cast<std::uint8_t>(c));
        U8(0);
    }

    void Fixed(const std::string& s, std::size_t n)
    {
        for (std::size_t i = 0; i < n; ++i)
            U8(i < s.size() ? static_cast<std::uint8_t>(s[i]) : 0);
    }

    void Raw(const std::vector<std::uint8_t>& b) { m_Out.insert(m_Out.end(), b.begin(), b.end()); }

    std::vector<std::uint8_t> m_Out;
};

// CRC-16/CCITT, bit by bit, as SR-4731 files carry it.
std::uint16_t Crc(const std::vector<std::uint8_t>& bytes, std::size_t n)
{
    unsigned crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= static_cast<unsigned>(bytes[i]) << 8;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 0x8000) != 0 ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
    return static_cast<std::uint16_t>(crc);
}

}  // namespace

SorEventDesc MakeEvent(std::uint16_t number, std::int32_t time, std::int16_t loss, std::string code)
{
    SorEventDesc e;
    e.number = number;
    e.time = time;
    e.loss = loss;
    e.code = std::move(code);
    return e;
}

std::vector<std::uint8_t> OwnSpclDesc::Bytes() const
{
    test::Bytes b;
    b.U16(testMode);
    b.U16(readoutMode);
    b.U16(resolutionMode);
    b.U32(reserved);
    b.U16(setting);
    b.U16(markA);
    b.U16(markB);
    b.I32(receiveTime);
    b.I32(receiveDist);
    b.I32(auxTime);
    b.I32(auxDist);
    b.U16(auxCode1);
    b.U16(auxCode2);
    b.m_Out.resize(96, 0);
    return b.m_Out;
}

SorBuilder::SorBuilder()
{
    for (const char* name : {"GenParams", "SupParams", "FxdParams", "DataPts", "Cksum"})
        m_Blocks.push_back({name, 0, std::nullopt});
    Points(FallingPoints(16384));
}

std::vector<std::uint16_t> SorBuilder::FallingPoints(std::size_t n)
{
    std::vector<std::uint16_t> points(n);
    for (std::size_t i = 0; i < n; ++i)
        points[i] = static_cast<std::uint16_t>(5000 + i / 5);
    return points;
}

SorBuilder& SorBuilder::Points(std::vector<std::uint16_t> points, std::int16_t scale)
{
    data.segments = {SorSegmentDesc{scale, std::move(points)}};
    return *this;
}

SorBuilder& SorBuilder::Events(std::vector<SorEventDesc> events)
{
    key.events = std::move(events);
    if (std::none_of(m_Blocks.begin(), m_Blocks.end(), [](const Block& b) { return b.name == "KeyEvents"; })) {
        const auto at =
            std::find_if(m_Blocks.begin(), m_Blocks.end(), [](const Block& b) { return b.name == "FxdParams"; });
        m_Blocks.insert(at == m_Blocks.end() ? m_Blocks.end() : at + 1, Block{"KeyEvents", 0, std::nullopt});
    }
    return *this;
}

SorBuilder& SorBuilder::Spcl(std::vector<std::uint8_t> content)
{
    m_Spcl = std::move(content);
    if (std::none_of(m_Blocks.begin(), m_Blocks.end(), [](const Block& b) { return b.name == "SpclProprietary"; })) {
        const auto at =
            std::find_if(m_Blocks.begin(), m_Blocks.end(), [](const Block& b) { return b.name == "Cksum"; });
        m_Blocks.insert(at, Block{"SpclProprietary", 0, std::nullopt});
    }
    return *this;
}

SorBuilder& SorBuilder::Raw(const std::string& name, std::vector<std::uint8_t> bytes, std::uint16_t revision)
{
    auto same = std::find_if(m_Blocks.begin(), m_Blocks.end(), [&](const Block& b) { return b.name == name; });
    if (same != m_Blocks.end()) {
        same->raw = std::move(bytes);
        same->revision = revision;
        return *this;
    }
    const auto at = std::find_if(m_Blocks.begin(), m_Blocks.end(), [](const Block& b) { return b.name == "Cksum"; });
    m_Blocks.insert(at, Block{name, revision, std::move(bytes)});
    return *this;
}

SorBuilder& SorBuilder::ZeroSizeAt(const std::string& name, std::size_t position)
{
    const auto at = m_Blocks.begin() + static_cast<std::ptrdiff_t>(std::min(position, m_Blocks.size()));
    m_Blocks.insert(at, Block{name, 0, std::vector<std::uint8_t>{}});
    return *this;
}

std::vector<std::string> SorBuilder::BlockNames() const
{
    std::vector<std::string> names;
    for (const Block& block : m_Blocks)
        names.push_back(block.name);
    return names;
}

SorBuilder& SorBuilder::Omit(const std::string& name)
{
    m_Blocks.erase(std::remove_if(m_Blocks.begin(), m_Blocks.end(), [&](const Block& b) { return b.name == name; }),
                   m_Blocks.end());
    return *this;
}

std::vector<std::uint8_t> SorBuilder::BlockBytes(const std::string& name) const
{
    test::Bytes b;
    const bool issue2 = !issue1;
    const auto id = [&](const char* text) {
        if (issue2)
            b.Text(text);
    };
    if (name == "GenParams") {
        id("GenParams");
        b.Fixed(gen.language, 2);
        b.Text(gen.cableId);
        b.Text(gen.fiberId);
        if (issue2)
            b.U16(gen.fiberType);
        b.U16(gen.nominalWavelength);
        b.Text(gen.origLocation);
        b.Text(gen.termLocation);
        b.Text(gen.cableCode);
        b.Fixed(gen.dataFlag, 2);
        b.I32(gen.userOffset);
        if (issue2)
            b.I32(gen.userOffsetDistance);
        b.Text(gen.operatorName);
        b.Text(gen.comment);
    } else if (name == "SupParams") {
        id("SupParams");
        for (const std::string* t : {&sup.supplier,
                                     &sup.mainframeId,
                                     &sup.mainframeSn,
                                     &sup.moduleId,
                                     &sup.moduleSn,
                                     &sup.softwareRev,
                                     &sup.other})
            b.Text(*t);
    } else if (name == "FxdParams") {
        id("FxdParams");
        b.U32(fxd.dateTime);
        b.Fixed(fxd.units, 2);
        b.U16(fxd.actualWavelength);
        b.I32(fxd.acquisitionOffset);
        if (issue2)
            b.I32(fxd.acquisitionOffsetDistance);
        b.U16(fxd.pulseWidthCount.value_or(static_cast<std::uint16_t>(fxd.pulseWidths.size())));
        for (auto v : fxd.pulseWidths)
            b.U16(v);
        for (auto v : fxd.dataSpacing)
            b.U32(v);
        for (auto v : fxd.pointCounts)
            b.U32(v);
        b.U32(fxd.groupIndex);
        b.U16(fxd.backscatter);
        b.U32(fxd.averages);
        if (issue2)
            b.U16(fxd.averagingTime);
        b.U32(fxd.acquisitionRange);
        if (issue2)
            b.I32(fxd.acquisitionRangeDistance);
        b.I32(fxd.frontPanelOffset);
        b.U16(fxd.noiseFloor);
        b.U16(fxd.noiseFloorScale);
        b.U16(fxd.powerOffset);
        b.U16(fxd.lossThreshold);
        b.U16(fxd.reflThreshold);
        b.U16(fxd.endThreshold);
        if (issue2) {
            b.Fixed(fxd.traceType, 2);
            for (auto v : fxd.window)
                b.I32(v);
        }
    } else if (name == "KeyEvents") {
        id("KeyEvents");
        b.I16(key.count.value_or(static_cast<std::int16_t>(key.events.size())));
        for (const SorEventDesc& e : key.events) {
            b.U16(e.number);
            b.I32(e.time);
            b.I16(e.attenuation);
            b.I16(e.loss);
            b.I32(e.reflectance);
            b.Fixed(e.code, 6);
            b.Fixed(e.technique, 2);
            for (auto m : e.markers) {
                if (issue2)
                    b.I32(m);
            }
            b.Text(e.comment);
        }
        b.I32(key.endToEndLoss);
        for (auto m : key.endToEndMarkers)
            b.I32(m);
        b.U16(key.returnLoss);
        for (auto m : key.returnLossMarkers)
            b.I32(m);
    } else if (name == "DataPts") {
        id("DataPts");
        std::uint32_t total = 0;
        for (const auto& s : data.segments)
            total += static_cast<std::uint32_t>(s.points.size());
        b.U32(data.totalPoints.value_or(total));
        b.I16(data.segmentCount.value_or(static_cast<std::int16_t>(data.segments.size())));
        for (const auto& s : data.segments) {
            b.U32(static_cast<std::uint32_t>(s.points.size()));
            b.I16(s.scale);
            for (auto p : s.points)
                b.U16(p);
        }
    } else if (name == "SpclProprietary") {
        id("SpclProprietary");
        if (m_Spcl)
            b.Raw(*m_Spcl);
    } else if (name == "Cksum") {
        id("Cksum");
        b.U16(0);
    }
    return b.m_Out;
}

std::vector<std::uint8_t> SorBuilder::Bytes() const
{
    std::vector<std::vector<std::uint8_t>> blocks;
    for (const Block& block : m_Blocks)
        blocks.push_back(block.raw ? *block.raw : BlockBytes(block.name));

    const auto revision = [&](const Block& block) -> std::uint16_t {
        return block.revision != 0 ? block.revision : (issue1 ? 100 : 200);
    };
    test::Bytes map;
    std::uint32_t size = issue1 ? 2 + 4 + 2 : 4 + 2 + 4 + 2;
    for (const Block& block : m_Blocks)
        size += static_cast<std::uint32_t>(block.name.size() + 1 + 2 + 4);
    if (!issue1)
        map.Text("Map");
    map.U16(issue1 && mapRevision == 200 ? 100 : mapRevision);
    map.U32(mapSize.value_or(size));
    map.U16(mapBlockCount.value_or(static_cast<std::uint16_t>(m_Blocks.size() + 1)));
    for (std::size_t i = 0; i < m_Blocks.size(); ++i) {
        map.Text(m_Blocks[i].name);
        map.U16(revision(m_Blocks[i]));
        std::uint32_t blockSize = static_cast<std::uint32_t>(blocks[i].size());
        for (const auto& [name, value] : sizeOverrides) {
            if (name == m_Blocks[i].name)
                blockSize = value;
        }
        map.U32(blockSize);
    }

    std::vector<std::uint8_t> file = map.m_Out;
    std::size_t cksumValueAt = 0;
    bool hasCksum = false;
    for (std::size_t i = 0; i < m_Blocks.size(); ++i) {
        const std::size_t idBytes = issue1 ? 0 : 6;
        if (m_Blocks[i].name == "Cksum" && !m_Blocks[i].raw && blocks[i].size() == idBytes + 2) {
            cksumValueAt = file.size() + idBytes;
            hasCksum = true;
        }
        file.insert(file.end(), blocks[i].begin(), blocks[i].end());
    }
    if (hasCksum) {
        const std::uint16_t crc = checksum.value_or(Crc(file, cksumValueAt));
        file[cksumValueAt] = static_cast<std::uint8_t>(crc);
        file[cksumValueAt + 1] = static_cast<std::uint8_t>(crc >> 8);
    }
    return file;
}

bool SorBuilder::Write(const std::string& path) const
{
    const std::vector<std::uint8_t> bytes = Bytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

}  // namespace otdr::test
