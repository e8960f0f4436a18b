/*
 * Builds the window that shows a long operation's progress and takes its Cancel click. The
 * constructor lays out the labels and gauges and then disables the program's other windows; the
 * destructor enables them again. In between, OnProgress updates the step's label and gauge, while
 * OnCancel raises a flag that the operation has to poll. The overall labels and gauge are not
 * touched here after construction.
 */
#include "progress_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "picture.h"
#include "pictures/pictures.h"

namespace Korvel
{

// The style has a caption but no close box, so the Cancel button is the dialog's own control for
// stopping.
CProgressDialog_Imp::CProgressDialog_Imp(wxWindow* parent, const wxString& title, const wxString& explanation,
                                         const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, pos, size, wxCAPTION | wxSTAY_ON_TOP)
{
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(
        new wxStaticBitmap(this, wxID_ANY,
                           PictureFromPng(Pictures::kDriveIntoTreePng, sizeof Pictures::kDriveIntoTreePng)),
        0, wxEXPAND | wxALL, 10);
    top->Add(new wxStaticText(this, wxID_ANY, explanation), 1, wxEXPAND | wxALL, 10);
    column->Add(top, 0, wxEXPAND | wxALL, 10);

    // The placeholders give the labels their size; the labels keep it whatever text they get.
    mOverallLabel = new wxStaticText(this, wxID_ANY, "Importing file 1 of 1", wxDefaultPosition,
                                     wxDefaultSize, wxST_NO_AUTORESIZE);
    mElementLabel =
        new wxStaticText(this, wxID_ANY, "file.doc", wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    mOverallGauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(450, 20), wxGA_HORIZONTAL);
    mStepLabel = new wxStaticText(this, wxID_ANY, "Compressing...", wxDefaultPosition, wxDefaultSize,
                                  wxST_NO_AUTORESIZE);
    mStepGauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(450, 20), wxGA_HORIZONTAL);
    // The casts give the list one element type; labels and gauges have different pointer types,
    // from which none could be deduced.
    for (wxWindow* window : {static_cast<wxWindow*>(mOverallLabel), static_cast<wxWindow*>(mElementLabel),
                             static_cast<wxWindow*>(mOverallGauge), static_cast<wxWindow*>(mStepLabel),
                             static_cast<wxWindow*>(mStepGauge)})
        column->Add(window, 0, wxEXPAND | wxALL, 10);

    wxBoxSizer* bottom = new wxBoxSizer(wxHORIZONTAL);
    // The empty text takes the spare width and so pushes Cancel to the right edge.
    bottom->Add(new wxStaticText(this, wxID_ANY, wxString()), 1, wxEXPAND);
    bottom->Add(new wxButton(this, kCancelId, _("Cancel")), 0, wxEXPAND);
    column->Add(bottom, 0, wxEXPAND | wxALL, 10);

    SetSizer(column);
    // Fits the window to its contents and makes that its minimum size, so it must follow the last
    // addition to the column.
    column->SetSizeHints(this);
    mCancelled = false;
    // Passing this leaves the dialog itself enabled; otherwise Cancel could not be clicked.
    mDisabler = std::make_unique<wxWindowDisabler>(this);
}

CProgressDialog_Imp::~CProgressDialog_Imp()
{
    // The other windows come back before this one goes.
    mDisabler.reset();
}

void CProgressDialog_Imp::OnProgress(const wxString& text, int value)
{
    // Steps may report the same text many times; skipping equal text spares needless repainting.
    if (mStepLabel->GetLabel() != text)
        mStepLabel->SetLabel(text);
    // The documents' own counts can pass the range; the gauge asserts on any value outside it.
    mStepGauge->SetValue(std::clamp(value, 0, mStepGauge->GetRange()));
}

void CProgressDialog_Imp::OnCancel(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CProgressDialog_Imp::OnCancel");
    // Nothing is interrupted here. The click arrives only when the operation lets events be
    // handled, and takes effect when it next asks IsCancelled; the flag is not lowered again, so
    // each operation needs a new dialog.
    mCancelled = true;
}

// clang-format off
wxBEGIN_EVENT_TABLE(CProgressDialog_Imp, wxDialog)
    EVT_BUTTON(CProgressDialog_Imp::kCancelId, CProgressDialog_Imp::OnCancel)
wxEND_EVENT_TABLE()
// clang-format on

} // namespace Korvel
