// Marks searched words in the page a browser shows; the page in the browser changes, nothing is stored.
#pragma once

#include <wx/arrstr.h>

class wxWebView;

namespace Korvel
{

// Gives every occurrence of every term (in any letter case, inside longer words too) a yellow background
// and scrolls the first one to the top. The terms are taken as they come. The caller waits until the page
// has loaded. Failures are logged and leave the marks made so far. Returns the number of marks.
int HighlightSearchHtml(wxWebView* browser, const wxArrayString& terms);

} // namespace Korvel
