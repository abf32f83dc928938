#include "view/MainWindowLayout.h"

#include <algorithm>

namespace otdr {

namespace {

Rect At(int x, int y, int w, int hgt)
{
    return Rect{x, y, x + w, y + hgt};
}

}  // namespace

int ClampEventListHeight(int eventListHeight, int clientHeight)
{
    // Below the minimum client the table keeps its default height and the rules above apply.
    const int most = std::max(DefaultEventListHeight, clientHeight - MinClientHeight + DefaultEventListHeight);
    return std::clamp(eventListHeight, MinEventListHeight, most);
}

MainWindowLayout ComputeMainWindowLayout(int W, int clientHeight, int eventListHeight)
{
    const int e = ClampEventListHeight(eventListHeight, clientHeight);
    // The part above the table is laid out as a client of height H with the default table.
    const int H = clientHeight - (e - DefaultEventListHeight);
    MainWindowLayout l;
    const int h = std::clamp((W - 940) / 20, 0, 8);
    const int m = std::clamp((H - 592) / 10, -3, 6);
    l.h = h;
    l.m = m;
    l.height = H;

    // Horizontal offsets of buttons 2..15 on the strip.
    static constexpr int b[ToolbarButtonCount] = {
        0, 0, 76, 108, 140, 172, 204, 236, 268, 300, 332, 365, 398, 431, 463, 495};
    l.buttons[0] = At(6, 7, 32, 32);
    l.buttons[1] = At(h + 40, 7, 32, 32);
    for (int i = 2; i < ToolbarButtonCount; ++i)
        l.buttons[i] = At(i * h + b[i], 7, 30, 32);
    l.toolbarStrip = At(0, 0, W - 372, 44);

    l.testConditionGroup = At(W - 364, 8, 354, 4 * m + 170);
    l.fiberGroup = At(W - 364, 5 * m + 192, 354, 2 * m + 90);
    // Just above 583 pixels of height the group would reach two pixels into the event table.
    l.fileGroup = At(W - 364, 8 * m + 294, 354, std::min(2 * m + 91, H - 202 - (8 * m + 294)));
    l.eventList = At(2, H - 200, W - 4, e);
    l.fileListLabel = At(W - 362, 11 * m + 398, 100, 20);
    l.addButton = At(W - 168, 11 * m + 396, 70, 28);
    l.clearButton = At(W - 82, 11 * m + 396, 70, 28);
    l.fileList = At(W - 364, 11 * m + 430, 354, H - 11 * m - 640);
    l.fileListVisible = H - 10 * m - 583 > 100;

    l.plot = At(2, 47, W - 374, H - 256);
    l.plotVisible = W >= 900 && H >= 500;
    // Under the plot's column only: the panels may reach a little lower on the right.
    l.splitter = Rect{l.plot.left, l.plot.bottom, l.plot.right, l.eventList.top};

    // Panel rows and columns.
    const int rowWave = m / 2 + 34;
    const int rowRange = 3 * m / 2 + 70;
    const int rowPulse = 5 * m / 2 + 106;
    const int rowHelix = 7 * m / 2 + 142;
    const int rowCable = 11 * m / 2 + 218;
    const int rowFiber = 13 * m / 2 + 250;
    const int rowFileName = 17 * m / 2 + 320;
    const int rowFileDate = 19 * m / 2 + 352;
    const int leftLabel = W - 349;
    const int rightLabel = W - 159;
    l.wave = {At(leftLabel, rowWave, 70, 20), At(W - 284, rowWave, 70, 20)};
    l.mode = {At(rightLabel, rowWave, 70, 20), At(W - 109, rowWave, 90, 20)};
    l.range = {At(leftLabel, rowRange, 70, 20), At(W - 284, rowRange, 70, 20)};
    l.average = {At(rightLabel, rowRange, 100, 20), At(W - 64, rowRange, 52, 20)};
    l.pulse = {At(leftLabel, rowPulse, 70, 20), At(W - 284, rowPulse, 70, 20)};
    l.ior = {At(rightLabel, rowPulse, 70, 20), At(W - 104, rowPulse, 70, 20)};
    l.helix = {At(leftLabel, rowHelix, 70, 20), At(W - 284, rowHelix, 70, 20)};
    l.lengthUnit = {At(rightLabel, rowHelix, 70, 20), At(W - 79, rowHelix, 70, 20)};
    l.cableNo = {At(leftLabel, rowCable, 70, 20), At(W - 279, rowCable, 70, 20)};
    l.fiberType = {At(rightLabel, rowCable, 70, 20), At(W - 89, rowCable, 70, 20)};
    l.fiberNo = {At(leftLabel, rowFiber, 70, 20), At(W - 279, rowFiber, 70, 20)};
    l.operatorName = {At(rightLabel, rowFiber, 70, 20), At(W - 89, rowFiber, 70, 20)};
    l.fileName = {At(leftLabel, rowFileName, 70, 20), At(W - 279, rowFileName, 260, 20)};
    l.fileDate = {At(leftLabel, rowFileDate, 70, 20), At(W - 279, rowFileDate, 260, 20)};
    // Values take the room up to the next label or the group's edge (the unit's would end a
    // pixel outside it): fibre numbers such as "TXX-V.04711.L" are longer than 70 pixels.
    for (MainWindowLayout::Field* f : {&l.wave, &l.range, &l.pulse, &l.helix, &l.cableNo, &l.fiberNo})
        f->value.right = rightLabel - 5;
    for (MainWindowLayout::Field* f :
         {&l.mode, &l.average, &l.ior, &l.lengthUnit, &l.fiberType, &l.operatorName, &l.fileName, &l.fileDate})
        f->value.right = W - 10;
    // Labels end where their values begin: several rows would overlap them by 5 to 20 pixels.
    for (MainWindowLayout::Field* f : {&l.wave,
                                       &l.mode,
                                       &l.range,
                                       &l.average,
                                       &l.pulse,
                                       &l.ior,
                                       &l.helix,
                                       &l.lengthUnit,
                                       &l.cableNo,
                                       &l.fiberType,
                                       &l.fiberNo,
                                       &l.operatorName,
                                       &l.fileName,
                                       &l.fileDate})
        f->label.right = std::min(f->label.right, f->value.left);
    return l;
}

std::array<int, 7> EventListColumnWidths(int clientWidth)
{
    const int m = (clientWidth - 934) / 8;
    return {52, m + 100, m + 120, m + 178, m + 152, m + 152, m + 152};
}

}  // namespace otdr
