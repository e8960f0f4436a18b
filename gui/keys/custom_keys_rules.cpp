/*
 * Decides whether a struck key makes a keystroke and carries assignments out on the CCustomKeys
 * registry that the editor refers to but does not own. SelectCategory remembers a category and
 * CommandRows builds its rows together with mCommands, so that row i always means mCommands[i].
 * StrikeKey, KeystrokeOf and Remove look their row up there through CommandAt, which means a
 * category has to be selected before they can find a command. StrikeKey first puts the key through
 * CheckStruckKey, then looks for another holder of the keystroke, and writes to the registry last.
 */
#include "custom_keys_rules.h"

#include <set>

#include "logger.h"

namespace Korvel
{

namespace
{

// Compared with the code from the window's key event, which arrives unconverted, so these values
// must equal the toolkit's own codes for the three modifiers.
constexpr int kKeyShift = 306;
constexpr int kKeyAlt = 307;
constexpr int kKeyControl = 308;

bool IsLetterOrDigit(int code)
{
    return (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z') || (code >= '0' && code <= '9');
}

} // namespace

// The checks go from modifiers to letters and digits to the key-name table. On a refusal the
// keystroke has its flags set but an empty key.
KeyCheck CheckStruckKey(const StruckKey& key)
{
    KeyCheck check;
    check.keystroke.ctrl = key.ctrl;
    check.keystroke.alt = key.alt;
    check.keystroke.shift = key.shift;
    const int code = key.keyCode;
    if (code == kKeyShift || code == kKeyAlt || code == kKeyControl)
    {
        KV_LOG(LOG_DETAIL) << "not ok (1)";
        check.refusal = KeyRefusal::ModifierAlone;
        return check;
    }
    if (IsLetterOrDigit(code))
    {
        if (!key.ctrl)
        {
            KV_LOG(LOG_DETAIL) << "not ok (2)";
            check.refusal = KeyRefusal::NeedsCtrl;
            return check;
        }
        // Stored in upper case so that one key has one text: 'k' is 107, and 107 - 97 + 65 = 75,
        // which is 'K'. Duplicates are found by comparing texts, and Ctrl-k would otherwise not
        // match Ctrl-K.
        const wchar_t character =
            code >= 'a' && code <= 'z' ? static_cast<wchar_t>(code - 'a' + 'A') : static_cast<wchar_t>(code);
        check.keystroke.key = std::wstring(1, character);
        check.keystroke.shift = false;
        return check;
    }
    for (const CCustomKeys::KeyName& name : CCustomKeys::sKeyNames)
    {
        if (name.keyCode != code)
            continue;
        // One modifier is enough here, Shift included, unlike for letters and digits, where only
        // Ctrl counts.
        if (!name.usableAlone && !key.ctrl && !key.shift && !key.alt)
        {
            KV_LOG(LOG_DETAIL) << "not ok (3)";
            check.refusal = KeyRefusal::NeedsModifier;
            return check;
        }
        check.keystroke.key = name.name;
        return check;
    }
    KV_LOG(LOG_DETAIL) << "not ok (4)";
    check.refusal = KeyRefusal::NotAllowed;
    return check;
}

const wchar_t* RefusalMessage(KeyRefusal refusal)
{
    switch (refusal)
    {
    case KeyRefusal::NeedsCtrl:
        return L"Not allowed without CTRL";
    case KeyRefusal::NotAllowed:
        return L"Not allowed";
    case KeyRefusal::NeedsModifier:
        return L"Not allowed without CTRL, SHIFT or ALT";
    case KeyRefusal::None:
    case KeyRefusal::ModifierAlone:
        break;
    }
    return L"";
}

CCustomKeysEditor::CCustomKeysEditor(CCustomKeys& keys) : mKeys(keys) {}

std::vector<std::wstring> CCustomKeysEditor::CategoryRows() const
{
    // The set folds the many commands of a category into one row and sorts by id, so the order
    // does not follow the titles shown.
    std::set<std::wstring> categories;
    for (const auto& [command, keystroke] : mKeys.GetKeystrokes())
        categories.insert(command.category);
    std::vector<std::wstring> rows;
    const auto& titles = mKeys.GetCategoryTitles();
    for (const std::wstring& category : categories)
    {
        // A category without a title is shown by its id, and CommandRows accepts either text when
        // it looks for the commands.
        const auto title = titles.find(category);
        rows.push_back(title != titles.end() ? title->second : category);
        KV_LOG(LOG_DETAIL) << "Append category: " << rows.back();
    }
    return rows;
}

std::vector<std::wstring> CCustomKeysEditor::SelectCategory(const std::wstring& rowText)
{
    mCategoryRow = rowText;
    return CommandRows();
}

std::vector<std::wstring> CCustomKeysEditor::CommandRows()
{
    // Filled in step with the rows below. Row numbers from an earlier listing lose their meaning
    // here, as do pointers from CommandAt.
    mCommands.clear();
    std::vector<std::wstring> rows;
    const auto& titles = mKeys.GetCategoryTitles();
    // A copy: GetKeystroke may not add to the cache here (every command walked is in it), but the walk
    // must not depend on that.
    const CCustomKeys::KeystrokeMap cache = mKeys.GetKeystrokes();
    for (const auto& [command, cached] : cache)
    {
        const auto title = titles.find(command.category);
        const bool belongs =
            command.category == mCategoryRow || (title != titles.end() && title->second == mCategoryRow);
        if (!belongs)
            continue;
        std::wstring row = command.label;
        // The empty default has no effect, since a command already in the cache keeps its cached
        // keystroke.
        const std::wstring keystroke = mKeys.GetKeystroke(command, CCustomKeys::Keystroke()).ToString();
        if (!keystroke.empty())
            row += L" (" + keystroke + L")";
        rows.push_back(row);
        mCommands.push_back(command);
        KV_LOG(LOG_DETAIL) << "add cmd: " << command.label;
    }
    return rows;
}

const CCustomKeys::Command* CCustomKeysEditor::CommandAt(int row) const
{
    // The sign is tested before the cast, because -1, a list's "no selection", would become a huge
    // size_t.
    if (row < 0 || static_cast<size_t>(row) >= mCommands.size())
        return nullptr;
    return &mCommands[row];
}

bool CCustomKeysEditor::KeystrokeOf(int row, CCustomKeys::Keystroke& keystroke) const
{
    const CCustomKeys::Command* command = CommandAt(row);
    if (!command)
        return false;
    keystroke = mKeys.GetKeystroke(*command, CCustomKeys::Keystroke());
    KV_LOG(LOG_DETAIL) << "Keystroke for " << command->id << ": " << keystroke.ToString();
    return true;
}

CCustomKeysEditor::Strike CCustomKeysEditor::StrikeKey(int row, const StruckKey& key,
                                                       const OverrideQuestion& askOverride)
{
    Strike strike;
    const CCustomKeys::Command* selected = CommandAt(row);
    if (!selected)
        return strike;
    // A copy, since CommandAt points into mCommands, which would be refilled if the rows were made
    // again while the question is open.
    const CCustomKeys::Command command = *selected;
    const KeyCheck check = CheckStruckKey(key);
    strike.keystroke = check.keystroke;
    if (check.refusal != KeyRefusal::None)
    {
        strike.outcome = Outcome::Refused;
        strike.refusal = check.refusal;
        return strike;
    }
    const std::wstring text = check.keystroke.ToString();
    // Suppose Copy is selected and Ctrl-V is struck while Paste holds it. The question gets
    // "Ctrl-V" and "Paste"; on yes Paste is left with an empty keystroke and Copy receives Ctrl-V,
    // on no neither changes.
    for (const auto& [other, keystroke] : mKeys.GetKeystrokes())
    {
        if (keystroke.ToString() != text)
            continue;
        if (other.IsSameCommand(command))
        {
            strike.outcome = Outcome::Unchanged;
            return strike;
        }
        // Copied before the question and the write, so that it does not depend on the map entry.
        // The loop is left right after the write and does not walk on over a changed map.
        const CCustomKeys::Command holder = other;
        if (!askOverride || !askOverride(text, holder.label))
        {
            KV_LOG(LOG_DETAIL) << "No";
            strike.outcome = Outcome::Declined;
            return strike;
        }
        KV_LOG(LOG_DETAIL) << "Yes";
        mKeys.SetKeystroke(holder, CCustomKeys::Keystroke());
        break;
    }
    KV_LOG(LOG_DETAIL) << "User assigned " << text << " to " << command.id;
    mKeys.SetKeystroke(command, check.keystroke);
    strike.outcome = Outcome::Assigned;
    return strike;
}

bool CCustomKeysEditor::Remove(int row)
{
    const CCustomKeys::Command* command = CommandAt(row);
    if (!command)
        return false;
    // An empty keystroke is written as a value of its own, which overrides the default at later
    // lookups.
    mKeys.SetKeystroke(*command, CCustomKeys::Keystroke());
    KV_LOG(LOG_DETAIL) << "Removed for: " << command->id;
    return true;
}

} // namespace Korvel
