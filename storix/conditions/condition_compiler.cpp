// The compile context, the final statement of a search and the name checks.
#include "condition_compiler.h"

#include "db_backend.h"
#include "logger.h"
#include "raise.h"
#include "sqlite_query.h"
#include "text_case.h"

namespace Korvel
{

// The number is the size of mViews before the insert: with two names held, the result is p2. The
// insert makes the next call give p3, so a name taken out of the set would let a later call repeat
// one.
std::wstring CSearchConditionInfo::NewViewName()
{
    const std::wstring name = L"p" + std::to_wstring(mViews.size());
    mViews.insert(name);
    return name;
}

// Checks characters only, not whether the name exists. Both t and t.c pass, but only t.c sets
// qualified, which callers may leave null. The flag means something only when the result is true,
// since a dot may set it before a later character fails.
bool ValidateLocation(const std::wstring& name, bool* qualified)
{
    KV_DETAIL_ENTRY("Korvel::ValidateLocation");
    if (qualified)
        *qualified = false;
    for (const wchar_t c : name)
    {
        if (c == L'.')
        {
            if (qualified)
                *qualified = true;
            continue;
        }
        if (!IsLetterOrDigit(c) && c != L'_')
        {
            KV_LOG(LOG_DETAIL) << "return false";
            return false;
        }
    }
    return true;
}

// The names a and b give "a, b " with a closing blank; an empty set gives a single blank.
std::wstring CommaSeparatedValues(const CSearchConditionInfo::NameSet& values)
{
    std::wstring text;
    for (const std::wstring& value : values)
    {
        if (!text.empty())
            text += L", ";
        text += value;
    }
    return text + L" ";
}

std::wstring ToUpperCase(const std::wstring& text)
{
    return ToUpperText(text);
}

// ConditionToSql runs the view statements before it returns, so the views exist by the time the
// text that names them is prepared.
void ConditionToQuery(CSqliteQuery& query, const CDbBackend& db, const ISearchCondition& root)
{
    KV_ENTRY("Korvel::ConditionToQuery");
    query.Prepare(ConditionToSql(query, db, root));
}

std::wstring ConditionToSql(CSqliteQuery& query, const CDbBackend& db, const ISearchCondition& root)
{
    KV_ENTRY("Korvel::ConditionToSql");
    CSearchConditionInfo info;
    root.Dump();
    // Compile fills info as it builds the WHERE text, so it must run before anything below reads
    // the views, statements or common tables.
    const std::wstring where = root.Compile(info, db);

    // Views of statements of their own: the drops are registered before the first view is made, since
    // a statement that fails part-way must not leave the views made so far behind, or every later
    // search on the connection would find its names taken. A view that was never made is skipped.
    if (!info.mStatements.empty())
    {
        CSearchConditionInfo::NameSet common;
        for (const auto& table : info.mCommonTables)
            common.insert(table.first);
        std::wstring drop;
        for (const std::wstring& view : info.mViews)
        {
            // A name that is also a common table lives only in the WITH clause, so it has no view
            // to drop.
            if (!common.count(view))
                drop += L"DROP VIEW IF EXISTS " + view + L"; ";
        }
        query.OnDestrExecSql(drop);
    }
    for (const std::wstring& statement : info.mStatements)
        CDbUtil::ExecSql(statement, db.GetConnection());

    for (const std::wstring& attr : root.GetNeededAttr())
    {
        bool qualified = false;
        if (!ValidateLocation(attr, &qualified))
        {
            KV_LOG(LOG_UNEXPECTED) << "Non-alphanumeric column";
            KV_RAISE(Result(ERR_ARGUMENT));
        }
        // The dot is required because columns are matched below as table.column.
        if (!qualified)
        {
            KV_LOG(LOG_UNEXPECTED) << "Column name must be fully qualified";
            KV_RAISE(Result(ERR_ARGUMENT));
        }
        info.mColumns.insert(attr);
    }
    for (const std::wstring& table : root.GetNeededTables())
    {
        if (!ValidateLocation(table))
        {
            KV_LOG(LOG_UNEXPECTED) << "Non-alphanumeric table";
            KV_RAISE(Result(ERR_ARGUMENT));
        }
        // Needed tables come from stored archives as well.
        CheckSearchableTable(db, table);
        info.mTables.insert(table);
    }

    CSearchConditionInfo::NameSet existing;
    for (const std::wstring& table : info.mTables)
    {
        for (const std::wstring& name : db.GetTableColumns(table))
            existing.insert(table + L"." + name);
    }
    // With table t holding only column a, t.a stays while t.x and u.a are left out of the SELECT
    // without an error. Erase returns the next element, so only the kept branch advances.
    for (auto it = info.mColumns.begin(); it != info.mColumns.end();)
    {
        if (existing.count(*it))
        {
            ++it;
            continue;
        }
        KV_LOG(LOG_DETAIL) << L"Ignoring non-existant col: " << *it;
        it = info.mColumns.erase(it);
    }

    std::wstring with;
    // Two entries become "WITH p0 AS (...), p1 AS (...)"; with none, the text stays empty and the
    // statement begins at SELECT.
    for (const auto& table : info.mCommonTables)
        with += (with.empty() ? L"WITH " : L", ") + table.first + L" AS (" + table.second + L")";
    if (!with.empty())
        with += L" ";
    return with + L"SELECT " + CommaSeparatedValues(info.mColumns) + L" FROM " +
           CommaSeparatedValues(info.mTables) + L" WHERE " + where;
}

} // namespace Korvel
