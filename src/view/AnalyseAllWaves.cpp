#include "view/AnalyseAllWaves.h"

#include "analysis/AnalyseCurrentWave.h"

#include <algorithm>

namespace otdr {

std::vector<int>
AnalyseAllWaves(WaveStore& store, const TestHeader& header, FileKind kind, CAnalyse& analyse, MessageSink& sink)
{
    std::vector<int> analysed(MaxWaves, 0);
    bool any = false;
    auto analyseShown = [&] {
        AnalyseCurrentWave(store, header, kind, analyse, sink, [&] {
            const int w = std::min<int>(store.m_nCurWave, MaxWaves - 1);
            analysed[w] = WavelengthNm[std::clamp<int>(store.m_nWaveWavelengthIndex[w], 0, WavelengthCount - 1)];
            any = true;
        });
    };
    // SwitchToNextWave steps round the loaded waves; as many steps as there are waves come back
    // to the displayed one, which is analysed last.
    const int count = std::clamp<int>(header.m_nWaveCount, 1, MaxWaves);
    for (int i = 0; i < count; ++i) {
        if (count > 1)
            SwitchToNextWave(store, header);
        analyseShown();
    }
    std::vector<int> result;
    if (any) {
        for (int nm : analysed) {
            if (nm != 0)
                result.push_back(nm);
        }
    }
    return result;
}

std::string AnalysedWavesText(const std::vector<int>& wavelengthsNm)
{
    if (wavelengthsNm.empty())
        return "No wave analysed";
    std::string text = "Analysed ";
    for (std::size_t i = 0; i < wavelengthsNm.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += std::to_string(wavelengthsNm[i]) + " nm";
    }
    return text;
}

}  // namespace otdr
