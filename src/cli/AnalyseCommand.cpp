#include "cli/AnalyseCommand.h"

#include "analysis/AnalyseCurrentWave.h"
#include "analysis/CAnalyse.h"
#include "analysis/CompareEvents.h"
#include "cli/Cli.h"
#include "cli/CliTrace.h"
#include "cli/Json.h"
#include "cli/StreamMessageSink.h"
#include "sor/LoadTraceFile.h"
#include "sor/SaveWaves.h"
#include "store/Units.h"
#include "store/WaveStore.h"
#include "view/EventTable.h"
#include "view/FileList.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>

namespace otdr::cli {

namespace {

enum class Format
{
    Text,
    Json,
    Csv,
};

struct AnalyseOptions
{
    std::vector<std::string> m_Files;
    std::string m_strSave;
    bool m_bCompare = false;
    bool m_bStages = false;
    int m_nWave = 0;  // 1-based; 0: every wave
    Format m_Format = Format::Text;
    std::optional<double> m_dLaunchKm;
    std::optional<double> m_dReceiveKm;
};

std::optional<int> ParseInt(const std::string& text)
{
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

std::optional<double> ParseKm(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || !(value >= 0 && value <= 40))
        return std::nullopt;
    return value;
}

std::string ParseAnalyseArgs(const std::vector<std::string>& args, AnalyseOptions& o)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&]() -> const std::string* { return i + 1 < args.size() ? &args[++i] : nullptr; };
        if (a == "--all") {
            o.m_nWave = 0;
        } else if (a == "--wave") {
            const std::string* v = value();
            const std::optional<int> n = v != nullptr ? ParseInt(*v) : std::nullopt;
            if (!n || *n < 1 || *n > MaxWaves)
                return "--wave takes 1 to 4";
            o.m_nWave = *n;
        } else if (a == "--format") {
            const std::string* v = value();
            if (v != nullptr && *v == "text")
                o.m_Format = Format::Text;
            else if (v != nullptr && *v == "json")
                o.m_Format = Format::Json;
            else if (v != nullptr && *v == "csv")
                o.m_Format = Format::Csv;
            else
                return "--format takes text, json or csv";
        } else if (a == "--launch" || a == "--receive") {
            const std::string* v = value();
            const std::optional<double> km = v != nullptr ? ParseKm(*v) : std::nullopt;
            if (!km)
                return a + " takes a length of 0 to 40 km";
            (a == "--launch" ? o.m_dLaunchKm : o.m_dReceiveKm) = *km;
        } else if (a == "--compare") {
            o.m_bCompare = true;
        } else if (a == "--stages") {
            o.m_bStages = true;
        } else if (a == "--save") {
            const std::string* v = value();
            if (v == nullptr || v->empty())
                return "--save needs a file name";
            o.m_strSave = *v;
        } else if (!a.empty() && a[0] == '-') {
            return "unknown option " + a;
        } else {
            o.m_Files.push_back(a);
        }
    }
    if (o.m_Files.empty())
        return "no trace file given";
    if (o.m_bStages && o.m_Format != Format::Text)
        return "--stages prints text";
    if (o.m_bCompare) {
        if (o.m_Format == Format::Csv)
            return "--compare prints text or json";
        if (!o.m_strSave.empty())
            return "--compare does not save";
    }
    return {};
}

// Records what the analysis shows and passes it on to standard error.
class WaveMessages : public MessageSink
{
public:
    explicit WaveMessages(std::ostream& err)
        : m_Err(err)
    {}

    void Show(std::string_view text, std::string_view caption = {}, MessageIcon icon = MessageIcon::None) override
    {
        m_Err.Show(text, caption, icon);
        m_Texts.emplace_back(text);
    }

    StreamMessageSink m_Err;
    std::vector<std::string> m_Texts;
};

// The header of a wave's stages, when --stages asks for them (the engine's writer prints them).
void PrintStagesHeader(std::ostream& out, const AnalyseOptions& o, int w)
{
    if (o.m_bStages)
        out << "Wave " << w + 1 << ": stages of the analysis\n";
}

int WavelengthNmOf(const WaveStore& s, int w)
{
    const int x = s.m_nWaveWavelengthIndex[static_cast<std::size_t>(w)];
    return x >= 0 && x < WavelengthCount ? WavelengthNm[static_cast<std::size_t>(x)] : 0;
}

void PrintTextWave(std::ostream& out, const WaveStore& s, int w, const std::vector<std::string>& messages)
{
    char head[160];
    std::snprintf(head,
                  sizeof head,
                  "Wave %d: %d nm, %.4f m per sample, %d ns, %d events\n",
                  w + 1,
                  WavelengthNmOf(s, w),
                  s.m_dSampleSpacing,
                  s.m_nPulseWidth,
                  s.m_nEventCount[static_cast<std::size_t>(w)]);
    out << head;
    // The event list of the window, with the sample index of each event after its number.
    const auto titles = EventTableTitles(s.m_nLengthUnit);
    const std::vector<EventTableRow> rows = BuildEventTableRows(s);
    std::vector<std::size_t> width(EventTableColumns + 1, 0);
    auto cell = [&](const EventTableRow* row, int c) -> std::string {
        if (c == 1)
            return row == nullptr ? "Sample" : "";
        const int k = c == 0 ? 0 : c - 1;
        return row == nullptr ? titles[static_cast<std::size_t>(k)] : row->m_strCells[static_cast<std::size_t>(k)];
    };
    std::vector<std::string> samples;
    int event = 0;
    for (const auto& row : rows) {
        samples.push_back(
            row.m_bSection
                ? std::string()
                : std::to_string(s.m_nEventIndex[static_cast<std::size_t>(w)][static_cast<std::size_t>(event++)]));
    }
    for (int c = 0; c <= EventTableColumns; ++c) {
        width[static_cast<std::size_t>(c)] = cell(nullptr, c).size();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            const std::string text = c == 1 ? samples[r] : cell(&rows[r], c);
            width[static_cast<std::size_t>(c)] = std::max(width[static_cast<std::size_t>(c)], text.size());
        }
    }
    auto line = [&](const EventTableRow* row, const std::string& sample) {
        std::string text;
        for (int c = 0; c <= EventTableColumns; ++c) {
            std::string t = c == 1 && row != nullptr ? sample : cell(row, c);
            t.resize(width[static_cast<std::size_t>(c)], ' ');
            text += (c == 0 ? "" : "  ") + t;
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out << text << '\n';
    };
    line(nullptr, {});
    for (std::size_t r = 0; r < rows.size(); ++r)
        line(&rows[r], samples[r]);
    for (const std::string& m : messages)
        out << "Message: " << m << '\n';
    out << '\n';
}

void PrintJsonEvents(JsonWriter& json, const std::string& file, const WaveStore& s, int w)
{
    json.BeginObject();
    json.Member("file", file);
    json.Member("wave", w + 1);
    json.Member("wavelength_nm", WavelengthNmOf(s, w));
    json.Member("sample_spacing_m", s.m_dSampleSpacing);
    PrintJsonEventArray(json, s, w);
    json.EndObject();
}

// A file name as a CSV cell: quoted when it holds a comma, a quote or a line break.
std::string CsvText(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

void PrintCsvEvents(std::ostream& out, const std::string& file, const WaveStore& s, int w)
{
    const std::string fileCell = CsvText(file);
    for (const EventOutput& e : EventsOf(s, w)) {
        char line[256];
        std::snprintf(line,
                      sizeof line,
                      "%d,%d,%s,%s,%d,%.4f,%s,%s,%s,%.3f\n",
                      w + 1,
                      WavelengthNmOf(s, w),
                      e.m_nNumber ? std::to_string(*e.m_nNumber).c_str() : "",
                      e.m_pType,
                      e.m_nIndex,
                      static_cast<double>(e.m_fDistanceKm),
                      CsvValue(e.m_fLossDb, "%.3f").c_str(),
                      CsvValue(e.m_fReflectanceDb, "%.2f").c_str(),
                      CsvValue(e.m_fAttenuationDbPerKm, "%.3f").c_str(),
                      static_cast<double>(e.m_fTotalLossDb));
        out << fileCell << ',' << line;
    }
}

// The totals of a --compare run over every compared wave.
struct CompareTotals
{
    int m_nWaves = 0;
    int m_nInstrument = 0;
    int m_nFound = 0;
    int m_nExtra = 0;
    std::vector<double> m_LossDifferences;
    std::vector<double> m_ReflectanceDifferences;
};

double KmFromFrontPanel(const WaveStore& s, int w, int index)
{
    return (index - s.m_dFrontPanelSample[static_cast<std::size_t>(w)]) * s.m_dSampleSpacing / 1000;
}

struct EventView
{
    int m_nIndex;
    double m_dKm;
    const char* m_pType;
    double m_dLoss;
    double m_dReflectance;  // NaN unless reflective
};

EventView ViewOf(const WaveStore& s, int w, int k)
{
    const auto wi = static_cast<std::size_t>(w);
    const auto ki = static_cast<std::size_t>(k);
    const int index = s.m_nEventIndex[wi][ki];
    return {index,
            KmFromFrontPanel(s, w, index),
            EventTypeName(s.m_nEventType[wi][ki]),
            static_cast<double>(s.m_fEventLoss[wi][ki]),
            s.m_nEventType[wi][ki] == Reflective ? static_cast<double>(s.m_fEventReflectance[wi][ki]) : std::nan("")};
}

std::string TextOf(const EventView& e)
{
    char text[128];
    std::snprintf(text, sizeof text, "%9.4f km  sample %5d  %-14s %7.3f dB", e.m_dKm, e.m_nIndex, e.m_pType, e.m_dLoss);
    std::string line = text;
    if (std::isfinite(e.m_dReflectance)) {
        std::snprintf(text, sizeof text, "  R %7.2f dB", e.m_dReflectance);
        line += text;
    } else {
        line += std::string(14, ' ');
    }
    return line;
}

void JsonEvent(JsonWriter& json, const EventView& e)
{
    json.Member("index", e.m_nIndex);
    json.Member("distance_km", e.m_dKm);
    json.Member("type", e.m_pType);
    json.Member("loss_db", e.m_dLoss);
    if (std::isfinite(e.m_dReflectance))
        json.Member("reflectance_db", e.m_dReflectance);
}

void PrintCompareSummary(std::ostream& out,
                         const char* label,
                         int instrument,
                         int found,
                         int extra,
                         std::vector<double> differences,
                         std::vector<double> reflectances)
{
    const std::size_t pairs = differences.size();
    const double median = Median(differences);
    const std::size_t reflectivePairs = reflectances.size();
    const double medianReflectance = Median(reflectances);
    char text[320];
    std::snprintf(text,
                  sizeof text,
                  "%s: instrument events %d, found %d (%.1f %%), extra %d (%.1f %% of ours), median |loss "
                  "difference| %.3f dB (%zu non-reflective pairs), median |reflectance difference| %.2f dB (%zu "
                  "reflective pairs)\n",
                  label,
                  instrument,
                  found,
                  instrument > 0 ? 100.0 * found / instrument : 0.0,
                  extra,
                  found + extra > 0 ? 100.0 * extra / (found + extra) : 0.0,
                  median,
                  pairs,
                  medianReflectance,
                  reflectivePairs);
    out << text;
}

void JsonSummary(JsonWriter& json,
                 int instrument,
                 int found,
                 int extra,
                 std::vector<double> differences,
                 std::vector<double> reflectances)
{
    const auto pairs = static_cast<int>(differences.size());
    const double median = Median(differences);
    const auto reflectivePairs = static_cast<int>(reflectances.size());
    const double medianReflectance = Median(reflectances);
    json.Key("summary").BeginObject();
    json.Member("instrument_events", instrument);
    json.Member("found", found);
    json.Member("extra", extra);
    json.Member("loss_pairs", pairs);
    json.Member("median_abs_loss_difference_db", median);
    json.Member("reflectance_pairs", reflectivePairs);
    json.Member("median_abs_reflectance_difference_db", medianReflectance);
    json.EndObject();
}

void PrintCompareWave(std::ostream& out,
                      JsonWriter& json,
                      Format format,
                      const WaveStore& instrument,
                      const WaveStore& ours,
                      int w,
                      const EventComparison& c)
{
    if (format == Format::Json) {
        json.BeginObject();
        json.Member("wave", w + 1);
        json.Member("wavelength_nm", WavelengthNmOf(ours, w));
        json.Member("pulse_ns", static_cast<int>(ours.m_nPulseWidth));
        json.Member("tolerance_samples", c.m_nTolerance);
        json.Member("front_panel_sample", c.m_nFrontPanel);
        json.Key("instrument_events").BeginArray();
        for (const InstrumentEventMatch& m : c.m_Instrument) {
            json.BeginObject();
            json.Member("number", m.m_nInstrument + 1);
            JsonEvent(json, ViewOf(instrument, w, m.m_nInstrument));
            json.Member("found", m.m_nOurs >= 0);
            if (m.m_nOurs >= 0) {
                json.Key("ours").BeginObject();
                json.Member("number", m.m_nOurs + 1);
                JsonEvent(json, ViewOf(ours, w, m.m_nOurs));
                json.EndObject();
            }
            json.EndObject();
        }
        json.EndArray();
        json.Key("extra").BeginArray();
        for (const int k : c.m_Extra) {
            json.BeginObject();
            json.Member("number", k + 1);
            JsonEvent(json, ViewOf(ours, w, k));
            json.EndObject();
        }
        json.EndArray();
        JsonSummary(json,
                    static_cast<int>(c.m_Instrument.size()),
                    c.Found(),
                    static_cast<int>(c.m_Extra.size()),
                    c.m_LossDifferences,
                    c.m_ReflectanceDifferences);
        json.EndObject();
        return;
    }
    char head[160];
    std::snprintf(head,
                  sizeof head,
                  "Wave %d: %d nm, %d ns, match within %d samples (%.1f m), front panel at sample %d\n",
                  w + 1,
                  WavelengthNmOf(ours, w),
                  static_cast<int>(ours.m_nPulseWidth),
                  c.m_nTolerance,
                  c.m_nTolerance * ours.m_dSampleSpacing,
                  c.m_nFrontPanel);
    out << head;
    for (const InstrumentEventMatch& m : c.m_Instrument) {
        char number[32];
        std::snprintf(number, sizeof number, "%3d", m.m_nInstrument + 1);
        out << (m.m_nOurs >= 0 ? "  found    " : "  missed   ") << number << "  "
            << TextOf(ViewOf(instrument, w, m.m_nInstrument));
        if (m.m_nOurs >= 0) {
            std::snprintf(number, sizeof number, "%3d", m.m_nOurs + 1);
            out << "  ours " << number << "  " << TextOf(ViewOf(ours, w, m.m_nOurs));
        }
        out << '\n';
    }
    for (const int k : c.m_Extra) {
        char number[32];
        std::snprintf(number, sizeof number, "%3d", k + 1);
        out << "  extra         " << std::string(TextOf(ViewOf(ours, w, k)).size(), ' ') << "  ours " << number << "  "
            << TextOf(ViewOf(ours, w, k)) << '\n';
    }
    PrintCompareSummary(out,
                        "  Summary",
                        static_cast<int>(c.m_Instrument.size()),
                        c.Found(),
                        static_cast<int>(c.m_Extra.size()),
                        c.m_LossDifferences,
                        c.m_ReflectanceDifferences);
}

// Analyses each file's own waves and sets them against the instrument's event tables. A wave
// without a table of its own is named and left out; a file that does not load is reported and the
// others still compared (exit 1 then).
int RunCompare(const AnalyseOptions& o, std::ostream& out, std::ostream& err)
{
    CompareTotals totals;
    bool failed = false;
    auto analyse = CAnalyse::Create();
    StageWriter stages(out);
    if (o.m_bStages)
        analyse->m_pStageObserver = &stages;
    JsonWriter json(out);
    if (o.m_Format == Format::Json)
        json.BeginObject().Key("files").BeginArray();
    for (const std::string& path : o.m_Files) {
        StreamMessageSink loadSink(err);
        auto store = std::make_unique<WaveStore>();
        auto files = std::make_unique<TraceFileState>();
        MarkSamples marks{};
        if (!OpenTrace(path, *files, *store, marks, loadSink)) {
            failed = true;
            continue;
        }
        const auto instrument = std::make_unique<WaveStore>(*store);
        // The load brings in the files of the other wavelengths too: only the named file's own
        // waves are compared, so that a folder's totals count each wave once.
        const std::string name = std::filesystem::path(path).filename().string();
        bool anyOwn = false;
        for (int w = 0; w < store->m_nWaveCount; ++w)
            anyOwn = anyOwn || store->m_strFileName[static_cast<std::size_t>(w)] == name;
        if (o.m_Format == Format::Json)
            json.BeginObject().Member("file", path).Key("waves").BeginArray();
        else
            out << path << '\n';
        for (int w = 0; w < store->m_nWaveCount; ++w) {
            const auto wi = static_cast<std::size_t>(w);
            if ((o.m_nWave > 0 && w != o.m_nWave - 1) || (o.m_nWave == 0 && anyOwn && store->m_strFileName[wi] != name))
                continue;
            if (instrument->m_nEventCount[wi] == 0) {
                if (o.m_Format == Format::Text)
                    out << "Wave " << w + 1 << ": no event table of the instrument\n";
                continue;
            }
            ShowWave(*store, files->m_TestHeader, w);
            NullMessageSink quiet;
            PrintStagesHeader(out, o, w);
            AnalyseCurrentWave(*store, files->m_TestHeader, files->m_nFileKind, *analyse, quiet);
            const EventComparison c = CompareEvents(*instrument, *store, w);
            PrintCompareWave(out, json, o.m_Format, *instrument, *store, w, c);
            ++totals.m_nWaves;
            totals.m_nInstrument += static_cast<int>(c.m_Instrument.size());
            totals.m_nFound += c.Found();
            totals.m_nExtra += static_cast<int>(c.m_Extra.size());
            totals.m_LossDifferences.insert(
                totals.m_LossDifferences.end(), c.m_LossDifferences.begin(), c.m_LossDifferences.end());
            totals.m_ReflectanceDifferences.insert(totals.m_ReflectanceDifferences.end(),
                                                   c.m_ReflectanceDifferences.begin(),
                                                   c.m_ReflectanceDifferences.end());
        }
        if (o.m_Format == Format::Json)
            json.EndArray().EndObject();
        else
            out << '\n';
    }
    if (o.m_Format == Format::Json) {
        json.EndArray();
        json.Member("waves", totals.m_nWaves);
        JsonSummary(json,
                    totals.m_nInstrument,
                    totals.m_nFound,
                    totals.m_nExtra,
                    totals.m_LossDifferences,
                    totals.m_ReflectanceDifferences);
        json.EndObject();
        json.Finish();
    } else {
        char label[64];
        std::snprintf(label, sizeof label, "Total over %d wave(s)", totals.m_nWaves);
        PrintCompareSummary(out,
                            label,
                            totals.m_nInstrument,
                            totals.m_nFound,
                            totals.m_nExtra,
                            totals.m_LossDifferences,
                            totals.m_ReflectanceDifferences);
    }
    return failed ? ExitFailed : ExitOk;
}

// The file a wave of a load came from: the chosen file for wave 0 and for a device file's
// waves, else the sibling file of its wavelength in the same folder.
std::string WaveFileOf(const std::string& path, const WaveStore& s, int w)
{
    const std::string& name = s.m_strFileName[static_cast<std::size_t>(w)];
    if (w == 0 || name.empty() || name == FileNameOf(path))
        return path;
    return FolderOf(path) + name;
}

// Analyses the chosen waves of one file and prints them. With several files only each file's
// own waves are analysed, so that a folder's siblings each appear once, and a file with too few
// waves is reported and passed over (exit 1 then).
int AnalyseFile(const std::string& path,
                const AnalyseOptions& o,
                bool several,
                CAnalyse& analyse,
                std::ostream& out,
                std::ostream& err,
                JsonWriter& json)
{
    StreamMessageSink loadSink(err);
    auto store = std::make_unique<WaveStore>();
    auto files = std::make_unique<TraceFileState>();
    MarkSamples marks{};
    if (!OpenTrace(path, *files, *store, marks, loadSink))
        return ExitFailed;
    if (o.m_nWave > store->m_nWaveCount) {
        err << "velkrin-cli analyse: " << path << " has " << store->m_nWaveCount << " wave(s), not " << o.m_nWave
            << '\n';
        return several ? ExitFailed : ExitBadArguments;
    }

    const std::string name = FileNameOf(path);
    bool anyOwn = false;
    for (int w = 0; w < store->m_nWaveCount; ++w)
        anyOwn = anyOwn || store->m_strFileName[static_cast<std::size_t>(w)] == name;
    if (several && o.m_Format == Format::Text)
        out << path << '\n';
    const int first = o.m_nWave > 0 ? o.m_nWave - 1 : 0;
    const int last = o.m_nWave > 0 ? o.m_nWave - 1 : store->m_nWaveCount - 1;
    for (int w = first; w <= last; ++w) {
        if (several && o.m_nWave == 0 && anyOwn && store->m_strFileName[static_cast<std::size_t>(w)] != name)
            continue;
        ShowWave(*store, files->m_TestHeader, w);
        // As the fibre information sets them: the table numbers and measures from them too.
        if (o.m_dLaunchKm)
            SetLaunchFiberKm(*store, w, *o.m_dLaunchKm);
        if (o.m_dReceiveKm)
            SetReceiveFiberKm(*store, w, *o.m_dReceiveKm);
        WaveMessages messages(err);
        PrintStagesHeader(out, o, w);
        AnalyseCurrentWave(*store, files->m_TestHeader, files->m_nFileKind, analyse, messages);
        if (o.m_Format == Format::Text)
            PrintTextWave(out, *store, w, messages.m_Texts);
        else if (o.m_Format == Format::Json)
            PrintJsonEvents(json, WaveFileOf(path, *store, w), *store, w);
        else
            PrintCsvEvents(out, WaveFileOf(path, *store, w), *store, w);
    }

    if (!o.m_strSave.empty()) {
        // The marks of the analysed file: A at the trace start, B on the last event of wave 0,
        // as a load of the saved file places them.
        const int lastEvent = std::min<int>(store->m_nEventCount[0], MaxEvents) - 1;
        if (lastEvent >= 0)
            marks = {0, store->m_nEventIndex[0][static_cast<std::size_t>(lastEvent)]};
        ShowWave(*store, files->m_TestHeader, 0);
        const int result = SaveWaves(o.m_strSave, *files, *store, marks);
        if (result != SaveOk) {
            loadSink.Show(result == SaveNoData ? SaveNoDataText : SaveFailedText);
            return ExitFailed;
        }
    }
    return ExitOk;
}

}  // namespace

void PrintAnalyseUsage(std::ostream& s)
{
    s << "Usage: velkrin-cli analyse PATH... [--wave N | --all] [--format text|json|csv]\n"
         "                               [--launch KM] [--receive KM]\n"
         "       velkrin-cli analyse FILE [options above] [--save OUT.sor]\n"
         "       velkrin-cli analyse PATH... --compare [--wave N] [--format text|json]\n"
         "       velkrin-cli analyse PATH... [--compare] --stages [--wave N]\n"
         "\n"
         "Loads each trace file with the files of its other wavelengths, runs the automatic event\n"
         "analysis on each chosen wave and prints its new event table. A PATH is a trace file or a\n"
         "folder, which stands for its .sor files (by name; names starting with \".\" are skipped).\n"
         "With one FILE every wave of its load is analysed; with several files or a folder only\n"
         "each file's own waves, so that files of one measurement appear once each. A file that\n"
         "does not open is reported on standard error, with the reason, and the others still run.\n"
         "\n"
         "Events are numbered as the window numbers them: the event that ends the launch fibre is\n"
         "0, events of the launch and receive fibres have no number. CSV rows start with the file\n"
         "of their wave; JSON gives each wave its file. A value that does not apply is null in JSON\n"
         "and empty in CSV: the number of an unnumbered event, the loss of the fibre end, the\n"
         "reflectance of an event that reflects nothing, the attenuation of an event at the trace\n"
         "start.\n"
         "\n"
         "  --wave N         analyse wave N only (1..4, in the order the load gives them)\n"
         "  --all            analyse every wave (the default)\n"
         "  --format F       text (the event list as the window shows it, in the trace's\n"
         "                   length unit), json or csv (km, dB and dB/km)\n"
         "  --launch KM      length of the launch fibre, 0..40 km (default: what the file says)\n"
         "  --receive KM     length of the receive fibre, 0..40 km (default: what the file says)\n"
         "  --save OUT.sor   write the analysed waves as SOR files (OUT-<nm>.sor for several);\n"
         "                   one FILE only\n"
         "  --compare        set the analysis of each file's own waves against the event table\n"
         "                   the instrument stored: each instrument event found (by our nearest\n"
         "                   event within one pulse length, at least 10 samples) or missed, our\n"
         "                   events that match none, and a summary per wave and in total\n"
         "  --stages         before each wave's table (or comparison), the event list after each\n"
         "                   stage of the analysis: the stage and its events' samples on the\n"
         "                   stored trace (R a reflection, F a launch or receive fibre end);\n"
         "                   text only\n"
         "\n"
         "Exit status: 0 all analysed, 1 some file failed, 2 bad arguments.\n";
}

int RunAnalyse(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    AnalyseOptions o;
    if (const std::string complaint = ParseAnalyseArgs(args, o); !complaint.empty())
        return RefuseArguments(err, "analyse", complaint, PrintAnalyseUsage);
    bool folders = false;
    o.m_Files = TraceFilesOf(o.m_Files, &folders);
    if (o.m_Files.empty()) {
        err << "velkrin-cli analyse: no trace files in the folders given\n";
        return ExitBadArguments;
    }
    if (o.m_bCompare)
        return RunCompare(o, out, err);
    const bool several = folders || o.m_Files.size() > 1;
    if (several && !o.m_strSave.empty()) {
        err << "velkrin-cli analyse: --save takes one trace file\n\n";
        PrintAnalyseUsage(err);
        return ExitBadArguments;
    }

    auto analyse = CAnalyse::Create();
    StageWriter stages(out);
    if (o.m_bStages)
        analyse->m_pStageObserver = &stages;
    JsonWriter json(out);
    if (o.m_Format == Format::Json)
        json.BeginObject().Key("waves").BeginArray();
    if (o.m_Format == Format::Csv)
        out << "file,wave,wavelength_nm,number,type,index,distance_km,loss_db,reflectance_db,attenuation_db_per_km,"
               "total_loss_db\n";
    int status = ExitOk;
    for (const std::string& path : o.m_Files) {
        const int result = AnalyseFile(path, o, several, *analyse, out, err, json);
        if (result != ExitOk && status != ExitBadArguments)
            status = result;
    }
    if (o.m_Format == Format::Json) {
        json.EndArray().EndObject();
        json.Finish();
    }
    return status;
}

}  // namespace otdr::cli
