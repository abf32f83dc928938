/*
 * Compares two SOR file objects member by member and reports each mismatch as one text line, so a
 * failing test can name the fields that differ. SorDifferences passes pairs of members to a local
 * collector, which tests them with == and formats a line only when they are unequal. Lines
 * therefore follow the order of the calls, and equal files give an empty list. JoinLines turns
 * that list into one string.
 */
#include "support/SorCompare.h"

#include <sstream>

namespace otdr::test {

namespace {

// Text for one side of a mismatch: strings come out in quotes, so an empty one shows as "", and
// integers as numbers. Any other type, such as an array, gives the fixed text "(value)", so its
// line tells which field differs but not how.
template <typename T> std::string Show(const T& v)
{
    std::ostringstream s;
    // The branches are chosen at compile time, so a type without a stream operator still compiles.
    // The unary plus in the integer branch promotes bool and 8-bit values to int, so they print as
    // 1 or 65 instead of as a character.
    if constexpr (std::is_same_v<T, std::string>)
        s << '"' << v << '"';
    else if constexpr (std::is_integral_v<T>)
        s << +v;
    else
        s << "(value)";
    return s.str();
}

class Differences
{
public:
    // Both sides must have the same type T, and that type needs only ==, since inequality is
    // tested as !(a == b).
    template <typename T> void Field(const std::string& name, const T& a, const T& b)
    {
        if (!(a == b))
            m_Lines.push_back(name + ": " + Show(a) + " != " + Show(b));
    }

    // Overload resolution prefers this more specialized template for fixed texts, so their content
    // is printed. The general one would show "(value)".
    template <std::size_t N> void Field(const std::string& name, const SorFixedText<N>& a, const SorFixedText<N>& b)
    {
        if (!(a == b))
            m_Lines.push_back(name + ": \"" + std::string(a.Text()) + "\" != \"" + std::string(b.Text()) + "\"");
    }

    std::vector<std::string> m_Lines;
};

}  // namespace

std::vector<std::string> SorDifferences(const CSorFileRW& a, const CSorFileRW& b)
{
    Differences d;
// The member path serves both as the expression and, through #member, as the label, so a line
// starts with, say, "m_GenParams.m_nFiberType: ". A new field needs its own entry in this list to
// be compared.
#define SOR_FIELD(member) d.Field(#member, a.member, b.member)
    SOR_FIELD(m_GenParams.m_bPresent);
    SOR_FIELD(m_GenParams.m_nBlockSize);
    SOR_FIELD(m_GenParams.m_strBlockId);
    SOR_FIELD(m_GenParams.m_szLanguageCode);
    SOR_FIELD(m_GenParams.m_strCableId);
    SOR_FIELD(m_GenParams.m_strFiberId);
    SOR_FIELD(m_GenParams.m_nFiberType);
    SOR_FIELD(m_GenParams.m_nNominalWavelength);
    SOR_FIELD(m_GenParams.m_strOrigLocation);
    SOR_FIELD(m_GenParams.m_strTermLocation);
    SOR_FIELD(m_GenParams.m_strCableCode);
    SOR_FIELD(m_GenParams.m_szDataFlag);
    SOR_FIELD(m_GenParams.m_nUserOffset);
    SOR_FIELD(m_GenParams.m_nUserOffsetDistance);
    SOR_FIELD(m_GenParams.m_strOperator);
    SOR_FIELD(m_GenParams.m_strComment);

    SOR_FIELD(m_SupParams.m_bPresent);
    SOR_FIELD(m_SupParams.m_nBlockSize);
    SOR_FIELD(m_SupParams.m_strBlockId);
    SOR_FIELD(m_SupParams.m_strSupplier);
    SOR_FIELD(m_SupParams.m_strMainframeId);
    SOR_FIELD(m_SupParams.m_strMainframeSn);
    SOR_FIELD(m_SupParams.m_strModuleId);
    SOR_FIELD(m_SupParams.m_strModuleSn);
    SOR_FIELD(m_SupParams.m_strSoftwareRev);
    SOR_FIELD(m_SupParams.m_strOther);

    SOR_FIELD(m_FxdParams.m_bPresent);
    SOR_FIELD(m_FxdParams.m_nBlockSize);
    SOR_FIELD(m_FxdParams.m_strBlockId);
    SOR_FIELD(m_FxdParams.m_nDateTime);
    SOR_FIELD(m_FxdParams.m_szDistanceUnits);
    SOR_FIELD(m_FxdParams.m_nActualWavelength);
    SOR_FIELD(m_FxdParams.m_nAcquisitionOffset);
    SOR_FIELD(m_FxdParams.m_nAcquisitionOffsetDistance);
    SOR_FIELD(m_FxdParams.m_nPulseWidthCount);
    SOR_FIELD(m_FxdParams.m_nPulseWidths);
    SOR_FIELD(m_FxdParams.m_nDataSpacing);
    SOR_FIELD(m_FxdParams.m_nDataPointCount);
    SOR_FIELD(m_FxdParams.m_nGroupIndex);
    SOR_FIELD(m_FxdParams.m_nBackscatter);
    SOR_FIELD(m_FxdParams.m_nNumberOfAverages);
    SOR_FIELD(m_FxdParams.m_nAveragingTime);
    SOR_FIELD(m_FxdParams.m_nAcquisitionRange);
    SOR_FIELD(m_FxdParams.m_nAcquisitionRangeDistance);
    SOR_FIELD(m_FxdParams.m_nFrontPanelOffset);
    SOR_FIELD(m_FxdParams.m_nNoiseFloorLevel);
    SOR_FIELD(m_FxdParams.m_nNoiseFloorScale);
    SOR_FIELD(m_FxdParams.m_nPowerOffset);
    SOR_FIELD(m_FxdParams.m_nLossThreshold);
    SOR_FIELD(m_FxdParams.m_nReflThreshold);
    SOR_FIELD(m_FxdParams.m_nEndThreshold);
    SOR_FIELD(m_FxdParams.m_szTraceType);
    SOR_FIELD(m_FxdParams.m_nWindowCoords);

    SOR_FIELD(m_KeyEvents.m_bPresent);
    SOR_FIELD(m_KeyEvents.m_nBlockSize);
    SOR_FIELD(m_KeyEvents.m_strBlockId);
    // The count member is compared apart from the size of the event list below, so a difference in
    // either is reported.
    SOR_FIELD(m_KeyEvents.m_nEventCount);
    SOR_FIELD(m_KeyEvents.m_nEndToEndLoss);
    SOR_FIELD(m_KeyEvents.m_nEndToEndMarkers);
    SOR_FIELD(m_KeyEvents.m_nOpticalReturnLoss);
    SOR_FIELD(m_KeyEvents.m_nReturnLossMarkers);
    // With lists of 3 and 2 events, the only line from this branch is
    // "m_KeyEvents.m_Events.size(): 3 != 2". Events are paired by index only when the sizes match,
    // which keeps the access to b in range.
    if (a.m_KeyEvents.m_Events.size() != b.m_KeyEvents.m_Events.size()) {
        d.Field("m_KeyEvents.m_Events.size()", a.m_KeyEvents.m_Events.size(), b.m_KeyEvents.m_Events.size());
    } else {
        for (std::size_t i = 0; i < a.m_KeyEvents.m_Events.size(); ++i) {
            const SorKeyEvent& x = a.m_KeyEvents.m_Events[i];
            const SorKeyEvent& y = b.m_KeyEvents.m_Events[i];
            // The label uses the index from 0, not the event's own number: "event 0 loss: 200 !=
            // 250" is about the first entry.
            const std::string at = "event " + std::to_string(i) + " ";
            d.Field(at + "number", x.m_nNumber, y.m_nNumber);
            d.Field(at + "time", x.m_nPropagationTime, y.m_nPropagationTime);
            d.Field(at + "attenuation", x.m_nAttenuation, y.m_nAttenuation);
            d.Field(at + "loss", x.m_nLoss, y.m_nLoss);
            d.Field(at + "reflectance", x.m_nReflectance, y.m_nReflectance);
            d.Field(at + "code", x.m_szCode, y.m_szCode);
            d.Field(at + "technique", x.m_szTechnique, y.m_szTechnique);
            d.Field(at + "markers", x.m_nMarkers, y.m_nMarkers);
            d.Field(at + "comment", x.m_strComment, y.m_strComment);
        }
    }

    SOR_FIELD(m_LnkParams.m_bPresent);
    SOR_FIELD(m_LnkParams.m_nBlockSize);
    SOR_FIELD(m_LnkParams.m_strBlockId);
    SOR_FIELD(m_LnkParams.m_nLandmarkCount);
    // Landmarks, like the data segments below, are compared as a whole, so one line covers every
    // difference inside them.
    SOR_FIELD(m_LnkParams.m_Landmarks);

    SOR_FIELD(m_DataPts.m_bPresent);
    SOR_FIELD(m_DataPts.m_nBlockSize);
    SOR_FIELD(m_DataPts.m_strBlockId);
    SOR_FIELD(m_DataPts.m_nPointCount);
    SOR_FIELD(m_DataPts.m_nSegmentCount);
    SOR_FIELD(m_DataPts.m_Segments);

    SOR_FIELD(m_Spcl.m_bPresent);
    SOR_FIELD(m_Spcl.m_nBlockSize);
    SOR_FIELD(m_Spcl.m_strBlockId);
    SOR_FIELD(m_Spcl.m_nTestMode);
    SOR_FIELD(m_Spcl.m_nReadoutMode);
    SOR_FIELD(m_Spcl.m_nResolutionMode);
    SOR_FIELD(m_Spcl.m_nReserved);
    SOR_FIELD(m_Spcl.m_nSetting);
    SOR_FIELD(m_Spcl.m_nMarkA);
    SOR_FIELD(m_Spcl.m_nMarkB);
    SOR_FIELD(m_Spcl.m_nReceiveTime);
    SOR_FIELD(m_Spcl.m_nReceiveDist);
    SOR_FIELD(m_Spcl.m_nAuxTime);
    SOR_FIELD(m_Spcl.m_nAuxDist);
    SOR_FIELD(m_Spcl.m_nAuxCode1);
    SOR_FIELD(m_Spcl.m_nAuxCode2);
    SOR_FIELD(m_Spcl.m_Opaque);

    // For this block, presence, size and id are compared; no checksum value takes part.
    SOR_FIELD(m_Cksum.m_bPresent);
    SOR_FIELD(m_Cksum.m_nBlockSize);
    SOR_FIELD(m_Cksum.m_strBlockId);
    SOR_FIELD(m_bOwnSupplierFlag);
#undef SOR_FIELD
    return d.m_Lines;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    // Each line gets its own newline, the last one too; an empty list gives an empty string.
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

}  // namespace otdr::test
