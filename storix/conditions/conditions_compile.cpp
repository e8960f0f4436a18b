// Compiling the search conditions into SQL: each condition gives a boolean expression over rows of
// Items and adds the views, columns and tables it needs to the compile context.
#include "search_conditions.h"

#include <algorithm>
#include <set>
#include <vector>

#include "condition_compiler.h"
#include "db_backend.h"
#include "db_tokens.h"
#include "index_text.h"
#include "logger.h"
#include "raise.h"
#include "search_text.h"
#include "sql_text.h"
#include "sqlite_query.h"
#include "text_case.h"

namespace Korvel
{
namespace
{
// Attribute conditions are read from archives that may come from another database, so their names
// must be searchable columns of this one before they reach SQL.
void CheckNames(const CDbBackend& db, const std::wstring& table, const std::wstring& column,
                const std::vector<std::wstring>& joinTables)
{
    if (!ValidateLocation(column))
    {
        KV_LOG(LOG_UNEXPECTED) << "Non-alphanum col";
        KV_RAISE(Result(ERR_ARGUMENT));
    }
    if (!ValidateLocation(table))
    {
        KV_LOG(LOG_UNEXPECTED) << "Non-alphanum table";
        KV_RAISE(Result(ERR_ARGUMENT));
    }
    // A connection attached for the items table's own tests has no table objects to list columns;
    // an opened database always has them.
    if (!db.GetItems())
        return;
    const std::vector<CDbBackend::AttrInfo>& searchable = db.GetSearchableColumns();
    const bool known =
        std::any_of(searchable.begin(), searchable.end(),
                    [&](const CDbBackend::AttrInfo& a) { return a.mTable == table && a.mColumn == column; });
    if (!known)
    {
        KV_LOG(LOG_UNEXPECTED) << L"Not a searchable column: " << table << L"." << column;
        KV_RAISE(Result(ERR_ARGUMENT));
    }
    for (const std::wstring& join : joinTables)
    {
        const bool knownTable = std::any_of(searchable.begin(), searchable.end(),
                                            [&](const CDbBackend::AttrInfo& a) { return a.mTable == join; });
        if (ValidateLocation(join) && !knownTable)
        {
            KV_LOG(LOG_UNEXPECTED) << L"Not a searchable table: " << join;
            KV_RAISE(Result(ERR_ARGUMENT));
        }
    }
}

bool IsIndexTable(const std::wstring& table, const CDbBackend& db)
{
    return (table == L"FullTextTbl" || table == L"StringsTbl") && db.GetTokens();
}

// The column of a table that holds the item id. The index tables are joined by docid where the file's
// rows are keyed by it: their ItemId column has no index, and a join on it scans the table.
std::wstring ItemIdColumn(const std::wstring& table, const CDbBackend& db)
{
    if (IsIndexTable(table, db))
        return db.GetTokens()->ItemKeyColumn(table);
    return L"ItemId";
}

// The join of a table's row of an item to Items; for the index tables as their rows are found.
std::wstring ItemJoin(const std::wstring& table, const CDbBackend& db)
{
    if (IsIndexTable(table, db))
        return db.GetTokens()->ItemJoin(table);
    return table + L".ItemId=Items.ItemId";
}

} // namespace

void CheckSearchableTable(const CDbBackend& db, const std::wstring& table)
{
    if (!db.GetItems())
        return;
    const std::vector<CDbBackend::AttrInfo>& searchable = db.GetSearchableColumns();
    if (std::none_of(searchable.begin(), searchable.end(),
                     [&](const CDbBackend::AttrInfo& a) { return a.mTable == table; }))
    {
        KV_LOG(LOG_UNEXPECTED) << L"Not a searchable table: " << table;
        KV_RAISE(Result(ERR_ARGUMENT));
    }
}

namespace
{
// " AND T.ItemId=Items.ItemId " for every table to join.
std::wstring Joins(const std::vector<std::wstring>& joinTables, const CDbBackend& db)
{
    std::wstring text;
    for (const std::wstring& join : joinTables)
    {
        if (!ValidateLocation(join))
        {
            KV_LOG(LOG_UNEXPECTED) << "Non-alphanumeric table";
            KV_RAISE(Result(ERR_ARGUMENT));
        }
        text += L" AND " + ItemJoin(join, db) + L" ";
    }
    return text;
}

void AddItemsTable(CSearchConditionInfo& info)
{
    info.mColumns.insert(L"Items.ItemId");
    info.mTables.insert(L"Items");
}
} // namespace

std::wstring CTextSearchPartialCondition::Compile(CSearchConditionInfo& info, const CDbBackend& db) const
{
    KV_DETAIL_ENTRY("Korvel::CTextSearchPartialCondition::Compile");
    const WordSet* stopWords = nullptr;
    const Result got = db.GetStopWords(stopWords);
    if (IsError(got))
        KV_RAISE(got);
    const std::wstring view = info.NewViewName();
    if (mMode < FULL_TEXT || mMode > DATA_TYPE)
        KV_RAISE(Result(ERR_SEARCH_MODE));

    std::wstring q = mFtsQuery;
    std::wstring globQ;
    if (mMode == TAGS)
    {
        q = ToLowerText(q);
        DelimitersToSpaces(q);
        PrepareTags(q);
        q = EscapeQuotes(q);
    }
    else if (mMode == EXACT_TAG)
    {
        // The stored tag line holds each tag once, in code-unit order: the searched tags take the same
        // form, so that the order in which they were typed does not matter. That form comes with its
        // apostrophes doubled already.
        q = ToLowerText(q);
        PrepareTags(q);
        std::wstring stored;
        PrepareFulltext(q, stored, nullptr, false);
        globQ = EscapeGlob(stored);
        q = ExactTagMatchText(stored);
    }
    else if (mMode == FULL_TEXT || mMode == TITLE)
    {
        PrepareSearchQuery(q, mMode, stopWords);
        // The search text is item content: an encrypted database keeps it out of the log, as it
        // keeps the statements' literals.
        if (IsStatementLogMasked(db.GetConnection()))
            KV_LOG(LOG_DETAIL) << L"Resulting query: " << L"\u2026(" << q.size() << L")";
        else
            KV_LOG(LOG_DETAIL) << L"Resulting query: " << q;
        q = EscapeQuotes(ToEngineQuery(q));
    }

    // A text condition's ids come from its full-text table alone: the final statement keeps only the
    // ids that are rows of Items.
    std::wstring select;
    switch (mMode)
    {
    case FULL_TEXT:
        select = L"SELECT FullTextTbl." + ItemIdColumn(L"FullTextTbl", db) +
                 L" FROM FullTextTbl WHERE FullTextTbl.FullText MATCH '" + q + L"' ";
        break;
    case TAGS:
        select = L"SELECT StringsTbl." + ItemIdColumn(L"StringsTbl", db) +
                 L" FROM StringsTbl WHERE StringsTbl.Tags MATCH '" + q + L"' ";
        break;
    case EXACT_TAG:
        select = L"SELECT StringsTbl." + ItemIdColumn(L"StringsTbl", db) +
                 L" FROM StringsTbl WHERE StringsTbl.Tags MATCH '" + q +
                 L"' AND ((' ' || StringsTbl.Tags || ' ') GLOB '* " + globQ + L" *')";
        break;
    case TITLE:
        select = L"SELECT StringsTbl." + ItemIdColumn(L"StringsTbl", db) +
                 L" FROM StringsTbl WHERE StringsTbl.KeyText MATCH '" + q + L"' ";
        break;
    case DATA_TYPE:
        select = L"SELECT Items.ItemId FROM Items WHERE Items.DataType='" + EscapeQuotes(mFtsQuery) + L"'";
        break;
    }
    info.mCommonTables.emplace_back(view, select);
    AddItemsTable(info);
    return L"Items.ItemId IN " + view;
}

std::wstring CTextSearchCondition::Compile(CSearchConditionInfo& info, const CDbBackend& db) const
{
    KV_DETAIL_ENTRY("Korvel::CTextSearchCondition::Compile");
    return mCompCond->Compile(info, db);
}

std::wstring CItemStatusCondition::Compile(CSearchConditionInfo& info, const CDbBackend&) const
{
    KV_DETAIL_ENTRY("Korvel::CItemStatusCondition::Compile");
    if (mItemStatus == 0 || mItemStatus >= 8)
        KV_RAISE(Result(ERR_STATUS));
    std::wstring text;
    for (const int32_t bit : {1, 2, 4})
    {
        if ((mItemStatus & bit) == 0)
            continue;
        if (!text.empty())
            text += L" OR ";
        text += L" Items.Status=" + std::to_wstring(bit);
    }
    AddItemsTable(info);
    return text;
}

std::wstring CBranchCondition::Compile(CSearchConditionInfo& info, const CDbBackend& db) const
{
    KV_DETAIL_ENTRY("Korvel::CBranchCondition::Compile");
    if (mSearchIn == 0)
        return L"";
    if (!mDeep)
    {
        info.mColumns.insert(L"Items.ItemId");
        info.mColumns.insert(L"Items.ParentId");
        info.mTables.insert(L"Items");
        return L"Items.ParentId=" + std::to_wstring(mSearchIn);
    }
    const std::wstring view = info.NewViewName();
    std::set<uint32_t> ids{mSearchIn};
    const Result walked = db.GetBranch(mSearchIn, ids, -1);
    // A branch that could be walked only in part (deeper than the walk allows, or an engine failure)
    // would give part of the result as if it were all of it. An item that no longer exists simply has
    // an empty branch.
    if (IsError(walked) && walked.mResult != ERR_NOT_FOUND)
        KV_RAISE(walked);
    info.mCommonTables.emplace_back(view, L"SELECT Items.ItemId FROM Items WHERE Items.ItemId IN (" +
                                              IdList(ids) + L")");
    AddItemsTable(info);
    return L"Items.ItemId IN " + view;
}

std::wstring CAttrConditionLong::Compile(CSearchConditionInfo& info, const CDbBackend& db) const
{
    KV_DETAIL_ENTRY("Korvel::CAttrConditionLong::Compile");
    CheckNames(db, mTable, mAttr, mNeededTables);
    if (mOp < EQUAL || mOp > BETWEEN)
        KV_RAISE(Result(ERR_INVALID_OPERATOR));
    static const wchar_t* const kOperators[] = {L"=", L"!=", L"<", L"<=", L">", L">=", L" BETWEEN "};
    std::wstring text = mTable + L"." + mAttr + kOperators[mOp - EQUAL] + std::to_wstring(mVal);
    if (mOp == BETWEEN)
        text += L" AND " + std::to_wstring(mVal2);
    text += Joins(mNeededTables, db);
    info.mColumns.insert(mTable + L"." + mAttr);
    info.mTables.insert(mTable);
    return text;
}

std::wstring CAttrConditionString::Compile(CSearchConditionInfo& info, const CDbBackend& db) const
{
    KV_DETAIL_ENTRY("Korvel::CAttrConditionString::Compile");
    CheckNames(db, mTable, mAttr, mNeededTables);
    if (mOp < EQUAL || mOp > CONTAINS)
        KV_RAISE(Result(ERR_INVALID_OPERATOR));
    const std::wstring value = EscapeQuotes(ToUpperCase(mVal));
    const std::wstring column = mTable + L"." + mAttr;
    std::wstring text;
    switch (mOp)
    {
    case EQUAL:
        text = L"UPPER2(" + column + L") = '" + value + L"'";
        break;
    case NOT_EQUAL:
        text = L"UPPER2(" + column + L") != '" + value + L"'";
        break;
    case CONTAINS:
        text = L"UPPER2(" + column + L") LIKE '%" + value + L"%'";
        break;
    }
    text += Joins(mNeededTables, db);
    info.mColumns.insert(column);
    info.mTables.insert(mTable);
    return text;
}

std::wstring CCompoundCondition::Compile(CSearchConditionInfo& info, const CDbBackend& db) const
{
    KV_DETAIL_ENTRY("Korvel::CCompoundCondition::Compile");
    if (mOperands.empty())
        KV_RAISE(Result(ERR_MISSING_OPERAND));
    if (mOp == 0)
        KV_RAISE(Result(ERR_MISSING_OPERATOR));
    if (mOp != AND && mOp != OR)
        KV_RAISE(Result(ERR_INVALID_OPERATOR));
    std::wstring text = L"(";
    bool any = false;
    for (const ISearchCondition* operand : mOperands)
    {
        const std::wstring part = operand->Compile(info, db);
        if (part.empty())
            continue;
        if (any)
            text += mOp == AND ? L" AND " : L" OR ";
        text += L"(" + part + L")";
        any = true;
    }
    text += L")";
    if (!any)
    {
        KV_LOG(LOG_UNEXPECTED) << "No valid subConditions encountered";
        KV_RAISE(Result(ERR_MISSING_OPERAND));
    }
    return text;
}

} // namespace Korvel
