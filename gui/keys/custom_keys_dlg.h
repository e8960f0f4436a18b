// The modal dialog in which the user assigns keystrokes to commands: the categories of the custom-keys
// registry, the commands of the selected one with their keystrokes, and a key field. The next key
// struck while a command is selected becomes its keystroke, unless the rules refuse it or the user
// keeps it with the command that has it. OK saves every assignment (5100); Cancel, Escape and closing
// the window return the registry to the state in which the dialog opened (5101). The rules live in
// CCustomKeysEditor; this window only gathers the events and shows the answers.
#pragma once

#include <wx/dialog.h>
#include <wx/listbox.h>

#include "custom_keys_rules.h"

class wxButton;
class wxStaticText;

namespace Korvel
{

// The commands list: every key-down goes to the dialog, so a struck key is taken as a keystroke rather
// than moving the selection.
class CListBox2 : public wxListBox
{
public:
    CListBox2(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);

private:
    void OnKeyDown(wxKeyEvent& event);

    wxDECLARE_EVENT_TABLE();
};

class CCustomKeysDlg : public wxDialog
{
public:
    // Builds the windows, lists the categories (the first selected) and takes the registry's checkpoint.
    CCustomKeysDlg(wxWindow* parent, const wxString& title, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize, const wxString& name = wxDialogNameStr);

    wxListBox* GetCategoriesList() const { return mCategories; }
    wxListBox* GetCommandsList() const { return mCommandsList; }
    wxStaticText* GetKeyField() const { return mKeyField; }
    wxButton* GetRemoveButton() const { return mRemove; }

    void OnKeyDown(wxKeyEvent& event);

private:
    void PopulateCategories();
    void OnCategorySelect(wxCommandEvent& event);
    void OnCommandSelect(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    // Lists the commands of the selected category again; no command is selected afterwards.
    void FillCommands();

    wxListBox* mCategories = nullptr;
    CListBox2* mCommandsList = nullptr;
    wxStaticText* mKeyField = nullptr;
    wxButton* mRemove = nullptr;
    CCustomKeysEditor mEditor;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
