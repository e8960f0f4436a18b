// What the e-mail view does with a navigation its browser is about to make. The page comes from a received
// message, so only the message's own page and its folder are shown inside the view; web and mail addresses
// go to the desktop's programs, everything else is refused. Toolkit-free.
#pragma once

#include <string>

namespace Korvel
{

enum class EmailNavigation
{
    Proceed,         // shown inside the view
    OpenInBrowser,   // cancelled here and handed to the desktop's web browser
    OpenMailProgram, // cancelled here and handed to the desktop's mail program
    Refuse,          // cancelled, nothing is opened
};

// The decision for the address; shownFile is the page the view loaded from the message's folder (a path),
// empty when it shows a page it built itself.
EmailNavigation DecideEmailNavigation(const std::string& url, const std::string& shownFile);

// The local path that a "file:" address names (percent escapes decoded, "?query" and "#fragment" taken off),
// empty when the address is no local file address.
std::string FileUrlPath(const std::string& url);

} // namespace Korvel
