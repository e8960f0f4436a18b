// The two patterns by which a page's meta element asks for a refresh to another address, matched by hand:
// the tag test  \Whttp-equiv\s?=\s?['"]?refresh\s?['"]?\W  on the element's markup, and the content parser
// (\d*)\s?;\s?url\s?=\s?['"]?([^'^"]*)['"]?  on its "content" attribute, both case-insensitive and
// searched anywhere in their text, with the first match a backtracking engine would find. The matchers
// never recurse by the input and take time linear in it, whatever a page holds.
#pragma once

#include <string>

namespace Korvel
{

// True when the tag test matches anywhere in markup.
bool MatchRefreshTag(const std::string& markup);

// The first match of the content parser: its delay (the digits read as a decimal number, none is 0, a
// number too large for a long is LONG_MAX) and its address. False when nothing matches.
bool ParseRefreshContent(const std::string& content, long& delay, std::string& address);

} // namespace Korvel
