// Changes to a whole branch or to one item's place: the recycle bin (a status, not a place), the purge
// that removes rows for good, the copy of one item and the move of a branch. The facade's operations
// add the index work and the events around these calls.
#include "db_items.h"

#include "logger.h"
#include "raise.h"
#include "sqlite_query.h"

namespace Korvel
{
namespace
{
const int32_t READ_PARENT = 0x1;
const int32_t READ_STATUS = 0x4;
} // namespace

void CDbItems::MarkBranchStatus(uint32_t rootId, std::set<uint32_t>& ids, int32_t status)
{
    KV_ENTRY_ARGS("Korvel::CDbItems::MarkBranchStatus",
                  L"rootId=" + std::to_wstring(rootId) + L", status=" + std::to_wstring(status));
    const std::wstring prefix = L"UPDATE Items SET Status=" + std::to_wstring(status) + L" WHERE Status!=" +
                                std::to_wstring(static_cast<int32_t>(IItem::REVISION)) + L" AND ";
    // Every status is walked: the revisions go into the set too, since the delete event reports them.
    ids.insert(rootId);
    GetBranch(rootId, ids, -1);
    CDbUtil::ExecSqlOnMultipleItems(prefix, mConnection, ids);
}

void CDbItems::DeleteBranch(uint32_t rootId, std::set<uint32_t>& ids)
{
    KV_ENTRY_ARGS("Korvel::CDbItems::DeleteBranch", L"rootId=" + std::to_wstring(rootId));
    if (rootId == 0)
        KV_RAISE(Result(ERR_ROOT));
    if (!CDbUtil::ItemExists(rootId, mConnection))
        KV_RAISE(Result(ERR_NOT_FOUND));
    MarkBranchStatus(rootId, ids, IItem::DELETED);
}

void CDbItems::UndeleteBranch(uint32_t rootId)
{
    KV_ENTRY_ARGS("Korvel::CDbItems::UndeleteBranch", L"rootId=" + std::to_wstring(rootId));
    if (rootId == 0)
        KV_RAISE(Result(ERR_ROOT));
    if (!CDbUtil::ItemExists(rootId, mConnection))
        KV_RAISE(Result(ERR_NOT_FOUND));
    // The branch is restored where it stands; ancestors that are still deleted stay so.
    std::set<uint32_t> ids;
    MarkBranchStatus(rootId, ids, IItem::NORMAL);
}

void CDbItems::UndeleteItems(const std::set<uint32_t>& itemIds)
{
    KV_ENTRY_ARGS("Korvel::CDbItems::UndeleteItems", L"count=" + std::to_wstring(itemIds.size()));
    CDbUtil::ExecSqlOnMultipleItems(
        L"UPDATE Items SET Status=" + std::to_wstring(static_cast<int32_t>(IItem::NORMAL)) +
            L" WHERE Status=" + std::to_wstring(static_cast<int32_t>(IItem::DELETED)) + L" AND ",
        mConnection, itemIds);
}

void CDbItems::PurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds)
{
    KV_ENTRY_ARGS("Korvel::CDbItems::PurgeBranch", L"rootId=" + std::to_wstring(rootId));
    if (rootId == 0)
        KV_RAISE(Result(ERR_ROOT));
    if (!CDbUtil::ItemExists(rootId, mConnection))
        KV_RAISE(Result(ERR_NOT_FOUND));
    CDbUtil::ExecSqlOnMultipleItems(L"DELETE FROM Items WHERE ", mConnection, itemIds);
    CDbUtil::ExecSqlOnMultipleItems(L"DELETE FROM Blobs WHERE ", mConnection, itemIds);
}

void CDbItems::CopyItem(IItem& item, uint32_t sourceId, uint32_t targetParentId)
{
    KV_ENTRY_ARGS("Korvel::CDbItems::CopyItem", L"sourceId=" + std::to_wstring(sourceId) +
                                                    L", targetParentId=" + std::to_wstring(targetParentId));
    if (sourceId == 0)
        KV_RAISE(Result(ERR_ROOT));
    ReadItem(sourceId, item, -1);
    if (item.Status_() != IItem::NORMAL)
        KV_RAISE(Result(ERR_STATUS));
    if (targetParentId != 0)
    {
        Item target;
        ReadItem(targetParentId, target, READ_STATUS);
        if (target.Status_() != IItem::NORMAL)
            KV_RAISE(Result(ERR_STATUS));
    }
    // The read filled both times, so the copy keeps them; the inserted row leaves IsTemplate NULL.
    item.ParentId_() = targetParentId;
    AddItem(item);
}

void CDbItems::MoveBranch(uint32_t itemId, uint32_t newParentId)
{
    KV_ENTRY_ARGS("Korvel::CDbItems::MoveBranch",
                  L"itemId=" + std::to_wstring(itemId) + L", newParentId=" + std::to_wstring(newParentId));
    if (itemId == 0)
        KV_RAISE(Result(ERR_ROOT));
    // Deleted descendants and revisions count too: a parent among them would make a cycle.
    std::set<uint32_t> branch;
    GetBranch(itemId, branch, -1);
    branch.insert(itemId);
    if (branch.count(newParentId))
        KV_RAISE(Result(ERR_MOVE_INTO_OWN_BRANCH));

    Item item;
    ReadItem(itemId, item, READ_PARENT | READ_STATUS);
    if (item.Status_() != IItem::NORMAL)
        KV_RAISE(Result(ERR_STATUS));
    if (item.ParentId_() == newParentId)
        KV_RAISE(Result(ERR_SOURCE_IS_DESTINATION));
    if (newParentId != 0)
    {
        Item parent;
        ReadItem(newParentId, parent, READ_STATUS);
        if (parent.Status_() != IItem::NORMAL)
            KV_RAISE(Result(ERR_STATUS));
    }

    // The descendants keep their rows and move along; the gap left among the old siblings stays.
    const uint32_t maxSeq = GetMaxSeqNumberOfChildren(newParentId);
    KV_LOG(LOG_DETAIL) << "maxSeq = " << maxSeq;
    CDbUtil::ExecSql(L"UPDATE Items SET ParentId=" + std::to_wstring(newParentId) + L", SeqNumber=" +
                         std::to_wstring(maxSeq + 1) + L" WHERE ItemId=" + std::to_wstring(itemId),
                     mConnection);
}

} // namespace Korvel
