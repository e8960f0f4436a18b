// The command line the program accepts, and the stored language numbers it understands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/cmdline.h>
#include <wx/language.h>

#include "app_language.h"
#include "bool_set_once.h"
#include "command_line.h"
#include "kv_app.h"

namespace Korvel
{
namespace
{

// One row: the arguments and what must come out of them. A refused line has expected values too,
// because the fields keep what was read before or despite the error.
struct CommandLineCase
{
    std::vector<std::wstring> args; // after the program's own path
    bool parsed;
    bool testMode;
    bool hasTitle;
    std::wstring title;
    std::wstring database;
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineCase>
{
};

TEST_P(CommandLineTest, SwitchOptionAndOneDatabase)
{
    const CommandLineCase& c = GetParam();
    // The parser expects the program's path first, as in argv, so it is put before the arguments
    // of the row.
    std::vector<std::wstring> args{L"/opt/korvel/korvel"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    wxCmdLineParser parser;
    const CommandLine line = ParseCommandLine(parser, args);
    EXPECT_EQ(line.mParsed, c.parsed);
    EXPECT_EQ(line.mTestMode, c.testMode);
    EXPECT_EQ(line.mHasWindowTitle, c.hasTitle);
    EXPECT_EQ(line.mWindowTitle, c.title);
    EXPECT_EQ(line.mDatabase, c.database);
}

// The accepted rows cover the short and long form of each name, a value given as the next argument
// or after "=", and a switch placed after the database. With two databases the first is kept:
// a.kvd, not b.kvd. A title option without its value leaves the title unset.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineTest,
    ::testing::Values(
        CommandLineCase{{}, true, false, false, L"", L""},
        CommandLineCase{{L"-t"}, true, true, false, L"", L""},
        CommandLineCase{{L"--test_mode"}, true, true, false, L"", L""},
        CommandLineCase{{L"-wt", L"Run 7"}, true, false, true, L"Run 7", L""},
        CommandLineCase{{L"--window_title=Über Fenster"}, true, false, true, L"Über Fenster", L""},
        CommandLineCase{
            {L"-t", L"-wt", L"T", L"/home/u/notes ü.kvd"}, true, true, true, L"T", L"/home/u/notes ü.kvd"},
        CommandLineCase{{L"notes.kvd", L"-t"}, true, true, false, L"", L"notes.kvd"},
        // More than one database, an unknown option, an option without its value: refused, and start-up
        // goes on with what the parser kept.
        CommandLineCase{{L"-t", L"a.kvd", L"b.kvd"}, false, true, false, L"", L"a.kvd"},
        CommandLineCase{{L"-t", L"--frobnicate"}, false, true, false, L"", L""},
        CommandLineCase{{L"-wt"}, false, false, false, L"", L""}));

// One row: the folder the program was started in, the path as typed, and the path expected from
// the two.
struct ResolveCase
{
    std::wstring folder;
    std::wstring path;
    std::wstring resolved;
};

class ResolveTest : public ::testing::TestWithParam<ResolveCase>
{
};

TEST_P(ResolveTest, RelativePathsNameFilesOfTheStartingFolder)
{
    EXPECT_EQ(ResolveAgainstFolder(GetParam().folder, GetParam().path), GetParam().resolved);
}

// Joining adds a slash only where the folder lacks one, and drops "." parts and doubled slashes:
// "/home/u" with "./R&D ü/./notes.kvd" gives "/home/u/R&D ü/notes.kvd". An absolute path ignores
// the folder, and an empty one stays empty, so that no database given does not turn into the
// folder itself.
INSTANTIATE_TEST_SUITE_P(
    Table, ResolveTest,
    ::testing::Values(ResolveCase{L"/home/u", L"notes.kvd", L"/home/u/notes.kvd"},
                      ResolveCase{L"/home/u/", L"notes.kvd", L"/home/u/notes.kvd"},
                      ResolveCase{L"/", L"notes.kvd", L"/notes.kvd"},
                      ResolveCase{L"/home/u", L"./R&D ü/./notes.kvd", L"/home/u/R&D ü/notes.kvd"},
                      ResolveCase{L"/home/u", L"sub//notes.kvd", L"/home/u/sub/notes.kvd"},
                      // ".." may climb out of a link: it is left to the file system.
                      ResolveCase{L"/home/u/link", L"../notes.kvd", L"/home/u/link/../notes.kvd"},
                      ResolveCase{L"/home/u", L"/data/notes.kvd", L"/data/notes.kvd"},
                      ResolveCase{L"/home/u", L"", L""},
                      // An unknown starting folder leaves the path as given.
                      ResolveCase{L"", L"notes.kvd", L"notes.kvd"},
                      ResolveCase{L"relative", L"notes.kvd", L"notes.kvd"}));

// The folder is the optional third argument of ParseCommandLine. The table above leaves it out,
// and there "notes.kvd" comes back unchanged.
TEST(CommandLineTest, TheDatabaseIsResolvedAgainstTheStartingFolder)
{
    wxCmdLineParser parser;
    const CommandLine line =
        ParseCommandLine(parser, {L"/opt/korvel/korvel", L"-t", L"notes.kvd"}, L"/home/u/Documents");
    EXPECT_TRUE(line.mParsed);
    EXPECT_EQ(line.mDatabase, L"/home/u/Documents/notes.kvd");
}

// The stored numbers are a format of their own: they are paired with the toolkit's constants by
// name, so settings keep their meaning whatever values the toolkit gives those constants.
TEST(AppLanguageTest, StoredNumbersMapToTheToolkitsLanguages)
{
    const std::vector<std::pair<long, int>> rows = {
        {0, wxLANGUAGE_DEFAULT},   {56, wxLANGUAGE_DUTCH},       {58, wxLANGUAGE_ENGLISH},
        {89, wxLANGUAGE_GERMAN},   {110, wxLANGUAGE_ITALIAN},    {145, wxLANGUAGE_NORWEGIAN_BOKMAL},
        {151, wxLANGUAGE_POLISH},  {152, wxLANGUAGE_PORTUGUESE}, {175, wxLANGUAGE_SLOVAK},
        {178, wxLANGUAGE_SPANISH}, {217, wxLANGUAGE_UKRAINIAN},
    };
    for (const auto& [stored, toolkit] : rows)
        EXPECT_EQ(ToolkitLanguage(stored), toolkit) << stored;
    // Only the stored number 58 maps to English, so this also ties the named constant to that row.
    EXPECT_EQ(ToolkitLanguage(kStoredLanguageEnglish), wxLANGUAGE_ENGLISH);
    // Numbers the language choice never stores mean the system's language.
    EXPECT_EQ(ToolkitLanguage(57), wxLANGUAGE_DEFAULT);
    // Numbers above the table and below zero take the same way out as 57, which lies between two
    // listed ones.
    EXPECT_EQ(ToolkitLanguage(100000), wxLANGUAGE_DEFAULT);
    EXPECT_EQ(ToolkitLanguage(-1), wxLANGUAGE_DEFAULT);
}

// An unset flag reads as false, just like one set to false, so only IsSet() tells them apart. Once
// true is set, the later false changes nothing.
TEST(BoolSetOnceTest, TheFirstValueStays)
{
    BoolSetOnce flag;
    EXPECT_FALSE(flag.IsSet());
    EXPECT_FALSE(flag);
    flag.Set(true);
    flag.Set(false); // a failed assertion in the log
    EXPECT_TRUE(flag.IsSet());
    EXPECT_TRUE(flag);
}

// Function and condition must match as a pair and to the last character: one trailing space is
// enough to fail, and so is the condition of one known assertion under the function of the other.
TEST(IgnoredAssertionTest, OnlyTheTwoKnownAssertionsMatchExactly)
{
    EXPECT_TRUE(IsIgnoredAssertion(L"wxMenuItem::OnDrawItem",
                                   L"nBmpWidth <= imgWidth && nBmpHeight <= (rcImg.bottom - rcImg.top)"));
    EXPECT_TRUE(IsIgnoredAssertion(L"wxMenuBase::SetInvokingWindow", L"!GetParent()"));
    EXPECT_FALSE(IsIgnoredAssertion(L"wxMenuBase::SetInvokingWindow", L"!GetParent() "));
    EXPECT_FALSE(IsIgnoredAssertion(L"wxMenuItem::OnDrawItem", L"!GetParent()"));
    EXPECT_FALSE(IsIgnoredAssertion(L"", L""));
}

// Eleven characters of date, a space and eight of time make 20. The length holds for every day,
// since __DATE__ pads a one-digit day with a space.
TEST(BuildTimeTest, DateAndTimeAsThePreprocessorGivesThem)
{
    const std::wstring text = GetBuildTimeString();
    // "Dec 19 2026 04:40:47"
    ASSERT_EQ(text.size(), 20u);
    EXPECT_EQ(text[3], L' ');
    EXPECT_EQ(text[11], L' ');
    EXPECT_EQ(text[14], L':');
    EXPECT_EQ(text[17], L':');
}

} // namespace
} // namespace Korvel
