// The editors of conditions on one attribute of an item: the icon (with CDbIconsList, every icon of the
// database), the item type, the day of creation or modification, and the generic number and text
// columns. They follow the protocol of condition_editors.h; the icon, item-type, date and text editors
// install their listener only after their controls show the condition, so that setting the controls
// reports nothing.
#pragma once

#include <wx/listctrl.h>
#include <wx/panel.h>

class wxDateEvent;
class wxDatePickerCtrl;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace Korvel
{

class CDbBackend;
class CDataTypeCombo;
class CIconCondition;
class CDataTypeCondition;
class CDateCondition;
class CAttrConditionLong;
class CAttrConditionString;
class IConditionChangeListener;

enum AttrEditorId
{
    ID_ICONS_LIST = 10168,
    ID_DATA_TYPE_COMBO = 10169,
    ID_DATE_PICKER = 10171,
    ID_DATE_ON = 10172,
    ID_DATE_EARLIER = 10173,
    ID_DATE_LATER = 10174,
    ID_TEXT_VALUE = 10175,
    ID_TEXT_EQUALS = 10176,
    ID_TEXT_CONTAINS = 10177,
};

// Every icon of the database; entry i shows image i, its text the icon's id in decimal digits.
class CDbIconsList : public wxListCtrl
{
public:
    CDbIconsList(CDbBackend* db, wxWindow* parent, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize, const wxValidator& validator = wxDefaultValidator,
                 const wxString& name = wxListCtrlNameStr);
    // Selects and shows the entry of the icon; -1 or an icon not listed selects nothing.
    void SelectIconById(long iconId);

private:
    wxImageList* mImages = nullptr;
    CDbBackend* mDb;
};

class CIconConditionEditor : public wxPanel
{
public:
    CIconConditionEditor(wxWindow* parent, CDbBackend* db, CIconCondition* condition,
                         IConditionChangeListener* listener);
    CDbIconsList* GetList() const { return mList; }
    void OnSize(wxSizeEvent& event);
    void OnSelectionChanged(wxListEvent& event);

private:
    CIconCondition* mCondition;
    IConditionChangeListener* mListener = nullptr;
    CDbBackend* mDb;
    CDbIconsList* mList;

    wxDECLARE_EVENT_TABLE();
};

class CDataTypeConditionEditor : public wxPanel
{
public:
    CDataTypeConditionEditor(wxWindow* parent, CDataTypeCondition* condition, IConditionChangeListener* listener);
    void OnCombo(wxCommandEvent& event);

private:
    CDataTypeCondition* mCondition;
    IConditionChangeListener* mListener = nullptr;
    CDataTypeCombo* mCombo;

    wxDECLARE_EVENT_TABLE();
};

class CDateConditionEditor : public wxPanel
{
public:
    CDateConditionEditor(wxWindow* parent, CDateCondition* condition, IConditionChangeListener* listener);
    void OnDateChanged(wxDateEvent& event);
    void OnRadioButton(wxCommandEvent& event);

private:
    CDateCondition* mCondition;
    IConditionChangeListener* mListener = nullptr;
    wxDatePickerCtrl* mPicker;
    wxRadioButton* mOn;
    wxRadioButton* mEarlier;
    wxRadioButton* mLater;

    wxDECLARE_EVENT_TABLE();
};

// Shows "0" and changes nothing: a number column is searched for its value 0.
class CAttrConditionEditor_Long : public wxPanel
{
public:
    CAttrConditionEditor_Long(wxWindow* parent, CAttrConditionLong* condition);

private:
    wxTextCtrl* mValue;
};

class CAttrConditionEditor_String : public wxPanel
{
public:
    CAttrConditionEditor_String(wxWindow* parent, CAttrConditionString* condition,
                                IConditionChangeListener* listener);
    void UpdateLabel();
    void OnText(wxCommandEvent& event);
    void OnRadioBtn(wxCommandEvent& event);

private:
    CAttrConditionString* mCondition;
    IConditionChangeListener* mListener = nullptr;
    wxStaticText* mLabel;
    wxTextCtrl* mValue;
    wxRadioButton* mEquals;
    wxRadioButton* mContains;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
