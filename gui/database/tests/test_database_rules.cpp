// The rules of opening databases without windows: the title, path comparison, the read-only decision (also
// as a user without root rights, for whom a read-only file really is one), stop words, the lock check,
// and the password command's refusals with a host that records what it was asked.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "child_process.h"
#include "database_rules.h"
#include "storix/db_backend.h"
#include "protection_command.h"
#include "temp_dir.h"

namespace Korvel
{
namespace
{

using Testing::TempDir;

struct TitleCase
{
    std::wstring path;
    bool readOnly;
    std::wstring title;
};

class WindowTitleTest : public ::testing::TestWithParam<TitleCase>
{
};

TEST_P(WindowTitleTest, NameWithoutFolderAndExtension)
{
    const TitleCase& c = GetParam();
    EXPECT_EQ(DatabaseWindowTitle(c.path, c.readOnly, L"(read-only)", L"Calvanet Max"), c.title);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, WindowTitleTest,
    ::testing::Values(TitleCase{L"/home/u/Notes.kvd", false, L"Notes - Calvanet Max"},
                      // two blanks stand before the dash
                      TitleCase{L"/home/u/Notes.kvd", true, L"Notes (read-only)  - Calvanet Max"},
                      TitleCase{L"/home/u/my.old.notes.kvd", false, L"my.old.notes - Calvanet Max"},
                      TitleCase{L"/home/u.d/notes", false, L"notes - Calvanet Max"},
                      TitleCase{L"/home/u/.kvd", false, L".kvd - Calvanet Max"}));

TEST(SameDatabasePathTest, ComparesResolvedPathsCaseSensitively)
{
    TempDir dir;
    const std::string file = dir.File("Notes.kvd");
    std::ofstream(file) << "x";
    ASSERT_EQ(symlink(file.c_str(), dir.File("link.kvd").c_str()), 0);
    ASSERT_EQ(mkdir(dir.File("sub").c_str(), 0700), 0);

    const std::wstring notes = dir.WFile("Notes.kvd");
    EXPECT_TRUE(SameDatabasePath(notes, notes));
    EXPECT_TRUE(SameDatabasePath(notes, dir.WFile("link.kvd")));
    EXPECT_TRUE(SameDatabasePath(notes, dir.WFile("sub/../Notes.kvd")));
    EXPECT_TRUE(SameDatabasePath(notes, dir.WFile("./Notes.kvd")));
    EXPECT_FALSE(SameDatabasePath(notes, dir.WFile("notes.kvd")));
    EXPECT_FALSE(SameDatabasePath(notes, dir.WFile("sub/Notes.kvd")));
    // a file not made yet compares by its resolved folder and its name
    EXPECT_TRUE(SameDatabasePath(dir.WFile("sub/../new.kvd"), dir.WFile("new.kvd")));
}

TEST(ShippedHelpTest, OnlyTheHelpInTheProgramsFolderInAnySpelling)
{
    TempDir dir;
    ASSERT_EQ(mkdir(dir.File("program").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(dir.File("mine").c_str(), 0700), 0);
    std::ofstream(dir.File("program/help.kvd")) << "x";
    ASSERT_EQ(symlink(dir.File("program/help.kvd").c_str(), dir.File("mine/link.kvd").c_str()), 0);
    const std::wstring program = dir.WFile("program");

    EXPECT_TRUE(IsShippedHelpDatabase(dir.WFile("program/help.kvd"), program));
    EXPECT_TRUE(IsShippedHelpDatabase(dir.WFile("mine/../program/help.kvd"), program));
    EXPECT_TRUE(IsShippedHelpDatabase(dir.WFile("mine/link.kvd"), program));
    EXPECT_FALSE(IsShippedHelpDatabase(dir.WFile("mine/help.kvd"), program)) << "the user's own";
    EXPECT_FALSE(IsShippedHelpDatabase(dir.WFile("program/Help.kvd"), program));
    EXPECT_FALSE(IsShippedHelpDatabase(L"", program));
    EXPECT_FALSE(IsShippedHelpDatabase(dir.WFile("program/help.kvd"), L""));
    // The first run names it relative to the working folder, which is the program's.
    const std::string cwd = std::filesystem::current_path().string();
    ASSERT_EQ(chdir(dir.File("program").c_str()), 0);
    EXPECT_TRUE(IsShippedHelpDatabase(L"help.kvd", program));
    ASSERT_EQ(chdir(cwd.c_str()), 0);
}

struct ReadOnlyCase
{
    bool exists;
    bool writable;
    long setting;
    std::wstring path;
    ReadOnlyHandling handling;
};

class ReadOnlyDecisionTest : public ::testing::TestWithParam<ReadOnlyCase>
{
};

TEST_P(ReadOnlyDecisionTest, AsksOnlyForAnUnwritableFileWhenTheSettingSaysSo)
{
    const ReadOnlyCase& c = GetParam();
    EXPECT_EQ(DecideReadOnly(c.exists, c.writable, c.setting, c.path), c.handling);
}

INSTANTIATE_TEST_SUITE_P(
    Decisions, ReadOnlyDecisionTest,
    ::testing::Values(ReadOnlyCase{true, true, 1, L"/d/a.kvd", ReadOnlyHandling::OPEN},
                      ReadOnlyCase{false, false, 1, L"/d/a.kvd", ReadOnlyHandling::OPEN},
                      ReadOnlyCase{true, false, 1, L"/d/a.kvd", ReadOnlyHandling::ASK},
                      ReadOnlyCase{true, false, 0, L"/d/a.kvd", ReadOnlyHandling::OPEN_READ_ONLY},
                      ReadOnlyCase{true, false, 2, L"/d/a.kvd", ReadOnlyHandling::OPEN_READ_ONLY},
                      ReadOnlyCase{true, false, 1, L"/d/help.kvd", ReadOnlyHandling::OPEN_READ_ONLY},
                      ReadOnlyCase{true, false, 1, L"/d/HeLp.KVD", ReadOnlyHandling::OPEN_READ_ONLY},
                      ReadOnlyCase{true, false, 1, L"/help.kvd/a.kvd", ReadOnlyHandling::ASK}));

// A database made by the back end and closed again, in a folder that every user may enter.
std::wstring MakeDatabase(const TempDir& dir, const std::string& name)
{
    chmod(dir.Path().c_str(), 0755);
    CDbBackend db;
    const std::wstring path = dir.WFile(name);
    EXPECT_EQ(db.OpenDatabase(path, L"").mResult, RESULT_OK);
    Item item;
    item.KeyText_() = L"first";
    EXPECT_EQ(db.AddItem(item).mResult, RESULT_OK);
    db.CloseDatabase();
    return path;
}

TEST(ReadOnlyFileTest, AnUnwritableFileOpensReadOnlyForAUserWithoutRootRights)
{
    TempDir dir;
    const std::wstring path = MakeDatabase(dir, "shared.kvd");
    const std::wstring help = MakeDatabase(dir, "Help.kvd");
    ASSERT_EQ(chmod(dir.File("shared.kvd").c_str(), 0444), 0);
    ASSERT_EQ(chmod(dir.File("Help.kvd").c_str(), 0444), 0);

    const int code = Testing::RunInChild(
        [&]
        {
            if (FileIsWritable(path) || !FileExists(path))
                return 1;
            if (DecideReadOnly(true, FileIsWritable(path), 1, path) != ReadOnlyHandling::ASK)
                return 2;
            if (DecideReadOnly(true, FileIsWritable(help), 1, help) != ReadOnlyHandling::OPEN_READ_ONLY)
                return 3;
            CDbBackend db;
            if (IsError(db.OpenDatabase(path, L"")) || !db.IsDatabaseReadOnly())
                return 4;
            Item item;
            item.KeyText_() = L"second";
            if (Succeeded(db.AddItem(item)))
                return 5;
            if (DatabaseWindowTitle(db.GetDbPath(), db.IsDatabaseReadOnly(), L"(read-only)",
                                    L"Calvanet Max") != L"shared (read-only)  - Calvanet Max")
                return 6;
            return 0;
        },
        true);
    EXPECT_EQ(code, 0);
}

struct StopWordsCase
{
    std::string bytes;
    std::vector<std::wstring> words;
};

class StopWordsTest : public ::testing::TestWithParam<StopWordsCase>
{
};

TEST_P(StopWordsTest, EveryNonEmptyLineAsWritten)
{
    const StopWordsCase& c = GetParam();
    const WordSet words = ParseStopWords(c.bytes);
    EXPECT_EQ(std::vector<std::wstring>(words.begin(), words.end()), c.words);
}

INSTANTIATE_TEST_SUITE_P(Files, StopWordsTest,
                         ::testing::Values(StopWordsCase{"the\nand\n\nthe\n", {L"and", L"the"}},
                                           StopWordsCase{"the\r\nand\r\n\r\n", {L"and", L"the"}},
                                           StopWordsCase{"the\rand", {L"and", L"the"}},
                                           // no trimming, no change of case
                                           StopWordsCase{" The \nTHE\n", {L" The ", L"THE"}},
                                           StopWordsCase{"\xEF\xBB\xBF\xC3\xBC"
                                                         "ber\n",
                                                         {L"\u00fcber"}},
                                           StopWordsCase{std::string("\xFF\xFE"
                                                                     "a\0b\0\n\0",
                                                                     8),
                                                         {L"ab"}},
                                           StopWordsCase{std::string("\xFE\xFF\0a\0\n\0b", 8), {L"a", L"b"}},
                                           // bytes that are no UTF-8 are read as Latin-1
                                           StopWordsCase{"\xFC"
                                                         "ber\n",
                                                         {L"\u00fcber"}},
                                           StopWordsCase{"", {}}));

TEST(StopWordsFileTest, AMissingFileIsNotRead)
{
    TempDir dir;
    WordSet words{L"kept"};
    EXPECT_FALSE(ReadStopWordsFile(dir.WFile("stopwords.txt"), words));
    EXPECT_EQ(words.size(), 1u);
    std::ofstream(dir.File("stopwords.txt")) << "a\nb\n";
    EXPECT_TRUE(ReadStopWordsFile(dir.WFile("stopwords.txt"), words));
    EXPECT_EQ(words, (WordSet{L"a", L"b"}));
}

TEST(DatabaseInUseTest, OnlyAnOpenBackEndHoldsTheFile)
{
    TempDir dir;
    const std::wstring path = MakeDatabase(dir, "held.kvd");
    EXPECT_FALSE(IsDatabaseInUse(path));
    // the check leaves no lock file behind
    EXPECT_FALSE(FileExists(path + L".lock"));

    CDbBackend db;
    ASSERT_EQ(db.OpenDatabase(path, L"").mResult, RESULT_OK);
    EXPECT_TRUE(IsDatabaseInUse(path));
    db.CloseDatabase();
    EXPECT_FALSE(IsDatabaseInUse(path));

    Testing::HoldingChild other(
        [&]
        {
            static CDbBackend held;
            return Succeeded(held.OpenDatabase(path, L"")) ? 0 : 1;
        });
    ASSERT_EQ(other.SetUpCode(), 0);
    EXPECT_TRUE(IsDatabaseInUse(path));
    other.Kill();
    EXPECT_FALSE(IsDatabaseInUse(path));
}

// A host that answers from its fields and records what the command asked of it.
class RecordingHost : public IProtectionHost
{
public:
    bool IsDatabaseOpened() override { return mOpened; }
    bool IsDatabaseReadOnly() override { return mReadOnly; }
    bool IsDatabaseEncrypted() override { return false; }
    std::wstring GetDbPath() override { return L"/nowhere/a.kvd"; }
    bool GetEncryptionOptions(EncryptionOptions&) override
    {
        mCalls.push_back(L"options");
        return mOptionsGiven;
    }
    bool SaveChanges() override
    {
        mCalls.push_back(L"save");
        return mSaved;
    }
    Result EncryptDatabaseTo(const std::wstring&, const EncryptionOptions&) override
    {
        mCalls.push_back(L"encrypt");
        return Result(ERR_INTERNAL);
    }
    bool CloseDatabase() override { return true; }
    bool OpenDatabase(const std::wstring&) override { return true; }
    void ShowMessage(const std::wstring& text) override { mCalls.push_back(text); }
    void ShowError(const std::wstring&, const Result&) override {}

    bool mOpened = true;
    bool mReadOnly = false;
    bool mOptionsGiven = true;
    bool mSaved = true;
    std::vector<std::wstring> mCalls;
};

TEST(ProtectionRefusalTest, StopsBeforeAnyFileIsTouched)
{
    {
        RecordingHost host;
        host.mOpened = false;
        EXPECT_EQ(CProtectionCommand(host).Run(), CProtectionCommand::Outcome::NOTHING);
        EXPECT_TRUE(host.mCalls.empty());
    }
    {
        RecordingHost host;
        host.mReadOnly = true;
        EXPECT_EQ(CProtectionCommand(host).Run(), CProtectionCommand::Outcome::REFUSED_READ_ONLY);
        EXPECT_EQ(host.mCalls, std::vector<std::wstring>{CProtectionCommand::kReadOnlyText});
    }
    {
        RecordingHost host;
        host.mOptionsGiven = false;
        EXPECT_EQ(CProtectionCommand(host).Run(), CProtectionCommand::Outcome::CANCELLED);
        EXPECT_EQ(host.mCalls, std::vector<std::wstring>{L"options"});
    }
    {
        RecordingHost host;
        host.mSaved = false;
        EXPECT_EQ(CProtectionCommand(host).Run(), CProtectionCommand::Outcome::CANCELLED);
        EXPECT_EQ(host.mCalls, (std::vector<std::wstring>{L"options", L"save"}));
    }
}

} // namespace
} // namespace Korvel
