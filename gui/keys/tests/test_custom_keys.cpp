// The custom-keys registry over a settings store in a temporary folder: lookups over defaults, the
// first lookup's keystroke and label kept, checkpoint and revert, and what Save leaves stored.
#include "custom_keys.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <memory>

#include "registry_store.h"
#include "temp_dir.h"

namespace Korvel::Testing
{
namespace
{

using Keystroke = CCustomKeys::Keystroke;
using Command = CCustomKeys::Command;

// The flags are given as ctrl, alt, shift, the order in which ToString writes them.
Keystroke Key(const wchar_t* key, bool ctrl = false, bool alt = false, bool shift = false)
{
    Keystroke keystroke(key);
    keystroke.ctrl = ctrl;
    keystroke.alt = alt;
    keystroke.shift = shift;
    return keystroke;
}

// Takes the id before the label, while the braces need the label first. All three are strings, so
// a swap would still compile.
Command Cmd(const wchar_t* category, const wchar_t* id, const wchar_t* label = L"Label")
{
    return Command{category, label, id};
}

struct TextCase
{
    Keystroke keystroke;
    const wchar_t* text;
};

class KeystrokeTextTest : public ::testing::TestWithParam<TextCase>
{
};

TEST_P(KeystrokeTextTest, FlagsComeInTheOrderCtrlAltShiftBeforeTheKey)
{
    EXPECT_EQ(GetParam().keystroke.ToString(), GetParam().text);
}

// The last two cases show that the key alone decides whether there is a text: Ctrl and Shift with
// an empty key give nothing, not "Ctrl-Shift-".
INSTANTIATE_TEST_SUITE_P(Texts, KeystrokeTextTest,
                         ::testing::Values(TextCase{Key(L"F5", true, true, true), L"Ctrl-Alt-Shift-F5"},
                                           TextCase{Key(L"X", false, true), L"Alt-X"},
                                           TextCase{Key(L"Home", false, false, true), L"Shift-Home"},
                                           TextCase{Key(L"<", true), L"Ctrl-<"}, TextCase{Key(L"F1"), L"F1"},
                                           TextCase{Keystroke(), L""},
                                           TextCase{Key(L"", true, false, true), L""}));

// The category has no part in the path, so two commands with the same id would share their stored
// values even in different categories.
TEST(CustomKeysTest, TheRegistryPathIsTheCommandNameUnderTheGroup)
{
    EXPECT_EQ(CCustomKeys::GenRegistryPath(Cmd(L"GLOBAL_HOTKEYS", L"BRING_UP_KORVEL")),
              L"/CustomKeys/BRING_UP_KORVEL");
}

TEST(CustomKeysTest, TheKeyNameTableNamesTheCommaAndFullStopKeysByTheirShiftedCharacters)
{
    // Fixes the table's size, so adding or dropping a key name means changing this number too.
    ASSERT_EQ(CCustomKeys::sKeyNames.size(), 26u);
    const auto find = [](int code) -> const CCustomKeys::KeyName*
    {
        for (const auto& row : CCustomKeys::sKeyNames)
            if (row.keyCode == code)
                return &row;
        return nullptr;
    };
    ASSERT_NE(find(44), nullptr);
    EXPECT_STREQ(find(44)->name, L"<");
    EXPECT_STREQ(find(46)->name, L">");
    EXPECT_TRUE(find(351)->usableAlone);  // F12
    EXPECT_FALSE(find(322)->usableAlone); // Insert
    EXPECT_STREQ(find(8)->name, L"Backspace");
}

// Gives each test a fresh folder and a store over it. Tests write stored values first and then
// build their own CCustomKeys on the store, as a program start would find them.
class CustomKeysStoreTest : public ::testing::Test
{
protected:
    CustomKeysStoreTest() : mStore(std::make_unique<CRegistryStore>(mDir.File("user"), mDir.File("system")))
    {
    }

    // The store as a second running copy would see it.
    std::unique_ptr<CRegistryStore> Reopen() const
    {
        // A new object on the same two paths, so what it returns does not come from the state of
        // mStore.
        return std::make_unique<CRegistryStore>(mDir.File("user"), mDir.File("system"));
    }

    // Fatal assertions need a function returning void, and a failure leaves only this helper, not
    // the calling test.
    void Store(const wchar_t* id, const wchar_t* name, int value)
    {
        ASSERT_TRUE(mStore->WriteInteger(std::wstring(L"/CustomKeys/") + id + L"/" + name, value));
    }
    void StoreKey(const wchar_t* id, const wchar_t* key)
    {
        ASSERT_TRUE(mStore->WriteText(std::wstring(L"/CustomKeys/") + id + L"/Key", key));
    }

    // Declared before the store because members are built in this order and destroyed in reverse:
    // the folder exists before the store opens its files and outlasts it.
    TempDir mDir;
    std::unique_ptr<CRegistryStore> mStore;
};

TEST_F(CustomKeysStoreTest, TheFirstLookupDecidesKeystrokeAndLabel)
{
    CCustomKeys keys(mStore.get());

    EXPECT_EQ(keys.GetKeystroke(Cmd(L"ITEMS_MENU", L"PASTE", L"Paste"), Key(L"V", true)).ToString(),
              L"Ctrl-V");
    // Another default and another label later change nothing: neither is part of the identity.
    EXPECT_EQ(keys.GetKeystroke(Cmd(L"ITEMS_MENU", L"PASTE", L"Insert"), Key(L"F9")).ToString(), L"Ctrl-V");
    // The empty default would give a title without a tab if it were used. The cached Ctrl-V wins
    // again.
    EXPECT_EQ(keys.GetCustomizedMenuTitle(Cmd(L"ITEMS_MENU", L"PASTE", L"Paste"), Keystroke()),
              L"Paste\tCtrl-V");
    // Three lookups with two labels leave one entry, which carries the label of the first.
    ASSERT_EQ(keys.GetKeystrokes().size(), 1u);
    EXPECT_EQ(keys.GetKeystrokes().begin()->first.label, L"Paste");
}

// One row of stored values, a default and the two expected texts. The flags stand as ctrl, shift,
// alt here, but Key() takes ctrl, alt, shift.
struct StoredCase
{
    const char* name;
    // -1: value absent.
    int ctrl, shift, alt;
    const wchar_t* key; // null: value absent
    Keystroke defaultKeystroke;
    const wchar_t* expected;
    const wchar_t* menuTitle;
};

class StoredKeystrokeTest : public CustomKeysStoreTest, public ::testing::WithParamInterface<StoredCase>
{
};

// In "all four" the default is Ctrl-C and the store holds ctrl 0, shift 1, alt 1 and F9. Each
// stored value replaces its counterpart, the 0 included, which gives Alt-Shift-F9 without Ctrl.
TEST_P(StoredKeystrokeTest, StoredValuesOverrideTheDefaultValueByValue)
{
    const StoredCase& c = GetParam();
    if (c.ctrl >= 0)
        Store(L"COPY", L"Ctrl", c.ctrl);
    if (c.shift >= 0)
        Store(L"COPY", L"Shift", c.shift);
    if (c.alt >= 0)
        Store(L"COPY", L"Alt", c.alt);
    // Null writes nothing and leaves the default's key in force, while an empty string is written
    // and counts as a removed keystroke.
    if (c.key)
        StoreKey(L"COPY", c.key);
    CCustomKeys keys(mStore.get());

    EXPECT_EQ(keys.GetKeystroke(Cmd(L"ITEMS_MENU", L"COPY", L"Copy"), c.defaultKeystroke).ToString(),
              c.expected);
    // The default is empty this time, so the expected title can only come from the keystroke kept
    // by the lookup above.
    EXPECT_EQ(keys.GetCustomizedMenuTitle(Cmd(L"ITEMS_MENU", L"COPY", L"Copy"), Keystroke()), c.menuTitle);
}

INSTANTIATE_TEST_SUITE_P(
    Values, StoredKeystrokeTest,
    ::testing::Values(
        StoredCase{"nothing stored", -1, -1, -1, nullptr, Key(L"C", true), L"Ctrl-C", L"Copy\tCtrl-C"},
        StoredCase{"all four", 0, 1, 1, L"F9", Key(L"C", true), L"Alt-Shift-F9", L"Copy\tAlt-Shift-F9"},
        // The flags of the default stay when only the key is stored.
        StoredCase{"key only", -1, -1, -1, L"K", Key(L"C", true), L"Ctrl-K", L"Copy\tCtrl-K"},
        // A removed keystroke: no tab, so no accelerator.
        StoredCase{"empty key", 1, 0, 0, L"", Key(L"C", true), L"", L"Copy"},
        // Only the empty key stored: the default's flags stay, but make no keystroke.
        StoredCase{"empty key alone", -1, -1, -1, L"", Key(L"C", true), L"", L"Copy"},
        StoredCase{"flags only", 1, 1, 0, nullptr, Key(L"F3"), L"Ctrl-Shift-F3", L"Copy\tCtrl-Shift-F3"}));

TEST_F(CustomKeysStoreTest, RevertReturnsToTheCheckpointAndDropsLaterCommands)
{
    CCustomKeys keys(mStore.get());
    const Command paste = Cmd(L"ITEMS_MENU", L"PASTE");
    const Command copy = Cmd(L"ITEMS_MENU", L"COPY");
    // Paste has to be in the cache before the checkpoint and Copy must come after it, since the
    // test tells the two apart by that.
    keys.GetKeystroke(paste, Key(L"V", true));
    keys.CreateCheckpoint();

    keys.SetKeystroke(paste, Key(L"P", true));
    keys.GetKeystroke(copy, Key(L"C", true));
    // Written after Copy was looked up, so the cached Ctrl-C does not see it. Only a fresh read
    // after the revert can find Y, which joins the default's Ctrl to make Ctrl-Y.
    StoreKey(L"COPY", L"Y");
    keys.RevertToCheckpoint();

    EXPECT_EQ(keys.GetKeystroke(paste, Keystroke()).ToString(), L"Ctrl-V");
    // Counted before Copy is looked up again, because that lookup puts it back into the cache.
    ASSERT_EQ(keys.GetKeystrokes().size(), 1u);
    // Dropped from the cache, so the store is read again.
    EXPECT_EQ(keys.GetKeystroke(copy, Key(L"C", true)).ToString(), L"Ctrl-Y");
}

TEST_F(CustomKeysStoreTest, SaveStoresExactlyTheCachedCommands)
{
    // Stored but never looked up, so it is not in the cache and the save has to drop it.
    StoreKey(L"GONE", L"G");
    CCustomKeys keys(mStore.get());
    // Only looked up, never set: a lookup is enough for a command to be saved with its default.
    keys.GetKeystroke(Cmd(L"FILE_MENU", L"NEW_DATABASE"), Key(L"N", true));
    keys.SetKeystroke(Cmd(L"ITEMS_MENU", L"PASTE"), Key(L"F9", false, true, true));
    keys.SetKeystroke(Cmd(L"ITEMS_MENU", L"CUT"), Keystroke());

    ASSERT_TRUE(keys.Save());

    const auto store = Reopen();
    // The expected order is by category and then by id, although PASTE was set before CUT.
    EXPECT_EQ(store->ListGroups(L"/CustomKeys"),
              (std::vector<std::wstring>{L"NEW_DATABASE", L"CUT", L"PASTE"}));
    // Starts at a value that no flag has, so a read that leaves it untouched cannot pass for 1.
    int32_t value = -1;
    EXPECT_EQ(store->ReadInteger(L"/CustomKeys/PASTE/Alt", value), REG_FOUND);
    EXPECT_EQ(value, 1);
    std::wstring key;
    // The string is empty beforehand, so REG_FOUND is what shows that the empty key was really
    // stored.
    EXPECT_EQ(store->ReadText(L"/CustomKeys/CUT/Key", key), REG_FOUND);
    EXPECT_EQ(key, L"");
    // The next run reads what was saved, whatever defaults it gives.
    CCustomKeys next(store.get());
    // The default brings Ctrl, so the result also shows that flags which are off are saved: a
    // missing Ctrl value would give Ctrl-Alt-Shift-F9.
    EXPECT_EQ(next.GetKeystroke(Cmd(L"ITEMS_MENU", L"PASTE"), Key(L"V", true)).ToString(), L"Alt-Shift-F9");
    EXPECT_EQ(next.GetKeystroke(Cmd(L"ITEMS_MENU", L"CUT"), Key(L"X", true)).ToString(), L"");
    // The default is empty, so a leftover entry would show up as G. The different category does
    // not matter, since stored values are found by id.
    EXPECT_EQ(next.GetKeystroke(Cmd(L"FILE_MENU", L"GONE"), Keystroke()).ToString(), L"");
}

// The registry is saved before any command was looked up. What is stored follows the cache alone,
// so the PASTE entry goes and the group with it.
TEST_F(CustomKeysStoreTest, SaveWithAnEmptyCacheRemovesTheGroup)
{
    StoreKey(L"PASTE", L"V");
    CCustomKeys keys(mStore.get());

    EXPECT_TRUE(keys.Save());

    EXPECT_FALSE(Reopen()->HasGroup(L"/CustomKeys"));
}

TEST(CustomKeysWithoutStoreTest, LookupsGiveTheDefaultAndSaveFails)
{
    // Without a store the lookup falls back to the default it was given, and Save reports failure
    // since it has nowhere to write.
    CCustomKeys keys(nullptr);
    EXPECT_EQ(keys.GetKeystroke(Cmd(L"VIEW_MENU", L"FOCUS_TREE_PANE"), Key(L"F5")).ToString(), L"F5");
    EXPECT_FALSE(keys.Save());
}

// A save that cannot finish must not cost the assignments stored before: it stores all or nothing. The
// settings file may not grow here, so the new set of commands cannot be written.
TEST_F(CustomKeysStoreTest, ASaveThatFailsKeepsEveryStoredAssignment)
{
    // Not in the cache, so a finished save would remove it. Finding it afterwards shows that the
    // old set was not cleared first.
    StoreKey(L"A_OLD", L"O");
    for (const wchar_t* id : {L"B", L"C"})
    {
        Store(id, L"Ctrl", 1);
        Store(id, L"Shift", 0);
        Store(id, L"Alt", 0);
        StoreKey(id, L"K");
    }
    CCustomKeys keys(mStore.get());
    keys.SetKeystroke(Cmd(L"M", L"B"), Key(L"J", true));
    keys.SetKeystroke(Cmd(L"M", L"C"), Key(L"L", true));
    keys.SetKeystroke(Cmd(L"M", L"D_NEW"), Key(L"N", true));
    // The size is taken once the old values are stored, so that the limit fits the present file
    // and leaves no room for growth.
    struct stat file = {};
    ASSERT_EQ(stat(mStore->UserFile().c_str(), &file), 0);

    // Writing past the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets
    // the write fail with an error that Save can report, so this comes before the limit is set.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved = {};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limited = saved;
    // Only the soft limit is lowered. The hard one stays, which allows the process to raise the
    // soft one again afterwards.
    limited.rlim_cur = static_cast<rlim_t>(file.st_size);
    setrlimit(RLIMIT_FSIZE, &limited);
    // The result is kept and checked later, so that Save alone runs under the limit and the test's
    // own output does not.
    const bool result = keys.Save();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(result);
    const auto store = Reopen();
    std::wstring key;
    EXPECT_EQ(store->ReadText(L"/CustomKeys/A_OLD/Key", key), REG_FOUND);
    EXPECT_EQ(key, L"O");
    // C was changed to Ctrl-L in the cache, so K shows that the stored entry was not partly
    // overwritten.
    EXPECT_EQ(store->ReadText(L"/CustomKeys/C/Key", key), REG_FOUND);
    EXPECT_EQ(key, L"K");
    EXPECT_FALSE(store->HasGroup(L"/CustomKeys/D_NEW"));
}

} // namespace
} // namespace Korvel::Testing
