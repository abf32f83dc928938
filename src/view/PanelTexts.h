#pragma once

#include <string>

namespace otdr {

struct WaveStore;

/// The value texts of the three panels beside the plot: test conditions, fibre information and
/// file, for the current wave. The labels are fixed texts of the window.
struct PanelTexts
{
    // "Test Condition"
    std::string m_strWave;
    std::string m_strMode;
    std::string m_strRange;
    std::string m_strAverageTime;
    std::string m_strPulse;
    std::string m_strIor;
    std::string m_strHelix;
    std::string m_strLengthUnit;
    std::string m_strResolutionMode;
    // "Fiber Information"
    std::string m_strCableNo;
    std::string m_strFiberNo;
    std::string m_strFiberType;
    std::string m_strOperator;
    // "File"
    std::string m_strFileName;
    std::string m_strFileDate;
};

/// The texts of all three panels. A wavelength index or range index outside the tables is set
/// to 6 in the store first, as the panel shows it.
PanelTexts FillTestConditionPanel(WaveStore& store);

/// The range text of a range index in a length unit ("500 m", "1639 ft", "19.90 mi"); an index
/// past the table is shown as index 6 and reported through replacedIndex.
std::string RangeText(int unit, int rangeIndex, bool* replacedIndex = nullptr);

}  // namespace otdr
