#include "report/BatchFiles.h"

#include "device/OtdrFile.h"
#include "platform/FileNames.h"
#include "platform/FileTimes.h"
#include "platform/LocalTime.h"
#include "report/MultiTracePage.h"
#include "report/ReportJob.h"
#include "sor/CSorFileRW.h"
#include "store/TestHeader.h"
#include "store/Units.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace otdr {

namespace {

std::string Format(const char* format, auto... values)
{
    char buf[96];
    std::snprintf(buf, sizeof buf, format, values...);
    return buf;
}

bool EndsInOtdr(const std::string& name)
{
    return name.size() > 5 && name.compare(name.size() - 5, 5, ".otdr") == 0;
}

std::vector<std::uint8_t> ReadBytes(const std::string& path, bool& opened)
{
    std::ifstream in(path, std::ios::binary);
    opened = static_cast<bool>(in);
    if (!opened)
        return {};
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t U32At(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8
           | static_cast<std::uint32_t>(b[at + 2]) << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

bool StartsWithMap(const std::vector<std::uint8_t>& b)
{
    return b.size() >= 3 && b[0] == 'M' && b[1] == 'a' && b[2] == 'p';
}

std::string FormatTestDate(std::int64_t seconds)
{
    const auto t = ToLocalTime(seconds);
    if (!t)
        return {};
    return Format("%4d.%02d.%02d  %02d:%02d:%02d", t->year, t->month, t->day, t->hour, t->minute, t->second);
}

std::vector<int> SortedUnique(std::vector<int> rows)
{
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool Holds(const CFileInformationArray& list, const CFileInformation& entry)
{
    for (int i = 0; i < list.GetSize(); ++i)
        if (list[i] == entry)
            return true;
    return false;
}

}  // namespace

std::string TraceFileTestDate(const std::string& path)
{
    if (!EndsWithIgnoringCase(path, "sor"))
        return {};
    // Only the head is needed for a device file; a SOR file is parsed up to its FxdParams.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::vector<std::uint8_t> head(64);
    in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    if (StartsWithMap(head)) {
        CSorFileRW sor;
        return FormatTestDate(sor.ReadFxdParamsOnly(path) == 0 ? sor.m_FxdParams.m_nDateTime : 0);
    }
    // A device file keeps its test time in the header (after the 4-byte version); a file too
    // short to hold it shows the epoch, as an unread time would.
    constexpr std::size_t testTimeAt = 4 + 54;
    return FormatTestDate(head.size() >= testTimeAt + 4 ? U32At(head, testTimeAt) : 0);
}

CFileInformationArray ListFolderFiles(const std::string& folder, FolderFileKind kind)
{
    namespace fs = std::filesystem;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(fs::path(folder), ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        std::error_code typeEc;
        if (it->is_directory(typeEc))
            continue;
        if (kind == FolderFileKind::Trace ? !EndsWithIgnoringCase(name, "sor") : !EndsInOtdr(name))
            continue;
        names.push_back(name);
    }
    // The file system's order is not stable across systems: name order is what users expect.
    std::sort(names.begin(), names.end());
    CFileInformationArray list;
    for (const std::string& name : names) {
        CFileInformation e;
        e.m_strFileName = name;
        e.m_strFolder = folder;
        const std::string path = e.Path();
        if (const auto created = FileCreationTime(path))
            if (const auto t = ToLocalTime(*created))
                e.m_strFileDate = FormatFileDate(*t);
        e.m_strTestDate = kind == FolderFileKind::Trace ? TraceFileTestDate(path) : ReadOtdrTestDate(folder, name);
        list.Add(e);
    }
    return list;
}

int AddListRows(CFileInformationArray& target, const CFileInformationArray& source, std::vector<int> rows)
{
    int added = 0;
    for (int row : SortedUnique(std::move(rows))) {
        if (row < 0 || row >= source.GetSize() || Holds(target, source[row]))
            continue;
        if (target.GetSize() >= MaxListedFiles)
            break;
        target.Add(source[row]);
        ++added;
    }
    return added;
}

int AddAllListRows(CFileInformationArray& target, const CFileInformationArray& source)
{
    std::vector<int> rows(static_cast<std::size_t>(source.GetSize()));
    for (int i = 0; i < source.GetSize(); ++i)
        rows[static_cast<std::size_t>(i)] = i;
    return AddListRows(target, source, std::move(rows));
}

int DeleteListRows(CFileInformationArray& list, std::vector<int> rows)
{
    rows = SortedUnique(std::move(rows));
    int removed = 0;
    // From the last row to the first, so the rows still to go keep their numbers.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        removed += list.RemoveAt(*it) ? 1 : 0;
    return removed;
}

int FilesThatFitJob(int count, int layout)
{
    const int perGroup = layout == OneWave ? 1 : TracesPerPage(layout);
    return std::clamp(count, 0, MaxPageGroups * perGroup);
}

std::string PreviewWaveText(const std::vector<int>& nm)
{
    if (nm.empty())
        return {};
    if (nm.size() == 1)
        return Format("%d nm", nm[0]);
    std::string text;
    for (std::size_t i = 0; i < nm.size(); ++i) {
        const int w = nm[i] <= 1000 ? nm[i] / 10 : nm[i] / 100;
        text += Format(i + 1 < nm.size() ? "%d/" : "%d", w);
    }
    return text + " nm";
}

bool LoadPreviewFile(const std::string& path, BatchPreviewStore& store)
{
    store.m_bLoaded = false;
    if (!EndsWithIgnoringCase(path, "sor"))
        return false;
    bool opened = false;
    const std::vector<std::uint8_t> bytes = ReadBytes(path, opened);
    if (!opened)
        return false;
    if (StartsWithMap(bytes)) {
        CSorFileRW sor;
        if (sor.ReadBuffer(bytes) != 0)
            return false;
        const SorFxdParams& f = sor.m_FxdParams;
        store.m_nWaveCount = 1;
        store.m_Traces.assign(1, {});
        MapDataPointsToTrace(sor.m_DataPts, store.m_Traces[0]);
        // Some makers write the wavelength in nm rather than 0.1 nm: no OTDR works below 500 nm.
        const double tenthNm = f.m_nActualWavelength < 5000 ? f.m_nActualWavelength * 10.0 : f.m_nActualWavelength;
        int wave = WavelengthToIndex(tenthNm);
        store.m_nWavelengthIndex[0] = wave > 11 ? 1 : wave;
        store.m_nIor =
            f.m_nGroupIndex < 100000 || f.m_nGroupIndex > 200000 ? 147200 : static_cast<int>(f.m_nGroupIndex);
        const std::string unit(f.m_szDistanceUnits.Text());
        const int range =
            RangeIndexFromKm(AcqRangeToKm(f.m_nAcquisitionRange, f.m_nAcquisitionRangeDistance, unit, f.m_nGroupIndex));
        store.m_nRangeIndex = range > 9 ? 5 : range;
        store.m_nUnit = LengthUnitFromCode(unit);
        store.m_nPulse = f.m_nPulseWidths.empty() ? 0 : f.m_nPulseWidths[0];
        store.m_bPulseIsNs = true;
        const int averages = static_cast<int>(std::min<std::uint32_t>(f.m_nNumberOfAverages, 100000));
        if (sor.IsOwnSupplier()) {
            store.m_nTestMode = sor.m_Spcl.m_nTestMode;
            store.m_nAverageCount = store.m_nTestMode == 0 ? (averages >= 1 && averages <= 100 ? averages : 5)
                                                           : std::clamp(averages, 1, 3000);
        } else {
            store.m_nTestMode = 2;
            store.m_nAverageCount = averages;
        }
    } else {
        constexpr std::size_t traceAt = 4 + TestHeader::Size;
        if (bytes.size() < 32914)
            return false;
        const std::uint32_t version = U32At(bytes, 0);
        if (version < 201601 || version > 201999)
            return false;
        const TestHeader h =
            TestHeader::FromBytes(std::span<const std::uint8_t, TestHeader::Size>(bytes.data() + 4, TestHeader::Size));
        const int waves = std::clamp<int>(h.m_nWaveCount, 1, MaxWaves);
        // A header that claims more waves than the file holds shows the waves that are there.
        const int present =
            static_cast<int>(std::min<std::size_t>(waves, (bytes.size() - traceAt) / (TraceLength * 2)));
        store.m_nWaveCount = present;
        store.m_Traces.assign(static_cast<std::size_t>(present), {});
        for (int w = 0; w < present; ++w) {
            const std::size_t base = traceAt + static_cast<std::size_t>(w) * TraceLength * 2;
            for (int k = 0; k < TraceLength; ++k)
                store.m_Traces[static_cast<std::size_t>(w)][static_cast<std::size_t>(k)] =
                    static_cast<std::uint16_t>(bytes[base + 2 * k] | bytes[base + 2 * k + 1] << 8);
            store.m_nWavelengthIndex[static_cast<std::size_t>(w)] =
                std::min<int>(h.m_nWavelengthIndex[static_cast<std::size_t>(w)], WavelengthCount - 1);
        }
        store.m_nRangeIndex = std::min<int>(h.m_nRangeIndex, RangeCount - 1);
        store.m_nUnit = h.m_nLengthUnit;
        store.m_bPulseIsNs = h.m_nPulseIsNs != 0;
        store.m_nPulse = store.m_bPulseIsNs ? h.m_nPulse : std::min<int>(h.m_nPulse, PulseCount - 1);
        store.m_nTestMode = h.m_nTestMode;
        store.m_nAverageCount = h.m_nTestMode == 0 ? h.m_nAutoAverageTime : h.m_nAverageTime;
        store.m_nIor = static_cast<int>(h.m_nGroupIndex[0]);
    }
    store.m_bLoaded = true;
    return true;
}

namespace {

std::string RangeValueText(int index, int unit)
{
    index = std::clamp(index, 0, RangeCount - 1);
    if (unit == 2) {
        const double v = RangeMi[static_cast<std::size_t>(index)];
        if (index == 3)
            return Format("%.3f mi", v);
        if (index >= 6 && index <= 8)
            return Format("%.1f mi", v);
        return Format(index == 9 ? "%.0f mi" : "%.2f mi", v);
    }
    if (unit == 1)
        return Format(index <= 2 ? "%.2f kft" : "%.0f kft", RangeKft[static_cast<std::size_t>(index)]);
    const double v = RangeKm[static_cast<std::size_t>(index)];
    if (index == 0)
        return Format("%d m", static_cast<int>(v * 1000));
    return Format(index <= 3 ? "%.1f km" : "%.0f km", v);
}

// The trace boxes of a layout as columns × rows.
std::pair<int, int> LayoutGrid(int layout)
{
    switch (layout) {
    case OneWave:
        return {1, 1};
    case TwoWaves:
        return {1, 2};
    case FourWavesHorizontal:
        return {2, 2};
    case FourWavesVertical:
        return {1, 4};
    case SixWaves:
        return {2, 3};
    case EightWaves:
        return {2, 4};
    default:
        return {1, 1};
    }
}

}  // namespace

void DrawBatchPreview(Surface& surface, int h, const BatchPreviewStore& store, int layout)
{
    surface.FillRect({16, h - 200, 466, h - 10}, {254, 254, 254});
    surface.SetPen({});
    surface.SetBrush(Brush::Hollow());
    surface.DrawRectangle({18, h - 198, 316, h - 12});
    surface.SetFont({"Arial", 16, 550});
    surface.SetTextColor(Black);
    surface.SetTransparentText(true);
    const int lines[5] = {h - 188, h - 150, h - 112, h - 74, h - 36};
    const char* labels[5] = {"Wave:", "Range:", "Pulse:", "Av. Time:", "Ior:"};
    for (int i = 0; i < 5; ++i)
        surface.DrawTextAt({326, lines[i]}, labels[i]);
    if (store.m_bLoaded) {
        std::vector<int> nm;
        for (int w = 0; w < store.m_nWaveCount; ++w)
            nm.push_back(WavelengthNm[static_cast<std::size_t>(store.m_nWavelengthIndex[static_cast<std::size_t>(w)])]);
        surface.DrawTextAt({376, lines[0]}, PreviewWaveText(nm));
        surface.DrawTextAt({376, lines[1]}, RangeValueText(store.m_nRangeIndex, store.m_nUnit));
        const int pulse = store.m_bPulseIsNs ? store.m_nPulse : PulseWidthNs[static_cast<std::size_t>(store.m_nPulse)];
        surface.DrawTextAt({376, lines[2]}, Format("%d ns", pulse));
        surface.DrawTextAt({401, lines[3]}, Format("%d", store.m_nAverageCount));
        surface.DrawTextAt({376, lines[4]}, Format("%.5f", store.m_nIor * 0.00001));
        constexpr int x0 = 19, height = 186, width = 297;
        const int yb = h - 12;
        constexpr int perPixel = TraceLength / width;
        const Rgb colours[4] = {{255, 0, 0}, {0, 0, 255}, {0, 128, 0}, {255, 255, 0}};
        auto y = [&](std::uint16_t level) { return std::clamp(static_cast<int>(level) * height / 50000, 0, height); };
        for (std::size_t w = 0; w < store.m_Traces.size() && w < 4; ++w) {
            std::vector<Point> points;
            points.reserve(TraceLength);
            for (int k = 0; k < TraceLength; ++k)
                points.push_back({k / perPixel + x0, yb - y(store.m_Traces[w][static_cast<std::size_t>(k)])});
            surface.SetPen({PenStyle::Solid, 1, colours[w]});
            surface.DrawPolyline(points);
        }
    }
    // The page with its trace boxes.
    const Rect page{590, h - 200, 760, h - 10};
    surface.FillRect(page, {254, 254, 254});
    surface.SetPen({});
    surface.SetBrush(Brush::Hollow());
    surface.DrawRectangle(page);
    const auto [cols, rows] = LayoutGrid(layout);
    const Rect inner{page.left + 14, page.top + 14, page.right - 14, page.bottom - 14};
    const int gap = 4;
    const int bw = (inner.Width() - gap * (cols - 1)) / cols;
    const int bh = (inner.Height() - gap * (rows - 1)) / rows;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int left = inner.left + c * (bw + gap), top = inner.top + r * (bh + gap);
            surface.DrawRectangle({left, top, left + bw, top + bh});
        }
}

}  // namespace otdr
