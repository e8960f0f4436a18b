// Which files of the monitored folder are new, on a real temporary folder: handled names by their exact
// extension, what the listing leaves out, and the creation of a missing folder one level deep.
#include "monitored_folder_rules.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace Korvel
{
namespace
{

using Testing::TempDir;

// One row of the name table: a bare file name without a folder, and the answer expected for it.
// The pointer refers to a string literal, so it stays valid while the parameterised tests run.
struct NameCase
{
    const char* name;
    bool handled;
};

class HandledNameTest : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(HandledNameTest, OnlyTheExactExtensionsDoneAndFailedAreHandled)
{
    // The name is streamed into the failure message because the generated test names carry only an
    // index.
    EXPECT_EQ(IsHandledMonitoredFileName(GetParam().name), GetParam().handled) << GetParam().name;
}

// The rows pin down the rule: the last extension decides, case counts, and the dot is required. So
// "notes.txt.done" is handled, while "notes.done.txt" ends in .txt, "done" has no dot and
// "notes.txt.done " ends in a space, and these three are not.
INSTANTIATE_TEST_SUITE_P(
    Names, HandledNameTest,
    ::testing::Values(NameCase{"notes.txt.done", true}, NameCase{"notes.txt.failed", true},
                      NameCase{"notes.done", true}, NameCase{"notes.txt.DONE", false},
                      NameCase{"notes.txt.Failed", false}, NameCase{"notes.txt", false},
                      NameCase{"notes.done.txt", false}, NameCase{"done", false},
                      NameCase{"notes.txt.done.1", false}, NameCase{"notes.txtdone", false},
                      NameCase{"notes.txt.done ", false}, NameCase{"\u00e4.failed", true}));

void Write(const std::string& path)
{
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before any listing looks at it. It creates no folders, so the parent must exist
    // already.
    std::ofstream(path) << "content";
}

TEST(MonitoredFolderListing, OffersOnlyNewWritableFilesDirectlyInTheFolderByName)
{
    TempDir dir;
    Write(dir.File("b.txt"));
    Write(dir.File("a \u00e4.txt"));
    Write(dir.File("c.txt.DONE"));
    Write(dir.File("d.txt.done"));
    Write(dir.File("e.txt.failed"));
    Write(dir.File(".hidden"));
    Write(dir.File("readonly.txt"));
    ASSERT_EQ(chmod(dir.File("readonly.txt").c_str(), 0444), 0);
    ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0777), 0);
    Write(dir.File("sub/inner.txt"));
    // A folder with a file's name: it must be left out for being a folder, as its name alone would
    // pass.
    ASSERT_EQ(mkdir(dir.File("folder.txt").c_str(), 0777), 0);

    // The old entry must be gone afterwards: the listing replaces the vector's content and does
    // not append to it.
    std::vector<std::string> files{"stale"};
    ASSERT_TRUE(ListNewMonitoredFiles(dir.Path(), files));
    EXPECT_EQ(files, (std::vector<std::string>{dir.File("a \u00e4.txt"), dir.File("b.txt"),
                                               dir.File("c.txt.DONE")}));
    // A trailing separator in the setting gives the same paths.
    ASSERT_TRUE(ListNewMonitoredFiles(dir.Path() + "/", files));
    EXPECT_EQ(files.size(), 3u);
    EXPECT_EQ(files.front(), dir.File("a \u00e4.txt"));
}

// Links are handed over whatever they lead to (a file, a folder, nowhere), so that the import can name
// them; a hard link is a file like any other.
TEST(MonitoredFolderListing, OffersEverySymbolicLinkForTheImportToPassOver)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.File("watched").c_str(), 0700), 0);
    // The link targets lie beside the watched folder, so only the links themselves can appear in
    // the result.
    Write(dir.File("outside.txt"));
    ASSERT_EQ(mkdir(dir.File("outside").c_str(), 0700), 0);
    ASSERT_EQ(symlink(dir.File("outside.txt").c_str(), dir.File("watched/a-file").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("outside").c_str(), dir.File("watched/b-folder").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("nowhere").c_str(), dir.File("watched/c-broken").c_str()), 0);
    ASSERT_EQ(link(dir.File("outside.txt").c_str(), dir.File("watched/d-hard").c_str()), 0);
    // The name rule comes before the link rule: this link is left out for its .failed ending.
    ASSERT_EQ(symlink(dir.File("outside.txt").c_str(), dir.File("watched/e.txt.failed").c_str()), 0);
    std::vector<std::string> files;
    ASSERT_TRUE(ListNewMonitoredFiles(dir.File("watched"), files));
    EXPECT_EQ(files, (std::vector<std::string>{dir.File("watched/a-file"), dir.File("watched/b-folder"),
                                               dir.File("watched/c-broken"), dir.File("watched/d-hard")}));
}

TEST(MonitoredFolderListing, AFolderThatIsMissingOrAFileCannotBeListed)
{
    TempDir dir;
    Write(dir.File("plain"));
    std::vector<std::string> files;
    EXPECT_FALSE(ListNewMonitoredFiles(dir.File("missing"), files));
    EXPECT_FALSE(ListNewMonitoredFiles(dir.File("plain"), files));
    EXPECT_TRUE(files.empty());
}

TEST(MonitoredFolderCreation, CreatesOneLevelAndAcceptsWhatExists)
{
    TempDir dir;
    Write(dir.File("plain"));
    EXPECT_TRUE(EnsureMonitoredFolder(dir.File("new")));
    struct stat info;
    ASSERT_EQ(stat(dir.File("new").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_TRUE(EnsureMonitoredFolder(dir.File("new")));
    // True means only that something exists at the path, not that it is a folder; listing such a
    // path then fails, as the test above shows.
    EXPECT_TRUE(EnsureMonitoredFolder(dir.File("plain")));
    EXPECT_FALSE(EnsureMonitoredFolder(dir.File("missing/new")));
    // The refused call must not leave the missing parent behind.
    EXPECT_NE(stat(dir.File("missing").c_str(), &info), 0);
    EXPECT_FALSE(EnsureMonitoredFolder(""));
}

} // namespace
} // namespace Korvel
