// The facade's icon operations over the Icons table.
#include <string>

#include "db_backend.h"
#include "db_icons.h"
#include "db_items.h"
#include "logger.h"
#include "raise.h"
#include "transaction_scope.h"

namespace Korvel
{

CDbIcons* CDbBackend::GetIconsTable() const
{
    KV_ENTRY("Korvel::CDbBackend::GetIconsTable");
    if (!mConnection)
    {
        mIcons.reset();
        mIconsConnection = nullptr;
        return nullptr;
    }
    if (!mIcons || mIconsConnection != mConnection)
    {
        mIcons = std::make_shared<CDbIcons>(mConnection, *this);
        mIconsConnection = mConnection;
    }
    // A file written before icons were kept may have no table: the table object reads it as empty and
    // makes the table at the first add.
    return mIcons.get();
}

Result CDbBackend::AddIcon(IIcon& icon)
{
    KV_DBENTRY("Korvel::CDbBackend::AddIcon");
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    // Icons are no index rows: a module adds its type's icon to the item it has just added.
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION, false); IsError(closed))
        return closed;
    try
    {
        GetIconsTable()->AddIcon(icon);
    }
    catch (const Result& failure)
    {
        return failure;
    }
    mPublisher.OnAddIcon(icon.GetIconId());
    return Result(RESULT_OK);
}

Result CDbBackend::RemoveIcon(uint32_t iconId)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::RemoveIcon", L"iconId=" + std::to_wstring(iconId));
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;
    try
    {
        CDbIcons* icons = GetIconsTable();
        CTransactionScope transaction(mTransaction);
        mItems->RemoveIcon(iconId);
        icons->RemoveIcon(iconId);
        transaction.Commit();
    }
    catch (const Result& failure)
    {
        return failure;
    }
    mPublisher.OnRemoveIcon(iconId);
    return Result(RESULT_OK);
}

Result CDbBackend::GetIcon(uint32_t iconId, IIcon& icon) const
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::GetIcon", L"iconId=" + std::to_wstring(iconId));
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;
    try
    {
        GetIconsTable()->GetIcon(iconId, icon);
    }
    catch (const Result& failure)
    {
        return failure;
    }
    return Result(RESULT_OK);
}

Result CDbBackend::GetAllIcons(std::vector<Icon>& icons) const
{
    KV_DBENTRY("Korvel::CDbBackend::GetAllIcons");
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;
    try
    {
        GetIconsTable()->GetAllIcons(icons);
    }
    catch (const Result& failure)
    {
        return failure;
    }
    return Result(RESULT_OK);
}

} // namespace Korvel
