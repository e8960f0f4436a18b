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
const std::wstring kTheData = L"TheData";

// The columns an item is filled from, in the order of Column; their numbers are looked up once per
// statement, not at every row.
enum Column
{
    ITEM_ID,
    PARENT_ID,
    KEY_TEXT,
    FORMATTING,
    ICON,
    TIME_CREATED,
    TIME_MODIFIED,
    AUTHOR,
    STATUS,
    DATA_TYPE,
    THE_DATA,
    TAGS,
    FULL_TEXT,
    IS_TEMPLATE,
    SEQ_NUMBER,
    SORTING_ORDER,
    COLUMN_COUNT
};
const std::wstring* const kColumns[COLUMN_COUNT] = {
    &kItemId, &kParentId,   &kKeyText, &kFormatting, &kIcon,       &kTimeCreated, &kTimeModified, &kAuthor,
    &kStatus, &kDataType,   &kTheData, &kTags,       &kFullText,   &kIsTemplate,  &kSeqNumber,    &kSortingOrder};

void ReadText(const CSqliteQuery& query, int32_t col, std::wstring& value)
{
    if (col >= 0)
        query.GetRowTextOrEmpty(col, value);
}

void ReadNumber(const CSqliteQuery& query, int32_t col, uint32_t& value)
{
    if (col >= 0)
        query.GetRowUInt(col, value);
}

// A stored time is an unsigned 32-bit number.
void ReadTime(const CSqliteQuery& query, int32_t col, int64_t& value)
{
    if (col < 0)
        return;
    uint32_t stored = 0;
    query.GetRowUInt(col, stored);
    value = static_cast<int64_t>(stored);
}

} // namespace

void Item::FromSqliteResult(const CSqliteQuery& query)
{
    KV_DETAIL_ENTRY("Korvel::Item::FromSqliteResult");
    const int32_t* col = query.ColumnsByName(kColumns, COLUMN_COUNT);
    ReadNumber(query, col[ITEM_ID], ItemId_());
    LoadedId_() = ItemId_();
    ReadNumber(query, col[PARENT_ID], ParentId_());
    ReadText(query, col[KEY_TEXT], KeyText_());
    ReadText(query, col[FORMATTING], Formatting_());
    ReadNumber(query, col[ICON], IconId_());
    ReadTime(query, col[TIME_CREATED], TimeCreated_());
    ReadTime(query, col[TIME_MODIFIED], TimeModified_());
    ReadText(query, col[AUTHOR], Author_());
    uint32_t status = static_cast<uint32_t>(Status_());
    ReadNumber(query, col[STATUS], status);
    Status_() = static_cast<Status>(status);
    ReadText(query, col[DATA_TYPE], DataType_());
    if (col[THE_DATA] >= 0)
        query.GetRowBlob(col[THE_DATA], Data_());
    if (col[TAGS] >= 0)
    {
        query.GetRowTextOrEmpty(col[TAGS], Tags_());
        UnprepareTags(Tags_());
    }
    ReadText(query, col[FULL_TEXT], FullText_());
    if (col[IS_TEMPLATE] >= 0)
    {
        uint32_t stored = 0;
        query.GetRowUInt(col[IS_TEMPLATE], stored);
        IsTemplate_() = stored != 0;
    }
    ReadNumber(query, col[SEQ_NUMBER], SeqNumber_());
    ReadNumber(query, col[SORTING_ORDER], SortingOrder_());
}

} // namespace Korvel
