/*
 * Describes the fixed commands in one table and maps ids to the blocks set aside for generated
 * menu entries. The tables are built on first use, never change afterwards and are handed out by
 * reference, so pointers into them last as long as the program. FindCommand searches the command
 * table, while BlockOfId works from the block starts that FirstIdOf gives. A default keystroke is
 * kept as modifier flags and a key, and becomes text only through KeystrokeText.
 */
#include "command_table.h"

#include <algorithm>

namespace Korvel
{

namespace
{

// The category keys are named once and used both by the category list and by the command rows, so
// a row cannot drift from its category through a misspelling.
constexpr const wchar_t* FILE_MENU = L"FILE_MENU";
constexpr const wchar_t* ITEMS_MENU = L"ITEMS_MENU";
constexpr const wchar_t* VIEW_MENU = L"VIEW_MENU";
constexpr const wchar_t* TOOLS_MENU = L"TOOLS_MENU";

// Short names that keep each row of the command table on a single line.
constexpr CommandKind P = CommandKind::Plain;
constexpr CommandKind C = CommandKind::Check;

// For rows whose command starts without a keystroke.
constexpr DefaultKey None{};
// Covers the usual case of Ctrl with one key. Rows that need another combination, such as the one
// for ID_SEARCH_ADVANCED, spell out all the flags themselves.
constexpr DefaultKey Ctrl(const wchar_t* key)
{
    return DefaultKey{true, false, false, key};
}
// A key pressed without modifiers; the table uses it for function keys.
constexpr DefaultKey Key(const wchar_t* key)
{
    return DefaultKey{false, false, false, key};
}

// Shared by the alphabetical and the modification time order; manual ordering has a help text of
// its own.
const wchar_t* const kSortHelp = L"Sorts the children of the selected item.";

} // namespace

// Finds the block whose range holds the id. With an id of FIRST_IMPORT_ID + 3, the offset from the
// import block is 3, so the answer is Import as long as ID_BLOCK_SIZE is above 3. Each range is
// half open: the first id belongs to the block, and the first id plus ID_BLOCK_SIZE no longer
// does.
IdBlock BlockOfId(int id)
{
    // A new block has to be added here as well as in FirstIdOf, or its ids would be answered with
    // None. None itself must stay out of the list: its start is given as 0, so it would claim the
    // lowest ids as a block. Should two ranges ever overlap, the one listed first wins.
    static const IdBlock kOrder[] = {IdBlock::NewItem, IdBlock::FromTemplate, IdBlock::Import,
                                     IdBlock::Export,  IdBlock::ToolCommand,  IdBlock::Recent};
    for (IdBlock block : kOrder)
    {
        // The offset is signed, so an id below the block gives a negative number and is turned
        // away by the first half of the test.
        const int offset = id - FirstIdOf(block);
        if (offset >= 0 && offset < ID_BLOCK_SIZE)
            return block;
    }
    return IdBlock::None;
}

// The switch has no default branch, which lets compilers warn when an enumerator is added to
// IdBlock without a case here.
int FirstIdOf(IdBlock block)
{
    switch (block)
    {
    case IdBlock::NewItem:
        return FIRST_NEW_ITEM_ID;
    case IdBlock::FromTemplate:
        return FIRST_TEMPLATE_ID;
    case IdBlock::Import:
        return FIRST_IMPORT_ID;
    case IdBlock::Export:
        return FIRST_EXPORT_ID;
    case IdBlock::ToolCommand:
        return FIRST_TOOL_COMMAND_ID;
    case IdBlock::Recent:
        return FIRST_RECENT_ID;
    // None has no ids, so it falls through to the 0 at the end, which callers must not take for
    // the start of a block.
    case IdBlock::None:
        break;
    }
    return 0;
}

// Modifiers are always written in the order Ctrl, Alt, Shift, whatever order the user pressed them
// in, so one keystroke has exactly one text and texts can be compared directly. Ctrl and Alt with
// F give Ctrl-Alt-F.
std::wstring KeystrokeText(bool ctrl, bool alt, bool shift, const std::wstring& key)
{
    // Modifiers alone are no keystroke: without this check, Ctrl with an empty key would come out
    // as a dangling Ctrl- instead of an empty text.
    if (key.empty())
        return std::wstring();
    std::wstring text;
    if (ctrl)
        text += L"Ctrl-";
    if (alt)
        text += L"Alt-";
    if (shift)
        text += L"Shift-";
    return text + key;
}

// IsEmpty is asked first, so mKey is turned into a string only when there is a keystroke. The
// default of ID_DELETE_ITEM comes out as Ctrl-Del, and None gives an empty text.
std::wstring DefaultKey::ToString() const
{
    return IsEmpty() ? std::wstring() : KeystrokeText(mCtrl, mAlt, mShift, mKey);
}

// Pairs each category key with the caption shown for it. The new-item category is written as a
// literal because no row of the command table uses it; the other four have rows there.
const std::vector<CommandCategory>& CommandCategories()
{
    static const std::vector<CommandCategory> kCategories = {
        {FILE_MENU, L"File menu"}, {ITEMS_MENU, L"Items menu"}, {L"NEW_ITEM", L"New item..."},
        {VIEW_MENU, L"View menu"}, {TOOLS_MENU, L"Tools menu"},
    };
    return kCategories;
}

// One row for each fixed command; the generated entries for data types, templates, importers,
// exporters and tools are not listed here. An id may appear in one row only, since FindCommand
// stops at the first match and a second row would never be found. The rows of kind C are the same
// five commands that the state rules add with AddCheck, so a command that gains or loses its check
// mark has to be changed in both places.
const std::vector<CommandEntry>& CommandTable()
{
    // clang-format off
    static const std::vector<CommandEntry> kTable = {
        {ID_NEW_DATABASE, L"NEW_DATABASE", FILE_MENU, L"New database...", false, L"Create a new database.", P, Ctrl(L"N"), true},
        {ID_OPEN_DATABASE, L"OPEN_DATABASE", FILE_MENU, L"Open database...", false, L"Open a new database.", P, Ctrl(L"O"), true},
        {ID_SAVE_DATABASE, L"SAVE_DATABASE", FILE_MENU, L"Save database...", false, L"Save the existing database. You will be able to save or discard changes of individual items.", P, Ctrl(L"S"), true},
        {ID_CLOSE_DATABASE, L"CLOSE_DATABASE", FILE_MENU, L"Close database", false, L"Close the opened database. You will be prompted to save changes.", P, None, false},
        {ID_TAGS, L"TAGS", FILE_MENU, L"Tags...", false, L"View database tags", P, None, true},
        {ID_ICONS, L"ICONS", FILE_MENU, L"Icons...", false, L"Manage database icons", P, None, true},
        {ID_RECYCLE_BIN, L"RECYCLE_BIN", FILE_MENU, L"Recycle bin", false, L"Show all deleted items", P, None, false},
        {ID_SEARCH_ADVANCED, L"SEARCH_ADVANCED", FILE_MENU, L"Search...", false, L"Search...", P, DefaultKey{true, true, false, L"F"}, true},
        {ID_SEARCH_COMPLEX, L"SEARCH_COMPLEX", FILE_MENU, L"Advanced search", true, L"Advanced search", P, None, true},
        {ID_COMPACT_DATABASE, L"COMPACT_DATABASE", FILE_MENU, L"Compact database", false, L"Attempt to reduce database size by reclaiming space occupied by purged items", P, None, false},
        {ID_CLOSE_CLEAN, L"CLOSE_CLEAN", FILE_MENU, L"Close unchanged items", false, L"Reduce memory consumption by closing unchanged items.", P, None, false},
        {ID_REINDEX, L"REINDEX", FILE_MENU, L"Rebuild search index", false, L"Manually recreate full-text search index for this database file.", P, None, false},
        {ID_PASSWORD_PROTECT, L"PASSWORD_PROTECT", FILE_MENU, L"Password protection", true, L"Protect the database with a password and encrypt it", P, None, false},
        {ID_QUIT, L"QUIT", FILE_MENU, L"Exit", false, L"Quit the program", P, None, true},
        {ID_DELETE_ITEM, L"DELETE_ITEM", ITEMS_MENU, L"Delete", false, L"Reversibly delete the item. You can undelete it later.", P, Ctrl(L"Del"), true},
        {ID_DELETE_ITEM_PERM, L"DELETE_ITEM_PERM", ITEMS_MENU, L"Delete permanently", false, L"Irreversibly delete the item. You cannot undelete it.", P, DefaultKey{false, false, true, L"Del"}, true},
        {ID_SHIFT_UP, L"SHIFT_UP", ITEMS_MENU, L"Shift up", false, L"Move the item up against its siblings. This command is disabled when the branch is sorted or the item is the first one.", P, Ctrl(L"Up"), true},
        {ID_SHIFT_DOWN, L"SHIFT_DOWN", ITEMS_MENU, L"Shift down", false, L"Move the item down against its siblings. This command is disabled when the branch is sorted or the item is the last one.", P, Ctrl(L"Down"), true},
        {ID_CUT, L"CUT", ITEMS_MENU, L"Cut", false, L"Move the item to the clipboard. You can paste it in this or another database.", P, Ctrl(L"X"), true},
        {ID_COPY, L"COPY", ITEMS_MENU, L"Copy", false, L"Copy the item to the clipboard. You can paste it in this or another database.", P, Ctrl(L"C"), true},
        {ID_PASTE, L"PASTE", ITEMS_MENU, L"Paste", false, L"Insert the item contained in the clipboard.", P, Ctrl(L"V"), true},
        {ID_PASTE_REFERENCE, L"PASTE_REFERENCE", ITEMS_MENU, L"Paste reference", false, L"Insert the items contained in the clipboard as references.", P, None, true},
        {ID_RENAME, L"RENAME", ITEMS_MENU, L"Rename", false, L"", P, None, false},
        {ID_LABEL_FORMATTING, L"LABEL_FORMATTING", ITEMS_MENU, L"Title formatting", true, L"Change the appearance of the tree item title.", P, Key(L"F3"), true},
        {ID_ICONS_ITEM, L"ICONS_ITEM", ITEMS_MENU, L"Change icon...", false, L"Change the appearance of the tree item title.", P, Key(L"F4"), true},
        {ID_ADD_REMOVE_TAGS, L"ADD_REMOVE_TAGS", ITEMS_MENU, L"Add or remove tags...", false, L"Add or remove tags to/from this item..", P, None, true},
        {ID_IS_TEMPLATE, L"IS_TEMPLATE", ITEMS_MENU, L"Template item", false, L"Mark this item as a template.", C, None, false},
        {ID_ITEM_BACK, L"ITEM_BACK", VIEW_MENU, L"One item back", false, L"", P, Ctrl(L"<"), false},
        {ID_ITEM_FORWARD, L"ITEM_FORWARD", VIEW_MENU, L"One item forward", false, L"", P, Ctrl(L">"), false},
        {ID_SHOW_TOOLBAR, L"SHOW_TOOLBAR", VIEW_MENU, L"Show or hide toolbar", false, L"", P, None, false},
        {ID_SHOW_TREE_PANE, L"SHOW_TREE_PANE", VIEW_MENU, L"Show tree pane", false, L"", P, None, false},
        {ID_SHOW_TAGS, L"SHOW_TAGS", VIEW_MENU, L"Show tags", false, L"", P, None, false},
        {ID_SHOW_SEARCH_RESULTS, L"SHOW_SEARCH_RESULTS", VIEW_MENU, L"Show search results", false, L"", P, None, false},
        {ID_FOCUS_TREE_PANE, L"FOCUS_TREE_PANE", VIEW_MENU, L"Set keyboard focus to tree pane", false, L"", P, Key(L"F5"), false},
        {ID_FIND_BY_NAME, L"FIND_BY_NAME", VIEW_MENU, L"Set keyboard focus to quick find", false, L"", P, Key(L"F6"), false},
        {ID_FOCUS_ITEM_VIEW, L"FOCUS_ITEM_VIEW", VIEW_MENU, L"Set keyboard focus to item view", false, L"", P, Key(L"F7"), false},
        {ID_FOCUS_SEARCH_BOX, L"FOCUS_SEARCH_BOX", VIEW_MENU, L"Set keyboard focus to search box", false, L"", P, Key(L"F8"), false},
        {ID_EXPAND_ALL, L"EXPAND_ALL", VIEW_MENU, L"Expand entire branch", false, L"Expand the branch and all its sub-branches.", P, None, false},
        {ID_SORT_ALPHA, L"SORT_ALPHA", VIEW_MENU, L"Sort branch alphabetically", false, kSortHelp, C, None, false},
        {ID_SORT_DATEMOD, L"SORT_DATEMOD", VIEW_MENU, L"Sort branch by modification time", false, kSortHelp, C, None, false},
        {ID_SORT_MANUAL, L"SORT_MANUAL", VIEW_MENU, L"Order branch manually", false, L"Allows you to sort the branch manually using MoveUp/MoveDown operations.", C, None, false},
        {ID_JUMP_TO_REF_SOURCE, L"JUMP_TO_REF_SOURCE", VIEW_MENU, L"Jump to reference source", false, L"Moves the tree selection to the source of the reference item. This command is disabled when the selected item is not a reference item.", P, Key(L"F2"), false},
        {ID_UNDELETE, L"UNDELETE", TOOLS_MENU, L"Undelete children...", false, L"Undelete items that were children of this item before deletion. This command will be disabled when there are no deleted items in this branch.", P, None, true},
        {ID_SHOW_ITEM_REVISIONS, L"SHOW_ITEM_REVISIONS", TOOLS_MENU, L"Item revisions...", false, L"Review the editing history of this item, if any.", P, None, true},
        {ID_SEARCH_HERE, L"SEARCH_HERE", TOOLS_MENU, L"Search in this branch...", false, L"", P, None, true},
        {ID_MONITORED_FOLDER_TOGGLE, L"MONITORED_FOLDER_TOGGLE", TOOLS_MENU, L"Enable monitored folder", false, L"Calvanet will start checking for new files in the special monitored folder and add them as soon as they appear.", C, None, false},
        {ID_SETTINGS, L"SETTINGS", TOOLS_MENU, L"Settings...", false, L"", P, None, true},
        {ID_CUSTOM_KEYS, L"CUSTOM_KEYS", TOOLS_MENU, L"Customize keyboard shortcuts...", false, L"Assign keystrokes to most Calvanet operations.", P, None, false},
        {ID_CUSTOM_TOOLBAR, L"CUSTOM_TOOLBAR", TOOLS_MENU, L"Customize toolbar", true, L"Specify which tool bar buttons to show.", P, None, false},
        {ID_CUSTOM_COLUMNS, L"CUSTOM_COLUMNS", TOOLS_MENU, L"Customize item tree columns", true, L"", P, None, false},
        {ID_CHECK_FOR_UPDATES, L"CHECK_FOR_UPDATES", TOOLS_MENU, L"Check for updates...", false, L"Check for a new version on Calvanet's website", P, None, false},
        {ID_SEND_ERROR_REPORT, L"SEND_ERROR_REPORT", TOOLS_MENU, L"Send error report...", false, L"Notify the developer of Calvanet about an error. Important technical information will be sent automatically alongside.", P, None, false},
    };
    // clang-format on
    return kTable;
}

// Goes through the rows one by one and returns null for an id without a row, which includes the
// ids of generated entries, so the result has to be checked before use.
const CommandEntry* FindCommand(int id)
{
    // Bound by reference on purpose: a copy of the table would die at the end of this function and
    // leave the returned pointer dangling.
    const auto& table = CommandTable();
    const auto found =
        std::find_if(table.begin(), table.end(), [id](const CommandEntry& entry) { return entry.mId == id; });
    // The end of the table is tested first because it must not be dereferenced; otherwise the
    // iterator is turned into a plain pointer to the row, which callers may keep but do not own.
    return found == table.end() ? nullptr : &*found;
}

} // namespace Korvel
