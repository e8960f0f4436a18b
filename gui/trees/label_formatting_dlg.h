// The modal dialog of the Items command "Title formatting": bold, a text colour and a background colour
// for the listed items. Apply writes the chosen formatting to each item in turn (stopping at the first
// failure, which is shown; the items written before it stay written) and always ends the dialog with
// OK. With one item listed it starts from that item's formatting; with several it starts blank.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/dialog.h>

class wxCheckBox;
class wxColourPickerCtrl;

namespace Korvel
{

class IDbBackend;

class CLabelFormattingDlg : public wxDialog
{
public:
    enum
    {
        ID_APPLY = 1000,
        ID_SET_FORE = 1001,
        ID_SET_BACK = 1002,
    };

    // The list of ids is not copied and must outlive the dialog; it must not be empty.
    CLabelFormattingDlg(wxWindow* parent, IDbBackend* db, const std::vector<uint32_t>& itemIds,
                        const wxString& title, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize);

    wxCheckBox* GetBoldBox() const { return mBold; }
    wxCheckBox* GetForeBox() const { return mSetFore; }
    wxCheckBox* GetBackBox() const { return mSetBack; }
    wxColourPickerCtrl* GetForePicker() const { return mForePicker; }
    wxColourPickerCtrl* GetBackPicker() const { return mBackPicker; }

protected:
    void InitFormattingInfo();
    void OnCheckSetForeClr(wxCommandEvent& event);
    void OnCheckSetBackClr(wxCommandEvent& event);
    void OnApply(wxCommandEvent& event);

private:
    const std::vector<uint32_t>& mItemIds;
    IDbBackend* mDb;
    wxCheckBox* mBold;
    wxCheckBox* mSetFore;
    wxColourPickerCtrl* mForePicker;
    wxCheckBox* mSetBack;
    wxColourPickerCtrl* mBackPicker;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
