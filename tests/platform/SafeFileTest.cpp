/*
 * Tests a file writer that leaves its target untouched until Commit. The order of calls is Open,
 * one or more Writes, then Commit; an object destroyed before Commit drops what was written. The
 * tests compare the target's content and count the folder's entries to detect leftover
 * temporaries.
 */
#include "platform/SafeFile.h"

#include "support/FailingFile.h"
#include "support/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace otdr {
namespace {

// The span only borrows the string's memory. A temporary made from a literal lives until the end
// of the full expression, which covers the Write call but not a span stored for later.
std::span<const std::uint8_t> Bytes(const std::string& s)
{
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::size_t FilesIn(const std::filesystem::path& dir)
{
    // The empty braces become a default-constructed directory_iterator, which is the end iterator.
    // Subfolders count as entries, but their contents do not.
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(SafeFile, CommitReplacesTheTarget)
{
    test::TempDir dir;
    const std::string target = dir.File("route-1550.sor");
    ASSERT_TRUE(test::WriteFileBytes(target, "old content"));
    {
        SafeFile file(target);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write(Bytes("new ")));
        ASSERT_TRUE(file.Write(Bytes("content")));
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(test::ReadFileBytes(target), "new content");
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST(SafeFile, AnUncommittedFileLeavesTheTargetAndNoTemporary)
{
    test::TempDir dir;
    const std::string target = dir.File("route.sor");
    ASSERT_TRUE(test::WriteFileBytes(target, "old content"));
    {
        SafeFile file(target);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write(Bytes("half")));
    }
    EXPECT_EQ(test::ReadFileBytes(target), "old content");
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

TEST(SafeFile, AFailedWriteIsNeverCommitted)
{
    test::TempDir dir;
    const std::string target = dir.File("route.sor");
    ASSERT_TRUE(test::WriteFileBytes(target, "old content"));
    SafeFile file(target);
    ASSERT_TRUE(file.Open());
    // The limit is three bytes: "abc" uses it up and "def" is refused.
    test::FailingFile failing(file, 3);
    EXPECT_TRUE(failing.Write(Bytes("abc")));
    EXPECT_FALSE(failing.Write(Bytes("def")));
    EXPECT_EQ(failing.Written(), 3u);
    // The failing writer stands for the disk; the caller gives up instead of committing.
    EXPECT_EQ(test::ReadFileBytes(target), "old content");
}

TEST(SafeFile, NoFolderNoFile)
{
    test::TempDir dir;
    SafeFile file(dir.File("missing/route.sor"));
    EXPECT_FALSE(file.Open());
    // After a failed Open, Write and Commit must report failure as well.
    EXPECT_FALSE(file.Write(Bytes("x")));
    EXPECT_FALSE(file.Commit());
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing/route.sor")));
}

TEST(SafeFile, CommitFailsWhenTheTargetCannotBeReplaced)
{
    test::TempDir dir;
    const std::string target = dir.File("a-folder");
    std::filesystem::create_directory(target);
    std::filesystem::create_directory(target + "/inside");  // rename over a non-empty folder fails
    SafeFile file(target);
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.Write(Bytes("data")));
    EXPECT_FALSE(file.Commit());
    EXPECT_TRUE(std::filesystem::is_directory(target + "/inside"));
    // The one entry is the folder "a-folder" itself. The failed Commit must already have removed
    // its temporary, as the SafeFile is still alive here.
    EXPECT_EQ(FilesIn(dir.Path()), 1u);
}

}  // namespace
}  // namespace otdr
