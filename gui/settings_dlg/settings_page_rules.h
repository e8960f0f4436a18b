// How the settings pages show stored values and what they store back, without a window: each control's
// state from its setting (values outside a control's choices fall back to one choice, which OK then
// writes back), the value written from the control, and the language choice over its table.
#pragma once

#include <cstddef>
#include <string>

namespace Korvel
{

// A plain on/off setting: ticked when not 0; 1 or 0 back.
bool TickedFromSetting(long value);
long SettingFromTicked(bool ticked);

// "CheckForUpdates" counts days between automatic checks: ticked when more than 0; ticked stores 30.
bool UpdatesTickedFromSetting(long value);
long UpdatesSettingFromTicked(bool ticked);

// Two-way radio choices whose first choice is the setting 0 ("OpeningReadOnly": read-only mode first;
// "EnableLogs": logging off first): any other value selects the second. The second writes 1.
int ZeroOrOtherChoiceFromSetting(long value);
long ZeroOrOtherSettingFromChoice(int choice);

// "BranchCopyModeClipboard": 1 (the parent only) is the first choice, anything else the second (all the
// children, which stores 2).
int ClipboardCopyChoiceFromSetting(long value);
long ClipboardCopySettingFromChoice(int choice);

// "BranchCopyMode": 1 (the parent only), 2 (the children too), anything else the third choice (ask
// every time, which stores 0).
int DragCopyChoiceFromSetting(long value);
long DragCopySettingFromChoice(int choice);

// "TreeFont" holds a font description; empty means the tree's default font. The custom font is on when
// it is not empty; OK stores the picked font's description only while it is on and the font is valid.
bool CustomFontFromSetting(const std::wstring& value);
std::wstring TreeFontSettingFrom(bool custom, bool fontValid, const std::wstring& description);

// The row of the language choice for a stored "Language": the last row with that number, the first
// (the system's language) when none has it.
size_t LanguageRowFromSetting(long value);
// The stored number of a row; the system's language (0) for a row beyond the table.
long LanguageSettingFromRow(size_t row);
// The restart message is shown when the stored number changes.
bool LanguageChangeNeedsRestart(long stored, long chosen);

} // namespace Korvel
