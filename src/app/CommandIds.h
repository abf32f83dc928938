#pragma once

namespace otdr {

/// Command numbers of the main window's toolbar buttons and menu items; the command table routes
/// each to its handler.
enum CommandId : int
{
    // Toolbar buttons.
    IdOpenFileButton = 1001,
    IdSaveFileButton = 1003,
    IdHorizontalExpandButton = 1004,
    IdHorizontalCompressButton = 1005,
    IdVerticalExpandButton = 1006,
    IdVerticalCompressButton = 1007,
    IdMoveLeftButton = 1008,
    IdMoveRightButton = 1009,
    IdMoveUpButton = 1010,
    IdMoveDownButton = 1011,
    IdInitButton = 1012,
    IdChangeCurveButton = 1038,
    IdChangeAbButton = 1039,
    IdAnalyseButton = 1040,
    IdAddEventButton = 1041,
    IdDeleteEventButton = 1042,
    IdChangeEventButton = 1043,

    // Menu items.
    IdOpenFile = 32781,
    IdSaveFile = 32782,
    IdExit = 32783,
    IdHorizontalCompress = 32784,
    IdHorizontalExpand = 32785,
    IdVerticalCompress = 32786,
    IdVerticalExpand = 32787,
    IdChangeWave = 32788,
    IdMoveLeft = 32789,
    IdMoveRight = 32790,
    IdMoveUp = 32793,
    IdMoveDown = 32795,
    IdAbout = 32797,
    IdPreview = 32810,
    IdPrint = 32812,
    IdBatPrint = 32814,
    IdAnalyse = 32819,
    IdAddEvent = 32820,
    IdDeleteEvent = 32821,
    IdChangeEvent = 32822,
    IdFiberInformation = 32824,
    IdThreshold = 32827,
    IdSorConversion = 32830,
    // Every loaded wave analysed in turn, the displayed one last.
    IdAnalyseAllWaves = 32831,
};

}  // namespace otdr
