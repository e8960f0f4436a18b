// The shared settings store: round trips of any name and value, the machine-wide fallback, groups and
// their order, several processes writing at once, and damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "logger.h"
#include "registry_store.h"
#include "temp_dir.h"

using namespace Korvel;

namespace
{

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the test and not as an exception.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Truncates and rewrites the file in place, so an existing file keeps its inode. The store itself
// replaces the file by a rename, which gives it a new one.
void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        ++n;
    return n;
}

// Points the store at a private user folder and machine-wide folder for the test.
class RegistryTest : public ::testing::Test
{
protected:
    // The variables are saved before they are overridden, and all of this happens before a test's
    // first Store() call, because Application() takes its folders and key name from the
    // environment.
    void SetUp() override
    {
        Save("XDG_CONFIG_HOME");
        Save("KORVEL_SYSTEM_CONFIG_DIR");
        Save("KorvelRegKey");
        setenv("XDG_CONFIG_HOME", mDir.File("config").c_str(), 1);
        setenv("KORVEL_SYSTEM_CONFIG_DIR", mDir.File("system").c_str(), 1);
        unsetenv("KorvelRegKey");
        mSavedLog = gLogFile.GetFilename();
    }
    void TearDown() override
    {
        for (const auto& [name, value] : mSavedEnv)
        {
            // A variable that was unset is removed again instead of being left set to an empty
            // text.
            if (value.first)
                setenv(name.c_str(), value.second.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        // The log leaves any file that a test opened inside mDir while mDir still exists: the
        // fixture's members are destroyed only after TearDown.
        gLogFile.Open(mSavedLog.empty() ? L"NUL" : mSavedLog);
    }
    void Save(const std::string& name)
    {
        // getenv returns null for an unset variable, and a std::string must not be built from
        // null, hence the flag beside an empty text. The value is copied because a later setenv
        // may invalidate the pointer.
        const char* v = std::getenv(name.c_str());
        mSavedEnv[name] = {v != nullptr, v ? v : ""};
    }
    // Looks the store up again at each call, so a test that changes the environment halfway
    // reaches the store of the new key with its next Store().
    CRegistryStore& Store() { return *CRegistryStore::Application(); }
    // A second object on the same files, as another process would hold.
    std::unique_ptr<CRegistryStore> Fresh()
    {
        // The object starts with nothing cached, so what it returns was parsed from disk. The
        // folders are spelled out with the default key name; a test that sets KorvelRegKey would
        // not find its values here.
        return std::make_unique<CRegistryStore>(mDir.File("config/KorvelCalvanet"),
                                                mDir.File("system/KorvelCalvanet"));
    }
    void WriteSystemFile(const std::string& bytes)
    {
        // mkdir creates one level only, so the parent comes first. The results are ignored because
        // an existing folder will do.
        mkdir(mDir.File("system").c_str(), 0700);
        mkdir(mDir.File("system/KorvelCalvanet").c_str(), 0700);
        WriteAll(mDir.File("system/KorvelCalvanet/registry.conf"), bytes);
    }

    Testing::TempDir mDir;
    // For each variable, whether it was set at all and the value it had.
    std::map<std::string, std::pair<bool, std::string>> mSavedEnv;
    std::wstring mSavedLog;
};

struct RoundTripCase
{
    const char* label;
    std::wstring path;
    std::wstring text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RoundTripCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.label;
}

class RegistryRoundTrip : public RegistryTest, public ::testing::WithParamInterface<RoundTripCase>
{
};

} // namespace

TEST_P(RegistryRoundTrip, TextComesBackFromDiskUnchanged)
{
    const RoundTripCase& c = GetParam();
    ASSERT_TRUE(Store().WriteText(c.path, c.text));
    // The suffix makes a second value beside the first, with a "#" in its name that has to be
    // escaped to keep the line from looking like a comment. Writing it also rewrites the file, so
    // the text must survive being parsed and formatted once more.
    ASSERT_TRUE(Store().WriteInteger(c.path + L"#int", -7));
    auto other = Fresh();
    std::wstring text;
    ASSERT_EQ(other->ReadText(c.path, text), REG_FOUND);
    EXPECT_EQ(text, c.text);
    int32_t n = 0;
    ASSERT_EQ(other->ReadInteger(c.path + L"#int", n), REG_FOUND);
    EXPECT_EQ(n, -7);
}

// Each case aims at one way the line format could break. "%41" must come back as three characters
// and not as "A", so its "%" is stored as "%25". A raw newline would split an item in two. The NUL
// case passes its length, 3, because a plain literal would end after "a". The labels become part
// of the test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Names, RegistryRoundTrip,
    ::testing::Values(
        RoundTripCase{"Plain", L"AuthorName", L"Jane Doe"},
        RoundTripCase{"PluginKeyWithBarAndBlanks",
                      L"Plugins/Import files|D42919FE-5066-14B6-7771-18F4D32D626F/Ext in", L"a|b c"},
        RoundTripCase{"EqualsAndNewlines", L"/Recent/a=b\nc", L"x=y\nline two\r\n\tend"},
        RoundTripCase{"EscapeLookalikes", L"g[1]/#name%41", L"%41%zz%"},
        RoundTripCase{"NonBmpAndAccents", L"\u00C4rger/\U0001F600", L"\U0001F4A9 \u00E9t\u00E9 \u4E2D"},
        RoundTripCase{"EmptyTextAndBlanksAtTheEnds", L"  spaced  ", L""},
        RoundTripCase{"NulInside", L"n", std::wstring(L"a\0b", 3)},
        RoundTripCase{"EmptyValueName", L"Group/", L"default value"}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.label); });

TEST_F(RegistryTest, FileAndFolderArePrivateAndTheFormatIsReadable)
{
    // A worked example of the stored form.
    ASSERT_TRUE(Store().WriteInteger(L"EnableLogs", 1));
    ASSERT_TRUE(Store().WriteText(L"/Recent/0", L"/home/u/a=b.kvd"));
    ASSERT_TRUE(Store().WriteText(L"Plugins/File|E7/Recovery/0.report.pdf", L"/tmp/x\n"));
    // Written last but expected under "[/]", ahead of "[/Recent]": a group's values are stored
    // before its subgroups, whatever the order of the writes.
    ASSERT_TRUE(Store().WriteInteger(L"OpenDatabases", 0));
    const std::string file = mDir.File("config/KorvelCalvanet/registry.conf");
    const std::string text = ReadAll(file);
    // Drops the leading comment line, so the comparison does not depend on its wording.
    const std::string body = text.substr(text.find('\n') + 1);
    // "/home/u/a=b.kvd" keeps its "=" and "/" since only names escape them; the first "=" of a
    // line ends the name. "[/Plugins]" has its own header although it holds no values, while the
    // newline in the last text becomes %0A.
    EXPECT_EQ(body, "[/]\n"
                    "EnableLogs=i:1\n"
                    "OpenDatabases=i:0\n"
                    "[/Recent]\n"
                    "0=s:/home/u/a=b.kvd\n"
                    "[/Plugins]\n"
                    "[/Plugins/File|E7]\n"
                    "[/Plugins/File|E7/Recovery]\n"
                    "0.report.pdf=s:/tmp/x%0A\n"
                    "# end\n");
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask removes the file type bits that st_mode carries along with the permissions.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(mDir.File("config/KorvelCalvanet").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(RegistryTest, IntegersAndTextsConvertOnlyWhereTheyAreNumbers)
{
    ASSERT_TRUE(Store().WriteInteger(L"n", -42));
    // The largest 32-bit integer; "big" below is one more and must be refused, not wrapped or
    // clamped.
    ASSERT_TRUE(Store().WriteText(L"digits", L"2147483647"));
    ASSERT_TRUE(Store().WriteText(L"word", L"12a"));
    ASSERT_TRUE(Store().WriteText(L"big", L"2147483648"));
    std::wstring text;
    EXPECT_EQ(Store().ReadText(L"n", text), REG_FOUND);
    EXPECT_EQ(text, L"-42");
    int32_t n = 5;
    EXPECT_EQ(Store().ReadInteger(L"digits", n), REG_FOUND);
    EXPECT_EQ(n, 2147483647);
    // Reset once, then left alone through two conversion failures and a missing value, so the
    // final check shows that none of the three touched it.
    n = 5;
    EXPECT_EQ(Store().ReadInteger(L"word", n), REG_WRONG_TYPE);
    EXPECT_EQ(Store().ReadInteger(L"big", n), REG_WRONG_TYPE);
    EXPECT_EQ(Store().ReadInteger(L"missing", n), REG_MISSING);
    EXPECT_EQ(n, 5);
}

TEST_F(RegistryTest, GroupsKeepTheirOrderAndEmptyGroupsGo)
{
    // A value and a group may share a name; rewriting a value keeps its place.
    ASSERT_TRUE(Store().WriteInteger(L"/OpenDatabases", 0));
    // The names are in neither ascending order: by number it would be 7, 12, 300 and by text 12,
    // 300, 7. A store that sorted them would fail the checks below.
    for (const wchar_t* name : {L"/OpenDatabases/300", L"/OpenDatabases/12", L"/OpenDatabases/7"})
        ASSERT_TRUE(Store().WriteText(name, L"p"));
    ASSERT_TRUE(Store().WriteText(L"/OpenDatabases/12", L"q"));
    EXPECT_EQ(Store().ListValues(L"/OpenDatabases"), (std::vector<std::wstring>{L"300", L"12", L"7"}));
    // The first list may come from memory; this one shows that the order is kept in the file.
    EXPECT_EQ(Fresh()->ListValues(L"/OpenDatabases"), (std::vector<std::wstring>{L"300", L"12", L"7"}));

    for (const wchar_t* name : {L"/OpenDatabases/300", L"/OpenDatabases/12", L"/OpenDatabases/7"})
        ASSERT_TRUE(Store().DeleteValue(name));
    // The last deletion takes the group along, but the value of the same name belongs to the
    // parent group and stays.
    EXPECT_FALSE(Store().HasGroup(L"/OpenDatabases"));
    EXPECT_TRUE(Store().HasValue(L"/OpenDatabases"));
    EXPECT_TRUE(Store().DeleteValue(L"/OpenDatabases/300")) << "deleting what is gone succeeds";

    // A group that still holds a subgroup stays when its last value goes.
    ASSERT_TRUE(Store().WriteText(L"A/v", L"1"));
    ASSERT_TRUE(Store().WriteText(L"A/B/w", L"2"));
    ASSERT_TRUE(Store().DeleteValue(L"A/v"));
    EXPECT_TRUE(Store().HasGroup(L"A"));
    EXPECT_EQ(Store().ListGroups(L"A"), std::vector<std::wstring>{L"B"});
    ASSERT_TRUE(Store().DeleteGroup(L"A"));
    EXPECT_FALSE(Fresh()->HasValue(L"A/B/w"));
    // The integer OpenDatabases from the start of the test is still there. Deleting it next leaves
    // the key itself without content.
    EXPECT_FALSE(Store().IsEmpty());
    ASSERT_TRUE(Store().DeleteValue(L"OpenDatabases"));
    EXPECT_TRUE(Fresh()->IsEmpty());
}

TEST_F(RegistryTest, ReplacingAGroupLeavesExactlyTheNewValuesInOneWrite)
{
    // The old content covers a subgroup that must vanish, one whose value changes and a value
    // directly in the group. "/Other" shows that the replacement stops at the group's edge.
    ASSERT_TRUE(Store().WriteText(L"/Keys/OLD/Key", L"O"));
    ASSERT_TRUE(Store().WriteText(L"/Keys/KEPT/Key", L"K"));
    ASSERT_TRUE(Store().WriteInteger(L"/Keys/loose", 1));
    ASSERT_TRUE(Store().WriteText(L"/Other/v", L"untouched"));
    CRegistryStore::CGroupValues values;
    values.AddText(L"KEPT/Key", L"J");
    values.AddInteger(L"KEPT/Ctrl", 1);
    values.AddText(L"NEW/Key", L"N");
    values.AddText(L"NEW/Key", L"M");

    ASSERT_TRUE(Store().ReplaceGroup(L"/Keys", values));

    auto other = Fresh();
    EXPECT_EQ(other->ListGroups(L"/Keys"), (std::vector<std::wstring>{L"KEPT", L"NEW"}));
    EXPECT_TRUE(other->ListValues(L"/Keys").empty());
    std::wstring text;
    EXPECT_EQ(other->ReadText(L"/Keys/KEPT/Key", text), REG_FOUND);
    EXPECT_EQ(text, L"J");
    EXPECT_EQ(other->ReadText(L"/Keys/NEW/Key", text), REG_FOUND);
    EXPECT_EQ(text, L"M") << "a later value of the same path wins";
    int32_t n = 0;
    EXPECT_EQ(other->ReadInteger(L"/Keys/KEPT/Ctrl", n), REG_FOUND);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(other->ReadText(L"/Other/v", text), REG_FOUND);
    EXPECT_EQ(text, L"untouched");

    // The same content again writes nothing: the file is not replaced.
    struct stat before = {};
    // A write puts a new file in place of the old one, so an unchanged inode number means that no
    // write took place.
    ASSERT_EQ(stat(Store().UserFile().c_str(), &before), 0);
    CRegistryStore::CGroupValues same;
    same.AddText(L"KEPT/Key", L"J");
    same.AddInteger(L"KEPT/Ctrl", 1);
    same.AddText(L"NEW/Key", L"M");
    ASSERT_TRUE(Store().ReplaceGroup(L"/Keys", same));
    struct stat after = {};
    ASSERT_EQ(stat(Store().UserFile().c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino);

    // No values: the group goes.
    ASSERT_TRUE(Store().ReplaceGroup(L"/Keys", CRegistryStore::CGroupValues()));
    EXPECT_FALSE(Fresh()->HasGroup(L"/Keys"));
    EXPECT_TRUE(Fresh()->HasValue(L"/Other/v"));
}

// A group write of single values: each replaces its value of either type, groups are made as needed,
// and every other value of the group and around it stays; unchanged values write nothing.
TEST_F(RegistryTest, WriteGroupValuesSetsEachValueInOneWriteAndKeepsTheRest)
{
    // Stored as a text first, so the integer written below has to replace a value of the other
    // type under the same name.
    ASSERT_TRUE(Store().WriteText(L"/Cols/A/Width", L"old text"));
    ASSERT_TRUE(Store().WriteInteger(L"/Cols/Kept/Width", 7));
    ASSERT_TRUE(Store().WriteInteger(L"/Other", 1));
    CRegistryStore::CGroupValues values;
    values.AddInteger(L"A/Width", 120);
    values.AddInteger(L"A/Shown", 1);
    values.AddText(L"B/Deep/Name", L"b");
    ASSERT_TRUE(Store().WriteGroupValues(L"/Cols", values));

    auto other = Fresh();
    int32_t n = 0;
    EXPECT_EQ(other->ReadInteger(L"/Cols/A/Width", n), REG_FOUND);
    EXPECT_EQ(n, 120);
    EXPECT_EQ(other->ReadInteger(L"/Cols/A/Shown", n), REG_FOUND);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(other->ReadInteger(L"/Cols/Kept/Width", n), REG_FOUND);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(other->ReadInteger(L"/Other", n), REG_FOUND);
    std::wstring text;
    EXPECT_EQ(other->ReadText(L"/Cols/B/Deep/Name", text), REG_FOUND);
    EXPECT_EQ(text, L"b");

    struct stat before = {};
    ASSERT_EQ(stat(Store().UserFile().c_str(), &before), 0);
    ASSERT_TRUE(Store().WriteGroupValues(L"/Cols", values));
    // An empty set leaves the group alone here, whereas ReplaceGroup would delete it.
    ASSERT_TRUE(Store().WriteGroupValues(L"/Cols", CRegistryStore::CGroupValues()));
    struct stat after = {};
    ASSERT_EQ(stat(Store().UserFile().c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "nothing changed, nothing written";
}

TEST_F(RegistryTest, ReadsFallBackToTheMachineWideFileWithoutCopyingIt)
{
    // The text has no "# end" line, yet its values are expected to be read.
    WriteSystemFile("[/]\nCheckForUpdates=i:0\n[/Plugins/X]\nShared=s:machine\nOnlyHere=i:3\n");
    int32_t n = 30;
    EXPECT_EQ(Store().ReadInteger(L"CheckForUpdates", n), REG_FOUND);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(Store().HasGroup(L"Plugins/X"));
    // Reading a machine-wide value must not create the user's file.
    EXPECT_FALSE(std::ifstream(mDir.File("config/KorvelCalvanet/registry.conf")).good());

    ASSERT_TRUE(Store().WriteText(L"Plugins/X/Shared", L"user"));
    ASSERT_TRUE(Store().WriteText(L"Plugins/X/Mine", L"u"));
    std::wstring text;
    EXPECT_EQ(Store().ReadText(L"Plugins/X/Shared", text), REG_FOUND);
    EXPECT_EQ(text, L"user");
    // "Shared" is in both files but is listed once, at the user's place; "OnlyHere" follows as the
    // one name that just the machine-wide file has.
    EXPECT_EQ(Store().ListValues(L"Plugins/X"), (std::vector<std::wstring>{L"Shared", L"Mine", L"OnlyHere"}));
    // Deleting touches the user's file only: the machine-wide value shows again.
    ASSERT_TRUE(Store().DeleteValue(L"Plugins/X/Shared"));
    EXPECT_EQ(Store().ReadText(L"Plugins/X/Shared", text), REG_FOUND);
    EXPECT_EQ(text, L"machine");
    EXPECT_EQ(ReadAll(mDir.File("system/KorvelCalvanet/registry.conf")),
              "[/]\nCheckForUpdates=i:0\n[/Plugins/X]\nShared=s:machine\nOnlyHere=i:3\n");
}

TEST_F(RegistryTest, TheKeyNameComesFromTheEnvironment)
{
    setenv("KorvelRegKey", "OtherKey", 1);
    ASSERT_TRUE(Store().WriteInteger(L"x", 1));
    EXPECT_TRUE(std::ifstream(mDir.File("config/OtherKey/registry.conf")).good());
    unsetenv("KorvelRegKey");
    // Store() is now the object of the default key, whose file is in another folder and never
    // received "x".
    EXPECT_FALSE(Store().HasValue(L"x"));
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing)
{
    constexpr int kWrites = 200;
    ASSERT_TRUE(Store().WriteText(L"Before", L"kept"));
    // The pipe is a starting gate: a child's read blocks while any write end is open and returns 0
    // once the last one is closed.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::vector<pid_t> children;
    for (int p = 0; p < 2; ++p)
    {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            char go;
            // The child drops its inherited write end; otherwise its own copy would keep the pipe
            // open and the read would wait forever.
            close(ready[1]);
            // Both start together once the parent closes the pipe.
            if (read(ready[0], &go, 1) < 0)
                _exit(3);
            CRegistryStore& store = *CRegistryStore::Application();
            for (int i = 0; i < kWrites; ++i)
            {
                const std::wstring key = L"P" + std::to_wstring(p) + L"/k" + std::to_wstring(i);
                // Failures leave as exit codes through _exit, since a failed ASSERT would only
                // return into the child's copy of the test runner. _exit also skips the exit
                // handlers and buffered output inherited from the parent.
                if (!store.WriteInteger(key, i) || !store.WriteText(L"Last" + std::to_wstring(p), key))
                    _exit(2);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    close(ready[0]);
    close(ready[1]);
    for (pid_t pid : children)
    {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // The exit code means something only after a normal exit, so a child killed by a signal is
        // caught by the first test.
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    auto store = Fresh();
    for (int p = 0; p < 2; ++p)
    {
        const auto names = store->ListValues(L"P" + std::to_wstring(p));
        // Each child adds 200 names to its own group while both rewrite the same file. A write
        // based on stale content would drop some of the other child's names.
        EXPECT_EQ(names.size(), static_cast<size_t>(kWrites));
        for (int i = 0; i < kWrites; ++i)
        {
            // Starts at -1, a number no child writes, so a failed read cannot pass for the value 0
            // of k0.
            int32_t n = -1;
            EXPECT_EQ(store->ReadInteger(L"P" + std::to_wstring(p) + L"/k" + std::to_wstring(i), n),
                      REG_FOUND);
            EXPECT_EQ(n, i);
        }
    }
    std::wstring text;
    EXPECT_EQ(Store().ReadText(L"Before", text), REG_FOUND);
    EXPECT_EQ(Store().ReadText(L"Last1", text), REG_FOUND);
    EXPECT_EQ(text, L"P1/k199");
}

TEST_F(RegistryTest, AWriteInAnotherProcessIsSeenAtTheNextRead)
{
    ASSERT_TRUE(Store().WriteInteger(L"Counter", 1));
    int32_t n = 0;
    // This read leaves the parent with the old content in memory, which the reads after each child
    // must not return.
    ASSERT_EQ(Store().ReadInteger(L"Counter", n), REG_FOUND);
    // The other process changes the value without changing the file's size.
    for (int value : {2, 3})
    {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0)
        {
            CRegistryStore store(mDir.File("config/KorvelCalvanet"), mDir.File("system/KorvelCalvanet"));
            // In the first round "New" adds a line and the file grows. In the second, Counter goes
            // from 2 to 3 and "New" already holds "v", so the size stays the same and the change
            // has to be noticed by the file's identity or time.
            _exit(store.WriteInteger(L"Counter", value) && store.WriteText(L"New", L"v") ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        ASSERT_EQ(Store().ReadInteger(L"Counter", n), REG_FOUND);
        EXPECT_EQ(n, value);
        EXPECT_TRUE(Store().HasValue(L"New"));
    }
}

TEST_F(RegistryTest, ADamagedFileKeepsWhatCanBeReadAndIsReportedOnce)
{
    ASSERT_TRUE(gLogFile.Open(mDir.WFile("log.txt")));
    mkdir(mDir.File("config").c_str(), 0700);
    mkdir(mDir.File("config/KorvelCalvanet").c_str(), 0700);
    // Covers a line without "=", an integer with a trailing letter, a header with an invalid
    // escape and a last line without a newline. The cut-off text still reads as "/b.k", since
    // nothing in the line itself shows that more followed.
    const std::string damaged = "[/]\n"
                                "Good=i:5\n"
                                "garbage without equals\n"
                                "Bad=i:12x\n"
                                "[/Broken%G1]\n"
                                "Lost=s:under a bad header\n"
                                "[/Recent]\n"
                                "0=s:/a.kvd\n"
                                "1=s:/b.k"; // cut off: no end line
    WriteAll(mDir.File("config/KorvelCalvanet/registry.conf"), damaged);

    int32_t n = 0;
    EXPECT_EQ(Store().ReadInteger(L"Good", n), REG_FOUND);
    EXPECT_EQ(n, 5);
    std::wstring text;
    EXPECT_EQ(Store().ReadText(L"/Recent/0", text), REG_FOUND);
    EXPECT_EQ(Store().ReadText(L"/Recent/1", text), REG_FOUND);
    EXPECT_EQ(text, L"/b.k");
    EXPECT_EQ(Store().ReadInteger(L"Bad", n), REG_MISSING);
    // Values below an unreadable header are dropped. They must not slip into the group before it,
    // here the key itself, nor into a group named by the raw header text.
    EXPECT_FALSE(Store().HasValue(L"Lost"));
    EXPECT_FALSE(Store().HasValue(L"Broken%G1/Lost"));

    ASSERT_TRUE(Store().WriteInteger(L"Added", 1));
    EXPECT_EQ(Store().ReadInteger(L"Good", n), REG_FOUND);
    // The log is read while gLogFile still has it open, so this relies on messages reaching the
    // file at once.
    const std::string log = ReadAll(mDir.File("log.txt"));
    EXPECT_EQ(CountOf(log, "is damaged"), 1u) << log;
    EXPECT_NE(log.find(" 3 Settings file "), std::string::npos) << log;
    // The write above replaced the file with what could be read, so this byte-for-byte copy is
    // where the unreadable lines survive.
    EXPECT_EQ(ReadAll(mDir.File("config/KorvelCalvanet/registry.conf.damaged")), damaged);

    // A new object has not reported anything yet, so it would log the damage again if the file on
    // disk still had any.
    auto other = Fresh();
    EXPECT_EQ(other->ReadInteger(L"Good", n), REG_FOUND);
    EXPECT_EQ(other->ReadText(L"/Recent/0", text), REG_FOUND);
    EXPECT_EQ(other->ReadInteger(L"Added", n), REG_FOUND);
    EXPECT_EQ(CountOf(ReadAll(mDir.File("log.txt")), "is damaged"), 1u) << "the rewritten file is sound";
}

TEST_F(RegistryTest, AnEmptiedFileIsReportedAsTruncated)
{
    ASSERT_TRUE(Store().WriteInteger(L"x", 1));
    ASSERT_TRUE(gLogFile.Open(mDir.WFile("log.txt")));
    WriteAll(mDir.File("config/KorvelCalvanet/registry.conf"), "");
    // The store knew "x" from its own write; the emptied file must displace that content instead
    // of being taken for unchanged.
    EXPECT_FALSE(Store().HasValue(L"x"));
    EXPECT_NE(ReadAll(mDir.File("log.txt")).find("truncated"), std::string::npos);
}
