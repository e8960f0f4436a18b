// The search dialog's layout, its checks and the branch chooser.
#include "search_dlg.h"

#include <wx/checkbox.h>
#include <wx/hyperlink.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "data_type_combo.h"
#include "hyperlink_ctrl.h"
#include "kv_app.h"
#include "logger.h"
#include "storix/result_info.h"
#include "search_frames_combo.h"
#include "search_params.h"
#include "search_rules.h"
#include "storix/db_backend.h"
#include "search_pictures.h"
#include "tree_pane.h"

namespace Korvel
{

namespace
{

// The room a static box's frame leaves on each side of its caption.
constexpr int kBoxCaptionInset = 10;

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CSearchDlg, wxDialog)
    EVT_BUTTON(wxID_OK, CSearchDlg::OnOk)
    EVT_HYPERLINK(ID_HELP_LINK, CSearchDlg::OnShowHelp)
    EVT_HYPERLINK(CHyperlinkCtrl::kId, CSearchDlg::OnChooseBranch)
wxEND_EVENT_TABLE()
    // clang-format on

    CSearchDlg::CSearchDlg(wxWindow* parent, const wxString& title, SearchParams* params, const wxPoint& pos,
                           const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, pos, size, wxDEFAULT_DIALOG_STYLE, "dialog"), mDb(&gDb),
      mParams(params)
{
    // The dialog keeps the params pointer and its handlers write through it, so the record must
    // outlive the dialog.
    KV_ENTRY("Korvel::CSearchDlg::CSearchDlg");
    auto* box = new wxBoxSizer(wxVERTICAL);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY, MakeBinocularsPicture()), 0, wxALIGN_CENTER_VERTICAL | wxLEFT,
             10);
    top->Add(new wxStaticText(this, wxID_ANY, _("Please select search options.")), 0,
             wxALIGN_CENTER_VERTICAL | wxALL, 12);
    box->Add(top, 0, wxEXPAND | wxALL, 10);

    // The link has no address of its own. OnShowHelp handles its click and does not skip the
    // event, which keeps the toolkit from opening a browser.
    mHelpLink = new wxHyperlinkCtrl(this, ID_HELP_LINK, _("Show help on search queries"), wxString());
    box->Add(mHelpLink, 0, wxLEFT | wxRIGHT | wxTOP, 12);
    const wxString help =
        _("Search queries can contain keywords, parentheses, asterrisks, and logical operators.") + "\n\n" +
        _("The simplest query contains only keywords. It will find all items that contain all "
          "the supplied keywords.") +
        "\n\n" +
        _("Logical operators 'AND' and 'OR' are allowed. They must be in all caps. Operator "
          "'AND' is optional and implied, i.e. the query 'keyword1 keyword2' is the same as "
          "'keyword1 AND keyword2'.") +
        "\n\n" +
        _("An asterisk at the end of a word will find morphological forms of the word: "
          "'morph*' will match 'morph', 'morphing' and 'morphology'. Asterisks are only "
          "permitted at the end of words.") +
        "\n\n" + _("Examples:") + "\n\npersonal database\npersonal AND (database* OR (information manager*))";
    mHelpText = new wxStaticText(this, wxID_ANY, help);
    mHelpText->Wrap(500);
    // A hidden control takes no room in its sizer, so the dialog opens at its short size until
    // OnShowHelp shows the text.
    mHelpText->Hide();
    box->Add(mHelpText, 0, wxLEFT | wxRIGHT | wxTOP, 12);

    box->Add(new wxStaticText(this, wxID_ANY, _("Search query: ")), 0, wxLEFT | wxRIGHT | wxTOP, 12);
    mQuery = new wxTextCtrl(this, ID_QUERY, mParams->mQuery, wxDefaultPosition, wxSize(300, -1));
    box->Add(mQuery, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
    box->AddSpacer(6);

    auto* branch = new wxStaticBoxSizer(wxHORIZONTAL, this, _("Search in this part of the database"));
    // Controls inside a static box are children of the box, not of the dialog. GetKeyText may read
    // the database here, so mDb and mParams must be set before this point, as the initialiser list
    // does.
    mBranchLabel = new wxStaticText(branch->GetStaticBox(), wxID_ANY, GetKeyText(mParams->mBranchId));
    mBranchLabel->Wrap(300);
    // Its clicks reach OnChooseBranch through CHyperlinkCtrl::kId in the event table.
    mChooseBranch = new CHyperlinkCtrl(branch->GetStaticBox(), _("Choose branch") + "...");
    branch->Add(mBranchLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    branch->Add(mChooseBranch, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    box->Add(branch, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);
    box->AddSpacer(10);

    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    // Builds one framed column of three check boxes. The pointers are taken by reference, so each
    // call fills in three of the dialog's members, which OnOk later reads.
    const auto group = [this, groups](const wxString& caption, wxCheckBox*& a, int ida, const wxString& ta,
                                      bool va, wxCheckBox*& b, int idb, const wxString& tb, bool vb,
                                      wxCheckBox*& c, int idc, const wxString& tc, bool vc)
    {
        auto* sizer = new wxStaticBoxSizer(wxVERTICAL, this, caption);
        wxWindow* owner = sizer->GetStaticBox();
        // The box's width follows its check boxes alone; its caption, which the frame clips, may be wider.
        sizer->SetMinSize(wxSize(owner->GetTextExtent(caption).x + 2 * kBoxCaptionInset, -1));
        a = new wxCheckBox(owner, ida, ta);
        b = new wxCheckBox(owner, idb, tb);
        c = new wxCheckBox(owner, idc, tc);
        a->SetValue(va);
        b->SetValue(vb);
        c->SetValue(vc);
        sizer->Add(a, 0, wxLEFT | wxRIGHT | wxTOP, 5);
        sizer->Add(b, 0, wxLEFT | wxRIGHT | wxTOP, 5);
        // The last box also gets a bottom margin, which closes the column; the two above rely on
        // the top margin of the next one.
        sizer->Add(c, 0, wxALL, 5);
        groups->Add(sizer, 0, wxLEFT | wxRIGHT, 12);
    };
    // The argument order ties each member to its id, caption and start value; swapping one of them
    // would store a box's state under another option.
    group(_("Search in these parts of items"), mTitles, ID_TITLES, _("Search titles"), mParams->mSearchTitles,
          mContent, ID_CONTENT, _("Search content"), mParams->mSearchContent, mTags, ID_TAGS,
          _("Search tags"), mParams->mSearchTags);
    groups->AddSpacer(15);
    group(_("Search items in these states"), mNormal, ID_NORMAL, _("Search normal items"),
          mParams->mSearchNormal, mDeleted, ID_DELETED, _("Search deleted items"), mParams->mSearchDeleted,
          mRevisions, ID_REVISIONS, _("Search revisions"), mParams->mSearchRevisions);
    box->Add(groups, 0);

    auto* type = new wxStaticBoxSizer(wxVERTICAL, this, _("Search items of this type"));
    mType = new CDataTypeCombo(type->GetStaticBox(), ID_DATA_TYPE, wxDefaultPosition, wxSize(250, -1));
    type->Add(mType, 0, wxALL, 5);
    box->Add(type, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);

    auto* target = new wxStaticBoxSizer(wxVERTICAL, this, _("Send search results to this window") + ":");
    mTarget = new CSearchFramesCombo(target->GetStaticBox(), wxDefaultPosition, wxSize(250, -1));
    target->Add(mTarget, 0, wxALL, 5);
    box->Add(target, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 12);

    box->AddSpacer(10);
    // The OK button arrives at OnOk through wxID_OK; Cancel has no handler here and is left to
    // wxDialog, which closes with wxID_CANCEL.
    box->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 10);
    // Comes after every row has been added, since it takes the dialog's size and its minimum size
    // from the sizer's content. Centring follows because it needs the final size.
    SetSizerAndFit(box);
    CentreOnParent(wxBOTH);
    mQuery->SetFocus();
}

wxString CSearchDlg::GetKeyText(uint32_t itemId)
{
    // Id 0 stands for the whole database and is answered without a read.
    if (itemId == 0)
        return _("Searching entire database") + ".";
    Item item;
    const Result r = mDb->ReadItem(itemId, item, ItemRead::kProperties);
    // A failed read becomes the label's text instead of a message box, so the dialog still opens
    // when the stored branch cannot be read.
    if (IsError(r))
        return _("Error") + ": " + wxString(CResultInfo().GetDescription(r));
    return _("Search branch") + ": '" + wxString(item.KeyText_()) + "'.";
}

void CSearchDlg::OnOk(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CSearchDlg::OnOk");
    // The fields are copied before the check because CheckSearchOptions looks at the record, not
    // at the controls. Refused values therefore stay in the record, even if the user cancels
    // afterwards.
    mParams->mQuery = mQuery->GetValue().ToStdWstring();
    mParams->mSearchTitles = mTitles->GetValue();
    mParams->mSearchContent = mContent->GetValue();
    mParams->mSearchTags = mTags->GetValue();
    mParams->mSearchNormal = mNormal->GetValue();
    mParams->mSearchDeleted = mDeleted->GetValue();
    mParams->mSearchRevisions = mRevisions->GetValue();
    // Both refusals return without EndModal, which leaves the dialog open with the user's input
    // for correction.
    switch (CheckSearchOptions(*mParams))
    {
    case SearchDlgCheck::EmptyQuery:
        wxMessageBox(_("One of your search conditions is empty."), _("Search"), wxOK | wxICON_ERROR, this);
        return;
    case SearchDlgCheck::EmptyGroup:
        wxMessageBox(_("Please select one or more check boxes in every group."), _("Search"),
                     wxOK | wxICON_ERROR, this);
        return;
    case SearchDlgCheck::Accepted:
        break;
    }
    mParams->mDataType = mType->GetSelectedDataType().ToStdWstring();
    mParams->mTargetWindow = mTarget->GetValue().ToStdWstring();
    // Ends the loop started by ShowModal, so the dialog must be shown modally. The event is not
    // skipped, hence wxDialog's own OK handling does not run as well.
    EndModal(wxID_OK);
}

void CSearchDlg::OnShowHelp(wxHyperlinkEvent&)
{
    KV_USRENTRY("Korvel::CSearchDlg::OnShowHelp");
    // This goes one way: the link disappears once the text is shown, and nothing here hides the
    // text again.
    mHelpText->Show();
    mHelpLink->Hide();
    // The visible text now counts in the layout, so the minimum size is worked out anew and the
    // window grown to it. The dialog is centred again because it would otherwise grow only
    // downwards from its old place.
    GetSizer()->SetSizeHints(this);
    Fit();
    CentreOnParent(wxBOTH);
}

void CSearchDlg::OnChooseBranch(wxHyperlinkEvent&)
{
    KV_USRENTRY("Korvel::CSearchDlg::OnChooseBranch");
    uint32_t chosen = 0;
    {
        // The busy cursor covers just the building of the picker. It is deleted before ShowModal,
        // or it would stay on while the user is choosing.
        wxBusyCursor* busy = new wxBusyCursor;
        CTreePaneDialog picker(this, &gDb, _("Choose branch"), _("Search branch: "));
        delete busy;
        picker.ShowModal();
        // Read while the picker still exists; it is destroyed at the end of this block. The result
        // of ShowModal is not used, as an id of 0 already tells that nothing was chosen.
        chosen = picker.GetItemId();
    }
    if (chosen == 0)
    {
        KV_LOG(LOG_DETAIL) << "cancel";
        return;
    }
    mParams->mBranchId = chosen;
    // SetLabel replaces the text together with the line breaks the earlier Wrap put in, so the new
    // text has to be wrapped again.
    mBranchLabel->SetLabel(GetKeyText(chosen));
    mBranchLabel->Wrap(500);
    Layout();
    // The new label may be longer or shorter than the old one, so the size limits are renewed
    // before the window is fitted.
    GetSizer()->SetSizeHints(this);
    Fit();
}

} // namespace Korvel
