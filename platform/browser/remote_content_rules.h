// What a view that shows stored material (a message, a saved page) lets its browser load: the page's own
// files and inline data, nothing from the network. The browser enforces it with a content filter; the
// program tells whether the shown page asked for anything that the filter held back. Toolkit-free.
#pragma once

#include <string>

namespace Korvel::Browser
{

// The content filter's rules, in the browser's rule-list format: every load is blocked unless its address
// is of a local or inline kind (file:, data:, blob:, about:, cid:).
std::string RemoteBlockRules();

// A script the program runs in a loaded page: the number, as a string, of references the page makes to
// remote addresses that the browser would load by itself (pictures and their source sets, style sheets,
// @import and url() in styles, fonts, video and audio posters and sources, objects, embeds, frames, icons,
// prefetches and preconnections).
std::wstring RemoteReferenceCountScript();

} // namespace Korvel::Browser
