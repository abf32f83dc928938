#pragma once

#include "sor/CSorFileRW.h"
#include "store/TestHeader.h"
#include "store/WaveStore.h"

namespace otdr {

/// What the main window keeps next to the wave store about the files behind it: the SOR file
/// last read or written, the header that describes the last load, the kind of that load and
/// whether its SOR file is the program's own. Loading and saving read and write it together
/// with the store, so that the desktop program and the command-line tool run the same code.
struct TraceFileState
{
    CSorFileRW m_SorFile;               // wave 0's file after a SOR load; the last file saved
    TestHeader m_TestHeader;            // per-wave items of the last load
    FileKind m_nFileKind = DeviceFile;  // kind of the last load
    int m_bOwnSupplier = 0;             // IsOwnSupplier of m_SorFile
};

}  // namespace otdr
