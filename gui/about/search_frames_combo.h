// The combo in which the search dialog and the query editor say where their hits go: the open
// search-result pages of the main window by their pane names, then an entry for a new page. Read-only:
// the user can only pick an entry.
//
// The combo does not know the search pages: it asks the source set with SetSearchResultFramesSource,
// which the main window sets to answer with its GetSearchResultFrames once search pages exist. Keep the
// source free of window pointers that may die, for example
//
//     SetSearchResultFramesSource([] {
//         CKvApp* app = dynamic_cast<CKvApp*>(wxTheApp);
//         CKvMainFrame* frame = app ? app->GetMainFrame() : nullptr;
//         return frame ? frame->GetSearchResultFrames() : wxArrayString();
//     });
#pragma once

#include <functional>

#include <wx/arrstr.h>
#include <wx/combobox.h>

namespace Korvel
{

// What GetValue answers for the new-page entry; the readers of the combo compare with it.
inline constexpr const wchar_t* NEW_SEARCH_RESULT_FRAME = L"_new";

// The window id of every CSearchFramesCombo.
inline constexpr int ID_SEARCH_FRAMES_COMBO = 10179;

// The pane names of the open search-result pages, in the main window's pane order; empty when none.
using SearchResultFramesSource = std::function<wxArrayString()>;
// Replaces the source (an empty function: no pages are known). GUI thread only.
void SetSearchResultFramesSource(SearchResultFramesSource source);

class CSearchFramesCombo : public wxComboBox
{
public:
    // Lists the open pages, then the translated "New search result window"; shows the first page, or the
    // new-page entry when there is none.
    CSearchFramesCombo(wxWindow* parent, const wxPoint& position, const wxSize& size);

    // The chosen page's pane name, or NEW_SEARCH_RESULT_FRAME for the new-page entry.
    wxString GetValue() const override;

private:
    wxString mNewFrameText;
};

} // namespace Korvel
