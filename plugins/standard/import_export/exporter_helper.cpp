#include "exporter_helper.h"

#include "i_application.h"
#include "i_init_structs.h"
#include "item_documents.h"
#include "logger.h"

namespace Korvel
{

namespace
{

constexpr int32_t kReadForExport = ItemRead::kProperties | ItemRead::kStatus | ItemRead::kDataType;

IApplication* ApplicationOf(IExporterInitStruct* init)
{
    return init ? init->GetApplication() : nullptr;
}

Result Refuse()
{
    KV_LOG(LOG_DETAIL) << "return INVALID_ITEM_ID";
    return Result(ERR_ITEM_ID);
}

} // namespace

CExporterHelper::CExporterHelper(IExporterInitStruct* init)
    : CHelperBase(ApplicationOf(init) ? ApplicationOf(init)->GetDbBackend() : nullptr),
      mItemIds(init ? init->GetItemIds() : nullptr), mApplication(ApplicationOf(init)),
      mManager(mApplication ? mApplication->GetPluginManager() : nullptr)
{
    KV_ENTRY_ARGS("Korvel::CExporterHelper::CExporterHelper",
                  L"mItemIds.size()=" + std::to_wstring(mItemIds ? mItemIds->size() : 0));
}

bool CExporterHelper::CheckChild(uint32_t itemId) const
{
    if (!mDb || !mItemIds)
        return false;
    // What was found inside holds for this selection in this open file only.
    if (!mDb->IsDatabaseOpened() || *mItemIds != mInsideRoots || mDb->GetDbPath() != mInsideFile)
    {
        mInside.clear();
        mInsideRoots = *mItemIds;
        mInsideFile = mDb->IsDatabaseOpened() ? mDb->GetDbPath() : std::wstring();
    }
    else if (mInside.count(itemId) != 0)
        return true;
    for (uint32_t root : *mItemIds)
    {
        if (LiesInBranchOf(itemId, root))
        {
            mInside.insert(itemId);
            return true;
        }
    }
    return false;
}

// The three calls an export makes for every item write debug entry lines: the back end's entry line of
// each read stands for them at the shipped level, and a line costs about as much as a small item's read.
Result CExporterHelper::ReadItem(uint32_t itemId, IItem& item) const
{
    KV_DETAIL_ENTRY("Korvel::CExporterHelper::ReadItem");
    if (!CheckChild(itemId))
        return Refuse();
    return mDb->ReadItem(itemId, item, kReadForExport);
}

Result CExporterHelper::GetBranch(uint32_t itemId, std::set<uint32_t>& ids, int32_t statusMask) const
{
    KV_ENTRY("Korvel::CExporterHelper::GetBranch");
    if (!CheckChild(itemId))
        return Refuse();
    const Result found = mDb->GetBranch(itemId, ids, statusMask);
    if (!IsError(found))
        mInside.insert(ids.begin(), ids.end());
    return found;
}

Result CExporterHelper::GetChildren(uint32_t itemId, std::set<uint32_t>& ids, int32_t statusMask) const
{
    KV_DETAIL_ENTRY("Korvel::CExporterHelper::GetChildren");
    if (!CheckChild(itemId))
        return Refuse();
    const Result found = mDb->GetChildren(itemId, ids, statusMask);
    if (!IsError(found))
        mInside.insert(ids.begin(), ids.end());
    return found;
}

Result CExporterHelper::GetDocument(uint32_t itemId, IDocument*& document) const
{
    KV_DETAIL_ENTRY("Korvel::CExporterHelper::GetDocument");
    document = nullptr;
    if (!CheckChild(itemId))
        return Refuse();
    return GetDocument2(mManager, mDb, itemId, mApplication, document);
}

} // namespace Korvel
