// The rules of opening databases without windows: the title, path comparison, the read-only decision (also
// as a user without root rights, for whom a read-only file really is one), stop words, the lock check,
// the password command's refusals with a host that records what it was asked, the command on real files
// stopped dead before each of its steps, the folder as it is at each step, and what an interrupted change
// left beside a missing database.
#include <gtest/gtest.h>

#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

#include "child_process.h"
#include "database_rules.h"
#include "storix/db_backend.h"
#include "protection_command.h"
#include "temp_dir.h"
#include "utf.h"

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

// The engine writes its journal beside the file: a writable file in a folder that may not be written is a
// read-only database, asked about before the open rather than failing at the first change.
TEST(ReadOnlyFileTest, AWritableFileInAnUnwritableFolderIsNotWritable)
{
    const auto only = [](std::set<std::string> writable)
    { return [writable](const std::string& p) { return writable.count(p) > 0; }; };
    EXPECT_TRUE(FileIsWritable(L"/d/a.kvd", only({"/d/a.kvd", "/d"})));
    EXPECT_FALSE(FileIsWritable(L"/d/a.kvd", only({"/d/a.kvd"})));
    EXPECT_FALSE(FileIsWritable(L"/d/a.kvd", only({"/d"})));
    EXPECT_FALSE(FileIsWritable(L"a.kvd", only({"a.kvd"})));
    EXPECT_TRUE(FileIsWritable(L"a.kvd", only({"a.kvd", "."})));

    TempDir dir;
    const std::wstring path = MakeDatabase(dir, "shared.kvd");
    ASSERT_EQ(chmod(dir.File("shared.kvd").c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0555), 0);
    const int code = Testing::RunInChild(
        [&]
        {
            if (FileIsWritable(path) || !FileExists(path))
                return 1;
            if (DecideReadOnly(true, FileIsWritable(path), 1, path) != ReadOnlyHandling::ASK)
                return 2;
            return 0;
        },
        true);
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    EXPECT_EQ(code, 0);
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
    bool OpenDatabase(const std::wstring&, const std::wstring&) override { return true; }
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

// ---- the command on real files, without windows ----

const std::vector<std::wstring> kTitles = {L"first", L"second", L"third"};

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Files whose bytes anyone can read as a database.
std::vector<std::string> PlaintextFiles(const TempDir& dir)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        if (entry.is_regular_file() && Bytes(entry.path().string()).rfind("SQLite format 3", 0) == 0)
            found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
}

// A database holding the three titles, under the password (none when empty), closed again.
std::wstring MakeNotebook(const TempDir& dir, const std::wstring& password)
{
    const std::wstring path = dir.WFile("a.kvd");
    const std::wstring plain = password.empty() ? path : path + L".plain";
    {
        CDbBackend db;
        EXPECT_EQ(db.OpenDatabase(plain, L"").mResult, RESULT_OK);
        for (const std::wstring& title : kTitles)
        {
            Item item;
            item.KeyText_() = title;
            EXPECT_EQ(db.AddItem(item).mResult, RESULT_OK);
        }
        if (!password.empty())
            EXPECT_EQ(db.EncryptDatabaseTo(password, path, nullptr, nullptr).mResult, RESULT_OK);
    }
    if (!password.empty())
        std::filesystem::remove(WideToUtf8(plain));
    return path;
}

// Whether the file opens with the password and holds every title.
bool HoldsEveryItem(const std::wstring& path, const std::wstring& password)
{
    CDbBackend db;
    if (IsError(db.OpenDatabase(path, password)))
        return false;
    std::vector<uint32_t> ids;
    db.GetAllItems(-1, ids);
    std::vector<std::wstring> titles;
    for (uint32_t id : ids)
    {
        Item item;
        if (Succeeded(db.ReadItem(id, item, -1)))
            titles.push_back(item.KeyText_());
    }
    for (const std::wstring& title : kTitles)
        if (std::find(titles.begin(), titles.end(), title) == titles.end())
            return false;
    return true;
}

// The main window's part done on a back end of its own: the open with the password given (no prompt), the
// copy with the engine's progress reported to a watcher.
class BackEndHost : public IProtectionHost
{
public:
    BackEndHost(const std::wstring& path, const std::wstring& password, EncryptionOptions options)
        : mPath(path), mOptions(std::move(options))
    {
        EXPECT_EQ(mDb.OpenDatabase(path, password).mResult, RESULT_OK);
    }

    bool IsDatabaseOpened() override { return mDb.IsDatabaseOpened(); }
    bool IsDatabaseReadOnly() override { return mDb.IsDatabaseReadOnly(); }
    bool IsDatabaseEncrypted() override { return mDb.IsDatabaseEncrypted(); }
    std::wstring GetDbPath() override { return mDb.GetDbPath(); }
    bool GetEncryptionOptions(EncryptionOptions& options) override
    {
        options = mOptions;
        return true;
    }
    bool SaveChanges() override { return true; }
    Result EncryptDatabaseTo(const std::wstring& target, const EncryptionOptions& options) override
    {
        return mDb.EncryptDatabaseTo(options.mPassword, target, &BackEndHost::Progress, this);
    }
    bool CloseDatabase() override { return Succeeded(mDb.CloseDatabase()); }
    bool OpenDatabase(const std::wstring& path, const std::wstring& password) override
    {
        mOpenedWith.push_back(password);
        return Succeeded(mDb.OpenDatabase(path, password));
    }
    void ShowMessage(const std::wstring& text) override { mShown.push_back(text); }
    void ShowError(const std::wstring& leading, const Result&) override { mShown.push_back(leading); }

    std::function<void()> mOnProgress;
    std::vector<std::wstring> mOpenedWith;
    std::vector<std::wstring> mShown;

private:
    static int Progress(void* context)
    {
        auto* host = static_cast<BackEndHost*>(context);
        if (host->mOnProgress)
            host->mOnProgress();
        return 0;
    }

    CDbBackend mDb;
    std::wstring mPath;
    EncryptionOptions mOptions;
};

using Step = CProtectionCommand::Step;

enum class Change
{
    PROTECT, // no password yet; a protected backup
    PROTECT_NO_BACKUP,
    CHANGE, // "old" becomes "new"
    REMOVE, // "old" is removed; the protected original is kept
};

struct ChangeCase
{
    Change change;
    std::wstring before;
    EncryptionOptions options;
};

ChangeCase CaseOf(Change change)
{
    switch (change)
    {
    case Change::PROTECT:
        return {change, L"", {L"new", true, false}};
    case Change::PROTECT_NO_BACKUP:
        return {change, L"", {L"new", false, false}};
    case Change::CHANGE:
        return {change, L"old", {L"new", true, false}};
    case Change::REMOVE:
        break;
    }
    return {change, L"old", {L"", true, false}};
}

struct KillCase
{
    Change change;
    Step stop;
};

class ProtectionKillTest : public ::testing::TestWithParam<KillCase>
{
};

// A crash or a power cut at any point of a change leaves a file under the database's name that opens, with
// the old password or the new one, with every item; nothing there asks to be recovered.
TEST_P(ProtectionKillTest, TheDatabaseOpensWithEveryItemAfterAStopBeforeAnyStep)
{
    const KillCase& k = GetParam();
    const ChangeCase c = CaseOf(k.change);
    TempDir dir;
    const std::wstring path = MakeNotebook(dir, c.before);

    const int code = Testing::RunInChild(
        [&]
        {
            BackEndHost host(path, c.before, c.options);
            CProtectionCommand command(host);
            command.ObserveSteps(
                [&](Step step)
                {
                    if (step == k.stop)
                        _exit(42);
                });
            command.Run();
            return 0;
        });
    ASSERT_EQ(code, 42);
    EXPECT_TRUE(HoldsEveryItem(path, c.before) || HoldsEveryItem(path, c.options.mPassword));
    EXPECT_TRUE(FindProtectionLeftover(path).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Stops, ProtectionKillTest,
    ::testing::Values(KillCase{Change::PROTECT, Step::CONVERSION}, KillCase{Change::PROTECT, Step::CLOSE},
                      KillCase{Change::PROTECT, Step::REPLACE}, KillCase{Change::PROTECT, Step::REOPEN},
                      KillCase{Change::PROTECT, Step::BACKUP}, KillCase{Change::CHANGE, Step::CLOSE},
                      KillCase{Change::CHANGE, Step::KEEP_ORIGINAL}, KillCase{Change::CHANGE, Step::REPLACE},
                      KillCase{Change::CHANGE, Step::REOPEN}, KillCase{Change::CHANGE, Step::BACKUP},
                      KillCase{Change::REMOVE, Step::KEEP_ORIGINAL}, KillCase{Change::REMOVE, Step::REPLACE},
                      KillCase{Change::REMOVE, Step::REOPEN}));

TEST(ProtectionKillMidCopyTest, AStopWhileTheCopyIsWrittenLeavesTheDatabaseAsItWas)
{
    TempDir dir;
    const std::wstring path = MakeNotebook(dir, L"");
    const int code = Testing::RunInChild(
        [&]
        {
            BackEndHost host(path, L"", {L"new", true, false});
            int steps = 0;
            host.mOnProgress = [&]
            {
                if (++steps == 5)
                    _exit(42);
            };
            CProtectionCommand(host).Run();
            return 0;
        });
    ASSERT_EQ(code, 42);
    EXPECT_TRUE(HoldsEveryItem(path, L""));
    EXPECT_TRUE(FindProtectionLeftover(path).empty());
}

class ProtectionFolderTest : public ::testing::TestWithParam<Change>
{
};

// The folder as it is at each step and while the copy is made: no unprotected file but the database
// itself, unless the change removes the password; the reopen takes the password just given.
TEST_P(ProtectionFolderTest, NoUnprotectedFileButTheDatabaseAtAnyStep)
{
    const ChangeCase c = CaseOf(GetParam());
    TempDir dir;
    const std::wstring path = MakeNotebook(dir, c.before);
    const std::vector<std::string> allowed =
        c.before.empty() ? std::vector<std::string>{"a.kvd"} : std::vector<std::string>{};

    BackEndHost host(path, c.before, c.options);
    int looks = 0;
    auto look = [&]
    {
        ++looks;
        const std::vector<std::string> plain = PlaintextFiles(dir);
        for (const std::string& name : plain)
        {
            // removing the password makes its copy, and then the database, unprotected
            if (c.change == Change::REMOVE && (name == "a.kvd" || name == "a.kvd.enctmp"))
                continue;
            EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end()) << name;
        }
    };
    host.mOnProgress = look;
    CProtectionCommand command(host);
    command.ObserveSteps([&](Step) { look(); });
    EXPECT_EQ(command.Run(), CProtectionCommand::Outcome::CHANGED);
    look();
    EXPECT_GT(looks, 5);
    EXPECT_TRUE(host.mShown.empty());
    EXPECT_EQ(host.mOpenedWith, std::vector<std::wstring>{c.options.mPassword});
    EXPECT_FALSE(FileExists(path + L".enctmp"));
    EXPECT_EQ(FileExists(path + L".enc.bak"), c.options.mCreateBackup);
    ASSERT_TRUE(host.CloseDatabase());
    EXPECT_TRUE(HoldsEveryItem(path, c.options.mPassword));
    if (c.options.mCreateBackup)
    {
        // the backup of a database protected now has the new password; the removed one is kept as it was
        EXPECT_TRUE(HoldsEveryItem(path + L".enc.bak", c.change == Change::REMOVE ? L"old" : L"new"));
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ProtectionFolderTest,
                         ::testing::Values(Change::PROTECT, Change::PROTECT_NO_BACKUP, Change::CHANGE,
                                           Change::REMOVE));

// An unprotected backup, asked for, is the original itself, kept under the backup's name.
TEST(ProtectionBackupTest, AnUnprotectedBackupAskedForIsTheOriginal)
{
    TempDir dir;
    const std::wstring path = MakeNotebook(dir, L"");
    const std::string before = Bytes(WideToUtf8(path));
    BackEndHost host(path, L"", {L"new", true, true});
    EXPECT_EQ(CProtectionCommand(host).Run(), CProtectionCommand::Outcome::CHANGED);
    EXPECT_EQ(PlaintextFiles(dir), std::vector<std::string>{"a.kvd.enc.bak"});
    EXPECT_TRUE(Bytes(WideToUtf8(path + L".enc.bak")) == before);
    ASSERT_TRUE(host.CloseDatabase());
    EXPECT_TRUE(HoldsEveryItem(path, L"new"));
}

// ---- what an interrupted change left beside a missing database ----

struct LeftoverCase
{
    // "missing", "empty" (no byte), "new" (a database without items), "protected" (one without items but
    // with a password), "items" (a database with an item) or "other" (bytes that are no database)
    const char* database;
    bool backup;       // ".enc.bak" holds data
    bool converted;    // ".enctmp" holds data
    const char* found; // the suffix of the leftover offered, or "" for none
};

class LeftoverTest : public ::testing::TestWithParam<LeftoverCase>
{
};

TEST_P(LeftoverTest, TheOriginalIsOfferedFirstAndOnlyBesideADatabaseThatHoldsNothing)
{
    const LeftoverCase& c = GetParam();
    TempDir dir;
    const std::wstring path = dir.WFile("a.kvd");
    auto write = [&](const std::string& name, const std::string& bytes)
    { std::ofstream(dir.File(name), std::ios::binary) << bytes; };
    const std::string database = c.database;
    if (database == "empty" || database == "other")
        write("a.kvd", database == "other" ? "no database" : "");
    if (database == "new" || database == "protected")
    {
        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(database == "new" ? path : path + L".plain", L"").mResult, RESULT_OK);
        if (database == "protected")
            ASSERT_EQ(db.EncryptDatabaseTo(L"pw", path, nullptr, nullptr).mResult, RESULT_OK);
    }
    if (database == "items")
        MakeNotebook(dir, L"");
    write("a.kvd.enc.bak", c.backup ? "original" : "");
    write("a.kvd.enctmp", c.converted ? "converted" : "");
    const std::string before = Bytes(dir.File("a.kvd"));
    const std::wstring expected = *c.found ? path + Utf8ToWide(c.found) : std::wstring();
    EXPECT_EQ(FindProtectionLeftover(path), expected);
    // the look changes nothing, and makes no database where there was none
    EXPECT_EQ(FileExists(path), database != "missing");
    EXPECT_TRUE(Bytes(dir.File("a.kvd")) == before);
    EXPECT_FALSE(FileExists(path + L".lock"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LeftoverTest,
    ::testing::Values(LeftoverCase{"missing", true, true, ".enc.bak"},
                      LeftoverCase{"missing", false, true, ".enctmp"},
                      LeftoverCase{"empty", true, false, ".enc.bak"},
                      LeftoverCase{"empty", false, true, ".enctmp"},
                      LeftoverCase{"new", true, true, ".enc.bak"}, LeftoverCase{"missing", false, false, ""},
                      LeftoverCase{"new", false, false, ""}, LeftoverCase{"protected", true, true, ""},
                      LeftoverCase{"items", true, true, ""}, LeftoverCase{"other", true, true, ""}));

// The state in which a change that renamed the database away and was stopped before the copy took its
// name left the folder: the original comes back under its name with every item, in one rename.
TEST(LeftoverRecoveryTest, TheOriginalComesBackWithEveryItem)
{
    TempDir dir;
    const std::wstring path = MakeNotebook(dir, L"old");
    std::filesystem::rename(WideToUtf8(path), WideToUtf8(path + L".enc.bak"));
    const std::wstring leftover = FindProtectionLeftover(path);
    ASSERT_EQ(leftover, path + L".enc.bak");
    ASSERT_TRUE(RecoverProtectionLeftover(path, leftover));
    EXPECT_FALSE(FileExists(leftover));
    EXPECT_TRUE(HoldsEveryItem(path, L"old"));
    EXPECT_FALSE(RecoverProtectionLeftover(path, leftover));
    EXPECT_TRUE(HoldsEveryItem(path, L"old"));
}

} // namespace
} // namespace Korvel
