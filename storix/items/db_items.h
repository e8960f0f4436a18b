// The tables that hold the outline: Items (one row per item, revisions and deleted items included) and
// Blobs (the content of each item). CDbItems_Seq keeps the manual order of siblings (SeqNumber);
// CDbItems adds the schema, the detection of optional columns, inserts, column-by-column writes and
// revisions. Neither opens a transaction nor publishes: the facade's operations do, around these calls.
// Every failure is raised as a Result.
//
// Sequence numbers: a new row under a parent gets the largest number among all its rows (any status)
// plus 1; numbers are never compacted; a shift exchanges the numbers of two normal siblings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "db_backend.h"
#include "records.h"
#include "sqlite_engine.h"
#include "storix_api.h"

namespace Korvel
{

class STORIX_API CDbItems_Seq
{
public:
    CDbItems_Seq(sqlite3* connection, const CDbBackend& backend);

    // Largest SeqNumber of the parent's rows of any status; 0 when it has none. 1024 when the
    // aggregate yields no row.
    uint32_t GetMaxSeqNumberOfChildren(uint32_t parentId);
    // Whether a sibling with a status in the mask lies strictly above (UP) or below (DOWN) the
    // number; its number goes into adjacent. 1049 for another mode.
    bool GetAdjacentSeqNum(ShiftMode mode, uint32_t parentId, uint32_t seqNumber, int32_t statusMask,
                           uint32_t& adjacent);
    // Id of a row of any status with that number under the parent; 1024 when there is none.
    uint32_t FindItemBySeqNo(uint32_t parentId, uint32_t seqNo);
    // A gets B's number and B gets A's, in one execution.
    void ExchangeSeqNumbers(uint32_t itemA, uint32_t itemB, uint32_t seqA, uint32_t seqB);
    // Exchanges the item's number with its nearest normal sibling in the direction; false when there
    // is none (the item stays).
    bool ShiftBranch(uint32_t itemId, ShiftMode mode);

protected:
    // Reads through the facade; raises the facade's failure.
    void ReadItem(uint32_t itemId, IItem& item, int32_t readMask);

    sqlite3* mConnection;
    const CDbBackend& mBackend;
};

class STORIX_API CDbItems : public CDbItems_Seq
{
public:
    // After every rollback the column flags are detected again: a rolled-back ALTER TABLE removed the
    // column it added, and a flag left set would make every later write fail.
    CDbItems(sqlite3* connection, CDbBackend& backend);
    ~CDbItems();
    CDbItems(const CDbItems&) = delete;
    CDbItems& operator=(const CDbItems&) = delete;

    // Items, Blobs and ItemsParentIdIndex of a new file; both optional columns then exist.
    void CreateTables();
    // Probes the optional columns of an existing file; never fails.
    void DetectFeatures();
    // The update of Items for the write mask's bits 0x1, 0x2, 0x4, 0x8, 0x10, 0x80 and 0x100, preceded
    // by the ALTER TABLE of an optional column the write needs and the file lacks.
    std::wstring GenerateUpdateQuery(const IItem& item, int32_t writeMask);

    // Inserts the item's Items and Blobs rows under its parent id (1033 when the parent has no row);
    // sets the item's id and sequence number.
    void AddItem(IItem& item);
    void ReadItem(uint32_t itemId, IItem& item, int32_t readMask);
    // 1035 for the root, 1047 for a mask of 0 or 512 and above, 1033 for a missing parent, 1025 at
    // simulation point 2. With createRevision and the content bit, the stored state becomes a revision
    // first.
    void WriteItem(const IItem& item, int32_t writeMask, bool createRevision, IItem& revision);
    // Stores the item's stored state as its newest child with status REVISION.
    void CreateRevision(const IItem& item, IItem& revision);
    // Clears the icon from every row that uses it, whatever its status.
    void RemoveIcon(uint32_t iconId);
    // 1032 when the item has no row (the root included).
    bool ShiftBranch(uint32_t itemId, ShiftMode mode);
    // Appends the searchable columns of Items and then Blobs in their declared order; the sequence
    // number and the blob table's ItemId are left out.
    void GetAttrInfo(std::vector<CDbBackend::AttrInfo>& info);

    bool HasTemplatesColumn() const { return mDbHasTemplates; }
    bool HasSortingOrderColumn() const { return mDbHasSortingOrder; }

private:
    CDbBackend& mOwner;
    bool mDbHasTemplates = false;
    bool mDbHasSortingOrder = false;
};

} // namespace Korvel
