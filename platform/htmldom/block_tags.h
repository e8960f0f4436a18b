// The HTML elements that stand as blocks of their own: the page text keeps their contents apart, both in
// the full text of a stored web page and in the text of HTML files for the index.
#pragma once

#include <string>

namespace Korvel::HtmlDom
{

// True for one of the 34 block-level names; the name must already be trimmed and in lower case.
bool IsBlockTagName(const std::string& name);

} // namespace Korvel::HtmlDom
