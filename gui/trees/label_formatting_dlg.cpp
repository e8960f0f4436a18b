// The title formatting dialog.
#include "label_formatting_dlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/clrpicker.h>
#include <wx/intl.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "storix/db_backend.h"
#include "error_boxes.h"
#include "label_formatting.h"
#include "logger.h"

namespace Korvel
{

namespace
{

// Runs a dialog that edits the bold, text colour and background colour settings of item titles.
// The constructor builds the controls and then has InitFormattingInfo load the stored formatting
// when exactly one item was passed. The check box handlers keep each colour picker enabled only
// while its box is ticked. Apply turns the controls into one stored text and writes it to the
// items in turn. An unset CLabelColour and an invalid wxColour stand for each other in the
// conversions.
CLabelColour FromWx(const wxColour& c)
{
    return c.IsOk() ? CLabelColour::Rgb(c.Red(), c.Green(), c.Blue()) : CLabelColour();
}

wxColour ToWx(const CLabelColour& c)
{
    return c.mValid ? wxColour(c.mRed, c.mGreen, c.mBlue) : wxColour();
}

} // namespace

// Cancel needs no entry, because wxDialog handles wxID_CANCEL itself.
wxBEGIN_EVENT_TABLE(CLabelFormattingDlg, wxDialog)
    EVT_CHECKBOX(CLabelFormattingDlg::ID_SET_FORE, CLabelFormattingDlg::OnCheckSetForeClr)
    EVT_CHECKBOX(CLabelFormattingDlg::ID_SET_BACK, CLabelFormattingDlg::OnCheckSetBackClr)
    EVT_BUTTON(CLabelFormattingDlg::ID_APPLY, CLabelFormattingDlg::OnApply)
wxEND_EVENT_TABLE()

CLabelFormattingDlg::CLabelFormattingDlg(wxWindow* parent, IDbBackend* db,
                                         const std::vector<uint32_t>& itemIds, const wxString& title,
                                         const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, pos, size, wxDEFAULT_DIALOG_STYLE), mItemIds(itemIds), mDb(db)
{
    KV_ENTRY("Korvel::CLabelFormattingDlg::CLabelFormattingDlg");
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(
        new wxStaticText(this, wxID_ANY,
                         _("This dialog allows you to modify the formatting of the title of the selected "
                           "item.")),
        0, wxALL, 10);
    mBold = new wxCheckBox(this, wxID_ANY, _("Bold"));
    column->Add(mBold, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

    // box and picker are references to the member pointers, so each call also fills the members
    // that the handlers and InitFormattingInfo use later.
    auto colourRow = [&](int id, const wxString& label, const wxColour& start, wxCheckBox*& box,
                         wxColourPickerCtrl*& picker)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        box = new wxCheckBox(this, id, label);
        picker = new wxColourPickerCtrl(this, wxID_ANY, start, wxDefaultPosition, wxDefaultSize,
                                        wxCLRP_SHOW_LABEL);
        // Matches the unticked box, and still holds when InitFormattingInfo returns early.
        picker->Disable();
        row->Add(box, 0, wxALIGN_CENTER_VERTICAL);
        row->AddStretchSpacer();
        row->Add(picker, 0, wxALIGN_CENTER_VERTICAL);
        row->AddSpacer(200);
        column->Add(row, 0, wxEXPAND | wxLEFT | wxBOTTOM, 10);
    };
    // The system colours are only starting picks; OnApply reads a picker only when its box is
    // ticked.
    colourRow(ID_SET_FORE, _("Specify foreground color"),
              wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT), mSetFore, mForePicker);
    colourRow(ID_SET_BACK, _("Specify background color"), wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW),
              mSetBack, mBackPicker);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* apply = new wxButton(this, ID_APPLY, _("Apply"));
    apply->SetDefault();
    buttons->Add(apply, 0, wxRIGHT, 10);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("Cancel")));
    column->Add(buttons, 0, wxEXPAND | wxALL, 10);
    // Fits the dialog to its contents, so it has to follow the last row.
    SetSizerAndFit(column);
    mBold->SetFocus();
    // Needs every control to exist, since it sets their values.
    InitFormattingInfo();
}

void CLabelFormattingDlg::InitFormattingInfo()
{
    KV_ENTRY("Korvel::CLabelFormattingDlg::InitFormattingInfo");
    // Several items have no single formatting to show, so the boxes stay unticked.
    if (mItemIds.size() != 1)
        return;
    Item item;
    const Result r = mDb->ReadItem(mItemIds.front(), item, ItemRead::kProperties);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    CLabelFormatting f;
    // An empty stored text succeeds with mask 0 and leaves all boxes unticked; another version
    // fails and leaves the controls as built.
    if (f.FromString(item.Formatting_()))
    {
        const uint32_t mask = f.GetMask();
        mBold->SetValue((mask & CLabelFormatting::MASK_BOLD) != 0);
        mSetFore->SetValue((mask & CLabelFormatting::MASK_FORECOLOR) != 0);
        mSetBack->SetValue((mask & CLabelFormatting::MASK_BACKCOLOR) != 0);
        // The bit can be set without a readable colour: "1;2;XYZ" ticks the box, but the picker
        // keeps its system colour.
        if (mSetFore->GetValue() && f.GetForeColor().mValid)
            mForePicker->SetColour(ToWx(f.GetForeColor()));
        if (mSetBack->GetValue() && f.GetBackColor().mValid)
            mBackPicker->SetColour(ToWx(f.GetBackColor()));
    }
    // SetValue sends no check box event, so the handlers are called by hand; they ignore their
    // argument, and an empty event will do.
    wxCommandEvent none;
    OnCheckSetForeClr(none);
    OnCheckSetBackClr(none);
}

void CLabelFormattingDlg::OnCheckSetForeClr(wxCommandEvent& event)
{
    mForePicker->Enable(mSetFore->GetValue());
}

void CLabelFormattingDlg::OnCheckSetBackClr(wxCommandEvent& event)
{
    mBackPicker->Enable(mSetBack->GetValue());
}

void CLabelFormattingDlg::OnApply(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CLabelFormattingDlg::OnApply");
    // Built from the controls alone, so an unticked box drops that part of the earlier formatting.
    CLabelFormatting f;
    f.SetBold(mBold->GetValue());
    if (mSetFore->GetValue())
        f.SetForeColor(FromWx(mForePicker->GetColour()));
    if (mSetBack->GetValue())
        f.SetBackColor(FromWx(mBackPicker->GetColour()));
    std::wstring text;
    // Bold with red text gives mask 3 and "1;3;FF0000"; with nothing ticked the text stays empty,
    // which is the stored form of no formatting.
    f.ToString(text);
    for (uint32_t id : mItemIds)
    {
        // The item is not read first; only its id and the new text are filled in, and kFormatting
        // goes with the write.
        Item item;
        item.ItemId_() = id;
        item.Formatting_() = text;
        uint32_t revision = 0;
        const Result r = mDb->WriteItem(item, ItemWrite::kFormatting, true, revision);
        if (IsError(r))
        {
            ShowError2(this, r);
            // The first failure ends the loop: later items are not attempted, and nothing here
            // undoes the earlier writes.
            break;
        }
    }
    EndModal(wxID_OK);
}

} // namespace Korvel
