/*
 * Guards an import's writes: a parent must lie in the import's branch, and documents go out for
 * recorded ids only. AddItem records each new id in mAddedIds, which GetDocument and later adds
 * look up. Between BeginBatch and CommitBatch the ids also go into mBatchIds, so that a failed
 * commit can withdraw them.
 */
#include "importer_helper.h"

#include "i_application.h"
#include "i_init_structs.h"
#include "item_documents.h"
#include "logger.h"

namespace Korvel
{

namespace
{

IApplication* ApplicationOf(IImporterInitStruct* init)
{
    return init ? init->GetApplication() : nullptr;
}

Result Refuse()
{
    KV_LOG(LOG_DETAIL) << "return INVALID_ITEM_ID";
    return Result(ERR_ITEM_ID);
}

} // namespace

// The base is built before mApplication, so it asks ApplicationOf(init) itself; mBatch then takes
// the base's mDb, and mManager needs mApplication declared before it.
CImporterHelper::CImporterHelper(IImporterInitStruct* init)
    : CHelperBase(ApplicationOf(init) ? ApplicationOf(init)->GetDbBackend() : nullptr),
      mItemId(init ? init->GetParentItemId() : 0), mBatch(mDb), mApplication(ApplicationOf(init)),
      mManager(mApplication ? mApplication->GetPluginManager() : nullptr)
{
    KV_ENTRY_ARGS("Korvel::CImporterHelper::CImporterHelper", L"mItemId=" + std::to_wstring(mItemId));
}

Result CImporterHelper::AddItem(IItem& item)
{
    KV_DETAIL_ENTRY("Korvel::CImporterHelper::AddItem");
    if (!mDb)
        return Result(ERR_POINTER);
    // An item this helper added lies in the branch already: its chain need not be walked again.
    if (mAddedIds.count(item.ParentId_()) == 0 && !LiesInBranchOf(item.ParentId_(), mItemId))
        return Refuse();
    const Result added = mDb->AddItem(item);
    if (IsError(added))
        return added;
    // Read after the add, because the back end sets the new id there.
    mAddedIds.insert(item.ItemId_());
    if (mBatch.IsOpen())
        mBatchIds.push_back(item.ItemId_());
    return Result(RESULT_OK);
}

Result CImporterHelper::BeginBatch()
{
    if (!mDb)
        return Result(ERR_POINTER);
    mBatchIds.clear();
    return mBatch.Begin();
}

Result CImporterHelper::CommitBatch()
{
    const Result committed = mBatch.Commit();
    if (IsError(committed))
    {
        // These items never reached the disk; keeping their ids would let GetDocument accept them.
        // Ids from earlier batches stay.
        for (uint32_t id : mBatchIds)
            mAddedIds.erase(id);
    }
    mBatchIds.clear();
    return committed;
}

Result CImporterHelper::AddIcon(IIcon& icon)
{
    KV_ENTRY("Korvel::CImporterHelper::AddIcon");
    if (!mDb)
        return Result(ERR_POINTER);
    return mDb->AddIcon(icon);
}

Result CImporterHelper::GetDocument(uint32_t itemId, IDocument*& document)
{
    KV_DETAIL_ENTRY("Korvel::CImporterHelper::GetDocument");
    // Cleared first, so a refused caller holds no stale pointer.
    document = nullptr;
    if (mAddedIds.count(itemId) == 0)
        return Refuse();
    return GetDocument2(mManager, mDb, itemId, mApplication, document);
}

Result CImporterHelper::PurgeBranch(uint32_t itemId)
{
    KV_ENTRY("Korvel::CImporterHelper::PurgeBranch");
    if (!mDb)
        return Result(ERR_POINTER);
    if (!LiesInBranchOf(itemId, mItemId))
        return Refuse();
    const Result purged = mDb->PurgeBranch(itemId);
    if (!IsError(purged))
        mAddedIds.erase(itemId);
    return purged;
}

} // namespace Korvel
