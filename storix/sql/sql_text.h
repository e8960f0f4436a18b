// Pieces of SQL text that the back end builds around values: text literals, the status condition of
// the tree queries, and the length rule of an item's short texts. Values are embedded as literals; only
// blobs are bound as parameters.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "storix_api.h"

namespace Korvel
{

class IItem;

// The text with every apostrophe doubled, ready to stand between apostrophes in a statement. Doubling
// is the engine's complete escape for a literal.
STORIX_API std::wstring EscapeQuotes(const std::wstring& text);

// " AND ( Items.Status=1 OR  Items.Status=2 ...)" for the bits 1, 2 and 4 of the mask; empty for -1.
// A mask without any of those bits yields " AND ()", which the engine refuses. table names another
// table or alias in place of Items.
STORIX_API std::wstring GenerateStatusQuery(int32_t statusMask, const wchar_t* table = L"Items");

// "id,id,..." in ascending order, for an IN list: one list, since an OR chain of the ids exceeds the
// engine's expression depth from about 1,000 ids.
std::wstring IdList(const std::set<uint32_t>& ids);

// False when the title, author, data type or tags exceed 256 UTF-16 code units.
STORIX_API bool CheckMetaStringLength(const IItem& item);

// The statement with the contents of every text literal replaced by "…" and the literal's length in
// characters, as in '…'(12): for the log of an encrypted database, whose contents must not leave it.
STORIX_API std::wstring MaskSqlLiterals(const std::wstring& sql);

} // namespace Korvel
