/*
 * Independent helpers around SQL text that keep no state between calls. Some build fragments for a
 * statement, one checks the lengths of an item's short texts, and MaskSqlLiterals replaces the
 * literals of a finished statement by their lengths, reading doubled apostrophes the way
 * EscapeQuotes writes them.
 */
#include "sql_text.h"

#include "logger.h"
#include "records.h"
#include "utf.h"

namespace Korvel
{

// Doubles each apostrophe, so it's becomes it''s; the enclosing apostrophes are left to the
// caller.
std::wstring EscapeQuotes(const std::wstring& text)
{
    KV_DETAIL_ENTRY("Korvel::EscapeQuotes");
    std::wstring escaped;
    escaped.reserve(text.size() + 8);
    for (wchar_t c : text)
    {
        escaped += c;
        if (c == L'\'')
            escaped += L'\'';
    }
    return escaped;
}

std::wstring GenerateStatusQuery(int32_t statusMask, const wchar_t* table)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::GenerateStatusQuery", L"statusMask=" + std::to_wstring(statusMask));
    // As a bit mask, -1 has every bit set, so no condition is needed and the statement stays
    // unrestricted.
    if (statusMask == -1)
        return std::wstring();
    std::wstring text = L" AND (";
    bool first = true;
    // Each status is a single bit, so mask 5 with table Items gives " AND ( Items.Status=1 OR
    // Items.Status=4)".
    for (int32_t bit : {1, 2, 4})
    {
        if ((statusMask & bit) == 0)
            continue;
        if (!first)
            text += L" OR ";
        text += L" ";
        text += table;
        text += L".Status=" + std::to_wstring(bit);
        first = false;
    }
    text += L")";
    return text;
}

// The set yields ascending ids without duplicates: 7 and 3 give "3,7". An empty set gives an empty
// string.
std::wstring IdList(const std::set<uint32_t>& ids)
{
    std::wstring list;
    for (uint32_t id : ids)
    {
        if (!list.empty())
            list += L",";
        list += std::to_wstring(id);
    }
    return list;
}

bool CheckMetaStringLength(const IItem& item)
{
    KV_DETAIL_ENTRY("Korvel::CheckMetaStringLength");
    const size_t limit = 256;
    // The limit is inclusive: a length of 256 passes, 257 fails.
    return Utf16Length(item.KeyText_()) <= limit && Utf16Length(item.Author_()) <= limit &&
           Utf16Length(item.DataType_()) <= limit && Utf16Length(item.Tags_()) <= limit;
}

std::wstring MaskSqlLiterals(const std::wstring& sql)
{
    std::wstring masked;
    masked.reserve(sql.size());
    size_t i = 0;
    while (i < sql.size())
    {
        if (sql[i] != L'\'')
        {
            masked += sql[i++];
            continue;
        }
        // A literal runs to the next apostrophe that is not doubled; one left open runs to the end.
        size_t length = 0;
        ++i;
        while (i < sql.size())
        {
            if (sql[i] == L'\'')
            {
                if (i + 1 < sql.size() && sql[i + 1] == L'\'')
                {
                    // A doubled apostrophe stands for one character and counts once, so 'it''s' is
                    // reported with length 4.
                    ++length;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            ++length;
            ++i;
        }
        masked += L"'\u2026'(" + std::to_wstring(length) + L")";
    }
    return masked;
}

} // namespace Korvel
