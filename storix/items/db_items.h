// The tables that hold the outline: Items (one row per item, revisions and deleted items included) and
// Blobs (the content of each item). CDbItems_Seq keeps the manual order of siblings (SeqNumber);
// CDbItems adds the schema, the detection of optional columns, inserts, column-by-column writes,
// revisions, the walks of the tree and the branch changes (recycle bin, purge, copy, move). Neither opens a transaction nor publishes: the facade's operations do, around these calls.
// Every failure is raised as a Result.
//
// Sequence numbers: a new row under a parent gets the largest number among all its rows (any status)
// plus 1; numbers are never compacted; a shift exchanges the numbers of two normal siblings.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <variant>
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

    // Largest SeqNumber of the parent's rows of any status; 0 when it has none. ERR_INTERNAL (1024) when the
    // aggregate yields no row.
    uint32_t GetMaxSeqNumberOfChildren(uint32_t parentId);
    // Whether a sibling with a status in the mask lies strictly above (UP) or below (DOWN) the
    // number; its number goes into adjacent. ERR_SHIFT_MODE (1049) for another mode.
    bool GetAdjacentSeqNum(ShiftMode mode, uint32_t parentId, uint32_t seqNumber, int32_t statusMask,
                           uint32_t& adjacent);
    // Id of a row of any status with that number under the parent; ERR_INTERNAL (1024) when there is none.
    uint32_t FindItemBySeqNo(uint32_t parentId, uint32_t seqNo);
    // A gets B's number and B gets A's, in one execution.
    void ExchangeSeqNumbers(uint32_t itemA, uint32_t itemB, uint32_t seqA, uint32_t seqB);
    // Exchanges the item's number with its nearest normal sibling in the direction; false when there
    // is none (the item stays).
    bool ShiftBranch(uint32_t itemId, ShiftMode mode);

protected:
    // Reads through the facade; raises the facade's failure.
    void ReadItem(uint32_t itemId, IItem& item, int32_t readMask);
    // Whether the item has a row (the root always has); raises the engine's failure to prepare the look-up.
    bool Exists(uint32_t itemId);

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
    // The indexes that the sibling order needs, added to a file opened for writing that has the columns.
    void PrepareIndexes();
    // Probes the optional columns of an existing file; never fails.
    void DetectFeatures();
    // The update of Items for the write mask's bits 0x1, 0x2, 0x4, 0x8, 0x10, 0x80 and 0x100: its text, the
    // same for every item written with the mask, and the values of its parameters ?1, ?2, ... in the order
    // of the bits, the item id last.
    struct UpdateStatement
    {
        using Value = std::variant<int64_t, std::wstring>;
        std::wstring sql;
        std::vector<Value> values;
    };
    UpdateStatement GenerateUpdateQuery(const IItem& item, int32_t writeMask);
    // The ALTER TABLE of each optional column the write mask needs and the file lacks (none: empty); the
    // column flags are set as if it had run.
    std::wstring AddMissingColumns(int32_t writeMask);

    // Inserts the item's Items and Blobs rows under its parent id (ERR_PARENT_NOT_FOUND (1033) when the
    // parent has no row); sets the item's id and sequence number.
    void AddItem(IItem& item);
    void ReadItem(uint32_t itemId, IItem& item, int32_t readMask);
    // ERR_ROOT (1035) for the root, ERR_WRITE_MASK (1047) for a mask of 0 or 512 and above,
    // ERR_PARENT_NOT_FOUND (1033) for a missing parent, ERR_SIMULATED (1025) at simulation point 2. With
    // createRevision and the content bit, the stored state becomes a revision first.
    void WriteItem(const IItem& item, int32_t writeMask, bool createRevision, IItem& revision);
    // Stores the item's stored state as its newest child with status REVISION.
    void CreateRevision(const IItem& item, IItem& revision);
    // Clears the icon from every row that uses it, whatever its status.
    void RemoveIcon(uint32_t iconId);
    // ERR_NOT_FOUND (1032) when the item has no row (the root included).
    bool ShiftBranch(uint32_t itemId, ShiftMode mode);
    // Appends the searchable columns of Items and then Blobs in their declared order; the sequence
    // number and the blob table's ItemId are left out.
    void GetAttrInfo(std::vector<CDbBackend::AttrInfo>& info);

    // ---- Tree queries (db_items_tree.cpp); none of them writes ----
    //
    // Status masks are the OR of the IItem::Status bits, or -1 for any status; a mask without any of the bits
    // 1, 2 and 4 gives a statement that the engine refuses (ERR_ENGINE, 1027). Containers are appended to,
    // never cleared, and keep what was appended before a failure. ERR_ENGINE (1027) whenever the engine
    // refuses a statement.

    // The parent's direct children with a status in the mask. ERR_NOT_FOUND (1032) when the parent is not 0
    // and has no row; ERR_INTERNAL (1024) for a child row with id 0.
    void GetChildren(uint32_t parentId, std::set<uint32_t>& ids, int32_t statusMask);
    // Every descendant reached through rows with a status in the mask, the root itself left out.
    // ERR_NOT_FOUND (1032) as GetChildren; ERR_RECURSION (1034) when the branch reaches 201 levels below the
    // root, which is also how a cycle of parent ids in a damaged file ends.
    void GetBranch(uint32_t rootId, std::set<uint32_t>& ids, int32_t statusMask);
    // CDbUtil::ItemExists with a kept statement, logged as that one is.
    bool ExistsKept(uint32_t itemId);
    // Room in `children` for every child row of the parent, whatever its status (an upper bound read from
    // the parent index alone).
    void ReserveForChildren(uint32_t parentId, std::vector<Item>& children);
    // The worker of the two above: depth 0 lists the first level below the parent. ERR_RECURSION (1034) for a
    // depth above 200, ERR_INTERNAL (1024) for a child row with id 0.
    void GetAllChildren(uint32_t parentId, std::set<uint32_t>& ids, const std::wstring& statusCondition,
                        bool recursive, uint32_t depth);
    // The direct children with the columns of a tree row and (withHasChildren) the has-children flag for
    // the same mask, then the whole vector sorted by sequence number. A parent without a row has no
    // children.
    void PreviewChildren(uint32_t parentId, std::vector<Item>& children, int32_t statusMask,
                         bool withHasChildren = true);
    // Whether the parent has at least one child with a status in the mask. With `kept`, the statement is
    // prepared into it once (for this mask) and run again with the next parent: a tree asks for each row it
    // shows.
    bool HasChildren(uint32_t parentId, int32_t statusMask, std::shared_ptr<CSqliteQuery>* kept = nullptr);
    // Every item with a status in the mask, in the engine's order.
    void GetAllItems(int32_t statusMask, std::vector<uint32_t>& ids);
    // The ancestors from the parent up to and including the root 0; a top-level item gives {0}. The read's
    // failures (ERR_NOT_FOUND (1032) for a missing item) pass through; ERR_RECURSION (1034) when the item
    // lies more than 200 levels below the root, which is also how a cycle of parent ids ends.
    void GetParentChain(uint32_t itemId, std::vector<uint32_t>& ids);
    // The sibling immediately above the item among those with a status in the mask. Raises the
    // success code 3 when the item is the topmost one; the read's failures pass through.
    void GetUpperNeighbour(uint32_t itemId, uint32_t& neighbourId, int32_t statusMask);
    // The normal items marked as templates. ERR_ENGINE (1027) on a file without the IsTemplate column.
    void GetAllTemplates(std::vector<uint32_t>& ids);

    // ---- Recycle bin, purge, copy and move (db_items_branch.cpp) ----
    //
    // The recycle bin is a status: a deleted item keeps its parent and sequence number. Revisions
    // (status 4) never change status. The checks come in the order listed; nothing has been written
    // when one of them fails.

    // Sets the status of every non-revision row of the branch (any status below the root is walked) and adds
    // the root and all its descendants to ids. ERR_RECURSION (1034), ERR_INTERNAL (1024) from the walk.
    void MarkBranchStatus(uint32_t rootId, std::set<uint32_t>& ids, int32_t status);
    // ERR_ROOT (1035) for the root 0, ERR_NOT_FOUND (1032) without a row; then status 2 over the branch,
    // whose ids (revisions included) go into ids.
    void DeleteBranch(uint32_t rootId, std::set<uint32_t>& ids);
    // ERR_ROOT (1035), ERR_NOT_FOUND (1032) as DeleteBranch; then status 1 over the branch, in place under
    // the same parent.
    void UndeleteBranch(uint32_t rootId);
    // Status 1 for exactly the listed rows that are deleted; other rows of their branches, and revisions,
    // keep theirs. The set must not be empty.
    void UndeleteItems(const std::set<uint32_t>& itemIds);
    // ERR_ROOT (1035), ERR_NOT_FOUND (1032) for the root as above; then removes the Items and Blobs rows of
    // exactly the ids.
    void PurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds);
    // Reads the source into item and adds it as the target's last child (item receives the new id and number;
    // the template flag is not copied, children are not copied). ERR_ROOT (1035) for the source 0; the read's
    // failures (ERR_NOT_FOUND, 1032) for a missing source or target; ERR_STATUS (1040) when the source or a
    // target other than 0 is not normal.
    void CopyItem(IItem& item, uint32_t sourceId, uint32_t targetParentId);
    // Makes the item the last child of the new parent; only its own row changes. ERR_ROOT (1035) for the item
    // 0; ERR_NOT_FOUND (1032) without a row (ERR_RECURSION (1034) from the walk); ERR_MOVE_INTO_OWN_BRANCH
    // (1037) when the new parent is the item or in its branch; ERR_STATUS (1040) when the item or a new
    // parent other than 0 is not normal; ERR_SOURCE_IS_DESTINATION (1036) when the new parent is the present
    // one; the read's failures for a missing new parent.
    void MoveBranch(uint32_t itemId, uint32_t newParentId);

    bool HasTemplatesColumn() const { return mDbHasTemplates; }
    bool HasSortingOrderColumn() const { return mDbHasSortingOrder; }

private:
    CDbBackend& mOwner;
    bool mDbHasTemplates = false;
    bool mDbHasSortingOrder = false;
};

} // namespace Korvel
