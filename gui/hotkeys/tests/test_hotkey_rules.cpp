// The hot keys' rules: every key the keyboard-shortcuts dialog can store maps to an X key symbol and back
// to the same key code (so a press finds its command again), the defaults, and texts cut to whole
// characters.
#include "hotkey_rules.h"

#include <gtest/gtest.h>

namespace Korvel
{
namespace
{

TEST(HotkeyRulesTest, EveryStorableKeyMapsToASymbolAndBack)
{
    std::vector<std::wstring> names;
    for (const CCustomKeys::KeyName& name : CCustomKeys::sKeyNames)
        names.push_back(name.name);
    for (wchar_t c = L'A'; c <= L'Z'; ++c)
        names.push_back(std::wstring(1, c));
    for (wchar_t c = L'0'; c <= L'9'; ++c)
        names.push_back(std::wstring(1, c));
    for (const std::wstring& name : names)
    {
        const int code = KeyCodeOfKeyName(name);
        ASSERT_NE(code, 0) << name;
        const unsigned long keysym = KeysymOfKeyCode(code);
        ASSERT_NE(keysym, 0u) << name;
        EXPECT_EQ(KeyCodeOfKeysym(keysym), code) << name;
    }
}

struct KeyCase
{
    const wchar_t* name;
    int keyCode;
    unsigned long keysym;
};

class HotkeyKeyTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(HotkeyKeyTest, NameCodeAndSymbol)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(KeyCodeOfKeyName(c.name), c.keyCode);
    EXPECT_EQ(KeysymOfKeyCode(c.keyCode), c.keysym);
}

// X symbols: "i" 0x69, Insert 0xff63, Home 0xff50, F5 0xffc2, Delete 0xffff, comma 0x2c.
INSTANTIATE_TEST_SUITE_P(Keys, HotkeyKeyTest,
                         ::testing::Values(KeyCase{L"i", 'I', 0x69}, KeyCase{L"V", 'V', 0x76},
                                           KeyCase{L"Ins", 322, 0xff63}, KeyCase{L"Insert", 322, 0xff63},
                                           KeyCase{L"Home", 313, 0xff50}, KeyCase{L"F5", 344, 0xffc2},
                                           KeyCase{L"Del", 127, 0xffff}, KeyCase{L"<", 44, 0x2c},
                                           KeyCase{L"7", '7', 0x37}, KeyCase{L"", 0, 0},
                                           KeyCase{L"Hyper", 0, 0}, KeyCase{L"\u00e4", 0, 0}));

TEST(HotkeyRulesTest, TheDefaultsAreCtrlAltWithTheirKeys)
{
    const auto text = [](int id, bool testMode) { return DefaultHotkeyKeystroke(id, testMode).ToString(); };
    EXPECT_EQ(text(HOTKEY_PASTE_NEW, false), L"Ctrl-Alt-Ins");
    EXPECT_EQ(text(HOTKEY_PASTE_NEW, true), L"Ctrl-Alt-i");
    EXPECT_EQ(text(HOTKEY_PASTE_CURRENT, false), L"Ctrl-Alt-V");
    EXPECT_EQ(text(HOTKEY_BRING_UP, true), L"Ctrl-Alt-Home");
    EXPECT_EQ(text(4, false), L"");
    EXPECT_EQ(HotkeyCommandName(HOTKEY_BRING_UP), L"BRING_UP_KORVEL");
    EXPECT_EQ(HotkeyModifiers(DefaultHotkeyKeystroke(HOTKEY_PASTE_CURRENT, false)), 3);
    CCustomKeys::Keystroke shifted(L"F5");
    shifted.shift = true;
    EXPECT_EQ(HotkeyModifiers(shifted), 4);
}

TEST(HotkeyRulesTest, TextsAreCutToWholeCharacters)
{
    EXPECT_EQ(CutToCharacters(std::wstring(300, L'a'), 255), std::wstring(255, L'a'));
    EXPECT_EQ(CutToCharacters(L"short", 255), L"short");
    // Characters beyond the 16-bit range count one each and are never split.
    std::wstring clefs;
    for (int i = 0; i < 80; ++i)
        clefs += L'\U0001D11E';
    EXPECT_EQ(CutToCharacters(clefs, 63), clefs.substr(0, 63));
    EXPECT_EQ(CutToCharacters(clefs, 63).size(), 63u);
    // A text that arrived as UTF-16 units keeps a pair whole.
    const std::wstring units = std::wstring(62, L'x') + L"\xD834\xDD1E";
    EXPECT_EQ(CutToCharacters(units, 63), std::wstring(62, L'x'));
}

TEST(HotkeyRulesTest, ATargetRowShowsTheFileNameAndItsFolder)
{
    EXPECT_EQ(CaptureTargetRow(L"/home/ann/Notes \u00fc.kvd"), L"Notes \u00fc.kvd (/home/ann)");
    EXPECT_EQ(CaptureTargetRow(L"/top.kvd"), L"top.kvd (/)");
    EXPECT_EQ(CaptureTargetRow(L"bare.kvd"), L"bare.kvd ()");
}

} // namespace
} // namespace Korvel
