#pragma once

#include "platform/Surface.h"

#include <array>

namespace otdr {

/// Toolbar buttons in their order on the strip; the hidden "Change Curve" is not laid out.
inline constexpr int ToolbarButtonCount = 16;

/// The smallest client area the window lets itself be made: below it the toolbar would reach
/// into "Test Condition", the plot would vanish or refuse its curves (narrower than 512 columns
/// below 926 pixels), and the panels would run into the event table.
inline constexpr int MinClientWidth = 940;
inline constexpr int MinClientHeight = 560;

/// Height of the event table as the window opens, and the least it may be given: its header
/// and three rows.
inline constexpr int DefaultEventListHeight = 198;
inline constexpr int MinEventListHeight = 90;

/// Where each control of the main window goes for a client area of W × H pixels.
/// The window grows its spacing with the client area: h spreads the toolbar buttons,
/// m the panels and the file list.
struct MainWindowLayout
{
    int h = 0;  // (W − 940) / 20, limited to 0..8
    int m = 0;  // (H − 592) / 10, limited to −3..6
    /// H: the client height the part above the event table is laid out for.
    int height = 0;

    std::array<Rect, ToolbarButtonCount> buttons{};
    Rect toolbarStrip;
    Rect testConditionGroup;
    Rect fiberGroup;
    Rect fileGroup;
    Rect eventList;
    /// The band between the plot and the event table that a drag moves.
    Rect splitter;
    Rect fileListLabel;
    Rect addButton;
    Rect clearButton;
    Rect fileList;
    /// The file-list controls fit only when the window is tall enough.
    bool fileListVisible = false;

    /// The plot area; drawn only when the client area is at least 900 × 500.
    Rect plot;
    bool plotVisible = false;

    // Panel fields, label and value of each.
    struct Field
    {
        Rect label;
        Rect value;
    };

    Field wave, mode, range, average, pulse, ior, helix, lengthUnit;
    Field cableNo, fiberType, fiberNo, operatorName;
    Field fileName, fileDate;
};

/// The layout of the main window's controls for a client area of width × height, with an event
/// table eventListHeight pixels high. Everything above the table is laid out as for a client
/// that much shorter (or taller) than the table's default, so a taller table takes its rows from
/// the plot and the panels, never from under them.
MainWindowLayout ComputeMainWindowLayout(int width, int height, int eventListHeight = DefaultEventListHeight);

/// The event-table height that a client of this height can give: at least MinEventListHeight,
/// and at most what leaves the part above it MinClientHeight's room (the default height in a
/// client smaller than the minimum).
int ClampEventListHeight(int eventListHeight, int clientHeight);

/// Widths of the seven event-list columns for a client width.
std::array<int, 7> EventListColumnWidths(int clientWidth);

}  // namespace otdr
