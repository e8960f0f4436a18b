/*
 * Draws and runs a tree-list control on wxWidgets: a header window above a scrolled canvas of
 * rows, with selection, expansion, in-place editing and dragging. The public methods check their
 * item or column and hand the work to one Impl, which both child windows also read and change, so
 * nodes, columns and selection exist once. A change to rows or columns marks the layout stale and
 * asks for a paint; the scroll range is then set by the next paint, idle event or method that
 * needs it. Mouse and key input is offered to the control's own handlers before the built-in
 * behaviour runs. Removing a node first moves or clears the node pointers that Impl keeps.
 */
#include "tree_list_ctrl.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include <wx/app.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/headerctrl.h>
#include <wx/imaglist.h>
#include <wx/listbase.h>
#include <wx/renderer.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "row_geometry.h"
#include "theme_colours.h"
#include "tree_columns.h"
#include "tree_nodes.h"
#include "visible_rows.h"

namespace Korvel
{

using TreeList::ColumnSpec;
using TreeList::RowMetrics;
using TreeList::RowPart;
using TreeList::TreeNode;
using TreeList::TreeNodeStore;

namespace
{

// An item id carries the node's address itself, so nothing is looked up: an id must not be used
// after its node is removed. An invalid id gives null, which callers use for optional items such
// as the end of a range.
TreeNode* NodeOf(const wxTreeItemId& id)
{
    return static_cast<TreeNode*>(id.GetID());
}

// The id type stores a non-const pointer, hence the cast. A null node gives an id whose IsOk() is
// false, so results can be passed through without a check.
wxTreeItemId IdOf(const TreeNode* node)
{
    return wxTreeItemId(const_cast<TreeNode*>(node));
}

// Stores red in the top byte and alpha in the lowest: red 255, green 128, blue 0, alpha 255
// becomes 0xFF8000FF. An invalid colour leaves the default value, without the set mark, which is
// how a caller takes a node's colour away again.
TreeList::NodeColour Pack(const wxColour& colour)
{
    TreeList::NodeColour packed;
    if (!colour.IsOk())
        return packed;
    packed.rgba = (static_cast<uint32_t>(colour.Red()) << 24) |
                  (static_cast<uint32_t>(colour.Green()) << 16) |
                  (static_cast<uint32_t>(colour.Blue()) << 8) | colour.Alpha();
    packed.set = true;
    return packed;
}

wxColour Unpack(const TreeList::NodeColour& packed)
{
    if (!packed.set)
        return wxColour();
    // Each cast keeps the low eight bits of the shifted value: 0xFF8000FF shifted by 16 is 0xFF80,
    // and the cast leaves 0x80, the green of 128.
    return wxColour(static_cast<unsigned char>(packed.rgba >> 24),
                    static_cast<unsigned char>(packed.rgba >> 16),
                    static_cast<unsigned char>(packed.rgba >> 8), static_cast<unsigned char>(packed.rgba));
}

// The toolkit's alignment flags as the geometry's 0 left, 1 centred, 2 right.
int AlignOf(int flag)
{
    // Right is tested first, so it wins if both bits are set. The centred value 0x900 contains the
    // horizontal bit 0x100 and gives 1.
    if (flag & wxALIGN_RIGHT)
        return 2;
    if (flag & wxALIGN_CENTRE_HORIZONTAL)
        return 1;
    return 0;
}

// The platform may not know a metric and then reports -1; 4 pixels serve instead, so that a tiny
// tremble of the hand does not start a drag.
int DragThreshold(wxSystemMetric metric)
{
    const int value = wxSystemSettings::GetMetric(metric);
    return value > 0 ? value : 4;
}

// Impl holds pointers to both windows, and the windows use Impl's members inline, so they are only
// declared here and defined after it.
class HeaderWindow;
class RowsWindow;

} // namespace

// The whole state of the control, shared by the control, its header and its row area. The windows
// keep a plain pointer to it, so it has to outlive them; the control's destructor sees to that.
struct CTreeListCtrl::Impl
{
    explicit Impl(CTreeListCtrl* owner) : owner(owner) {}
    ~Impl()
    {
        // A list given by SetImageList stays the caller's; only one given by AssignImageList is
        // deleted here.
        if (ownsImages)
            delete images;
    }

    CTreeListCtrl* owner;
    // The store knows item data only as void pointers. The cast back to wxTreeItemData lets its
    // virtual destructor run, so data of derived classes is destroyed fully.
    TreeNodeStore store{[](void* data) { delete static_cast<wxTreeItemData*>(data); }};
    TreeList::VisibleRows rows;
    TreeList::TreeColumns columns;
    // The column that carries the indent, buttons, lines and state images. This is an index and
    // not a slot, so inserting or removing a column before it has to shift it.
    int mainColumn = 0;

    wxImageList* images = nullptr;
    bool ownsImages = false;
    // Extra pixels added to the height of each row.
    unsigned int lineSpacing = 0;
    unsigned int indent = 16;
    bool drawReferences = true;
    // Called on the first need to know whether a node marked as unknown has children, not when the
    // mark is set.
    std::function<bool(const wxTreeItemId&)> hasChildrenAsker;
    // By column slot: the makers of cells without a text of their own.
    std::vector<CTreeListCtrl::CellTextMaker> textMakers;
    // Derived from the control's font in UpdateRowHeight, which has to run again whenever that
    // font changes.
    wxFont boldFont;
    // One height for all rows, so a row's top is its index times this value and a y position leads
    // back to a row by division. The 20 holds only until the font has been measured.
    int rowHeight = 20;

    // The same facts as the nodes' selected flags, kept for quick counting and clearing. Flag and
    // set must change together, which SetSelected does. The set has no useful order; GetSelections
    // walks the tree for that.
    std::unordered_set<TreeNode*> selected;
    // The row the keyboard acts on. It need not be selected: Ctrl with an arrow key moves it
    // alone.
    TreeNode* current = nullptr;
    // The fixed end of a Shift range. Selecting a range leaves it in place, so the next Shift
    // click measures from the same row.
    TreeNode* anchor = nullptr;
    // The row drawn with a frame, set by the program through SetDragItem and not by the drag code
    // here.
    TreeNode* dragHighlight = nullptr;

    // Both windows are null until Create has run and again at the end of the destructor, so
    // methods that can be called that early test them.
    HeaderWindow* header = nullptr;
    RowsWindow* main = nullptr;
    // Set when rows, widths or heights changed and the scroll range has not followed yet.
    bool layoutStale = true;
    // True between a Refresh request and the paint that answers it; OnPaint clears it.
    bool repaintPending = false;

    // In-place editing: one text control, shown while an edit runs.
    wxTextCtrl* editor = nullptr;
    // Not null exactly while an edit runs. The text control itself stays around, hidden, between
    // edits.
    TreeNode* editNode = nullptr;
    int editColumn = 0;
    // Set while the editor is being hidden, because hiding can take its focus away and the focus
    // handler would otherwise try to end the edit a second time.
    bool endingEdit = false;
    TreeNode* editResultNode = nullptr; // the node an ending edit writes to, cleared if a handler removes it

    // Mouse state of the row area.
    TreeNode* pressNode = nullptr;
    wxPoint pressPoint;
    // Which button made the press, so that a drag sends the matching begin event.
    bool pressRight = false;
    bool dragging = false;
    // A plain press inside a selection of several rows: if no drag starts, the release reduces the
    // selection to the pressed row.
    bool selectOnRelease = false;
    bool toggleOnRelease = false; // a Ctrl press on a selected row: out of the selection unless a drag starts
    int pressColumn = -1;
    // The row whose label was clicked while it was already the only selection. Its edit starts
    // when the timer runs out, unless another press or a drag comes first.
    TreeNode* slowClickNode = nullptr;
    int slowClickColumn = 0;
    wxTimer slowClickTimer;

    // --- helpers shared by the members ---
    bool Has(long flag) const { return owner->HasFlag(flag); }
    bool Multiple() const { return Has(wxTR_MULTIPLE); }
    TreeNode* Root() const { return store.Root(); }

    // Turns an index on screen into the slot that finds a cell in a node. With slots 0 and 1 in
    // place, a column inserted at the front gets slot 2, so index 0 then means slot 2 and index 1
    // means slot 0. An invalid column gives slot 0, which is also the main cell of a control
    // without columns.
    size_t SlotOf(int column) const { return columns.IsValid(column) ? columns.At(column).slot : 0; }
    size_t MainSlot() const { return SlotOf(mainColumn); }

    int Depth(const TreeNode* node) const
    {
        const int level = static_cast<int>(TreeNodeStore::Level(node));
        // Under a hidden root the tree is drawn one step further left: level 3 gets depth 2. The
        // lower bound keeps level 0 from becoming -1.
        return rows.HidesRoot() ? std::max(level - 1, 0) : level;
    }

    RowMetrics Metrics() const
    {
        RowMetrics m;
        m.rowHeight = rowHeight;
        m.indent = static_cast<int>(indent);
        // The first image stands for the size of all. Without images the width keeps its default,
        // and fields not set here, such as the gap between image and text, keep theirs as well.
        if (images && images->GetImageCount() > 0)
        {
            int w = 0, h = 0;
            images->GetSize(0, w, h);
            m.imageWidth = w;
        }
        return m;
    }

    // An index of -1 stands for no image. The upper bound matters because the list can be replaced
    // by a shorter one while nodes still hold old indices.
    bool HasImage(int image) const { return images && image >= 0 && image < images->GetImageCount(); }

    // Whether the node shows an expander, asking the asker first if nobody has said yet.
    bool HasExpander(TreeNode* node) const
    {
        // The method is const but writes the answer into the node, so the asker runs once for each
        // time the node is marked unknown and not at every paint.
        if (node->hasChildrenUnknown)
        {
            // Settled before the asker runs, which may set the mark itself or ask again.
            node->hasChildrenUnknown = false;
            if (!node->firstChild && hasChildrenAsker)
                node->hasChildrenMark = hasChildrenAsker(IdOf(node));
        }
        // With the question settled, the node decides from what it now holds.
        return node->HasExpander();
    }

    // Picks the most specific image that is set: selected and expanded, then selected, then
    // expanded, then the normal one of the main cell. The array index is the toolkit's icon kind
    // less one. A node that is selected and expanded with only the selected image 5 set shows 5;
    // with no state image at all it shows its normal one.
    int MainImage(const TreeNode* node) const
    {
        const TreeList::NodeCell* cell = node->Cell(MainSlot());
        const int normal = cell ? cell->image : -1;
        int image = -1;
        if (node->selected && node->expanded)
            image = node->stateImages[2];
        if (image < 0 && node->selected)
            image = node->stateImages[0];
        if (image < 0 && node->expanded)
            image = node->stateImages[1];
        return image >= 0 ? image : normal;
    }

    wxString Text(const TreeNode* node, size_t slot) const
    {
        const TreeList::NodeCell* cell = node->Cell(slot);
        // An empty stored text counts as none and falls through to the maker of the slot. The
        // maker's result is not stored, so it runs again for each paint and measurement and should
        // be quick.
        if (cell && !cell->text.empty())
            return wxString(cell->text);
        // The list of makers grows only as far as the highest slot that was given one, so the size
        // is tested first.
        if (slot < textMakers.size() && textMakers[slot])
            return textMakers[slot](IdOf(node));
        return wxString();
    }

    // One cell's place across a row. The column finds the settings and the slot finds the node's
    // cell; left is measured in the unscrolled row area.
    struct Span
    {
        int column;
        size_t slot;
        int left;
        int width;
    };
    // The cells of a row from left to right; a control without columns shows its main cell across.
    std::vector<Span> Spans(int fallbackWidth) const
    {
        std::vector<Span> spans;
        int left = 0;
        for (size_t i = 0; i < columns.Count(); ++i)
        {
            const ColumnSpec& c = columns.At(static_cast<int>(i));
            if (!c.shown)
                continue;
            // Hidden columns leave no gap: widths 100, 50 (hidden) and 80 give cells at 0 and 100.
            spans.push_back({static_cast<int>(i), c.slot, left, c.width});
            left += c.width;
        }
        // Only for a control that has no columns at all. When there are columns but all are
        // hidden, the result is empty and a row has no cells.
        if (columns.Count() == 0)
            spans.push_back({0, 0, 0, std::max(fallbackWidth, 1)});
        return spans;
    }

    void Changed();
    void Repaint();
    void UpdateLayout();
    void UpdateRowHeight();
    void SyncHeader();
    // True when a handler took the event and did not skip it; several callers fall back to default
    // behaviour when it is false.
    bool Send(wxEvent& event) { return owner->HandleWindowEvent(event); }
    // Sets the control as source and sender id, so handlers bound to the control's id match
    // although a child window caused the event. A null node makes an event with an invalid item.
    wxTreeEvent TreeEvent(wxEventType type, const TreeNode* node) const
    {
        wxTreeEvent event(type, owner->GetId());
        event.SetEventObject(owner);
        event.SetItem(IdOf(node));
        return event;
    }

    TreeNode* Insert(TreeNode* parent, TreeNode* after, const wxString& text, int image, int selectedImage,
                     wxTreeItemData* data);
    TreeNode* Insert(TreeNode* parent, TreeNode* after, std::wstring&& text, int image, int selectedImage,
                     wxTreeItemData* data);
    void Remove(TreeNode* node);
    void ForgetPointersInto(const TreeNode* top);
    TreeList::NodeCell& CellForWrite(TreeNode* node, size_t slot);
    bool Expand(TreeNode* node);
    bool Collapse(TreeNode* node);
    // For a click on the button, a double click or the public method. A handler can veto the
    // change, so the node may end up as it was.
    void Toggle(TreeNode* node)
    {
        if (node->expanded)
            Collapse(node);
        else
            Expand(node);
        SettleLayout();
    }
    // The scroll range of a change the user made, set before the next paint: set inside the paint, the
    // scroll bar is drawn again in a frame of its own after the rows.
    void SettleLayout()
    {
        if (layoutStale)
            UpdateLayout();
    }
    void EnsureVisible(TreeNode* node);
    void ScrollToRow(size_t row, bool toTop);
    size_t TopRow() const;
    size_t RowsInView() const;

    TreeNode* SelectionForEvent() const;
    void SetSelected(TreeNode* node, bool on);
    void ClearSelection();
    bool Select(TreeNode* node, TreeNode* last, bool unselectOthers, bool scroll, int column);
    bool ToggleSelection(TreeNode* node, int column);

    void BeginEdit(TreeNode* node, int column);
    void FinishEdit(bool cancel);
    void HideEditor();

    // Takes a point in the control's coordinates, header included, not in those of the row area.
    TreeNode* HitTest(const wxPoint& point, int& flags, int& column) const;
    int TextWidth(const TreeNode* node, size_t slot, bool useBold) const;
    wxPoint RowsOrigin() const; // where the row area lies in the control
};

namespace
{

// The header: the generic header control reading its columns straight from the control's column list.
class HeaderWindow : public wxHeaderCtrl
{
public:
    HeaderWindow(wxWindow* parent, CTreeListCtrl::Impl* impl)
        : wxHeaderCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0), mImpl(impl)
    {
        // Both buttons share one handler, which tells them apart by event type; so do the running
        // and the finished resize below.
        Bind(wxEVT_HEADER_CLICK, &HeaderWindow::OnClick, this);
        Bind(wxEVT_HEADER_RIGHT_CLICK, &HeaderWindow::OnClick, this);
        Bind(wxEVT_HEADER_RESIZING, &HeaderWindow::OnResize, this);
        Bind(wxEVT_HEADER_END_RESIZE, &HeaderWindow::OnResize, this);
    }

    // Fills one scratch object at each call, so the returned reference describes this column only
    // until the next call. In return the header keeps no copy of the columns that could differ
    // from the list.
    const wxHeaderColumn& GetColumn(unsigned int idx) const override
    {
        const ColumnSpec& c = mImpl->columns.At(static_cast<int>(idx));
        mScratch.SetTitle(c.title);
        mScratch.SetWidth(c.width);
        mScratch.SetMinWidth(TreeList::TreeColumns::kMinWidth);
        const int align = AlignOf(c.alignment);
        mScratch.SetAlignment(align == 2 ? wxALIGN_RIGHT : align == 1 ? wxALIGN_CENTRE : wxALIGN_LEFT);
        // Hidden columns are reported with a flag and not left out, so a header index is always an
        // index into the column list too.
        mScratch.SetFlags(wxCOL_RESIZABLE | (c.shown ? 0 : wxCOL_HIDDEN));
        mScratch.SetBitmap(mImpl->HasImage(c.image) ? wxBitmapBundle(mImpl->images->GetBitmap(c.image))
                                                    : wxBitmapBundle());
        return mScratch;
    }

private:
    void OnClick(wxHeaderCtrlEvent& event)
    {
        const bool right = event.GetEventType() == wxEVT_HEADER_RIGHT_CLICK;
        // Header clicks go out as list-control column events, with the control as sender, so users
        // of the control need not know the header window.
        wxListEvent out(right ? wxEVT_LIST_COL_RIGHT_CLICK : wxEVT_LIST_COL_CLICK, mImpl->owner->GetId());
        out.SetEventObject(mImpl->owner);
        out.m_col = event.GetColumn();
        // The event wants a point in the control's coordinates; it is taken from where the pointer
        // is now.
        out.m_pointDrag = mImpl->owner->ScreenToClient(wxGetMousePosition());
        mImpl->Send(out);
    }

    void OnResize(wxHeaderCtrlEvent& event)
    {
        const int column = event.GetColumn();
        if (!mImpl->columns.IsValid(column))
            return;
        // Stored at each step of the drag, so the rows follow the divider while it moves. A width
        // below 8 is raised to 8.
        mImpl->columns.At(column).width = std::max(event.GetWidth(), TreeList::TreeColumns::kMinWidth);
        if (event.GetEventType() == wxEVT_HEADER_END_RESIZE)
            UpdateColumn(static_cast<unsigned int>(column));
        mImpl->Changed();
    }

    CTreeListCtrl::Impl* mImpl;
    // Mutable because GetColumn is const and still has to fill it.
    mutable wxHeaderColumnSimple mScratch{""};
};

// The row area: paints the rows in view and turns mouse and keys into the control's behaviour.
class RowsWindow : public wxScrolledCanvas
{
public:
    // wxWANTS_CHARS makes arrow keys and Enter arrive here; a dialog would otherwise use them for
    // moving between controls.
    RowsWindow(wxWindow* parent, CTreeListCtrl::Impl* impl)
        : wxScrolledCanvas(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                           wxWANTS_CHARS | wxHSCROLL | wxVSCROLL | wxBORDER_NONE),
          mImpl(impl)
    {
        // Needed by the buffered paint context in OnPaint: the background is painted there and not
        // erased by the system first, which would flicker.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &RowsWindow::OnPaint, this);
        for (const wxEventTypeTag<wxMouseEvent>& type :
             {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
              wxEVT_RIGHT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MOTION, wxEVT_ENTER_WINDOW,
              wxEVT_LEAVE_WINDOW})
            Bind(type, &RowsWindow::OnMouse, this);
        Bind(wxEVT_KEY_DOWN, &RowsWindow::OnKeyDown, this);
        Bind(wxEVT_KEY_UP, &RowsWindow::OnKeyUp, this);
        Bind(wxEVT_CONTEXT_MENU, &RowsWindow::OnContextMenu, this);
        Bind(wxEVT_SET_FOCUS, &RowsWindow::OnFocus, this);
        Bind(wxEVT_KILL_FOCUS, &RowsWindow::OnFocus, this);
        Bind(wxEVT_MOUSE_CAPTURE_LOST, &RowsWindow::OnCaptureLost, this);
    }

    void ScrollWindow(int dx, int dy, const wxRect* rect = nullptr) override
    {
        // The base moves the rows. The header is a separate window and has to be shifted by the
        // same amount sideways, or titles and cells would part; it stays put on vertical
        // scrolling.
        wxScrolledCanvas::ScrollWindow(dx, dy, rect);
        if (dx != 0 && mImpl->header)
            mImpl->header->ScrollWindow(dx, 0);
    }

    void OnInternalIdle() override
    {
        wxScrolledCanvas::OnInternalIdle();
        // Catches a stale layout when no paint comes, for example while the window is hidden.
        if (mImpl->layoutStale)
            mImpl->UpdateLayout();
    }

private:
    void OnPaint(wxPaintEvent&);
    // The heights of a line of text in the control's font and in its bold one, measured once a paint.
    struct TextHeights
    {
        int normal = 0;
        int bold = 0;
    };
    void PaintRow(wxDC& dc, TreeNode* node, int y, int rowWidth,
                  const std::vector<CTreeListCtrl::Impl::Span>& spans, const TextHeights& heights);
    void PaintLines(wxDC& dc, const TreeNode* node, int cellLeft, int y, int depth);
    void PaintReferenceMark(wxDC& dc, int x, int y, int imageHeight);
    void OnMouse(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    void OnFocus(wxFocusEvent& event)
    {
        // Selection colours and the focus rectangle depend on the focus, so gaining and losing it
        // both need a paint.
        mImpl->Repaint();
        event.Skip();
    }
    // A window that captures the mouse must handle the loss of capture in wxWidgets. The drag ends
    // without a target.
    void OnCaptureLost(wxMouseCaptureLostEvent&) { EndDrag(nullptr, wxDefaultPosition); }
    void StartDrag(const wxPoint& ownerPoint);
    void EndDrag(TreeNode* target, const wxPoint& ownerPoint);
    void MoveTo(TreeNode* node, const wxKeyEvent& key);
    template <class Event> bool ForwardToOwner(const Event& event);

    CTreeListCtrl::Impl* mImpl;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Impl

void CTreeListCtrl::Impl::Changed()
{
    // Set before Repaint, which returns early when a paint is already pending; that paint then
    // still finds the mark.
    layoutStale = true;
    Repaint();
}

void CTreeListCtrl::Impl::Repaint()
{
    // Many changes in a row ask the window system once.
    if (!main || repaintPending)
        return;
    repaintPending = true;
    main->Refresh(false);
}

// Has to run after each change of font, image list or spacing, because it also renews the bold
// font.
void CTreeListCtrl::Impl::UpdateRowHeight()
{
    if (!main)
        return;
    int imageHeight = 0;
    if (images && images->GetImageCount() > 0)
    {
        int w = 0;
        images->GetSize(0, w, imageHeight);
    }
    const int textHeight = main->GetCharHeight();
    // The taller of text and image, 4 pixels of air and the spacing: text 16, image 18 and spacing
    // 2 give 24.
    rowHeight = std::max(textHeight, imageHeight) + 4 + static_cast<int>(lineSpacing);
    boldFont = owner->GetFont().Bold();
    Changed();
}

void CTreeListCtrl::Impl::UpdateLayout()
{
    // Cleared before the scroll calls, so anything they set off finds no layout left to do.
    layoutStale = false;
    if (!main)
        return;
    const int count = static_cast<int>(rows.Count());
    const int width = std::max(columns.TotalWidth(), 1);
    // The vertical scroll unit is one row, so scroll positions are row indices and the view starts
    // at the top of a row. TopRow and ScrollToRow depend on it. Sideways the unit is 10 pixels.
    main->SetScrollRate(10, rowHeight);
    // At least one pixel each way, also for an empty tree. Ten rows of 20 give a height of 200.
    main->SetVirtualSize(width, std::max(count * rowHeight, 1));
}

void CTreeListCtrl::Impl::SyncHeader()
{
    if (!header)
        return;
    // A new count makes the header read its columns again; with the same count a repaint is
    // enough, since GetColumn reads the list afresh.
    if (header->GetColumnCount() != columns.Count())
        header->SetColumnCount(static_cast<unsigned int>(columns.Count()));
    else
        header->Refresh();
    Changed();
}

wxPoint CTreeListCtrl::Impl::RowsOrigin() const
{
    // The offset between the control's coordinates and the row area's, in practice the height of
    // the header.
    return main ? main->GetPosition() : wxPoint();
}

TreeNode* CTreeListCtrl::Impl::Insert(TreeNode* parent, TreeNode* after, const wxString& text, int image,
                                      int selectedImage, wxTreeItemData* data)
{
    // The length is passed along, so a text with a null character inside is kept whole.
    return Insert(parent, after, std::wstring(text.wc_str(), text.length()), image, selectedImage, data);
}

TreeNode* CTreeListCtrl::Impl::Insert(TreeNode* parent, TreeNode* after, std::wstring&& text, int image,
                                      int selectedImage, wxTreeItemData* data)
{
    // A null predecessor makes the node the first child.
    TreeNode* node = store.InsertAfter(parent, after);
    // Room for the main cell only: many rows have no other, and room for every column is made with the
    // first cell beyond it (CellForWrite).
    TreeList::NodeCell& cell = node->CellForWrite(MainSlot());
    cell.text = std::move(text);
    cell.image = image;
    node->stateImages[0] = selectedImage;
    // From here on the node owns the data, and the data learns the id of its node.
    if (data)
    {
        node->data = data;
        data->SetId(IdOf(node));
    }
    // Only after the node is linked into the tree, because the row list works from its place
    // there.
    rows.Inserted(node);
    Changed();
    return node;
}

// The returned reference points into the node's cells and holds only until they grow. Slots
// outlive removed columns, so a slot can lie beyond the column count: with 3 columns left and slot
// 7, room is made for 8 cells.
TreeList::NodeCell& CTreeListCtrl::Impl::CellForWrite(TreeNode* node, size_t slot)
{
    // Room for every column's cell at once: a list fills several of them in a row.
    if (slot >= node->cells.capacity())
        node->cells.reserve(std::max<size_t>(columns.Count(), slot + 1));
    return node->CellForWrite(slot);
}

// Must run while the nodes still exist and are linked, since the subtree test follows those links.
// The selection is not handled here; Remove takes care of it node by node.
void CTreeListCtrl::Impl::ForgetPointersInto(const TreeNode* top)
{
    auto forget = [top](TreeNode*& pointer)
    {
        if (pointer && TreeNodeStore::IsInSubtree(pointer, top))
            pointer = nullptr;
    };
    // The keyboard position moves to the parent of the removed branch and is not lost; for the
    // root that is null.
    if (current && TreeNodeStore::IsInSubtree(current, top))
        current = top->parent;
    forget(current);
    forget(anchor);
    forget(dragHighlight);
    forget(pressNode);
    forget(slowClickNode);
    forget(editResultNode);
    // The edit is dropped without an end event, as its node is about to go.
    if (editNode && TreeNodeStore::IsInSubtree(editNode, top))
        HideEditor();
}

// The order matters: kept pointers first, then the row list while the branch is still linked, then
// the nodes themselves.
void CTreeListCtrl::Impl::Remove(TreeNode* node)
{
    if (!node)
        return;
    ForgetPointersInto(node);
    rows.Removing(node);
    // Spares the callback any work in the common case of clearing a large tree with nothing
    // selected.
    const bool anySelected = !selected.empty();
    store.Remove(node,
                 [this, anySelected](TreeNode* gone)
                 {
                     if (anySelected && gone->selected)
                         selected.erase(gone);
                 });
    // The root itself was removed, so the row list must let go of it and start empty.
    if (!store.Root())
    {
        rows.SetRoot(nullptr, Has(wxTR_HIDE_ROOT));
        selected.clear();
    }
    Changed();
}

// True only if the node went from collapsed to expanded. A node without an expander is refused,
// which may run the asker.
bool CTreeListCtrl::Impl::Expand(TreeNode* node)
{
    if (!node || node->expanded || !HasExpander(node))
        return false;
    // The handler can add the children now. They arrive while the node still counts as collapsed,
    // and the call to rows.Expanded below then takes them in at once.
    wxTreeEvent expanding = TreeEvent(wxEVT_TREE_ITEM_EXPANDING, node);
    Send(expanding);
    if (!expanding.IsAllowed())
        return false;
    // Set before the row list is told, the reverse of the order in Collapse.
    node->expanded = true;
    rows.Expanded(node);
    Changed();
    wxTreeEvent expanded = TreeEvent(wxEVT_TREE_ITEM_EXPANDED, node);
    Send(expanded);
    return true;
}

bool CTreeListCtrl::Impl::Collapse(TreeNode* node)
{
    if (!node || !node->expanded)
        return false;
    wxTreeEvent collapsing = TreeEvent(wxEVT_TREE_ITEM_COLLAPSING, node);
    Send(collapsing);
    if (!collapsing.IsAllowed())
        return false;
    // An edit further down would lose its row, so it is cancelled. An edit on the node itself goes
    // on.
    if (editNode && editNode != node && TreeNodeStore::IsInSubtree(editNode, node))
        FinishEdit(true);
    // Told while the node is still marked expanded, so the row list can see which rows are about
    // to go.
    rows.Collapsing(node);
    node->expanded = false;
    // The keyboard position moves up to the collapsed node, as its own row is gone. Selected nodes
    // inside stay selected.
    if (current && current != node && TreeNodeStore::IsInSubtree(current, node))
        current = node;
    Changed();
    wxTreeEvent collapsed = TreeEvent(wxEVT_TREE_ITEM_COLLAPSED, node);
    Send(collapsed);
    return true;
}

size_t CTreeListCtrl::Impl::TopRow() const
{
    int x = 0, y = 0;
    // Given in scroll units, and one vertical unit is one row. Needs the row window to exist.
    main->GetViewStart(&x, &y);
    return static_cast<size_t>(std::max(y, 0));
}

size_t CTreeListCtrl::Impl::RowsInView() const
{
    const int height = main->GetClientSize().y;
    // Counts whole rows and at least one: a height of 110 with rows of 20 gives 5.
    return rowHeight > 0 ? static_cast<size_t>(std::max(height / rowHeight, 1)) : 1;
}

void CTreeListCtrl::Impl::ScrollToRow(size_t row, bool toTop)
{
    // Scrolling is limited to the known range, so rows just added could not be reached before the
    // range is brought up to date.
    if (layoutStale)
        UpdateLayout();
    // Either the row goes to the top, or the view moves only as far as the helper finds needed to
    // show it.
    const size_t top = toTop ? row : TreeList::TopRowToShow(row, TopRow(), RowsInView());
    if (top != TopRow())
    {
        // The -1 leaves the horizontal position alone.
        main->Scroll(-1, static_cast<int>(top));
        Repaint();
    }
}

void CTreeListCtrl::Impl::EnsureVisible(TreeNode* node)
{
    // Ancestors from the top down, so that each expansion can load the level below it.
    std::vector<TreeNode*> chain;
    for (TreeNode* up = node->parent; up; up = up->parent)
        chain.push_back(up);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        // Ancestors that show their children already are passed over, so no expansion events are
        // sent for them.
        if (!rows.ShowsChildren(*it))
            Expand(*it);
    }
    // If a handler vetoed one of the expansions, the node has no row and the view stays where it
    // is.
    const size_t row = rows.RowOf(node);
    if (row != TreeList::VisibleRows::npos)
        ScrollToRow(row, false);
}

// The one node that stands for the selection in an event: the current one if it is selected, else
// whichever the set yields first. With several selected that choice is arbitrary.
TreeNode* CTreeListCtrl::Impl::SelectionForEvent() const
{
    if (selected.empty())
        return nullptr;
    if (current && current->selected)
        return current;
    return *selected.begin();
}

// Keeps flag and set in step and does nothing if the state is right already. It neither repaints
// nor sends events; that is up to the caller.
void CTreeListCtrl::Impl::SetSelected(TreeNode* node, bool on)
{
    if (node->selected == on)
        return;
    node->selected = on;
    if (on)
        selected.insert(node);
    else
        selected.erase(node);
}

void CTreeListCtrl::Impl::ClearSelection()
{
    // The flags are cleared directly and not through SetSelected, which would erase from the set
    // while this loop runs over it.
    for (TreeNode* node : selected)
        node->selected = false;
    selected.clear();
    Repaint();
}

// Selects one node, or the rows from it to last when last is given. Returns false when a handler
// vetoed, and then the selection is as before. Column goes into the events only, -1 for keyboard
// and program calls.
bool CTreeListCtrl::Impl::Select(TreeNode* node, TreeNode* last, bool unselectOthers, bool scroll, int column)
{
    if (!node)
        return false;
    // Saves a running edit before the selection moves. Without an edit the call does nothing.
    if (editor && !endingEdit)
        FinishEdit(false);
    wxTreeEvent changing = TreeEvent(wxEVT_TREE_SEL_CHANGING, node);
    changing.SetOldItem(IdOf(SelectionForEvent()));
    changing.SetInt(column);
    Send(changing);
    if (!changing.IsAllowed())
        return false;
    // With single selection there is no range and nothing can be added, whatever the caller asked
    // for.
    if (!Multiple())
    {
        unselectOthers = true;
        last = nullptr;
    }
    // Read again after the event, because its handler may have changed the selection.
    TreeNode* old = SelectionForEvent();
    if (unselectOthers)
        ClearSelection();
    // A range needs both ends to be shown rows. If either lies in a collapsed branch, only the
    // node itself is selected.
    const size_t from = last ? rows.RowOf(node) : TreeList::VisibleRows::npos;
    const size_t to = last ? rows.RowOf(last) : TreeList::VisibleRows::npos;
    if (from != TreeList::VisibleRows::npos && to != TreeList::VisibleRows::npos)
    {
        // The ends can come in either order: row 4 with an anchor at row 7 selects rows 4 to 7.
        // The anchor is left alone in this branch.
        for (size_t row = std::min(from, to); row <= std::max(from, to); ++row)
            SetSelected(rows.At(row), true);
    }
    else
    {
        SetSelected(node, true);
        anchor = node;
    }
    // In a range the current row is the end that moved, so the next Shift arrow goes on from
    // there.
    current = node;
    Repaint();
    if (scroll)
        EnsureVisible(node);
    wxTreeEvent changed = TreeEvent(wxEVT_TREE_SEL_CHANGED, node);
    changed.SetOldItem(IdOf(old));
    changed.SetInt(column);
    Send(changed);
    return true;
}

// Flips one node and leaves the others as they are. The node becomes current row and anchor even
// when it was taken out of the selection.
bool CTreeListCtrl::Impl::ToggleSelection(TreeNode* node, int column)
{
    wxTreeEvent changing = TreeEvent(wxEVT_TREE_SEL_CHANGING, node);
    changing.SetOldItem(IdOf(SelectionForEvent()));
    changing.SetInt(column);
    Send(changing);
    if (!changing.IsAllowed())
        return false;
    TreeNode* old = SelectionForEvent();
    // Decided from the state after the handler ran, not from the one at the time of the call.
    SetSelected(node, !node->selected);
    current = node;
    anchor = node;
    Repaint();
    wxTreeEvent changed = TreeEvent(wxEVT_TREE_SEL_CHANGED, node);
    changed.SetOldItem(IdOf(old));
    changed.SetInt(column);
    Send(changed);
    return true;
}

// Measures outside painting, for hit tests and bounding rectangles. Bold is considered only when
// asked for, because only the main cell is drawn in bold.
int CTreeListCtrl::Impl::TextWidth(const TreeNode* node, size_t slot, bool useBold) const
{
    const wxString text = Text(node, slot);
    if (text.empty() || !main)
        return 0;
    wxClientDC dc(main);
    dc.SetFont(useBold && node->bold ? boldFont : owner->GetFont());
    return dc.GetTextExtent(text).x;
}

TreeNode* CTreeListCtrl::Impl::HitTest(const wxPoint& point, int& flags, int& column) const
{
    flags = 0;
    column = -1;
    if (!main)
        return nullptr;
    const wxPoint inRows = point - RowsOrigin();
    const wxSize client = main->GetClientSize();
    // A point can miss in two directions at once, so the flags add up. A point over the header has
    // a negative y here and counts as above.
    if (inRows.y < 0)
        flags |= wxTREE_HITTEST_ABOVE;
    if (inRows.y >= client.y)
        flags |= wxTREE_HITTEST_BELOW;
    if (inRows.x < 0)
        flags |= wxTREE_HITTEST_TOLEFT;
    if (inRows.x >= client.x)
        flags |= wxTREE_HITTEST_TORIGHT;
    if (flags)
        return nullptr;
    // From here on the point is in unscrolled coordinates, the ones used by rows and cells.
    const wxPoint logical = main->CalcUnscrolledPosition(inRows);
    auto& rowsRef = const_cast<TreeList::VisibleRows&>(rows);
    const size_t row = TreeList::RowAtY(logical.y, rowHeight, rowsRef.Count());
    if (row == TreeList::kNoRow)
    {
        flags = wxTREE_HITTEST_NOWHERE;
        return nullptr;
    }
    TreeNode* node = rowsRef.At(row);
    const RowMetrics m = Metrics();
    const std::vector<Span> spans = Spans(client.x);
    const Span* span = nullptr;
    for (const Span& s : spans)
    {
        // The right edge belongs to the next cell, so no point falls into two.
        if (logical.x >= s.left && logical.x < s.left + s.width)
            span = &s;
    }
    // Stays so for a point beyond the last column: the row is hit, to the right of everything,
    // with column -1.
    RowPart part = RowPart::Right;
    if (span)
    {
        column = columns.Count() == 0 ? -1 : span->column;
        const int x = logical.x - span->left;
        const bool isMain = columns.Count() == 0 || span->column == mainColumn;
        if (isMain)
        {
            // The place of the button counts as one only if a button is drawn there, by the same
            // test that PaintRow uses.
            const bool button = Has(wxTR_HAS_BUTTONS) && HasExpander(node);
            part = TreeList::HitTestMainCell(m, x, Depth(node), button, HasImage(MainImage(node)),
                                             TextWidth(node, span->slot, true));
        }
        else
        {
            const TreeList::NodeCell* cell = node->Cell(span->slot);
            const int image = cell ? cell->image : -1;
            part =
                TreeList::HitTestCell(m, x, span->width, HasImage(image), TextWidth(node, span->slot, false),
                                      AlignOf(columns.At(span->column).alignment));
        }
        // Without columns the single cell of a row is reported as column 0.
        if (columns.Count() == 0)
            column = 0;
    }
    switch (part)
    {
    case RowPart::Indent:
        flags = wxTREE_HITTEST_ONITEMINDENT;
        break;
    case RowPart::Button:
        flags = wxTREE_HITTEST_ONITEMBUTTON;
        break;
    case RowPart::Icon:
        flags = wxTREE_HITTEST_ONITEMICON;
        break;
    case RowPart::Label:
        flags = wxTREE_HITTEST_ONITEMLABEL;
        break;
    default:
        flags = wxTREE_HITTEST_ONITEMRIGHT;
        break;
    }
    // Tells a drop before a row from one after it. With rows of 20, y 67 lies in row 3, 7 pixels
    // down, which is the upper half.
    const int inRow = logical.y - static_cast<int>(row) * rowHeight;
    flags |= inRow < rowHeight / 2 ? wxTREE_HITTEST_ONITEMUPPERPART : wxTREE_HITTEST_ONITEMLOWERPART;
    return node;
}

void CTreeListCtrl::Impl::HideEditor()
{
    // Cleared before hiding, so the focus handler that hiding may set off sees that no edit is
    // running.
    editNode = nullptr;
    if (editor && editor->IsShown())
    {
        endingEdit = true;
        editor->Hide();
        endingEdit = false;
    }
}

void CTreeListCtrl::Impl::BeginEdit(TreeNode* node, int column)
{
    // Only one edit can run; the earlier one is saved and not dropped.
    if (editor && editNode)
        FinishEdit(false);
    if (column < 0)
        column = mainColumn;
    // A control without columns has no editable one, so nothing can be edited there.
    if (!columns.IsValid(column) || !columns.At(column).editable || !columns.At(column).shown)
        return;
    const size_t slot = SlotOf(column);
    // The handler can refuse the edit. It runs before anything is expanded, scrolled or shown.
    wxTreeEvent begin = TreeEvent(wxEVT_TREE_BEGIN_LABEL_EDIT, node);
    begin.SetLabel(Text(node, slot));
    begin.SetInt(column);
    Send(begin);
    if (!begin.IsAllowed())
        return;
    // Before the position is worked out, because this can expand ancestors and scroll.
    EnsureVisible(node);
    if (layoutStale)
        UpdateLayout();
    const size_t row = rows.RowOf(node);
    if (row == TreeList::VisibleRows::npos)
        return;
    int left = columns.Left(column);
    int width = columns.At(column).width;
    // In the main column the box covers the text only and leaves indent, button and image in view:
    // a width of 200 with the text starting at 50 leaves a box of 150.
    if (column == mainColumn)
    {
        const int textLeft = TreeList::TextLeft(Metrics(), Depth(node), HasImage(MainImage(node)));
        left += textLeft;
        width -= textLeft;
    }
    const wxPoint at = main->CalcScrolledPosition(wxPoint(left, static_cast<int>(row) * rowHeight));
    // Made at the first edit and kept for later ones, so the handlers are bound once. It is a
    // child of the row window, which destroys it.
    if (!editor)
    {
        editor =
            new wxTextCtrl(main, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER);
        editor->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { FinishEdit(false); });
        editor->Bind(wxEVT_KEY_DOWN,
                     [this](wxKeyEvent& key)
                     {
                         if (key.GetKeyCode() == WXK_ESCAPE)
                             FinishEdit(true);
                         else
                             key.Skip();
                     });
        editor->Bind(wxEVT_KILL_FOCUS,
                     [this](wxFocusEvent& focus)
                     {
                         focus.Skip();
                         // Put off until the current events are done. By then the edit may be over
                         // or the focus back in the box, so both are tested again before the text
                         // is saved.
                         if (!endingEdit && editNode)
                             owner->CallAfter(
                                 [this]
                                 {
                                     if (editNode && editor && !editor->HasFocus())
                                         FinishEdit(false);
                                 });
                     });
    }
    editNode = node;
    editColumn = column;
    // Asked for again, since the begin handler may have changed the text.
    editor->SetValue(Text(node, slot));
    const int height = std::max(rowHeight, editor->GetBestSize().y);
    // A box taller than the row is centred on it: height 24 on a row of 20 starts 2 pixels higher.
    // It is at least 40 wide, even in a narrow column.
    editor->SetSize(at.x, at.y - (height - rowHeight) / 2, std::max(width, 40), height);
    editor->Show();
    editor->SetFocus();
    editor->SelectAll();
}

// Ends the running edit, sends the end event for saving and cancelling alike, and writes the text
// only if it was neither cancelled nor vetoed. Called with no edit running it does nothing, so
// callers need not test first.
void CTreeListCtrl::Impl::FinishEdit(bool cancel)
{
    if (!editor || !editNode || endingEdit)
        return;
    // Text, node and column are taken before HideEditor, which clears the node.
    const wxString label = editor->GetValue();
    TreeNode* node = editNode;
    const int column = editColumn;
    HideEditor();
    // Kept in Impl and not only here, so that removing the node in the handler can clear it.
    editResultNode = node;
    wxTreeEvent end = TreeEvent(wxEVT_TREE_END_LABEL_EDIT, node);
    end.SetLabel(label);
    end.SetEditCanceled(cancel);
    end.SetInt(column);
    Send(end);
    // A handler may have removed the node meanwhile; then there is nothing to write.
    if (editResultNode && !cancel && end.IsAllowed())
    {
        // Stores what was typed in the box. The slot is looked up after the event, from the column
        // index noted above.
        CellForWrite(editResultNode, SlotOf(column)).text = label.ToStdWstring();
        Repaint();
    }
    editResultNode = nullptr;
    if (main)
        main->SetFocus();
}

// ---------------------------------------------------------------------------------------------------------
// RowsWindow

namespace
{

void RowsWindow::OnPaint(wxPaintEvent&)
{
    // Cleared first, so a change made while painting, for example by the asker, can request the
    // next paint.
    mImpl->repaintPending = false;
    // The range must be right before the scroll position is read below.
    if (mImpl->layoutStale)
        mImpl->UpdateLayout();
    wxAutoBufferedPaintDC dc(this);
    const wxColour background = GetBackgroundColour();
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    // Shifts the origin by the scroll position, so all drawing below uses unscrolled coordinates.
    DoPrepareDC(dc);
    const wxSize client = GetClientSize();
    const wxPoint topLeft = CalcUnscrolledPosition(wxPoint(0, 0));
    const int rowHeight = mImpl->rowHeight;
    const size_t count = mImpl->rows.Count();
    // Only the rows in view are drawn. Scrolled to y 40 with a height of 110 and rows of 20, first
    // is 2 and last is 150 / 20 + 1 = 8, which is itself excluded.
    const size_t first = static_cast<size_t>(std::max(topLeft.y, 0) / rowHeight);
    const size_t last = std::min(count, static_cast<size_t>((topLeft.y + client.y) / rowHeight + 1));
    const std::vector<CTreeListCtrl::Impl::Span> spans = mImpl->Spans(client.x);
    // Reaches at least to the right edge of the window, so a selected row is coloured all the way
    // across.
    const int rowWidth = std::max(mImpl->columns.TotalWidth(), topLeft.x + client.x);
    // Measuring text is costly on this toolkit: once here, not for every row.
    TextHeights heights;
    dc.SetFont(mImpl->boldFont.IsOk() ? mImpl->boldFont : GetFont());
    heights.bold = dc.GetCharHeight();
    dc.SetFont(GetFont());
    heights.normal = dc.GetCharHeight();
    for (size_t row = first; row < last; ++row)
        PaintRow(dc, mImpl->rows.At(row), static_cast<int>(row) * rowHeight, rowWidth, spans, heights);
}

// Paints from back to front: row background, drop frame, then the cells. Coordinates are
// unscrolled, as the context is already shifted. The normal font has to be set on entry and is set
// again on return.
void RowsWindow::PaintRow(wxDC& dc, TreeNode* node, int y, int rowWidth,
                          const std::vector<CTreeListCtrl::Impl::Span>& spans, const TextHeights& heights)
{
    const int rowHeight = mImpl->rowHeight;
    const wxRect rowRect(0, y, rowWidth, rowHeight);
    const bool focused = HasFocus();
    wxColour textColour = node->textColour.set ? Unpack(node->textColour)
                                               : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    // The selection replaces both the text and the background colour of the node.
    if (node->selected)
    {
        // The theme's, and visible without the focus too: dark themes' shadow nearly matches the list.
        const Theme::SelectionColours selection = Theme::Selection(focused, GetBackgroundColour());
        dc.SetBrush(wxBrush(selection.back));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(rowRect);
        textColour = selection.text;
    }
    else if (node->backColour.set)
    {
        dc.SetBrush(wxBrush(Unpack(node->backColour)));
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.DrawRectangle(rowRect);
    }
    if (node == mImpl->dragHighlight)
    {
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), 2));
        // The frame is 2 pixels wide, so it is drawn one pixel further in to stay within its row.
        dc.DrawRectangle(wxRect(rowRect).Deflate(1));
    }
    const RowMetrics m = mImpl->Metrics();
    wxImageList* images = mImpl->images;
    int imageHeight = 0;
    if (m.imageWidth > 0)
    {
        int w = 0;
        images->GetSize(0, w, imageHeight);
    }
    dc.SetTextForeground(textColour);
    for (const CTreeListCtrl::Impl::Span& span : spans)
    {
        const wxRect cellRect(span.left, y, span.width, rowHeight);
        // Lasts until the end of this turn of the loop and keeps a long text out of the next cell.
        wxDCClipper clip(dc, cellRect);
        const bool isMain = mImpl->columns.Count() == 0 || span.column == mImpl->mainColumn;
        const wxString text = mImpl->Text(node, span.slot);
        if (isMain)
        {
            const int depth = mImpl->Depth(node);
            // Lines come before the button, so the button lies on top of them.
            if (!mImpl->Has(wxTR_NO_LINES))
                PaintLines(dc, node, span.left, y, depth);
            if (mImpl->Has(wxTR_HAS_BUTTONS) && mImpl->HasExpander(node))
            {
                // A square with 2 pixels of margin in the tighter direction: indent 16 and height
                // 22 give 12, placed 2 pixels from the left of its indent step and 5 from the top.
                const int size = std::min(m.indent, rowHeight) - 4;
                const wxRect button(span.left + TreeList::ButtonLeft(m, depth) + (m.indent - size) / 2,
                                    y + (rowHeight - size) / 2, size, size);
                wxRendererNative::Get().DrawTreeItemButton(this, dc, button,
                                                           node->expanded ? int(wxCONTROL_EXPANDED) : 0);
            }
            const int image = mImpl->MainImage(node);
            const bool hasImage = mImpl->HasImage(image);
            if (hasImage)
            {
                const int x = span.left + TreeList::ImageLeft(m, depth);
                const int iy = y + (rowHeight - imageHeight) / 2;
                images->Draw(image, dc, x, iy, wxIMAGELIST_DRAW_TRANSPARENT);
                // The mark lies on the image. For a node without one it is drawn where the image
                // would be, sized by the row.
                if (node->reference && mImpl->drawReferences)
                    PaintReferenceMark(dc, x, iy, imageHeight);
            }
            else if (node->reference && mImpl->drawReferences)
                PaintReferenceMark(dc, span.left + TreeList::ImageLeft(m, depth), y + 2, rowHeight - 4);
            dc.SetFont(node->bold ? mImpl->boldFont : GetFont());
            const int textX = span.left + TreeList::TextLeft(m, depth, hasImage);
            dc.DrawText(text, textX, y + (rowHeight - (node->bold ? heights.bold : heights.normal)) / 2);
            // Other cells of the row are measured and drawn in the normal font, so a bold main
            // cell must not leave its own behind.
            dc.SetFont(GetFont());
            if (node == mImpl->current && focused)
                wxRendererNative::Get().DrawFocusRect(this, dc, rowRect, 0);
            continue;
        }
        const TreeList::NodeCell* cell = node->Cell(span.slot);
        const int image = cell ? cell->image : -1;
        const bool hasImage = mImpl->HasImage(image);
        const int textWidth = text.empty() ? 0 : dc.GetTextExtent(text).x;
        // The gap is added only if both image and text are there. An image of 16 with a gap of 4
        // takes 20 before a text and 16 alone.
        const int imageRoom = hasImage ? m.imageWidth + (textWidth > 0 ? m.imageGap : 0) : 0;
        const int align = AlignOf(mImpl->columns.At(span.column).alignment);
        // Image and text are aligned together as one block.
        const int left = span.left + TreeList::CellContentLeft(m, span.width, imageRoom + textWidth, align);
        if (hasImage)
            images->Draw(image, dc, left, y + (rowHeight - imageHeight) / 2, wxIMAGELIST_DRAW_TRANSPARENT);
        if (!text.empty())
            dc.DrawText(text, left + imageRoom, y + (rowHeight - heights.normal) / 2);
    }
}

// Draws the dotted lines in the indent of one row. Each row draws only its own piece, and the
// pieces join up from row to row because full lines run from top to bottom edge.
void RowsWindow::PaintLines(wxDC& dc, const TreeNode* node, int cellLeft, int y, int depth)
{
    const RowMetrics m = mImpl->Metrics();
    const int rowHeight = mImpl->rowHeight;
    const int middle = y + rowHeight / 2;
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT), 1, wxPENSTYLE_DOT));
    // The middle of the indent step of a level, where the button is centred too, so lines and
    // buttons meet.
    auto slotCentre = [&](int level) { return cellLeft + TreeList::ButtonLeft(m, level) + m.indent / 2; };
    const TreeNode* root = mImpl->Root();
    const bool hiddenRoot = mImpl->rows.HidesRoot();
    if (node == root)
        return;
    // The node's own elbow: down from its parent's line, across to its image.
    const int x = slotCentre(depth);
    const bool topLevel = node->parent == root && hiddenRoot;
    // The line starts half way down for the first top-level node under a hidden root, as there is
    // nothing above it to join. It runs on to the bottom edge only if a sibling follows.
    dc.DrawLine(x, (topLevel && !node->prev) ? middle : y, x, node->next ? y + rowHeight : middle);
    dc.DrawLine(x, middle, cellLeft + TreeList::ImageLeft(m, depth), middle);
    // Lines of the ancestors that have siblings below.
    int level = depth - 1;
    for (const TreeNode* up = node->parent; up && level >= 0; up = up->parent, --level)
    {
        if (up == root)
            break;
        // An ancestor with a later sibling needs its line carried through this row. Level goes
        // down by one with each parent, so at depth 3 the parent is drawn at step 2 and its parent
        // at step 1.
        if (up->next)
            dc.DrawLine(slotCentre(level), y, slotCentre(level), y + rowHeight);
    }
}

void RowsWindow::PaintReferenceMark(wxDC& dc, int x, int y, int imageHeight)
{
    // A small bent arrow in a white box over the image's lower left corner.
    const int size = 8;
    // An image of height 16 puts the box 8 pixels down; one lower than the box leaves it at the
    // image's top.
    const int top = y + std::max(imageHeight - size, 0);
    dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT)));
    dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW)));
    dc.DrawRectangle(x, top, size, size);
    // The shaft goes up and then to the right, and the last two strokes make the arrowhead.
    dc.DrawLine(x + 2, top + size - 2, x + 2, top + 3);
    dc.DrawLine(x + 2, top + 3, x + size - 2, top + 3);
    dc.DrawLine(x + size - 4, top + 1, x + size - 2, top + 3);
    dc.DrawLine(x + size - 4, top + 5, x + size - 2, top + 3);
}

template <class Event> bool RowsWindow::ForwardToOwner(const Event& event)
{
    // The control's own handlers (a derived class's event table) see the event first, in the
    // control's coordinates; they consume it unless they skip it.
    Event copy(event);
    // Source and id are set to the control, so entries in its event table that name its id match.
    copy.SetEventObject(mImpl->owner);
    copy.SetId(mImpl->owner->GetId());
    // Only mouse events carry a position here that has to be moved; key events are passed on as
    // they are.
    if constexpr (std::is_same_v<Event, wxMouseEvent>)
        copy.SetPosition(event.GetPosition() + mImpl->RowsOrigin());
    return mImpl->owner->GetEventHandler()->ProcessEvent(copy);
}

void RowsWindow::StartDrag(const wxPoint& ownerPoint)
{
    wxTreeEvent begin = mImpl->TreeEvent(mImpl->pressRight ? wxEVT_TREE_BEGIN_RDRAG : wxEVT_TREE_BEGIN_DRAG,
                                         mImpl->pressNode);
    begin.SetPoint(ownerPoint);
    // Dragging starts only when a handler allows it.
    begin.Veto();
    mImpl->Send(begin);
    if (!begin.IsAllowed())
    {
        // Forgetting the press keeps further movement from asking again until the next one.
        mImpl->pressNode = nullptr;
        return;
    }
    mImpl->dragging = true;
    // The press has turned into a drag, so its release must not change the selection or start an
    // edit.
    mImpl->selectOnRelease = false;
    mImpl->toggleOnRelease = false;
    mImpl->slowClickNode = nullptr;
    // With the mouse captured, a release outside the window still arrives and ends the drag.
    if (!HasCapture())
        CaptureMouse();
}

void RowsWindow::EndDrag(TreeNode* target, const wxPoint& ownerPoint)
{
    // The end can be reported by a release or by loss of capture; only the first one counts.
    if (!mImpl->dragging)
        return;
    // The state is cleared before the capture is given up and before the handler runs, so neither
    // can end the same drag twice.
    mImpl->dragging = false;
    mImpl->pressNode = nullptr;
    if (HasCapture())
        ReleaseMouse();
    // A null target, for a release away from any row, gives an event with an invalid item.
    wxTreeEvent end = mImpl->TreeEvent(wxEVT_TREE_END_DRAG, target);
    end.SetPoint(ownerPoint);
    mImpl->Send(end);
}

void RowsWindow::OnMouse(wxMouseEvent& event)
{
    const wxEventType type = event.GetEventType();
    // A handler that takes the event replaces all the built-in behaviour below, selection and
    // dragging included.
    if (ForwardToOwner(event))
        return;
    const wxPoint ownerPoint = event.GetPosition() + mImpl->RowsOrigin();
    int flags = 0, column = -1;
    TreeNode* node = mImpl->HitTest(ownerPoint, flags, column);
    const bool onButton = (flags & wxTREE_HITTEST_ONITEMBUTTON) != 0;

    if (type == wxEVT_MOTION)
    {
        if (mImpl->pressNode && !mImpl->dragging && (event.LeftIsDown() || event.RightIsDown()))
        {
            const wxPoint moved = event.GetPosition() - mImpl->pressPoint;
            // The pointer must go further than the threshold in one direction: with 4, a move of 4
            // does nothing and one of 5 starts the drag. The event then names the point of the
            // press, where the drag really began.
            if (std::abs(moved.x) > DragThreshold(wxSYS_DRAG_X) ||
                std::abs(moved.y) > DragThreshold(wxSYS_DRAG_Y))
                StartDrag(mImpl->pressPoint + mImpl->RowsOrigin());
        }
        event.Skip();
        return;
    }
    if (type == wxEVT_ENTER_WINDOW || type == wxEVT_LEAVE_WINDOW)
    {
        event.Skip();
        return;
    }
    if (type == wxEVT_LEFT_UP || type == wxEVT_RIGHT_UP)
    {
        // A release that ends a drag does nothing else.
        if (mImpl->dragging)
        {
            EndDrag(node, ownerPoint);
            return;
        }
        // Press and release must be on the same row; sliding off before the release leaves the
        // selection alone.
        if (type == wxEVT_LEFT_UP && mImpl->selectOnRelease && node && node == mImpl->pressNode)
            mImpl->Select(node, nullptr, true, false, column);
        if (type == wxEVT_LEFT_UP && mImpl->toggleOnRelease && node && node == mImpl->pressNode)
            mImpl->ToggleSelection(node, column);
        mImpl->toggleOnRelease = false;
        // Waits half a second before editing, so that a double click can still come and be taken
        // as one.
        if (type == wxEVT_LEFT_UP && mImpl->slowClickNode && node == mImpl->slowClickNode)
            mImpl->slowClickTimer.StartOnce(500);
        else
            mImpl->slowClickNode = nullptr;
        mImpl->selectOnRelease = false;
        mImpl->pressNode = nullptr;
        event.Skip();
        return;
    }

    // A press: focus, end an edit, then act on the node under the pointer.
    SetFocus();
    // Any press in the rows saves the running edit, also one on empty space.
    if (mImpl->editNode)
        mImpl->FinishEdit(false);
    // This press may be the second half of a double click, so a waiting edit must not open.
    mImpl->slowClickTimer.Stop();
    if (!node)
    {
        mImpl->pressNode = nullptr;
        event.Skip();
        return;
    }
    if (type == wxEVT_LEFT_DOWN)
    {
        mImpl->slowClickNode = nullptr;
        // The button opens or closes the node and leaves selection and current row unchanged.
        if (onButton)
        {
            mImpl->Toggle(node);
            return;
        }
        mImpl->pressNode = node;
        mImpl->pressPoint = event.GetPosition();
        mImpl->pressRight = false;
        mImpl->pressColumn = column;
        mImpl->selectOnRelease = false;
        // Has to be read before Select below, which makes the node the only selection in any case.
        const bool wasOnlySelection = node->selected && mImpl->selected.size() == 1;
        mImpl->toggleOnRelease = false;
        // Ctrl on a selected row may begin a copy drag of the selection with it: it leaves the selection
        // at the release instead.
        if (mImpl->Multiple() && event.ControlDown() && node->selected)
            mImpl->toggleOnRelease = true;
        else if (mImpl->Multiple() && event.ControlDown())
            mImpl->ToggleSelection(node, column);
        else if (mImpl->Multiple() && event.ShiftDown())
            mImpl->Select(node, mImpl->anchor ? mImpl->anchor : node, true, false, column);
        else if (mImpl->Multiple() && node->selected && mImpl->selected.size() > 1)
            mImpl->selectOnRelease = true; // the press may start dragging the whole selection
        else
        {
            mImpl->Select(node, nullptr, true, false, column);
            // Only a click on the label of a row that was selected alone before leads to an edit;
            // the click that selects it does not.
            if (wasOnlySelection && mImpl->Has(wxTR_EDIT_LABELS) && (flags & wxTREE_HITTEST_ONITEMLABEL))
            {
                mImpl->slowClickNode = node;
                mImpl->slowClickColumn = column;
            }
        }
        return;
    }
    if (type == wxEVT_LEFT_DCLICK)
    {
        mImpl->slowClickNode = nullptr;
        // The second press of a fast pair arrives as a double click and not as a press, so it must
        // toggle too, or quick clicks on a button would count only half.
        if (onButton)
        {
            mImpl->Toggle(node);
            return;
        }
        wxTreeEvent activated = mImpl->TreeEvent(wxEVT_TREE_ITEM_ACTIVATED, node);
        activated.SetPoint(ownerPoint);
        activated.SetInt(column);
        // Opening or closing is the default action, used when no handler takes the activation.
        if (!mImpl->Send(activated))
            mImpl->Toggle(node);
        return;
    }
    if (type == wxEVT_RIGHT_DOWN)
    {
        mImpl->pressNode = node;
        mImpl->pressPoint = event.GetPosition();
        mImpl->pressRight = true;
        // A right press inside the selection keeps all of it, so a menu can act on several rows;
        // one outside moves the selection first.
        if (!node->selected)
            mImpl->Select(node, nullptr, true, false, column);
        wxTreeEvent rightClick = mImpl->TreeEvent(wxEVT_TREE_ITEM_RIGHT_CLICK, node);
        rightClick.SetPoint(ownerPoint);
        rightClick.SetInt(column);
        mImpl->Send(rightClick);
        // Unhandled, the press goes on to become the context-menu event.
        event.Skip();
        return;
    }
    // Middle button and right double click end here with no action of their own.
    event.Skip();
}

void RowsWindow::OnContextMenu(wxContextMenuEvent& event)
{
    TreeNode* node = nullptr;
    wxPoint ownerPoint;
    // The default position means that the menu was asked for by keyboard. It then belongs to the
    // current row, with the point at the left edge of its label, half way down.
    if (event.GetPosition() == wxDefaultPosition)
    {
        node = mImpl->current;
        wxRect rect;
        if (node && mImpl->owner->GetBoundingRect(IdOf(node), rect, true))
            ownerPoint = rect.GetPosition() + wxPoint(0, rect.height / 2);
    }
    else
    {
        // Context-menu events give screen coordinates, unlike mouse events.
        ownerPoint = mImpl->owner->ScreenToClient(event.GetPosition());
        int flags = 0, column = -1;
        node = mImpl->HitTest(ownerPoint, flags, column);
    }
    if (!node)
    {
        event.Skip();
        return;
    }
    wxTreeEvent menu = mImpl->TreeEvent(wxEVT_TREE_ITEM_MENU, node);
    menu.SetPoint(ownerPoint);
    if (!mImpl->Send(menu))
        event.Skip();
}

// Where the navigation keys end up. Shift selects from the anchor to the node, Ctrl moves the
// current row alone, and no modifier selects just the node.
void RowsWindow::MoveTo(TreeNode* node, const wxKeyEvent& key)
{
    if (!node)
        return;
    if (mImpl->Multiple() && key.ShiftDown())
        mImpl->Select(node, mImpl->anchor ? mImpl->anchor : node, true, false, -1);
    else if (mImpl->Multiple() && key.ControlDown())
    {
        mImpl->current = node;
        mImpl->Repaint();
    }
    else
        mImpl->Select(node, nullptr, true, false, -1);
    // Select was told not to scroll, so the view follows here, for Ctrl moves as well.
    mImpl->EnsureVisible(node);
}

void RowsWindow::OnKeyDown(wxKeyEvent& event)
{
    // The control's key handlers come first, then the tree key event, and only an untaken key
    // moves the current row.
    if (ForwardToOwner(event))
        return;
    wxTreeEvent treeKey = mImpl->TreeEvent(wxEVT_TREE_KEY_DOWN, mImpl->current);
    treeKey.SetKeyEvent(event);
    if (mImpl->Send(treeKey))
        return;
    TreeList::VisibleRows& rows = mImpl->rows;
    const size_t count = rows.Count();
    if (count == 0)
    {
        event.Skip();
        return;
    }
    TreeNode* current = mImpl->current;
    // Stays at npos also when the current node lies in a collapsed branch; the moves below then
    // begin at the first row.
    size_t row = current ? rows.RowOf(current) : TreeList::VisibleRows::npos;
    // One less than the rows in view, so a row of the old page stays in sight; at least 1. Ten
    // rows in view move by 9.
    const size_t page = std::max<size_t>(mImpl->RowsInView(), 2) - 1;
    switch (event.GetKeyCode())
    {
    case WXK_UP:
        MoveTo(row == TreeList::VisibleRows::npos ? rows.At(0) : rows.At(row > 0 ? row - 1 : 0), event);
        return;
    case WXK_DOWN:
        MoveTo(row == TreeList::VisibleRows::npos ? rows.At(0) : rows.At(std::min(row + 1, count - 1)),
               event);
        return;
    case WXK_HOME:
        MoveTo(rows.At(0), event);
        return;
    case WXK_END:
        MoveTo(rows.At(count - 1), event);
        return;
    case WXK_PAGEUP:
        // From row 3 with a page of 9 this goes to row 0; testing first keeps the unsigned
        // difference from wrapping around.
        MoveTo(rows.At(row == TreeList::VisibleRows::npos || row < page ? 0 : row - page), event);
        return;
    case WXK_PAGEDOWN:
        // From row 95 of 100 with a page of 9 this stops at row 99.
        MoveTo(rows.At(row == TreeList::VisibleRows::npos ? 0 : std::min(row + page, count - 1)), event);
        return;
    case WXK_LEFT:
        if (!current)
            return;
        // The first press closes an open node and the next one goes to its parent. A hidden root
        // is not shown, so top-level nodes stay put.
        if (current->expanded && mImpl->HasExpander(current))
        {
            mImpl->Collapse(current);
            mImpl->SettleLayout();
        }
        else if (current->parent && rows.IsShown(current->parent))
            MoveTo(current->parent, event);
        return;
    case WXK_RIGHT:
        if (!current)
            return;
        // The first press opens the node and the next one enters it.
        if (!current->expanded && mImpl->HasExpander(current))
        {
            mImpl->Expand(current);
            mImpl->SettleLayout();
        }
        else if (current->expanded && current->firstChild)
            MoveTo(current->firstChild, event);
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (current)
        {
            // Enter only reports the activation; unlike a double click it does not toggle when
            // nobody takes it.
            wxTreeEvent activated = mImpl->TreeEvent(wxEVT_TREE_ITEM_ACTIVATED, current);
            mImpl->Send(activated);
        }
        return;
    case WXK_F2:
        if (current && mImpl->Has(wxTR_EDIT_LABELS))
            mImpl->BeginEdit(current, mImpl->mainColumn);
        return;
    case WXK_SPACE:
        if (current)
        {
            if (mImpl->Multiple() && event.ControlDown())
                mImpl->ToggleSelection(current, -1);
            else
                mImpl->Select(current, nullptr, true, false, -1);
        }
        return;
    default:
        // Keys without a meaning here go on to the toolkit.
        event.Skip();
    }
}

void RowsWindow::OnKeyUp(wxKeyEvent& event)
{
    if (!ForwardToOwner(event))
        event.Skip();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// CTreeListCtrl

CTreeListCtrl::CTreeListCtrl() : mImpl(std::make_unique<Impl>(this)) {}

// Creates the windows at once; the default constructor leaves that to a later Create.
CTreeListCtrl::CTreeListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                             long style, const wxValidator& validator, const wxString& name)
    : mImpl(std::make_unique<Impl>(this))
{
    Create(parent, id, pos, size, style, validator, name);
}

bool CTreeListCtrl::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           long style, const wxValidator& validator, const wxString& name)
{
    // A caller that names no border style gets the theme's.
    if (!(style & wxBORDER_MASK))
        style |= wxBORDER_THEME;
    if (!wxControl::Create(parent, id, pos, size, style, validator, name))
        return false;
    mImpl->rows.SetRoot(nullptr, HasFlag(wxTR_HIDE_ROOT));
    mImpl->header = new HeaderWindow(this, mImpl.get());
    mImpl->main = new RowsWindow(this, mImpl.get());
    mImpl->main->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    // The timer reports to the row window, which is why its handler is bound there.
    mImpl->slowClickTimer.SetOwner(mImpl->main);
    mImpl->main->Bind(wxEVT_TIMER,
                      [this](wxTimerEvent&)
                      {
                          // Null if the node was removed while the timer ran. The edit also needs
                          // the node to be selected still.
                          TreeNode* node = mImpl->slowClickNode;
                          mImpl->slowClickNode = nullptr;
                          if (node && node->selected)
                              mImpl->BeginEdit(node, mImpl->slowClickColumn);
                      });
    // Only after the row window exists, because the text height is measured with it.
    mImpl->UpdateRowHeight();
    Bind(wxEVT_SIZE, &CTreeListCtrl::OnSize, this);
    SetInitialSize(size);
    return true;
}

CTreeListCtrl::~CTreeListCtrl()
{
    mImpl->slowClickTimer.Stop();
    // Rows go before the windows that show them; the children are destroyed by the base afterwards.
    mImpl->HideEditor();
    // Emptied before the nodes it points to are destroyed.
    mImpl->selected.clear();
    mImpl->store.Remove(mImpl->store.Root());
    mImpl->rows.SetRoot(nullptr, false);
    // The child windows point to Impl, which is destroyed with this object's members before the
    // base destructor runs, so they have to go here.
    DestroyChildren();
    mImpl->header = nullptr;
    mImpl->main = nullptr;
    mImpl->editor = nullptr;
}

void CTreeListCtrl::OnSize(wxSizeEvent& event)
{
    if (!mImpl->header || !mImpl->main)
        return;
    const wxSize client = GetClientSize();
    // The header takes the height it wants and the rows get the rest, never less than 0.
    const int headerHeight = mImpl->header->GetBestSize().y;
    mImpl->header->SetSize(0, 0, client.x, headerHeight);
    mImpl->main->SetSize(0, headerHeight, client.x, std::max(client.y - headerHeight, 0));
    mImpl->Changed();
    event.Skip();
}

wxSize CTreeListCtrl::DoGetBestSize() const
{
    const int headerHeight = mImpl->header ? mImpl->header->GetBestSize().y : 0;
    // Room for ten rows under the header and a width of at least 150.
    return wxSize(std::max(mImpl->columns.TotalWidth(), 150), headerHeight + 10 * mImpl->rowHeight);
}

// --- columns ---

int CTreeListCtrl::AddColumn(const wxString& text, const wxString& internalName, int width, int flag,
                             int image, bool shown, bool edit)
{
    return InsertColumn(GetColumnCount(), text, internalName, width, flag, image, shown, edit);
}

int CTreeListCtrl::InsertColumn(int before, const wxString& text, const wxString& internalName, int width,
                                int flag, int image, bool shown, bool edit)
{
    ColumnSpec spec;
    spec.title = text.ToStdWstring();
    spec.internalName = internalName.ToStdWstring();
    spec.width = width;
    spec.alignment = flag;
    spec.image = image;
    spec.shown = shown;
    spec.editable = edit;
    // Read before the insertion. Normally a column put at or before the main one shifts it: main
    // column 1 and an insertion at 0 make it 2.
    const bool wasEmpty = mImpl->columns.Count() == 0;
    const int at = mImpl->columns.Insert(before, spec);
    // The first column takes the cells that rows got while there was none (slot 0).
    if (!wasEmpty && at <= mImpl->mainColumn)
        ++mImpl->mainColumn;
    mImpl->SyncHeader();
    return at;
}

void CTreeListCtrl::RemoveColumn(int column)
{
    wxCHECK_RET(mImpl->columns.IsValid(column), "no such column");
    if (mImpl->editNode && mImpl->editColumn == column)
        mImpl->FinishEdit(true);
    // The nodes keep the cells of the removed slot. They are no longer reached, as the slot is not
    // given out again.
    mImpl->columns.Remove(column);
    if (column < mImpl->mainColumn)
        --mImpl->mainColumn;
    // True when the main column was the last one and has been removed. If it was removed from
    // further left, the column that moved into its place becomes the main one.
    if (!mImpl->columns.IsValid(mImpl->mainColumn))
        mImpl->mainColumn = 0;
    mImpl->SyncHeader();
}

int CTreeListCtrl::GetColumnCount() const
{
    return static_cast<int>(mImpl->columns.Count());
}

CTreeListColumnInfo CTreeListCtrl::GetColumn(int column) const
{
    // A copy, so later changes to the column do not show in it and changes to it have no effect on
    // the control.
    CTreeListColumnInfo info;
    wxCHECK_MSG(mImpl->columns.IsValid(column), info, "no such column");
    const ColumnSpec& c = mImpl->columns.At(column);
    info.mText = c.title;
    info.mInternalName = c.internalName;
    info.mWidth = c.width;
    info.mAlignment = c.alignment;
    info.mImage = c.image;
    info.mShown = c.shown;
    info.mHidable = c.hidable;
    info.mEditable = c.editable;
    return info;
}

int CTreeListCtrl::ColByIname(const wxString& internalName) const
{
    return mImpl->columns.ByInternalName(internalName.ToStdWstring());
}

int CTreeListCtrl::ColByIname(const wchar_t* internalName) const
{
    // A string view must not be made from a null pointer, so null is searched for as an empty
    // name.
    return mImpl->columns.ByInternalName(internalName ? std::wstring_view(internalName)
                                                      : std::wstring_view());
}

// Expects a parameter called column in the method around it. An invalid one reports and returns
// the fallback.
#define KV_COLUMN_GET(expr, fallback)                                                                        \
    wxCHECK_MSG(mImpl->columns.IsValid(column), fallback, "no such column");                                 \
    return mImpl->columns.At(column).expr
// The statement is put behind the column and a dot, so image = image assigns the method's argument
// to the column's field. It expands to several statements and therefore cannot be the unbraced
// body of an if.
#define KV_COLUMN_SET(statement)                                                                             \
    wxCHECK_RET(mImpl->columns.IsValid(column), "no such column");                                           \
    mImpl->columns.At(column).statement;                                                                     \
    mImpl->SyncHeader()

wxString CTreeListCtrl::GetColumnText(int column) const
{
    wxCHECK_MSG(mImpl->columns.IsValid(column), wxString(), "no such column");
    return wxString(mImpl->columns.At(column).title);
}
void CTreeListCtrl::SetColumnText(int column, const wxString& text)
{
    KV_COLUMN_SET(title = text.ToStdWstring());
}
int CTreeListCtrl::GetColumnWidth(int column) const
{
    KV_COLUMN_GET(width, 0);
}
void CTreeListCtrl::SetColumnWidth(int column, int width)
{
    // The program may go down to 0, below the minimum that dragging in the header keeps to.
    KV_COLUMN_SET(width = std::max(width, 0));
}
int CTreeListCtrl::GetColumnAlignment(int column) const
{
    KV_COLUMN_GET(alignment, 0);
}
void CTreeListCtrl::SetColumnAlignment(int column, int flag)
{
    KV_COLUMN_SET(alignment = flag);
}
int CTreeListCtrl::GetColumnImage(int column) const
{
    KV_COLUMN_GET(image, -1);
}
void CTreeListCtrl::SetColumnImage(int column, int image)
{
    KV_COLUMN_SET(image = image);
}
bool CTreeListCtrl::IsColumnShown(int column) const
{
    KV_COLUMN_GET(shown, false);
}
void CTreeListCtrl::SetColumnShown(int column, bool shown)
{
    // The edit box would otherwise float over a column that is gone.
    if (!shown && mImpl->editNode && mImpl->editColumn == column)
        mImpl->FinishEdit(true);
    KV_COLUMN_SET(shown = shown);
}
void CTreeListCtrl::SetColumnTextMaker(int column, CellTextMaker maker)
{
    wxCHECK_RET(mImpl->columns.IsValid(column), "no such column");
    // Stored by slot, so the maker stays with its column when others are inserted or removed.
    const size_t slot = mImpl->SlotOf(column);
    // Slots skipped on the way get empty functions, which Text passes over.
    if (slot >= mImpl->textMakers.size())
        mImpl->textMakers.resize(slot + 1);
    mImpl->textMakers[slot] = std::move(maker);
    mImpl->Repaint();
}
bool CTreeListCtrl::IsColumnHidable(int column) const
{
    KV_COLUMN_GET(hidable, false);
}
void CTreeListCtrl::SetColumnHidable(int column, bool hidable)
{
    KV_COLUMN_SET(hidable = hidable);
}
bool CTreeListCtrl::IsColumnEditable(int column) const
{
    KV_COLUMN_GET(editable, false);
}
void CTreeListCtrl::SetColumnEditable(int column, bool edit)
{
    KV_COLUMN_SET(editable = edit);
}

#undef KV_COLUMN_GET
#undef KV_COLUMN_SET

void CTreeListCtrl::RedistributeColumns()
{
    if (!mImpl->main)
        return;
    // Uses the visible width of the rows, without a vertical scroll bar if there is one.
    mImpl->columns.Redistribute(mImpl->main->GetClientSize().x);
    mImpl->SyncHeader();
}

int CTreeListCtrl::GetMainColumn() const
{
    return mImpl->mainColumn;
}

void CTreeListCtrl::SetMainColumn(int column)
{
    wxCHECK_RET(mImpl->columns.IsValid(column), "no such column");
    // No cell moves: only the drawing of indent, buttons and state images changes place.
    mImpl->mainColumn = column;
    mImpl->Changed();
}

// --- images ---

void CTreeListCtrl::SetImageList(wxImageList* images)
{
    // An owned list is deleted only if a different one replaces it; setting the same list again
    // must not destroy it.
    if (mImpl->ownsImages && mImpl->images != images)
        delete mImpl->images;
    mImpl->images = images;
    mImpl->ownsImages = false;
    mImpl->UpdateRowHeight();
}

void CTreeListCtrl::AssignImageList(wxImageList* images)
{
    SetImageList(images);
    // After SetImageList, which resets the ownership mark. Null means there is nothing to own.
    mImpl->ownsImages = images != nullptr;
}

wxImageList* CTreeListCtrl::GetImageList() const
{
    return mImpl->images;
}

// --- building ---

wxTreeItemId CTreeListCtrl::AddRoot(const wxString& text, int image, int selectedImage, wxTreeItemData* data)
{
    // A tree has one root. A second call reports and returns the root that exists.
    wxCHECK_MSG(!mImpl->store.Root(), IdOf(mImpl->store.Root()), "the tree has a root already");
    TreeNode* root = mImpl->store.CreateRoot();
    TreeList::NodeCell& cell = root->CellForWrite(mImpl->MainSlot());
    cell.text = text.ToStdWstring();
    cell.image = image;
    root->stateImages[0] = selectedImage;
    if (data)
    {
        root->data = data;
        data->SetId(IdOf(root));
    }
    // Tells the row list once the root is complete; Impl::Insert serves only nodes that have a
    // parent.
    mImpl->rows.SetRoot(root, HasFlag(wxTR_HIDE_ROOT));
    mImpl->Changed();
    return IdOf(root);
}

wxTreeItemId CTreeListCtrl::GetRootItem() const
{
    return IdOf(mImpl->store.Root());
}

wxTreeItemId CTreeListCtrl::AppendItem(const wxTreeItemId& parent, const wxString& text, int image,
                                       int selectedImage, wxTreeItemData* data)
{
    wxCHECK_MSG(parent.IsOk(), wxTreeItemId(), "invalid parent");
    TreeNode* p = NodeOf(parent);
    // For a parent without children the last child is null, which inserts the node as the first.
    return IdOf(mImpl->Insert(p, p->lastChild, text, image, selectedImage, data));
}

wxTreeItemId CTreeListCtrl::AppendItemTakingText(const wxTreeItemId& parent, std::wstring&& text, int image)
{
    wxCHECK_MSG(parent.IsOk(), wxTreeItemId(), "invalid parent");
    TreeNode* p = NodeOf(parent);
    // The text is moved into the cell without a copy, which pays off when filling large lists.
    return IdOf(mImpl->Insert(p, p->lastChild, std::move(text), image, -1, nullptr));
}

wxTreeItemId CTreeListCtrl::PrependItem(const wxTreeItemId& parent, const wxString& text, int image,
                                        int selectedImage, wxTreeItemData* data)
{
    wxCHECK_MSG(parent.IsOk(), wxTreeItemId(), "invalid parent");
    return IdOf(mImpl->Insert(NodeOf(parent), nullptr, text, image, selectedImage, data));
}

wxTreeItemId CTreeListCtrl::InsertItem(const wxTreeItemId& parent, const wxTreeItemId& previous,
                                       const wxString& text, int image, int selectedImage,
                                       wxTreeItemData* data)
{
    wxCHECK_MSG(parent.IsOk(), wxTreeItemId(), "invalid parent");
    TreeNode* after = NodeOf(previous);
    // An invalid previous item is allowed and puts the node first.
    wxCHECK_MSG(!after || after->parent == NodeOf(parent), wxTreeItemId(),
                "previous is not a child of parent");
    return IdOf(mImpl->Insert(NodeOf(parent), after, text, image, selectedImage, data));
}

wxTreeItemId CTreeListCtrl::InsertItem(const wxTreeItemId& parent, size_t before, const wxString& text,
                                       int image, int selectedImage, wxTreeItemData* data)
{
    wxCHECK_MSG(parent.IsOk(), wxTreeItemId(), "invalid parent");
    TreeNode* p = NodeOf(parent);
    TreeNode* after = nullptr;
    if (before >= p->childCount)
        after = p->lastChild;
    else
    {
        // Walks to the child that has this index and inserts after the one before it: index 2 of 5
        // goes after the second child. The walk takes longer the higher the index; an index past
        // the end skips it.
        TreeNode* at = p->firstChild;
        for (size_t i = 0; i < before; ++i)
            at = at->next;
        after = at->prev;
    }
    return IdOf(mImpl->Insert(p, after, text, image, selectedImage, data));
}

void CTreeListCtrl::Delete(const wxTreeItemId& item)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    mImpl->Remove(NodeOf(item));
}

void CTreeListCtrl::DeleteChildren(const wxTreeItemId& item)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    TreeNode* node = NodeOf(item);
    // Each removal makes the next child the first, so the loop ends when none is left. The node
    // itself stays, with its expanded state.
    while (node->firstChild)
        mImpl->Remove(node->firstChild);
}

void CTreeListCtrl::DeleteRoot()
{
    if (mImpl->store.Root())
        mImpl->Remove(mImpl->store.Root());
}

// --- walking ---

wxTreeItemId CTreeListCtrl::GetItemParent(const wxTreeItemId& item) const
{
    wxCHECK_MSG(item.IsOk(), wxTreeItemId(), "invalid node");
    return IdOf(NodeOf(item)->parent);
}

wxTreeItemId CTreeListCtrl::GetFirstChild(const wxTreeItemId& item, wxTreeItemIdValue& cookie) const
{
    wxCHECK_MSG(item.IsOk(), wxTreeItemId(), "invalid node");
    // The cookie is the child itself. GetNextChild goes on from it and uses the parent only for
    // its check, so the child last returned must not be deleted in the middle of a walk.
    cookie = NodeOf(item)->firstChild;
    return IdOf(static_cast<TreeNode*>(cookie));
}

wxTreeItemId CTreeListCtrl::GetNextChild(const wxTreeItemId& item, wxTreeItemIdValue& cookie) const
{
    wxCHECK_MSG(item.IsOk(), wxTreeItemId(), "invalid node");
    auto* at = static_cast<TreeNode*>(cookie);
    // At the end the cookie becomes null, and further calls keep returning an invalid id.
    cookie = at ? at->next : nullptr;
    return IdOf(static_cast<TreeNode*>(cookie));
}

wxTreeItemId CTreeListCtrl::GetPrevChild(const wxTreeItemId& item, wxTreeItemIdValue& cookie) const
{
    wxCHECK_MSG(item.IsOk(), wxTreeItemId(), "invalid node");
    auto* at = static_cast<TreeNode*>(cookie);
    cookie = at ? at->prev : nullptr;
    return IdOf(static_cast<TreeNode*>(cookie));
}

wxTreeItemId CTreeListCtrl::GetLastChild(const wxTreeItemId& item, wxTreeItemIdValue& cookie) const
{
    wxCHECK_MSG(item.IsOk(), wxTreeItemId(), "invalid node");
    cookie = NodeOf(item)->lastChild;
    return IdOf(static_cast<TreeNode*>(cookie));
}

wxTreeItemId CTreeListCtrl::GetLastChild(const wxTreeItemId& item) const
{
    wxTreeItemIdValue cookie;
    return GetLastChild(item, cookie);
}

wxTreeItemId CTreeListCtrl::GetNextSibling(const wxTreeItemId& item) const
{
    wxCHECK_MSG(item.IsOk(), wxTreeItemId(), "invalid node");
    return IdOf(NodeOf(item)->next);
}

wxTreeItemId CTreeListCtrl::GetPrevSibling(const wxTreeItemId& item) const
{
    wxCHECK_MSG(item.IsOk(), wxTreeItemId(), "invalid node");
    return IdOf(NodeOf(item)->prev);
}

wxTreeItemId CTreeListCtrl::GetNext(const wxTreeItemId& item) const
{
    wxCHECK_MSG(item.IsOk(), wxTreeItemId(), "invalid node");
    return IdOf(TreeNodeStore::Next(NodeOf(item)));
}

wxTreeItemId CTreeListCtrl::GetFirstVisibleItem() const
{
    return IdOf(mImpl->rows.At(mImpl->main ? mImpl->TopRow() : 0));
}

wxTreeItemId CTreeListCtrl::GetNextVisible(const wxTreeItemId& item) const
{
    wxCHECK_MSG(item.IsOk(), wxTreeItemId(), "invalid node");
    // Visible means here that the node has a row, scrolled into view or not; IsVisible asks about
    // the window.
    const size_t row = mImpl->rows.RowOf(NodeOf(item));
    return row == TreeList::VisibleRows::npos ? wxTreeItemId() : IdOf(mImpl->rows.At(row + 1));
}

wxTreeItemId CTreeListCtrl::GetPrevVisible(const wxTreeItemId& item) const
{
    wxCHECK_MSG(item.IsOk(), wxTreeItemId(), "invalid node");
    const size_t row = mImpl->rows.RowOf(NodeOf(item));
    return row == TreeList::VisibleRows::npos || row == 0 ? wxTreeItemId() : IdOf(mImpl->rows.At(row - 1));
}

size_t CTreeListCtrl::GetChildrenCount(const wxTreeItemId& item, bool recursively) const
{
    wxCHECK_MSG(item.IsOk(), 0, "invalid node");
    const TreeNode* node = NodeOf(item);
    return recursively ? node->descendantCount : node->childCount;
}

size_t CTreeListCtrl::GetCount() const
{
    return mImpl->store.Count();
}

int CTreeListCtrl::GetItemLevel(const wxTreeItemId& item) const
{
    wxCHECK_MSG(item.IsOk(), 0, "invalid node");
    return static_cast<int>(TreeNodeStore::Level(NodeOf(item)));
}

bool CTreeListCtrl::ItemHasChildren(const wxTreeItemId& item) const
{
    wxCHECK_MSG(item.IsOk(), false, "invalid node");
    // Answers whether an expander would be shown, so it can run the asker and can be true before
    // any child exists.
    return mImpl->HasExpander(NodeOf(item));
}

void CTreeListCtrl::SetItemHasChildren(const wxTreeItemId& item, bool has)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    TreeNode* node = NodeOf(item);
    node->hasChildrenMark = has;
    // An explicit answer settles the question, so the asker is not called for this node.
    node->hasChildrenUnknown = false;
    mImpl->Repaint();
}

void CTreeListCtrl::SetItemHasChildrenUnknown(const wxTreeItemId& item)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    NodeOf(item)->hasChildrenUnknown = true;
    mImpl->Repaint();
}

void CTreeListCtrl::SetHasChildrenAsker(std::function<bool(const wxTreeItemId&)> asker)
{
    mImpl->hasChildrenAsker = std::move(asker);
}

// --- expansion ---

bool CTreeListCtrl::IsExpanded(const wxTreeItemId& item) const
{
    wxCHECK_MSG(item.IsOk(), false, "invalid node");
    return NodeOf(item)->expanded;
}

void CTreeListCtrl::Expand(const wxTreeItemId& item)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    mImpl->Expand(NodeOf(item));
}

void CTreeListCtrl::Collapse(const wxTreeItemId& item)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    mImpl->Collapse(NodeOf(item));
}

void CTreeListCtrl::Toggle(const wxTreeItemId& item)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    mImpl->Toggle(NodeOf(item));
}

void CTreeListCtrl::ExpandAll(const wxTreeItemId& item)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    // Depth first, so that each expansion can load the children that the walk then enters.
    TreeNode* top = NodeOf(item);
    for (TreeNode* node = top; node; node = TreeNodeStore::NextWithin(node, top))
        mImpl->Expand(node);
}

void CTreeListCtrl::EnsureVisible(const wxTreeItemId& item)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    mImpl->EnsureVisible(NodeOf(item));
}

void CTreeListCtrl::ScrollTo(const wxTreeItemId& item)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    // Unlike EnsureVisible this expands nothing: a node in a collapsed branch has no row and the
    // view stays.
    const size_t row = mImpl->rows.RowOf(NodeOf(item));
    if (row != TreeList::VisibleRows::npos)
        mImpl->ScrollToRow(row, true);
}

bool CTreeListCtrl::IsVisible(const wxTreeItemId& item) const
{
    wxCHECK_MSG(item.IsOk(), false, "invalid node");
    const size_t row = mImpl->rows.RowOf(NodeOf(item));
    if (row == TreeList::VisibleRows::npos || !mImpl->main)
        return false;
    const size_t top = mImpl->TopRow();
    // Only whole rows count: with row 5 on top and 10 in view, rows 5 to 14 are visible and a row
    // cut off below is not.
    return row >= top && row < top + mImpl->RowsInView();
}

// --- cells ---

wxString CTreeListCtrl::GetItemText(const wxTreeItemId& item) const
{
    return GetItemText(item, mImpl->mainColumn);
}

wxString CTreeListCtrl::GetItemText(const wxTreeItemId& item, int column) const
{
    wxCHECK_MSG(item.IsOk(), wxString(), "invalid node");
    // A control without columns still has one cell per row, reached as column 0.
    if (!mImpl->columns.IsValid(column) && !(column == 0 && mImpl->columns.Count() == 0))
        return wxString();
    return mImpl->Text(NodeOf(item), mImpl->SlotOf(column));
}

void CTreeListCtrl::SetItemText(const wxTreeItemId& item, const wxString& text)
{
    SetItemText(item, mImpl->mainColumn, text);
}

void CTreeListCtrl::SetItemText(const wxTreeItemId& item, int column, const wxString& text)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    wxCHECK_RET(mImpl->columns.IsValid(column) || (column == 0 && mImpl->columns.Count() == 0),
                "no such column");
    // A text that is there already asks for no repaint (lists refresh every column of a row at once).
    std::wstring& cell = mImpl->CellForWrite(NodeOf(item), mImpl->SlotOf(column)).text;
    // Compared and assigned from the string's own buffer, without a temporary copy. A repaint is
    // enough, as the text does not affect the scroll range.
    if (cell.compare(0, std::wstring::npos, text.wc_str(), text.length()) == 0)
        return;
    cell.assign(text.wc_str(), text.length());
    mImpl->Repaint();
}

void CTreeListCtrl::SetItemTextView(const wxTreeItemId& item, int column, std::wstring_view text)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    wxCHECK_RET(mImpl->columns.IsValid(column) || (column == 0 && mImpl->columns.Count() == 0),
                "no such column");
    std::wstring& cell = mImpl->CellForWrite(NodeOf(item), mImpl->SlotOf(column)).text;
    // The same for a text that is not in a toolkit string, so no conversion is needed.
    if (cell == text)
        return;
    cell.assign(text);
    mImpl->Repaint();
}

int CTreeListCtrl::GetItemImage(const wxTreeItemId& item, wxTreeItemIcon which) const
{
    return GetItemImage(item, mImpl->mainColumn, which);
}

int CTreeListCtrl::GetItemImage(const wxTreeItemId& item, int column, wxTreeItemIcon which) const
{
    wxCHECK_MSG(item.IsOk(), -1, "invalid node");
    const TreeNode* node = NodeOf(item);
    // State images exist once per node and show in the main column, so for other columns the
    // answer is -1. The kinds start at 1 after the normal one, hence the index less one.
    if (which != wxTreeItemIcon_Normal)
        return column == mImpl->mainColumn && which < wxTreeItemIcon_Max ? node->stateImages[which - 1] : -1;
    const TreeList::NodeCell* cell = node->Cell(mImpl->SlotOf(column));
    return cell ? cell->image : -1;
}

void CTreeListCtrl::SetItemImage(const wxTreeItemId& item, int image, wxTreeItemIcon which)
{
    SetItemImage(item, mImpl->mainColumn, image, which);
}

void CTreeListCtrl::SetItemImage(const wxTreeItemId& item, int column, int image, wxTreeItemIcon which)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    TreeNode* node = NodeOf(item);
    if (which != wxTreeItemIcon_Normal)
    {
        wxCHECK_RET(column == mImpl->mainColumn && which < wxTreeItemIcon_Max,
                    "state images are the main column's");
        node->stateImages[which - 1] = image;
    }
    else
        mImpl->CellForWrite(node, mImpl->SlotOf(column)).image = image;
    mImpl->Repaint();
}

wxTreeItemData* CTreeListCtrl::GetItemData(const wxTreeItemId& item) const
{
    wxCHECK_MSG(item.IsOk(), nullptr, "invalid node");
    return static_cast<wxTreeItemData*>(NodeOf(item)->data);
}

void CTreeListCtrl::SetItemData(const wxTreeItemId& item, wxTreeItemData* data)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    // The data must know its new node, as after an insertion.
    if (data)
        data->SetId(item);
    mImpl->store.SetData(NodeOf(item), data);
}

bool CTreeListCtrl::GetItemBold(const wxTreeItemId& item) const
{
    wxCHECK_MSG(item.IsOk(), false, "invalid node");
    return NodeOf(item)->bold;
}

void CTreeListCtrl::SetItemBold(const wxTreeItemId& item, bool bold)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    NodeOf(item)->bold = bold;
    mImpl->Repaint();
}

wxColour CTreeListCtrl::GetItemTextColour(const wxTreeItemId& item) const
{
    wxCHECK_MSG(item.IsOk(), wxColour(), "invalid node");
    return Unpack(NodeOf(item)->textColour);
}

void CTreeListCtrl::SetItemTextColour(const wxTreeItemId& item, const wxColour& colour)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    // An invalid colour takes the node back to the default one.
    NodeOf(item)->textColour = Pack(colour);
    mImpl->Repaint();
}

wxColour CTreeListCtrl::GetItemBackgroundColour(const wxTreeItemId& item) const
{
    wxCHECK_MSG(item.IsOk(), wxColour(), "invalid node");
    return Unpack(NodeOf(item)->backColour);
}

void CTreeListCtrl::SetItemBackgroundColour(const wxTreeItemId& item, const wxColour& colour)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    NodeOf(item)->backColour = Pack(colour);
    mImpl->Repaint();
}

bool CTreeListCtrl::GetItemReference(const wxTreeItemId& item) const
{
    wxCHECK_MSG(item.IsOk(), false, "invalid node");
    return NodeOf(item)->reference;
}

void CTreeListCtrl::SetItemReference(const wxTreeItemId& item, bool reference)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    NodeOf(item)->reference = reference;
    mImpl->Repaint();
}

void CTreeListCtrl::ShouldDrawReferenceIcons(bool draw)
{
    mImpl->drawReferences = draw;
    mImpl->Repaint();
}

bool CTreeListCtrl::DrawsReferenceIcons() const
{
    return mImpl->drawReferences;
}

unsigned int CTreeListCtrl::GetLineSpacing() const
{
    return mImpl->lineSpacing;
}

void CTreeListCtrl::SetLineSpacing(unsigned int spacing)
{
    mImpl->lineSpacing = spacing;
    mImpl->UpdateRowHeight();
}

unsigned int CTreeListCtrl::GetIndent() const
{
    return mImpl->indent;
}

void CTreeListCtrl::SetIndent(unsigned int indent)
{
    mImpl->indent = indent;
    // The indent changes where the main cell's content lies but not the row height, so measuring
    // again is not needed.
    mImpl->Changed();
}

int CTreeListCtrl::GetRowHeight() const
{
    return mImpl->rowHeight;
}

// --- selection ---

bool CTreeListCtrl::SelectItem(const wxTreeItemId& item, const wxTreeItemId& last, bool unselectOthers,
                               bool scrollIntoView)
{
    wxCHECK_MSG(item.IsOk(), false, "invalid node");
    // An invalid last item becomes null and selects the one node.
    return mImpl->Select(NodeOf(item), NodeOf(last), unselectOthers, scrollIntoView, -1);
}

void CTreeListCtrl::UnselectAll()
{
    // Sends no selection events, unlike SelectItem; so does UnselectItem below.
    mImpl->ClearSelection();
}

void CTreeListCtrl::UnselectItem(const wxTreeItemId& item)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    mImpl->SetSelected(NodeOf(item), false);
    mImpl->Repaint();
}

bool CTreeListCtrl::IsSelected(const wxTreeItemId& item) const
{
    wxCHECK_MSG(item.IsOk(), false, "invalid node");
    return NodeOf(item)->selected;
}

wxTreeItemId CTreeListCtrl::GetSelection() const
{
    // With several selected and the current row not among them, the first in tree order is
    // returned, so that the answer does not depend on the order of the set.
    if (mImpl->selected.size() <= 1 || (mImpl->current && mImpl->current->selected))
        return IdOf(mImpl->SelectionForEvent());
    wxArrayTreeItemIds all;
    GetSelections(all);
    return all.empty() ? wxTreeItemId() : all[0];
}

size_t CTreeListCtrl::GetSelections(wxArrayTreeItemIds& selections) const
{
    selections.clear();
    const size_t count = mImpl->selected.size();
    // A single selection, the usual case, needs no walk through the tree.
    if (count == 1)
        selections.push_back(IdOf(*mImpl->selected.begin()));
    else if (count > 1)
    {
        // Depth-first order; the walk stops at the last selected node.
        for (TreeNode* node = mImpl->store.Root(); node && selections.size() < count;
             node = TreeNodeStore::Next(node))
        {
            if (node->selected)
                selections.push_back(IdOf(node));
        }
    }
    return selections.size();
}

wxTreeItemId CTreeListCtrl::GetCurrentItem() const
{
    return IdOf(mImpl->current);
}

// --- editing ---

void CTreeListCtrl::EditLabel(const wxTreeItemId& item, int column)
{
    wxCHECK_RET(item.IsOk(), "invalid node");
    mImpl->BeginEdit(NodeOf(item), column);
}

void CTreeListCtrl::EndEditLabel(const wxTreeItemId& item, bool discardChanges)
{
    // An invalid item stands for whatever edit is running; a valid one ends the edit only if it is
    // the node being edited.
    if (mImpl->editNode && (!item.IsOk() || NodeOf(item) == mImpl->editNode))
        mImpl->FinishEdit(discardChanges);
}

wxTextCtrl* CTreeListCtrl::GetEditControl() const
{
    // The hidden control that is kept between edits is not given out.
    return mImpl->editNode ? mImpl->editor : nullptr;
}

// --- hit testing ---

wxTreeItemId CTreeListCtrl::HitTest(const wxPoint& point) const
{
    int flags = 0, column = -1;
    return IdOf(mImpl->HitTest(point, flags, column));
}

wxTreeItemId CTreeListCtrl::HitTest(const wxPoint& point, int& flags) const
{
    int column = -1;
    return IdOf(mImpl->HitTest(point, flags, column));
}

wxTreeItemId CTreeListCtrl::HitTest(const wxPoint& point, int& flags, int& column) const
{
    return IdOf(mImpl->HitTest(point, flags, column));
}

bool CTreeListCtrl::GetBoundingRect(const wxTreeItemId& item, wxRect& rect, bool textOnly) const
{
    wxCHECK_MSG(item.IsOk(), false, "invalid node");
    if (!mImpl->main)
        return false;
    TreeNode* node = NodeOf(item);
    const size_t row = mImpl->rows.RowOf(node);
    if (row == TreeList::VisibleRows::npos)
        return false;
    // The scroll position is used below and must match the present rows.
    if (mImpl->layoutStale)
        mImpl->UpdateLayout();
    const int y = static_cast<int>(row) * mImpl->rowHeight;
    wxRect logical(0, y, std::max(mImpl->columns.TotalWidth(), mImpl->main->GetClientSize().x),
                   mImpl->rowHeight);
    if (textOnly)
    {
        // The text begins after the indent, the button and an image if the node shows one, just as
        // in PaintRow.
        const int left =
            mImpl->columns.Left(mImpl->mainColumn) +
            TreeList::TextLeft(mImpl->Metrics(), mImpl->Depth(node), mImpl->HasImage(mImpl->MainImage(node)));
        logical =
            wxRect(left, y, std::max(mImpl->TextWidth(node, mImpl->MainSlot(), true), 1), mImpl->rowHeight);
    }
    // From unscrolled to window coordinates and then to the control's, so the result fits HitTest.
    // It can lie outside the window if the row is scrolled away.
    rect = wxRect(mImpl->main->CalcScrolledPosition(logical.GetPosition()) + mImpl->RowsOrigin(),
                  logical.GetSize());
    return true;
}

// --- drag ---

void CTreeListCtrl::SetDragItem(const wxTreeItemId& item)
{
    // An invalid item removes the frame.
    mImpl->dragHighlight = NodeOf(item);
    mImpl->Repaint();
}

wxTreeItemId CTreeListCtrl::GetDragItem() const
{
    return IdOf(mImpl->dragHighlight);
}

// --- windows ---

wxWindow* CTreeListCtrl::GetHeaderWindow() const
{
    return mImpl->header;
}

wxWindow* CTreeListCtrl::GetMainWindow() const
{
    return mImpl->main;
}

void CTreeListCtrl::SetWindowStyleFlag(long style)
{
    wxControl::SetWindowStyleFlag(style);
    mImpl->rows.SetHideRoot((style & wxTR_HIDE_ROOT) != 0);
    // Leaving multiple selection keeps one node, the one that events would have named. No
    // selection events are sent.
    if (!(style & wxTR_MULTIPLE) && mImpl->selected.size() > 1)
    {
        TreeNode* keep = mImpl->SelectionForEvent();
        mImpl->ClearSelection();
        if (keep)
            mImpl->SetSelected(keep, true);
    }
    mImpl->Changed();
}

bool CTreeListCtrl::SetFont(const wxFont& font)
{
    if (!wxControl::SetFont(font))
        return false;
    // The child windows keep fonts of their own, and the row window's is the one measured in
    // UpdateRowHeight, so it is set before.
    if (mImpl->main)
        mImpl->main->SetFont(font);
    if (mImpl->header)
        mImpl->header->SetFont(font);
    mImpl->UpdateRowHeight();
    return true;
}

bool CTreeListCtrl::SetBackgroundColour(const wxColour& colour)
{
    if (!wxControl::SetBackgroundColour(colour))
        return false;
    if (mImpl->main)
        mImpl->main->SetBackgroundColour(colour);
    mImpl->Repaint();
    return true;
}

void CTreeListCtrl::SetFocus()
{
    // The row window handles the keys, so the focus belongs there and not on the frame around it.
    if (mImpl->main)
        mImpl->main->SetFocus();
    else
        wxControl::SetFocus();
}

void CTreeListCtrl::Refresh(bool eraseBackground, const wxRect* rect)
{
    wxControl::Refresh(eraseBackground, rect);
    // The rectangle is in the control's coordinates, so the row window is refreshed as a whole.
    if (mImpl && mImpl->main)
        mImpl->main->Refresh(eraseBackground);
}

} // namespace Korvel
