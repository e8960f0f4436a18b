/*
 * Runs the marking script in the browser and turns its text result into a count; a null browser,
 * an empty list, a failed run and a result that is no number all give 0.
 */
#include "search_highlight.h"

#include <wx/log.h>
#include <wx/webview.h>

#include "script_text.h"

namespace Korvel
{

int HighlightSearchHtml(wxWebView* browser, const wxArrayString& terms)
{
    if (terms.empty() || !browser)
        return 0;
    std::vector<std::wstring> list;
    list.reserve(terms.size());
    for (const wxString& term : terms)
        list.push_back(term.ToStdWstring());
    wxString result;
    // A failing script would otherwise be reported to the user by the toolkit.
    wxLogNull quiet;
    if (!browser->RunScript(Browser::HighlightScript(list), &result))
    {
        wxLogDebug("HighlightSearchHtml: the marking script failed");
        return 0;
    }
    long count = 0;
    // A page without a body answers "no body", which ends up here.
    if (!result.ToLong(&count))
    {
        wxLogDebug("HighlightSearchHtml: %s", result);
        return 0;
    }
    return static_cast<int>(count);
}

} // namespace Korvel
