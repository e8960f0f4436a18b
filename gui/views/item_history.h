// The back and forward list of the items the item view has shown, as a web browser keeps it: a shown
// item is appended after the current entry (the forward part goes), Back and Forward move through it.
// It empties itself when a database is opened. GUI thread only.
//
// Invariant: an id never follows itself; while the list is not empty mCurrent designates an entry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "i_db_backend.h"

namespace Korvel
{

class CItemHistory : public ISubscriber
{
public:
    // Subscribes to the back end (null: none, for tests of the list alone).
    explicit CItemHistory(IDbBackend* db);
    ~CItemHistory();
    CItemHistory(const CItemHistory&) = delete;
    CItemHistory& operator=(const CItemHistory&) = delete;

    void Clear();
    void OnGotoItem(uint32_t iid);
    bool IsBackAvailable() const;
    bool IsForwardAvailable() const;
    // The item id now current; 0 when there is no step to take.
    uint32_t Back();
    uint32_t Forward();

    const std::vector<uint32_t>& GetEntries() const { return mEntries; }
    size_t GetCurrent() const { return mCurrent; }

    void DbEvent_OnOpenDatabase(const std::wstring& path) override;

private:
    IDbBackend* mDb;
    std::vector<uint32_t> mEntries;
    size_t mCurrent = 0;
};

} // namespace Korvel
