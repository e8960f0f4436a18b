#include "label_fit.h"

#include <algorithm>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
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

int TextWidth(wxWindow& control, const wxString& text)
{
    return text.empty() ? 0 : control.GetTextExtent(text).x;
}

void Report(std::vector<std::string>& out, wxWindow& control, const wxString& text, int need, int room)
{
    if (need <= room)
        return;
    out.push_back((control.GetClassInfo()->GetClassName() + wxString::Format(" '%s' needs %d, has %d in ", text,
                                                                              need, room) +
                   wxGetTopLevelParent(&control)->GetName())
                      .ToStdString(wxConvUTF8));
}

void Check(wxWindow& window, std::vector<std::string>& out)
{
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
