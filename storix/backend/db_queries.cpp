// The facade's read-only queries: tree walks, the size of an item's content, the two searches, tags,
// templates, stop words and the description of the searchable attributes. None of them begins a
// transaction or publishes.
#include <algorithm>
#include <memory>
#include <string>

#include "condition_compiler.h"
#include "db_backend.h"
#include "db_enum.h"
#include "db_items.h"
#include "db_tokens.h"
#include "logger.h"
#include "raise.h"
#include "search_conditions.h"
#include "sql_text.h"
#include "sqlite_query.h"

namespace Korvel
{
namespace
{
// A status mask is built from the three lowest bits: 7, with all three set, passes, while 8 is
// refused. Zero is refused because it selects no status at all.
bool ValidStatusMask(int32_t mask)
{
    return mask != 0 && mask < 8;
}

std::wstring IdArg(uint32_t itemId)
{
    return L"itemId=" + std::to_wstring(itemId);
}

// Runs a table call and turns what it raises into the result.
template <typename Call> Result Forward(Call call)
{
    // Only a raised Result is turned into a return value. Any other exception, such as
    // std::bad_alloc from a growing container, goes on to the caller. What the call had already
    // written to its output stays there.
    try
    {
        call();
    }
    catch (const Result& failure)
    {
        return failure;
    }
    return Result(RESULT_OK);
}

// Compiles the condition, steps its rows and hands every row that the condition keeps to the reader.
template <typename Reader>
Result RunSearch(sqlite3* connection, const CDbBackend& db, const ISearchCondition& condition, Reader read)
{
    // Compiling sits inside the try as well, so a condition that cannot be turned into a statement
    // comes back as a Result, just like a failing step.
    try
    {
        CSqliteQuery query(connection);
        ConditionToQuery(query, db, condition);
        for (;;)
        {
            const Result step = query.Execute();
            if (step.mResult == RESULT_DONE)
                return Result(RESULT_OK);
            // Neither a row nor the end: the engine's result is returned as it is. Rows read
            // before it have already reached the reader, so the caller's list may be partly filled
            // when an error is returned.
            if (step.mResult != RESULT_ROW)
                return step;
            // The filter looks at the query while it stands on the current row. A row it drops is
            // skipped without ending the search.
            if (condition.FilterResult(query))
                read(query);
        }
    }
    catch (const Result& failure)
    {
        return failure;
    }
}
} // namespace

Result CDbBackend::GetAllItems(int32_t itemStatus, std::vector<uint32_t>& ids) const
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::GetAllItems", L"itemStatus=" + std::to_wstring(itemStatus));
    // The open check comes before the mask check and before mItems is used, so a closed database
    // is reported as such even when the mask is wrong too. The other queries that take a mask keep
    // this order.
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    if (!ValidStatusMask(itemStatus))
        return Result(ERR_STATUS);
    return Forward([&] { mItems->GetAllItems(itemStatus, ids); });
}

bool CDbBackend::ItemExists(uint32_t itemId) const
{
    KV_ENTRY_ARGS("Korvel::CDbBackend::ItemExists", IdArg(itemId));
    // Id 0 stands for the top level, which has no row of its own (Paste takes it as a target in
    // the same way). It exists even when no database is open.
    if (itemId == 0)
        return true;
    // A bool cannot carry the reason, so a missing connection and a failed look-up both answer
    // false, the same as an item that is not there.
    if (!mConnection)
        return false;
    try
    {
        return CDbUtil::ItemExists(itemId, mConnection);
    }
    catch (const Result&)
    {
        return false;
    }
}

Result CDbBackend::GetChildren(uint32_t itemId, std::set<uint32_t>& ids, int32_t itemStatus) const
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::GetChildren", IdArg(itemId));
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    if (!ValidStatusMask(itemStatus))
        return Result(ERR_STATUS);
    return Forward([&] { mItems->GetChildren(itemId, ids, itemStatus); });
}

Result CDbBackend::GetBranch(uint32_t itemId, std::set<uint32_t>& ids, int32_t itemStatus) const
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::GetBranch", IdArg(itemId));
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    if (!ValidStatusMask(itemStatus))
        return Result(ERR_STATUS);
    return Forward([&] { mItems->GetBranch(itemId, ids, itemStatus); });
}

Result CDbBackend::GetParentChain(uint32_t itemId, std::vector<uint32_t>& ids) const
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::GetParentChain", IdArg(itemId));
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    // There is no mask to check here, as the caller gives no status to choose by.
    return Forward([&] { mItems->GetParentChain(itemId, ids); });
}

Result CDbBackend::GetUpperNeighbour(uint32_t itemId, uint32_t& neighbourId, int32_t itemStatus) const
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::GetUpperNeighbour", IdArg(itemId));
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    if (!ValidStatusMask(itemStatus))
        return Result(ERR_STATUS);
    return Forward([&] { mItems->GetUpperNeighbour(itemId, neighbourId, itemStatus); });
}

Result CDbBackend::PreviewChildren(uint32_t itemId, std::vector<Item>& children, int32_t itemStatus,
                                   bool withHasChildren) const
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::PreviewChildren", IdArg(itemId));
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    if (!ValidStatusMask(itemStatus))
        return Result(ERR_STATUS);
    return Forward([&] { mItems->PreviewChildren(itemId, children, itemStatus, withHasChildren); });
}

Result CDbBackend::HasChildren(uint32_t itemId, IItem::Status itemStatus, bool& hasChildren) const
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::HasChildren", IdArg(itemId));
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    if (!ValidStatusMask(itemStatus))
        return Result(ERR_STATUS);
    // The status value itself picks the slot in mSchema.hasChildren, for example slot 4 for status
    // 4, so the mask check must stay ahead of this line. The slot belongs to the schema cache and
    // is replaced with it by ClearSchemaCache.
    return Forward([&]
                   { hasChildren = mItems->HasChildren(itemId, itemStatus, &mSchema.hasChildren[itemStatus]); });
}

Result CDbBackend::GetBlobSize(uint32_t itemId, uint32_t& size) const
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::GetBlobSize", IdArg(itemId));
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    try
    {
        CSqliteQuery query(mConnection);
        // The engine works out the length, so the content itself is not fetched as a column. The
        // id is a number written as digits and needs no escaping.
        query.Prepare(L"SELECT length(TheData) FROM Blobs WHERE ItemId=" + std::to_wstring(itemId));
        const Result step = query.Execute();
        if (step.mResult == RESULT_ROW)
        {
            query.GetRowUInt(0, size);
            return Result(RESULT_OK);
        }
        // The end without a row means that the item has no entry in Blobs. This is an error here,
        // and size keeps the value the caller gave it.
        if (step.mResult == RESULT_DONE)
            KV_RAISE(Result(ERR_NOT_FOUND));
        KV_RAISE(step);
    }
    catch (const Result& failure)
    {
        return failure;
    }
}

// Unlike GetBlobSize, an id without content is no error: it is simply absent from the map. An
// empty list runs no statement and succeeds, and an id given twice still ends as one entry.
Result CDbBackend::GetBlobSizes(const std::vector<uint32_t>& itemIds,
                                std::map<uint32_t, uint32_t>& sizes) const
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::GetBlobSizes", L"count=" + std::to_wstring(itemIds.size()));
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    try
    {
        // Short statements: the engine bounds a statement's length and the number of its terms.
        constexpr size_t kIdsPerStatement = 500;
        for (size_t from = 0; from < itemIds.size(); from += kIdsPerStatement)
        {
            // The last group may be short. With 1200 ids the groups are 0 to 499, 500 to 999 and
            // 1000 to 1199, the last because min(1200, 1500) is 1200.
            const size_t to = std::min(itemIds.size(), from + kIdsPerStatement);
            std::wstring sql = L"SELECT ItemId, length(TheData) FROM Blobs WHERE ItemId IN (";
            for (size_t i = from; i < to; ++i)
            {
                // Compared with the start of the group, not with 0; otherwise the second group
                // would begin with a comma and the statement would not parse.
                if (i != from)
                    sql += L',';
                sql += std::to_wstring(itemIds[i]);
            }
            sql += L')';
            CSqliteQuery query(mConnection);
            query.Prepare(sql);
            Result step;
            while ((step = query.Execute()).mResult == RESULT_ROW)
            {
                uint32_t id = 0;
                uint32_t size = 0;
                query.GetRowUInt(0, id);
                query.GetRowUInt(1, size);
                sizes[id] = size;
            }
            // The loop ends on anything but a row, so the end of the rows must be told from a
            // failure here. Sizes from earlier groups remain in the map when this raises.
            if (step.mResult != RESULT_DONE)
                KV_RAISE(step);
        }
        return Result(RESULT_OK);
    }
    catch (const Result& failure)
    {
        return failure;
    }
}

Result CDbBackend::Search(const std::wstring& query, std::vector<uint32_t>& ids, SearchMode mode,
                          int32_t itemStatus, const std::set<uint32_t>& branchRoots) const
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::Search", L"mode=" + std::to_wstring(static_cast<int>(mode)) +
                                                      L", itemStatus=" + std::to_wstring(itemStatus));
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    if (!ValidStatusMask(itemStatus))
        return Result(ERR_STATUS);
    CCompoundCondition condition(CCompoundCondition::AND);
    // The mode is a bit number: mode 3 becomes 1 << 3, which is 8. Outside 0 to 31 the shift would
    // be undefined, so such a mode becomes an empty set of modes instead.
    const uint32_t modes = (mode >= 0 && mode < 32) ? (1u << static_cast<uint32_t>(mode)) : 0u;
    // Append takes over the new condition; nothing in this method deletes it.
    condition.Append(new CTextSearchCondition(query, modes));
    condition.Append(new CItemStatusCondition(itemStatus));
    // No roots means no limit to a branch. With roots 5 and 9 the whole condition reads: text and
    // status and (branch 5 or branch 9).
    if (!branchRoots.empty())
    {
        // Held by a unique_ptr while it is filled, so an exception in the loop does not leak it;
        // release then hands it to the outer condition.
        auto branches = std::make_unique<CCompoundCondition>(CCompoundCondition::OR);
        for (const uint32_t root : branchRoots)
            branches->Append(new CBranchCondition(root, true));
        condition.Append(branches.release());
    }
    // Only the ids are wanted: they are read straight from the rows, without an item for each.
    int32_t idColumn = -2;
    const Result searched = RunSearch(mConnection, *this, condition,
                                      [&](const CSqliteQuery& row)
                                      {
                                          // The value -2 means not looked up yet. The column is
                                          // found by name on the first row and its number is used
                                          // for the rows after it.
                                          if (idColumn == -2)
                                              idColumn = row.ColByName(L"ItemId");
                                          uint32_t id = 0;
                                          if (idColumn >= 0)
                                              row.GetRowUInt(idColumn, id);
                                          ids.push_back(id);
                                      });
    // A failed search (a mode the compiler refuses, a query the engine refuses) is passed on, so
    // that the caller can tell it from an empty result.
    return searched;
}

Result CDbBackend::Search2(const ISearchCondition& condition, std::vector<Item>& items) const
{
    KV_DBENTRY("Korvel::CDbBackend::Search2");
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    // The caller's condition is used as given. No status is added to it, so a caller who wants
    // only some statuses must put that into the condition.
    return RunSearch(mConnection, *this, condition,
                     [&](const CSqliteQuery& row)
                     {
                         items.emplace_back();
                         items.back().FromSqliteResult(row);
                     });
}

Result CDbBackend::GetAllTags(WordSet& tags) const
{
    KV_DBENTRY("Korvel::CDbBackend::GetAllTags");
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    return Forward([&] { mTokens->GetAllTags(tags); });
}

Result CDbBackend::GetAllTemplates(std::vector<uint32_t>& ids) const
{
    KV_DBENTRY("Korvel::CDbBackend::GetAllTemplates");
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    return Forward([&] { mItems->GetAllTemplates(ids); });
}

Result CDbBackend::SetStopWords(const WordSet& stopWords)
{
    KV_DBENTRY("Korvel::CDbBackend::SetStopWords");
    // This method changes state, so it is refused in the middle of another operation, as Paste and
    // RestoreCut are.
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    return Forward([&] { mTokens->SetStopWords(stopWords); });
}

Result CDbBackend::GetStopWords(const WordSet*& stopWords) const
{
    KV_DBENTRY("Korvel::CDbBackend::GetStopWords");
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    // The caller gets a pointer to the set that mTokens keeps, not a copy, so it must not be used
    // after mTokens is gone. On an error the pointer is left as it was.
    stopWords = &mTokens->GetStopWords();
    return Result(RESULT_OK);
}

Result CDbBackend::GetAttrInfo(std::vector<AttrInfo>& info) const
{
    KV_DBENTRY("Korvel::CDbBackend::GetAttrInfo");
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    // GetSearchableColumns raises its failures, and Forward turns them back into a result. The
    // columns are copied to the end of info, whose earlier entries stay.
    return Forward(
        [&]
        {
            const std::vector<AttrInfo>& searchable = GetSearchableColumns();
            info.insert(info.end(), searchable.begin(), searchable.end());
        });
}

// Returns a reference into the schema cache, so a failure can only be raised and callers must
// catch it. The reference is good until ClearSchemaCache replaces the cache.
const std::vector<CDbBackend::AttrInfo>& CDbBackend::GetSearchableColumns() const
{
    KV_DETAIL_ENTRY("Korvel::CDbBackend::GetSearchableColumns");
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        KV_RAISE(closed);
    if (!mSchema.searchableFilled)
    {
        // Collected in a local list first. If the second call raises, the cache is untouched and
        // the next call starts afresh, instead of adding the item columns a second time.
        std::vector<AttrInfo> searchable;
        mItems->GetAttrInfo(searchable);
        mTokens->GetAttrInfo(searchable);
        mSchema.searchable = std::move(searchable);
        // A flag of its own, so that an empty list also counts as filled.
        mSchema.searchableFilled = true;
    }
    return mSchema.searchable;
}

bool CDbBackend::HasTable(const std::wstring& table) const
{
    KV_DETAIL_ENTRY("Korvel::CDbBackend::HasTable");
    // Both answers are remembered, "no" included, so a table created or dropped later is noticed
    // only after ClearSchemaCache.
    const auto known = mSchema.tables.find(table);
    if (known != mSchema.tables.end())
        return known->second;
    CSqliteQuery query(mConnection);
    // The name stands inside a quoted literal, where an unescaped quote would end it early. The
    // comparison is case-sensitive, and views do not count as tables.
    query.Prepare(L"SELECT name FROM sqlite_master WHERE type='table' AND name='" + EscapeQuotes(table) +
                  L"'");
    const Result step = query.Execute();
    // A failed look-up answers "no" this time and is asked again next time.
    if (step.mResult != RESULT_ROW && step.mResult != RESULT_DONE)
        return false;
    const bool exists = step.mResult == RESULT_ROW;
    mSchema.tables[table] = exists;
    return exists;
}

const std::vector<std::wstring>& CDbBackend::GetTableColumns(const std::wstring& table) const
{
    KV_DETAIL_ENTRY("Korvel::CDbBackend::GetTableColumns");
    const auto known = mSchema.columns.find(table);
    if (known != mSchema.columns.end())
        return known->second;
    // Read into a local list before the cache is touched, so a failed read leaves no empty entry
    // that later calls would take for the answer.
    std::vector<std::wstring> names;
    for (CDbUtil::TableColumn& column : CDbUtil::ReadTableColumns(table, mConnection))
        names.push_back(std::move(column.name));
    return mSchema.columns[table] = std::move(names);
}

// One prepared statement for each SQL text, shared by whoever asks for that text. Two users of it
// at once would move the same cursor and overwrite each other's bound values.
std::shared_ptr<CSqliteQuery> CDbBackend::KeptStatement(const std::wstring& sql) const
{
    // The look-up creates an empty slot for a new text. It is filled only once Prepare has
    // succeeded, so after a failure the next call finds it empty and prepares again.
    std::shared_ptr<CSqliteQuery>& kept = mSchema.kept[sql];
    if (!kept)
    {
        auto prepared = std::make_shared<CSqliteQuery>(mConnection);
        prepared->Prepare(sql);
        kept = prepared;
    }
    // The caller's shared pointer keeps the statement alive even if ClearSchemaCache empties the
    // cache meanwhile.
    return kept;
}

std::shared_ptr<CSqliteQuery> CDbBackend::KeptStatementLoggingNumbers(const std::wstring& sql,
                                                                      uint32_t copy) const
{
    // The copy number is part of the key: the same text with copies 0 and 1 gives two statements,
    // each with its own position. The separate map keeps this logging mode away from the
    // statements of KeptStatement.
    std::shared_ptr<CSqliteQuery>& kept = mSchema.keptLoggingNumbers[{sql, copy}];
    if (!kept)
    {
        auto prepared = std::make_shared<CSqliteQuery>(mConnection);
        prepared->LogWithBoundNumbers();
        prepared->Prepare(sql);
        kept = prepared;
    }
    return kept;
}

// Needed after a change of the tables: it drops the known tables and columns, the searchable list
// and the cache's hold on the kept statements together. References obtained from
// GetSearchableColumns or GetTableColumns must not be used after it.
void CDbBackend::ClearSchemaCache() const
{
    KV_ENTRY("Korvel::CDbBackend::ClearSchemaCache");
    mSchema = SchemaCache();
}

Result CDbBackend::GetAttrEnum(const std::wstring& attr, std::vector<std::wstring>& names) const
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::GetAttrEnum", L"attr=" + attr);
    if (const Result closed = CheckOpen(OpenNeed::TABLES); IsError(closed))
        return closed;
    mEnum->GetAttrEnum(attr, names);
    // Success says only that the database was open; whether the attribute has any names shows in
    // the list alone.
    return Result(RESULT_OK);
}

} // namespace Korvel
