// A dialog that offers a few actions as large buttons, each with a label and a note below it. The caller
// reads the chosen index after ShowModal; closing the dialog by its close box leaves -1. The standard
// module uses the same class with its shorter note lines (the default argument is its own).
#pragma once

#include <string>
#include <vector>

#include <wx/dialog.h>

#include "dialog_texts.h"

namespace Korvel
{

class CChoiceDialog : public wxDialog
{
public:
    // Window id of the first choice's button; choice i has kFirstChoiceId + i.
    static constexpr int kFirstChoiceId = 10128;

    // choices: "Label|Note" each (the note is broken into lines of noteLineLength), or a label alone.
    CChoiceDialog(wxWindow* parent, const std::wstring& title, const std::wstring& text,
                  const std::vector<std::wstring>& choices, int noteLineLength = KV_NOTE_LINE_LENGTH);

    // -1 until a choice is made.
    int GetChosenIndex() const { return mChosen; }

    void OnButton(wxCommandEvent& event);

private:
    int mChosen = -1;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
