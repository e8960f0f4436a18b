// Which part of the items a search text is looked for in.
#pragma once

#include <cstdint>

namespace Korvel
{

// Where a text is looked for. Values outside 0 to 4 can be stored and are refused by the compiler.
enum SearchMode : int32_t
{
    FULL_TEXT = 0, // the items' extracted content
    TAGS = 1,      // the words of the items' tags
    EXACT_TAG = 2, // whole tags
    TITLE = 3,     // the items' titles
    DATA_TYPE = 4, // the items' data type identifier
};

} // namespace Korvel
