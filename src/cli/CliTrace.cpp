#include "cli/CliTrace.h"

#include "sor/LoadTraceFile.h"
#include "view/FileList.h"

#include <algorithm>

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

void PrintJsonEventArray(JsonWriter& json, const WaveStore& s, int w)
{
    const auto wi = static_cast<std::size_t>(std::clamp(w, 0, MaxWaves - 1));
    json.Key("events").BeginArray();
    for (int i = 0; i < std::min<int>(s.m_nEventCount[wi], MaxEvents); ++i) {
        const auto k = static_cast<std::size_t>(i);
        json.BeginObject();
        json.Member("index", s.m_nEventIndex[wi][k]);
        json.Member("type", EventTypeName(s.m_nEventType[wi][k]));
        json.Member("distance_km", s.m_fEventDistance[wi][k]);
        json.Member("loss_db", s.m_fEventLoss[wi][k]);
        json.Member("reflectance_db", s.m_fEventReflectance[wi][k]);
        json.Member("attenuation_db_per_km", s.m_fEventAttenuation[wi][k]);
        json.Member("total_loss_db", s.m_fEventTotalLoss[wi][k]);
        json.EndObject();
    }
    json.EndArray();
}

}  // namespace otdr::cli
