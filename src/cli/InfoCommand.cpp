#include "cli/InfoCommand.h"

#include "cli/Cli.h"
#include "cli/CliTrace.h"
#include "cli/Json.h"
#include "sor/CSorFileRW.h"

#include <fstream>
#include <memory>
#include <ostream>
#include <vector>

namespace otdr::cli {

namespace {

// Why a file could not be read, for its error object.
// Why path could not be read, in the reader's words, unless it is no SOR file at all.
std::string ReadFailure(const std::string& path, const CSorFileRW& sor)
{
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::vector<std::uint8_t> head(SorIssue1HeadBytes);
        in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
        head.resize(static_cast<std::size_t>(in.gcount()));
        if (CSorFileRW::SorIssueOf(head) == 0)
            return "not a SOR file: it starts neither with the Map block of SR-4731 issue 2 nor with an issue-1 "
                   "Map";
    }
    return sor.ReadError().empty() ? std::string("the SOR file cannot be read") : sor.ReadError();
}

class InfoPrinter
{
public:
    InfoPrinter(JsonWriter& json, CSorFileRW& sor)
        : m_Json(json)
        , m_Sor(sor)
    {}

    void Print(const std::string& path)
    {
        m_Json.BeginObject();
        m_Json.Member("file", path);
        m_Json.Member("sor_issue", m_Sor.m_nSorIssue);
        m_Json.Member("code_page", m_Sor.Codec().Name());
        Map();
        GenParams();
        SupParams();
        FxdParams();
        KeyEvents();
        LnkParams();
        DataPts();
        Spcl();
        Checksum();
        m_Json.EndObject();
    }

private:
    std::string Text(std::string_view raw) const { return m_Sor.Decode(raw); }

    template <std::size_t N> std::string Text(const SorFixedText<N>& fixed) const { return m_Sor.Decode(fixed.Text()); }

    // An absent block is null.
    bool Begin(std::string_view key, std::uint8_t present, const std::string& blockId, std::uint32_t size)
    {
        m_Json.Key(key);
        if (present == 0) {
            m_Json.Null();
            return false;
        }
        m_Json.BeginObject();
        m_Json.Member("block_id", Text(blockId));
        m_Json.Member("block_size", size);
        return true;
    }

    void Map()
    {
        const SorMap& map = m_Sor.m_Map;
        m_Json.Key("map").BeginObject();
        m_Json.Member("block_id", Text(map.m_strBlockId));
        m_Json.Member("revision", m_Sor.m_nFileMapRevision);  // as the file states it
        m_Json.Member("block_size", map.m_nMapSize);
        m_Json.Member("number_of_blocks", map.m_nBlockCount);
        m_Json.Key("blocks").BeginArray();
        for (int i = 0; i < map.m_nBlockCount - 1; ++i) {
            const SorMapEntry& e = map.m_Entries[i];
            m_Json.BeginObject();
            m_Json.Member("name", Text(e.m_strName));
            m_Json.Member("revision", e.m_nRevision);
            m_Json.Member("size", e.m_nSize);
            m_Json.Member("offset", m_Sor.BlockOffset(i));
            m_Json.EndObject();
        }
        m_Json.EndArray();
        m_Json.EndObject();
    }

    void GenParams()
    {
        const SorGenParams& g = m_Sor.m_GenParams;
        if (!Begin("gen_params", g.m_bPresent, g.m_strBlockId, g.m_nBlockSize))
            return;
        m_Json.Member("language_code", Text(g.m_szLanguageCode));
        m_Json.Member("cable_id", Text(g.m_strCableId));
        m_Json.Member("fiber_id", Text(g.m_strFiberId));
        m_Json.Member("fiber_type", g.m_nFiberType);
        m_Json.Member("nominal_wavelength", g.m_nNominalWavelength);
        m_Json.Member("originating_location", Text(g.m_strOrigLocation));
        m_Json.Member("terminating_location", Text(g.m_strTermLocation));
        m_Json.Member("cable_code", Text(g.m_strCableCode));
        m_Json.Member("current_data_flag", Text(g.m_szDataFlag));
        m_Json.Member("user_offset", g.m_nUserOffset);
        m_Json.Member("user_offset_distance", g.m_nUserOffsetDistance);
        m_Json.Member("operator", Text(g.m_strOperator));
        m_Json.Member("comment", Text(g.m_strComment));
        m_Json.EndObject();
    }

    void SupParams()
    {
        const SorSupParams& s = m_Sor.m_SupParams;
        if (!Begin("sup_params", s.m_bPresent, s.m_strBlockId, s.m_nBlockSize))
            return;
        m_Json.Member("supplier_name", Text(s.m_strSupplier));
        m_Json.Member("otdr_mainframe_id", Text(s.m_strMainframeId));
        m_Json.Member("otdr_mainframe_serial_number", Text(s.m_strMainframeSn));
        m_Json.Member("optical_module_id", Text(s.m_strModuleId));
        m_Json.Member("optical_module_serial_number", Text(s.m_strModuleSn));
        m_Json.Member("software_revision", Text(s.m_strSoftwareRev));
        m_Json.Member("other", Text(s.m_strOther));
        m_Json.Member("own_supplier", m_Sor.m_bOwnSupplierFlag != 0);
        m_Json.EndObject();
    }

    void FxdParams()
    {
        const SorFxdParams& f = m_Sor.m_FxdParams;
        if (!Begin("fxd_params", f.m_bPresent, f.m_strBlockId, f.m_nBlockSize))
            return;
        m_Json.Member("date_time_stamp", f.m_nDateTime);
        m_Json.Member("units_of_distance", Text(f.m_szDistanceUnits));
        m_Json.Member("actual_wavelength", f.m_nActualWavelength);
        m_Json.Member("acquisition_offset", f.m_nAcquisitionOffset);
        m_Json.Member("acquisition_offset_distance", f.m_nAcquisitionOffsetDistance);
        m_Json.Member("number_of_pulse_widths", f.m_nPulseWidthCount);
        m_Json.NumberArray("pulse_widths", f.m_nPulseWidths);
        m_Json.NumberArray("data_spacing", f.m_nDataSpacing);
        m_Json.NumberArray("number_of_data_points", f.m_nDataPointCount);
        m_Json.Member("group_index", f.m_nGroupIndex);
        m_Json.Member("backscatter_coefficient", f.m_nBackscatter);
        m_Json.Member("number_of_averages", f.m_nNumberOfAverages);
        m_Json.Member("averaging_time", f.m_nAveragingTime);
        m_Json.Member("acquisition_range", f.m_nAcquisitionRange);
        m_Json.Member("acquisition_range_distance", f.m_nAcquisitionRangeDistance);
        m_Json.Member("front_panel_offset", f.m_nFrontPanelOffset);
        m_Json.Member("noise_floor_level", f.m_nNoiseFloorLevel);
        m_Json.Member("noise_floor_scale_factor", f.m_nNoiseFloorScale);
        m_Json.Member("power_offset_first_point", f.m_nPowerOffset);
        m_Json.Member("loss_threshold", f.m_nLossThreshold);
        m_Json.Member("reflectance_threshold", f.m_nReflThreshold);
        m_Json.Member("end_of_fiber_threshold", f.m_nEndThreshold);
        m_Json.Member("trace_type", Text(f.m_szTraceType));
        m_Json.NumberArray("window_coordinates", f.m_nWindowCoords);
        m_Json.EndObject();
    }

    void KeyEvents()
    {
        const SorKeyEvents& k = m_Sor.m_KeyEvents;
        if (!Begin("key_events", k.m_bPresent, k.m_strBlockId, k.m_nBlockSize))
            return;
        m_Json.Member("number_of_key_events", k.m_nEventCount);
        m_Json.Key("events").BeginArray();
        for (const SorKeyEvent& e : k.m_Events) {
            m_Json.BeginObject();
            m_Json.Member("event_number", e.m_nNumber);
            m_Json.Member("propagation_time", e.m_nPropagationTime);
            m_Json.Member("attenuation_coefficient", e.m_nAttenuation);
            m_Json.Member("event_loss", e.m_nLoss);
            m_Json.Member("reflectance", e.m_nReflectance);
            m_Json.Member("event_code", Text(e.m_szCode));
            m_Json.Member("loss_measurement_technique", Text(e.m_szTechnique));
            m_Json.NumberArray("marker_locations", e.m_nMarkers);
            m_Json.Member("comment", Text(e.m_strComment));
            m_Json.EndObject();
        }
        m_Json.EndArray();
        m_Json.Member("end_to_end_loss", k.m_nEndToEndLoss);
        m_Json.NumberArray("end_to_end_marker_positions", k.m_nEndToEndMarkers);
        m_Json.Member("optical_return_loss", k.m_nOpticalReturnLoss);
        m_Json.NumberArray("optical_return_loss_marker_positions", k.m_nReturnLossMarkers);
        m_Json.EndObject();
    }

    void LnkParams()
    {
        const SorLnkParams& l = m_Sor.m_LnkParams;
        if (!Begin("lnk_params", l.m_bPresent, l.m_strBlockId, l.m_nBlockSize))
            return;
        m_Json.Member("number_of_landmarks", l.m_nLandmarkCount);
        m_Json.Key("landmarks").BeginArray();
        for (const SorLandmark& m : l.m_Landmarks) {
            m_Json.BeginObject();
            m_Json.Member("landmark_number", m.m_nNumber);
            m_Json.Member("landmark_code", Text(m.m_szCode));
            m_Json.Member("landmark_location", m.m_nLocation);
            m_Json.Member("related_event_number", m.m_nRelatedEvent);
            m_Json.NumberArray("gps_information", m.m_GpsInfo);
            m_Json.Member("fiber_correction_factor", m.m_nFiberCorrection);
            m_Json.Member("sheath_marker_entering", m.m_nSheathEntering);
            m_Json.Member("sheath_marker_leaving", m.m_nSheathLeaving);
            m_Json.Member("units_of_sheath_marks", Text(m.m_szSheathUnits));
            m_Json.Member("mode_field_diameter", m.m_nModeFieldDiameter);
            m_Json.Member("comment", Text(m.m_strComment));
            m_Json.EndObject();
        }
        m_Json.EndArray();
        m_Json.EndObject();
    }

    void DataPts()
    {
        const SorDataPts& d = m_Sor.m_DataPts;
        if (!Begin("data_pts", d.m_bPresent, d.m_strBlockId, d.m_nBlockSize))
            return;
        m_Json.Member("number_of_data_points", d.m_nPointCount);
        m_Json.Member("number_of_scale_factors", d.m_nSegmentCount);
        m_Json.Key("scale_factors").BeginArray();
        for (const SorScaleSegment& s : d.m_Segments) {
            m_Json.BeginObject();
            m_Json.Member("number_of_points", s.m_nPointCount);
            m_Json.Member("scale_factor", s.m_nScaleFactor);
            m_Json.EndObject();
        }
        m_Json.EndArray();
        m_Json.EndObject();
    }

    void Spcl()
    {
        const SorSpclProprietary& p = m_Sor.m_Spcl;
        if (!Begin("spcl_proprietary", p.m_bPresent, p.m_strBlockId, p.m_nBlockSize))
            return;
        const bool own = m_Sor.m_bOwnSupplierFlag != 0;
        m_Json.Member("own_record", own);
        if (own) {
            m_Json.Member("test_mode", p.m_nTestMode);
            m_Json.Member("readout_mode", p.m_nReadoutMode);
            m_Json.Member("resolution_mode", p.m_nResolutionMode);
            m_Json.Member("reserved", p.m_nReserved);
            m_Json.Member("setting", p.m_nSetting);
            m_Json.Member("mark_a", p.m_nMarkA);
            m_Json.Member("mark_b", p.m_nMarkB);
            m_Json.Member("receive_fiber_time", p.m_nReceiveTime);
            m_Json.Member("receive_fiber_distance", p.m_nReceiveDist);
            m_Json.Member("aux_fiber_time", p.m_nAuxTime);
            m_Json.Member("aux_fiber_distance", p.m_nAuxDist);
            m_Json.Member("aux_code_1", p.m_nAuxCode1);
            m_Json.Member("aux_code_2", p.m_nAuxCode2);
        } else {
            m_Json.Member("content_size", p.m_Opaque.size());
        }
        m_Json.EndObject();
    }

    void Checksum()
    {
        const SorCksum& c = m_Sor.m_Cksum;
        m_Json.Key("checksum").BeginObject();
        m_Json.Member("block_id", Text(c.m_strBlockId));
        m_Json.Member("stored", c.m_nValue);
        m_Json.Member("computed", c.m_nComputed);
        m_Json.Member("agree", c.m_nValue == c.m_nComputed);
        m_Json.EndObject();
    }

    JsonWriter& m_Json;
    CSorFileRW& m_Sor;
};

}  // namespace

void PrintInfoUsage(std::ostream& s)
{
    s << "Usage: velkrin-cli info [--pretty] PATH...\n"
         "\n"
         "Prints one JSON object per SOR file (SR-4731 issue 2, or issue 1 as \"sor_issue\" says):\n"
         "the Map with every block (name, revision, size, offset), every field of the blocks the\n"
         "reader knows, the data point and scale-factor counts, and the checksum as stored and as\n"
         "computed. Fields an issue-1 file lacks show their defaults. A PATH is a file or a folder,\n"
         "which stands for its .sor files (by name; names starting with \".\" are skipped).\n"
         "\n"
         "  --pretty   one member per line\n";
}

int RunInfo(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    bool pretty = false;
    std::vector<std::string> paths;
    for (const std::string& arg : args) {
        if (arg == "--pretty")
            pretty = true;
        else if (arg.starts_with("-") && arg != "-") {
            err << "velkrin-cli info: unknown option '" << arg << "'\n";
            return ExitBadArguments;
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.empty()) {
        PrintInfoUsage(err);
        return ExitBadArguments;
    }
    paths = TraceFilesOf(paths);
    if (paths.empty()) {
        err << "velkrin-cli info: no .sor files in the folders given\n";
        return ExitBadArguments;
    }

    int status = ExitOk;
    auto sor = std::make_unique<CSorFileRW>();
    for (const std::string& path : paths) {
        JsonWriter json(out, pretty);
        if (sor->ReadFile(path) != 0) {
            json.BeginObject().Member("file", path).Member("error", ReadFailure(path, *sor)).EndObject();
            status = ExitFailed;
        } else {
            InfoPrinter(json, *sor).Print(path);
        }
        json.Finish();
    }
    return status;
}

}  // namespace otdr::cli
