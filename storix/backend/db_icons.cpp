// The Icons table.
#include "db_icons.h"

#include <string>

#include "logger.h"
#include "raise.h"
#include "sqlite_query.h"

namespace Korvel
{

CDbIcons::CDbIcons(sqlite3* connection, const CDbBackend& backend)
    : mConnection(connection), mBackend(backend)
{
    KV_ENTRY("Korvel::CDbIcons::CDbIcons");
}

void CDbIcons::CreateTables()
{
    KV_ENTRY("Korvel::CDbIcons::CreateTables");
    CDbUtil::ExecSql(L"CREATE TABLE Icons (IconId INTEGER PRIMARY KEY, IconHash INTEGER UNIQUE, Icon BLOB)",
                     mConnection);
    mBackend.ClearSchemaCache();
}

bool CDbIcons::HasTable()
{
    KV_ENTRY("Korvel::CDbIcons::HasTable");
    CSqliteQuery query(mConnection);
    query.Prepare(L"SELECT name FROM sqlite_master WHERE type='table' AND name='Icons'");
    const Result step = query.Execute();
    if (step.mResult != RESULT_ROW && step.mResult != RESULT_DONE)
        KV_RAISE(step);
    return step.mResult == RESULT_ROW;
}

void CDbIcons::AddIcon(IIcon& icon)
{
    KV_ENTRY("Korvel::CDbIcons::AddIcon");
    if (icon.GetIconId() != 0)
        KV_RAISE(Result(ERR_OBJECT_ID));
    if (icon.GetImage().GetLength() > MAX_ICON_SIZE)
        KV_RAISE(Result(ERR_ICON_TOO_LARGE));
    // A file written before icons were kept gets the table with its first icon, so that its icons then
    // work like those of a new file. The back end's schema answer is cleared with every open and close
    // (a connection reopened at the same address may be another file); a "no" is looked at again.
    if (!mBackend.HasTable(L"Icons") && !HasTable())
        CreateTables();
    const uint32_t hash = icon.GetImage().Hash();
    KV_LOG(LOG_DEBUG) << "Icon hash = " << hash;

    {
        // Kept: a module adds its type's icon for every new item, and nearly always finds it stored.
        const CKeptRun query(mBackend.KeptStatement(L"SELECT IconId FROM Icons WHERE IconHash=?1"));
        query->BindInt(1, hash);
        const Result step = query->Execute();
        if (step.mResult == RESULT_ROW)
        {
            KV_LOG(LOG_DEBUG) << "This icon exists.\n";
            query->GetRowUInt(0, icon.GetIconId());
            return;
        }
        if (step.mResult != RESULT_DONE)
            KV_RAISE(step);
    }
    CDbUtil::BindBlobAndExecute(L"INSERT INTO Icons (Icon, IconHash) VALUES (?001, " + std::to_wstring(hash) +
                                    L");",
                                mConnection, icon.GetImage(), false);
    icon.GetIconId() = CDbUtil::LastInsertRowId(mConnection);
}

void CDbIcons::GetIcon(uint32_t iconId, IIcon& icon)
{
    KV_ENTRY_ARGS("Korvel::CDbIcons::GetIcon", L"iconId=" + std::to_wstring(iconId));
    // A file without the table holds no icon; a read creates nothing.
    if (!HasTable())
    {
        KV_LOG(LOG_FAILURE) << "Icon " << iconId << " not found";
        KV_RAISE(Result(ERR_NOT_FOUND));
    }
    CSqliteQuery query(mConnection);
    query.Prepare(L"SELECT Icon FROM Icons WHERE IconId=" + std::to_wstring(iconId));
    const Result step = query.Execute();
    if (step.mResult == RESULT_ROW)
    {
        query.GetRowBlob(0, icon.GetImage());
        icon.GetIconId() = iconId;
        return;
    }
    if (step.mResult == RESULT_DONE)
    {
        KV_LOG(LOG_FAILURE) << "Icon " << iconId << " not found";
        KV_RAISE(Result(ERR_NOT_FOUND));
    }
    KV_RAISE(step);
}

void CDbIcons::RemoveIcon(uint32_t iconId)
{
    KV_ENTRY_ARGS("Korvel::CDbIcons::RemoveIcon", L"iconId=" + std::to_wstring(iconId));
    Icon scratch;
    GetIcon(iconId, scratch);
    CDbUtil::ExecSql(L"DELETE FROM Icons WHERE IconId=" + std::to_wstring(iconId), mConnection);
}

void CDbIcons::GetAllIcons(std::vector<Icon>& icons)
{
    KV_ENTRY("Korvel::CDbIcons::GetAllIcons");
    if (!HasTable())
        return;
    CSqliteQuery query(mConnection);
    query.Prepare(L"SELECT IconId, Icon FROM Icons;");
    for (;;)
    {
        const Result step = query.Execute();
        if (step.mResult == RESULT_DONE)
            return;
        if (step.mResult != RESULT_ROW)
            KV_RAISE(step);
        Icon icon;
        query.GetRowUInt(0, icon.GetIconId());
        query.GetRowBlob(1, icon.GetImage());
        icons.push_back(icon);
    }
}

} // namespace Korvel
