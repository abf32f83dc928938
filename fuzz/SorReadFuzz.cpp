// Fuzz entry of the SOR reader. Whatever the bytes, reading stays inside them; what the reader
// takes (of SR-4731 issue 1 or 2), the writer writes as issue 2 so that the reader takes it again
// and writes the same bytes. The
// loader and the saver's preparation then run on the same bytes as a file, as opening and saving
// it in the program would. libFuzzer calls it; the replay test runs it over the kept inputs.

#include "platform/MessageSink.h"
#include "sor/CSorFileRW.h"
#include "sor/LoadTraceFile.h"
#include "sor/SaveWaves.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// One file per process, named so that the loader takes it as a SOR file; removed at exit.
class FuzzFile
{
public:
    FuzzFile()
    {
        m_strPath = "/tmp/velkrin-sor-fuzz-XXXXXX.sor";
        const int fd = ::mkstemps(m_strPath.data(), 4);
        if (fd < 0)
            std::abort();
        ::close(fd);
    }

    ~FuzzFile() { ::unlink(m_strPath.c_str()); }

    FuzzFile(const FuzzFile&) = delete;
    FuzzFile& operator=(const FuzzFile&) = delete;

    const std::string& Path() const { return m_strPath; }

private:
    std::string m_strPath;
};

const std::string& FuzzFilePath()
{
    static const FuzzFile file;
    return file.Path();
}

void Check(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "SorReadFuzz: %s\n", what);
        std::abort();
    }
}

void ReadWriteRead(std::span<const std::uint8_t> bytes)
{
    auto sor = std::make_unique<otdr::CSorFileRW>();
    if (sor->ReadBuffer(bytes) != 0) {
        Check(!sor->ReadError().empty(), "a refused file without a reason");
        return;
    }
    Check(sor->m_nSorIssue == otdr::CSorFileRW::SorIssueOf(bytes), "a file is read as another SR-4731 issue");
    const std::vector<std::uint8_t> written = sor->WriteBuffer();
    // Whatever issue was read, issue 2 is written.
    Check(otdr::CSorFileRW::SorIssueOf(written) == 2, "a written file is not of issue 2");
    auto again = std::make_unique<otdr::CSorFileRW>();
    Check(again->ReadBuffer(written) == 0, "a written file is not read again");
    Check(again->m_nSorIssue == 2, "a written file is not read as issue 2");
    Check(again->WriteBuffer() == written, "a file read and written again changes");
    Check(again->m_Cksum.m_nValue == again->m_Cksum.m_nComputed, "the written checksum is wrong");
}

void LoadAndPrepareSave(std::span<const std::uint8_t> bytes)
{
    const std::string& path = FuzzFilePath();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    if (!written)
        std::abort();

    auto store = std::make_unique<otdr::WaveStore>();
    auto files = std::make_unique<otdr::TraceFileState>();
    otdr::MarkSamples marks{};
    otdr::ResetWaveStore(*store, marks);
    otdr::NullMessageSink sink;
    const otdr::LoadResult loaded = otdr::LoadTraceFile(path, "/tmp/", *files, *store, sink);
    if (!loaded) {
        Check(!loaded.m_strReason.empty(), "a refused load without a reason");
        return;
    }
    otdr::ApplyLoadedParams(*files, *store, marks);
    for (int i = 0; i < store->m_nEventCount[0]; ++i)
        Check(store->m_nEventIndex[0][i] < otdr::TraceLength, "an event lies outside the trace");
    Check(marks[0] < otdr::TraceLength && marks[1] < otdr::TraceLength, "a mark lies outside the trace");

    files->m_SorFile.FreeBlocks();
    files->m_SorFile.SetDefaults();
    files->m_SorFile.SetDataPoints(store->m_pSamples[0]);
    otdr::PrepareSorForSave(0,
                            files->m_TestHeader.m_nWavelengthIndex[0],
                            static_cast<std::uint32_t>(store->m_tTestTime[0]),
                            *files,
                            *store,
                            marks);
    const std::vector<std::uint8_t> saved = files->m_SorFile.WriteBuffer();
    auto again = std::make_unique<otdr::CSorFileRW>();
    Check(again->ReadBuffer(saved) == 0, "a saved wave is not read again");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    ReadWriteRead(bytes);
    LoadAndPrepareSave(bytes);
    return 0;
}
