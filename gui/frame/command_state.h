// Which commands of the main window are enabled and which carry a check mark, computed from facts about
// the database, the main tree's selection, the panes and the plug-ins. The window gathers the facts at
// idle time and applies the states; this file needs neither a window nor a database.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace Korvel
{

struct CommandFacts
{
    // A database is open.
    bool mOpen = false;
    // Selected nodes of the main tree, and whether the root (item id 0) is among them.
    int mSelected = 0;
    bool mRootSelected = false;

    // Of the one selected node (read only when exactly one is selected):
    int mSortMode = -1;          // its children's order, -1 unknown
    bool mHasChildNodes = false; // it has children in the tree
    int mParentChildCount = 0;   // child nodes of its parent in the tree
    bool mHasPrevSibling = false;
    bool mHasNextSibling = false;
    int mParentSortMode = -1;
    // Of the one selected item other than the root: its template flag, no value when the read failed;
    // and whether it is a reference (false when the read failed).
    std::optional<bool> mIsTemplate = false;
    bool mIsReference = false;
    // Its children in the recycle bin and its revisions; when the read of either failed, the Tools
    // commands after them keep their state.
    int mDeletedChildren = 0;
    int mRevisions = 0;
    bool mChildrenReadFailed = false;
    // The recycle-bin and revisions dialogs are in the build: their commands are offered only then.
    bool mUndeleteDialog = false;
    bool mRevisionsDialog = false;
    // The same for the commands that need a window of a later part of the build: the item views (save,
    // close unchanged items), the tags pane, the icons dialog (File > Icons, Items > Change icon), the
    // search pages (recycle bin, search, advanced search) and the re-indexer.
    bool mItemViews = false;
    bool mTagsPane = false;
    bool mIconsDialog = false;
    bool mSearchPages = false;
    bool mReindexer = false;
    // The query editor of the advanced search (and of a search page's "Edit query").
    bool mQueryEditor = false;
    // The open database is read-only: rebuilding its index would write it.
    bool mReadOnly = false;

    bool mItemView = false;
    bool mBackAvailable = false;
    bool mForwardAvailable = false;
    bool mSearchPage = false;
    bool mMonitoring = false;

    // How many entries each generated block has.
    int mDataTypes = 0;
    int mTemplates = 0; // the template entries the Items menu holds now
    int mImporters = 0;
    int mExporters = 0;
    int mToolCommands = 0;

    // Derived facts.
    bool One() const { return mSelected == 1; }
    bool Items() const { return mSelected >= 1 && !mRootSelected; }
    bool OneItem() const { return mSelected == 1 && !mRootSelected; }
};

struct CommandState
{
    int mId;
    bool mEnabled;
    // Set for commands that carry a check mark.
    std::optional<bool> mChecked;
    // False: only the menu entry changes, a toolbar tool of the id keeps its state.
    bool mToolbarToo = true;
};

enum class RuleMenu
{
    File,
    Items,
    View,
    Tools,
};

struct MenuStates
{
    RuleMenu mMenu;
    std::vector<CommandState> mStates;
};

struct CommandStates
{
    // File, Items, Tools, View: the order in which they are applied.
    std::vector<MenuStates> mMenus;
    bool mSearchBoxEnabled = false;

    // The state of one command, null when no rule set it.
    const CommandState* Find(int id) const;
};

CommandStates ComputeCommandStates(const CommandFacts& facts);

// The idle update reads the selected item at every update; a read that keeps failing (a damaged file, a
// vanished medium) would open one error box per update. The box is shown for a failure of an item once,
// again only after a read of the same kind succeeded or another failure was shown.
class CRepeatedFailureFilter
{
public:
    // True when the failure (item id, result code) is to be shown now.
    bool ShouldReport(uint32_t itemId, int code);
    // A read succeeded: the next failure is shown.
    void Clear() { mLast.reset(); }

private:
    std::optional<std::pair<uint32_t, int>> mLast;
};

} // namespace Korvel
