// The insert-table dialog (see table_dialog.h).
#include "table_dialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "logger.h"
#include "module_pictures.h"
#include "pictures/table_picture.h"

namespace Korvel
{

// Builds the dialog that asks for a table's size and lets the user drag its column dividers. The
// adjuster keeps the dividers as fractions of its width, and its event handlers pass the mouse
// position to MouseDown, MouseMove and MouseUp, which change them. The dialog fills the adjuster
// from the column box or the last parameters, and GetResult turns everything into table
// parameters. Drawing and hit testing share one conversion to pixels, so a divider is grabbed
// where its line is drawn.
CTableColsAdjuster::CTableColsAdjuster(wxWindow* parent, const wxPoint& pos, const wxSize& size,
                                       const wxValidator& validator, const wxString& name)
    : wxControl(parent, wxID_ANY, pos, size, wxBORDER_NONE, validator, name)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CTableColsAdjuster::OnPaint, this);
    Bind(wxEVT_MOTION, &CTableColsAdjuster::OnMouseMove, this);
    Bind(wxEVT_LEFT_DOWN, &CTableColsAdjuster::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CTableColsAdjuster::OnLeftUp, this);
    Bind(wxEVT_LEAVE_WINDOW, &CTableColsAdjuster::OnLeaveWindow, this);
}

// Spreads the dividers evenly and gives up a drag in progress, since mDragged indexes the list
// being replaced. Four columns give 0.25, 0.5 and 0.75; one column gives no dividers.
void CTableColsAdjuster::SetColCount(unsigned n)
{
    mColumns = n ? n : 1;
    mDividers = EqualDividers(mColumns);
    mDragged = -1;
    Redraw();
}

void CTableColsAdjuster::Init()
{
    const auto& last = LastTableParams();
    if (!last)
        return SetColCount(1);
    // Each stored edge is the right side of one column, so there is one more edge than dividers.
    mColumns = static_cast<unsigned>(last->columnEdges.size());
    mDividers = DividersFromParams(*last);
    mDragged = -1;
    Redraw();
}

void CTableColsAdjuster::Redraw()
{
    Refresh(false);
}

void CTableColsAdjuster::Draw(wxDC& dc)
{
    const wxSize size = GetClientSize();
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxWHITE_BRUSH);
    dc.DrawRectangle(0, 0, size.x, size.y);
    for (float f : mDividers)
    {
        const int x = DividerPixel(f, size.x);
        dc.DrawLine(x, 0, x, size.y);
    }
}

int CTableColsAdjuster::HitTest(int x) const
{
    return HitTestDivider(mDividers, GetClientSize().x, x);
}

void CTableColsAdjuster::MouseDown(int x)
{
    mDragged = HitTest(x);
}

// Without a drag only the cursor changes. During one the list stays unsorted, because mDragged
// must keep naming the same divider even when it passes a neighbour.
void CTableColsAdjuster::MouseMove(int x)
{
    if (mDragged < 0)
    {
        SetCursor(HitTest(x) >= 0 ? wxCursor(wxCURSOR_SIZEWE) : wxNullCursor);
        return;
    }
    // With the mouse captured x can lie outside the control: -20 in a width of 200 gives -0.1.
    // MakeTableParams clamps such fractions later.
    mDividers[static_cast<size_t>(mDragged)] = DividerAt(x, GetClientSize().x);
    Redraw();
}

void CTableColsAdjuster::MouseUp()
{
    mDragged = -1;
    SortDividers(mDividers);
    Redraw();
}

void CTableColsAdjuster::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Draw(dc);
}

void CTableColsAdjuster::OnMouseMove(wxMouseEvent& event)
{
    MouseMove(event.GetX());
}

void CTableColsAdjuster::OnLeftDown(wxMouseEvent& event)
{
    MouseDown(event.GetX());
    // Capture keeps moves and the button release coming while the pointer is outside the control;
    // a press that hits no divider captures nothing.
    if (mDragged >= 0)
        CaptureMouse();
}

void CTableColsAdjuster::OnLeftUp(wxMouseEvent&)
{
    // A press beside the dividers took no capture, and wxWidgets asserts when one that is not held
    // is released.
    if (HasCapture())
        ReleaseMouse();
    MouseUp();
}

void CTableColsAdjuster::OnLeaveWindow(wxMouseEvent&)
{
    // Leaving the control ends a drag as releasing the button does.
    if (mDragged >= 0 && !HasCapture())
        MouseUp();
}

CTableDlg::CTableDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Insert a table"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* intro = new wxBoxSizer(wxHORIZONTAL);
    intro->Add(new wxStaticBitmap(
                   this, wxID_ANY,
                   wxBitmap(ImageFromPng(TablePicture::kTable48Png, sizeof TablePicture::kTable48Png))),
               0, wxALIGN_CENTER);
    auto* introText =
        new wxStaticText(this, wxID_ANY,
                         _("Please specify the parameters for the table to be inserted. These "
                           "parameters, except for the number of rows, cannot be changed after the "
                           "creation of the table."));
    introText->Wrap(500);
    intro->Add(introText, 0, wxLEFT, 14);
    top->Add(intro, 0, wxALL, 14);

    auto spin = [this](int id, int low, int high, int value)
    {
        auto* box = new wxSpinCtrl(this, id, wxString(), wxDefaultPosition, wxDefaultSize,
                                   wxSP_ARROW_KEYS | wxALIGN_RIGHT, low, high, value);
        // 60 pixels wide, or as wide as the toolkit's box needs for its field and both arrow buttons.
        box->SetInitialSize(wxSize(std::max(60, box->GetBestSize().x), -1));
        return box;
    };
    mRows = spin(wxID_ANY, 1, kTableMaxRows, 2);
    mColumns = spin(ID_COLUMNS, 1, kTableMaxColumns, 3);
    mWidth = spin(wxID_ANY, 1, kTableMaxPercent, 100);
    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    boxes->Add(new wxStaticText(this, wxID_ANY, _("Rows:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    boxes->Add(mRows, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 20);
    boxes->Add(new wxStaticText(this, wxID_ANY, _("Columns:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    boxes->Add(mColumns, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 20);
    boxes->Add(new wxStaticText(this, wxID_ANY, _("Table width (percent of A4 page width):")), 0,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);
    boxes->Add(mWidth, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(boxes, 0, wxLEFT | wxRIGHT | wxBOTTOM, 14);

    auto* hint = new wxStaticText(this, wxID_ANY,
                                  _("Drag the column dividers to adjust the relative width of columns."));
    hint->Wrap(500);
    top->Add(hint, 0, wxLEFT | wxRIGHT | wxBOTTOM, 14);
    mAdjuster = new CTableColsAdjuster(this, wxDefaultPosition, wxSize(-1, 40));
    // The sizer goes by this minimum, not by the 40 pixels above, so the box is 50 high and
    // wxEXPAND stretches its width.
    mAdjuster->SetMinSize(wxSize(50, 50));
    top->Add(mAdjuster, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 14);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 14);
    SetSizerAndFit(top);

    // SetValue sends no spin event, so the adjuster is filled here directly, and Init keeps the
    // stored unequal widths.
    if (const auto& last = LastTableParams())
    {
        mRows->SetValue(static_cast<int>(last->rows));
        mColumns->SetValue(static_cast<int>(last->columnEdges.size()));
        mWidth->SetValue(TablePercent(*last));
        mAdjuster->Init();
    }
    else
    {
        mRows->SetValue(2);
        mColumns->SetValue(3);
        mAdjuster->SetColCount(3);
    }
    Bind(wxEVT_SPINCTRL, &CTableDlg::OnSpinCols, this, ID_COLUMNS);
}

// A changed column count starts again from equal columns, so widths dragged before are lost.
void CTableDlg::OnSpinCols(wxSpinEvent& event)
{
    KV_LOG(LOG_DETAIL) << "evt.GetPosition()=" << event.GetPosition();
    mAdjuster->SetColCount(static_cast<unsigned>(event.GetPosition()));
}

// The columns come from the adjuster's dividers, not from the column box: two dividers make three
// columns. The call also replaces the parameters that preset the next dialog.
void CTableDlg::GetResult(TableParams& out)
{
    out = MakeTableParams(mRows->GetValue(), mWidth->GetValue(), mAdjuster->GetDividers());
    SetLastTableParams(out);
}

} // namespace Korvel
