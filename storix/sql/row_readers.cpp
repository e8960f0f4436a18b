// Filling an item from a result row by column name: reading an item and searching both select only
// the columns they need, so every field whose column is absent keeps its value.
#include "records.h"
#include "sqlite_query.h"

#include "index_text.h"
#include "logger.h"

namespace Korvel
{

void Item::FromSqliteResult(const CSqliteQuery& query)
{
    KV_ENTRY("Korvel::Item::FromSqliteResult");
    UintFromSqliteResult(query, L"ItemId", ItemId_());
    LoadedId_() = ItemId_();
    UintFromSqliteResult(query, L"ParentId", ParentId_());
    StringFromSqliteResult(query, L"KeyText", KeyText_());
    StringFromSqliteResult(query, L"Formatting", Formatting_());
    UintFromSqliteResult(query, L"Icon", IconId_());
    UintFromSqliteResult(query, L"TimeCreated", TimeCreated_());
    UintFromSqliteResult(query, L"TimeModified", TimeModified_());
    StringFromSqliteResult(query, L"Author", Author_());
    uint32_t status = static_cast<uint32_t>(Status_());
    UintFromSqliteResult(query, L"Status", status);
    Status_() = static_cast<Status>(status);
    StringFromSqliteResult(query, L"DataType", DataType_());
    BlobFromSqliteResult(query, Data_());
    if (query.ColByName(L"Tags") >= 0)
    {
        StringFromSqliteResult(query, L"Tags", Tags_());
        UnprepareTags(Tags_());
    }
    StringFromSqliteResult(query, L"FullText", FullText_());
    UintFromSqliteResult(query, L"IsTemplate", IsTemplate_());
    UintFromSqliteResult(query, L"SeqNumber", SeqNumber_());
    UintFromSqliteResult(query, L"SortingOrder", SortingOrder_());
}

} // namespace Korvel
