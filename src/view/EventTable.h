#pragma once

#include <array>
#include <string>
#include <vector>

namespace otdr {

struct ViewState;
struct WaveStore;

/// Columns of the event list.
inline constexpr int EventTableColumns = 7;

/// One row of the event list: an event, or the "Section" of fibre between two events.
struct EventTableRow
{
    // No, Type, Distance, Average Attenuation, Attenuation, Reflect Attenuatin, Link Attenuation.
    std::array<std::string, EventTableColumns> m_strCells;
    bool m_bSection = false;
};

/// Whether the event list shows an event's loss (dB): not for the last event, the fibre end, and
/// only within -20..50 dB; otherwise the cell reads "------".
bool ShowsEventLoss(double loss, bool lastEvent);

/// Whether the event list shows a reflectance (dB): a measured one, non-zero within -100..100 dB.
bool ShowsEventReflectance(double reflectance);

/// Whether the event list shows a section's attenuation (dB/km): below 100.
bool ShowsSectionAttenuation(double attenuation);

/// The column titles for a length unit: the distance and attenuation titles name the unit.
std::array<std::string, EventTableColumns> EventTableTitles(int unit);

/// The rows of the current wave's event table in the trace's length unit: event k at row 2k,
/// the section from event k to k + 1 at row 2k + 1.
std::vector<EventTableRow> BuildEventTableRows(const WaveStore& store);

/// What the event table does to the plot after it is filled: A on the first event, B on the
/// last (only the active mark when there is one event), event triangles on. Nothing without
/// events.
void PlaceMarksAfterFill(ViewState& view, const WaveStore& store);

/// The rows of the current wave and the marks placed on them, as after a load, an analysis, an
/// event edit or a wave change. The first row is to be selected when there is one; the caller
/// repaints the plot.
std::vector<EventTableRow> FillEventTable(ViewState& view, const WaveStore& store);

/// A click on row r of the event list: an event row moves the active mark to the event, a
/// section row puts A and B on its two events. Answers whether to repaint (false for a row
/// outside the table, including −1 for no selection).
bool ClickEventRow(ViewState& view, const WaveStore& store, int row);

}  // namespace otdr
