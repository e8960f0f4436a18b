/*
 * Shows the alerted reminders in a list, with the description of the selected one, and records
 * what the user decides. The rows, the description and the jump target all use the same index into
 * the caller's vector, which is held by pointer and not copied, so the vector must outlive the
 * dialog and keep its order. A timer rebuilds the list once a minute because the due texts are
 * relative to the current time. Both ways of closing coded here end with wxID_OK, so a caller
 * tells them apart by the jump id and the snooze values, not by the return code.
 */
#include "reminders_dialog.h"

#include <memory>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "alert_rules.h"
#include "i_db_backend.h"
#include "logger.h"

namespace Korvel
{

namespace
{

struct SnoozeChoice
{
    const char* mLabel;
    int mMinutes;
};

// The position in this table is also the index in the combo box, so the order of entries carries
// meaning: index 4 is 5 minutes. Entry 0 is the caption shown while nothing is chosen, and its 0
// minutes stand for no snooze. wxTRANSLATE only marks the texts for extraction; the constructor
// translates them when it fills the box.
const SnoozeChoice kSnooze[] = {
    {wxTRANSLATE("Snooze: "), 0},    {wxTRANSLATE("1 minute"), 1},    {wxTRANSLATE("2 minutes"), 2},
    {wxTRANSLATE("3 minutes"), 3},   {wxTRANSLATE("5 minutes"), 5},   {wxTRANSLATE("10 minutes"), 10},
    {wxTRANSLATE("15 minutes"), 15}, {wxTRANSLATE("20 minutes"), 20}, {wxTRANSLATE("30 minutes"), 30},
    {wxTRANSLATE("45 minutes"), 45}, {wxTRANSLATE("1 hour"), 60},     {wxTRANSLATE("2 hours"), 120},
    {wxTRANSLATE("3 hours"), 180},   {wxTRANSLATE("6 hours"), 360},   {wxTRANSLATE("12 hours"), 720},
    {wxTRANSLATE("24 hours"), 1440},
};

} // namespace

wxBitmap CRemindersDialog::ReminderBitmap(int size)
{
    // The unique_ptr takes over the returned image and deletes it on both return paths. Without a
    // usable icon, a bitmap of the requested size still comes back, so the layout and the image
    // list keep their dimensions.
    std::unique_ptr<wxImage> image(CReminderDocument::GetDatatypeIcon());
    if (!image || !image->IsOk())
        return wxBitmap(size, size);
    // The picture's transparent colour becomes transparency before scaling: scaled as a colour it would
    // blend into the edges of the clock.
    if (image->HasMask() && !image->HasAlpha())
        image->InitAlpha();
    return wxBitmap(image->Scale(size, size, wxIMAGE_QUALITY_HIGH));
}

size_t CRemindersDialog::SnoozeCount()
{
    return sizeof(kSnooze) / sizeof(kSnooze[0]);
}

wxTimeSpan CRemindersDialog::SnoozeSpan(size_t index)
{
    // An index past the table gives an empty span instead of reading beyond it: with 16 entries,
    // 15 gives 1440 minutes and 16 gives zero.
    return index < SnoozeCount() ? wxTimeSpan::Minutes(kSnooze[index].mMinutes) : wxTimeSpan();
}

CRemindersDialog::CRemindersDialog(wxWindow* parent, IDbBackend* db,
                                   const std::vector<CReminderDocument>* alerts, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      mDb(db), mAlerts(alerts)
{
    KV_ENTRY("Korvel::CRemindersDialog::CRemindersDialog");
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY, ReminderBitmap(48)), 0, wxALIGN_CENTER | wxLEFT | wxRIGHT,
             10);
    top->Add(
        new wxStaticText(this, wxID_ANY,
                         _("One or more reminders, that were configured in this database, produced an alert. "
                           "\nClick on a reminder to see its description.")),
        0, wxALL, 10);

    mList = new wxListCtrl(this, ID_LIST, wxDefaultPosition, wxSize(535, 100), wxLC_REPORT | wxLC_SINGLE_SEL);
    mList->InsertColumn(0, _("Title"), wxLIST_FORMAT_LEFT, 250);
    mList->InsertColumn(1, _("Due"), wxLIST_FORMAT_LEFT, 150);
    mList->InsertColumn(2, _("Time of occurrence"), wxLIST_FORMAT_LEFT, 130);
    // AssignImageList hands the image list to the control, which deletes it, so it must not be
    // deleted here. The reminder picture is its image 0, the number FillItems passes for each row.
    auto* images = new wxImageList(16, 16, true);
    images->Add(ReminderBitmap(16));
    mList->AssignImageList(images, wxIMAGE_LIST_SMALL);

    mDescription = new wxTextCtrl(this, ID_DESCRIPTION, wxEmptyString, wxDefaultPosition, wxSize(4, 50));
    mDescription->Disable();

    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    mGotoButton = new wxButton(this, ID_GOTO, _("Go to reminder"));
    mGotoButton->Disable();
    bottom->Add(mGotoButton, 0, wxLEFT, 10);
    // The empty text has proportion 1 and takes up the spare width, which pushes the snooze box
    // and the close button to the right edge.
    bottom->Add(new wxStaticText(this, wxID_ANY, wxEmptyString), 1);
    wxArrayString labels;
    for (const SnoozeChoice& choice : kSnooze)
        labels.Add(wxGetTranslation(choice.mLabel));
    mSnoozeCombo =
        new wxComboBox(this, ID_SNOOZE, labels[0], wxDefaultPosition, wxDefaultSize, labels, wxCB_READONLY);
    mSnoozeCombo->SetSelection(0);
    bottom->Add(mSnoozeCombo, 0, wxRIGHT, 20);
    // The button carries wxID_OK although it first reads "Cancel", so wxDialog's own handling
    // closes the dialog. OnSnoozeComboChanged changes only the label, never the id.
    mCloseButton = new wxButton(this, wxID_OK, _("Cancel"));
    bottom->Add(mCloseButton, 0);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(top, 0, wxEXPAND | wxALL, 10);
    main->Add(mList, 1, wxEXPAND | wxALL, 10);
    main->Add(mDescription, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    main->Add(bottom, 0, wxEXPAND | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(main);

    // The handlers must be bound before FillItems runs: it selects the first row, and the
    // resulting event is what fills the description and enables the "Go to reminder" button.
    mList->Bind(wxEVT_LIST_ITEM_SELECTED, &CRemindersDialog::OnListItemSelect, this);
    mList->Bind(wxEVT_LIST_ITEM_DESELECTED, &CRemindersDialog::OnListItemDeselect, this);
    mGotoButton->Bind(wxEVT_BUTTON, &CRemindersDialog::OnGotoReminder, this);
    mSnoozeCombo->Bind(wxEVT_COMBOBOX, &CRemindersDialog::OnSnoozeComboChanged, this);

    FillItems();
    mTimer = new CMyTimer<CRemindersDialog>(this);
    mTimer->Start(60000, wxTIMER_CONTINUOUS);
    mCloseButton->SetDefault();
    mCloseButton->SetFocus();
}

CRemindersDialog::~CRemindersDialog()
{
    // The dialog owns the timer, which was given a pointer to it, so the timer must end here,
    // before the window itself is torn down.
    mTimer->Stop();
    delete mTimer;
}

// Adds one row per alert, with row i standing for element i of mAlerts. It only appends to what is
// there, so the list must be empty when it is called.
void CRemindersDialog::FillItems()
{
    if (!mAlerts)
        return;
    for (size_t i = 0; i < mAlerts->size(); ++i)
    {
        const CReminderDocument& doc = (*mAlerts)[i];
        const long row = mList->InsertItem(static_cast<long>(i), doc.mTitle, 0);
        // This can trigger OnListItemSelect before the other columns are set, which does no harm
        // because that handler reads mAlerts and not the row.
        if (i == 0)
            mList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        // Both texts stay blank if the reminder has no valid last alert or if the conversion gives
        // no valid time; the row is still added, since leaving it out would shift the indexes of
        // those after it.
        wxString due, when;
        if (!doc.mLastAlert.IsValid())
        {
            KV_LOG(LOG_UNEXPECTED) << "Assert failed: doc.mLastAlert.IsValid()";
        }
        else
        {
            const wxDateTime occurrence = doc.Tz_OriginalToLocal_Conditional(wxDateTime(doc.mLastAlert));
            if (occurrence.IsValid())
            {
                // The sign decides the wording: for an occurrence at 09:00, a clock at 09:03:10
                // gives 190 seconds and "3 minutes ago", while 07:30 gives a negative span and "in
                // 1 hours 30 minutes".
                due = CReminderAlertRules::FormatTimeSpan(Now() - occurrence);
                when = occurrence.Format();
            }
        }
        mList->SetItem(row, 1, due);
        mList->SetItem(row, 2, when);
        KV_LOG(LOG_DETAIL) << "Item: " << due.ToStdWstring() << " | " << when.ToStdWstring();
    }
}

long CRemindersDialog::GetSelectedReminder() const
{
    // Starting from -1 includes row 0 in the search. The result is -1 when nothing is selected,
    // which callers must check before indexing.
    return mList->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
}

void CRemindersDialog::OnListItemSelect(wxListEvent& event)
{
    KV_LOG(LOG_DETAIL) << "USR: CRemindersDialog::OnListItemSelect";
    const long index = event.GetIndex();
    if (mAlerts && index >= 0 && static_cast<size_t>(index) < mAlerts->size())
        mDescription->SetValue((*mAlerts)[static_cast<size_t>(index)].mDescription);
    mGotoButton->Enable();
}

void CRemindersDialog::OnListItemDeselect(wxListEvent&)
{
    KV_LOG(LOG_DETAIL) << "USR: CRemindersDialog::OnListItemDeselect";
    mDescription->SetValue(wxEmptyString);
    mGotoButton->Disable();
}

void CRemindersDialog::OnGotoReminder(wxCommandEvent&)
{
    KV_LOG(LOG_DETAIL) << "USR: CRemindersDialog::OnGotoReminder";
    const long index = GetSelectedReminder();
    KV_LOG(LOG_DETAIL) << "index=" << index;
    if (!mAlerts || index < 0 || static_cast<size_t>(index) >= mAlerts->size())
        return;
    // This is the only place that sets the jump id, so after any other way of closing it keeps its
    // initial value of -1 cast to unsigned.
    mJumpItemId = (*mAlerts)[static_cast<size_t>(index)].mItemId;
    EndModal(wxID_OK);
}

void CRemindersDialog::OnSnoozeComboChanged(wxCommandEvent&)
{
    KV_LOG(LOG_DETAIL) << "USR: CRemindersDialog::OnSnoozeComboChanged";
    if (mDb && mDb->IsDatabaseReadOnly())
    {
        wxMessageBox(_("Sorry, snooze doesn't work in read-only databases."), "Calvanet", wxOK | wxICON_ERROR,
                     this);
        // SetSelection sends no event, so putting the caption back does not call this handler
        // again. Returning here leaves the snooze members untouched.
        mSnoozeCombo->SetSelection(0);
        return;
    }
    const int sel = mSnoozeCombo->GetSelection();
    KV_LOG(LOG_DETAIL) << "sel=" << sel;
    // Covers the caption at index 0 as well as -1 for no selection. Going back to the caption
    // withdraws an earlier choice, so the span and its start are cleared together.
    if (sel <= 0)
    {
        mCloseButton->SetLabel(_("Cancel"));
        mSnooze = wxTimeSpan();
        mSnoozeStart = wxInvalidDateTime;
    }
    else
    {
        mCloseButton->SetLabel(_("OK"));
        mSnooze = SnoozeSpan(static_cast<size_t>(sel));
        // The snooze counts from the choice, not from the closing of the dialog, which may come later.
        mSnoozeStart = Now();
    }
}

void CRemindersDialog::OnTimer()
{
    // FillItems inserts rows, so without this the reminders would be listed once more at each
    // tick.
    mList->DeleteAllItems();
    FillItems();
}

} // namespace Korvel
