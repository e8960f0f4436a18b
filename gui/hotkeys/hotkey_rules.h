// The rules of the global hot keys without the toolkit or the display: the three commands and their
// default keystrokes, a keystroke's key as the toolkit's key code and as the X key symbol (both ways), the
// modifier flags, the rows of the capture-target list, and texts cut to a number of characters.
#pragma once

#include <string>

#include "custom_keys.h"

namespace Korvel
{

// The hot-key ids, which are also the order of the commands.
enum HotkeyId
{
    HOTKEY_PASTE_NEW = 1,
    HOTKEY_PASTE_CURRENT = 2,
    HOTKEY_BRING_UP = 3,
};

// The category of the hot-key commands in the custom-keys registry.
inline constexpr const wchar_t* kHotkeyCategory = L"GLOBAL_HOTKEYS";

// "PASTE_CLIPBOARD_NEW", "PASTE_CLIPBOARD_CURRENT", "BRING_UP_KORVEL"; empty for another id.
std::wstring HotkeyCommandName(int hotkeyId);
// Ctrl+Alt with "Ins" (test mode: "i"), "V" and "Home"; Shift off. No keystroke for another id.
CCustomKeys::Keystroke DefaultHotkeyKeystroke(int hotkeyId, bool testMode);

// The toolkit's key code of a stored key name: a letter (either case) as its upper-case code, a digit, a
// name of the keyboard-shortcuts dialog's table, or "Ins". 0 for anything else.
int KeyCodeOfKeyName(const std::wstring& key);
// The X key symbol of a toolkit key code (letters as lower-case symbols); 0 when it has none here.
unsigned long KeysymOfKeyCode(int keyCode);
// The other way; 0 for a symbol with no key code here.
int KeyCodeOfKeysym(unsigned long keysym);
// Alt 1, Ctrl 2, Shift 4.
int HotkeyModifiers(const CCustomKeys::Keystroke& keystroke);

// The first count characters of the text (whole characters, never part of one).
std::wstring CutToCharacters(const std::wstring& text, size_t count);

// A row of the capture-target list: "<name.ext> (<folder>)"; a path without folder shows an empty one.
std::wstring CaptureTargetRow(const std::wstring& databasePath);

} // namespace Korvel
