// An item's content opened in place through the engine's incremental input and output: read or
// overwritten piece by piece at byte offsets, never grown (the size is fixed when the item is written,
// for large content with a zero-blob size). A module gets one from the object factory, opens it with
// CDbBackend::OpenIncrementalBlob and releases it with Delete.
//
// States: closed (new, after Close, after a failed open) and open. An open blob keeps the database
// from closing, so every blob is closed before the database.
#pragma once

#include <cstdint>

#include "results.h"
#include "sqlite_engine.h"
#include "storix_api.h"

namespace Korvel
{

class CDbBackend;

class IIncrementalBlob
{
public:
    virtual ~IIncrementalBlob() = default;
    // 1051 when closed, 1039 for a null buffer, 1042 for a count of 0, 1027 when the engine refuses
    // (a negative count or offset, a range past the end, a write on a blob opened for reading, a row
    // changed since the open).
    virtual Result Read(void* buffer, int count, int offset) = 0;
    virtual Result Write(const void* buffer, int count, int offset) = 0;
    // 0 also when closed; 1027 when the engine refuses, the blob being closed all the same.
    virtual Result Close() = 0;
    // -1 when closed.
    virtual int GetBlobSize() = 0;
    virtual void Delete() = 0;
};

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
    // 1051 when not open, 1039 for a null buffer, 1042 for a count of 0; else success.
    Result CheckTransfer(const void* buffer, int count) const;

    sqlite3* mConnection = nullptr;
    sqlite3_blob* mBlob = nullptr;
};

} // namespace Korvel
