// The hyperlink dialog (see hyperlink_dialog.h).
#include "hyperlink_dialog.h"

#include <wx/button.h>
#include <wx/filepicker.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "auto_delete_ptr.h"
#include "hyperlink_rules.h"
#include "i_application.h"
#include "i_db_backend.h"
#include "logger.h"
#include "module_pictures.h"
#include "pictures/link_picture.h"
#include "rtf_ctrl.h"

namespace Korvel
{

namespace
{

// Builds the dialog, presets it from an existing link and turns the fields back into a link on OK.
// LoadLink classifies the address and fills one choice with its box; afterwards typing an address,
// picking a file or selecting an item moves the choice to match. OnOk gathers all the fields, and
// BuildLinkFromFields either names what is missing, which keeps the dialog open, or gives the
// answer that the members then hold. AttachHyperlinkDialog connects this to an editor control and
// copies that answer out before the dialog is destroyed.
void ShowLinkError(wxWindow* parent, const wxString& message)
{
    wxMessageBox(message, "Calvanet", wxOK | wxICON_ERROR, parent);
}

} // namespace

// Setting the value from code sends no radio event, so OnRadioBtn does not run and the focus stays
// where it is. This lets OnText switch the choice while the user is typing.
void CRadioButton::SetValue(bool value)
{
    wxFont font = GetFont();
    font.SetWeight(value ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    SetFont(font);
    wxRadioButton::SetValue(value);
}

// EVT_TEXT is bound for any id, so edits of the title arrive in OnText too; the handler sorts them
// out by id.
wxBEGIN_EVENT_TABLE(CHyperlinkDlg, wxDialog)
    EVT_RADIOBUTTON(wxID_ANY, CHyperlinkDlg::OnRadioBtn)
    EVT_BUTTON(wxID_OK, CHyperlinkDlg::OnOk)
    EVT_BUTTON(CHyperlinkDlg::ID_SELECT_ITEM, CHyperlinkDlg::OnSelectItem)
    EVT_TEXT(wxID_ANY, CHyperlinkDlg::OnText)
    EVT_FILEPICKER_CHANGED(wxID_ANY, CHyperlinkDlg::OnFileChanged)
wxEND_EVENT_TABLE()

CHyperlinkDlg::CHyperlinkDlg(wxWindow* parent, IDbBackend* database, IApplication* application,
                             const wxString& address, const wxString& text)
    : wxDialog(parent, wxID_ANY, _("Edit hyperlink"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      mDatabase(database), mApplication(application), mText(text)
{
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);

    wxBoxSizer* intro = new wxBoxSizer(wxHORIZONTAL);
    intro->Add(
        new wxStaticBitmap(this, wxID_ANY,
                           wxBitmap(ImageFromPng(LinkPicture::kLink48Png, sizeof LinkPicture::kLink48Png))),
        0, wxALIGN_CENTER | wxLEFT, 10);
    wxStaticText* explanation = new wxStaticText(
        this, wxID_ANY,
        _("This dialog allows you to insert a hyperlink into the rich text item you're editing, "
          "change a hyperlink's properties, or remove a hyperlink from the current selection."));
    explanation->Wrap(450);
    intro->Add(explanation, 0, wxALL, 10);
    column->Add(intro, 0, wxEXPAND | wxBOTTOM, 10);

    // A text of several lines cannot be edited in one line: the link then keeps the selected text.
    const bool oneLine = text.find_first_of("\r\n") == wxString::npos;
    mTitle = new wxTextCtrl(this, ID_TITLE, oneLine ? text : wxString());
    // The value is read back from the box, since OnOk compares against what the box really showed.
    // For a text of several lines the box is empty and hidden, and OnOk takes mText instead of
    // this pair.
    mLoadedTitle = {text.ToStdWstring(), mTitle->GetValue().ToStdWstring()};
    wxFont bold = mTitle->GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    mTitle->SetFont(bold);
    if (oneLine)
    {
        wxBoxSizer* titleRow = new wxBoxSizer(wxHORIZONTAL);
        titleRow->Add(new wxStaticText(this, wxID_ANY, _("Title:")), 0, wxALIGN_CENTER_VERTICAL);
        titleRow->Add(mTitle, 1, wxLEFT, 10);
        column->Add(titleRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 10);
    }
    else
        mTitle->Hide();
    column->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 10);

    // Puts a choice above its box, with the same spacing for the web, e-mail and file choices. The
    // item and remove choices have no box and are laid out by hand.
    auto addChoice = [&](CRadioButton* choice, wxWindow* box)
    {
        column->Add(choice, 0, wxEXPAND | wxLEFT | wxTOP, 10);
        column->AddSpacer(6);
        column->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    };
    // wxRB_GROUP starts the group, and the radio buttons created after it without that style join
    // it. Another choice must therefore be created after this one, or it would not exclude the
    // others.
    mWebChoice = new CRadioButton(this, ID_WEB_CHOICE, _("Link to a web page or a network resource"),
                                  wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    mAddressBox = new wxTextCtrl(this, ID_ADDRESS, wxString());
    addChoice(mWebChoice, mAddressBox);
    mEmailChoice = new CRadioButton(this, ID_EMAIL_CHOICE, _("Email address"));
    mEmailBox = new wxTextCtrl(this, ID_EMAIL, wxString());
    addChoice(mEmailChoice, mEmailBox);
    mFileChoice = new CRadioButton(this, ID_FILE_CHOICE, _("Link to a file"));
    mFilePicker = new wxFilePickerCtrl(this, ID_FILE, wxString(), wxFileSelectorPromptStr,
                                       wxFileSelectorDefaultWildcardStr, wxDefaultPosition, wxDefaultSize,
                                       wxFLP_USE_TEXTCTRL | wxFLP_OPEN | wxFLP_FILE_MUST_EXIST);
    addChoice(mFileChoice, mFilePicker);

    wxBoxSizer* itemRow = new wxBoxSizer(wxHORIZONTAL);
    mItemChoice = new CRadioButton(this, ID_ITEM_CHOICE, _("Link to a database item"));
    itemRow->Add(mItemChoice, 1, wxALIGN_CENTER_VERTICAL);
    mSelectButton = new wxButton(this, ID_SELECT_ITEM, _("Select item..."));
    itemRow->Add(mSelectButton, 0);
    column->Add(itemRow, 0, wxEXPAND | wxALL, 10);

    mRemoveChoice = new CRadioButton(this, ID_REMOVE_CHOICE, _("Remove link"));
    column->Add(mRemoveChoice, 0, wxALL, 10);
    if (oneLine)
        column->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, 10);

    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    // The empty text has proportion 1 and takes up the spare width, which pushes OK and Cancel to
    // the right edge.
    buttons->Add(new wxStaticText(this, wxID_ANY, wxString()), 1);
    wxButton* ok = new wxButton(this, wxID_OK, _("OK"));
    ok->SetDefault();
    buttons->Add(ok, 0);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")), 0, wxLEFT, 10);
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    SetSizer(column);
    column->Fit(this);

    // Loading comes after every control and the sizer are in place, because it writes to the boxes
    // and, for an item link, changes labels and lays the dialog out again.
    LoadLink(address);
    // OnRadioBtn ignores its event, so an empty one is enough to call it directly.
    wxCommandEvent none;
    OnRadioBtn(none);
    mTitle->SetFocus();
}

void CHyperlinkDlg::LoadLink(const wxString& address)
{
    // The web choice is the starting point: it remains for an empty address and for a link that
    // cannot be read, as both return before the switch.
    mWebChoice->SetValue(true);
    const LoadedLink link = ClassifyLinkAddress(address.ToStdWstring());
    if (address.empty())
        return;
    if (link.unreadable)
    {
        KV_LOG(LOG_DETAIL) << "Item link";
        ShowLinkError(this, _("Calvanet cannot understand the link."));
        return;
    }
    switch (link.kind)
    {
    case LinkKind::EMAIL:
        KV_LOG(LOG_DETAIL) << "Mail link";
        // ChangeValue sends no text event, unlike SetValue, so filling a box does not run OnText.
        mEmailBox->ChangeValue(link.email);
        mLoadedEmail = {link.email, mEmailBox->GetValue().ToStdWstring()};
        mEmailChoice->SetValue(true);
        break;
    case LinkKind::ITEM:
        KV_LOG(LOG_DETAIL) << "Item link";
        mItemChoice->SetValue(true);
        SetItemLink(link.itemId);
        break;
    case LinkKind::FILE:
        KV_LOG(LOG_DETAIL) << "File link";
        mFilePicker->SetPath(link.filePath);
        mLoadedFile = {link.filePath, mFilePicker->GetPath().ToStdWstring()};
        mFileChoice->SetValue(true);
        break;
    // Whatever is not an e-mail address, an item or a file is shown as a web address.
    default:
        KV_LOG(LOG_DETAIL) << "Web link";
        mAddressBox->ChangeValue(link.webAddress);
        mLoadedAddress = {link.webAddress, mAddressBox->GetValue().ToStdWstring()};
        mWebChoice->SetValue(true);
        break;
    }
}

void CHyperlinkDlg::SetItemLink(uint32_t itemId)
{
    // Without a database the pointer stays null, and the test below stops at it before mDatabase
    // is used. The root item is refused before the read, and an item that can be read still has to
    // have the NORMAL status.
    CAutoDeletePtr<IItem> item(mDatabase ? mDatabase->CreateItemObject() : nullptr);
    const bool exists =
        item && itemId != IItem::ROOT &&
        !IsError(mDatabase->ReadItem(itemId, *item, ItemRead::kProperties | ItemRead::kStatus)) &&
        item->Status_() == IItem::NORMAL;
    if (!exists)
    {
        KV_LOG(LOG_WARNING) << "Item does not exist";
        mItemChoice->SetLabel(_("Link to a database item that does not exist"));
        mItemTitle.clear();
    }
    else
    {
        const std::wstring& title = item->KeyText_();
        KV_LOG(LOG_DETAIL) << "label: " << title;
        // Only the label gets the shortened title; mItemTitle keeps the full one, which OnOk
        // passes on.
        mItemChoice->SetLabel(
            wxString::Format("%s: \"%s\"", _("Link to a database item"), wxString(ShortItemTitle(title))));
        mItemTitle = title;
        mItemId = itemId;
    }
    mSelectButton->SetLabel(_("Other..."));
    // The new labels may differ in width from the old ones, so the row is laid out again.
    Layout();
}

// The item choice is set before the selector opens, so it stays chosen even if nothing is selected
// there. An id of 0 counts as no selection: a selector that reports success without writing the id
// leaves the 0 set here, and the former item is kept.
void CHyperlinkDlg::OnSelectItem(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CHyperlinkDlg::OnSelectItem");
    mItemChoice->SetValue(true);
    if (!mApplication)
        return;
    uint32_t itemId = 0;
    if (!IsError(mApplication->ShowItemSelector(&itemId)) && itemId != 0)
        SetItemLink(itemId);
}

// Moves the focus to the box of the chosen link kind. The item and remove choices have no box, so
// the focus is left alone for them.
void CHyperlinkDlg::OnRadioBtn(wxCommandEvent&)
{
    if (mWebChoice->GetValue())
        mAddressBox->SetFocus();
    else if (mEmailChoice->GetValue())
        mEmailBox->SetFocus();
    else if (mFileChoice->GetValue())
        mFilePicker->SetFocus();
}

void CHyperlinkDlg::OnText(wxCommandEvent& event)
{
    if (event.GetId() == ID_ADDRESS)
        mWebChoice->SetValue(true);
    else if (event.GetId() == ID_EMAIL)
        mEmailChoice->SetValue(true);
}

// The picker has a text field as well as its button, and a change through either one selects the
// file choice.
void CHyperlinkDlg::OnFileChanged(wxFileDirPickerEvent&)
{
    mFileChoice->SetValue(true);
}

// The event is not skipped, so wxDialog's own handling of OK does not run: the dialog closes only
// through EndModal below.
void CHyperlinkDlg::OnOk(wxCommandEvent&)
{
    LinkFields fields;
    auto boxText = [](const wxString& held, const LoadedBox& box)
    { return TextOfBox(held.ToStdWstring(), box.shown, box.loaded); };
    fields.text = mTitle->IsShown() ? boxText(mTitle->GetValue(), mLoadedTitle) : mText.ToStdWstring();
    // The web choice has no branch: the kind that LinkFields starts with stands for it.
    if (mEmailChoice->GetValue())
        fields.kind = LinkKind::EMAIL;
    else if (mFileChoice->GetValue())
        fields.kind = LinkKind::FILE;
    else if (mItemChoice->GetValue())
        fields.kind = LinkKind::ITEM;
    else if (mRemoveChoice->GetValue())
        fields.kind = LinkKind::REMOVE;
    // The boxes are read whichever choice is set; the kind tells BuildLinkFromFields which link is
    // wanted.
    fields.webAddress = boxText(mAddressBox->GetValue(), mLoadedAddress);
    fields.email = boxText(mEmailBox->GetValue(), mLoadedEmail);
    fields.filePath = boxText(mFilePicker->GetPath(), mLoadedFile);
    fields.itemId = mItemId;
    fields.itemTitle = mItemTitle.ToStdWstring();

    const BuiltLink built = BuildLinkFromFields(fields);
    // The missing text is itself the key for the translation, so the log gets it untranslated and
    // the user sees it translated. Returning here leaves the result, address and text as they
    // were, and the user can correct the fields.
    if (!built.missing.empty())
    {
        KV_LOG(LOG_DETAIL) << built.missing;
        ShowLinkError(this, wxGetTranslation(built.missing));
        return;
    }
    mResult = built.result;
    mAddress = built.address;
    mText = built.text;
    KV_LOG(LOG_DETAIL) << "Link result: " << mResult << ", " << mAddress.ToStdWstring();
    EndModal(wxID_OK);
}

// The value of ShowModal is not needed: after Cancel the result is still 0, the address is empty
// and the text is the one passed in, which the control receives as "no change".
void AttachHyperlinkDialog(RichEdit::CRtfCtrl& ctrl)
{
    ctrl.SetLinkDialog(
        [](RichEdit::CRtfCtrl& owner, const wxString& address, const wxString& text)
        {
            CHyperlinkDlg dialog(&owner, owner.GetDatabase(), owner.GetApplication(), address, text);
            dialog.ShowModal();
            RichEdit::LinkDialogAnswer answer;
            answer.result = dialog.GetResult();
            answer.address = dialog.GetAddress();
            answer.text = dialog.GetText();
            return answer;
        });
}

} // namespace Korvel
