// An item's content opened in place through the engine's incremental input and output: read or
// overwritten piece by piece at byte offsets, never grown (the size is fixed when the item is written,
// for large content with a zero-blob size). A module gets one from the object factory, opens it with
// CDbBackend::OpenIncrementalBlob and releases it with Delete.
//
// States: closed (new, after Close, after a failed open) and open. An open blob keeps the database
// from closing, so every blob is closed before the database.
#pragma once

#include <cstdint>

#include "i_incremental_blob.h"
#include "results.h"
#include "storix_api.h"

struct sqlite3;
struct sqlite3_blob;

namespace Korvel
{

class CDbBackend;

class STORIX_API CIncrementalBlob : public IIncrementalBlob
{
public:
    CIncrementalBlob() = default;
    // Closes an open blob; the result is dropped.
    ~CIncrementalBlob() override;
    CIncrementalBlob(const CIncrementalBlob&) = delete;
    CIncrementalBlob& operator=(const CIncrementalBlob&) = delete;

    Result Read(void* buffer, int count, int offset) override;
    Result Write(const void* buffer, int count, int offset) override;
    Result Close() override;
    int GetBlobSize() override;
    void Delete() override;

    bool IsOpen() const { return mBlob != nullptr; }

private:
    friend class CDbBackend;
    void Initialize(sqlite3* connection, sqlite3_blob* blob);
    Result EngineFailure(int rc) const;
    // ERR_BLOB_NOT_OPEN (1051) when not open, ERR_POINTER (1039) for a null buffer, ERR_ARGUMENT (1042) for a
    // count of 0; else success.
    Result CheckTransfer(const void* buffer, int count) const;

    sqlite3* mConnection = nullptr;
    sqlite3_blob* mBlob = nullptr;
};

} // namespace Korvel
