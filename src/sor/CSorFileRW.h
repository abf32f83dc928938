#pragma once

#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "store/Tables.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace otdr {

class SorByteReader;
class SorByteBuilder;

/// Entries of the Map directory, the Map itself included in the count.
inline constexpr int SorMaxBlocks = 20;
/// A text field keeps at most this many bytes; the rest of a longer text is skipped.
inline constexpr std::size_t SorMaxTextBytes = 1023;
/// A larger file is not a trace file; it is refused before anything is allocated for it.
inline constexpr std::size_t SorMaxFileBytes = 64u * 1024u * 1024u;
/// Key events kept from a file: the size of a wave's event table.
inline constexpr int SorMaxKeyEvents = MaxEvents;

/// SR-4731 issue 1 (Bellcore 1.x) files: the Map revision lies in this range ("1.00" is 100).
inline constexpr std::uint16_t SorIssue1MinRevision = 100;
inline constexpr std::uint16_t SorIssue1MaxRevision = 199;
/// The longest block name an issue-1 Map may list.
inline constexpr std::size_t SorIssue1MaxNameBytes = 40;
/// The most bytes the Map of an issue-1 file takes: what IsSorIssue1 needs to see of a file.
inline constexpr std::size_t SorIssue1HeadBytes = 8 + (SorMaxBlocks - 1) * (SorIssue1MaxNameBytes + 1 + 6);

/// The eight blocks the reader knows, in the fixed order in which they are read and written.
inline constexpr std::array<std::string_view, 8> SorBlockNames = {
    "GenParams", "SupParams", "FxdParams", "KeyEvents", "LnkParams", "DataPts", "SpclProprietary", "Cksum"};

/// A text field of exactly N bytes without terminator. The raw bytes are kept, so a field that
/// is read and written back unchanged stays byte-identical.
template <std::size_t N> struct SorFixedText
{
    std::array<char, N> m_szBytes{};

    SorFixedText() = default;

    SorFixedText(std::string_view text) { Set(text); }  // NOLINT: assigned like a string

    SorFixedText(const char* text)  // NOLINT: assigned like a string
        : SorFixedText(std::string_view(text))
    {}

    /// The text up to the first zero byte.
    std::string_view Text() const
    {
        std::size_t n = 0;
        while (n < N && m_szBytes[n] != '\0')
            ++n;
        return std::string_view(m_szBytes.data(), n);
    }

    /// Takes the first N bytes of text, padded with zero bytes.
    void Set(std::string_view text)
    {
        m_szBytes.fill('\0');
        for (std::size_t i = 0; i < N && i < text.size(); ++i)
            m_szBytes[i] = text[i];
    }

    friend bool operator==(const SorFixedText&, const SorFixedText&) = default;
};

/// One entry of the Map directory.
struct SorMapEntry
{
    std::string m_strName;
    std::uint16_t m_nRevision = 200;
    std::uint32_t m_nSize = 0;  // bytes

    friend bool operator==(const SorMapEntry&, const SorMapEntry&) = default;
};

/// The Map block: the directory of every block of the file, in file order.
struct SorMap
{
    std::string m_strBlockId = "Map";
    std::uint16_t m_nRevision = 200;
    std::uint32_t m_nMapSize = 0;     // bytes of the Map block itself
    std::uint16_t m_nBlockCount = 9;  // directory entries + 1 (the Map), at most SorMaxBlocks
    std::array<SorMapEntry, SorMaxBlocks> m_Entries;
    std::uint8_t m_bPresent = 1;
};

/// General parameters: the fibre and cable texts. Texts hold the file's raw bytes.
struct SorGenParams
{
    std::string m_strBlockId = "GenParams";
    SorFixedText<2> m_szLanguageCode = "CH";
    std::string m_strCableId;
    std::string m_strFiberId;
    std::uint16_t m_nFiberType = 652;           // ITU-T G.65x
    std::uint16_t m_nNominalWavelength = 1310;  // nm
    std::string m_strOrigLocation;
    std::string m_strTermLocation;
    std::string m_strCableCode;
    SorFixedText<2> m_szDataFlag = "BC";
    std::int32_t m_nUserOffset = 0;  // 100 ps
    std::int32_t m_nUserOffsetDistance = 0;
    std::string m_strOperator;
    std::string m_strComment;

    std::uint8_t m_bPresent = 0;
    std::uint32_t m_nBlockSize = 0;
};

/// Supplier parameters: the instrument that made the file.
struct SorSupParams
{
    std::string m_strBlockId = "SupParams";
    std::string m_strSupplier = "MIRDAX";
    std::string m_strMainframeId;
    std::string m_strMainframeSn = "       ";
    std::string m_strModuleId;
    std::string m_strModuleSn = "       ";
    std::string m_strSoftwareRev = "V3.12";
    std::string m_strOther;

    std::uint8_t m_bPresent = 0;
    std::uint32_t m_nBlockSize = 0;
};

/// Fixed parameters: the acquisition settings.
struct SorFxdParams
{
    std::string m_strBlockId = "FxdParams";
    std::uint32_t m_nDateTime = 0;  // seconds since 1970-01-01 UTC
    SorFixedText<2> m_szDistanceUnits = "km";
    std::uint16_t m_nActualWavelength = 13100;  // 0.1 nm
    std::int32_t m_nAcquisitionOffset = 0;
    std::int32_t m_nAcquisitionOffsetDistance = 0;
    std::uint16_t m_nPulseWidthCount = 1;          // P
    std::vector<std::uint16_t> m_nPulseWidths;     // P × ns
    std::vector<std::uint32_t> m_nDataSpacing;     // P × (100 ps per 10000 points)
    std::vector<std::uint32_t> m_nDataPointCount;  // P × points
    std::uint32_t m_nGroupIndex = 146800;          // × 100000
    std::uint16_t m_nBackscatter = 800;
    std::uint32_t m_nNumberOfAverages = 0;
    std::uint16_t m_nAveragingTime = 0;
    std::uint32_t m_nAcquisitionRange = 0;  // 100 ps
    std::int32_t m_nAcquisitionRangeDistance = 0;
    std::int32_t m_nFrontPanelOffset = 0;
    std::uint16_t m_nNoiseFloorLevel = 65535;
    std::uint16_t m_nNoiseFloorScale = 1000;
    std::uint16_t m_nPowerOffset = 0;
    std::uint16_t m_nLossThreshold = 200;    // 0.001 dB
    std::uint16_t m_nReflThreshold = 40000;  // -0.001 dB
    std::uint16_t m_nEndThreshold = 3000;    // 0.001 dB
    SorFixedText<2> m_szTraceType = "ST";
    std::array<std::int32_t, 4> m_nWindowCoords{};

    std::uint8_t m_bPresent = 0;
    std::uint32_t m_nBlockSize = 0;
};

/// One key event.
struct SorKeyEvent
{
    std::uint16_t m_nNumber = 0;
    std::int32_t m_nPropagationTime = 0;  // 100 ps, one-way
    std::int16_t m_nAttenuation = 0;      // lead-in fibre, 0.001 dB/km
    std::int16_t m_nLoss = 0;             // 0.001 dB
    std::int32_t m_nReflectance = 0;      // 0.001 dB
    SorFixedText<6> m_szCode;             // first character "0" non-reflective, "1" reflective
    SorFixedText<2> m_szTechnique;
    std::array<std::int32_t, 5> m_nMarkers{};  // 100 ps
    std::string m_strComment;

    friend bool operator==(const SorKeyEvent&, const SorKeyEvent&) = default;
};

/// The key events of the trace and the end-to-end values.
struct SorKeyEvents
{
    std::string m_strBlockId = "KeyEvents";
    std::int16_t m_nEventCount = 0;  // the events held in m_Events
    std::vector<SorKeyEvent> m_Events;
    std::int32_t m_nEndToEndLoss = 0;  // 0.001 dB
    std::array<std::int32_t, 2> m_nEndToEndMarkers{};
    std::uint16_t m_nOpticalReturnLoss = 0;
    std::array<std::int32_t, 2> m_nReturnLossMarkers{};

    std::uint8_t m_bPresent = 0;
    std::uint32_t m_nBlockSize = 0;
};

/// One landmark of the link.
struct SorLandmark
{
    std::uint16_t m_nNumber = 0;
    SorFixedText<2> m_szCode;
    std::int32_t m_nLocation = 0;
    std::uint16_t m_nRelatedEvent = 0;
    std::array<std::uint8_t, 8> m_GpsInfo{};
    std::int16_t m_nFiberCorrection = 0;
    std::int32_t m_nSheathEntering = 0;
    std::int32_t m_nSheathLeaving = 0;
    SorFixedText<2> m_szSheathUnits;
    std::uint16_t m_nModeFieldDiameter = 0;
    std::string m_strComment;

    friend bool operator==(const SorLandmark&, const SorLandmark&) = default;
};

/// Link parameters: the landmarks.
struct SorLnkParams
{
    std::string m_strBlockId = "LnkParams";
    std::int16_t m_nLandmarkCount = 0;
    std::vector<SorLandmark> m_Landmarks;

    std::uint8_t m_bPresent = 0;
    std::uint32_t m_nBlockSize = 0;
};

/// One run of data points that share a scale factor.
struct SorScaleSegment
{
    std::uint32_t m_nPointCount = 0;
    std::int16_t m_nScaleFactor = 1000;  // level = point × scale / 1000, in 0.001 dB
    std::vector<std::uint16_t> m_nPoints;

    friend bool operator==(const SorScaleSegment&, const SorScaleSegment&) = default;
};

/// The trace: loss below the reference in 0.001 dB, in segments of one scale factor each.
struct SorDataPts
{
    std::string m_strBlockId = "DataPts";
    std::uint32_t m_nPointCount = 0;  // N, all segments together
    std::int16_t m_nSegmentCount = 0;
    std::vector<SorScaleSegment> m_Segments;

    std::uint8_t m_bPresent = 0;
    std::uint32_t m_nBlockSize = 0;
};

/// The proprietary block: the program's own 96-byte record, or another maker's bytes kept as
/// they are.
struct SorSpclProprietary
{
    std::string m_strBlockId = "SpclProprietary";
    std::uint16_t m_nTestMode = 2;
    std::uint16_t m_nReadoutMode = 0;
    std::uint16_t m_nResolutionMode = 0;
    std::uint32_t m_nReserved = 1;  // written as 0
    std::uint16_t m_nSetting = 0;
    std::uint16_t m_nMarkA = 0;       // sample index
    std::uint16_t m_nMarkB = 0;       // sample index
    std::int32_t m_nReceiveTime = 0;  // 100 ps
    std::int32_t m_nReceiveDist = 0;  // 0.1 m
    std::int32_t m_nAuxTime = 0;
    std::int32_t m_nAuxDist = 0;
    std::uint16_t m_nAuxCode1 = 0;
    std::uint16_t m_nAuxCode2 = 0;
    // The first two of the record's spare bytes, zero in files of earlier versions, whose key
    // event times count from the first sample: EventTimesFromUserOffset when they count from the
    // user offset, as in every other maker's files.
    std::uint16_t m_nEventOrigin = 0;
    std::vector<std::uint8_t> m_Opaque;  // another maker's content after the block id

    std::uint8_t m_bPresent = 0;
    std::uint32_t m_nBlockSize = 0;
};

/// Own-record value of files whose key event times count from the user offset.
inline constexpr std::uint16_t EventTimesFromUserOffset = 1;

/// The checksum block.
struct SorCksum
{
    std::string m_strBlockId = "Cksum";
    std::uint16_t m_nValue = 0;
    /// What the file's bytes give (SorChecksum), for comparing with the stored value; set by
    /// the reader when the value lies inside the file and by the writer.
    std::uint16_t m_nComputed = 0;

    std::uint8_t m_bPresent = 0;
    std::uint32_t m_nBlockSize = 0;
};

/// Wraps the writer of a file being saved; lets a caller put a writer between the encoder and
/// the file (tests use one that fails).
using ByteWriterFilter = std::function<std::unique_ptr<ByteWriter>(ByteWriter& file)>;

/// The blocks of one trace file in the Telcordia SR-4731 issue 2 ("SOR") layout, with their
/// reader and writer. Operations return 0 for success and -1 for failure unless stated.
///
/// The reader also reads files of SR-4731 issue 1 (Bellcore 1.x): their Map starts with its
/// revision (no "Map" id), their blocks carry no id, and some fields are missing (GenParams: fibre
/// type, user offset distance; FxdParams: acquisition offset distance, averaging time,
/// acquisition range distance, trace type, window coordinates; key events: marker locations;
/// Cksum: only the value). Such a file is held in the issue-2 layout (the missing fields keep
/// their defaults, ids and the Map revision are those of issue 2), so that the writer, which
/// always writes issue 2, writes a proper issue-2 file. m_nSorIssue says which issue was read.
class CSorFileRW
{
public:
    CSorFileRW();
    virtual ~CSorFileRW();

    CSorFileRW(const CSorFileRW&) = default;
    CSorFileRW& operator=(const CSorFileRW&) = default;
    CSorFileRW(CSorFileRW&&) = default;
    CSorFileRW& operator=(CSorFileRW&&) = default;

    /// Parses a whole file into this object. A file that cannot be opened changes nothing; a
    /// file that fails later keeps what was read before the failure.
    int ReadFile(const std::string& path);
    /// ReadFile on the bytes of a file already in memory.
    int ReadBuffer(std::span<const std::uint8_t> bytes);
    /// Reads the Map and the FxdParams block only; -1 when the file cannot be opened or lists
    /// no FxdParams.
    int ReadFxdParamsOnly(const std::string& path);
    /// The number of key events without the trace-start event (one at time 0); 0 when the file
    /// lists no KeyEvents; -1 when it cannot be opened or its KeyEvents cannot be read.
    int CountKeyEvents(const std::string& path);

    /// Every record takes its default values; Map, GenParams, SupParams, FxdParams and Cksum
    /// are flagged present, the other blocks absent.
    void SetDefaults();
    /// Releases the arrays and buffers of every block.
    void FreeBlocks();
    /// Directory index of a block read from the file, by exact name; -1 when it is not listed.
    int FindBlock(std::string_view name) const;
    /// File offset of directory entry index: the Map size plus the sizes of the entries before.
    std::uint64_t BlockOffset(int index) const;
    /// 1 when the supplier is the program's own brand (or empty), else 0. Remembers the result.
    int IsOwnSupplier();

    /// True when head, the first bytes of a file (SorIssue1HeadBytes are enough), is the Map of an
    /// SR-4731 issue 1 file: a revision of 100..199, a block count of 2..SorMaxBlocks, a directory
    /// of names that look like block names (printable, starting with a letter, at most
    /// SorIssue1MaxNameBytes) among which at least one known block, and a Map size that is
    /// exactly the bytes of that directory. Random bytes and issue-2 files are not.
    static bool IsSorIssue1(std::span<const std::uint8_t> head);
    /// 2 when head starts with "Map" (the issue-2 Map id), 1 when IsSorIssue1, else 0.
    static int SorIssueOf(std::span<const std::uint8_t> head);
    /// SorIssueOf the next SorIssue1HeadBytes bytes of an open file (0 for no file); the caller
    /// rewinds the file afterwards.
    static int SorIssueOfFile(std::FILE* file);

    /// Reads a zero-ended text field: its raw bytes, at most SorMaxTextBytes of them.
    static std::string ReadText(SorByteReader& in);
    /// Reads a fixed text of N bytes; it keeps its value when the file ends first.
    template <std::size_t N> static void ReadFixedText(SorByteReader& in, SorFixedText<N>& text);

    /// One segment of 16384 points taken from the store's levels (point = 65535 - level).
    void SetDataPoints(std::span<const std::uint16_t> samples);
    /// Allocates m_KeyEvents.m_nEventCount default event records.
    void AllocKeyEvents();
    /// Sets every block's size, and the Map's, from its present content.
    void ComputeBlockSizes();
    /// Writes the present blocks to path through a temporary file that replaces path only when
    /// every byte has been written. -1 when anything fails; path is then untouched.
    int WriteFile(const std::string& path, const ByteWriterFilter& filter = {});
    /// Writes the file's bytes to out; -1 when a write fails.
    int WriteTo(ByteWriter& out);
    /// The bytes WriteFile writes. Updates the block sizes, the Map and the checksum.
    std::vector<std::uint8_t> WriteBuffer();
    /// Writes a text field: its bytes up to any zero byte, then one zero byte.
    static void WriteText(SorByteBuilder& out, std::string_view text);
    /// Writes a fixed text of N bytes.
    template <std::size_t N> static void WriteFixedText(SorByteBuilder& out, const SorFixedText<N>& text);

    /// Why the last read failed, as the reader saw it ("block DataPts ends beyond the file");
    /// empty after a read that succeeded. It does not name the file.
    const std::string& ReadError() const { return m_strReadError; }

    /// The code page of the last file read: found from all of its texts together.
    const TextCodec& Codec() const { return m_Codec; }

    void SetCodec(TextCodec codec) { m_Codec = std::move(codec); }

    /// A text of this file as UTF-8.
    std::string Decode(std::string_view raw) const { return m_Codec.Decode(raw); }

    /// A UTF-8 text as this file's bytes: in its code page when every character fits, else UTF-8.
    std::string Encode(std::string_view utf8) const { return m_Codec.Encode(utf8); }

    /// Bytes of a text field as written (up to any zero byte), without its terminator.
    static std::size_t TextLength(std::string_view text);

    SorMap m_Map;
    SorGenParams m_GenParams;
    SorSupParams m_SupParams;
    SorFxdParams m_FxdParams;
    SorKeyEvents m_KeyEvents;
    SorLnkParams m_LnkParams;
    SorDataPts m_DataPts;
    SorSpclProprietary m_Spcl;
    SorCksum m_Cksum;
    int m_bOwnSupplierFlag = 0;  // last result of IsOwnSupplier
    /// The SR-4731 issue of the file read: 1 (Bellcore 1.x) or 2. The object always holds the
    /// issue-2 layout, whichever issue was read.
    int m_nSorIssue = 2;
    /// The Map revision as the file states it (an issue-1 file's 100..199, while m_Map holds 200).
    std::uint16_t m_nFileMapRevision = 200;

private:
    enum class ReadMode
    {
        Whole,
        FxdParamsOnly,
        KeyEventsOnly,
    };

    // Presence flag and size of a known block by its position in SorBlockNames.
    std::uint8_t& Presence(int block);
    std::uint32_t& BlockSize(int block);

    int Parse(std::span<const std::uint8_t> bytes, ReadMode mode);
    int ReadMap(SorByteReader& in, std::span<const std::uint8_t> bytes);
    void ReadMapEntries(SorByteReader& in);
    int ReadGenParams(SorByteReader& in);
    int ReadSupParams(SorByteReader& in);
    int ReadFxdParams(SorByteReader& in);
    int ReadKeyEvents(SorByteReader& in);
    int ReadLnkParams(SorByteReader& in);
    int ReadDataPts(SorByteReader& in);
    int ReadSpclProprietary(SorByteReader& in, std::uint32_t directorySize);
    int ReadCksum(SorByteReader& in, std::span<const std::uint8_t> bytes);
    void DecideCodec();
    // Keeps reason as the read's error and returns -1.
    int Refuse(std::string reason);

    void EncodeMap(SorByteBuilder& out) const;
    void EncodeGenParams(SorByteBuilder& out) const;
    void EncodeSupParams(SorByteBuilder& out) const;
    void EncodeFxdParams(SorByteBuilder& out) const;
    void EncodeKeyEvents(SorByteBuilder& out) const;
    void EncodeLnkParams(SorByteBuilder& out) const;
    void EncodeDataPts(SorByteBuilder& out) const;
    void EncodeSpclProprietary(SorByteBuilder& out);

    TextCodec m_Codec;
    std::string m_strReadError;
};

}  // namespace otdr
