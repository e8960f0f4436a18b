#include "label_fit.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/tokenzr.h>

namespace Korvel::Testing
{
namespace
{

// The frame of a static box draws its label inset by this much on each side.
constexpr int kBoxLabelInset = 8;
// The least room between a text and the right edge of its window.
constexpr int kEdgeMargin = 4;
// What a list's row takes besides its text: the theme's cell padding at both sides.
constexpr int kListRowPadding = 8;

int TextWidth(wxWindow& control, const wxString& text)
{
    return text.empty() ? 0 : control.GetTextExtent(text).x;
}

void Report(std::vector<std::string>& out, wxWindow& control, const wxString& text, int need, int room)
{
    if (need <= room)
        return;
    out.push_back((control.GetClassInfo()->GetClassName() +
                   wxString::Format(" '%s' needs %d, has %d in ", text, need, room) +
                   wxGetTopLevelParent(&control)->GetName())
                      .ToStdString(wxConvUTF8));
}

// How far right the text of the control reaches, from the control's left: a left-aligned text ends
// with its longest line, a check box's or radio button's after its indicator, a frame or button at its edge.
int TextReach(wxWindow& window)
{
    const int width = window.GetSize().x;
    if (auto* text = dynamic_cast<wxStaticText*>(&window))
    {
        if (text->GetWindowStyle() & (wxALIGN_RIGHT | wxALIGN_CENTRE_HORIZONTAL))
            return width;
        int widest = 0;
        for (const wxString& line : wxSplit(text->GetLabelText(), '\n', '\0'))
            widest = std::max(widest, TextWidth(window, line));
        return std::min(width, widest);
    }
    if (dynamic_cast<wxCheckBox*>(&window) || dynamic_cast<wxRadioButton*>(&window))
        return std::min(width, std::max(window.GetBestSize().x,
                                        TextWidth(window, static_cast<wxControl&>(window).GetLabelText())));
    return width;
}

// A text that reaches the window's edge reads as cut off even when its control holds it.
void CheckEdge(wxWindow& window, std::vector<std::string>& out)
{
    wxWindow* top = wxGetTopLevelParent(&window);
    if (!top || top == &window)
        return;
    const int right = top->ScreenToClient(window.GetScreenPosition()).x + TextReach(window);
    const int edge = top->GetClientSize().x - kEdgeMargin;
    if (right > edge)
        out.push_back(
            (window.GetClassInfo()->GetClassName() +
             wxString::Format(" '%s' reaches %d, past the edge at %d of ", window.GetLabel(), right, edge) +
             top->GetName())
                .ToStdString(wxConvUTF8));
}

void Check(wxWindow& window, std::vector<std::string>& out)
{
    const bool text = dynamic_cast<wxStaticText*>(&window) || dynamic_cast<wxStaticBox*>(&window) ||
                      dynamic_cast<wxCheckBox*>(&window) || dynamic_cast<wxRadioButton*>(&window) ||
                      dynamic_cast<wxButton*>(&window);
    if (text && window.IsShownOnScreen())
        CheckEdge(window, out);
    const int room = window.GetClientSize().x;
    if (auto* text = dynamic_cast<wxStaticText*>(&window))
    {
        // An ellipsized text shortens itself on purpose.
        if (!(text->GetWindowStyle() & wxST_ELLIPSIZE_MASK))
            for (const wxString& line : wxSplit(text->GetLabelText(), '\n', '\0'))
                Report(out, window, line, TextWidth(window, line), room);
    }
    else if (auto* box = dynamic_cast<wxStaticBox*>(&window))
        Report(out, window, box->GetLabelText(), TextWidth(window, box->GetLabelText()) + 2 * kBoxLabelInset,
               window.GetSize().x);
    else if (dynamic_cast<wxCheckBox*>(&window) || dynamic_cast<wxRadioButton*>(&window))
    {
        // The indicator and its gap: what the control's best width adds to its text.
        const wxString label = static_cast<wxControl&>(window).GetLabelText();
        const int textWidth = TextWidth(window, label);
        const int indicator = std::max(0, window.GetBestSize().x - textWidth);
        Report(out, window, label, textWidth + indicator, window.GetSize().x);
    }
    else if (auto* list = dynamic_cast<wxListBox*>(&window))
    {
        // A list without a horizontal scroll bar cuts its rows at its edge.
        if (!(list->GetWindowStyle() & wxLB_HSCROLL))
            for (unsigned i = 0; i < list->GetCount(); ++i)
                Report(out, window, list->GetString(i), TextWidth(window, list->GetString(i)) + kListRowPadding,
                       room);
    }
    else if (auto* button = dynamic_cast<wxButton*>(&window))
    {
        const wxString label = button->GetLabelText();
        if (!label.empty() && !button->GetBitmap().IsOk())
            Report(out, window, label, TextWidth(window, label), room);
    }
}

void Walk(wxWindow& window, std::vector<std::string>& out)
{
    Check(window, out);
    auto* book = dynamic_cast<wxBookCtrlBase*>(&window);
    for (wxWindow* child : window.GetChildren())
    {
        if (child->IsTopLevel())
            continue;
        const bool page = book && book->FindPage(child) != wxNOT_FOUND;
        if (child->IsShown() || page)
            Walk(*child, out);
    }
}

} // namespace

std::vector<std::string> LabelsCutOff(wxWindow& top)
{
    std::vector<std::string> out;
    Walk(top, out);
    return out;
}

} // namespace Korvel::Testing
