// The "Insert a table" dialog: rows, columns and the width in percent of the page, and the relative widths of
// the columns set by dragging the dividers of a small column adjuster. OK stores its parameters as the last
// ones of this run, which preset the next dialog (table_rules.h).
#pragma once

#include <vector>

#include <wx/control.h>
#include <wx/dialog.h>

#include "table_rules.h"

class wxSpinCtrl;
class wxSpinEvent;

namespace Korvel
{

// The table's columns as a white box with a vertical line per divider; a divider is dragged with the left
// button (the cursor shows where one can be taken) and the dividers are in order again when the button is
// released or the mouse leaves.
class CTableColsAdjuster : public wxControl
{
public:
    CTableColsAdjuster(wxWindow* parent, const wxPoint& pos, const wxSize& size,
                       const wxValidator& validator = wxDefaultValidator,
                       const wxString& name = wxS("TableColsAdjuster"));

    // n equal columns (a count below 1 counts as 1).
    void SetColCount(unsigned n);
    // The columns of the last table inserted.
    void Init();
    void Draw(wxDC& dc);
    int HitTest(int x) const;

    const std::vector<float>& GetDividers() const { return mDividers; }
    int GetDraggedDivider() const { return mDragged; }

    // The mouse handlers, public for tests that move the mouse by hand.
    void MouseDown(int x);
    void MouseMove(int x);
    void MouseUp();

private:
    void Redraw();
    void OnPaint(wxPaintEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);

    unsigned mColumns = 1;
    std::vector<float> mDividers;
    int mDragged = -1;
};

class CTableDlg : public wxDialog
{
public:
    enum
    {
        ID_COLUMNS = 1000
    };
    explicit CTableDlg(wxWindow* parent);

    // The parameters of the boxes and the adjuster, also kept as the last ones.
    void GetResult(TableParams& out);

    wxSpinCtrl* GetRowsBox() const { return mRows; }
    wxSpinCtrl* GetColumnsBox() const { return mColumns; }
    wxSpinCtrl* GetWidthBox() const { return mWidth; }
    CTableColsAdjuster* GetAdjuster() const { return mAdjuster; }

private:
    void OnSpinCols(wxSpinEvent& event);

    wxSpinCtrl* mRows;
    wxSpinCtrl* mColumns;
    wxSpinCtrl* mWidth;
    CTableColsAdjuster* mAdjuster;
};

} // namespace Korvel
