// The main window's command vocabulary without a window: every fixed command with its id, command name
// (the key of its keystroke and of its toolbar visibility), category, label, help text, default
// keystroke, kind and whether its menu entry has a picture; the blocks of ids handed out to entries made
// from the plug-ins and the database; and which block an id belongs to.
#pragma once

#include <string>
#include <vector>

namespace Korvel
{

// Command ids shared by the menus, the toolbar, the routing table and the command state.
enum CommandId : int
{
    ID_NEW_DATABASE = 101,
    ID_OPEN_DATABASE = 102,
    ID_OPEN_DATABASE_RECENT = 103,
    ID_SAVE_DATABASE = 104,
    ID_CLOSE_DATABASE = 105,
    ID_TAGS = 106,
    ID_ICONS = 107,
    ID_RECYCLE_BIN = 108,
    ID_SEARCH_ADVANCED = 109,
    ID_SEARCH_COMPLEX = 110,
    ID_COMPACT_DATABASE = 111,
    ID_CLOSE_CLEAN = 112,
    ID_REINDEX = 113,
    ID_PASSWORD_PROTECT = 114,
    ID_DELETE_ITEM = 270,
    ID_DELETE_ITEM_PERM = 271,
    ID_SHIFT_UP = 272,
    ID_SHIFT_DOWN = 273,
    ID_CUT = 274,
    ID_COPY = 275,
    ID_PASTE = 276,
    ID_PASTE_REFERENCE = 277,
    ID_RENAME = 278,
    ID_LABEL_FORMATTING = 279,
    ID_ICONS_ITEM = 280,
    ID_ADD_REMOVE_TAGS = 281,
    ID_IS_TEMPLATE = 282,
    ID_ITEM_BACK = 285,
    ID_ITEM_FORWARD = 286,
    ID_SHOW_TREE_PANE = 287,
    ID_SHOW_TAGS = 288,
    ID_SHOW_SEARCH_RESULTS = 289,
    ID_SHOW_TOOLBAR = 290,
    ID_FOCUS_TREE_PANE = 291,
    ID_FOCUS_ITEM_VIEW = 292,
    ID_FOCUS_SEARCH_BOX = 293,
    ID_FIND_BY_NAME = 294,
    ID_EXPAND_ALL = 295,
    ID_SORT_ALPHA = 296,
    ID_SORT_DATEMOD = 297,
    ID_SORT_MANUAL = 298,
    ID_JUMP_TO_REF_SOURCE = 299,
    ID_UNDELETE = 302,
    ID_SHOW_ITEM_REVISIONS = 303,
    ID_SEARCH_HERE = 304,
    ID_MONITORED_FOLDER_TOGGLE = 407,
    ID_SETTINGS = 408,
    ID_CUSTOM_KEYS = 409,
    ID_CUSTOM_TOOLBAR = 410,
    ID_CUSTOM_COLUMNS = 411,
    ID_CHECK_FOR_UPDATES = 463,
    ID_SEND_ERROR_REPORT = 464,
    ID_CRASH = 466,
    ID_HELP = 469,
    ID_WEBSITE = 470,
    ID_CONTACT = 475,
    ID_MONITORED_FOLDER_TIMER = 478,
    ID_CLOSE_TAB = 479,
    // Not the toolkit's stock exit id: GTK would give that entry a Ctrl+Q of its own, which the keys
    // dialog neither shows nor can change.
    ID_QUIT = 480,
    ID_ABOUT = 5014,
    ID_SEARCH_BOX = 10001,
    ID_MAIN_TREE = 10002,
};

// Each block reserves this many ids, numbered from its first id in the order its entries are made.
constexpr int ID_BLOCK_SIZE = 50;
constexpr int FIRST_RECENT_ID = 115;
constexpr int FIRST_NEW_ITEM_ID = 168;
constexpr int FIRST_TEMPLATE_ID = 219;
constexpr int FIRST_IMPORT_ID = 305;
constexpr int FIRST_EXPORT_ID = 356;
constexpr int FIRST_TOOL_COMMAND_ID = 412;

enum class IdBlock
{
    None,
    NewItem,
    FromTemplate,
    Import,
    Export,
    ToolCommand,
    Recent,
};

// The block whose 50 ids hold the id, tested in the order new item, template, import, export, tool
// command, recent; None for any other id (218, 269 and 406 among them).
IdBlock BlockOfId(int id);
// The first id of a block (0 for None).
int FirstIdOf(IdBlock block);

enum class CommandKind
{
    Plain,
    Check,
};

// "Ctrl-", "Alt-", "Shift-" in this order where set, then the key name; empty without a key, whatever the
// flags. The one text of a keystroke, a default's and a user's own alike.
std::wstring KeystrokeText(bool ctrl, bool alt, bool shift, const std::wstring& key);

// A default keystroke: the flags and a key name such as "N", "Del", "F3", "<"; no key name, no keystroke.
struct DefaultKey
{
    bool mCtrl = false;
    bool mAlt = false;
    bool mShift = false;
    const wchar_t* mKey = L"";

    bool IsEmpty() const { return !mKey || !*mKey; }
    // "Ctrl-", "Alt-", "Shift-" in this order where set, then the key name; empty without a key.
    std::wstring ToString() const;
};

struct CommandEntry
{
    int mId;
    const wchar_t* mName;
    const wchar_t* mCategory;
    // English, translated before use; the entry's label gets "..." appended where mEllipsis is set.
    const wchar_t* mLabel;
    bool mEllipsis;
    const wchar_t* mHelp;
    CommandKind mKind;
    DefaultKey mKey;
    bool mHasPicture;
};

// The categories of the keyboard-shortcuts dialog, in the order they are registered: name and title.
struct CommandCategory
{
    const wchar_t* mName;
    const wchar_t* mTitle;
};
const std::vector<CommandCategory>& CommandCategories();

// Every fixed command; the generated ones (new item, templates, import, export, tools, recent) are not
// in it.
const std::vector<CommandEntry>& CommandTable();
// The entry of a fixed command; null for any other id.
const CommandEntry* FindCommand(int id);

} // namespace Korvel
