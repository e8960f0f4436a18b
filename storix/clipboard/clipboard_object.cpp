// The in-memory side of the clipboard record: progress steps, the parent index of a branch and the
// ordered children that a paste walks.
#include "clipboard_object.h"

#include <algorithm>
#include <set>
#include <utility>

#include "logger.h"

namespace Korvel
{

void ClipboardProgress::Step()
{
    KV_DETAIL_ENTRY("Korvel::ClipboardProgress::Step");
    ++mDone;
    if (!mSubscriber)
        return;
    // Widened so that a very large operation cannot wrap around before the division.
    const uint64_t percent = mTotal == 0 ? 100 : static_cast<uint64_t>(mDone) * 100 / mTotal;
    mCancelled = !mSubscriber->OnDbProgress(std::wstring(), static_cast<int>(percent));
}

void CClipboardBranch::Index()
{
    KV_ENTRY("Korvel::CClipboardBranch::Index");
    mIndex.clear();
    for (size_t position = 0; position < mAllItems.size(); ++position)
        mIndex.emplace(mAllItems[position].ParentId_(), position);
}

bool CClipboardBranch::GetChildren(uint32_t parentId, std::vector<const Item*>& children) const
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CClipboardBranch::GetChildren", L"parentId=" + std::to_wstring(parentId));
    const auto range = mIndex.equal_range(parentId);
    if (range.first == range.second)
        return false;
    for (auto entry = range.first; entry != range.second; ++entry)
        children.push_back(&mAllItems[entry->second]);
    std::sort(children.begin(), children.end(),
              [](const Item* a, const Item* b) { return a->SeqNumber_() < b->SeqNumber_(); });
    return true;
}

bool CClipboardBranch::HasValidShape() const
{
    KV_ENTRY("Korvel::CClipboardBranch::HasValidShape");
    if (mAllItems.empty())
        return false;
    std::set<uint32_t> ids;
    for (const Item& item : mAllItems)
    {
        if (!ids.insert(item.ItemId_()).second)
            return false;
    }
    // With unique ids, a walk down from the root can only come back to an item by passing the root
    // again, which needs the root's parent inside the branch.
    return ids.count(mAllItems.front().ParentId_()) == 0;
}

std::map<uint32_t, uint32_t> CClipboardObject::GetIdsMap() const
{
    KV_ENTRY("Korvel::CClipboardObject::GetIdsMap");
    return mIdsMap;
}

void CClipboardObject::Delete()
{
    KV_ENTRY("Korvel::CClipboardObject::Delete");
    delete this;
}

void CClipboardObject::SetArchivedState(std::vector<CClipboardBranch> branches, std::vector<Icon> icons,
                                        std::wstring sourceDb)
{
    KV_ENTRY("Korvel::CClipboardObject::SetArchivedState");
    // Indexed before anything is replaced: only the index can fail (memory), and the moves cannot.
    for (CClipboardBranch& branch : branches)
        branch.Index();
    mBranches = std::move(branches);
    mIcons = std::move(icons);
    mSourceDb = std::move(sourceDb);
}

bool CClipboardObject::RecordPastedId(uint32_t sourceId, uint32_t newId) const
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CClipboardObject::RecordPastedId",
                  L"sourceId=" + std::to_wstring(sourceId) + L", newId=" + std::to_wstring(newId));
    return mIdsMap.emplace(sourceId, newId).second;
}

} // namespace Korvel
