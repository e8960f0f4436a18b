// Turning a condition tree into one prepared SELECT: the compile context that every condition's
// Compile fills and the name checks. The search texts are prepared in search_text.h.
//
// The views that the conditions name (p0, p1, ...) are common tables of the final statement (its
// WITH clause): a search creates and drops nothing, so it changes no schema and leaves nothing behind.
// Statements in mStatements (conditions that make views of their own) still run before the final
// statement is prepared, and the query object drops their views when it is destroyed.
//
// Names of tables and columns inside attribute conditions come from archives that may have been
// written elsewhere (a database's saved workspace), so the compiler accepts only the searchable
// columns that the back end lists (GetAttrInfo) and refuses everything else with ERR_ARGUMENT (1042).
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "search_conditions.h"
#include "storix_api.h"
#include "utf.h"

namespace Korvel
{

class CDbBackend;
class CSqliteQuery;

// The compile context of one compilation.
class STORIX_API CSearchConditionInfo
{
public:
    using NameSet = std::set<std::wstring, Utf16Less>;

    NameSet mColumns;                      // "Table.Column" of the final SELECT list
    NameSet mTables;                       // the final FROM list
    std::vector<std::wstring> mStatements; // run in order before the final statement is prepared
    NameSet mViews;                        // the names of views, common tables included
    // Name and SELECT of each view that the final statement defines in its WITH clause, in naming order.
    std::vector<std::pair<std::wstring, std::wstring>> mCommonTables;

    // "p" and the number of views named so far; the name is recorded at once.
    std::wstring NewViewName();
};

// Compiles the tree and prepares the final statement on the query, which must not be prepared yet.
// Failures are thrown as Result: ERR_STATUS (1040), ERR_ARGUMENT (1042), ERR_SEARCH_MODE (1046),
// ERR_MISSING_OPERAND (1056), ERR_MISSING_OPERATOR (1058), ERR_INVALID_OPERATOR (1059), ERR_ENGINE
// (1027), ERR_UNICODE (1031).
void ConditionToQuery(CSqliteQuery& query, const CDbBackend& db, const ISearchCondition& root);
// The same up to the final statement, whose text it returns unprepared; the query (not prepared)
// still drops the views of mStatements when it is destroyed.
std::wstring ConditionToSql(CSqliteQuery& query, const CDbBackend& db, const ISearchCondition& root);

// True when every character is a letter or digit, a full stop or an underscore; qualified (when
// given) tells whether a full stop occurred. The empty name is valid.
STORIX_API bool ValidateLocation(const std::wstring& name, bool* qualified = nullptr);

// Raises ERR_ARGUMENT (1042) unless the table holds one of the searchable columns that the back end
// lists.
void CheckSearchableTable(const CDbBackend& db, const std::wstring& table);

// The entries separated by ", ", with one blank after the last; a single blank for none.
STORIX_API std::wstring CommaSeparatedValues(const CSearchConditionInfo::NameSet& values);

// The program's one upper-case mapping, as upper2 applies it inside the engine.
STORIX_API std::wstring ToUpperCase(const std::wstring& text);

} // namespace Korvel
