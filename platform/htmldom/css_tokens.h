// The references inside a style sheet: every url(...) value and the target of every @import, found by a
// small tokenizer of our own that knows comments, quoted strings and escapes, so that a sheet can be
// written out again with only those values changed. Linear in the text, no recursion.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Korvel::HtmlDom
{

struct CssReference
{
    enum Kind
    {
        Url,    // url(...) in a declaration
        Import, // the target of an @import, as a string or as url(...)
    };
    Kind kind = Url;
    // The value's place in the text, without its quotation marks or the blanks around it.
    size_t begin = 0;
    size_t end = 0;
    std::string value; // as written (escapes are not decoded)
};

// The references in the order they stand.
std::vector<CssReference> FindCssReferences(const std::string& css);

// The text with the value of references[i] replaced by values[i]; everything else stays byte for byte.
// The two lists have the same length and the references come from FindCssReferences of this text.
std::string ReplaceCssReferences(const std::string& css, const std::vector<CssReference>& references,
                                 const std::vector<std::string>& values);

} // namespace Korvel::HtmlDom
