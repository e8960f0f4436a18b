// The query edit page (tree above editor) and the dialog around it.
#include "query_edit_dialog.h"

#include <algorithm>

#include <wx/accel.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "condition_editors.h"
#include "host_conditions.h"
#include "kv_app.h"
#include "logger.h"
#include "query_tree.h"
#include "search_frames_combo.h"
#include "search_pictures.h"

namespace Korvel
{

namespace
{

// Joins the tree of search conditions, the editor below it and the dialog around both. A selection
// in the tree goes to the editor container, and a change made in the editor comes back through
// OnConditionChanged, which has the tree shown again from the root. Tree and editor work on the
// same condition objects, so edits reach the condition passed in as they are made, whichever
// button closes the dialog. When conditions are removed, the editor has to let go of its condition
// first.
std::wstring Addr(const void* p)
{
    return std::to_wstring(reinterpret_cast<uintptr_t>(p));
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CQueryEditPage, wxPanel)
    EVT_TREE_SEL_CHANGED(wxID_ANY, CQueryEditPage::OnTreeSelChanged)
    EVT_COMMAND(wxID_ANY, EVT_CONDITION_ADDED, CQueryEditPage::OnAddCondition)
    EVT_COMMAND(wxID_ANY, EVT_CONDITION_REMOVED, CQueryEditPage::OnRemoveCondition)
    EVT_MENU(CQueryEditPage::ID_ACCEL_APPLY, CQueryEditPage::OnAccelApply)
wxEND_EVENT_TABLE()
// clang-format on

CQueryEditPage::CQueryEditPage(wxWindow* parent, CDbBackend* db, const wxPoint& pos, const wxSize& size,
                               const wxString& name)
    : wxPanel(parent, wxID_ANY, pos, size, wxTAB_TRAVERSAL, name), mDb(db)
{
    KV_ENTRY("Korvel::CQueryEditPage::CQueryEditPage");
    mTree = new CQueryTree(this, mDb);
    // The order of the two columns counts: the size handler below addresses them by index, 0 for
    // the sentence and 1 for the delete mark.
    mTree->AddColumn(_("Search condition"), "SearchCondition", 300, wxALIGN_LEFT, -1, true, false);
    mTree->AddColumn(_("Delete"), "Delete", 64, wxALIGN_CENTRE, -1, true, false);
    // The sentences take the width the delete marks leave, at least 300 pixels: with the toolkit's fonts
    // a compound's sentence alone is wider than that.
    mTree->Bind(wxEVT_SIZE,
                [this](wxSizeEvent& event)
                {
                    // Lets the tree's own size handling run too; without it the handler bound here
                    // would replace it.
                    event.Skip();
                    // With a client width of 600 and a delete column of 64, the sentences get 600
                    // - 64 - 4 = 532 pixels. At 350 the result would be 282, so the minimum of 300
                    // applies.
                    const int free = mTree->GetClientSize().GetWidth() - mTree->GetColumnWidth(1) - 4;
                    mTree->SetColumnWidth(0, std::max(300, free));
                });
    // The page passes itself as the listener, which is how edits come back to OnConditionChanged.
    // The container keeps its height of 90, as the sizer gives spare height to the tree alone.
    mContainer = new CConditionEditorContainer(this, mDb, this, wxDefaultPosition, wxSize(-1, 90), "panel");
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(mTree, 1, wxEXPAND);
    box->Add(mContainer, 0, wxEXPAND | wxTOP, 2);
    SetSizerAndFit(box);
    wxAcceleratorEntry entries[1];
    // Ctrl+Enter arrives as a menu command with this id, also while a control inside the page has
    // the focus.
    entries[0].Set(wxACCEL_CTRL, WXK_RETURN, ID_ACCEL_APPLY);
    SetAcceleratorTable(wxAcceleratorTable(1, entries));
}

// Remembers the root for later refreshes and fills the tree. The editor is not touched here, since
// it follows the selection events of the tree. With null the tree is left as it is, and
// OnConditionChanged does nothing.
void CQueryEditPage::SetCondition(ISearchCondition* q)
{
    KV_ENTRY_ARGS("Korvel::CQueryEditPage::SetCondition", L"q=" + Addr(q));
    mRoot = q;
    if (q)
        mTree->SetCondition(q, nullptr);
}

// Called by the editors after they have written to their condition. The tree is set again from the
// root, whichever condition changed, so the argument is not needed.
void CQueryEditPage::OnConditionChanged(ISearchCondition*)
{
    KV_ENTRY("Korvel::CQueryEditPage::OnConditionChanged");
    if (mRoot)
        mTree->SetCondition(mRoot, nullptr);
}

void CQueryEditPage::OnTreeSelChanged(wxTreeEvent& event)
{
    ISearchCondition* condition = mTree->GetSelectedCondition();
    const CFunctionScope scope("Korvel::CQueryEditPage::OnTreeSelChanged", "USR: ",
                               L"item=" + Addr(event.GetItem().GetID()) + L", condition=" + Addr(condition));
    // This entry is recognised by the address of one shared object. It is no part of the query to
    // edit, so the editor shown before stays.
    if (condition == &gAddNewCondition)
        return;
    // With no condition selected this is null, and the container shows its null editor.
    mContainer->SetCondition(condition);
    mTree->MoveBeforeInTabOrder(mContainer);
}

void CQueryEditPage::OnAddCondition(wxCommandEvent&)
{
    KV_ENTRY("Korvel::CQueryEditPage::OnAddCondition");
}

// Clearing also resets the address that the container compares in its SetCondition. Otherwise a
// new condition allocated where a removed one had been would pass for the one already shown and
// get the old editor.
void CQueryEditPage::OnRemoveCondition(wxCommandEvent&)
{
    KV_ENTRY("Korvel::CQueryEditPage::OnRemoveCondition");
    // The removed conditions may include the one being edited: the editor lets go of it before it goes.
    // Nothing is selected after a removal, so no editor is what the tree shows.
    mContainer->SetCondition(nullptr);
}

// Turns the key into an EVT_QUERY_APPLY command event. Being a command event, it climbs from the
// page through its parents until a handler takes it, so the page need not know who runs the query.
void CQueryEditPage::OnAccelApply(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CQueryEditPage::OnAccelApply");
    wxCommandEvent apply(EVT_QUERY_APPLY, 0);
    apply.SetEventObject(this);
    GetEventHandler()->ProcessEvent(apply);
}

CQueryEditDialog::CQueryEditDialog(wxWindow* parent, const wxString& title, ISearchCondition* condition,
                                   CDbBackend* db, const wxPoint& pos, const wxSize& size, const wxString& name)
    : wxDialog(parent, wxID_ANY, title, pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, name),
      mCondition(condition)
{
    KV_ENTRY("Korvel::CQueryEditDialog::CQueryEditDialog");
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY, MakeBinocularsPicture()), 0,
             wxALIGN_CENTER_VERTICAL | wxLEFT, 10);
    auto* text = new wxStaticText(this, wxID_ANY,
                                  _("Please formulate your search query by specifying and combining search "
                                    "conditions. Use nested compound search conditions to build complex queries "
                                    "with boolean logic."));
    text->Wrap(400);
    top->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 12);

    mPage = new CQueryEditPage(this, db, wxDefaultPosition, wxSize(600, 300), "dialog");
    // The page's constructor has already fitted the page to its own sizer. The minimum is set
    // afterwards, so that fitting the dialog does not shrink the page below 600 by 300.
    mPage->SetMinSize(wxSize(600, 300));

    auto* target = new wxStaticBoxSizer(wxVERTICAL, this, _("Send search results to this window") + ":");
    // The parent is the static box, not the dialog, as wxWidgets advises for controls placed
    // inside a wxStaticBoxSizer.
    mCombo = new CSearchFramesCombo(target->GetStaticBox(), wxDefaultPosition, wxSize(250, -1));
    target->Add(mCombo, 0, wxALL, 5);

    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(top, 0, wxEXPAND | wxALL, 10);
    box->Add(mPage, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    box->Add(target, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    box->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM,
             10);
    box->SetMinSize(wxSize(500, -1));
    SetSizerAndFit(box);
    // Centring needs the final size, so it follows the fit. In test mode the dialog keeps the
    // position it was given.
    if (!gTestMode)
        CentreOnParent(wxBOTH);
    mPage->SetCondition(condition);
}

wxString CQueryEditDialog::GetDestSearchResultFrame() const
{
    return mCombo->GetValue();
}

// Fixes the destination in advance: the name is selected and the combo disabled, so the user sees
// it but cannot change it, while GetDestSearchResultFrame still returns it.
void CQueryEditDialog::SetDestSearchResultFrame(const wxString& name)
{
    // A page that the combo does not list (it was opened after the combo) is listed for the occasion.
    if (mCombo->FindString(name, true) == wxNOT_FOUND)
        mCombo->Append(name);
    mCombo->SetStringSelection(name);
    mCombo->Disable();
}

} // namespace Korvel
