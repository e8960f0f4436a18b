// The "Edit hyperlink" dialog of the rich-text editor: the shown text, and one of five choices (a web page
// or network resource, an e-mail address, a file, an item of the database, or removing the link) with its
// field. The rules of addresses live in hyperlink_rules.h; this window gathers the fields and reports.
// The caller shows it modally, then reads GetResult (0 no change, 1 remove the link, 2 web or e-mail,
// 3 file, 4 item), GetAddress and GetText; only a valid OK sets them.
#pragma once

#include <cstdint>
#include <string>

#include <wx/dialog.h>
#include <wx/radiobut.h>

class wxButton;
class wxFileDirPickerEvent;
class wxFilePickerCtrl;
class wxTextCtrl;

namespace Korvel
{

class IApplication;
class IDbBackend;

namespace RichEdit
{
class CRtfCtrl;
}

// A radio button that is bold while SetValue has made it the chosen one; a click does not change it.
class CRadioButton : public wxRadioButton
{
public:
    using wxRadioButton::wxRadioButton;
    void SetValue(bool value) override;
};

class CHyperlinkDlg : public wxDialog
{
public:
    enum
    {
        ID_ADDRESS = 10110,
        ID_EMAIL = 10111,
        ID_FILE = 10112,
        ID_WEB_CHOICE = 10113,
        ID_EMAIL_CHOICE = 10114,
        ID_FILE_CHOICE = 10115,
        ID_REMOVE_CHOICE = 10116,
        ID_TITLE = 10117,
        ID_ITEM_CHOICE = 10118,
        ID_SELECT_ITEM = 10120,
    };

    // database and application may be null: no item can then be read or chosen.
    CHyperlinkDlg(wxWindow* parent, IDbBackend* database, IApplication* application, const wxString& address,
                  const wxString& text);

    // Fills the choice and box that the address names; an internal link that cannot be read shows an
    // error box and leaves the web choice with empty boxes.
    void LoadLink(const wxString& address);
    // Shows the item's title in the item choice; an item that cannot be read or is not a normal item
    // reads "does not exist" and leaves the chosen id as it was.
    void SetItemLink(uint32_t itemId);

    void OnRadioBtn(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnSelectItem(wxCommandEvent& event);
    void OnText(wxCommandEvent& event);
    void OnFileChanged(wxFileDirPickerEvent& event);

    int GetResult() const { return mResult; }
    const wxString& GetAddress() const { return mAddress; }
    const wxString& GetText() const { return mText; }
    uint32_t GetItemId() const { return mItemId; }

private:
    IDbBackend* mDatabase;
    IApplication* mApplication;
    wxTextCtrl* mTitle;
    CRadioButton* mWebChoice;
    wxTextCtrl* mAddressBox;
    CRadioButton* mEmailChoice;
    wxTextCtrl* mEmailBox;
    CRadioButton* mFileChoice;
    wxFilePickerCtrl* mFilePicker;
    CRadioButton* mItemChoice;
    wxString mItemTitle;
    uint32_t mItemId = 0;
    wxButton* mSelectButton;
    CRadioButton* mRemoveChoice;
    int mResult = 0;
    wxString mAddress;
    wxString mText;
    // What each box was loaded with and what it showed then (a box may hold only the start of a long
    // text): a box left as it showed stands for the whole loaded text on OK.
    struct LoadedBox
    {
        std::wstring loaded;
        std::wstring shown;
    };
    LoadedBox mLoadedTitle, mLoadedAddress, mLoadedEmail, mLoadedFile;

    wxDECLARE_EVENT_TABLE();
};

// Makes the control's "Edit hyperlink" open this dialog, with the control's database and application.
void AttachHyperlinkDialog(RichEdit::CRtfCtrl& ctrl);

} // namespace Korvel
