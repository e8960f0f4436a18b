// Incremental blobs and the facade's opening of one.
#include "incremental_blob.h"

#include <string>

#include "db_backend.h"
#include "logger.h"
#include "raise.h"
#include "sqlite_engine.h"

namespace Korvel
{

// Reads and overwrites a stored blob in place through an SQLite blob handle.
// CDbBackend::OpenIncrementalBlob opens the handle and passes it to Initialize; from then on the
// object owns the handle and merely borrows the connection. Read and Write check their arguments
// in CheckTransfer and turn engine codes into a Result through EngineFailure. A null mBlob means
// closed, and the destructor closes what is still open.
CIncrementalBlob::~CIncrementalBlob()
{
    KV_ENTRY("Korvel::CIncrementalBlob::~CIncrementalBlob");
    Close();
}

// Replaces the old handle without closing it, so Close must have run before, as
// OpenIncrementalBlob sees to.
void CIncrementalBlob::Initialize(sqlite3* connection, sqlite3_blob* blob)
{
    KV_ENTRY("Korvel::CIncrementalBlob::Initialize");
    mConnection = connection;
    mBlob = blob;
}

// Raises and catches on the spot, so callers get a returned Result. The text is the connection's
// latest error, so call this before using the connection again.
Result CIncrementalBlob::EngineFailure(int rc) const
{
    try
    {
        KV_RAISE(Result(ERR_ENGINE, rc, mConnection ? sqlite3_errmsg(mConnection) : nullptr));
    }
    catch (const Result& failure)
    {
        return failure;
    }
}

// A closed blob is reported ahead of a bad buffer or count. Negative counts pass here and are left
// to SQLite.
Result CIncrementalBlob::CheckTransfer(const void* buffer, int count) const
{
    if (!mBlob)
        return Result(ERR_BLOB_NOT_OPEN);
    if (!buffer)
        return Result(ERR_POINTER);
    if (count == 0)
        return Result(ERR_ARGUMENT);
    return Result(RESULT_OK);
}

Result CIncrementalBlob::Read(void* buffer, int count, int offset)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CIncrementalBlob::Read",
                  L"N=" + std::to_wstring(count) + L", offset=" + std::to_wstring(offset));
    if (const Result refused = CheckTransfer(buffer, count); IsError(refused))
        return refused;
    // The whole range must lie inside the blob: with 10 bytes, offset 8 and count 2 works, while
    // count 4 fails.
    const int rc = sqlite3_blob_read(mBlob, buffer, count, offset);
    if (rc != SQLITE_OK)
        return EngineFailure(rc);
    return Result(RESULT_OK);
}

Result CIncrementalBlob::Write(const void* buffer, int count, int offset)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CIncrementalBlob::Write",
                  L"N=" + std::to_wstring(count) + L", offset=" + std::to_wstring(offset));
    if (const Result refused = CheckTransfer(buffer, count); IsError(refused))
        return refused;
    const int rc = sqlite3_blob_write(mBlob, buffer, count, offset);
    if (rc != SQLITE_OK)
        return EngineFailure(rc);
    return Result(RESULT_OK);
}

Result CIncrementalBlob::Close()
{
    KV_ENTRY("Korvel::CIncrementalBlob::Close");
    if (!mBlob)
        return Result(RESULT_OK);
    const int rc = sqlite3_blob_close(mBlob);
    // SQLite frees the handle even when closing reports an error, so the pointer is dropped
    // whatever rc says.
    mBlob = nullptr;
    Result result(RESULT_OK);
    if (rc != SQLITE_OK)
        result = EngineFailure(rc);
    // Cleared last, because EngineFailure above still takes the error text from it.
    mConnection = nullptr;
    return result;
}

int CIncrementalBlob::GetBlobSize()
{
    KV_ENTRY("Korvel::CIncrementalBlob::GetBlobSize");
    return mBlob ? sqlite3_blob_bytes(mBlob) : -1;
}

// The object must come from new and must not be touched afterwards.
void CIncrementalBlob::Delete()
{
    KV_ENTRY("Korvel::CIncrementalBlob::Delete");
    delete this;
}

Result CDbBackend::OpenIncrementalBlob(uint32_t itemId, bool write, IIncrementalBlob& blob)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::OpenIncrementalBlob",
                    L"rowid=" + std::to_wstring(itemId) + L", write=" + std::to_wstring(write ? 1 : 0));
    // Writing through the handle mid-operation would join that operation's transaction.
    if (write)
    {
        if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
            return refused;
    }
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;
    CIncrementalBlob* target = dynamic_cast<CIncrementalBlob*>(&blob);
    // A handle left open would keep the database from closing, unseen by anyone.
    if (target)
        target->Close();
    sqlite3_blob* handle = nullptr;
    // The row is found by rowid, so itemId has to be the rowid of the item's row in Blobs.
    const int rc = sqlite3_blob_open(mConnection, "main", "Blobs", "TheData",
                                     static_cast<sqlite3_int64>(itemId), write ? 1 : 0, &handle);
    if (rc != SQLITE_OK)
    {
        // The error text is taken before any further call on the connection can replace it.
        const Result failure(ERR_ENGINE, rc, sqlite3_errmsg(mConnection));
        if (handle)
            sqlite3_blob_close(handle);
        try
        {
            KV_RAISE(failure);
        }
        catch (const Result& raised)
        {
            return raised;
        }
    }
    if (!target)
    {
        // Another implementation of the interface cannot take over the handle, so it is closed
        // here instead of leaking.
        sqlite3_blob_close(handle);
        return Result(ERR_TYPECAST);
    }
    target->Initialize(mConnection, handle);
    return Result(RESULT_OK);
}

} // namespace Korvel
