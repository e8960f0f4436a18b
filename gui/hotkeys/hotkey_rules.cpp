/*
 * Converts hot keys between stored names, toolkit key codes and X symbols, and also formats list
 * rows and shortens texts. Letters and digits are computed, other keys looked up, and 0 means
 * unknown in each conversion, so a result can be passed to the next without a test. The two symbol
 * conversions have to stay inverse for the key codes in use, or a grabbed key would come back as a
 * different one.
 */
#include "hotkey_rules.h"

#include <cwctype>

namespace Korvel
{

namespace
{

// Toolkit key codes and X key symbols of the keys beyond letters and digits.
struct KeyPair
{
    int keyCode;
    unsigned long keysym;
};

// Searched in both directions with the first match winning, so a code or a symbol may appear in
// one pair only.
constexpr KeyPair kKeys[] = {
    {340, 0xffbe}, {341, 0xffbf}, {342, 0xffc0}, {343, 0xffc1}, {344, 0xffc2}, {345, 0xffc3}, {346, 0xffc4},
    {347, 0xffc5}, {348, 0xffc6}, {349, 0xffc7}, {350, 0xffc8}, {351, 0xffc9}, {32, 0x0020},  {44, 0x002c},
    {46, 0x002e},  {127, 0xffff}, {312, 0xff57}, {313, 0xff50}, {314, 0xff51}, {315, 0xff52}, {316, 0xff53},
    {317, 0xff54}, {366, 0xff55}, {367, 0xff56}, {8, 0xff08},   {322, 0xff63},
};

// Must equal the key code of a pair above, or "Ins" would get no symbol.
constexpr int kInsertKeyCode = 322;

} // namespace

std::wstring HotkeyCommandName(int hotkeyId)
{
    switch (hotkeyId)
    {
    case HOTKEY_PASTE_NEW:
        return L"PASTE_CLIPBOARD_NEW";
    case HOTKEY_PASTE_CURRENT:
        return L"PASTE_CLIPBOARD_CURRENT";
    case HOTKEY_BRING_UP:
        return L"BRING_UP_KORVEL";
    default:
        return std::wstring();
    }
}

CCustomKeys::Keystroke DefaultHotkeyKeystroke(int hotkeyId, bool testMode)
{
    std::wstring key;
    switch (hotkeyId)
    {
    case HOTKEY_PASTE_NEW:
        // Some test machines' keyboards have no Insert key.
        key = testMode ? L"i" : L"Ins";
        break;
    case HOTKEY_PASTE_CURRENT:
        key = L"V";
        break;
    case HOTKEY_BRING_UP:
        key = L"Home";
        break;
    default:
        return CCustomKeys::Keystroke();
    }
    CCustomKeys::Keystroke keystroke(key);
    // Ctrl and Alt together make 2 | 1 = 3 in HotkeyModifiers.
    keystroke.ctrl = true;
    keystroke.alt = true;
    return keystroke;
}

int KeyCodeOfKeyName(const std::wstring& key)
{
    if (key.size() == 1)
    {
        const wchar_t c = key[0];
        // Either case gives the upper-case code: "i" is 105 - 97 + 65 = 73, the same as "I".
        if (c >= L'a' && c <= L'z')
            return c - L'a' + 'A';
        if ((c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9'))
            return c;
    }
    // The hot key's default names the key "Ins" where the dialog's table says "Insert": both are the key.
    if (key == L"Ins")
        return kInsertKeyCode;
    for (const CCustomKeys::KeyName& name : CCustomKeys::sKeyNames)
        if (key == name.name)
            return name.keyCode;
    return 0;
}

unsigned long KeysymOfKeyCode(int keyCode)
{
    if (keyCode >= 'A' && keyCode <= 'Z')
        return static_cast<unsigned long>(keyCode - 'A' + 'a');
    if (keyCode >= '0' && keyCode <= '9')
        return static_cast<unsigned long>(keyCode);
    for (const KeyPair& pair : kKeys)
        if (pair.keyCode == keyCode)
            return pair.keysym;
    return 0;
}

int KeyCodeOfKeysym(unsigned long keysym)
{
    if (keysym >= 'a' && keysym <= 'z')
        return static_cast<int>(keysym - 'a' + 'A');
    // Upper-case symbols are accepted as well, though KeysymOfKeyCode yields lower-case ones: 118
    // and 86 both give 86.
    if ((keysym >= 'A' && keysym <= 'Z') || (keysym >= '0' && keysym <= '9'))
        return static_cast<int>(keysym);
    for (const KeyPair& pair : kKeys)
        if (pair.keysym == keysym)
            return pair.keyCode;
    return 0;
}

int HotkeyModifiers(const CCustomKeys::Keystroke& keystroke)
{
    return (keystroke.alt ? 1 : 0) | (keystroke.ctrl ? 2 : 0) | (keystroke.shift ? 4 : 0);
}

std::wstring CutToCharacters(const std::wstring& text, size_t count)
{
    // A wide character is a whole character here, except where a text came in as UTF-16 code units: a
    // surrogate pair is never split.
    if (text.size() <= count)
        return text;
    size_t end = count;
    // With count 3 and the units a, b, D83D, DE00 the cut would fall inside the pair, so end drops
    // to 2 and "ab" is returned. Count 0 skips the look-back, which would read before the text.
    if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF)
        --end;
    return text.substr(0, end);
}

std::wstring CaptureTargetRow(const std::wstring& databasePath)
{
    const size_t slash = databasePath.find_last_of(L'/');
    if (slash == std::wstring::npos)
        return databasePath + L" ()";
    // "/data/a.db" gives "a.db (/data)". For "/a.db" the part before the slash is empty, so the
    // root is written out: "a.db (/)".
    const std::wstring folder = slash == 0 ? std::wstring(L"/") : databasePath.substr(0, slash);
    return databasePath.substr(slash + 1) + L" (" + folder + L")";
}

} // namespace Korvel
