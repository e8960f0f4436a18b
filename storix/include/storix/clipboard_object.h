// The self-contained record of copied branches: every item of each branch with all its attributes and
// content, the icons those items use and the path of the source database. It travels through the
// system clipboard as an archive (clipboard_archive.h), so a paste needs neither the source database
// nor anything outside the record.
//
// Life of a record: created empty; filled once from a database by a copy or cut, or by reading an
// archive (which also indexes every branch); handed to the paste once, which fills the ids map; released.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "i_clipboard_object.h"
#include "i_db_progress_subscriber.h"
#include "records.h"
#include "storix_api.h"

namespace Korvel
{

class CDbBackend;

// Progress of one copy, cut or paste: one step per item.
struct STORIX_API ClipboardProgress
{
    IDbProgressSubscriber* mSubscriber = nullptr; // null: no reports and no cancel
    uint32_t mTotal = 0;                          // steps expected
    uint32_t mDone = 0;                           // steps taken
    bool mCancelled = false;                      // the subscriber answered false

    ClipboardProgress() = default;
    ClipboardProgress(IDbProgressSubscriber* subscriber, uint32_t total)
        : mSubscriber(subscriber), mTotal(total)
    {
    }

    // Counts one step and reports done * 100 / total (truncated) with an empty hint; every step
    // reports. With no steps expected the report is 100, so an empty operation cannot divide by zero.
    void Step();
};

// One copied branch. The first item is the branch root as it was in the source database; the others are
// its descendants, in any order. The parent index is not archived: it is rebuilt by Index.
class STORIX_API CClipboardBranch
{
public:
    CClipboardBranch() = default;
    explicit CClipboardBranch(ClipboardProgress* progress) : mProgress(progress) {}
    CClipboardBranch(const CClipboardBranch& other) = default;
    CClipboardBranch& operator=(const CClipboardBranch& other) = default;
    CClipboardBranch(CClipboardBranch&& other) = default;
    CClipboardBranch& operator=(CClipboardBranch&& other) = default;

    // Rebuilds the parent index from mAllItems; call it after every change of mAllItems.
    void Index();

    // Appends the branch's children of the parent to the vector and sorts the whole vector by sequence
    // number (unsigned, ascending; equal numbers in no fixed order). Returns false, leaving the vector
    // as it was, when the branch holds no child of that parent.
    bool GetChildren(uint32_t parentId, std::vector<const Item*>& children) const;

    // The first item; the branch must not be empty.
    const Item& GetOriginalBranchRoot() const { return mAllItems.front(); }
    size_t GetItemCount() const { return mAllItems.size(); }

    // True when a walk from the root down the parent index reaches every item at most once: the branch
    // is not empty, no item id occurs twice, and the root's parent is not an item of the branch. A
    // branch filled from a database always is; one read from a damaged archive need not be, and a
    // paste of it would never end.
    bool HasValidShape() const;

    // Fills the branch from the database (db_clipboard.cpp): the root with every attribute, whatever its
    // status, then in branch mode every normal descendant in ascending id order; adds their icon ids to
    // iconIds and takes one progress step per item. ERR_CANCELLED (1055) when the subscriber cancelled; the
    // failure of a read otherwise. Index is not called here.
    Result Init(const CDbBackend& db, uint32_t rootId, IClipboardObject::CopyMode mode,
                std::set<uint32_t>& iconIds);

    ClipboardProgress* GetProgress() const { return mProgress; }

    std::vector<Item> mAllItems;

private:
    std::multimap<uint32_t, size_t> mIndex; // parent id -> position in mAllItems
    ClipboardProgress* mProgress = nullptr; // followed only while the branch is being filled
};

class STORIX_API CClipboardObject : public IClipboardObject
{
public:
    CClipboardObject() = default;
    CClipboardObject(const CClipboardObject& other) = default;
    CClipboardObject& operator=(const CClipboardObject& other) = default;
    CClipboardObject(CClipboardObject&& other) = default;
    CClipboardObject& operator=(CClipboardObject&& other) = default;

    // Fills the record from the open database (db_clipboard.cpp): one branch per id, in the given
    // order, the icons their items use and the database's path. 0, or the failure that stopped it
    // (ERR_CANCELLED (1055) when the subscriber cancelled); a record that failed to fill is to be discarded.
    Result Copy(const CDbBackend& db, const std::vector<uint32_t>& ids, CopyMode mode,
                IDbProgressSubscriber* subscriber);
    // Copy in branch mode, then every branch to the recycle bin (nothing is purged: CDbBackend::RestoreCut
    // brings them back). A failed fill leaves the database untouched; a failed delete is returned (the
    // record is filled all the same).
    Result Cut(CDbBackend& db, const std::vector<uint32_t>& ids, IDbProgressSubscriber* subscriber);

    // A copy of the map from each pasted item's id in the source database to its new id.
    std::map<uint32_t, uint32_t> GetIdsMap() const override;
    // Logs and destroys the object.
    void Delete() override;

    const std::vector<CClipboardBranch>& GetBranches() const { return mBranches; }
    const std::vector<Icon>& GetIcons() const { return mIcons; }
    const std::wstring& GetSourceDb() const { return mSourceDb; }
    CopyMode GetCopyMode() const { return mCopyMode; }

    // Replaces the archived state (branches, icons, source path), as reading an archive does, and
    // indexes every branch. The copy mode, progress and ids map stay as they are.
    void SetArchivedState(std::vector<CClipboardBranch> branches, std::vector<Icon> icons,
                          std::wstring sourceDb);

    // Records that the item with sourceId was pasted as newId. The paste receives the record as
    // constant, so the map is kept apart from the archived state. An id recorded before keeps its
    // first entry. Returns false when it did.
    bool RecordPastedId(uint32_t sourceId, uint32_t newId) const;

private:
    Result Init(const CDbBackend& db, const std::vector<uint32_t>& ids, CopyMode mode,
                IDbProgressSubscriber* subscriber);

    std::vector<CClipboardBranch> mBranches;
    std::vector<Icon> mIcons;
    CopyMode mCopyMode = ENTIRE_BRANCH;
    std::wstring mSourceDb;
    ClipboardProgress mProgress;
    mutable std::map<uint32_t, uint32_t> mIdsMap;
};

} // namespace Korvel
