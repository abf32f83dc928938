#include "cli/CliTrace.h"

#include "sor/LoadTraceFile.h"
#include "view/FileList.h"

namespace otdr::cli {

const char* EventTypeName(std::uint16_t type)
{
    switch (type) {
    case NonReflective:
        return "non_reflective";
    case Gain:
        return "gain";
    case Reflective:
        return "reflective";
    case Splitter:
        return "splitter";
    case End:
        return "end";
    default:
        return "unknown";
    }
}

bool OpenTrace(const std::string& path, TraceFileState& files, WaveStore& store, MarkSamples& marks, MessageSink& sink)
{
    ResetWaveStore(store, marks);
    if (!LoadTraceFile(path, FolderOf(path), files, store, sink)) {
        sink.Show(OpeningDataFileFailedText);
        return false;
    }
    ApplyLoadedParams(files, store, marks);
    return true;
}

}  // namespace otdr::cli
