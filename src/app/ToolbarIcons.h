#pragma once

#include <QPixmap>

namespace otdr {

/// The picture of toolbar button i (0..15 in toolbar order, 16 for the hidden "Change Curve"):
/// 32 × 32 for "Open File" and "Save File", 30 × 32 for the others, drawn in one flat style.
QPixmap ToolbarIcon(int index);

}  // namespace otdr
