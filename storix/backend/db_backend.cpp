// The re-entrant transaction, the publisher and the subscriber operations of the facade.
#include "db_backend.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "db_tokens.h"
#include "logger.h"
#include "raise.h"
#include "sqlite_query.h"
#include "upper2.h"

namespace Korvel
{

// Transactions nest by counting: only the outermost begin reaches the engine, and inner ones just
// raise mCtr. Each successful call must be matched by one Commit or Rollback.
void CDbBackend::CReentrableTransaction::BeginTransaction()
{
    // Begun and committed by every changing operation: its lines are debug lines, like the engine's
    // statements, and the operation's entry line stands for them.
    KV_DETAIL_ENTRY("Korvel::CDbBackend::CReentrableTransaction::BeginTransaction");
    if (!mConnection)
        KV_RAISE(Result(ERR_NOT_OPEN));
    // The engine transaction of a rolled-back batch is gone: work begun now would be committed
    // statement by statement, outside the batch its caller believes it is in.
    if (mBatchRolledBack)
        KV_RAISE(Result(ERR_TRANSACTION));
    if (mCtr == 0)
        CDbUtil::ExecSql(L"BEGIN TRANSACTION; ", mConnection);
    // Raised only after BEGIN has gone through, so an exception from ExecSql leaves the depth as
    // it was.
    ++mCtr;
    KV_LOG(LOG_DEBUG) << "mCtr now " << mCtr;
}

// The batch holds one level of its own for its whole life. Operations inside it run from level 2
// upwards, and their commits therefore never reach the engine.
void CDbBackend::CReentrableTransaction::StartBatch()
{
    KV_ENTRY("Korvel::CDbBackend::CReentrableTransaction::StartBatch");
    // Without a connection the test is passed over, so that BeginTransaction reports ERR_NOT_OPEN
    // and not ERR_TRANSACTION.
    if (mConnection && (mCtr != 0 || mBatchOpen))
        KV_RAISE(Result(ERR_TRANSACTION));
    BeginTransaction();
    // The flags change only once the transaction has begun; a failed begin leaves no batch marked
    // open.
    mBatchOpen = true;
    mBatchRolledBack = false;
}

void CDbBackend::CReentrableTransaction::Commit()
{
    KV_DETAIL_ENTRY("Korvel::CDbBackend::CReentrableTransaction::Commit");
    if (!mConnection)
        KV_RAISE(Result(ERR_NOT_OPEN));
    if (mCtr == 0)
        KV_RAISE(Result(ERR_TRANSACTION));
    // In a batch, StartBatch makes the depth 1, an operation raises it to 2 and its commit returns
    // it to 1 without a COMMIT; the batch's own commit then runs the statement. If that raises,
    // mCtr is still 1 and the Rollback that follows balances it.
    if (mCtr == 1)
        CDbUtil::ExecSql(L"COMMIT; ", mConnection);
    --mCtr;
    KV_LOG(LOG_DEBUG) << "mCtr now " << mCtr;
}

void CDbBackend::CReentrableTransaction::Rollback()
{
    KV_DETAIL_ENTRY("Korvel::CDbBackend::CReentrableTransaction::Rollback");
    // Called from the failure paths of every operation, so it must not fail in turn. Without a
    // connection no engine transaction exists; without an active one the engine refuses; neither
    // is an error here.
    if (mConnection)
        CDbUtil::ExecSql(L"ROLLBACK; ", mConnection, true);
    else
        KV_LOG(LOG_DETAIL) << "No connection to roll back";
    // A single ROLLBACK undoes the whole engine transaction, yet only one level is given back
    // here, because each outer level still makes its own call.
    if (mCtr > 0)
        --mCtr;
    // Tells the batch's later operations and CommitBatch that its transaction is gone, although
    // mCtr may still be above 0.
    if (mBatchOpen)
        mBatchRolledBack = true;
    KV_LOG(LOG_DEBUG) << "mCtr now " << mCtr;
    // Called last, so the listener finds the depth and the batch flag already up to date.
    if (mRollbackListener)
        mRollbackListener();
}

// Marks a stretch in which outside code is being called. Whether it falls inside an operation is
// settled once, here, so the destructor takes back exactly what was added even if the depth
// changes meanwhile.
CDbBackend::CReentrableTransaction::CHostCall::CHostCall(CReentrableTransaction& transaction,
                                                         bool midOperation)
    : mTransaction(transaction), mMidOperation(midOperation || transaction.GetDepth() > 0)
{
    if (mMidOperation)
        ++mTransaction.mHostCallsMidOperation;
}

CDbBackend::CReentrableTransaction::CHostCall::~CHostCall()
{
    if (mMidOperation)
        --mTransaction.mHostCallsMidOperation;
}

// Duplicates are not filtered: a subscriber added twice hears each event twice, and one Remove
// drops both entries.
void CDbBackend::CPublisher::Add(ISubscriber* subscriber)
{
    mSubscribers.push_back(Entry{subscriber, false});
}

void CDbBackend::CPublisher::Remove(ISubscriber* subscriber)
{
    if (mPublishing > 0)
    {
        // Erasing would shift the entries under the running pass; mark them and compact afterwards.
        for (Entry& entry : mSubscribers)
            if (entry.subscriber == subscriber)
                entry.removed = true;
        return;
    }
    mSubscribers.erase(std::remove_if(mSubscribers.begin(), mSubscribers.end(),
                                      [subscriber](const Entry& e) { return e.subscriber == subscriber; }),
                       mSubscribers.end());
}

// Passes one event to the subscribers in the order they were added. They may add or remove
// subscribers, or cause further events, while the pass runs.
template <typename Call> void CDbBackend::CPublisher::Publish(Call call)
{
    std::optional<CReentrableTransaction::CHostCall> hostCall;
    // Lives until Publish returns, so a call back into the facade from a subscriber can be
    // recognised as coming from inside an operation.
    if (mTransaction)
        hostCall.emplace(*mTransaction, false);
    // Counts nested passes, as a subscriber can set off another event. Entries are erased only
    // when the outermost pass ends, since an inner one would shift the indexes of the outer.
    ++mPublishing;
    try
    {
        // The size is read at every step, so subscribers added by a subscriber hear this event too.
        for (size_t i = 0; i < mSubscribers.size(); ++i)
        {
            // Reached by index, not by iterator, because an Add during the call can reallocate the
            // vector.
            if (!mSubscribers[i].removed)
                call(*mSubscribers[i].subscriber);
        }
    }
    catch (...)
    {
        // The compaction is skipped here, but marked entries are passed over by later passes and
        // erased at the end of the next one that completes.
        --mPublishing;
        throw;
    }
    if (--mPublishing == 0)
    {
        mSubscribers.erase(std::remove_if(mSubscribers.begin(), mSubscribers.end(),
                                          [](const Entry& e) { return e.removed; }),
                           mSubscribers.end());
    }
}

namespace
{
// An event's own copy of its item, for delivery after the batch: an Item shares its bytes.
Item ItemCopy(const IItem& item)
{
    if (const Item* own = dynamic_cast<const Item*>(&item))
        return *own;
    Item copy;
    copy.Assign(item);
    return copy;
}
} // namespace

// Returns true when a batch is open and the event was stored; the caller must then not publish it
// itself. The event has to own its data, since it runs after the caller's arguments may be gone.
bool CDbBackend::CPublisher::Hold(std::function<void(CPublisher&)> event)
{
    if (!mTransaction || !mTransaction->IsBatchOpen())
        return false;
    mHeld.push_back(std::move(event));
    return true;
}

void CDbBackend::CPublisher::PublishHeld()
{
    KV_ENTRY("Korvel::CDbBackend::CPublisher::PublishHeld");
    // Taken out first and delivered as they stand, never held again: a subscriber may open the next
    // batch while these are delivered.
    std::vector<std::function<void(CPublisher&)>> held;
    // The swap leaves mHeld empty, so events held by a batch that a subscriber opens now are
    // collected apart and do not disturb the loop below.
    held.swap(mHeld);
    KV_LOG(LOG_DETAIL) << held.size() << " events of the batch";
    for (const auto& event : held)
        event(*this);
}

void CDbBackend::CPublisher::OnOpenDatabase(const std::wstring& path)
{
    KV_ENTRY("Korvel::CDbBackend::CPublisher::OnOpenDatabase");
    Publish([&](ISubscriber& s) { s.DbEvent_OnOpenDatabase(path); });
}

void CDbBackend::CPublisher::OnCloseDatabase()
{
    KV_ENTRY("Korvel::CDbBackend::CPublisher::OnCloseDatabase");
    Publish([&](ISubscriber& s) { s.DbEvent_OnCloseDatabase(); });
}

void CDbBackend::CPublisher::OnAddItem(const IItem& item)
{
    KV_DETAIL_ENTRY("Korvel::CDbBackend::CPublisher::OnAddItem");
    // Copies of the std::function share one Item through the pointer. The argument is built before
    // Hold looks for a batch, so the copy is made without one too, and the original is then
    // published.
    if (Hold([copy = std::make_shared<Item>(ItemCopy(item))](CPublisher& p)
             { p.Publish([&](ISubscriber& s) { s.DbEvent_OnAddItem(*copy); }); }))
        return;
    Publish([&](ISubscriber& s) { s.DbEvent_OnAddItem(item); });
}

void CDbBackend::CPublisher::OnWriteItem(const Item& item, int writeMask)
{
    KV_DETAIL_ENTRY("Korvel::CDbBackend::CPublisher::OnWriteItem");
    if (Hold([copy = std::make_shared<Item>(item), writeMask](CPublisher& p)
             { p.Publish([&](ISubscriber& s) { s.DbEvent_OnWriteItem(*copy, writeMask); }); }))
        return;
    Publish([&](ISubscriber& s) { s.DbEvent_OnWriteItem(item, writeMask); });
}

void CDbBackend::CPublisher::OnDeleteBranch(uint32_t rootId, const std::set<uint32_t>& itemIds)
{
    KV_ENTRY("Korvel::CDbBackend::CPublisher::OnDeleteBranch");
    // The set is captured by value, because the caller's reference need not outlive this call.
    if (Hold([rootId, itemIds](CPublisher& p)
             { p.Publish([&](ISubscriber& s) { s.DbEvent_OnDeleteBranch(rootId, itemIds); }); }))
        return;
    Publish([&](ISubscriber& s) { s.DbEvent_OnDeleteBranch(rootId, itemIds); });
}

void CDbBackend::CPublisher::OnUndeleteBranch(uint32_t rootId)
{
    KV_ENTRY("Korvel::CDbBackend::CPublisher::OnUndeleteBranch");
    if (Hold([rootId](CPublisher& p)
             { p.Publish([&](ISubscriber& s) { s.DbEvent_OnUndeleteBranch(rootId); }); }))
        return;
    Publish([&](ISubscriber& s) { s.DbEvent_OnUndeleteBranch(rootId); });
}

void CDbBackend::CPublisher::OnPurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds)
{
    KV_ENTRY("Korvel::CDbBackend::CPublisher::OnPurgeBranch");
    if (Hold([rootId, itemIds](CPublisher& p)
             { p.Publish([&](ISubscriber& s) { s.DbEvent_OnPurgeBranch(rootId, itemIds); }); }))
        return;
    Publish([&](ISubscriber& s) { s.DbEvent_OnPurgeBranch(rootId, itemIds); });
}

void CDbBackend::CPublisher::OnMoveBranch(uint32_t itemId, uint32_t newParentId)
{
    KV_ENTRY("Korvel::CDbBackend::CPublisher::OnMoveBranch");
    if (Hold([itemId, newParentId](CPublisher& p)
             { p.Publish([&](ISubscriber& s) { s.DbEvent_OnMoveBranch(itemId, newParentId); }); }))
        return;
    Publish([&](ISubscriber& s) { s.DbEvent_OnMoveBranch(itemId, newParentId); });
}

// Reaches subscribers as DbEvent_OnCopyBranch and carries the new root alone.
void CDbBackend::CPublisher::OnCopyItem(const Item& newRoot)
{
    KV_ENTRY("Korvel::CDbBackend::CPublisher::OnCopyItem");
    if (Hold([copy = std::make_shared<Item>(newRoot)](CPublisher& p)
             { p.Publish([&](ISubscriber& s) { s.DbEvent_OnCopyBranch(*copy); }); }))
        return;
    Publish([&](ISubscriber& s) { s.DbEvent_OnCopyBranch(newRoot); });
}

void CDbBackend::CPublisher::OnShiftBranch(uint32_t itemId, ShiftMode mode)
{
    KV_ENTRY("Korvel::CDbBackend::CPublisher::OnShiftBranch");
    if (Hold([itemId, mode](CPublisher& p)
             { p.Publish([&](ISubscriber& s) { s.DbEvent_OnShiftBranch(itemId, mode); }); }))
        return;
    Publish([&](ISubscriber& s) { s.DbEvent_OnShiftBranch(itemId, mode); });
}

// Never held, unlike the events for items and icons: progress is delivered at once even while a
// batch is open.
void CDbBackend::CPublisher::OnProgress(uint32_t percent)
{
    KV_DETAIL_ENTRY("Korvel::CDbBackend::CPublisher::OnProgress");
    Publish([&](ISubscriber& s) { s.DbEvent_OnProgress(percent); });
}

void CDbBackend::CPublisher::OnAddIcon(uint32_t iconId)
{
    KV_ENTRY("Korvel::CDbBackend::CPublisher::OnAddIcon");
    if (Hold([iconId](CPublisher& p) { p.Publish([&](ISubscriber& s) { s.DbEvent_OnAddIcon(iconId); }); }))
        return;
    Publish([&](ISubscriber& s) { s.DbEvent_OnAddIcon(iconId); });
}

void CDbBackend::CPublisher::OnRemoveIcon(uint32_t iconId)
{
    KV_ENTRY("Korvel::CDbBackend::CPublisher::OnRemoveIcon");
    if (Hold([iconId](CPublisher& p) { p.Publish([&](ISubscriber& s) { s.DbEvent_OnRemoveIcon(iconId); }); }))
        return;
    Publish([&](ISubscriber& s) { s.DbEvent_OnRemoveIcon(iconId); });
}

void CDbBackend::CPublisher::OnVacuum()
{
    KV_ENTRY("Korvel::CDbBackend::CPublisher::OnVacuum");
    Publish([&](ISubscriber& s) { s.DbEvent_OnVacuum(); });
}

// The publisher keeps the bare pointer and calls through it, so a subscriber must be removed
// before it is destroyed.
Result CDbBackend::AddSubscriber(ISubscriber* subscriber)
{
    KV_DBENTRY("Korvel::CDbBackend::AddSubscriber");
    if (!subscriber)
        return Result(ERR_POINTER);
    mPublisher.Add(subscriber);
    return Result(RESULT_OK);
}

// Removing a subscriber that was never added changes nothing and still returns RESULT_OK.
Result CDbBackend::RemoveSubscriber(ISubscriber* subscriber)
{
    KV_DBENTRY("Korvel::CDbBackend::RemoveSubscriber");
    if (!subscriber)
        return Result(ERR_POINTER);
    mPublisher.Remove(subscriber);
    return Result(RESULT_OK);
}

Result CDbBackend::BeginBatch()
{
    KV_DBENTRY("Korvel::CDbBackend::BeginBatch");
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;
    // Failures inside the transaction are thrown as Result; they are caught here so that callers
    // of the facade get a return value.
    try
    {
        mTransaction.StartBatch();
    }
    catch (const Result& failure)
    {
        return failure;
    }
    return Result(RESULT_OK);
}

// Ends the batch in a fixed order: settle the index rows, commit, close the batch, then deliver
// the held events. Subscribers therefore hear only of changes that are already stored.
Result CDbBackend::CommitBatch()
{
    KV_DBENTRY("Korvel::CDbBackend::CommitBatch");
    if (!CanEndBatch())
        return Result(ERR_TRANSACTION);
    // A failing operation takes the depth from 2 back to 1, so CanEndBatch still lets the call
    // through. DiscardBatch then gives back the batch's own level, and the caller learns that
    // nothing was committed.
    if (mTransaction.IsBatchRolledBack())
    {
        KV_LOG(LOG_FAILURE) << "The batch was rolled back by a failure inside it";
        DiscardBatch();
        return Result(ERR_TRANSACTION);
    }
    try
    {
        // No item is committed without its index rows.
        if (mTokens)
            mTokens->SettleHeld();
        // Comes after SettleHeld so that the index rows belong to the same engine transaction as
        // the items.
        mTransaction.Commit();
    }
    catch (const Result& failure)
    {
        // The engine kept the transaction (a busy or full disk): nothing of it stays.
        DiscardBatch();
        return failure;
    }
    // Must come before PublishHeld: while the batch still counted as open, changes made by
    // subscribers during the delivery would have their events held again.
    mTransaction.EndBatch();
    mPublisher.PublishHeld();
    return Result(RESULT_OK);
}

// Also the way out after a failure inside the batch, since the depth is then back at 1 and the
// batch still open.
Result CDbBackend::RollbackBatch()
{
    KV_DBENTRY("Korvel::CDbBackend::RollbackBatch");
    if (!CanEndBatch())
        return Result(ERR_TRANSACTION);
    DiscardBatch();
    return Result(RESULT_OK);
}

bool CDbBackend::CanEndBatch() const
{
    // A subscriber or progress report inside an operation of the batch cannot end it under that
    // operation.
    return !mTransaction.IsHostCalledMidOperation() && mTransaction.IsBatchOpen() &&
           mTransaction.GetDepth() == 1;
}

void CDbBackend::DiscardBatch()
{
    mTransaction.Rollback();
    mTransaction.EndBatch();
    // The held events go as well, because they tell of changes that have just been undone.
    mPublisher.DropHeld();
}

// Refuses in two cases: the batch was rolled back, so a change would run outside it, or the call
// comes from a subscriber or progress report while an operation is under way.
Result CDbBackend::RefuseChangeMidOperation() const
{
    if (mTransaction.IsBatchRolledBack())
    {
        KV_LOG(LOG_FAILURE) << "Refused: a change inside a batch that a failure rolled back";
        return Result(ERR_TRANSACTION);
    }
    if (!mTransaction.IsHostCalledMidOperation())
        return Result(RESULT_OK);
    KV_LOG(LOG_FAILURE) << "Refused: a change asked for from inside a running operation";
    return Result(ERR_TRANSACTION);
}

// Stricter than the check for changes: a subscriber called outside any operation may change items,
// but may not open or close the database while events are being delivered.
Result CDbBackend::RefuseOpenOrCloseNow() const
{
    if (!mTransaction.IsHostCalledMidOperation() && !mPublisher.IsPublishing())
        return Result(RESULT_OK);
    KV_LOG(LOG_FAILURE) << "Refused: opening or closing while an operation runs or its events are delivered";
    return Result(ERR_TRANSACTION);
}

// CONNECTION asks only for the connection, while TABLES also asks for the three table objects.
// With settleHeld, waiting index rows are written first, and a failure to write them is returned
// as the result of the check.
Result CDbBackend::CheckOpen(OpenNeed need, bool settleHeld) const
{
    if (!mConnection)
        return Result(ERR_NOT_OPEN);
    // The open makes the table objects with the connection and the close drops them with it; a
    // connection attached for the tables' own tests has none.
    if (need == OpenNeed::TABLES && (!mItems || !mTokens || !mEnum))
        return Result(ERR_NOT_OPEN);
    if (settleHeld && mTokens && mTokens->HasHeld())
    {
        try
        {
            mTokens->SettleHeld();
        }
        catch (const Result& failure)
        {
            return failure;
        }
    }
    return Result(RESULT_OK);
}

void CDbBackend::DropHeldIndexRows()
{
    // mTokens exists only while the tables are open; without it there is nothing to drop.
    if (mTokens)
        mTokens->DropHeld();
}

void CDbBackend::SetEncrypted(bool encrypted)
{
    KV_ENTRY("Korvel::CDbBackend::SetEncrypted");
    mEncrypted = encrypted;
    // The statement log's masking follows the flag, so the two have to be changed together,
    // through this method.
    SetStatementLogMasked(mConnection, encrypted);
}

} // namespace Korvel
