#include "cli/ExportCommand.h"

#include "cli/Cli.h"
#include "cli/CliTrace.h"
#include "cli/Json.h"
#include "cli/StreamMessageSink.h"
#include "store/Tables.h"
#include "store/WaveStore.h"
#include "view/PanelTexts.h"
#include "view/ViewState.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>

namespace otdr::cli {

namespace {

struct ExportOptions
{
    std::string m_strFile;
    std::string m_strOut;
    int m_nWave = 0;  // 1-based; 0: every wave
    bool m_bJson = false;
};

std::string ParseExportArgs(const std::vector<std::string>& args, ExportOptions& o)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (a == "--all") {
            o.m_nWave = 0;
        } else if (a == "--wave") {
            const std::string* v = value();
            int n = 0;
            if (v == nullptr || std::from_chars(v->data(), v->data() + v->size(), n).ptr != v->data() + v->size()
                || n < 1 || n > MaxWaves)
                return "--wave takes 1 to 4";
            o.m_nWave = n;
        } else if (a == "--format") {
            const std::string* v = value();
            if (v == nullptr || (*v != "csv" && *v != "json"))
                return "--format takes csv or json";
            o.m_bJson = *v == "json";
        } else if (a == "-o" || a == "--output") {
            const std::string* v = value();
            if (v == nullptr || v->empty())
                return a + " needs a file name";
            o.m_strOut = *v;
        } else if (!a.empty() && a[0] == '-') {
            return "unknown option " + a;
        } else if (o.m_strFile.empty()) {
            o.m_strFile = a;
        } else {
            return "one trace file only";
        }
    }
    if (o.m_strFile.empty())
        return "no trace file given";
    return {};
}

// What one wave's export holds, in the units of the columns.
struct WaveExport
{
    int m_nWave = 0;  // 1-based
    int m_nWavelengthNm = 0;
    double m_dSampleSpacing = 0;
    double m_dFrontPanelSample = 0;
    PanelTexts m_Panel;
};

WaveExport DescribeWave(WaveStore& s, int w)
{
    WaveExport e;
    e.m_nWave = w + 1;
    const int x = s.m_nWaveWavelengthIndex[static_cast<std::size_t>(w)];
    e.m_nWavelengthNm = x >= 0 && x < WavelengthCount ? WavelengthNm[static_cast<std::size_t>(x)] : 0;
    e.m_dSampleSpacing = s.m_dSampleSpacing;
    e.m_dFrontPanelSample = FrontPanelSample(s);
    e.m_Panel = FillTestConditionPanel(s);
    return e;
}

// "%.6f" km and "%.3f" dB: a sample is 0.001 dB, and a micrometre is below any sample spacing.
// std::to_chars keeps a 4 × 16384-sample file well inside a spreadsheet's patience.
char* PutFixed(char* p, char* end, double value, int digits)
{
    return std::to_chars(p, end, value, std::chars_format::fixed, digits).ptr;
}

void WriteCsvEvents(std::ostream& out, const WaveStore& s, int w)
{
    out << "# wave " << w + 1
        << " events: number,type,index,distance_km,loss_db,reflectance_db,attenuation_db_per_km,total_loss_db\n";
    for (const EventOutput& e : EventsOf(s, w)) {
        char line[256];
        std::snprintf(line,
                      sizeof line,
                      "# %s,%s,%d,%.4f,%s,%s,%s,%.3f\n",
                      e.m_nNumber ? std::to_string(*e.m_nNumber).c_str() : "",
                      e.m_pType,
                      e.m_nIndex,
                      static_cast<double>(e.m_fDistanceKm),
                      CsvValue(e.m_fLossDb, "%.3f").c_str(),
                      CsvValue(e.m_fReflectanceDb, "%.2f").c_str(),
                      CsvValue(e.m_fAttenuationDbPerKm, "%.3f").c_str(),
                      static_cast<double>(e.m_fTotalLossDb));
        out << line;
    }
}

void WriteCsvConditions(std::ostream& out, const WaveStore& s, const WaveExport& e)
{
    const int cw = e.m_nWave - 1;
    out << "# wave " << e.m_nWave << ": " << e.m_nWavelengthNm << " nm"
        << ", file " << s.m_strFileName[static_cast<std::size_t>(cw)] << ", mode " << e.m_Panel.m_strMode << ", range "
        << e.m_Panel.m_strRange << ", average time " << e.m_Panel.m_strAverageTime << ", pulse " << e.m_Panel.m_strPulse
        << ", group index " << e.m_Panel.m_strIor << ", sample spacing " << e.m_dSampleSpacing << " m"
        << ", front panel at sample " << e.m_dFrontPanelSample << '\n';
}

// One pair of columns per wave: the waves may differ in sample spacing and front panel, so each
// carries its own distances.
void WriteCsv(std::ostream& out, WaveStore& s, const std::string& file, int first, int last, const TestHeader& header)
{
    out << "# velkrin-cli export of " << file << '\n';
    std::vector<WaveExport> waves;
    for (int w = first; w <= last; ++w) {
        ShowWave(s, header, w);
        waves.push_back(DescribeWave(s, w));
        WriteCsvConditions(out, s, waves.back());
        WriteCsvEvents(out, s, w);
    }
    for (std::size_t k = 0; k < waves.size(); ++k) {
        out << (k == 0 ? "" : ",") << "distance_km_" << waves[k].m_nWave << ",level_db_" << waves[k].m_nWave;
    }
    out << '\n';
    const int n = ViewPointCount(s);
    std::string chunk;
    chunk.reserve(1 << 16);
    char line[64 * MaxWaves];
    for (int i = 0; i < n; ++i) {
        char* p = line;
        char* const end = line + sizeof line;
        for (std::size_t k = 0; k < waves.size(); ++k) {
            const WaveExport& e = waves[k];
            if (k != 0)
                *p++ = ',';
            p = PutFixed(p, end, (i - e.m_dFrontPanelSample) * e.m_dSampleSpacing / 1000, 6);
            *p++ = ',';
            const auto wi = static_cast<std::size_t>(e.m_nWave - 1);
            p = PutFixed(p, end, s.m_pSamples[wi][static_cast<std::size_t>(i)] / 1000.0, 3);
        }
        *p++ = '\n';
        chunk.append(line, p);
        if (chunk.size() > (1 << 16) - sizeof line) {
            out << chunk;
            chunk.clear();
        }
    }
    out << chunk;
}

void WriteJson(std::ostream& out, WaveStore& s, const std::string& file, int first, int last, const TestHeader& header)
{
    JsonWriter json(out);
    json.BeginObject().Member("file", file).Key("waves").BeginArray();
    const int n = ViewPointCount(s);
    std::vector<double> distance(static_cast<std::size_t>(n));
    std::vector<double> level(static_cast<std::size_t>(n));
    for (int w = first; w <= last; ++w) {
        ShowWave(s, header, w);
        const WaveExport e = DescribeWave(s, w);
        const auto wi = static_cast<std::size_t>(w);
        json.BeginObject();
        json.Member("wave", e.m_nWave);
        json.Member("file", s.m_strFileName[wi]);
        json.Member("wavelength_nm", e.m_nWavelengthNm);
        json.Member("mode", e.m_Panel.m_strMode);
        json.Member("range", e.m_Panel.m_strRange);
        json.Member("average_time", e.m_Panel.m_strAverageTime);
        json.Member("pulse_width_ns", s.m_nPulseWidth);
        json.Member("group_index", static_cast<double>(s.m_fGroupIndex[s.m_nCurWavelengthIndex]));
        json.Member("sample_spacing_m", e.m_dSampleSpacing);
        json.Member("front_panel_sample", e.m_dFrontPanelSample);
        PrintJsonEventArray(json, s, e.m_nWave - 1);
        for (int i = 0; i < n; ++i) {
            distance[static_cast<std::size_t>(i)] = (i - e.m_dFrontPanelSample) * e.m_dSampleSpacing / 1000;
            level[static_cast<std::size_t>(i)] = s.m_pSamples[wi][static_cast<std::size_t>(i)] / 1000.0;
        }
        // The precision the CSV columns carry: micrometres of distance, the 0.001 dB of the levels.
        json.FixedArray("distance_km", distance, 6);
        json.FixedArray("level_db", level, 3);
        json.EndObject();
    }
    json.EndArray().EndObject();
    json.Finish();
}

}  // namespace

void PrintExportUsage(std::ostream& s)
{
    s << "Usage: velkrin-cli export FILE [--wave N | --all] [--format csv|json] [-o OUT]\n"
         "\n"
         "Loads FILE with the files of its other wavelengths and writes each wave's trace as\n"
         "distance (km from the front panel) and level (dB), with its test conditions and event\n"
         "table: as '#' comment lines before the columns (csv) or as fields (json). An event\n"
         "carries the number the window gives it; a value that does not apply is null in json and\n"
         "empty in csv (as analyse --help lists).\n"
         "\n"
         "  --wave N       export wave N only (1..4, in the order the load gives them)\n"
         "  --all          export every wave (the default); csv gives two columns per wave\n"
         "  --format F     csv (the default) or json\n"
         "  -o OUT         write to OUT instead of standard output\n";
}

int RunExport(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    ExportOptions o;
    if (const std::string complaint = ParseExportArgs(args, o); !complaint.empty())
        return RefuseArguments(err, "export", complaint, PrintExportUsage);
    StreamMessageSink sink(err);
    auto store = std::make_unique<WaveStore>();
    auto files = std::make_unique<TraceFileState>();
    MarkSamples marks{};
    if (!OpenTrace(o.m_strFile, *files, *store, marks, sink))
        return ExitFailed;
    if (o.m_nWave > store->m_nWaveCount) {
        err << "velkrin-cli export: " << o.m_strFile << " has " << store->m_nWaveCount << " wave(s), not " << o.m_nWave
            << '\n';
        return ExitBadArguments;
    }
    const int first = o.m_nWave > 0 ? o.m_nWave - 1 : 0;
    const int last = o.m_nWave > 0 ? o.m_nWave - 1 : std::max<int>(store->m_nWaveCount, 1) - 1;

    std::ofstream file;
    if (!o.m_strOut.empty()) {
        file.open(o.m_strOut, std::ios::binary | std::ios::trunc);
        if (!file) {
            err << "velkrin-cli export: cannot write " << o.m_strOut << '\n';
            return ExitFailed;
        }
    }
    std::ostream& target = o.m_strOut.empty() ? out : file;
    if (o.m_bJson)
        WriteJson(target, *store, o.m_strFile, first, last, files->m_TestHeader);
    else
        WriteCsv(target, *store, o.m_strFile, first, last, files->m_TestHeader);
    target.flush();
    if (!target) {
        err << "velkrin-cli export: writing " << (o.m_strOut.empty() ? "the output" : o.m_strOut) << " failed\n";
        return ExitFailed;
    }
    return ExitOk;
}

}  // namespace otdr::cli
