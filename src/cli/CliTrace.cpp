#include "cli/CliTrace.h"

#include "platform/FileNames.h"
#include "sor/LoadTraceFile.h"
#include "view/EventTable.h"
#include "view/FileList.h"
#include "view/TracePlot.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <span>

namespace otdr::cli {

const char* EventTypeName(std::uint16_t type)
{
    switch (type) {
    case NonReflective:
        return "non_reflective";
    case Gain:
        return "gain";
    case Reflective:
        return "reflective";
    case Splitter:
        return "splitter";
    case End:
        return "end";
    default:
        return "unknown";
    }
}

LoadResult
OpenTrace(const std::string& path, TraceFileState& files, WaveStore& store, MarkSamples& marks, MessageSink& sink)
{
    ResetWaveStore(store, marks);
    const LoadResult loaded = LoadTraceFile(path, FolderOf(path), files, store, sink);
    if (!loaded) {
        sink.ShowWithDetail(OpeningDataFileFailedText, OpenFailedDetail(path, loaded));
        return loaded;
    }
    ApplyLoadedParams(files, store, marks);
    return loaded;
}

namespace {}  // namespace

std::vector<std::string> TraceFilesOf(const std::vector<std::string>& paths, bool* folders)
{
    std::vector<std::string> files;
    if (folders != nullptr)
        *folders = false;
    for (const std::string& path : paths) {
        std::error_code ec;
        if (!std::filesystem::is_directory(path, ec)) {
            files.push_back(path);
            continue;
        }
        if (folders != nullptr)
            *folders = true;
        std::vector<std::string> inFolder;
        for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
            const std::string name = entry.path().filename().string();
            if (name.empty() || name.front() == '.' || !EndsWithIgnoringCase(name, ".sor")
                || !entry.is_regular_file(ec))
                continue;
            inFolder.push_back((std::filesystem::path(path) / name).string());
        }
        std::sort(inFolder.begin(), inFolder.end());
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    return files;
}

void ShowWave(WaveStore& s, const TestHeader& header, int w)
{
    for (int step = 0; step < MaxWaves && s.m_nCurWave != w; ++step) {
        if (!SwitchToNextWave(s, header))
            break;
    }
    if (s.m_nCurWave != w) {
        s.m_nCurWave = static_cast<std::uint16_t>(w);
        const int x = s.m_nWaveWavelengthIndex[static_cast<std::size_t>(w)];
        s.m_nCurWavelengthIndex = static_cast<std::uint16_t>(x >= 0 && x < WavelengthCount ? x : 1);
    }
}

std::vector<EventOutput> EventsOf(const WaveStore& s, int w)
{
    const auto wi = static_cast<std::size_t>(std::clamp(w, 0, MaxWaves - 1));
    const int n = std::min<int>(s.m_nEventCount[wi], MaxEvents);
    const EventNumbering numbering =
        NumberEvents(std::span<const float>(s.m_fEventDistance[wi].data(), static_cast<std::size_t>(n)),
                     s.m_dSampleSpacing * 0.001,
                     s.m_dLaunchFiberKm,
                     s.m_dReceiveFiberKm);
    std::vector<EventOutput> events;
    for (int i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const std::uint16_t type = s.m_nEventType[wi][k];
        const float loss = s.m_fEventLoss[wi][k];
        const float reflectance = s.m_fEventReflectance[wi][k];
        const float attenuation = s.m_fEventAttenuation[wi][k];
        const bool reflects = type != NonReflective && type != Gain;
        EventOutput& e = events.emplace_back();
        if (numbering.HasNumber(i))
            e.m_nNumber = numbering.Number(i);
        e.m_nIndex = s.m_nEventIndex[wi][k];
        e.m_pType = EventTypeName(type);
        e.m_fDistanceKm = s.m_fEventDistance[wi][k];
        if (ShowsEventLoss(loss, i == n - 1))
            e.m_fLossDb = loss;
        if (reflects && ShowsEventReflectance(reflectance))
            e.m_fReflectanceDb = reflectance;
        // The first event may lie at the trace start, with no fibre before it to attenuate.
        const bool atStart = i == 0 && (e.m_fDistanceKm <= 0 || e.m_nIndex == 0);
        if (!atStart && ShowsSectionAttenuation(attenuation))
            e.m_fAttenuationDbPerKm = attenuation;
        e.m_fTotalLossDb = s.m_fEventTotalLoss[wi][k];
    }
    return events;
}

std::string CsvValue(const std::optional<float>& value, const char* format)
{
    if (!value)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, format, static_cast<double>(*value));
    return text;
}

void PrintJsonEventArray(JsonWriter& json, const WaveStore& s, int w)
{
    json.Key("events").BeginArray();
    for (const EventOutput& e : EventsOf(s, w)) {
        json.BeginObject();
        json.Member("number", e.m_nNumber);
        json.Member("index", e.m_nIndex);
        json.Member("type", e.m_pType);
        json.Member("distance_km", e.m_fDistanceKm);
        json.Member("loss_db", e.m_fLossDb);
        json.Member("reflectance_db", e.m_fReflectanceDb);
        json.Member("attenuation_db_per_km", e.m_fAttenuationDbPerKm);
        json.Member("total_loss_db", e.m_fTotalLossDb);
        json.EndObject();
    }
    json.EndArray();
}

}  // namespace otdr::cli
