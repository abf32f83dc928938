#include "sor/CSorFileRW.h"

#include "sor/SorBytes.h"
#include "sor/SorChecksum.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace otdr {

namespace {

// Positions of the known blocks in SorBlockNames.
enum KnownBlock : int
{
    GenBlock = 0,
    SupBlock,
    FxdBlock,
    KeyBlock,
    LnkBlock,
    DataBlock,
    SpclBlock,
    CksumBlock,
    KnownBlockCount,
};

constexpr std::array<std::string_view, 9> OwnSupplierNames = {
    "MIRDAX", "Mirdax", "mirdax", "MD", "md", "BRANTEL", "brantel", "BranTel", "Brantel"};

// The fewest bytes one element of a counted list takes in a file. A count whose elements cannot
// fit into the rest of the file is refused before anything is allocated for it.
constexpr std::size_t PulseWidthEntryBytes = 2 + 4 + 4;
constexpr std::size_t KeyEventMinBytes = 43;  // fixed fields and an empty comment
constexpr std::size_t MarkerBytes = 5 * 4;    // an issue-2 event's marker locations
constexpr std::size_t LandmarkMinBytes = 33;  // fixed fields and an empty comment
constexpr std::size_t SegmentMinBytes = 6;    // point count and scale factor
constexpr std::size_t OwnRecordZeroBytes = 60;

// Reads a whole file of at most SorMaxFileBytes; false when it cannot be opened or read, is
// no regular file or is larger, with the reason in reason.
bool LoadFileBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& reason)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }

    struct stat st
    {
    };

    bool ok = false;
    if (::fstat(fd, &st) != 0)
        reason = std::strerror(errno);
    else if (S_ISDIR(st.st_mode))
        reason = "is a folder";
    else if (!S_ISREG(st.st_mode))
        reason = "is not a regular file";
    else if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > SorMaxFileBytes)
        reason = "is larger than the " + std::to_string(SorMaxFileBytes / (1024 * 1024)) + " MiB a SOR file may take";
    else
        ok = true;
    if (ok) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        // A file that shrank while it was read is taken as it was found.
        bytes.resize(done);
    }
    ::close(fd);
    return ok;
}

std::string BlockText(int block)
{
    return "block " + std::string(SorBlockNames[static_cast<std::size_t>(block)]);
}

template <typename T> T ElementOr(const std::vector<T>& v, std::size_t i, T fallback)
{
    return i < v.size() ? v[i] : fallback;
}

}  // namespace

CSorFileRW::CSorFileRW()
{
    SetDefaults();
}

CSorFileRW::~CSorFileRW() = default;

int CSorFileRW::Refuse(std::string reason)
{
    m_strReadError = std::move(reason);
    return -1;
}

std::uint8_t& CSorFileRW::Presence(int block)
{
    switch (block) {
    case GenBlock:
        return m_GenParams.m_bPresent;
    case SupBlock:
        return m_SupParams.m_bPresent;
    case FxdBlock:
        return m_FxdParams.m_bPresent;
    case KeyBlock:
        return m_KeyEvents.m_bPresent;
    case LnkBlock:
        return m_LnkParams.m_bPresent;
    case DataBlock:
        return m_DataPts.m_bPresent;
    case SpclBlock:
        return m_Spcl.m_bPresent;
    default:
        return m_Cksum.m_bPresent;
    }
}

std::uint32_t& CSorFileRW::BlockSize(int block)
{
    switch (block) {
    case GenBlock:
        return m_GenParams.m_nBlockSize;
    case SupBlock:
        return m_SupParams.m_nBlockSize;
    case FxdBlock:
        return m_FxdParams.m_nBlockSize;
    case KeyBlock:
        return m_KeyEvents.m_nBlockSize;
    case LnkBlock:
        return m_LnkParams.m_nBlockSize;
    case DataBlock:
        return m_DataPts.m_nBlockSize;
    case SpclBlock:
        return m_Spcl.m_nBlockSize;
    default:
        return m_Cksum.m_nBlockSize;
    }
}

// ---------------------------------------------------------------------------------------------
// Reading

int CSorFileRW::ReadFile(const std::string& path)
{
    // One buffer per thread for the file's bytes, kept between reads: a folder of traces read
    // one after another (info, batch print) would otherwise zero and fault in fresh memory for
    // every file. Nothing read keeps a reference into it.
    static thread_local std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!LoadFileBytes(path, bytes, reason))
        return Refuse(std::move(reason));
    return ReadBuffer(bytes);
}

int CSorFileRW::ReadBuffer(std::span<const std::uint8_t> bytes)
{
    const int result = Parse(bytes, ReadMode::Whole);
    DecideCodec();
    return result;
}

int CSorFileRW::ReadFxdParamsOnly(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!LoadFileBytes(path, bytes, reason))
        return Refuse(std::move(reason));
    return Parse(bytes, ReadMode::FxdParamsOnly);
}

int CSorFileRW::CountKeyEvents(const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    std::string reason;
    if (!LoadFileBytes(path, bytes, reason))
        return Refuse(std::move(reason));
    if (Parse(bytes, ReadMode::KeyEventsOnly) != 0)
        return -1;
    if (m_KeyEvents.m_bPresent == 0 || m_KeyEvents.m_Events.empty())
        return 0;
    const int count = static_cast<int>(m_KeyEvents.m_Events.size());
    // The trace-start event is no event of the fibre.
    return m_KeyEvents.m_Events[0].m_nPropagationTime == 0 ? count - 1 : count;
}

int CSorFileRW::Parse(std::span<const std::uint8_t> bytes, ReadMode mode)
{
    FreeBlocks();
    SetDefaults();
    m_strReadError.clear();
    SorByteReader in(bytes);
    if (ReadMap(in, bytes) != 0)
        return -1;

    const auto readBlock = [&](int block) -> int {
        const int index = FindBlock(SorBlockNames[block]);
        if (index < 0)
            return Refuse("the Map lists no " + std::string(SorBlockNames[block]) + " block");
        const std::uint32_t size = m_Map.m_Entries[index].m_nSize;
        BlockSize(block) = size;
        // A block listed with size 0 has no body: the bytes at its offset are the next block's
        // (or the end of the file), so it is never parsed. What its absence means:
        // - FxdParams or DataPts: no acquisition or no trace, so no wave can come of the file:
        //   it is refused, as a DataPts block without points is.
        // - KeyEvents, LnkParams, SpclProprietary: the block is taken as absent (an empty event
        //   list, no landmarks, no proprietary record); the writer then leaves it out.
        // - GenParams, SupParams, Cksum: they keep their defaults and stay present, so that the
        //   written file carries all the blocks SR-4731 requires.
        if (size == 0) {
            switch (block) {
            case FxdBlock:
            case DataBlock:
                return Refuse(BlockText(block) + " has size 0 in the Map");
            case KeyBlock:
            case LnkBlock:
            case SpclBlock:
                Presence(block) = 0;
                return 0;
            case SupBlock:
                IsOwnSupplier();  // of the default supplier, not of the file read before
                return 0;
            default:
                return 0;
            }
        }
        // Would read as a block without points; the true reason is more use to the user.
        if (block == DataBlock && BlockOffset(index) >= bytes.size())
            return Refuse(BlockText(block) + " starts beyond the end of the file");
        in.Seek(BlockOffset(index));
        switch (block) {
        case GenBlock:
            return ReadGenParams(in);
        case SupBlock:
            return ReadSupParams(in);
        case FxdBlock:
            return ReadFxdParams(in);
        case KeyBlock:
            return ReadKeyEvents(in);
        case LnkBlock:
            return ReadLnkParams(in);
        case DataBlock:
            return ReadDataPts(in);
        case SpclBlock:
            return ReadSpclProprietary(in, size);
        default:
            return ReadCksum(in, bytes);
        }
    };

    switch (mode) {
    case ReadMode::FxdParamsOnly:
        return readBlock(FxdBlock);
    case ReadMode::KeyEventsOnly:
        return m_KeyEvents.m_bPresent != 0 ? readBlock(KeyBlock) : 0;
    case ReadMode::Whole:
        break;
    }

    for (int block = 0; block < KnownBlockCount; ++block) {
        if (Presence(block) != 0 && readBlock(block) != 0)
            return -1;
    }
    return 0;
}

bool CSorFileRW::IsSorIssue1(std::span<const std::uint8_t> head)
{
    SorByteReader in(head);
    std::uint16_t revision = 0;
    std::uint32_t mapSize = 0;
    std::uint16_t count = 0;
    if (!in.Read(revision) || !in.Read(mapSize) || !in.Read(count))
        return false;
    if (revision < SorIssue1MinRevision || revision > SorIssue1MaxRevision || count < 2 || count > SorMaxBlocks)
        return false;
    bool known = false;
    for (int i = 0; i < count - 1; ++i) {
        const std::size_t start = in.Position();
        const std::string name = in.ReadZeroEnded(SorIssue1MaxNameBytes + 1);
        // The name's zero byte must lie in head, and the name look like a block's name.
        if (in.Position() - start != name.size() + 1 || name.empty() || name.size() > SorIssue1MaxNameBytes)
            return false;
        const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
        if (!letter(name[0]) || !std::all_of(name.begin(), name.end(), [](char c) { return c >= 0x20 && c <= 0x7E; }))
            return false;
        known = known || std::find(SorBlockNames.begin(), SorBlockNames.end(), name) != SorBlockNames.end();
        std::uint16_t entryRevision = 0;
        std::uint32_t entrySize = 0;
        if (!in.Read(entryRevision) || !in.Read(entrySize))
            return false;
    }
    // The Map states its own size: exactly the bytes of the directory just read.
    return known && mapSize == in.Position();
}

int CSorFileRW::SorIssueOf(std::span<const std::uint8_t> head)
{
    if (head.size() >= 3 && head[0] == 'M' && head[1] == 'a' && head[2] == 'p')
        return 2;
    return IsSorIssue1(head) ? 1 : 0;
}

int CSorFileRW::SorIssueOfFile(std::FILE* file)
{
    std::array<std::uint8_t, SorIssue1HeadBytes> head{};
    const std::size_t n = file == nullptr ? 0 : std::fread(head.data(), 1, head.size(), file);
    return SorIssueOf(std::span(head).first(n));
}

int CSorFileRW::ReadMap(SorByteReader& in, std::span<const std::uint8_t> bytes)
{
    if (IsSorIssue1(bytes)) {
        // Issue 1: the Map starts with its revision. The object takes the issue-2 Map id (kept
        // by SetDefaults) and revision, so that it is written as issue 2.
        m_nSorIssue = 1;
        in.Read(m_nFileMapRevision);
        m_Map.m_nRevision = 200;
    } else {
        m_Map.m_strBlockId = ReadText(in);
        // Anything else that does not start with the Map's id: its directory would be read from
        // the wrong bytes.
        if (m_Map.m_strBlockId != "Map")
            return Refuse("does not start with a SOR Map block");
        m_nSorIssue = 2;
        in.Read(m_Map.m_nRevision);
        m_nFileMapRevision = m_Map.m_nRevision;
    }
    in.Read(m_Map.m_nMapSize);
    in.Read(m_Map.m_nBlockCount);
    m_Map.m_nBlockCount = std::min<std::uint16_t>(m_Map.m_nBlockCount, SorMaxBlocks);
    ReadMapEntries(in);
    m_Map.m_bPresent = 1;
    return 0;
}

void CSorFileRW::ReadMapEntries(SorByteReader& in)
{
    const int entries = std::max(0, m_Map.m_nBlockCount - 1);
    for (int i = 0; i < SorMaxBlocks; ++i) {
        SorMapEntry& entry = m_Map.m_Entries[i];
        entry = SorMapEntry{};
        if (i >= entries)
            continue;
        entry.m_strName = ReadText(in);
        in.Read(entry.m_nRevision);
        in.Read(entry.m_nSize);
        const auto* known = std::find(SorBlockNames.begin(), SorBlockNames.end(), entry.m_strName);
        if (known == SorBlockNames.end())
            continue;
        const int block = static_cast<int>(known - SorBlockNames.begin());
        // The issue-1 layouts of LnkParams and SpclProprietary are not known (no sample has
        // them): in an issue-1 file they stay directory entries, like blocks of other names.
        if (m_nSorIssue == 1 && (block == LnkBlock || block == SpclBlock))
            continue;
        Presence(block) = 1;
    }
}

int CSorFileRW::ReadGenParams(SorByteReader& in)
{
    // Issue 1 has no block ids, no fibre type and no user offset distance: they keep their
    // defaults. So it is in every block below.
    const bool issue2 = m_nSorIssue != 1;
    SorGenParams& g = m_GenParams;
    if (issue2)
        g.m_strBlockId = ReadText(in);
    ReadFixedText(in, g.m_szLanguageCode);
    g.m_strCableId = ReadText(in);
    g.m_strFiberId = ReadText(in);
    if (issue2)
        in.Read(g.m_nFiberType);
    in.Read(g.m_nNominalWavelength);
    g.m_strOrigLocation = ReadText(in);
    g.m_strTermLocation = ReadText(in);
    g.m_strCableCode = ReadText(in);
    ReadFixedText(in, g.m_szDataFlag);
    in.Read(g.m_nUserOffset);
    if (issue2)
        in.Read(g.m_nUserOffsetDistance);
    g.m_strOperator = ReadText(in);
    g.m_strComment = ReadText(in);
    return 0;
}

int CSorFileRW::ReadSupParams(SorByteReader& in)
{
    SorSupParams& s = m_SupParams;
    if (m_nSorIssue != 1)
        s.m_strBlockId = ReadText(in);
    for (std::string* text : {&s.m_strSupplier,
                              &s.m_strMainframeId,
                              &s.m_strMainframeSn,
                              &s.m_strModuleId,
                              &s.m_strModuleSn,
                              &s.m_strSoftwareRev,
                              &s.m_strOther})
        *text = ReadText(in);
    IsOwnSupplier();
    return 0;
}

int CSorFileRW::ReadFxdParams(SorByteReader& in)
{
    // Issue 1 lacks the acquisition offset distance, the averaging time, the acquisition range
    // distance, the trace type and the window coordinates.
    const bool issue2 = m_nSorIssue != 1;
    SorFxdParams& f = m_FxdParams;
    if (issue2)
        f.m_strBlockId = ReadText(in);
    in.Read(f.m_nDateTime);
    ReadFixedText(in, f.m_szDistanceUnits);
    in.Read(f.m_nActualWavelength);
    in.Read(f.m_nAcquisitionOffset);
    if (issue2)
        in.Read(f.m_nAcquisitionOffsetDistance);
    if (in.Read(f.m_nPulseWidthCount) && f.m_nPulseWidthCount > 0) {
        const std::size_t p = f.m_nPulseWidthCount;
        if (p * PulseWidthEntryBytes > in.Remaining())
            return Refuse("block FxdParams lists " + std::to_string(p) + " pulse widths, more than the file holds");
        f.m_nPulseWidths.assign(p, 0);
        f.m_nDataSpacing.assign(p, 0);
        f.m_nDataPointCount.assign(p, 0);
        for (auto& v : f.m_nPulseWidths)
            in.Read(v);
        for (auto& v : f.m_nDataSpacing)
            in.Read(v);
        for (auto& v : f.m_nDataPointCount)
            in.Read(v);
    }
    in.Read(f.m_nGroupIndex);
    in.Read(f.m_nBackscatter);
    in.Read(f.m_nNumberOfAverages);
    if (issue2)
        in.Read(f.m_nAveragingTime);
    in.Read(f.m_nAcquisitionRange);
    if (issue2)
        in.Read(f.m_nAcquisitionRangeDistance);
    in.Read(f.m_nFrontPanelOffset);
    in.Read(f.m_nNoiseFloorLevel);
    in.Read(f.m_nNoiseFloorScale);
    in.Read(f.m_nPowerOffset);
    in.Read(f.m_nLossThreshold);
    in.Read(f.m_nReflThreshold);
    in.Read(f.m_nEndThreshold);
    if (!issue2)
        return 0;
    ReadFixedText(in, f.m_szTraceType);
    for (auto& v : f.m_nWindowCoords)
        in.Read(v);
    return 0;
}

int CSorFileRW::ReadKeyEvents(SorByteReader& in)
{
    // Issue-1 events have no marker locations.
    const bool issue2 = m_nSorIssue != 1;
    SorKeyEvents& k = m_KeyEvents;
    if (issue2)
        k.m_strBlockId = ReadText(in);
    std::int16_t count = 0;
    in.Read(count);
    // A negative count holds no events.
    if (count > 0) {
        const std::size_t eventBytes = issue2 ? KeyEventMinBytes : KeyEventMinBytes - MarkerBytes;
        if (static_cast<std::size_t>(count) * eventBytes > in.Remaining())
            return Refuse("block KeyEvents lists " + std::to_string(count) + " events, more than the file holds");
        k.m_Events.clear();
        k.m_Events.reserve(static_cast<std::size_t>(std::min<int>(count, SorMaxKeyEvents)));
        // Every event is parsed to reach the trailer; those beyond the event table are dropped.
        for (int i = 0; i < count; ++i) {
            SorKeyEvent e;
            in.Read(e.m_nNumber);
            in.Read(e.m_nPropagationTime);
            in.Read(e.m_nAttenuation);
            in.Read(e.m_nLoss);
            in.Read(e.m_nReflectance);
            ReadFixedText(in, e.m_szCode);
            ReadFixedText(in, e.m_szTechnique);
            for (auto& m : e.m_nMarkers) {
                if (issue2)
                    in.Read(m);
            }
            e.m_strComment = ReadText(in);
            if (i < SorMaxKeyEvents)
                k.m_Events.push_back(std::move(e));
        }
    }
    k.m_nEventCount = static_cast<std::int16_t>(k.m_Events.size());
    in.Read(k.m_nEndToEndLoss);
    for (auto& m : k.m_nEndToEndMarkers)
        in.Read(m);
    in.Read(k.m_nOpticalReturnLoss);
    for (auto& m : k.m_nReturnLossMarkers)
        in.Read(m);
    return 0;
}

int CSorFileRW::ReadLnkParams(SorByteReader& in)
{
    SorLnkParams& l = m_LnkParams;
    l.m_strBlockId = ReadText(in);
    std::int16_t count = 0;
    in.Read(count);
    if (count > 0) {
        if (static_cast<std::size_t>(count) * LandmarkMinBytes > in.Remaining())
            return Refuse("block LnkParams lists " + std::to_string(count) + " landmarks, more than the file holds");
        l.m_Landmarks.assign(static_cast<std::size_t>(count), SorLandmark{});
        for (SorLandmark& m : l.m_Landmarks) {
            in.Read(m.m_nNumber);
            ReadFixedText(in, m.m_szCode);
            in.Read(m.m_nLocation);
            in.Read(m.m_nRelatedEvent);
            in.ReadBytes(m.m_GpsInfo.data(), m.m_GpsInfo.size());
            in.Read(m.m_nFiberCorrection);
            in.Read(m.m_nSheathEntering);
            in.Read(m.m_nSheathLeaving);
            ReadFixedText(in, m.m_szSheathUnits);
            in.Read(m.m_nModeFieldDiameter);
            m.m_strComment = ReadText(in);
        }
    }
    l.m_nLandmarkCount = static_cast<std::int16_t>(l.m_Landmarks.size());
    return 0;
}

int CSorFileRW::ReadDataPts(SorByteReader& in)
{
    SorDataPts& d = m_DataPts;
    if (m_nSorIssue != 1)
        d.m_strBlockId = ReadText(in);
    in.Read(d.m_nPointCount);
    in.Read(d.m_nSegmentCount);
    // A block without points or without segments holds no trace.
    if (d.m_nPointCount == 0)
        return Refuse("block DataPts holds no points");
    if (d.m_nSegmentCount <= 0)
        return Refuse("block DataPts holds no scale segments");
    const auto segments = static_cast<std::size_t>(d.m_nSegmentCount);
    if (segments * SegmentMinBytes > in.Remaining())
        return Refuse("block DataPts lists " + std::to_string(segments) + " scale segments, more than the file holds");
    d.m_Segments.assign(segments, SorScaleSegment{});
    std::uint64_t total = 0;
    for (SorScaleSegment& s : d.m_Segments) {
        in.Read(s.m_nPointCount);
        in.Read(s.m_nScaleFactor);
        if (s.m_nPointCount == 0)
            continue;
        if (static_cast<std::uint64_t>(s.m_nPointCount) * 2 > in.Remaining())
            return Refuse("block DataPts ends beyond the file");
        const auto raw = in.Take(static_cast<std::size_t>(s.m_nPointCount) * 2);
        s.m_nPoints.resize(s.m_nPointCount);
        for (std::size_t i = 0; i < s.m_nPoints.size(); ++i)
            s.m_nPoints[i] = GetLe16(raw.data() + 2 * i);
        total += s.m_nPointCount;
    }
    return total > 0 ? 0 : Refuse("block DataPts holds no points");
}

int CSorFileRW::ReadSpclProprietary(SorByteReader& in, std::uint32_t directorySize)
{
    SorSpclProprietary& p = m_Spcl;
    const std::size_t start = in.Position();
    p.m_strBlockId = ReadText(in);
    if (IsOwnSupplier() != 0) {
        in.Read(p.m_nTestMode);
        in.Read(p.m_nReadoutMode);
        in.Read(p.m_nResolutionMode);
        in.Read(p.m_nReserved);
        in.Read(p.m_nSetting);
        in.Read(p.m_nMarkA);
        in.Read(p.m_nMarkB);
        in.Read(p.m_nReceiveTime);
        in.Read(p.m_nReceiveDist);
        in.Read(p.m_nAuxTime);
        in.Read(p.m_nAuxDist);
        in.Read(p.m_nAuxCode1);
        in.Read(p.m_nAuxCode2);
        in.Read(p.m_nEventOrigin);
        return 0;
    }
    const std::size_t idBytes = in.Position() - start;
    if (directorySize <= idBytes)
        return 0;
    const std::size_t rest = directorySize - idBytes;
    if (rest > in.Remaining())
        return Refuse("block SpclProprietary ends beyond the file");
    const auto raw = in.Take(rest);
    p.m_Opaque.assign(raw.begin(), raw.end());
    return 0;
}

int CSorFileRW::ReadCksum(SorByteReader& in, std::span<const std::uint8_t> bytes)
{
    // An issue-1 Cksum block is only the value.
    if (m_nSorIssue != 1)
        m_Cksum.m_strBlockId = ReadText(in);
    const std::size_t valueAt = in.Position();
    if (in.Read(m_Cksum.m_nValue))
        m_Cksum.m_nComputed = SorChecksum(bytes.first(valueAt));
    return 0;
}

std::string CSorFileRW::ReadText(SorByteReader& in)
{
    return in.ReadZeroEnded(SorMaxTextBytes);
}

template <std::size_t N> void CSorFileRW::ReadFixedText(SorByteReader& in, SorFixedText<N>& text)
{
    std::array<std::uint8_t, N> raw{};
    if (!in.ReadBytes(raw.data(), N))
        return;
    for (std::size_t i = 0; i < N; ++i)
        text.m_szBytes[i] = static_cast<char>(raw[i]);
}

template void CSorFileRW::ReadFixedText<2>(SorByteReader&, SorFixedText<2>&);
template void CSorFileRW::ReadFixedText<6>(SorByteReader&, SorFixedText<6>&);

void CSorFileRW::DecideCodec()
{
    std::vector<std::string_view> texts;
    const SorGenParams& g = m_GenParams;
    for (const std::string* t : {&g.m_strCableId,
                                 &g.m_strFiberId,
                                 &g.m_strOrigLocation,
                                 &g.m_strTermLocation,
                                 &g.m_strCableCode,
                                 &g.m_strOperator,
                                 &g.m_strComment})
        texts.emplace_back(*t);
    const SorSupParams& s = m_SupParams;
    for (const std::string* t : {&s.m_strSupplier,
                                 &s.m_strMainframeId,
                                 &s.m_strMainframeSn,
                                 &s.m_strModuleId,
                                 &s.m_strModuleSn,
                                 &s.m_strSoftwareRev,
                                 &s.m_strOther})
        texts.emplace_back(*t);
    for (const SorKeyEvent& e : m_KeyEvents.m_Events)
        texts.emplace_back(e.m_strComment);
    for (const SorLandmark& m : m_LnkParams.m_Landmarks)
        texts.emplace_back(m.m_strComment);
    m_Codec = TextCodec::ForTexts(texts);
}

// ---------------------------------------------------------------------------------------------
// Defaults and the directory

void CSorFileRW::SetDefaults()
{
    m_Map = SorMap{};
    for (int i = 0; i < KnownBlockCount; ++i)
        m_Map.m_Entries[i] = SorMapEntry{std::string(SorBlockNames[i]), 200, 0};
    m_GenParams = SorGenParams{};
    m_SupParams = SorSupParams{};
    m_FxdParams = SorFxdParams{};
    m_KeyEvents = SorKeyEvents{};
    m_LnkParams = SorLnkParams{};
    m_DataPts = SorDataPts{};
    m_Spcl = SorSpclProprietary{};
    m_Cksum = SorCksum{};
    m_nSorIssue = 2;
    m_nFileMapRevision = m_Map.m_nRevision;
    m_Map.m_bPresent = 1;
    m_GenParams.m_bPresent = 1;
    m_SupParams.m_bPresent = 1;
    m_FxdParams.m_bPresent = 1;
    m_Cksum.m_bPresent = 1;
}

void CSorFileRW::FreeBlocks()
{
    m_FxdParams.m_nPulseWidths = {};
    m_FxdParams.m_nDataSpacing = {};
    m_FxdParams.m_nDataPointCount = {};
    m_KeyEvents.m_Events = {};
    m_LnkParams.m_Landmarks = {};
    m_DataPts.m_Segments = {};
    m_Spcl.m_Opaque = {};
}

int CSorFileRW::FindBlock(std::string_view name) const
{
    const int entries = std::clamp(m_Map.m_nBlockCount - 1, 0, SorMaxBlocks - 1);
    for (int i = 0; i < entries; ++i) {
        if (m_Map.m_Entries[i].m_strName == name)
            return i;
    }
    return -1;
}

std::uint64_t CSorFileRW::BlockOffset(int index) const
{
    std::uint64_t offset = m_Map.m_nMapSize;
    for (int i = 0; i < std::min(index, SorMaxBlocks); ++i)
        offset += m_Map.m_Entries[i].m_nSize;
    return offset;
}

int CSorFileRW::IsOwnSupplier()
{
    const std::string& name = m_SupParams.m_strSupplier;
    const bool own =
        name.empty() || std::find(OwnSupplierNames.begin(), OwnSupplierNames.end(), name) != OwnSupplierNames.end();
    m_bOwnSupplierFlag = own ? 1 : 0;
    return m_bOwnSupplierFlag;
}

// ---------------------------------------------------------------------------------------------
// Writing

void CSorFileRW::SetDataPoints(std::span<const std::uint16_t> samples)
{
    m_DataPts.m_bPresent = 1;
    m_DataPts.m_nPointCount = TraceLength;
    m_DataPts.m_nSegmentCount = 1;
    SorScaleSegment segment;
    segment.m_nPointCount = TraceLength;
    segment.m_nScaleFactor = 1000;
    segment.m_nPoints.resize(TraceLength);
    for (std::size_t k = 0; k < segment.m_nPoints.size(); ++k) {
        const std::uint16_t level = k < samples.size() ? samples[k] : 0;
        segment.m_nPoints[k] = static_cast<std::uint16_t>(65535 - level);
    }
    m_DataPts.m_Segments.assign(1, std::move(segment));
}

void CSorFileRW::AllocKeyEvents()
{
    m_KeyEvents.m_Events.assign(static_cast<std::size_t>(std::max<int>(0, m_KeyEvents.m_nEventCount)), SorKeyEvent{});
}

std::size_t CSorFileRW::TextLength(std::string_view text)
{
    const std::size_t zero = text.find('\0');
    return zero == std::string_view::npos ? text.size() : zero;
}

void CSorFileRW::ComputeBlockSizes()
{
    const auto L = [](const std::string& s) { return static_cast<std::uint32_t>(TextLength(s)); };

    std::uint32_t mapSize = L(m_Map.m_strBlockId) + 9;
    for (int i = 0; i < KnownBlockCount; ++i) {
        if (Presence(i) != 0)
            mapSize += static_cast<std::uint32_t>(SorBlockNames[i].size()) + 7;
    }
    m_Map.m_nMapSize = mapSize;

    const SorGenParams& g = m_GenParams;
    m_GenParams.m_nBlockSize = g.m_bPresent == 0
                                   ? 0
                                   : L(g.m_strBlockId) + L(g.m_strCableId) + L(g.m_strFiberId) + L(g.m_strOrigLocation)
                                         + L(g.m_strTermLocation) + L(g.m_strCableCode) + L(g.m_strOperator)
                                         + L(g.m_strComment) + 24;

    const SorSupParams& s = m_SupParams;
    m_SupParams.m_nBlockSize = s.m_bPresent == 0 ? 0
                                                 : L(s.m_strBlockId) + L(s.m_strSupplier) + L(s.m_strMainframeId)
                                                       + L(s.m_strMainframeSn) + L(s.m_strModuleId) + L(s.m_strModuleSn)
                                                       + L(s.m_strSoftwareRev) + L(s.m_strOther) + 8;

    m_FxdParams.m_nBlockSize =
        m_FxdParams.m_bPresent == 0 ? 0 : L(m_FxdParams.m_strBlockId) + 73 + 10u * m_FxdParams.m_nPulseWidthCount;

    if (m_KeyEvents.m_bPresent == 0) {
        m_KeyEvents.m_nBlockSize = 0;
    } else {
        std::uint32_t size = L(m_KeyEvents.m_strBlockId) + 3 + 22;
        for (int i = 0; i < std::max<int>(0, m_KeyEvents.m_nEventCount); ++i)
            size +=
                43
                + (static_cast<std::size_t>(i) < m_KeyEvents.m_Events.size() ? L(m_KeyEvents.m_Events[i].m_strComment)
                                                                             : 0);
        m_KeyEvents.m_nBlockSize = size;
    }

    if (m_LnkParams.m_bPresent == 0) {
        m_LnkParams.m_nBlockSize = 0;
    } else {
        std::uint32_t size = L(m_LnkParams.m_strBlockId) + 3;
        for (int i = 0; i < std::max<int>(0, m_LnkParams.m_nLandmarkCount); ++i)
            size += 33
                    + (static_cast<std::size_t>(i) < m_LnkParams.m_Landmarks.size()
                           ? L(m_LnkParams.m_Landmarks[i].m_strComment)
                           : 0);
        m_LnkParams.m_nBlockSize = size;
    }

    if (m_DataPts.m_bPresent == 0) {
        m_DataPts.m_nBlockSize = 0;
    } else {
        std::uint32_t size = L(m_DataPts.m_strBlockId) + 7;
        for (int i = 0; i < std::max<int>(0, m_DataPts.m_nSegmentCount); ++i) {
            const std::uint32_t points =
                static_cast<std::size_t>(i) < m_DataPts.m_Segments.size() ? m_DataPts.m_Segments[i].m_nPointCount : 0;
            size += 6 + 2 * points;
        }
        m_DataPts.m_nBlockSize = size;
    }

    if (m_Spcl.m_bPresent == 0)
        m_Spcl.m_nBlockSize = 0;
    else if (IsOwnSupplier() != 0)
        m_Spcl.m_nBlockSize = L(m_Spcl.m_strBlockId) + 97;
    else
        m_Spcl.m_nBlockSize = L(m_Spcl.m_strBlockId) + 1 + static_cast<std::uint32_t>(m_Spcl.m_Opaque.size());

    m_Cksum.m_nBlockSize = m_Cksum.m_bPresent == 0 ? 0 : L(m_Cksum.m_strBlockId) + 3;
}

void CSorFileRW::WriteText(SorByteBuilder& out, std::string_view text)
{
    out.WriteBytes(text.substr(0, TextLength(text)));
    out.Write<std::uint8_t>(0);
}

template <std::size_t N> void CSorFileRW::WriteFixedText(SorByteBuilder& out, const SorFixedText<N>& text)
{
    out.WriteBytes(std::string_view(text.m_szBytes.data(), N));
}

template void CSorFileRW::WriteFixedText<2>(SorByteBuilder&, const SorFixedText<2>&);
template void CSorFileRW::WriteFixedText<6>(SorByteBuilder&, const SorFixedText<6>&);

void CSorFileRW::EncodeMap(SorByteBuilder& out) const
{
    WriteText(out, m_Map.m_strBlockId);
    out.Write(m_Map.m_nRevision);
    out.Write(m_Map.m_nMapSize);
    out.Write(m_Map.m_nBlockCount);
    for (int i = 0; i < m_Map.m_nBlockCount - 1; ++i) {
        WriteText(out, m_Map.m_Entries[i].m_strName);
        out.Write(m_Map.m_Entries[i].m_nRevision);
        out.Write(m_Map.m_Entries[i].m_nSize);
    }
}

void CSorFileRW::EncodeGenParams(SorByteBuilder& out) const
{
    const SorGenParams& g = m_GenParams;
    WriteText(out, g.m_strBlockId);
    WriteFixedText(out, g.m_szLanguageCode);
    WriteText(out, g.m_strCableId);
    WriteText(out, g.m_strFiberId);
    out.Write(g.m_nFiberType);
    out.Write(g.m_nNominalWavelength);
    WriteText(out, g.m_strOrigLocation);
    WriteText(out, g.m_strTermLocation);
    WriteText(out, g.m_strCableCode);
    WriteFixedText(out, g.m_szDataFlag);
    out.Write(g.m_nUserOffset);
    out.Write(g.m_nUserOffsetDistance);
    WriteText(out, g.m_strOperator);
    WriteText(out, g.m_strComment);
}

void CSorFileRW::EncodeSupParams(SorByteBuilder& out) const
{
    const SorSupParams& s = m_SupParams;
    for (const std::string* text : {&s.m_strBlockId,
                                    &s.m_strSupplier,
                                    &s.m_strMainframeId,
                                    &s.m_strMainframeSn,
                                    &s.m_strModuleId,
                                    &s.m_strModuleSn,
                                    &s.m_strSoftwareRev,
                                    &s.m_strOther})
        WriteText(out, *text);
}

void CSorFileRW::EncodeFxdParams(SorByteBuilder& out) const
{
    const SorFxdParams& f = m_FxdParams;
    WriteText(out, f.m_strBlockId);
    out.Write(f.m_nDateTime);
    WriteFixedText(out, f.m_szDistanceUnits);
    out.Write(f.m_nActualWavelength);
    out.Write(f.m_nAcquisitionOffset);
    out.Write(f.m_nAcquisitionOffsetDistance);
    out.Write(f.m_nPulseWidthCount);
    // The count decides how many entries are written; entries the arrays lack are written as 0.
    const std::size_t p = f.m_nPulseWidthCount;
    for (std::size_t i = 0; i < p; ++i)
        out.Write(ElementOr<std::uint16_t>(f.m_nPulseWidths, i, 0));
    for (std::size_t i = 0; i < p; ++i)
        out.Write(ElementOr<std::uint32_t>(f.m_nDataSpacing, i, 0));
    for (std::size_t i = 0; i < p; ++i)
        out.Write(ElementOr<std::uint32_t>(f.m_nDataPointCount, i, 0));
    out.Write(f.m_nGroupIndex);
    out.Write(f.m_nBackscatter);
    out.Write(f.m_nNumberOfAverages);
    out.Write(f.m_nAveragingTime);
    out.Write(f.m_nAcquisitionRange);
    out.Write(f.m_nAcquisitionRangeDistance);
    out.Write(f.m_nFrontPanelOffset);
    out.Write(f.m_nNoiseFloorLevel);
    out.Write(f.m_nNoiseFloorScale);
    out.Write(f.m_nPowerOffset);
    out.Write(f.m_nLossThreshold);
    out.Write(f.m_nReflThreshold);
    out.Write(f.m_nEndThreshold);
    WriteFixedText(out, f.m_szTraceType);
    for (std::int32_t v : f.m_nWindowCoords)
        out.Write(v);
}

void CSorFileRW::EncodeKeyEvents(SorByteBuilder& out) const
{
    const SorKeyEvents& k = m_KeyEvents;
    WriteText(out, k.m_strBlockId);
    const int count = std::max<int>(0, k.m_nEventCount);
    out.Write(static_cast<std::int16_t>(count));
    const SorKeyEvent none;
    for (int i = 0; i < count; ++i) {
        const SorKeyEvent& e = static_cast<std::size_t>(i) < k.m_Events.size() ? k.m_Events[i] : none;
        out.Write(e.m_nNumber);
        out.Write(e.m_nPropagationTime);
        out.Write(e.m_nAttenuation);
        out.Write(e.m_nLoss);
        out.Write(e.m_nReflectance);
        WriteFixedText(out, e.m_szCode);
        WriteFixedText(out, e.m_szTechnique);
        for (std::int32_t m : e.m_nMarkers)
            out.Write(m);
        WriteText(out, e.m_strComment);
    }
    out.Write(k.m_nEndToEndLoss);
    for (std::int32_t m : k.m_nEndToEndMarkers)
        out.Write(m);
    out.Write(k.m_nOpticalReturnLoss);
    for (std::int32_t m : k.m_nReturnLossMarkers)
        out.Write(m);
}

void CSorFileRW::EncodeLnkParams(SorByteBuilder& out) const
{
    const SorLnkParams& l = m_LnkParams;
    WriteText(out, l.m_strBlockId);
    const int count = std::max<int>(0, l.m_nLandmarkCount);
    out.Write(static_cast<std::int16_t>(count));
    const SorLandmark none;
    for (int i = 0; i < count; ++i) {
        const SorLandmark& m = static_cast<std::size_t>(i) < l.m_Landmarks.size() ? l.m_Landmarks[i] : none;
        out.Write(m.m_nNumber);
        WriteFixedText(out, m.m_szCode);
        out.Write(m.m_nLocation);
        out.Write(m.m_nRelatedEvent);
        out.WriteBytes(m.m_GpsInfo);
        out.Write(m.m_nFiberCorrection);
        out.Write(m.m_nSheathEntering);
        out.Write(m.m_nSheathLeaving);
        WriteFixedText(out, m.m_szSheathUnits);
        out.Write(m.m_nModeFieldDiameter);
        WriteText(out, m.m_strComment);
    }
}

void CSorFileRW::EncodeDataPts(SorByteBuilder& out) const
{
    const SorDataPts& d = m_DataPts;
    WriteText(out, d.m_strBlockId);
    out.Write(d.m_nPointCount);
    const int segments = std::max<int>(0, d.m_nSegmentCount);
    out.Write(static_cast<std::int16_t>(segments));
    const SorScaleSegment none;
    for (int i = 0; i < segments; ++i) {
        const SorScaleSegment& s = static_cast<std::size_t>(i) < d.m_Segments.size() ? d.m_Segments[i] : none;
        out.Write(s.m_nPointCount);
        out.Write(s.m_nScaleFactor);
        auto& bytes = out.Bytes();
        const std::size_t at = bytes.size();
        bytes.resize(at + 2 * static_cast<std::size_t>(s.m_nPointCount));
        for (std::size_t k = 0; k < s.m_nPointCount; ++k)
            PutLe16(bytes.data() + at + 2 * k, ElementOr<std::uint16_t>(s.m_nPoints, k, 0));
    }
}

void CSorFileRW::EncodeSpclProprietary(SorByteBuilder& out)
{
    const SorSpclProprietary& p = m_Spcl;
    WriteText(out, p.m_strBlockId);
    if (IsOwnSupplier() == 0) {
        out.WriteBytes(p.m_Opaque);
        return;
    }
    out.Write(p.m_nTestMode);
    out.Write(p.m_nReadoutMode);
    out.Write(p.m_nResolutionMode);
    out.Write(p.m_nReserved);
    out.Write(p.m_nSetting);
    out.Write(p.m_nMarkA);
    out.Write(p.m_nMarkB);
    out.Write(p.m_nReceiveTime);
    out.Write(p.m_nReceiveDist);
    out.Write(p.m_nAuxTime);
    out.Write(p.m_nAuxDist);
    out.Write(p.m_nAuxCode1);
    out.Write(p.m_nAuxCode2);
    out.Write(p.m_nEventOrigin);
    for (std::size_t i = sizeof p.m_nEventOrigin; i < OwnRecordZeroBytes; ++i)
        out.Write<std::uint8_t>(0);
}

std::vector<std::uint8_t> CSorFileRW::WriteBuffer()
{
    // Each present block is encoded first, so that the Map states the sizes of exactly the bytes
    // that follow it, whatever the records hold.
    std::array<SorByteBuilder, KnownBlockCount> blocks;
    std::size_t cksumValueInBlock = 0;
    for (int i = 0; i < KnownBlockCount; ++i) {
        if (Presence(i) == 0)
            continue;
        SorByteBuilder& b = blocks[i];
        switch (i) {
        case GenBlock:
            EncodeGenParams(b);
            break;
        case SupBlock:
            EncodeSupParams(b);
            break;
        case FxdBlock:
            EncodeFxdParams(b);
            break;
        case KeyBlock:
            EncodeKeyEvents(b);
            break;
        case LnkBlock:
            EncodeLnkParams(b);
            break;
        case DataBlock:
            EncodeDataPts(b);
            break;
        case SpclBlock:
            EncodeSpclProprietary(b);
            break;
        default:
            WriteText(b, m_Cksum.m_strBlockId);
            cksumValueInBlock = b.Size();
            b.Write<std::uint16_t>(0);  // filled in once every byte before it is known
            break;
        }
    }

    std::array<std::uint32_t, KnownBlockCount> sizes{};
    int written = 0;
    for (int i = 0; i < KnownBlockCount; ++i) {
        if (Presence(i) == 0)
            continue;
        sizes[i] = static_cast<std::uint32_t>(blocks[i].Size());
        m_Map.m_Entries[written++] = SorMapEntry{std::string(SorBlockNames[i]), 200, sizes[i]};
    }
    for (int i = written; i < SorMaxBlocks; ++i)
        m_Map.m_Entries[i] = SorMapEntry{};
    m_Map.m_nBlockCount = static_cast<std::uint16_t>(written + 1);
    m_Map.m_nMapSize = static_cast<std::uint32_t>(TextLength(m_Map.m_strBlockId) + 9);
    for (int i = 0; i < written; ++i)
        m_Map.m_nMapSize += static_cast<std::uint32_t>(m_Map.m_Entries[i].m_strName.size() + 7);
    m_Map.m_bPresent = 1;

    for (int i = 0; i < KnownBlockCount; ++i)
        BlockSize(i) = sizes[i];

    SorByteBuilder file;
    EncodeMap(file);
    std::vector<std::uint8_t>& bytes = file.Bytes();
    std::size_t total = bytes.size();
    for (const SorByteBuilder& b : blocks)
        total += b.Size();
    bytes.reserve(total);
    std::size_t cksumValueAt = 0;
    for (int i = 0; i < KnownBlockCount; ++i) {
        if (i == CksumBlock && Presence(i) != 0)
            cksumValueAt = bytes.size() + cksumValueInBlock;
        file.WriteBytes(blocks[i].Bytes());
    }

    if (Presence(CksumBlock) != 0) {
        const std::uint16_t crc = SorChecksum(std::span<const std::uint8_t>(bytes).first(cksumValueAt));
        PutLe16(bytes.data() + cksumValueAt, crc);
        m_Cksum.m_nValue = crc;
        m_Cksum.m_nComputed = crc;
    }
    return std::move(bytes);
}

int CSorFileRW::WriteTo(ByteWriter& out)
{
    const std::vector<std::uint8_t> bytes = WriteBuffer();
    return out.Write(bytes) ? 0 : -1;
}

int CSorFileRW::WriteFile(const std::string& path, const ByteWriterFilter& filter)
{
    SafeFile file(path);
    if (!file.Open())
        return -1;
    std::unique_ptr<ByteWriter> wrapped = filter ? filter(file) : nullptr;
    ByteWriter& out = wrapped ? *wrapped : static_cast<ByteWriter&>(file);
    if (WriteTo(out) != 0)
        return -1;
    wrapped.reset();
    return file.Commit() ? 0 : -1;
}

}  // namespace otdr
