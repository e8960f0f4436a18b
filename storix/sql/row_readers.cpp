// Filling an item from a result row by column name: reading an item and searching both select only
// the columns they need, so every field whose column is absent keeps its value.
#include "records.h"
#include "sqlite_query.h"

#include "index_text.h"
#include "logger.h"

namespace Korvel
{

namespace
{
// Built once: a search fills an item per row, and a name made from a literal on every lookup costs
// an allocation each.
const std::wstring kItemId = L"ItemId";
const std::wstring kParentId = L"ParentId";
const std::wstring kKeyText = L"KeyText";
const std::wstring kFormatting = L"Formatting";
const std::wstring kIcon = L"Icon";
const std::wstring kTimeCreated = L"TimeCreated";
const std::wstring kTimeModified = L"TimeModified";
const std::wstring kAuthor = L"Author";
const std::wstring kStatus = L"Status";
const std::wstring kDataType = L"DataType";
const std::wstring kTags = L"Tags";
const std::wstring kFullText = L"FullText";
const std::wstring kIsTemplate = L"IsTemplate";
const std::wstring kSeqNumber = L"SeqNumber";
const std::wstring kSortingOrder = L"SortingOrder";
} // namespace

void Item::FromSqliteResult(const CSqliteQuery& query)
{
    KV_DETAIL_ENTRY("Korvel::Item::FromSqliteResult");
    UintFromSqliteResult(query, kItemId, ItemId_());
    LoadedId_() = ItemId_();
    UintFromSqliteResult(query, kParentId, ParentId_());
    StringFromSqliteResult(query, kKeyText, KeyText_());
    StringFromSqliteResult(query, kFormatting, Formatting_());
    UintFromSqliteResult(query, kIcon, IconId_());
    UintFromSqliteResult(query, kTimeCreated, TimeCreated_());
    UintFromSqliteResult(query, kTimeModified, TimeModified_());
    StringFromSqliteResult(query, kAuthor, Author_());
    uint32_t status = static_cast<uint32_t>(Status_());
    UintFromSqliteResult(query, kStatus, status);
    Status_() = static_cast<Status>(status);
    StringFromSqliteResult(query, kDataType, DataType_());
    BlobFromSqliteResult(query, Data_());
    if (query.ColByName(kTags) >= 0)
    {
        StringFromSqliteResult(query, kTags, Tags_());
        UnprepareTags(Tags_());
    }
    StringFromSqliteResult(query, kFullText, FullText_());
    UintFromSqliteResult(query, kIsTemplate, IsTemplate_());
    UintFromSqliteResult(query, kSeqNumber, SeqNumber_());
    UintFromSqliteResult(query, kSortingOrder, SortingOrder_());
}

} // namespace Korvel
