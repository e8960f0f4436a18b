/*
 * Fills a list of result pages once, at construction, from a callback shared by the whole program,
 * and answers the chosen entry as text. The new-page entry is recognised by its translated text,
 * which is kept so that GetValue can turn it into a marker independent of the language.
 */
#include "search_frames_combo.h"

#include <wx/intl.h>

#include "logger.h"

namespace Korvel
{

namespace
{

SearchResultFramesSource& Source()
{
    static SearchResultFramesSource source;
    return source;
}

} // namespace

void SetSearchResultFramesSource(SearchResultFramesSource source)
{
    Source() = std::move(source);
}

CSearchFramesCombo::CSearchFramesCombo(wxWindow* parent, const wxPoint& position, const wxSize& size)
    : wxComboBox(parent, ID_SEARCH_FRAMES_COMBO, wxEmptyString, position, size, 0, nullptr,
                 wxCB_DROPDOWN | wxCB_READONLY)
{
    KV_ENTRY("Korvel::CSearchFramesCombo::CSearchFramesCombo");
    // Calling an empty std::function throws, so it is tested before it is asked.
    const wxArrayString frames = Source() ? Source()() : wxArrayString();
    if (!frames.empty())
        Append(frames);
    mNewFrameText = _("New search result window");
    Append(mNewFrameText);
    SetSelection(0);
}

wxString CSearchFramesCombo::GetValue() const
{
    KV_ENTRY("Korvel::CSearchFramesCombo::GetValue");
    const wxString text = wxComboBox::GetValue();
    KV_LOG(LOG_DETAIL) << "value=" << text.ToStdWstring();
    if (text == mNewFrameText)
        return NEW_SEARCH_RESULT_FRAME;
    return text;
}

} // namespace Korvel
