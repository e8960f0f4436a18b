// Filling the clipboard record from the open database (copy and cut) and the selection's reduction
// to branch roots.
#include <string>

#include "clipboard_object.h"
#include "db_backend.h"
#include "item_set_normalizer.h"
#include "logger.h"
#include "raise.h"

namespace Korvel
{
namespace
{
Result Cancelled()
{
    KV_LOG(LOG_DETAIL) << "Cancelled\n";
    return Result(ERR_CANCELLED);
}
} // namespace

Result CItemSetNormalizer::AddItem(uint32_t itemId)
{
    KV_ENTRY_ARGS("Korvel::CItemSetNormalizer::AddItem", L"itemId=" + std::to_wstring(itemId));
    KV_LOG(LOG_DETAIL) << "CItemSetNormalizer::AddItem(" << itemId << ")\n";
    mAdded.push_back(itemId);
    return mDb->GetBranch(itemId, mAllChildren, -1);
}

void CItemSetNormalizer::GetResult(std::vector<uint32_t>& roots) const
{
    KV_ENTRY("Korvel::CItemSetNormalizer::GetResult");
    for (uint32_t id : mAdded)
    {
        if (mAllChildren.count(id) == 0)
            roots.push_back(id);
        else
            KV_LOG(LOG_DETAIL) << "CItemSetNormalizer::GetResult; item " << id << " was filtered out\n";
    }
}

Result CClipboardBranch::Init(const CDbBackend& db, uint32_t rootId, IClipboardObject::CopyMode mode,
                              std::set<uint32_t>& iconIds)
{
    KV_ENTRY_ARGS("Korvel::CClipboardBranch::Init", L"rootId=" + std::to_wstring(rootId));
    mAllItems.emplace_back();
    Result result = db.ReadItem(rootId, mAllItems.back(), -1);
    if (IsError(result))
        return result;
    iconIds.insert(mAllItems.back().IconId_());

    // Asked in item mode too: a missing or damaged branch fails the same way in both modes.
    std::set<uint32_t> descendants;
    result = db.GetBranch(rootId, descendants, IItem::NORMAL);
    if (IsError(result))
        return result;
    if (mProgress)
    {
        mProgress->Step();
        if (mProgress->mCancelled)
            return Cancelled();
    }
    if (mode != IClipboardObject::ENTIRE_BRANCH)
        return Result(RESULT_OK);

    for (uint32_t id : descendants)
    {
        mAllItems.emplace_back();
        result = db.ReadItem(id, mAllItems.back(), -1);
        if (IsError(result))
            return result;
        iconIds.insert(mAllItems.back().IconId_());
        if (mProgress)
        {
            mProgress->Step();
            if (mProgress->mCancelled)
                return Cancelled();
        }
    }
    return Result(RESULT_OK);
}

Result CClipboardObject::Init(const CDbBackend& db, const std::vector<uint32_t>& ids, CopyMode mode,
                              IDbProgressSubscriber* subscriber)
{
    KV_ENTRY("Korvel::CClipboardObject::Init");
    mCopyMode = mode;
    mProgress = ClipboardProgress(subscriber, 0);

    if (subscriber)
    {
        for (uint32_t id : ids)
        {
            ++mProgress.mTotal;
            if (mode == ENTIRE_BRANCH)
            {
                std::set<uint32_t> descendants;
                const Result counted = db.GetBranch(id, descendants, -1);
                if (IsError(counted))
                    return counted;
                mProgress.mTotal += static_cast<uint32_t>(descendants.size());
            }
        }
    }

    std::set<uint32_t> iconIds;
    for (uint32_t id : ids)
    {
        mBranches.emplace_back(&mProgress);
        const Result filled = mBranches.back().Init(db, id, mode, iconIds);
        if (IsError(filled))
            return filled;
    }
    for (CClipboardBranch& branch : mBranches)
        branch.Index();

    for (uint32_t iconId : iconIds)
    {
        if (iconId == 0)
            continue;
        mIcons.emplace_back();
        const Result read = db.GetIcon(iconId, mIcons.back());
        if (IsError(read))
            return read;
    }
    return Result(RESULT_OK);
}

Result CClipboardObject::Copy(const CDbBackend& db, const std::vector<uint32_t>& ids, CopyMode mode,
                              IDbProgressSubscriber* subscriber)
{
    // A back-end operation of its own, so that the reads of its items are its rows.
    KV_DBENTRY("Korvel::CClipboardObject::Copy");
    mSourceDb = db.GetDbPath();
    const Result filled = Init(db, ids, mode, subscriber);
    return IsError(filled) ? filled : Result(RESULT_OK);
}

Result CDbBackend::CopyIntoClipboardObject(IClipboardObject& object, const std::vector<uint32_t>& ids,
                                           IClipboardObject::CopyMode mode,
                                           IDbProgressSubscriber* subscriber) const
{
    CClipboardObject* record = dynamic_cast<CClipboardObject*>(&object);
    if (!record)
        return Result(ERR_TYPECAST);
    return record->Copy(*this, ids, mode, subscriber);
}

Result CClipboardObject::Cut(CDbBackend& db, const std::vector<uint32_t>& ids,
                             IDbProgressSubscriber* subscriber)
{
    KV_DBENTRY("Korvel::CClipboardObject::Cut");
    mSourceDb = db.GetDbPath();
    const Result filled = Init(db, ids, ENTIRE_BRANCH, subscriber);
    if (IsError(filled))
        return filled;
    // The branches go to the recycle bin, never for good: until they are pasted, the record may live
    // only in a clipboard that the next copy replaces. Every branch is deleted even after a failure,
    // and the first failure is reported: a cut that left items behind must not look complete.
    Result outcome(RESULT_OK);
    for (uint32_t id : ids)
    {
        const Result deleted = db.DeleteBranch(id);
        if (IsError(deleted))
        {
            KV_LOG(LOG_FAILURE) << "Delete of " << id << " failed: " << static_cast<int32_t>(deleted.mResult);
            if (!IsError(outcome))
                outcome = deleted;
        }
    }
    return outcome;
}

} // namespace Korvel
