// A set of words, such as the stop words or the tags, in the order of their UTF-16 code units.
#pragma once

#include <set>
#include <string>

#include "utf.h"

namespace Korvel
{

// Words of the index and the stop words, in the order of their UTF-16 code units.
using WordSet = std::set<std::wstring, Utf16Less>;

} // namespace Korvel
