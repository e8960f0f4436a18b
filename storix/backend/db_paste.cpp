// Pasting a clipboard record: every branch recreated under the target with new ids, the icons found
// again or stored, and the map of old to new ids. The record may come from another program through
// the clipboard, so each branch's shape is checked before anything is written. A cut's own record
// pasted back into its database brings the originals back from the recycle bin instead.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "clipboard_object.h"
#include "db_backend.h"
#include "db_items.h"
#include "logger.h"
#include "raise.h"
#include "transaction_scope.h"

namespace Korvel
{
namespace
{
// The deepest level a pasted branch may reach below its root, as for the walks of the tree.
constexpr size_t kMaxPasteDepth = 200;
constexpr int32_t READ_PARENT = 0x1;
constexpr int32_t READ_STATUS = 0x4;

// Refuses a branch whose items do not form a tree hanging from its first item: every other item
// must be reached from the root exactly once (so no id twice, no cycle, nothing unreachable) within
// kMaxPasteDepth levels. The walk keeps its own stack, so a crafted chain cannot exhaust the real one.
void CheckBranchShape(const CClipboardBranch& branch)
{
    KV_ENTRY("Korvel::CheckBranchShape");
    if (branch.GetItemCount() == 0)
    {
        KV_LOG(LOG_FAILURE) << "A branch without items";
        KV_RAISE(Result(ERR_INTERNAL));
    }
    std::set<uint32_t> ids;
    for (const Item& item : branch.mAllItems)
    {
        if (!ids.insert(item.ItemId_()).second)
        {
            KV_LOG(LOG_FAILURE) << "Item id " << item.ItemId_() << " twice in a branch";
            KV_RAISE(Result(ERR_INTERNAL));
        }
    }
    std::set<const Item*> reached;
    std::vector<std::pair<const Item*, size_t>> pending{{&branch.GetOriginalBranchRoot(), 0}};
    reached.insert(pending.back().first);
    while (!pending.empty())
    {
        const auto [item, depth] = pending.back();
        pending.pop_back();
        std::vector<const Item*> children;
        if (!branch.GetChildren(item->ItemId_(), children))
            continue;
        if (depth + 1 > kMaxPasteDepth)
        {
            KV_LOG(LOG_FAILURE) << "A branch deeper than " << kMaxPasteDepth << " levels";
            KV_RAISE(Result(ERR_RECURSION));
        }
        for (const Item* child : children)
        {
            if (!reached.insert(child).second)
            {
                KV_LOG(LOG_FAILURE) << "Item " << child->ItemId_() << " reached twice in a branch";
                KV_RAISE(Result(ERR_INTERNAL));
            }
            pending.emplace_back(child, depth + 1);
        }
    }
    if (reached.size() != branch.GetItemCount())
    {
        KV_LOG(LOG_FAILURE) << "Items of a branch that its root does not reach";
        KV_RAISE(Result(ERR_INTERNAL));
    }
}
// Refuses a branch with an item whose icon the record does not hold, before anything is written.
void CheckBranchIcons(const CClipboardBranch& branch, const std::set<uint32_t>& recordIcons)
{
    KV_ENTRY("Korvel::CheckBranchIcons");
    for (const Item& item : branch.mAllItems)
    {
        if (item.IconId_() != 0 && recordIcons.count(item.IconId_()) == 0)
        {
            KV_LOG(LOG_FAILURE) << "Icon " << item.IconId_() << " is not in the record";
            KV_RAISE(Result(ERR_INTERNAL));
        }
    }
}
} // namespace

Result CDbBackend::Paste(const IClipboardObject& object, uint32_t targetItem,
                         IDbProgressSubscriber* subscriber)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::Paste", L"targetItem=" + std::to_wstring(targetItem));
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    const CClipboardObject* record = dynamic_cast<const CClipboardObject*>(&object);
    if (!record)
        return Result(ERR_TYPECAST);
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;
    if (targetItem != 0)
    {
        // A target that does not exist keeps the status 1 here and fails at the first addition.
        Item target;
        ReadItem(targetItem, target, 0x4);
        if (target.Status_() != IItem::NORMAL)
            return Result(ERR_STATUS);
    }

    std::vector<Item> newRoots;
    try
    {
        std::set<uint32_t> recordIcons;
        for (const Icon& icon : record->GetIcons())
            recordIcons.insert(icon.GetIconId());
        uint64_t total = 0;
        for (const CClipboardBranch& branch : record->GetBranches())
        {
            CheckBranchShape(branch);
            CheckBranchIcons(branch, recordIcons);
            total += branch.GetItemCount();
        }
        CTransactionScope transaction(mTransaction);
        ClipboardProgress progress(subscriber, static_cast<uint32_t>(total));
        std::map<uint32_t, uint32_t> iconMap;
        PasteIcons(*record, iconMap);
        newRoots.reserve(record->GetBranches().size());
        for (const CClipboardBranch& branch : record->GetBranches())
        {
            newRoots.emplace_back();
            PasteBranch(branch, branch.GetOriginalBranchRoot(), targetItem, newRoots.back(), progress,
                        iconMap, *record, 0);
        }
        transaction.Commit();
    }
    catch (const Result& failure)
    {
        return failure;
    }
    for (const Item& root : newRoots)
        mPublisher.OnCopyItem(root);
    mPublisher.OnProgress(100);
    return Result(RESULT_OK);
}

Result CDbBackend::RestoreCut(const IClipboardObject& object, uint32_t targetItem)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::RestoreCut", L"targetItem=" + std::to_wstring(targetItem));
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    const CClipboardObject* record = dynamic_cast<const CClipboardObject*>(&object);
    if (!record)
        return Result(ERR_TYPECAST);
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    std::vector<uint32_t> restored;
    std::vector<uint32_t> moved;
    try
    {
        if (targetItem != 0)
        {
            Item target;
            mItems->ReadItem(targetItem, target, READ_STATUS);
            if (target.Status_() != IItem::NORMAL)
                KV_RAISE(Result(ERR_STATUS));
        }
        CTransactionScope transaction(mTransaction);
        for (const CClipboardBranch& branch : record->GetBranches())
        {
            if (branch.GetItemCount() == 0)
                KV_RAISE(Result(ERR_INTERNAL));
            const uint32_t rootId = branch.GetOriginalBranchRoot().ItemId_();
            if (rootId == 0)
                KV_RAISE(Result(ERR_ROOT));
            Item root;
            mItems->ReadItem(rootId, root, READ_PARENT | READ_STATUS);
            // The walk goes through deleted items only: every item of the record hung below the root
            // through other items of the record, all of which the cut sent to the recycle bin.
            std::set<uint32_t> deleted;
            if (root.Status_() == IItem::DELETED)
            {
                deleted.insert(rootId);
                mItems->GetBranch(rootId, deleted, IItem::DELETED);
            }
            std::set<uint32_t> ids;
            for (const Item& item : branch.mAllItems)
            {
                if (!deleted.count(item.ItemId_()))
                {
                    KV_LOG(LOG_DETAIL)
                        << "Item " << item.ItemId_() << " of the cut is not in the recycle bin";
                    KV_RAISE(Result(ERR_STATUS));
                }
                ids.insert(item.ItemId_());
            }
            mItems->UndeleteItems(ids);
            restored.push_back(rootId);
            if (root.ParentId_() != targetItem)
            {
                mItems->MoveBranch(rootId, targetItem);
                moved.push_back(rootId);
            }
        }
        transaction.Commit();
    }
    catch (const Result& failure)
    {
        return failure;
    }
    for (uint32_t rootId : restored)
        mPublisher.OnUndeleteBranch(rootId);
    for (uint32_t rootId : moved)
        mPublisher.OnMoveBranch(rootId, targetItem);
    return Result(RESULT_OK);
}

void CDbBackend::PasteIcons(const CClipboardObject& object, std::map<uint32_t, uint32_t>& iconMap)
{
    KV_ENTRY("Korvel::CDbBackend::PasteIcons");
    for (const Icon& icon : object.GetIcons())
    {
        Icon copy(icon);
        copy.GetIconId() = 0;
        const Result added = AddIcon(copy);
        if (IsError(added))
            KV_RAISE(added);
        iconMap[icon.GetIconId()] = copy.GetIconId();
    }
}

void CDbBackend::PasteBranch(const CClipboardBranch& branch, const Item& source, uint32_t newParent,
                             Item& newItem, ClipboardProgress& progress,
                             const std::map<uint32_t, uint32_t>& iconMap, const CClipboardObject& object,
                             size_t depth)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbBackend::PasteBranch", L"source=" + std::to_wstring(source.ItemId_()) +
                                                         L", newParent=" + std::to_wstring(newParent));
    // The shape was checked before; this bound holds even for a branch that was not.
    if (depth > kMaxPasteDepth)
        KV_RAISE(Result(ERR_RECURSION));
    newItem = source;
    newItem.ParentId_() = newParent;
    if (source.IconId_() != 0)
    {
        const auto mapped = iconMap.find(source.IconId_());
        if (mapped == iconMap.end())
        {
            KV_LOG(LOG_FAILURE) << "Icon " << source.IconId_() << " is not in the record";
            KV_RAISE(Result(ERR_INTERNAL));
        }
        newItem.IconId_() = mapped->second;
    }
    // The one way items enter the database: the facade's addition, which checks, escapes and indexes.
    const Result added = AddItem(newItem);
    if (IsError(added))
        KV_RAISE(added);
    object.RecordPastedId(source.ItemId_(), newItem.ItemId_());
    KV_LOG(LOG_DEBUG) << "Item ids: " << source.ItemId_() << " --> " << newItem.ItemId_() << "\n";

    {
        // The report lets the host in while the paste's transaction is open.
        CReentrableTransaction::CHostCall hostCall(mTransaction, true);
        progress.Step();
    }
    if (progress.mCancelled)
    {
        KV_LOG(LOG_DETAIL) << "Cancelled\n";
        KV_RAISE(Result(ERR_CANCELLED));
    }
    if (CSimErrors::Instance().GetSimulateErrorOn(CSimErrors::PASTE_BRANCH))
        KV_RAISE(Result(ERR_SIMULATED));

    std::vector<const Item*> children;
    if (!branch.GetChildren(source.ItemId_(), children))
        return;
    const uint32_t newId = newItem.ItemId_();
    for (const Item* child : children)
    {
        Item scratch;
        PasteBranch(branch, *child, newId, scratch, progress, iconMap, object, depth + 1);
    }
}

} // namespace Korvel
