// The host's settings: defaults written at the first read, the machine-wide fallback, which writes tell
// the listeners, the wrapper's return codes, and the table of defaults.
#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "settings.h"
#include "settings_env.h"
#include "utf.h"

using namespace Korvel;
using Korvel::Testing::SettingsEnvTest;

namespace
{

// Exercises the settings through CSettings, the free read functions and the CSettingsRaw wrapper,
// and checks the results behind their back through the fixture's Store(), the log and the presence
// of the user's file. A Recorder turns each notification into a text, so a test can compare the
// exact calls a listener got. Several tests mix separate settings objects, and one a second
// process, because a value written by one must be seen by the others.
struct Recorder : ISettingListener
{
    void OnSettingChanged_Long(const std::wstring& key, long value) override
    {
        calls.push_back(key + L"=" + std::to_wstring(value));
    }
    void OnSettingChanged_String(const std::wstring& key, const std::wstring& value) override
    {
        // The quotes keep an empty text visible: it is recorded as T=''.
        calls.push_back(key + L"='" + value + L"'");
    }
    std::vector<std::wstring> calls;
};

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        ++n;
    return n;
}

} // namespace

using SettingsTest = SettingsEnvTest;

TEST_F(SettingsTest, FirstReadOnAFreshMachineWritesTheDefault)
{
    EXPECT_EQ(ReadSettingLong(L"EnableLogs"), 1);
    int32_t stored = 0;
    // Read from the store, since ReadSettingLong would return 1 even if the default had not been
    // saved.
    ASSERT_EQ(Store().ReadInteger(L"EnableLogs", stored), REG_FOUND);
    EXPECT_EQ(stored, 1);
    EXPECT_EQ(ReadSettingString(L"TreeFont"), L"");
    // Starts non-empty, so the empty result below must have come from the store.
    std::wstring text = L"x";
    EXPECT_EQ(Store().ReadText(L"TreeFont", text), REG_FOUND);
    EXPECT_EQ(text, L"");
    // A stored value wins over the default.
    ASSERT_TRUE(WriteSettingLong(L"CheckForUpdates", 7));
    EXPECT_EQ(ReadSettingLong(L"CheckForUpdates"), 7);
}

TEST_F(SettingsTest, AMachineWideValueIsReadAndNotCopiedToTheUser)
{
    WriteSystemFile("[/]\nCheckForUpdates=i:0\nAuthorName=s:Admin\n");
    EXPECT_EQ(ReadSettingLong(L"CheckForUpdates"), 0);
    EXPECT_EQ(ReadSettingString(L"AuthorName"), L"Admin");
    // A value found machine-wide counts as present, so no default is written and the user's file
    // is not even made.
    EXPECT_FALSE(UserFileExists());
}

TEST_F(SettingsTest, AStoredTextIsNotOverwrittenByAnIntegerDefault)
{
    ASSERT_TRUE(Store().WriteText(L"Plugins/X/Mode", L"fast"));
    // The text cannot be read as an integer, so the caller's 4 comes back, but the key is taken.
    // Saving the default here would destroy "fast".
    EXPECT_EQ(CSettings().ReadLong(L"Plugins/X/Mode", 4), 4);
    std::wstring text;
    ASSERT_EQ(Store().ReadText(L"Plugins/X/Mode", text), REG_FOUND);
    EXPECT_EQ(text, L"fast");
}

// One write and the notifications it must cause; an empty list means that the listeners hear
// nothing.
struct NotifyCase
{
    const char* label;
    // Puts a value in place before the write; null leaves the key missing.
    std::function<void(CRegistryStore&)> before;
    std::function<bool(CSettings&)> write;
    std::vector<std::wstring> expected;
};

// GoogleTest finds this by argument type and prints the label for a failing case instead of the
// raw bytes of the struct. It has to stay in the namespace of NotifyCase to be found.
void PrintTo(const NotifyCase& c, std::ostream* os)
{
    *os << c.label;
}

class SettingsNotifyTest : public SettingsEnvTest, public ::testing::WithParamInterface<NotifyCase>
{
};

TEST_P(SettingsNotifyTest, ListenersHearOnlyOfChangedValues)
{
    const NotifyCase& c = GetParam();
    // Goes through the store and runs before the listeners are registered, so the starting value
    // itself is never recorded.
    if (c.before)
        c.before(Store());
    CSettings settings;
    Recorder a, b;
    settings.RegisterListener(&a);
    settings.RegisterListener(&b);
    EXPECT_TRUE(c.write(settings));
    EXPECT_EQ(a.calls, c.expected);
    EXPECT_EQ(b.calls, c.expected);
}

// A missing integer compares as -1: writing -1 to a missing key is silent, while writing 0 is
// told. A missing text does not compare as empty, so writing "" is told. Texts are compared with
// case, so abc to ABC is a change. The write returns true in the silent cases too. The labels
// become part of the test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsNotifyTest,
    ::testing::Values(
        NotifyCase{"SameIntegerAgain",
                   [](CRegistryStore& s) { s.WriteInteger(L"K", 5); },
                   [](CSettings& s) { return s.WriteLong(L"K", 5); },
                   {}},
        NotifyCase{"OtherInteger",
                   [](CRegistryStore& s) { s.WriteInteger(L"K", 5); },
                   [](CSettings& s) { return s.WriteLong(L"K", 6); },
                   {L"K=6"}},
        NotifyCase{"MinusOneForAMissingKey", nullptr, [](CSettings& s) { return s.WriteLong(L"K", -1); }, {}},
        NotifyCase{
            "ZeroForAMissingKey", nullptr, [](CSettings& s) { return s.WriteLong(L"K", 0); }, {L"K=0"}},
        NotifyCase{"EmptyTextForAMissingKey",
                   nullptr,
                   [](CSettings& s) { return s.WriteString(L"T", L""); },
                   {L"T=''"}},
        NotifyCase{"SameTextAgain",
                   [](CRegistryStore& s) { s.WriteText(L"T", L"abc"); },
                   [](CSettings& s) { return s.WriteString(L"T", L"abc"); },
                   {}},
        NotifyCase{"TextDifferingInCase",
                   [](CRegistryStore& s) { s.WriteText(L"T", L"abc"); },
                   [](CSettings& s) { return s.WriteString(L"T", L"ABC"); },
                   {L"T='ABC'"}}),
    [](const ::testing::TestParamInfo<NotifyCase>& info) { return std::string(info.param.label); });

TEST_F(SettingsTest, AListenerIsHeldOnceAndMisuseChangesNothing)
{
    CSettings settings;
    Recorder a;
    settings.RegisterListener(&a);
    settings.RegisterListener(&a);
    settings.WriteLong(L"K", 1);
    EXPECT_EQ(a.calls.size(), 1u);
    settings.UnregisterListener(&a);
    settings.WriteLong(L"K", 2);
    EXPECT_EQ(a.calls.size(), 1u);

    settings.RegisterListener(nullptr);
    // The listener was already removed above, so this second removal is the misuse that logs the
    // mListeners assertion.
    settings.UnregisterListener(&a);
    const std::string log = Log();
    EXPECT_NE(log.find(" 5    Assert failed: sl!=NULL\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" 5    Assert failed: mListeners.find(sl) != mListeners.end()\n"), std::string::npos);
    EXPECT_NE(log.find("Korvel::CSettings::RegisterListener at "), std::string::npos);
    // Notifying still works after the null registration, so the null pointer was not kept in the
    // list.
    settings.WriteLong(L"K", 3);
    EXPECT_EQ(a.calls.size(), 1u);
}

TEST_F(SettingsTest, AListenerMayLeaveAndReadWhileItIsTold)
{
    CSettings settings;
    // Removes itself and the other listener from inside the callback, so the notifying loop must
    // survive losing both the current entry and one it has not reached yet.
    struct Leaver : ISettingListener
    {
        CSettings* settings = nullptr;
        ISettingListener* other = nullptr;
        long seen = 0;
        void OnSettingChanged_Long(const std::wstring& key, long value) override
        {
            // The new value must be stored before listeners are told; otherwise this read would
            // give the fallback -5.
            seen = settings->ReadLong(key, -5);
            settings->UnregisterListener(this);
            settings->UnregisterListener(other);
        }
    };
    Leaver x, y;
    x.settings = y.settings = &settings;
    x.other = &y;
    y.other = &x;
    settings.RegisterListener(&x);
    settings.RegisterListener(&y);
    // If x is told first, it reads 4 and y keeps 0, which makes 4. Were both told, the sum would
    // be 8.
    settings.WriteLong(L"K", 4);
    // Whichever was told first removed the other before its turn.
    EXPECT_EQ(x.seen + y.seen, 4);
    settings.WriteLong(L"K", 5);
    EXPECT_EQ(x.seen + y.seen, 4);
}

TEST_F(SettingsTest, DeleteKeyRemovesTheValueAndItsEmptiedGroupSilently)
{
    CSettings settings;
    Recorder a;
    settings.RegisterListener(&a);
    settings.WriteString(L"Plugins/P/Recovery/a.pdf", L"/tmp/a.pdf");
    // The write above was told to the listener; clearing it leaves only what DeleteKey might add.
    a.calls.clear();
    EXPECT_TRUE(settings.DeleteKey(L"Plugins/P/Recovery/a.pdf"));
    EXPECT_FALSE(Store().HasGroup(L"Plugins/P/Recovery"));
    EXPECT_TRUE(a.calls.empty());
}

TEST_F(SettingsTest, AFailedWriteReturnsFalseAndTellsNobody)
{
    // The user's folder cannot be made where a file stands.
    std::ofstream(mDir.File("blocker")) << "x";
    // With a regular file as the configuration folder, nothing can be created below it, so each
    // write fails.
    setenv("XDG_CONFIG_HOME", mDir.File("blocker").c_str(), 1);
    CSettings settings;
    Recorder a;
    settings.RegisterListener(&a);
    EXPECT_FALSE(settings.WriteLong(L"K", 1));
    EXPECT_FALSE(settings.WriteString(L"T", L"x"));
    // A read whose default cannot be saved still returns that default.
    EXPECT_EQ(settings.ReadLong(L"K", 8), 8);
    EXPECT_TRUE(a.calls.empty());
    EXPECT_NE(Log().find("Assert failed: exists\n"), std::string::npos) << Log();
}

TEST_F(SettingsTest, IntegersBeyond32BitsAreRefused)
{
    CSettings settings;
    Recorder a;
    settings.RegisterListener(&a);
    // The low 32 bits of this value are all zero, so cutting it down instead of refusing it would
    // store a 0.
    EXPECT_FALSE(settings.WriteLong(L"Big", 1L << 40));
    EXPECT_FALSE(Store().HasValue(L"Big"));
    EXPECT_TRUE(a.calls.empty());
    // The lowest 32-bit integer is still in range, and is accepted and read back unchanged.
    EXPECT_TRUE(settings.WriteLong(L"Small", -2147483647L - 1));
    EXPECT_EQ(settings.ReadLong(L"Small", 0), -2147483647L - 1);
}

TEST_F(SettingsTest, AWriteInAnotherCopyIsReadHere)
{
    // Reads once before the fork, so a value remembered by this process would show up as a stale 1
    // at the end.
    EXPECT_EQ(ReadSettingLong(L"ShowToolbar"), 1);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // The child leaves with _exit, so it neither runs the parent's exit handlers nor goes on with
    // the remaining tests. Its exit code carries the result of the write.
    if (pid == 0)
        _exit(CSettings().WriteLong(L"ShowToolbar", 0) ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(ReadSettingLong(L"ShowToolbar"), 0);
}

TEST_F(SettingsTest, RawReadsReportFoundMissingAndWriteDefaultsOnRequest)
{
    CSettingsRaw raw;
    EXPECT_FALSE(raw.SettingsExist());
    long value = 17;
    // The wrapper returns 0 for a value found and 2 for a missing one, and a missing one leaves
    // the caller's variable as it was.
    EXPECT_EQ(raw.ReadLong(L"Missing", value, false), 2);
    EXPECT_EQ(value, 17);
    EXPECT_FALSE(UserFileExists());
    // Still 2, although the 17 passed in is now saved: the code tells what was there before the
    // call.
    EXPECT_EQ(raw.ReadLong(L"Missing", value, true), 2);
    // The assignment resets the variable and passes it by reference, so the 17 checked next must
    // come from the store.
    EXPECT_EQ(raw.ReadLong(L"Missing", value = 0, false), 0);
    EXPECT_EQ(value, 17);

    std::wstring text = L"dflt";
    EXPECT_EQ(raw.ReadString(L"Group/T", text, true), 2);
    // Exists answers for groups as well as values, and takes the full path: T alone is not found
    // at the top level.
    EXPECT_TRUE(raw.Exists(L"Group"));
    EXPECT_TRUE(raw.Exists(L"Group/T"));
    EXPECT_FALSE(raw.Exists(L"T"));
    EXPECT_TRUE(raw.SettingsExist());

    // The wrapper keeps its object for the run; writes through CSettings meanwhile are not lost.
    EXPECT_TRUE(CSettings().WriteLong(L"Between", 3));
    // The older wrapper object writes after CSettings did. If it saved a stale copy of the whole
    // file, Between would be lost.
    EXPECT_TRUE(raw.WriteString(L"After", L"a", true));
    EXPECT_EQ(raw.ReadLong(L"Between", value, false), 0);
    EXPECT_EQ(value, 3);

    EXPECT_EQ(raw.DeleteValue(L"Group/T"), 0);
    // Deleting the last value of a group removes the group too.
    EXPECT_FALSE(raw.Exists(L"Group"));
    const std::string log = Log();
    EXPECT_NE(log.find(" 1 Korvel::CSettingsRaw::ReadLong; key=Missing, value=17, writeDefault=0\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(" 0    Result: 2, value=17\n"), std::string::npos) << log;
}

TEST_F(SettingsTest, DefaultsAreComparedExactly)
{
    // monostate stands for no default. A name that differs only in case gets none, just like an
    // unknown one.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(SettingDefault(L"enablelogs")));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(SettingDefault(L"Unknown")));
    EXPECT_EQ(std::get<long>(SettingDefault(L"EnableLogs")), 1);
    EXPECT_EQ(std::get<long>(SettingDefault(L"Language")), 0);
    EXPECT_EQ(std::get<long>(SettingDefault(L"CheckForUpdates")), 30);
    EXPECT_EQ(std::get<long>(SettingDefault(L"BranchCopyModeClipboard")), 2);
    EXPECT_EQ(std::get<long>(SettingDefault(L"QuickFindByTitleLength")), 3);
    EXPECT_EQ(std::get<std::wstring>(SettingDefault(L"TreeFont")), L"");
    EXPECT_TRUE(std::holds_alternative<std::wstring>(SettingDefault(L"AuthorName")));
    // The default is the current time, taken at the call, so it is bracketed by two clock readings
    // instead of compared with a fixed number.
    const long before = static_cast<long>(std::time(nullptr));
    const long stamp = std::get<long>(SettingDefault(L"LastUpdateCheck"));
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, static_cast<long>(std::time(nullptr)));
}

TEST_F(SettingsTest, TheSpecialFolderLiesOnTheUsersDesktop)
{
    // Without a user-dirs.dirs file the desktop is the Desktop folder in the home directory.
    const std::string home = mDir.File("home");
    EXPECT_EQ(std::get<std::wstring>(SettingDefault(L"SpecialFolder")),
              Utf8ToWide(home + "/Desktop/Korvel_New"));
    mkdir(mDir.File("config").c_str(), 0700);
    // The value is taken from the XDG_DESKTOP_DIR line, not the documents line before it. $HOME is
    // replaced, the space is kept, each \" becomes a plain quote, and the two bytes C3 A4 are read
    // as one UTF-8 letter. The second lookup sees the file at once, so the first result was not
    // kept.
    std::ofstream(mDir.File("config/user-dirs.dirs"))
        << "# written by xdg-user-dirs-update\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
           "XDG_DESKTOP_DIR=\"$HOME/Schreib tisch \\\"\xC3\xA4\\\"\"\n";
    EXPECT_EQ(std::get<std::wstring>(SettingDefault(L"SpecialFolder")),
              Utf8ToWide(home + "/Schreib tisch \"\xC3\xA4\"/Korvel_New"));
}

TEST_F(SettingsTest, TypedReadsOfAKeyWithAnotherDefaultTouchNothing)
{
    // TreeFont has a text default, so reading it as an integer gives 0 and saves nothing.
    EXPECT_EQ(ReadSettingLong(L"TreeFont"), 0);
    EXPECT_EQ(ReadSettingString(L"EnableLogs"), L"");
    EXPECT_EQ(ReadSettingLong(L"NoSuchSetting"), 0);
    EXPECT_FALSE(UserFileExists());
    // One assertion for each of the three reads above; an unknown name is reported the same way as
    // a default of the wrong type.
    EXPECT_EQ(CountOf(Log(), "Assert failed: Incorrect or non-convertible data type"), 3u);
}
