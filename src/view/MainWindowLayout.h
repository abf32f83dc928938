#pragma once

#include "platform/Surface.h"

#include <array>

namespace otdr {

/// Toolbar buttons in their order on the strip; the hidden "Change Curve" is not laid out.
inline constexpr int ToolbarButtonCount = 16;

/// Where each control of the main window goes for a client area of W × H pixels.
/// The window grows its spacing with the client area: h spreads the toolbar buttons,
/// m the panels and the file list.
struct MainWindowLayout
{
    int h = 0;  // (W − 940) / 20, limited to 0..8
    int m = 0;  // (H − 592) / 10, limited to −3..6

    std::array<Rect, ToolbarButtonCount> buttons{};
    Rect toolbarStrip;
    Rect testConditionGroup;
    Rect fiberGroup;
    Rect fileGroup;
    Rect eventList;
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

/// The layout of the main window's controls for a client area of width × height.
MainWindowLayout ComputeMainWindowLayout(int width, int height);

/// Widths of the seven event-list columns for a client width.
std::array<int, 7> EventListColumnWidths(int clientWidth);

}  // namespace otdr
