// Reading one item by id. INTERIM: a direct SELECT over Items and Blobs that stands in until reading
// goes through the search compiler with an attribute condition on the item id.
#include "db_backend.h"

#include <set>

#include "logger.h"
#include "raise.h"
#include "sqlite_query.h"

namespace Korvel
{
namespace
{
// Reads one item with a SELECT composed from the bits of readMask. ItemsColumns and TableExists
// look at the schema of the opened file, so that ReadItem leaves out optional columns and tables
// the file lacks. The select list and the joins grow side by side, then the query runs once and
// its row goes to the item's FromSqliteResult. Results raised inside the try block are caught
// there and returned.
std::set<std::wstring> ItemsColumns(sqlite3* connection)
{
    std::set<std::wstring> names;
    CSqliteQuery query(connection);
    query.Prepare(L"PRAGMA table_info(Items)");
    while (query.Execute().mResult == RESULT_ROW)
    {
        std::wstring name;
        StringFromSqliteResult(query, L"name", name);
        names.insert(name);
    }
    return names;
}

// The name is spliced into the SQL between quotes, so it must not contain a quote itself; ReadItem
// passes literals.
bool TableExists(sqlite3* connection, const wchar_t* table)
{
    CSqliteQuery query(connection);
    query.Prepare(std::wstring(L"SELECT name FROM sqlite_master WHERE name='") + table + L"'");
    return query.Execute().mResult == RESULT_ROW;
}
} // namespace

Result CDbBackend::ReadItem(uint32_t itemId, IItem& item, int32_t readMask) const
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::ReadItem", L"itemId=" + std::to_wstring(itemId));
    KV_LOG(LOG_DETAIL) << "readWhat=" << readMask;
    if (!mConnection)
        return Result(ERR_NOT_OPEN);
    // The flags tested below run from 0x1 to 0x400 and add up to 2047, so 2048 is the first value
    // beyond them.
    if (readMask == 0 || readMask >= 2048)
        return Result(ERR_READ_MASK);
    try
    {
        const std::set<std::wstring> columns = ItemsColumns(mConnection);
        std::wstring select;
        auto add = [&](const wchar_t* column)
        {
            if (!columns.count(column))
                return; // an older file without the optional column
            // Mask 0x5 gives "Items.ParentId AS ParentId, Items.Status AS Status", with no comma
            // before the first column.
            select += select.empty() ? L"" : L", ";
            select += std::wstring(L"Items.") + column + L" AS " + column;
        };
        if (readMask & 0x1)
            add(L"ParentId");
        if (readMask & 0x2)
        {
            for (const wchar_t* c :
                 {L"KeyText", L"Formatting", L"Icon", L"TimeCreated", L"TimeModified", L"Author"})
                add(c);
        }
        if (readMask & 0x4)
            add(L"Status");
        if (readMask & 0x8)
            add(L"DataType");
        if (readMask & 0x20)
            add(L"SeqNumber");
        if (readMask & 0x200)
            add(L"IsTemplate");
        if (readMask & 0x400)
            add(L"SortingOrder");
        if (readMask & 0x100)
            add(L"ItemId");
        // The parts added below start with a comma and need something before it: mask 0x40 becomes
        // "SELECT 1, Blobs.TheData AS TheData".
        if (select.empty())
            select = L"1"; // only the blob, or only columns this file lacks
        std::wstring from = L" FROM Items";
        if (readMask & 0x40)
        {
            select += L", Blobs.TheData AS TheData";
            // A left join keeps the item's row when it has no blob; an inner join would make such
            // an item look not found.
            from += L" LEFT JOIN Blobs ON Blobs.ItemId=Items.ItemId";
        }
        if ((readMask & 0x10) && TableExists(mConnection, L"StringsTbl"))
        {
            select += L", ifnull(StringsTbl.Tags, '') AS Tags";
            from += L" LEFT JOIN StringsTbl ON StringsTbl.ItemId=Items.ItemId";
        }
        if ((readMask & 0x80) && TableExists(mConnection, L"FullTextTbl"))
        {
            select += L", ifnull(FullTextTbl.FullText, '') AS FullText";
            from += L" LEFT JOIN FullTextTbl ON FullTextTbl.ItemId=Items.ItemId";
        }
        CSqliteQuery query(mConnection);
        query.Prepare(L"SELECT " + select + from + L" WHERE Items.ItemId=" + std::to_wstring(itemId));
        Item* target = dynamic_cast<Item*>(&item);
        if (!target)
            KV_RAISE(Result(ERR_TYPECAST));
        const Result step = query.Execute();
        if (step.mResult == RESULT_ROW)
        {
            target->FromSqliteResult(query);
            return Result(RESULT_OK);
        }
        // The statement ended without a row, so no item has this id.
        if (step.mResult == RESULT_DONE)
            KV_RAISE(Result(ERR_NOT_FOUND));
        return step;
    }
    catch (const Result& failure)
    {
        return failure;
    }
}

} // namespace Korvel
