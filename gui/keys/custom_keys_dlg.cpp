/*
 * Turns list selections, key-downs and button clicks into calls on a CCustomKeysEditor that works
 * directly on the CCustomKeys singleton, so an assignment or removal changes the registry at once
 * and not on OK. The constructor builds the windows, measures and fills the lists and takes the
 * checkpoint last. OnOk then saves the changed registry, while OnCancel goes back to the
 * checkpoint. Commands are passed to the editor by row number, which it reads against the rows it
 * made last, so the commands list has to show exactly those rows; FillCommands keeps the two in
 * step after every change.
 */
#include "custom_keys_dlg.h"

#include <algorithm>

#include <wx/settings.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "error_boxes.h"
#include "keys_picture.h"
#include "logger.h"
#include "picture.h"

namespace Korvel
{

namespace
{

// The event table matches on these ids, so each must stay distinct and be the id given to its
// control in the constructor.
constexpr int ID_CATEGORIES = 0;
constexpr int ID_COMMANDS = 1;
constexpr int ID_REMOVE = 2;
constexpr int kListWidth = 200;
constexpr int kListHeight = 160;
// The theme's padding at each side of a list row, generously.
constexpr int kListPadding = 12;
constexpr int kWrapWidth = 500;
constexpr int kKeyFieldPoints = 9;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CListBox2, wxListBox)
    EVT_KEY_DOWN(CListBox2::OnKeyDown)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(CCustomKeysDlg, wxDialog)
    EVT_LISTBOX(ID_CATEGORIES, CCustomKeysDlg::OnCategorySelect)
    EVT_LISTBOX(ID_COMMANDS, CCustomKeysDlg::OnCommandSelect)
    EVT_KEY_DOWN(CCustomKeysDlg::OnKeyDown)
    EVT_BUTTON(ID_REMOVE, CCustomKeysDlg::OnRemove)
    EVT_BUTTON(wxID_OK, CCustomKeysDlg::OnOk)
    EVT_BUTTON(wxID_CANCEL, CCustomKeysDlg::OnCancel)
wxEND_EVENT_TABLE()
    // clang-format on

    CListBox2::CListBox2(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxListBox(parent, id, position, size)
{
}

void CListBox2::OnKeyDown(wxKeyEvent& event)
{
    // Key events do not travel up to the parent by themselves as command events do, so the list
    // hands them over. Without a call to Skip() the list's own handling is left out, and a struck
    // letter or arrow does not move the selection that the assignment depends on.
    if (wxWindow* parent = GetParent())
        parent->GetEventHandler()->ProcessEvent(event);
}

// The editor is bound to the same singleton that OnOk and OnCancel use, so saving and reverting
// cover whatever the editor changed.
CCustomKeysDlg::CCustomKeysDlg(wxWindow* parent, const wxString& title, const wxPoint& position,
                               const wxSize& size, const wxString& name)
    : wxDialog(parent, wxID_ANY, title, position, size, wxDEFAULT_DIALOG_STYLE, name),
      mEditor(*CCustomKeys::Instance())
{
    KV_ENTRY("Korvel::CCustomKeysDlg::CCustomKeysDlg");
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* intro = new wxBoxSizer(wxHORIZONTAL);
    intro->Add(new wxStaticBitmap(this, wxID_ANY,
                                  PictureFromPng(Pictures::kKeyCapsPng, sizeof(Pictures::kKeyCapsPng))),
               0, wxRIGHT, 10);
    auto* introText = new wxStaticText(
        this, wxID_ANY, _("This dialog allows you to assign keyboard shortcuts to most Calvanet commands."));
    introText->Wrap(kWrapWidth);
    intro->Add(introText, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(intro, 0, wxALL | wxEXPAND, 10);

    auto* help = new wxStaticText(
        this, wxID_ANY,
        _("Select a category, then a command, and then strike the desired key combination, which will be "
          "assigned to the command. Please note that the shortcuts may conflict with those of the item view "
          "windows. Some key combinations cannot be assigned."));
    help->Wrap(kWrapWidth);
    top->Add(help, 1, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 20);

    auto* labels = new wxBoxSizer(wxHORIZONTAL);
    labels->Add(new wxStaticText(this, wxID_ANY, _("Categories:")), 1, wxLEFT | wxRIGHT, 10);
    labels->Add(new wxStaticText(this, wxID_ANY, _("Commands:")), 1, wxLEFT | wxRIGHT, 10);
    top->Add(labels, 0, wxEXPAND);

    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    mCategories = new wxListBox(this, ID_CATEGORIES, wxDefaultPosition, wxSize(kListWidth, kListHeight));
    mCommandsList = new CListBox2(this, ID_COMMANDS, wxDefaultPosition, wxSize(kListWidth, kListHeight));
    lists->Add(mCategories, 1, wxALL | wxEXPAND, 10);
    lists->Add(mCommandsList, 1, wxALL | wxEXPAND, 10);
    top->Add(lists, 0, wxEXPAND);

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    mKeyField = new wxStaticText(this, wxID_ANY, wxEmptyString);
    mKeyField->SetFont(wxFont(kKeyFieldPoints, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    bottom->Add(mKeyField, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
    mRemove = new wxButton(this, ID_REMOVE, _("Remove"));
    // No command is selected yet, so there is nothing to remove.
    mRemove->Disable();
    bottom->Add(mRemove, 0, wxRIGHT | wxALIGN_CENTER_VERTICAL, 15);
    bottom->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(bottom, 0, wxALL | wxEXPAND, 10);

    // Both lists as wide as their longest row, over every category, so that no command's label is cut.
    const auto widest = [](wxWindow* list, const std::vector<std::wstring>& rows, int width)
    {
        for (const std::wstring& row : rows)
            width = std::max(width, list->GetTextExtent(row).GetWidth());
        return width;
    };
    // Measuring runs SelectCategory for every category and leaves the editor on the last one.
    // PopulateCategories below must therefore come afterwards: it selects the first category
    // again, so that the editor's rows match the visible ones.
    const std::vector<std::wstring> categories = mEditor.CategoryRows();
    int commandsWidth = 0;
    for (const std::wstring& category : categories)
        commandsWidth = widest(mCommandsList, mEditor.SelectCategory(category), commandsWidth);
    // Room for the rows' own padding and a vertical scroll bar.
    const int extra = 2 * kListPadding + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
    // With a scroll bar 16 wide, extra is 2 * 12 + 16 = 40: a longest row of 230 gives a list 270
    // wide, while one of 150 gives 190 and is raised to kListWidth, 200.
    mCategories->SetMinSize(wxSize(std::max(kListWidth, widest(mCategories, categories, 0) + extra), kListHeight));
    mCommandsList->SetMinSize(wxSize(std::max(kListWidth, commandsWidth + extra), kListHeight));

    // Fitting takes the dialog's size from the minimum sizes of its contents, so both lists need
    // theirs before this call.
    SetSizerAndFit(top);
    PopulateCategories();
    CCustomKeys::Instance()->CreateCheckpoint();
}

void CCustomKeysDlg::PopulateCategories()
{
    KV_ENTRY("Korvel::CCustomKeysDlg::PopulateCategories");
    for (const std::wstring& row : mEditor.CategoryRows())
        mCategories->Append(row);
    // With no category there is nothing to select, and the commands list stays empty.
    if (mCategories->GetCount() == 0)
        return;
    // Selecting a row from code sends no selection event, so OnCategorySelect does not run and the
    // commands are filled explicitly.
    mCategories->SetSelection(0);
    FillCommands();
}

void CCustomKeysDlg::OnCategorySelect(wxCommandEvent&)
{
    KV_ENTRY("Korvel::CCustomKeysDlg::OnCategorySelect");
    FillCommands();
}

void CCustomKeysDlg::FillCommands()
{
    // Cleared before the check, so that no commands of an earlier category remain when no category
    // is selected.
    mCommandsList->Clear();
    const int selection = mCategories->GetSelection();
    if (selection == wxNOT_FOUND)
        return;
    // The row's text is the key here: the editor accepts a category's title or its id, whichever
    // CategoryRows put in the list.
    const std::vector<std::wstring> rows =
        mEditor.SelectCategory(mCategories->GetString(selection).ToStdWstring());
    wxArrayString texts;
    for (const std::wstring& row : rows)
        texts.push_back(row);
    if (!texts.empty())
        mCommandsList->Set(texts);
}

void CCustomKeysDlg::OnCommandSelect(wxCommandEvent&)
{
    KV_ENTRY("Korvel::CCustomKeysDlg::OnCommandSelect");
    CCustomKeys::Keystroke keystroke;
    // With no row selected GetSelection gives -1, which the editor rejects, and the key field and
    // button stay as they are.
    if (!mEditor.KeystrokeOf(mCommandsList->GetSelection(), keystroke))
        return;
    mKeyField->SetLabel(keystroke.ToString());
    // A command whose keystroke was removed has an empty key, and there is nothing left to take
    // away.
    mRemove->Enable(!keystroke.key.empty());
}

void CCustomKeysDlg::OnKeyDown(wxKeyEvent& event)
{
    KV_ENTRY("Korvel::CCustomKeysDlg::OnKeyDown");
    StruckKey key;
    key.keyCode = event.GetKeyCode();
    key.ctrl = event.ControlDown();
    key.alt = event.AltDown();
    key.shift = event.ShiftDown();
    // StrikeKey calls this while it runs, and only when another command holds the keystroke. The
    // box is modal, so the assignment waits for the answer, and anything but Yes leaves both
    // commands as they were.
    const auto askOverride = [this](const std::wstring& keystroke, const std::wstring& otherLabel)
    {
        const wxString question = wxString::Format(
            _("The key combination '%s' is already assigned to the command '%s'. Would you like "
              "to override this assignment?"),
            keystroke, otherLabel);
        KV_LOG(LOG_DETAIL) << question.ToStdWstring();
        wxMessageDialog box(this, question, _("Duplicate assignment"), wxYES_NO | wxICON_QUESTION);
        return box.ShowModal() == wxID_YES;
    };
    const CCustomKeysEditor::Strike strike =
        mEditor.StrikeKey(mCommandsList->GetSelection(), key, askOverride);
    switch (strike.outcome)
    {
    case CCustomKeysEditor::Outcome::Refused:
        // On the way to Ctrl-K the key-down of Ctrl itself arrives first. Showing nothing for it
        // keeps the field's text until the real key comes.
        if (strike.refusal != KeyRefusal::ModifierAlone)
            mKeyField->SetLabel(wxGetTranslation(RefusalMessage(strike.refusal)));
        break;
    case CCustomKeysEditor::Outcome::Assigned:
        mKeyField->SetLabel(_("Assigned: ") + strike.keystroke.ToString());
        mRemove->Enable();
        // The new keystroke is part of the row's text, and an overridden command loses its own, so
        // the rows are made again. This also drops the selection: a further key is ignored until a
        // command is selected again.
        FillCommands();
        break;
    case CCustomKeysEditor::Outcome::Ignored:
    case CCustomKeysEditor::Outcome::Unchanged:
    case CCustomKeysEditor::Outcome::Declined:
        break;
    }
}

void CCustomKeysDlg::OnRemove(wxCommandEvent&)
{
    KV_ENTRY("USR: Korvel::CCustomKeysDlg::OnRemove");
    // Remove gives the command an empty keystroke and does not delete its entry, so the command's
    // default does not come back.
    if (!mEditor.Remove(mCommandsList->GetSelection()))
        return;
    mKeyField->SetLabel(wxEmptyString);
    mRemove->Disable();
    FillCommands();
}

void CCustomKeysDlg::OnOk(wxCommandEvent&)
{
    KV_ENTRY("USR: Korvel::CCustomKeysDlg::OnOk");
    // The inner block ends the busy cursor before the error box can open, so the user answers the
    // box with the normal pointer.
    bool saved = false;
    {
        wxBusyCursor busy;
        saved = CCustomKeys::Instance()->Save();
    }
    if (!saved)
        ShowError2(this, Result(ERR_INTERNAL));
    EndModal(wxID_OK);
}

void CCustomKeysDlg::OnCancel(wxCommandEvent&)
{
    KV_ENTRY("USR: Korvel::CCustomKeysDlg::OnCancel");
    // Assignments were made in the live registry, so they are undone before the modal loop ends
    // and the caller goes on.
    CCustomKeys::Instance()->RevertToCheckpoint();
    EndModal(wxID_CANCEL);
}

} // namespace Korvel
