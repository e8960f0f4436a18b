/*
 * Decides from ids and selection counts alone which buttons are on, what is previewed and in which
 * order ids are listed or acted on; nothing is kept between calls.
 */
#include "split_dialog_rules.h"

#include <algorithm>

namespace Korvel
{

SplitButtonStates SplitDialogButtons(size_t entries, const SplitSelection& selection)
{
    SplitButtonStates states;
    states.mAll = entries > 0;
    states.mSelected = selection.OnEntries();
    // Reverting needs one target: two selected revisions turn mSelected on but leave this off.
    states.mRevert = selection.mCount == 1 && !selection.mRootOrItem;
    return states;
}

bool ShouldPreview(size_t selected, bool isRoot, uint32_t itemId,
                   const std::optional<uint32_t>& lastPreviewed)
{
    // An empty lastPreviewed compares unequal to any id, so the first entry selected passes.
    return selected == 1 && !isRoot && lastPreviewed != itemId;
}

std::vector<uint32_t> RevisionListingOrder(const std::set<uint32_t>& ids)
{
    return std::vector<uint32_t>(ids.rbegin(), ids.rend());
}

std::vector<uint32_t> DeletedListingOrder(const std::set<uint32_t>& ids)
{
    return std::vector<uint32_t>(ids.begin(), ids.end());
}

std::vector<uint32_t> IdsToActOn(bool all, const std::set<uint32_t>& listed,
                                 const std::vector<uint32_t>& selected)
{
    if (all)
        return std::vector<uint32_t>(listed.begin(), listed.end());
    std::vector<uint32_t> ids(selected);
    // unique drops only neighbouring repeats, hence the sort: {7, 3, 7} becomes {3, 7}.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

Result ActOnEach(const std::vector<uint32_t>& ids, const std::function<Result(uint32_t)>& act)
{
    for (const uint32_t id : ids)
    {
        const Result r = act(id);
        if (IsError(r))
            return r;
    }
    return Result(RESULT_OK);
}

} // namespace Korvel
