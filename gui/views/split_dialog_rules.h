// The rules of the revisions and recycle-bin dialogs that need no window: the order in which each lists
// its entries, which of its buttons are on for a selection, when a selection is previewed, and which ids
// a command acts on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "results.h"

namespace Korvel
{

// The selection of a dialog's list: how many nodes, and whether the root or the dialog's own item is
// among them.
struct SplitSelection
{
    size_t mCount = 0;
    bool mRootOrItem = false;

    // Only entries (revisions, deleted items) are selected: the commands on the selection may act.
    bool OnEntries() const { return mCount > 0 && !mRootOrItem; }
};

struct SplitButtonStates
{
    // "Undelete all", "Purge all", "Purge all revisions".
    bool mAll = false;
    // "Undelete selected", "Purge selected", "Purge selected revisions".
    bool mSelected = false;
    // "Revert the item to this revision".
    bool mRevert = false;
};

// entries: how many entries the list shows below the item (or below the root when the dialog is about
// the root). The "all" commands have something to act on as soon as one entry is listed.
SplitButtonStates SplitDialogButtons(size_t entries, const SplitSelection& selection);

// The context menu opens only over entries.
inline bool ShowsSplitDialogMenu(const SplitSelection& selection)
{
    return selection.OnEntries();
}

// Whether a selection change previews: exactly one node, not the root, and not the node shown last.
bool ShouldPreview(size_t selected, bool isRoot, uint32_t itemId,
                   const std::optional<uint32_t>& lastPreviewed);

// Revisions are listed newest first: highest id to lowest.
std::vector<uint32_t> RevisionListingOrder(const std::set<uint32_t>& ids);
// Deleted children are listed oldest first: lowest id to highest.
std::vector<uint32_t> DeletedListingOrder(const std::set<uint32_t>& ids);

// The ids a command walks, ascending and each once: a copy of the listed ids for "all", else the
// selected ones. A copy, because the back end's events shrink the listed set during the walk.
std::vector<uint32_t> IdsToActOn(bool all, const std::set<uint32_t>& listed,
                                 const std::vector<uint32_t>& selected);

// Acts on each id in order and stops at the first failure, which it returns; success when all went well.
Result ActOnEach(const std::vector<uint32_t>& ids, const std::function<Result(uint32_t)>& act);

} // namespace Korvel
