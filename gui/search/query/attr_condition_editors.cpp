// The icon list and the editors of icon, item-type, date, number and text attribute conditions.
#include "attr_condition_editors.h"

#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "data_type_combo.h"
#include "error_boxes.h"
#include "host_assert.h"
#include "host_conditions.h"
#include "logger.h"
#include "query_notifications.h"
#include "query_rules.h"
#include "storix/db_backend.h"
#include "storix/records.h"
#include "storix/search_conditions.h"

namespace Korvel
{

namespace
{

// Shared by the editor panels below; the traversal flag lets Tab move between a panel's controls.
// The icon, type, date and text editors change the condition they are given in place, through its
// pointer, and then tell the listener, so both must outlive the panel.
constexpr long kEditorStyle = wxTAB_TRAVERSAL | wxBORDER_NONE;

// The picture of a stored icon at 16 x 16; one that does not decode leaves an empty place, so that entry
// i keeps showing image i.
wxBitmap IconBitmap(const Icon& icon)
{
    const CBlob& bytes = icon.GetImage();
    wxMemoryInputStream in(bytes.GetData(), static_cast<size_t>(bytes.GetLength()));
    wxImage image;
    // Silences the toolkit's log until the function returns, so a stored image that fails to load
    // raises no message of its own.
    wxLogNull quiet;
    if (bytes.GetLength() > 0 && image.LoadFile(in, wxBITMAP_TYPE_ANY) && image.IsOk())
    {
        if (image.GetWidth() != 16 || image.GetHeight() != 16)
            image.Rescale(16, 16, wxIMAGE_QUALITY_HIGH);
        return wxBitmap(image);
    }
    // A new image is black throughout, so making black the mask colour renders the whole picture
    // transparent.
    wxImage blank(16, 16);
    blank.SetMaskColour(0, 0, 0);
    return wxBitmap(blank);
}

} // namespace

// clang-format off
wxBEGIN_EVENT_TABLE(CIconConditionEditor, wxPanel)
    EVT_SIZE(CIconConditionEditor::OnSize)
    EVT_LIST_ITEM_SELECTED(wxID_ANY, CIconConditionEditor::OnSelectionChanged)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(CDataTypeConditionEditor, wxPanel)
    EVT_COMBOBOX(wxID_ANY, CDataTypeConditionEditor::OnCombo)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(CDateConditionEditor, wxPanel)
    EVT_DATE_CHANGED(wxID_ANY, CDateConditionEditor::OnDateChanged)
    EVT_RADIOBUTTON(wxID_ANY, CDateConditionEditor::OnRadioButton)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(CAttrConditionEditor_String, wxPanel)
    EVT_TEXT(wxID_ANY, CAttrConditionEditor_String::OnText)
    EVT_RADIOBUTTON(wxID_ANY, CAttrConditionEditor_String::OnRadioBtn)
wxEND_EVENT_TABLE()
// clang-format on

// --- icon list ---

CDbIconsList::CDbIconsList(CDbBackend* db, wxWindow* parent, const wxPoint& pos, const wxSize& size,
                           const wxValidator& validator, const wxString& name)
    : wxListCtrl(parent, ID_ICONS_LIST, pos, size, wxLC_LIST | wxLC_SINGLE_SEL | wxBORDER_NONE, validator, name),
      mDb(db)
{
    KV_ENTRY("Korvel::CDbIconsList::CDbIconsList");
    mImages = new wxImageList(16, 16, true);
    // The control takes ownership of the image list here; mImages remains a plain pointer for
    // adding pictures and must not be deleted.
    AssignImageList(mImages, wxIMAGE_LIST_SMALL);
    mImages->RemoveAll();
    std::vector<Icon> icons;
    // Without a database the list reports ERR_NOT_OPEN the same way as a failed read and stays
    // empty.
    const Result r = mDb ? mDb->GetAllIcons(icons) : Result(ERR_NOT_OPEN);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    KV_LOG(LOG_DETAIL) << "initialize the image list";
    for (const Icon& icon : icons)
        mImages->Add(IconBitmap(icon));
    KV_LOG(LOG_DETAIL) << "add the items";
    // The row's text is the icon id in decimal, and it is the one link from a row back to its
    // icon: SelectIconById searches for it and OnSelectionChanged parses it. The position serves
    // as both row and image index, so images and rows must be added in the same order.
    for (size_t i = 0; i < icons.size(); ++i)
        InsertItem(static_cast<long>(i), wxString::Format("%u", icons[i].GetIconId()), static_cast<int>(i));
}

// Finds the row by comparing texts: id 12 becomes "12" and matches the row labelled so. An id of
// -1 means that no icon is chosen yet, and like an id missing from the list it leaves the
// selection alone.
void CDbIconsList::SelectIconById(long iconId)
{
    if (iconId == -1)
        return;
    const wxString text = wxString::Format("%ld", iconId);
    for (long i = 0; i < GetItemCount(); ++i)
    {
        if (GetItemText(i) == text)
        {
            SetItemState(i, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            EnsureVisible(i);
            return;
        }
    }
}

// --- icon ---

CIconConditionEditor::CIconConditionEditor(wxWindow* parent, CDbBackend* db, CIconCondition* condition,
                                           IConditionChangeListener* listener)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kEditorStyle), mCondition(condition), mDb(db)
{
    mList = new CDbIconsList(mDb, this, wxPoint(0, 0));
    // Selecting the row can raise the same event as a click. The listener is set afterwards, so
    // OnSelectionChanged returns early and opening the editor does not count as a change.
    mList->SelectIconById(mCondition->GetValue());
    mListener = listener;
}

void CIconConditionEditor::OnSize(wxSizeEvent& event)
{
    const wxSize size = event.GetSize();
    // No sizer manages the list, so it is fitted by hand, 2 pixels smaller than the panel each
    // way: a panel of 200 x 100 gives 198 x 98. The lower bound of 0 keeps a panel under 2 pixels
    // from yielding a negative size, which the toolkit could read as a default.
    mList->SetSize(0, 0, std::max(0, size.GetWidth() - 2), std::max(0, size.GetHeight() - 2));
}

void CIconConditionEditor::OnSelectionChanged(wxListEvent& event)
{
    if (!mListener || event.GetIndex() < 0)
        return;
    KV_USRENTRY("Korvel::CIconConditionEditor::OnSelectionChanged");
    unsigned long id = 0;
    // The id comes from the row's text, not its index; a text that is not a number leaves the
    // condition untouched.
    if (!KV_CHECK(mList->GetItemText(event.GetIndex()).ToULong(&id), "ret"))
        return;
    // Choosing the icon that the condition already holds is no change, so the listener is not
    // called.
    if (static_cast<long>(id) == mCondition->GetValue())
        return;
    mCondition->SetValue(static_cast<long>(id));
    mListener->OnConditionChanged(mCondition);
}

// --- item type ---

CDataTypeConditionEditor::CDataTypeConditionEditor(wxWindow* parent, CDataTypeCondition* condition,
                                                   IConditionChangeListener* listener)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kEditorStyle), mCondition(condition)
{
    auto* caption = new wxStaticText(this, wxID_ANY, _("Find items of this type") + ":");
    mCombo = new CDataTypeCombo(this, ID_DATA_TYPE_COMBO, wxDefaultPosition, wxSize(175, -1));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(caption, 0, wxBOTTOM, 5);
    column->Add(mCombo, 0);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(column, 0, wxLEFT | wxTOP, 15);
    SetSizer(box);
    // Shows the condition's type before the listener is set, so a selection event raised meanwhile
    // would be ignored by OnCombo.
    mCombo->SetSelectedDataType(mCondition->GetValue());
    mListener = listener;
}

void CDataTypeConditionEditor::OnCombo(wxCommandEvent&)
{
    if (!mListener)
        return;
    KV_USRENTRY("Korvel::CDataTypeConditionEditor::OnCombo");
    const wxString typeId = mCombo->GetSelectedDataType();
    // A selection without a type id keeps the condition's previous type.
    if (typeId.empty())
        return;
    // SetDataType rather than SetValue, because it also looks up the display name that belongs to
    // the id.
    mCondition->SetDataType(typeId.ToStdWstring());
    mListener->OnConditionChanged(mCondition);
}

// --- date ---

CDateConditionEditor::CDateConditionEditor(wxWindow* parent, CDateCondition* condition,
                                           IConditionChangeListener* listener)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kEditorStyle), mCondition(condition)
{
    mPicker = new wxDatePickerCtrl(this, ID_DATE_PICKER, wxDateTime(static_cast<time_t>(mCondition->GetDate())),
                                   wxDefaultPosition, wxDefaultSize, wxDP_DROPDOWN, wxDefaultValidator, "datectrl");
    // The group flag on the first button starts a new group, which the next two join, so choosing
    // one of the three releases the others.
    mOn = new wxRadioButton(this, ID_DATE_ON, _("On this date"), wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    mEarlier = new wxRadioButton(this, ID_DATE_EARLIER, _("On this date or earlier"));
    mLater = new wxRadioButton(this, ID_DATE_LATER, _("On this date or later"));
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(mOn, 0);
    right->Add(mEarlier, 0, wxTOP, 4);
    right->Add(mLater, 0, wxTOP, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(mPicker, 0, wxRIGHT, 14);
    row->Add(right, 0);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(row, 0, wxLEFT | wxTOP, 15);
    SetSizer(box);
    switch (mCondition->GetOperator())
    {
    case CDateCondition::ON_DAY:
        mOn->SetValue(true);
        break;
    case CDateCondition::ON_OR_BEFORE:
        mEarlier->SetValue(true);
        break;
    case CDateCondition::ON_OR_AFTER:
        mLater->SetValue(true);
        break;
    default:
        // An operator outside the three has no button to show it. The condition keeps it until the
        // user picks a button.
        KV_CHECK(false, "Other operators not supported");
        mOn->SetValue(false);
        mEarlier->SetValue(false);
        mLater->SetValue(false);
        break;
    }
    mListener = listener;
}

void CDateConditionEditor::OnDateChanged(wxDateEvent& event)
{
    KV_USRENTRY("Korvel::CDateConditionEditor::OnDateChanged");
    const wxDateTime date = event.GetDate();
    // An invalid date leaves the condition's day as it was, and the listener hears nothing.
    if (!date.IsValid())
        return;
    // The picker gives the day at local midnight; the condition keeps whole seconds.
    mCondition->SetDate(LocalMidnight(static_cast<int64_t>(date.GetTicks())));
    // Unlike the icon and type editors, this one stores the change even when no listener is set.
    if (mListener)
        mListener->OnConditionChanged(mCondition);
}

void CDateConditionEditor::OnRadioButton(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CDateConditionEditor::OnRadioButton");
    // The last case needs no test: when neither of the first two buttons is on, the operator
    // becomes ON_OR_AFTER.
    mCondition->SetOperator(mOn->GetValue()        ? CDateCondition::ON_DAY
                            : mEarlier->GetValue() ? CDateCondition::ON_OR_BEFORE
                                                   : CDateCondition::ON_OR_AFTER);
    if (mListener)
        mListener->OnConditionChanged(mCondition);
}

// --- number attribute ---

CAttrConditionEditor_Long::CAttrConditionEditor_Long(wxWindow* parent, CAttrConditionLong*)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kEditorStyle)
{
    mValue = new wxTextCtrl(this, wxID_ANY, "0", wxDefaultPosition, wxSize(100, -1));
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(mValue, 0, wxLEFT | wxTOP, 20);
    SetSizer(box);
}

// --- text attribute ---

CAttrConditionEditor_String::CAttrConditionEditor_String(wxWindow* parent, CAttrConditionString* condition,
                                                         IConditionChangeListener* listener)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kEditorStyle), mCondition(condition)
{
    mLabel = new wxStaticText(this, wxID_ANY, wxString());
    mValue = new wxTextCtrl(this, ID_TEXT_VALUE, wxString(), wxDefaultPosition, wxSize(200, -1));
    // ChangeValue sends no text event, whereas SetValue would run OnText while the panel is still
    // being built.
    mValue->ChangeValue(mCondition->GetValue());
    mValue->SelectAll();
    mValue->SetFocus();
    // The catalog holds the operator words in lower case, as the label's sentence uses them; the
    // buttons show the same translations with a capital.
    mEquals = new wxRadioButton(this, ID_TEXT_EQUALS, Capitalised(wxGetTranslation(L"equals").ToStdWstring()),
                                wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    mContains = new wxRadioButton(this, ID_TEXT_CONTAINS, Capitalised(wxGetTranslation(L"contains").ToStdWstring()));
    auto* note = new wxStaticText(this, wxID_ANY, _("Case insensitive"));
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(mValue, 0, wxBOTTOM, 5);
    left->Add(note, 0);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(mEquals, 0, wxTOP, 3);
    right->Add(mContains, 0, wxTOP, 4);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(left, 0, wxRIGHT, 29);
    row->Add(right, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(mLabel, 0, wxBOTTOM, 5);
    column->Add(row, 0);
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(column, 0, wxLEFT | wxTOP, 10);
    SetSizer(box);
    if (mCondition->GetOperator() == CAttrConditionString::EQUAL)
        mEquals->SetValue(true);
    else if (mCondition->GetOperator() == CAttrConditionString::CONTAINS)
        mContains->SetValue(true);
    else
    {
        KV_CHECK(false, "Unknown operator");
        mEquals->SetValue(false);
        mContains->SetValue(false);
    }
    // Comes after the operator check and SetSizer, because it puts the operator into the label's
    // text and then lays out the panel through its sizer.
    UpdateLabel();
    mListener = listener;
}

// Writes the sentence above the field from the condition's current state: attribute KeyText with
// EQUAL reads "Find items where KeyText equals the following text:" in English. Callers must
// therefore change the condition first. An operator other than the two leaves its word empty.
void CAttrConditionEditor_String::UpdateLabel()
{
    wxString op;
    if (mCondition->GetOperator() == CAttrConditionString::EQUAL)
        op = _("equals");
    else if (mCondition->GetOperator() == CAttrConditionString::CONTAINS)
        op = _("contains");
    mLabel->SetLabel(wxString::Format(_("Find items where %s %s the following text"), mCondition->GetAttr(), op) +
                     ":");
    // The new text can be wider or narrower than the old, so the sizers have to place the controls
    // again.
    Layout();
}

void CAttrConditionEditor_String::OnText(wxCommandEvent&)
{
    const wxString text = mValue->GetValue();
    // Clearing the field does not clear the condition: with "a" in the field, Backspace leaves the
    // condition at "a" and the listener is not called. The next non-empty text replaces it.
    if (!text.empty())
    {
        mCondition->SetValue(text.ToStdWstring());
        if (mListener)
            mListener->OnConditionChanged(mCondition);
    }
    UpdateLabel();
}

void CAttrConditionEditor_String::OnRadioBtn(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CAttrConditionEditor_String::OnRadioBtn");
    // Set before UpdateLabel, which reads the operator back from the condition. With two buttons,
    // anything but "equals" means CONTAINS.
    mCondition->SetOperator(mEquals->GetValue() ? CAttrConditionString::EQUAL : CAttrConditionString::CONTAINS);
    UpdateLabel();
    if (mListener)
        mListener->OnConditionChanged(mCondition);
}

} // namespace Korvel
