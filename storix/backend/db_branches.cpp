// The facade's branch operations: recycle bin, purge, copies of an item or a branch, move and shift.
// Each publishes its event after the change is in the database, and only on success.
#include <string>

#include "db_backend.h"
#include "db_items.h"
#include "db_tokens.h"
#include "logger.h"
#include "raise.h"
#include "sqlite_query.h"
#include "transaction_scope.h"

namespace Korvel
{
namespace
{
std::wstring Args(uint32_t itemId)
{
    return L"itemId=" + std::to_wstring(itemId);
}

std::wstring Args(uint32_t itemId, uint32_t newParent)
{
    return L"itemId=" + std::to_wstring(itemId) + L", newParent=" + std::to_wstring(newParent);
}

// Throws rather than returns, so each call must stand inside a try block that turns the Result
// into the caller's return value.
void SimulatedFailure(unsigned point)
{
    if (CSimErrors::Instance().GetSimulateErrorOn(point))
        KV_RAISE(Result(ERR_SIMULATED));
}
} // namespace

// The pattern of the public changing operations here: the guards return before anything is
// touched, the table object throws a Result on failure, the catch hands it back as the return
// value, and the event follows only when nothing was thrown.
Result CDbBackend::DeleteBranch(uint32_t itemId)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::DeleteBranch", Args(itemId));
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    // The table objects are null while the database is closed, so this has to come before mItems
    // is dereferenced.
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;
    std::set<uint32_t> ids;
    try
    {
        mItems->DeleteBranch(itemId, ids);
    }
    catch (const Result& failure)
    {
        return failure;
    }
    mPublisher.OnDeleteBranch(itemId, ids);
    return Result(RESULT_OK);
}

Result CDbBackend::UndeleteBranch(uint32_t itemId)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::UndeleteBranch", Args(itemId));
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;
    try
    {
        mItems->UndeleteBranch(itemId);
    }
    catch (const Result& failure)
    {
        return failure;
    }
    mPublisher.OnUndeleteBranch(itemId);
    return Result(RESULT_OK);
}

Result CDbBackend::PurgeBranch(uint32_t itemId)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::PurgeBranch", Args(itemId));
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;
    // Seeded with the root, so the token purge, the item purge and the event all receive it
    // whatever the walk adds.
    std::set<uint32_t> ids{itemId};
    try
    {
        // The root and missing items are refused by the table below, after the collection.
        if (itemId != 0 && CDbUtil::ItemExists(itemId, mConnection))
            mItems->GetBranch(itemId, ids, -1);
        // Both tables are purged under one transaction: a throw between the two calls skips
        // Commit, so tokens are not committed as gone while their items remain.
        CTransactionScope transaction(mTransaction);
        mTokens->PurgeBranch(itemId, ids);
        SimulatedFailure(CSimErrors::PURGE_BRANCH);
        mItems->PurgeBranch(itemId, ids);
        transaction.Commit();
    }
    catch (const Result& failure)
    {
        return failure;
    }
    mPublisher.OnPurgeBranch(itemId, ids);
    return Result(RESULT_OK);
}

Result CDbBackend::CopyItem(uint32_t itemId, uint32_t newParent, IItem& newItem)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::CopyItem", Args(itemId, newParent));
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;
    // Checked before the transaction begins, so an unsuitable target is refused without a change
    // to the database. The event also needs the concrete Item.
    Item* target = dynamic_cast<Item*>(&newItem);
    if (!target)
        return Result(ERR_TYPECAST);
    bool outermost = false;
    try
    {
        CTransactionScope transaction(mTransaction);
        // Taken while the scope is alive and kept outside the try block for the decision after the
        // commit. Called directly, the depth goes 0 to 1 and this is true; called from CopyBranch
        // it goes 1 to 2 and this is false.
        outermost = transaction.IsOutermost();
        mItems->CopyItem(newItem, itemId, newParent);
        SimulatedFailure(CSimErrors::COPY_ITEM);
        mTokens->CopyItem(newItem, itemId);
        transaction.Commit();
    }
    catch (const Result& failure)
    {
        return failure;
    }
    // Inside a branch copy or a paste the enclosing operation publishes.
    if (outermost)
        mPublisher.OnCopyItem(*target);
    return Result(RESULT_OK);
}

Result CDbBackend::CopyBranch(uint32_t itemId, uint32_t newParent)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::CopyBranch", Args(itemId, newParent));
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;
    Item newRoot;
    try
    {
        // Held around the whole recursion, so the commits of the nested CopyItem calls only lower
        // the depth and the copy reaches the file complete or not at all.
        CTransactionScope transaction(mTransaction);
        // A failed walk (a missing item, a branch deeper than the walk allows) stops the copy: without
        // the whole branch the copy into itself cannot be ruled out.
        std::set<uint32_t> branch;
        if (itemId != 0)
        {
            const Result walked = GetBranch(itemId, branch, -1);
            if (IsError(walked))
                KV_RAISE(walked);
        }
        // DoCopyBranch inserts the copy before it lists the source's children. If 5 has child 6, a
        // copy of 5 placed under 5 or 6 would turn up in those lists and be copied again without
        // end.
        if (newParent == itemId || branch.count(newParent))
            KV_RAISE(Result(ERR_MOVE_INTO_OWN_BRANCH));
        ProgressTracker tracker;
        // The walk yields the descendants, hence one more for the root. It takes items of every
        // state while only NORMAL children are copied, so done can finish below total; the caller
        // therefore sends 100 itself.
        tracker.total = static_cast<uint32_t>(branch.size()) + 1;
        DoCopyBranch(itemId, newParent, newRoot, tracker);
        transaction.Commit();
    }
    catch (const Result& failure)
    {
        return failure;
    }
    mPublisher.OnProgress(100);
    mPublisher.OnCopyItem(newRoot);
    return Result(RESULT_OK);
}

// Copies parent before children, because a child needs the new id of its copied parent. With 5
// copied under 20 as 30, its child 6 is then copied under 30. Failures are thrown, so that one at
// any level ends the whole recursion before the outer commit.
void CDbBackend::DoCopyBranch(uint32_t itemId, uint32_t newParent, Item& newItem, ProgressTracker& tracker)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbBackend::DoCopyBranch", Args(itemId, newParent));
    const Result copied = CopyItem(itemId, newParent, newItem);
    if (IsError(copied))
        KV_RAISE(copied);
    const uint32_t newId = newItem.ItemId_();

    ++tracker.done;
    // Reports every eighth item: with a total of 20, 40 after 8 items and 80 after 16. The product
    // is widened because 32 bits would overflow from 42,949,673 items on. These events go out
    // before the outer commit, so the copy can still fail after them.
    if (tracker.done % 8 == 0)
        mPublisher.OnProgress(
            static_cast<uint32_t>(static_cast<uint64_t>(tracker.done) * 100 / tracker.total));
    SimulatedFailure(CSimErrors::COPY_BRANCH_AFTER_ITEM);

    // A failure to list the children fails the copy: a copy without them would look complete.
    std::vector<Item> children;
    // NORMAL leaves deleted children, and whatever lies below them, out of the copy.
    const Result listed = PreviewChildren(itemId, children, IItem::NORMAL, false);
    if (IsError(listed))
        KV_RAISE(listed);
    for (const Item& child : children)
    {
        // Each child gets its own target, which keeps newItem as the copied root that CopyBranch
        // publishes at the end.
        Item scratch;
        DoCopyBranch(child.ItemId_(), newId, scratch, tracker);
    }
}

Result CDbBackend::MoveBranch(uint32_t itemId, uint32_t newParent)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::MoveBranch", Args(itemId, newParent));
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;
    try
    {
        mItems->MoveBranch(itemId, newParent);
    }
    catch (const Result& failure)
    {
        return failure;
    }
    mPublisher.OnMoveBranch(itemId, newParent);
    return Result(RESULT_OK);
}

Result CDbBackend::ShiftBranch(uint32_t itemId, ShiftMode mode)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::ShiftBranch", L"itemId=" + std::to_wstring(itemId) + L", mode=" +
                                                           std::to_wstring(static_cast<int>(mode)));
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;
    bool moved = false;
    try
    {
        moved = mItems->ShiftBranch(itemId, mode);
    }
    catch (const Result& failure)
    {
        return failure;
    }
    // Having no neighbour to change places with is an outcome of its own, not a thrown failure.
    // The order is unchanged, so no event is sent.
    if (!moved)
        return Result(RESULT_NO_NEIGHBOUR);
    mPublisher.OnShiftBranch(itemId, mode);
    return Result(RESULT_OK);
}

} // namespace Korvel
