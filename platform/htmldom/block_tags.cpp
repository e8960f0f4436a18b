/*
 * Tells whether an element name is in a fixed list of block-level HTML names, by binary search
 * over a table that must stay in strcmp order.
 */
#include "block_tags.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace Korvel::HtmlDom
{

namespace
{

// Sorted, for a binary search.
constexpr std::array<const char*, 34> kBlockTags = {
    "address", "blockquote", "center", "dd",       "dir",      "div", "dl", "dt",  "fieldset",
    "form",    "frameset",   "h1",     "h2",       "h3",       "h4",  "h5", "h6",  "hr",
    "isindex", "li",         "menu",   "noframes", "noscript", "ol",  "p",  "pre", "table",
    "tbody",   "td",         "tfoot",  "th",       "thead",    "tr",  "ul",
};

} // namespace

bool IsBlockTagName(const std::string& name)
{
    // The default comparison of const char* would order addresses, not names.
    return std::binary_search(kBlockTags.begin(), kBlockTags.end(), name.c_str(),
                              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

} // namespace Korvel::HtmlDom
