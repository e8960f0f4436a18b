// The rules of the files importer, the import report and the branch exporters, as logic: which paths the
// ignore patterns leave out and how the pattern setting is stored, the names after a monitored-folder
// import, the report's kinds of advice, export folder names and the protection answers.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <set>

#include <gtest/gtest.h>

#include "files_exporter_rules.h"
#include "files_importer_rules.h"
#include "kvdb_exporter_rules.h"
#include "report_dialog_rules.h"
#include "standard_types.h"
#include "temp_dir.h"
#include "utf.h"

using namespace Korvel;

namespace
{

// One row of the table: the patterns as a user would type them, one path, and whether that path is
// left out. The name becomes part of the test's name, so it must be unique and hold nothing but
// letters, digits and underscores.
struct IgnoreCase
{
    const char* name;
    std::wstring patterns;
    std::wstring path;
    bool ignored;
};

class IgnorePatterns : public ::testing::TestWithParam<IgnoreCase>
{
};

TEST_P(IgnorePatterns, LeaveOutWhatTheyName)
{
    const IgnoreCase& c = GetParam();
    EXPECT_EQ(IsIgnoredByPatterns(SplitPatterns(c.patterns, false), c.path), c.ignored);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, IgnorePatterns,
    ::testing::Values(
        IgnoreCase{"ExtensionAnywhere", kDefaultIgnorePatterns, L"/home/u/notes/old.bak", true},
        IgnoreCase{"ExtensionInCapitals", kDefaultIgnorePatterns, L"/home/u/OLD.TMP", true},
        IgnoreCase{"NameExactly", kDefaultIgnorePatterns, L"/home/u/project/.git", true},
        IgnoreCase{"NameOnlyAsAWhole", kDefaultIgnorePatterns, L"/home/u/project/.github", false},
        IgnoreCase{"OrdinaryFile", kDefaultIgnorePatterns, L"/home/u/notes/a.txt", false},
        // The wildcard runs over the whole path, so a trailing "*" only takes paths that start so.
        IgnoreCase{"WordAndStarIsAPathPrefix", L"draft*", L"/home/u/draft1.txt", false},
        IgnoreCase{"StarWordStar", L"*draft*", L"/home/u/draft1.txt", true},
        IgnoreCase{"QuestionMarkIsOneCharacter", L"*/a?.txt", L"/x/ab.txt", true},
        IgnoreCase{"QuestionMarkNeedsACharacter", L"*/a?.txt", L"/x/a.txt", false},
        IgnoreCase{"NonBmpName", L"🎵*", L"🎵 song", true}, IgnoreCase{"NoPatterns", L"", L"/x/a.bak", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IgnoreSetting, IsStoredSortedWithoutRepeatsEachAfterABlank)
{
    // Three patterns are typed and two are distinct. Runs of blanks and line breaks both separate
    // patterns, and the stored text begins with a blank because one goes before each pattern. Text
    // made of separators alone gives an empty setting, not a single blank.
    EXPECT_EQ(IgnoreSettingText(L"*.tmp  *.bak\n*.tmp"), L" *.bak *.tmp");
    EXPECT_EQ(IgnoreSettingText(L" \n "), L"");
    // Case-sensitive order: capitals first.
    EXPECT_EQ(IgnoreSettingText(L"b a B"), L" B a b");
}

TEST(IgnoreSetting, EndsAfterThePatternThatPassesTheLimit)
{
    // The numbers 1000 to 1099 keep each pattern at 11 characters and make all of them distinct,
    // so none is dropped as a repeat. The 1200 characters typed have to exceed the limit for this
    // test to mean anything.
    std::wstring typed;
    for (int i = 0; i < 100; ++i)
        typed += L"pattern" + std::to_wstring(1000 + i) + L" "; // 12 characters with the blank each
    const std::wstring stored = IgnoreSettingText(typed);
    EXPECT_GT(stored.size(), kIgnoreTextLimit);
    // The pattern that crosses the limit is kept whole, so the text can run over by at most one
    // pattern and its blank, 12 characters.
    EXPECT_LE(stored.size(), kIgnoreTextLimit + 12);
    // Cut after a whole pattern, never inside one.
    EXPECT_EQ(stored.substr(stored.size() - 11, 7), L"pattern");
}

TEST(MarkedNames, CountBeforeTheMark)
{
    // A count of 0 is left out of the name; from 1 on it stands between the full file name and the
    // mark, and the original extension is kept.
    EXPECT_EQ(MarkedFileName(L"/in/x.txt", L"done", 0), L"/in/x.txt.done");
    EXPECT_EQ(MarkedFileName(L"/in/x.txt", L"failed", 1), L"/in/x.txt.1.failed");
    EXPECT_EQ(MarkedFileName(L"/in/x.txt", L"failed", 2), L"/in/x.txt.2.failed");
}

TEST(LastComponent, IsTheNameWithItsExtension)
{
    // The name is what follows the last slash: the whole text when there is no slash, and empty
    // when the path ends in one.
    EXPECT_EQ(LastPathComponent(L"/a/b/c.tar.gz"), L"c.tar.gz");
    EXPECT_EQ(LastPathComponent(L"c"), L"c");
    EXPECT_EQ(LastPathComponent(L"/a/b/"), L"");
}

// One row: the files that went in without full text, the kinds of advice expected from them in
// order, and the panel expected from those kinds.
struct ModesCase
{
    const char* name;
    std::vector<std::wstring> files;
    std::vector<int> modes;
    AdvicePanel panel;
};

class ReportModes : public ::testing::TestWithParam<ModesCase>
{
};

TEST_P(ReportModes, FollowTheExtensionsOfFilesWithoutFullText)
{
    const ModesCase& c = GetParam();
    // The panel is chosen from the modes just collected, not from the files, so a wrong mode can
    // fail both checks.
    const std::vector<int> modes = CollectPromptModes(c.files);
    EXPECT_EQ(modes, c.modes);
    EXPECT_EQ(ChooseAdvicePanel(modes), c.panel);
}

// For "a.PDF", "b.docx", "c.jpg" and "d.pdf" the modes are 2, 3, nothing and 2: case is ignored,
// order and repeats are kept, and the picture adds no mode. Mode 1 appears when no file has a kind
// of its own, and then once, however many files there are.
INSTANTIATE_TEST_SUITE_P(
    Files, ReportModes,
    ::testing::Values(ModesCase{"OnlyFailedFiles", {}, {}, AdvicePanel::None},
                      ModesCase{"PlainFiles", {L"photo.jpg", L"archive.zip"}, {1}, AdvicePanel::Generic},
                      ModesCase{"NoDotIsTheWholeName", {L"PDF"}, {2}, AdvicePanel::Downloads},
                      ModesCase{"PdfAndOffice",
                                {L"a.PDF", L"b.docx", L"c.jpg", L"d.pdf"},
                                {2, 3, 2},
                                AdvicePanel::Downloads},
                      ModesCase{"OpenDocument", {L"letter.odt"}, {3}, AdvicePanel::Downloads}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ReportShown, WithAFailureOrOneKindOfAdviceLeftOn)
{
    std::vector<int> asked;
    const std::set<int> off = {2};
    // Answers true for a kind that is turned off and logs each question, so the test can check
    // which modes were asked as well as the result.
    const auto turnedOff = [&](int mode)
    {
        asked.push_back(mode);
        return off.count(mode) != 0;
    };
    EXPECT_TRUE(ShouldShowReport(true, {}, turnedOff));
    EXPECT_FALSE(ShouldShowReport(false, {2, 2}, turnedOff));
    // Mode 2 is off but 3 is not, and one kind left on is enough to show the report.
    EXPECT_TRUE(ShouldShowReport(false, {2, 3}, turnedOff));
    // Every mode is asked, repeats too.
    EXPECT_EQ(asked, (std::vector<int>{2, 2, 2, 3}));
}

TEST(ReportKeys, AreFormedWithTheImportersTypeId)
{
    const std::wstring prefix = std::wstring(L"Plugins/") + kTypeImportFiles + L"/";
    EXPECT_EQ(PromptModeKey(1), prefix + L"DontShowReport");
    EXPECT_EQ(PromptModeKey(2), prefix + L"DontShowReportPdf");
    EXPECT_EQ(PromptModeKey(3), prefix + L"DontShowReportOffice");
    EXPECT_EQ(PromptModeKey(4), prefix + L"DontShowReportOffice64");
    // Modes other than 1 to 4 are not refused: 0 and 17 both fall back to the same default key.
    EXPECT_EQ(PromptModeKey(0), prefix + L"DontShowReportDefault");
    EXPECT_EQ(PromptModeKey(17), prefix + L"DontShowReportDefault");
}

struct FolderNameCase
{
    const char* name;
    std::wstring title;
    std::wstring folder;
};

class ExportFolderNames : public ::testing::TestWithParam<FolderNameCase>
{
};

TEST_P(ExportFolderNames, StayInsideTheirFolder)
{
    EXPECT_EQ(ExportFolderName(GetParam().title), GetParam().folder);
}

// The order of the steps shows in TrimmedAfterTheCut: 34 letters, a blank and "y" are 36
// characters, the cut to 35 leaves the blank at the end, and trimming then gives 34. Names of dots
// alone become underscores, since "." and ".." would point at the folder itself or its parent. A
// blank or empty title gives "_", so the result is never empty.
INSTANTIATE_TEST_SUITE_P(
    Titles, ExportFolderNames,
    ::testing::Values(FolderNameCase{"Plain", L"Projects", L"Projects"},
                      FolderNameCase{"Forbidden", L"a:b?c/d", L"a_b_c_d"},
                      FolderNameCase{"CutTo35", std::wstring(50, L'x'), std::wstring(35, L'x')},
                      FolderNameCase{"TrimmedAfterTheCut", std::wstring(34, L'x') + L" y",
                                     std::wstring(34, L'x')},
                      FolderNameCase{"TwoDots", L"..", L"__"},
                      FolderNameCase{"OneDotWithBlanks", L"  .  ", L"_"},
                      FolderNameCase{"Blank", L"   ", L"_"}, FolderNameCase{"Empty", L"", L"_"},
                      FolderNameCase{"NonBmp", L" 🎵 ", L"🎵"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExportFolders, TakeTheFirstFreeCounterAndKeepTheBaseAsGiven)
{
    // The plain name and the one with counter 2 are both taken, so the counter starts at 2 and the
    // first free name carries 3. The blank at the end of the base is part of the folder's name and
    // must survive into the path.
    std::set<std::wstring> taken = {L"/out /Projects", L"/out /2_Projects"};
    std::wstring path;
    ASSERT_TRUE(ChooseExportFolder(
        L"/out ", L"Projects", [&](const std::wstring& p) { return taken.count(p) != 0; }, path));
    EXPECT_EQ(path, L"/out /3_Projects");
    // Now the plain name and the counters 2 to 100 are all taken. The search has to give up and
    // return false instead of counting on.
    for (int i = 3; i <= 100; ++i)
        taken.insert(L"/out /" + std::to_wstring(i) + L"_Projects");
    EXPECT_FALSE(ChooseExportFolder(
        L"/out ", L"Projects", [&](const std::wstring& p) { return taken.count(p) != 0; }, path));
}

TEST(ExportOutcome, KeepsTheFirstFailure)
{
    CExportOutcome outcome;
    // A success leaves the outcome free of error. Of the two failures that follow, the second must
    // not replace the first.
    outcome.Note(Result(RESULT_OK));
    EXPECT_FALSE(IsError(outcome.Get()));
    outcome.Note(Result(ERR_ITEM_VERSION));
    outcome.Note(Result(ERR_FILE_WRITE));
    EXPECT_EQ(outcome.Get().mResult, ERR_ITEM_VERSION);
}

TEST(ExportPassword, IsCheckedOnlyWhenProtecting)
{
    // Without protection the two texts may even differ. With it, two empty texts agree with each
    // other but are still refused, and as Empty, not as Mismatch.
    EXPECT_EQ(CheckExportPassword(false, L"", L"x"), ExportPasswordProblem::None);
    EXPECT_EQ(CheckExportPassword(true, L"", L""), ExportPasswordProblem::Empty);
    EXPECT_EQ(CheckExportPassword(true, L"a", L"b"), ExportPasswordProblem::Mismatch);
    EXPECT_EQ(CheckExportPassword(true, L"s3cret 🎵", L"s3cret 🎵"), ExportPasswordProblem::None);
}

TEST(DatabaseInUse, IsTheHeldLockFile)
{
    Testing::TempDir dir;
    const std::wstring database = dir.WFile("notes.kvd");
    EXPECT_FALSE(IsDatabaseInUse(database));
    // Opening creates the lock file without locking it, which sets up the difference between a
    // file that exists and one that is held.
    const int holder = ::open(dir.File("notes.kvd.lock").c_str(), O_CREAT | O_RDWR, 0644);
    ASSERT_GE(holder, 0);
    // A lock file left by a program that ended is no holder.
    EXPECT_FALSE(IsDatabaseInUse(database));
    // An flock lock belongs to this one opening of the file, so another opening conflicts with it
    // even inside the same process. LOCK_NB makes a lock held elsewhere fail the test at once
    // instead of blocking it.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(IsDatabaseInUse(database));
    ::close(holder);
    // Closing the last descriptor gives up the lock while the file stays on disk, so the answer
    // must turn back to false.
    EXPECT_FALSE(IsDatabaseInUse(database));
}

} // namespace
