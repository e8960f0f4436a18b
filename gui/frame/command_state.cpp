/*
 * Turns one snapshot of facts into lists of command states, one list per menu.
 * ComputeCommandStates calls the four menu builders in turn, and each appends its entries through
 * Add or AddCheck. The builders read nothing but the facts, so equal facts give equal states. A
 * command that no builder adds has no state at all, which is different from being disabled. Only
 * CRepeatedFailureFilter remembers anything between calls.
 */
#include "command_state.h"

#include "command_table.h"

namespace Korvel
{

namespace
{

// Values of a node's sort mode as the facts carry them; the unknown mode, -1, equals none of them.
constexpr int kSortManual = 0;
constexpr int kSortAlpha = 1;
constexpr int kSortDateMod = 2;

// The empty check value marks a command without a check mark, as opposed to AddCheck's false,
// which is a mark that is off.
void Add(MenuStates& menu, int id, bool enabled, bool toolbarToo = true)
{
    menu.mStates.push_back(CommandState{id, enabled, std::nullopt, toolbarToo});
}

void AddCheck(MenuStates& menu, int id, bool enabled, bool checked, bool toolbarToo = true)
{
    menu.mStates.push_back(CommandState{id, enabled, checked, toolbarToo});
}

MenuStates FileStates(const CommandFacts& f)
{
    MenuStates menu{RuleMenu::File, {}};
    const std::pair<int, bool> commands[] = {{ID_SAVE_DATABASE, f.mItemViews},
                                             {ID_CLOSE_DATABASE, true},
                                             {ID_TAGS, f.mTagsPane},
                                             {ID_ICONS, f.mIconsDialog},
                                             {ID_RECYCLE_BIN, f.mSearchPages},
                                             {ID_SEARCH_ADVANCED, f.mSearchPages},
                                             {ID_SEARCH_COMPLEX, f.mSearchPages && f.mQueryEditor},
                                             {ID_COMPACT_DATABASE, true},
                                             {ID_PASSWORD_PROTECT, true},
                                             {ID_CLOSE_CLEAN, f.mItemViews},
                                             {ID_REINDEX, f.mReindexer}};
    // Being read-only takes away ID_REINDEX alone: with an open read-only database,
    // ID_CLOSE_DATABASE still comes out enabled.
    for (const auto& [id, built] : commands)
        Add(menu, id, built && f.mOpen && !(id == ID_REINDEX && f.mReadOnly));
    return menu;
}

// Moving makes sense only in a manually ordered branch. For the first of three children, up is
// refused and down allowed; an unknown parent order of -1 refuses both.
bool CanShift(const CommandFacts& f, bool sibling)
{
    return f.OneItem() && f.mParentChildCount >= 2 && sibling && f.mParentSortMode == kSortManual;
}

MenuStates ItemsStates(const CommandFacts& f)
{
    MenuStates menu{RuleMenu::Items, {}};
    // Generated entries have consecutive ids, entry i being the first id plus i; a count of 0 adds
    // none.
    for (int i = 0; i < f.mDataTypes; ++i)
        Add(menu, FIRST_NEW_ITEM_ID + i, f.One());
    // A template is copied under the one selected node, as a new item is made there.
    for (int i = 0; i < f.mTemplates; ++i)
        Add(menu, FIRST_TEMPLATE_ID + i, f.mOpen && f.One(), false);
    Add(menu, ID_DELETE_ITEM, f.Items());
    Add(menu, ID_DELETE_ITEM_PERM, f.Items());
    Add(menu, ID_SHIFT_UP, CanShift(f, f.mHasPrevSibling));
    Add(menu, ID_SHIFT_DOWN, CanShift(f, f.mHasNextSibling));
    Add(menu, ID_CUT, f.Items());
    Add(menu, ID_COPY, f.Items());
    // Pasting needs one target, and the root qualifies; cutting and deleting accept several nodes
    // but never the root.
    Add(menu, ID_PASTE, f.One());
    Add(menu, ID_PASTE_REFERENCE, f.One());
    Add(menu, ID_ICONS_ITEM, f.mIconsDialog && f.Items());
    Add(menu, ID_LABEL_FORMATTING, f.Items());
    Add(menu, ID_RENAME, f.OneItem());
    Add(menu, ID_ADD_REMOVE_TAGS, f.Items());
    // A template flag that could not be read is neither offered nor shown.
    const bool known = f.OneItem() && f.mIsTemplate.has_value();
    // The flag is read only when known is true, so an empty optional is never dereferenced.
    AddCheck(menu, ID_IS_TEMPLATE, known, known && *f.mIsTemplate);
    return menu;
}

MenuStates ToolsStates(const CommandFacts& f)
{
    MenuStates menu{RuleMenu::Tools, {}};
    // Added ahead of the early return below, so the tool commands are updated even when the reads
    // failed.
    for (int i = 0; i < f.mToolCommands; ++i)
        Add(menu, FIRST_TOOL_COMMAND_ID + i, f.mOpen, false);
    if (f.mChildrenReadFailed)
    {
        // The failed reads decide nothing; what follows them keeps its state until the next update.
        return menu;
    }
    // Undelete accepts the root, which can have deleted children, while revisions need a real
    // item.
    Add(menu, ID_UNDELETE, f.mUndeleteDialog && f.mOpen && f.One() && f.mDeletedChildren > 0);
    Add(menu, ID_SHOW_ITEM_REVISIONS, f.mRevisionsDialog && f.mOpen && f.OneItem() && f.mRevisions > 0);
    for (int i = 0; i < f.mImporters; ++i)
        Add(menu, FIRST_IMPORT_ID + i, f.mOpen && f.One());
    for (int i = 0; i < f.mExporters; ++i)
        Add(menu, FIRST_EXPORT_ID + i, f.mOpen && f.Items());
    Add(menu, ID_SEARCH_HERE, f.One());
    AddCheck(menu, ID_MONITORED_FOLDER_TOGGLE, true, f.mMonitoring);
    return menu;
}

MenuStates ViewStates(const CommandFacts& f)
{
    MenuStates menu{RuleMenu::View, {}};
    Add(menu, ID_ITEM_BACK, f.mItemView && f.mBackAvailable);
    Add(menu, ID_ITEM_FORWARD, f.mItemView && f.mForwardAvailable);
    Add(menu, ID_EXPAND_ALL, f.One() && f.mHasChildNodes);
    Add(menu, ID_SHOW_SEARCH_RESULTS, f.mSearchPage, false);
    Add(menu, ID_SHOW_TAGS, f.mOpen, false);
    // With two nodes selected the mode becomes -1, so a leftover sort mode cannot tick any of the
    // three entries.
    const int mode = f.One() ? f.mSortMode : -1;
    AddCheck(menu, ID_SORT_ALPHA, f.One(), mode == kSortAlpha);
    AddCheck(menu, ID_SORT_DATEMOD, f.One(), mode == kSortDateMod);
    AddCheck(menu, ID_SORT_MANUAL, f.One(), mode == kSortManual);
    Add(menu, ID_JUMP_TO_REF_SOURCE, f.mOpen && f.OneItem() && f.mIsReference, false);
    Add(menu, ID_FOCUS_ITEM_VIEW, f.mItemView, false);
    return menu;
}

} // namespace

// Returns the first match. The pointer leads into this object's vectors, so it must not outlive
// them or be kept across a change to them.
const CommandState* CommandStates::Find(int id) const
{
    for (const MenuStates& menu : mMenus)
    {
        for (const CommandState& state : menu.mStates)
        {
            if (state.mId == id)
                return &state;
        }
    }
    return nullptr;
}

// Only the latest failure is remembered: item 7 with code 5 is reported once and then held back,
// but is reported again after item 8 has failed in between.
bool CRepeatedFailureFilter::ShouldReport(uint32_t itemId, int code)
{
    const std::pair<uint32_t, int> failure(itemId, code);
    if (mLast == failure)
        return false;
    mLast = failure;
    return true;
}

CommandStates ComputeCommandStates(const CommandFacts& facts)
{
    CommandStates states;
    // The builders' order is the order of application, so Tools comes before View here although
    // RuleMenu lists them the other way round.
    states.mMenus.push_back(FileStates(facts));
    states.mMenus.push_back(ItemsStates(facts));
    states.mMenus.push_back(ToolsStates(facts));
    states.mMenus.push_back(ViewStates(facts));
    states.mSearchBoxEnabled = facts.mOpen;
    return states;
}

} // namespace Korvel
