// The back end as the host and the modules hold it, and the subscriber interface through which they
// hear of its changes. Modules never link storix: they reach every operation through this table.
//
// Calls from inside a running operation (its progress report, or an event it publishes before its
// commit, as a progress dialog lets events through): reads work; a change returns ERR_TRANSACTION (1054)
// and changes nothing, since it would join the operation's transaction and share its fate. Opening and
// closing return ERR_TRANSACTION (1054) while an operation runs or its events are being delivered.
// Events published after a commit may change the database as usual.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "i_clipboard_object.h"
#include "i_db_progress_subscriber.h"
#include "i_icon.h"
#include "i_incremental_blob.h"
#include "i_item.h"
#include "i_object_factory.h"
#include "results.h"
#include "search_mode.h"
#include "word_set.h"

namespace Korvel
{

class Item;

// Direction of a sibling shift.
enum ShiftMode : int32_t
{
    UP = 0,
    DOWN = 1,
};

// Receives the back end's change events, synchronously and after the change was committed. Every
// operation does nothing unless overridden. Subscribers are never deleted through this interface.
class ISubscriber
{
public:
    virtual void DbEvent_OnOpenDatabase(const std::wstring& path) {}
    virtual void DbEvent_OnCloseDatabase() {}
    virtual void DbEvent_OnAddItem(const IItem& item) {}
    virtual void DbEvent_OnWriteItem(const Item& item, int writeMask) {}
    virtual void DbEvent_OnDeleteBranch(uint32_t rootId, const std::set<uint32_t>& itemIds) {}
    virtual void DbEvent_OnUndeleteBranch(uint32_t rootId) {}
    virtual void DbEvent_OnPurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds) {}
    virtual void DbEvent_OnMoveBranch(uint32_t itemId, uint32_t newParentId) {}
    virtual void DbEvent_OnCopyBranch(const Item& newRoot) {}
    virtual void DbEvent_OnShiftBranch(uint32_t itemId, ShiftMode mode) {}
    virtual void DbEvent_OnProgress(uint32_t percent) {}
    virtual void DbEvent_OnAddIcon(uint32_t iconId) {}
    virtual void DbEvent_OnRemoveIcon(uint32_t iconId) {}
    virtual void DbEvent_OnVacuum() {}

protected:
    ~ISubscriber() = default;
};

// The back end as the host and the modules hold it (modules never link storix, so they reach every
// operation through this table): released by its own Delete, inside storix. The order of the
// operations is the interface's layout and must not change.
class IDbBackend : public IObjectFactory
{
public:
    ~IDbBackend() override = default;
    virtual Result OpenDatabase(const std::wstring& thepath, const std::wstring& password) = 0;
    virtual Result CloseDatabase() = 0;
    virtual bool IsDatabaseOpened() const = 0;
    virtual bool IsDatabaseReadOnly() const = 0;
    virtual const std::wstring& GetDbPath() const = 0;
    virtual Result AddItem(const IItem& item, uint32_t parentId, IItem& newItem) = 0;
    virtual Result AddItem(IItem& item) = 0;
    virtual Result DeleteBranch(uint32_t itemId) = 0;
    virtual Result UndeleteBranch(uint32_t itemId) = 0;
    virtual Result PurgeBranch(uint32_t itemId) = 0;
    virtual Result CopyItem(uint32_t itemId, uint32_t newParent, IItem& newItem) = 0;
    virtual Result CopyBranch(uint32_t itemId, uint32_t newParent) = 0;
    virtual Result MoveBranch(uint32_t itemId, uint32_t newParent) = 0;
    virtual Result ShiftBranch(uint32_t itemId, ShiftMode mode) = 0;
    virtual Result ReadItem(uint32_t itemId, IItem& item, int32_t readMask) const = 0;
    virtual Result WriteItem(const IItem& item, int32_t writeMask, bool createRevision, uint32_t& revisionId) = 0;
    virtual Result CreateRevision(const IItem& item, IItem& revision) = 0;
    virtual Result GetAllItems(int32_t itemStatus, std::vector<uint32_t>& ids) const = 0;
    virtual Result OpenIncrementalBlob(uint32_t itemId, bool write, IIncrementalBlob& blob) = 0;
    virtual Result Paste(const IClipboardObject& object, uint32_t targetItem, IDbProgressSubscriber* subscriber) = 0;
    virtual bool ItemExists(uint32_t itemId) const = 0;
    virtual Result AddIcon(IIcon& icon) = 0;
    virtual Result RemoveIcon(uint32_t iconId) = 0;
    virtual Result GetIcon(uint32_t iconId, IIcon& icon) const = 0;
    virtual Result GetChildren(uint32_t itemId, std::set<uint32_t>& ids, int32_t itemStatus) const = 0;
    virtual Result GetBranch(uint32_t itemId, std::set<uint32_t>& ids, int32_t itemStatus) const = 0;
    virtual Result GetParentChain(uint32_t itemId, std::vector<uint32_t>& ids) const = 0;
    virtual Result GetUpperNeighbour(uint32_t itemId, uint32_t& neighbourId, int32_t itemStatus) const = 0;
    virtual Result Search(const std::wstring& query, std::vector<uint32_t>& ids, SearchMode mode, int32_t itemStatus,
                          const std::set<uint32_t>& branchRoots) const = 0;
    virtual Result SetStopWords(const WordSet& stopWords) = 0;
    virtual Result GetAllTags(WordSet& tags) const = 0;
    virtual Result AddSubscriber(ISubscriber* subscriber) = 0;
    virtual Result RemoveSubscriber(ISubscriber* subscriber) = 0;
    virtual Result Vacuum() = 0;
    virtual void Delete() = 0;
    // True while the open database file is protected by a password; false while closed.
    virtual bool IsDatabaseEncrypted() const = 0;
    // Fills the record with the listed items of the open database (ITEM_ONLY) or their whole branches
    // (ENTIRE_BRANCH), their icons and the database's path. ERR_TYPECAST (1041) for a record that this
    // back end did not make; otherwise as the copy of the host's clipboard commands.
    virtual Result CopyIntoClipboardObject(IClipboardObject& object, const std::vector<uint32_t>& ids,
                                           IClipboardObject::CopyMode mode,
                                           IDbProgressSubscriber* subscriber) const = 0;

    // A batch makes the changes between BeginBatch and CommitBatch one transaction, so that many small
    // operations reach the disk in one durable commit. The operations inside it join it and return as
    // usual; their change events are held and published in order once CommitBatch has committed, and
    // dropped by a rollback. Reads inside it see its changes. A failed operation inside it rolls the
    // whole batch back: every later change in it returns ERR_TRANSACTION (1054) and changes nothing,
    // and CommitBatch reports the loss with ERR_TRANSACTION. Closing the database rolls an open batch
    // back. Batches do not nest: BeginBatch returns ERR_TRANSACTION while one is open or while an
    // operation runs; CommitBatch and RollbackBatch return it without an open batch.
    virtual Result BeginBatch() = 0;
    virtual Result CommitBatch() = 0;
    virtual Result RollbackBatch() = 0;
};

// An open batch that is rolled back when it goes out of scope uncommitted, so that no path out of its
// caller (a failure, an exception, a cancel) leaves it open. Begin and Commit may be called again in
// turn to commit the work in several batches.
class CDbBatch
{
public:
    explicit CDbBatch(IDbBackend* db) : mDb(db) {}
    ~CDbBatch() { Rollback(); }
    CDbBatch(const CDbBatch&) = delete;
    CDbBatch& operator=(const CDbBatch&) = delete;

    Result Begin()
    {
        if (mOpen)
            return Result(ERR_TRANSACTION);
        if (!mDb)
            return Result(ERR_POINTER);
        const Result begun = mDb->BeginBatch();
        mOpen = !IsError(begun);
        return begun;
    }
    // The batch is ended whatever the result.
    Result Commit()
    {
        if (!mOpen)
            return Result(ERR_TRANSACTION);
        mOpen = false;
        return mDb->CommitBatch();
    }
    void Rollback()
    {
        if (!mOpen)
            return;
        mOpen = false;
        mDb->RollbackBatch();
    }
    bool IsOpen() const { return mOpen; }

private:
    IDbBackend* mDb;
    bool mOpen = false;
};

inline Result IClipboardObject::Copy(const IDbBackend& db, const std::vector<uint32_t>& ids, CopyMode mode,
                                     IDbProgressSubscriber* subscriber)
{
    return db.CopyIntoClipboardObject(*this, ids, mode, subscriber);
}

} // namespace Korvel
