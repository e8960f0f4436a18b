// The rules of the keyboard-shortcuts dialog without a window: which struck keys make a keystroke and
// why the others are refused, which categories and commands the dialog lists with which texts, and what
// assigning, overriding and removing a keystroke do to the registry. The dialog gathers the events,
// asks these rules and shows their answers (translated there).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "custom_keys.h"

namespace Korvel
{

// A key-down as the toolkit reports it: the key code (upper-case letters and digits are their ASCII
// codes; lower-case letter codes are accepted too) and the modifiers held.
struct StruckKey
{
    int keyCode = 0;
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
};

enum class KeyRefusal
{
    None,
    // Shift, Alt or Ctrl itself: refused without a word.
    ModifierAlone,
    // A letter or digit without Ctrl.
    NeedsCtrl,
    // A key that is neither a letter, a digit nor in the key-name table.
    NotAllowed,
    // A key of the table that is not usable alone, struck without Ctrl, Shift or Alt.
    NeedsModifier,
};

struct KeyCheck
{
    KeyRefusal refusal = KeyRefusal::None;
    // The keystroke made of the key when it is accepted. A letter or digit with Ctrl drops Shift, so
    // Ctrl+Shift+K is Ctrl-K.
    CCustomKeys::Keystroke keystroke;
};

KeyCheck CheckStruckKey(const StruckKey& key);

// The English message the key field shows for a refusal (translated by the window); empty for none and
// for a modifier struck alone.
const wchar_t* RefusalMessage(KeyRefusal refusal);

// The dialog's lists and assignments over the registry's cache.
class CCustomKeysEditor
{
public:
    explicit CCustomKeysEditor(CCustomKeys& keys);

    // One row per category that has commands in the cache, in category-id order: its title, else its id.
    std::vector<std::wstring> CategoryRows() const;
    // Lists the commands of the category row (its id or its title, compared exactly) in the cache's
    // order; each row is the label, with " (" keystroke ")" when the command has one. These commands
    // are what the row numbers of the other operations mean until the next call.
    std::vector<std::wstring> SelectCategory(const std::wstring& rowText);
    // The rows of the category selected last, made again from the cache.
    std::vector<std::wstring> CommandRows();
    const std::vector<CCustomKeys::Command>& Commands() const { return mCommands; }

    // The keystroke in force of the command in the row; false for a row outside the list.
    bool KeystrokeOf(int row, CCustomKeys::Keystroke& keystroke) const;

    enum class Outcome
    {
        // No command in that row.
        Ignored,
        // The key makes no keystroke (see KeyCheck::refusal).
        Refused,
        // The command has that keystroke already: nothing changes and nothing is asked.
        Unchanged,
        // Another command has it and the user kept it there.
        Declined,
        // The command has the keystroke now (and the other one, if any, has none).
        Assigned,
    };
    struct Strike
    {
        Outcome outcome = Outcome::Ignored;
        KeyRefusal refusal = KeyRefusal::None;
        CCustomKeys::Keystroke keystroke;
    };
    // Asked when another command holds the keystroke: its text and the other command's label; true
    // takes the keystroke away from the other command.
    using OverrideQuestion =
        std::function<bool(const std::wstring& keystroke, const std::wstring& otherLabel)>;
    Strike StrikeKey(int row, const StruckKey& key, const OverrideQuestion& askOverride);

    // The command in the row has no keystroke afterwards; false for a row outside the list.
    bool Remove(int row);

private:
    const CCustomKeys::Command* CommandAt(int row) const;

    CCustomKeys& mKeys;
    std::wstring mCategoryRow;
    std::vector<CCustomKeys::Command> mCommands;
};

} // namespace Korvel
