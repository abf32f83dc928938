/*
 * Loads one trace and prints the result as a single JSON object. RunLoad sorts the arguments and
 * lets OpenTrace fill a wave store, the file state and the mark samples; PrintStore then writes
 * the store-wide sections and calls PrintWave for each wave. The writer emits text as it is
 * called, so the order of the calls here is the order of the keys in the output, and each nested
 * object must be ended before the next outer member. The JSON goes to out for a failed load too,
 * while complaints about the arguments go to err.
 */
#include "cli/LoadCommand.h"

#include "cli/Cli.h"
#include "cli/CliTrace.h"
#include "cli/Json.h"
#include "cli/StreamMessageSink.h"
#include "sor/LoadTraceFile.h"
#include "store/Tables.h"

#include <memory>
#include <ostream>

namespace otdr::cli {

namespace {

// Writes wave w as one object inside the array the caller has opened. Most fields are indexed by
// the wave, but the group index is kept per wavelength and is looked up through x. w must be below
// MaxWaves, which the loop in PrintStore ensures.
void PrintWave(JsonWriter& json, const WaveStore& s, const TraceFileState& files, int w)
{
    const int x = s.m_nWaveWavelengthIndex[w];
    // x comes from the loaded data and indexes two tables, so it is checked first. An index
    // outside them is still printed as it is, with 0 for the wavelength and the group index.
    const bool knownWavelength = x >= 0 && x < WavelengthCount;
    json.BeginObject();
    json.Member("file_name", s.m_strFileName[w]);
    json.Member("folder", s.m_strFolder[w]);
    json.Member("file_date", s.m_strFileDate[w]);
    json.Member("wavelength_index", x);
    json.Member("wavelength_nm", knownWavelength ? WavelengthNm[x] : 0);
    json.Member("group_index", knownWavelength ? s.m_fGroupIndex[x] : 0.0f);
    json.Member("sample_spacing", files.m_TestHeader.m_dSampleSpacing[w]);
    json.Member("front_panel_sample", s.m_dFrontPanelSample[w]);
    json.Member("test_time", s.m_tTestTime[w]);
    // Key returns the writer, so the object can be opened in the same statement. The members up to
    // the matching EndObject belong to "fiber"; event_count is back on the wave itself.
    json.Key("fiber").BeginObject();
    json.Member("cable_id", s.m_strCableId[w]);
    json.Member("fiber_id", s.m_strFiberId[w]);
    json.Member("fiber_type", s.m_nFiberType[w]);
    json.Member("originating_location", s.m_strOrigLocation[w]);
    json.Member("terminating_location", s.m_strTermLocation[w]);
    json.Member("cable_code", s.m_strCableCode[w]);
    json.Member("current_data_flag", s.m_strDataFlag[w]);
    json.Member("operator", s.m_strOperator[w]);
    json.Member("comment", s.m_strComment[w]);
    json.Member("launch_fiber_time", s.m_nLaunchFiberTime[w]);
    json.Member("launch_fiber_distance", s.m_nLaunchFiberDist[w]);
    json.Member("receive_fiber_time", s.m_nReceiveFiberTime[w]);
    json.Member("receive_fiber_distance", s.m_nReceiveFiberDist[w]);
    json.EndObject();
    // The count is printed as stored, while the loop below stops at MaxEvents, so it can be larger
    // than the length of "events".
    json.Member("event_count", s.m_nEventCount[w]);
    json.Key("events").BeginArray();
    // std::min<int> brings both limits to int before comparing. A count of zero leaves the array
    // empty, written as [].
    for (int i = 0; i < std::min<int>(s.m_nEventCount[w], MaxEvents); ++i) {
        json.BeginObject();
        json.Member("index", s.m_nEventIndex[w][i]);
        json.Member("type", s.m_nEventType[w][i]);
        // Derived from the number printed just before it, so a new event type needs its text in
        // EventTypeName, not here.
        json.Member("type_name", EventTypeName(s.m_nEventType[w][i]));
        json.Member("distance_km", s.m_fEventDistance[w][i]);
        json.Member("attenuation", s.m_fEventAttenuation[w][i]);
        json.Member("loss", s.m_fEventLoss[w][i]);
        json.Member("reflectance", s.m_fEventReflectance[w][i]);
        json.Member("total_loss", s.m_fEventTotalLoss[w][i]);
        // Goes through BeginArray and Number, so the pretty layout puts each marker on its own
        // line.
        json.NumberArray("markers", s.m_nEventMarker[w][i]);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
}

// Writes the whole result of a successful load. The marks are a parameter of their own because
// OpenTrace returns them beside the store, not in it.
void PrintStore(JsonWriter& json,
                const std::string& path,
                const WaveStore& s,
                const TraceFileState& files,
                const MarkSamples& marks)
{
    json.BeginObject();
    json.Member("file", path);
    // Any kind other than SorFile is reported as "device".
    json.Member("file_kind", files.m_nFileKind == SorFile ? "sor" : "device");
    // The comparison yields a bool, which Member writes as true or false instead of a number.
    json.Member("own_supplier", files.m_bOwnSupplier != 0);
    json.Member("wave_count", s.m_nWaveCount);
    // Counts from 0, unlike the wave numbers of the plot command: 0 here is --wave 1 there.
    json.Member("current_wave", s.m_nCurWave);
    json.Member("current_wavelength_index", s.m_nCurWavelengthIndex);

    json.Key("test_conditions").BeginObject();
    json.Member("test_mode", s.m_nTestMode);
    json.Member("range_index", s.m_nRangeIndex);
    json.Member("pulse_width", s.m_nPulseWidth);
    json.Member("average_time", s.m_nAverageTime);
    json.Member("auto_average_time", s.m_nAutoAverageTime);
    json.Member("resolution_mode", s.m_nResolutionMode);
    json.Member("readout_mode", s.m_nReadoutMode);
    json.Member("length_unit", s.m_nLengthUnit);
    json.Member("spcl_setting", s.m_nSpclSetting);
    json.Member("point_count", s.m_nPointCount);
    json.Member("sample_spacing", s.m_dSampleSpacing);
    json.Member("launch_fiber_km", s.m_dLaunchFiberKm);
    json.Member("receive_fiber_km", s.m_dReceiveFiberKm);
    json.Member("has_events", s.m_bHasEvents != 0);
    json.NumberArray("marks", marks);
    json.EndObject();

    json.Key("thresholds").BeginObject();
    json.Member("loss", s.m_fLossThreshold);
    json.Member("reflectance", s.m_fReflThreshold);
    json.Member("end_of_fiber", s.m_fEndThreshold);
    json.EndObject();

    json.Key("supplier").BeginObject();
    json.Member("supplier_name", s.m_strSupplier);
    json.Member("otdr_mainframe_id", s.m_strMainframeId);
    json.Member("otdr_mainframe_serial_number", s.m_strMainframeSn);
    json.Member("optical_module_id", s.m_strModuleId);
    json.Member("optical_module_serial_number", s.m_strModuleSn);
    json.Member("software_revision", s.m_strSoftwareRev);
    json.Member("other", s.m_strSupOther);
    json.EndObject();

    json.Key("waves").BeginArray();
    // Limited to MaxWaves, the number of waves the loop may index, whatever wave_count says.
    for (int w = 0; w < std::min<int>(s.m_nWaveCount, MaxWaves); ++w)
        PrintWave(json, s, files, w);
    json.EndArray();
    json.EndObject();
}

}  // namespace

void PrintLoadUsage(std::ostream& s)
{
    s << "Usage: velkrin-cli load [--pretty] FILE\n"
         "\n"
         "Loads FILE with the files of its other wavelengths (route-1310.sor, route-1550.sor ...)\n"
         "as the desktop program opens it, and prints the loaded waves, their event tables and\n"
         "the test conditions as one JSON object.\n"
         "\n"
         "  --pretty   one member per line\n";
}

int RunLoad(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    bool pretty = false;
    std::vector<std::string> paths;
    // Options may stand before or after the file. A lone "-" is not taken as an option but kept as
    // a path, and the first unknown option ends the command before anything is loaded.
    for (const std::string& arg : args) {
        if (arg == "--pretty") {
            pretty = true;
        } else if (arg.starts_with("-") && arg != "-") {
            err << "velkrin-cli load: unknown option '" << arg << "'\n";
            return ExitBadArguments;
        } else {
            paths.push_back(arg);
        }
    }
    // No file and several files are both refused; sibling files are found from the one name given.
    if (paths.size() != 1) {
        PrintLoadUsage(err);
        return ExitBadArguments;
    }

    const std::string& path = paths.front();
    // Owned here and released on each way out; PrintStore just borrows them.
    auto store = std::make_unique<WaveStore>();
    auto files = std::make_unique<TraceFileState>();
    MarkSamples marks{};
    StreamMessageSink sink(err);
    JsonWriter json(out, pretty);
    // Nothing has been written to out by this point, so the output is either the error object or
    // the full store, not a mixture. The result stays in scope for the branch, which needs its
    // reason text.
    if (const LoadResult loaded = OpenTrace(path, *files, *store, marks, sink); !loaded) {
        json.BeginObject()
            .Member("file", path)
            .Member("error", std::string(OpeningDataFileFailedText))
            .Member("reason", loaded.m_strReason)
            .EndObject();
        json.Finish();
        return ExitFailed;
    }
    PrintStore(json, path, *store, *files, marks);
    json.Finish();
    return ExitOk;
}

}  // namespace otdr::cli
