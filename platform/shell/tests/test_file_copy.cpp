// A copy appears under the target name whole or not at all: cancelling or failing leaves what was there, and
// no temporary file stays behind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include "file_copy.h"
#include "temp_dir.h"
#include "utf.h"

using namespace Korvel::Shell;

namespace
{

// Runs CopyFileTo on real files in a temporary folder and judges it by what is on disk afterwards.
// A test writes its source with Write, copies through the wide paths from W, then checks the
// content with Read and, in most tests, the folder listing from Names. That listing is what
// exposes a stray temporary file or an unwanted target. GoogleTest builds a new fixture for each
// test, so mDir and its listing are not shared between them.
class FileCopy : public ::testing::Test
{
protected:
    static void Write(const std::string& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
    }
    // A file that cannot be opened reads as an empty string, so Read alone cannot tell a missing
    // file from an empty one; Names can.
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Lists hidden names and folders too, so a leftover temporary file breaks the comparison.
    // Sorted because directory_iterator gives no fixed order.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mDir.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::wstring W(const std::string& name) const { return mDir.WFile(name); }

    Korvel::Testing::TempDir mDir;
};

} // namespace

TEST_F(FileCopy, CopiesContentModeAndTimeWithProgressToTheEnd)
{
    const std::string content(2500, 'k');
    Write(mDir.File("Zoë.kvd"), content);
    // chmod is not subject to the umask, so the source has exactly this mode.
    chmod(mDir.File("Zoë.kvd").c_str(), 0640);
    // Access and modification time are both set far in the past, so a copy that merely got the
    // current time would fail the check below.
    struct timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
    utimensat(AT_FDCWD, mDir.File("Zoë.kvd").c_str(), times, 0);

    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    CopyOptions options;
    options.blockSize = 1000;
    options.progress = [&calls](std::uint64_t done, std::uint64_t total)
    {
        calls.emplace_back(done, total);
        return true;
    };
    const CopyOutcome outcome = CopyFileTo(W("Zoë.kvd"), W("copy of Zoë.kvd"), options);
    ASSERT_TRUE(outcome.Ok()) << outcome.error;
    EXPECT_EQ(Read(mDir.File("copy of Zoë.kvd")), content);
    struct stat st;
    ASSERT_EQ(stat(mDir.File("copy of Zoë.kvd").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1600000000);
    // One call comes before the first byte, then one after each block: 2500 bytes in blocks of
    // 1000 end at 1000, 2000 and, with a short last block of 500, at 2500. The end is reported
    // once.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> expected = {
        {0, 2500}, {1000, 2500}, {2000, 2500}, {2500, 2500}};
    EXPECT_EQ(calls, expected);
    // Names sorts by byte value, so the capital Z comes before the small c.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Zoë.kvd", "copy of Zoë.kvd"}));
}

TEST_F(FileCopy, CancelLeavesTheOldTargetAndNoTemporaryFile)
{
    Write(mDir.File("new.kvd"), std::string(5000, 'n'));
    Write(mDir.File("old.kvd"), "old content");
    CopyOptions options;
    options.blockSize = 1000;
    int calls = 0;
    // Returns true, true, then false: the third report asks for the cancel, well before the five
    // blocks of the source are through.
    options.progress = [&calls](std::uint64_t done, std::uint64_t) { return ++calls < 3; };
    const CopyOutcome outcome = CopyFileTo(W("new.kvd"), W("old.kvd"), options);
    EXPECT_EQ(outcome.result, CopyResult::Cancelled);
    // Exactly three calls: once the callback has refused, it is not called again.
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(Read(mDir.File("old.kvd")), "old content");
    EXPECT_EQ(Names(), (std::vector<std::string>{"new.kvd", "old.kvd"}));
}

TEST_F(FileCopy, OverwritesOnlyWhenAsked)
{
    Write(mDir.File("a"), "new");
    Write(mDir.File("b"), "old");
    CopyOptions keep;
    // With overwrite off, an existing target is refused and keeps its content, while a free name
    // such as c is still copied to.
    keep.overwrite = false;
    EXPECT_EQ(CopyFileTo(W("a"), W("b"), keep).result, CopyResult::TargetExists);
    EXPECT_EQ(Read(mDir.File("b")), "old");
    EXPECT_TRUE(CopyFileTo(W("a"), W("c"), keep).Ok());
    EXPECT_EQ(Read(mDir.File("c")), "new");
    // No options given: the defaults replace an existing target.
    EXPECT_TRUE(CopyFileTo(W("a"), W("b")).Ok());
    EXPECT_EQ(Read(mDir.File("b")), "new");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(FileCopy, BadSourcesAndTargetsChangeNothing)
{
    Write(mDir.File("a"), "content");
    std::filesystem::create_directory(mDir.File("folder"));
    EXPECT_EQ(CopyFileTo(W("missing"), W("b")).result, CopyResult::SourceMissing);
    // A folder as source gives the same result as a source that does not exist, and so does an
    // empty path.
    EXPECT_EQ(CopyFileTo(W("folder"), W("b")).result, CopyResult::SourceMissing);
    EXPECT_EQ(CopyFileTo(L"", W("b")).result, CopyResult::SourceMissing);
    // Copying a file onto itself would empty it.
    const CopyOutcome self = CopyFileTo(W("a"), W("a"));
    EXPECT_EQ(self.result, CopyResult::Failed);
    EXPECT_EQ(self.error, EINVAL);
    // A target that is a folder is an error; the copy is not put inside it, which the is_empty
    // check at the end confirms.
    EXPECT_EQ(CopyFileTo(W("a"), W("folder")).result, CopyResult::Failed);
    // The target's parent folder is not created on the way; the listing below would show it.
    EXPECT_EQ(CopyFileTo(W("a"), W("no such folder/a")).result, CopyResult::Failed);
    EXPECT_EQ(Read(mDir.File("a")), "content");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "folder"}));
    EXPECT_TRUE(std::filesystem::is_empty(mDir.File("folder")));
}

TEST_F(FileCopy, TargetWithTheLongestNameIsCopied)
{
    // 255 bytes is the usual limit for one file name on Linux. A temporary name formed by adding
    // to the target's name would exceed it and fail.
    const std::string name(255, 'n');
    Write(mDir.File("a"), "content");
    ASSERT_TRUE(CopyFileTo(W("a"), W(name)).Ok());
    EXPECT_EQ(Read(mDir.File(name)), "content");
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", name}));
}

TEST_F(FileCopy, EmptyFileIsCopied)
{
    Write(mDir.File("empty"), "");
    std::vector<std::uint64_t> totals;
    CopyOptions options;
    options.progress = [&totals](std::uint64_t done, std::uint64_t total)
    {
        totals.push_back(total);
        return true;
    };
    ASSERT_TRUE(CopyFileTo(W("empty"), W("copy"), options).Ok());
    EXPECT_EQ(Read(mDir.File("copy")), "");
    // An empty source still gets exactly one report, with a total of 0, so a callback that divides
    // by the total must allow for zero.
    EXPECT_EQ(totals, std::vector<std::uint64_t>{0});
}
