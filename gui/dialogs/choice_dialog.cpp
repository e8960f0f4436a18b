/*
 * Builds a column with an explanation and one command link button per choice, and ends the dialog
 * as soon as a button is pressed. The constructor gives choice i the id kFirstChoiceId + i, and
 * OnButton subtracts that base again to store the index, so both must use the same base.
 */
#include "choice_dialog.h"

#include <wx/commandlinkbutton.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "dialog_texts.h"
#include "logger.h"

namespace Korvel
{

CChoiceDialog::CChoiceDialog(wxWindow* parent, const std::wstring& title, const std::wstring& text,
                             const std::vector<std::wstring>& choices, int noteLineLength)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    wxStaticText* explanation = new wxStaticText(this, wxID_ANY, text);
    explanation->Wrap(450);
    column->Add(explanation, 0, wxEXPAND | wxALL, 20);
    for (size_t i = 0; i < choices.size(); ++i)
    {
        const ChoiceTexts parts = SplitChoice(choices[i], noteLineLength);
        column->Add(new wxCommandLinkButton(this, kFirstChoiceId + static_cast<int>(i), parts.mLabel,
                                            parts.mNote, wxDefaultPosition, wxSize(450, -1), wxBU_EXACTFIT),
                    0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    }
    column->AddSpacer(10);
    SetSizer(column);
    column->SetSizeHints(this);
}

void CChoiceDialog::OnButton(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CChoiceDialog::OnButton");
    // A press on the third button, id 10130, gives 2.
    mChosen = event.GetId() - kFirstChoiceId;
    KV_LOG(LOG_DETAIL) << "Choice=" << mChosen;
    // The return code is the same for every choice, so only the stored index tells them apart.
    EndDialog(4);
}

// clang-format off
wxBEGIN_EVENT_TABLE(CChoiceDialog, wxDialog)
    EVT_BUTTON(wxID_ANY, CChoiceDialog::OnButton)
wxEND_EVENT_TABLE()
// clang-format on

} // namespace Korvel
