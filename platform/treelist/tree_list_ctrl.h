// CTreeListCtrl: the tree-list control that every item list derives from: a tree of nodes shown in rows
// under a header of columns. Its members and events are those item lists call on a tree-list kit, so a
// list reads as a tree control does: wxTreeItemId nodes, wxTreeEvent selection, expansion, label-edit and
// drag events, wxListEvent header clicks.
//
// What it guarantees beyond a plain tree control:
// - Events are sent synchronously, in order, from the control itself (its id, the control as object),
//   inside the call or the input that caused them. SelectItem sends SEL_CHANGING (which a handler may
//   veto) and SEL_CHANGED for programmatic selection too, also when the node is selected already.
//   The event's integer is the column clicked, -1 when the change did not come from a click.
// - A node marked with SetItemHasChildren shows an expander before its children exist; expanding it sends
//   ITEM_EXPANDING first, in which a handler may add the children (lazy loading) or veto.
// - Text, background and image of every column per node; bold; colours never set are reported as not Ok.
// - The row owns its item data and deletes it with the row.
// - Coordinates (HitTest, GetBoundingRect, event points, forwarded mouse events) are the control's own
//   client coordinates, header included.
// - Key and mouse events of the row area are handed to the control's own handlers first (so a derived
//   class's event table sees them); the default handling runs only when those skip them.
// Costs: inserting, removing, selecting and scrolling to a node do not grow with the number of rows; a
// batch of inserts before a row in view is laid out once (see visible_rows.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <wx/control.h>
#include <wx/treebase.h>

class wxImageList;
class wxTextCtrl;

namespace Korvel
{

// A column as the control reports it.
class CTreeListColumnInfo
{
public:
    wxString GetText() const { return mText; }
    wxString GetInternalName() const { return mInternalName; }
    int GetWidth() const { return mWidth; }
    int GetAlignment() const { return mAlignment; }
    int GetImage() const { return mImage; }
    bool IsShown() const { return mShown; }
    bool IsHidable() const { return mHidable; }
    bool IsEditable() const { return mEditable; }

private:
    friend class CTreeListCtrl;
    wxString mText;
    wxString mInternalName;
    int mWidth = 0;
    int mAlignment = 0;
    int mImage = -1;
    bool mShown = true;
    bool mHidable = true;
    bool mEditable = false;
};

class CTreeListCtrl : public wxControl
{
public:
    static constexpr int kDefaultColumnWidth = 100;

    CTreeListCtrl();
    CTreeListCtrl(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE,
                  const wxValidator& validator = wxDefaultValidator, const wxString& name = "CTreeListCtrl");
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTR_DEFAULT_STYLE,
                const wxValidator& validator = wxDefaultValidator, const wxString& name = "CTreeListCtrl");
    ~CTreeListCtrl() override;

    // Columns. `flag` is the toolkit's alignment (wxALIGN_LEFT, wxALIGN_RIGHT, wxALIGN_CENTRE).
    int AddColumn(const wxString& text, const wxString& internalName, int width = kDefaultColumnWidth,
                  int flag = wxALIGN_LEFT, int image = -1, bool shown = true, bool edit = false);
    int InsertColumn(int before, const wxString& text, const wxString& internalName,
                     int width = kDefaultColumnWidth, int flag = wxALIGN_LEFT, int image = -1,
                     bool shown = true, bool edit = false);
    void RemoveColumn(int column);
    int GetColumnCount() const;
    CTreeListColumnInfo GetColumn(int column) const;
    int ColByIname(const wxString& internalName) const; // -1 when no column has that name
    // The same without making a string: a list asks it for several columns of every row it fills.
    int ColByIname(const wchar_t* internalName) const;
    wxString GetColumnText(int column) const;
    void SetColumnText(int column, const wxString& text);
    int GetColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);
    int GetColumnAlignment(int column) const;
    void SetColumnAlignment(int column, int flag);
    int GetColumnImage(int column) const;
    void SetColumnImage(int column, int image);
    bool IsColumnShown(int column) const;
    void SetColumnShown(int column, bool shown = true);
    // A column whose cells may be made when they are read: a cell of it without a text of its own shows
    // what the maker gives for its node wherever a text is read (drawn, measured, edited, GetItemText), so
    // that a list of thousands of rows formats only the rows that are seen. A text set on the cell wins;
    // setting it empty gives the cell back to the maker. An empty function ends it.
    using CellTextMaker = std::function<wxString(const wxTreeItemId&)>;
    void SetColumnTextMaker(int column, CellTextMaker maker);
    bool IsColumnHidable(int column) const;
    void SetColumnHidable(int column, bool hidable = true);
    bool IsColumnEditable(int column) const;
    void SetColumnEditable(int column, bool edit = true);
    // Fits the shown columns to the width of the row area, keeping their proportions.
    void RedistributeColumns();
    // The column that holds the tree (expanders, indentation); 0 unless set.
    int GetMainColumn() const;
    void SetMainColumn(int column);

    // Images: the control either shares the list (SetImageList) or owns it (AssignImageList).
    void SetImageList(wxImageList* images);
    void AssignImageList(wxImageList* images);
    wxImageList* GetImageList() const;

    // Building the tree. Images of -1 mean none; `data` is owned by the row from then on.
    wxTreeItemId AddRoot(const wxString& text, int image = -1, int selectedImage = -1,
                         wxTreeItemData* data = nullptr);
    wxTreeItemId GetRootItem() const;
    wxTreeItemId AppendItem(const wxTreeItemId& parent, const wxString& text, int image = -1,
                            int selectedImage = -1, wxTreeItemData* data = nullptr);
    // AppendItem with the main column's text taken over instead of copied, for a list that fills thousands
    // of rows from records it drops afterwards.
    wxTreeItemId AppendItemTakingText(const wxTreeItemId& parent, std::wstring&& text, int image = -1);
    wxTreeItemId PrependItem(const wxTreeItemId& parent, const wxString& text, int image = -1,
                             int selectedImage = -1, wxTreeItemData* data = nullptr);
    // Right after `previous`, a child of `parent` (an invalid `previous` inserts first).
    wxTreeItemId InsertItem(const wxTreeItemId& parent, const wxTreeItemId& previous, const wxString& text,
                            int image = -1, int selectedImage = -1, wxTreeItemData* data = nullptr);
    wxTreeItemId InsertItem(const wxTreeItemId& parent, size_t before, const wxString& text, int image = -1,
                            int selectedImage = -1, wxTreeItemData* data = nullptr);
    void Delete(const wxTreeItemId& item);
    void DeleteChildren(const wxTreeItemId& item);
    void DeleteRoot();
    void DeleteAllItems() { DeleteRoot(); }

    // Walking the tree. A cookie holds the child reached, so that GetPrevChild steps back from it.
    wxTreeItemId GetItemParent(const wxTreeItemId& item) const;
    wxTreeItemId GetFirstChild(const wxTreeItemId& item, wxTreeItemIdValue& cookie) const;
    wxTreeItemId GetNextChild(const wxTreeItemId& item, wxTreeItemIdValue& cookie) const;
    wxTreeItemId GetPrevChild(const wxTreeItemId& item, wxTreeItemIdValue& cookie) const;
    wxTreeItemId GetLastChild(const wxTreeItemId& item, wxTreeItemIdValue& cookie) const;
    wxTreeItemId GetLastChild(const wxTreeItemId& item) const;
    wxTreeItemId GetNextSibling(const wxTreeItemId& item) const;
    wxTreeItemId GetPrevSibling(const wxTreeItemId& item) const;
    // Depth-first order over every node, expanded or not.
    wxTreeItemId GetNext(const wxTreeItemId& item) const;
    // Rows in view order: the first row, the row below and the row above a node.
    wxTreeItemId GetFirstVisibleItem() const;
    wxTreeItemId GetNextVisible(const wxTreeItemId& item) const;
    wxTreeItemId GetPrevVisible(const wxTreeItemId& item) const;
    size_t GetChildrenCount(const wxTreeItemId& item, bool recursively = true) const;
    size_t GetCount() const;
    int GetItemLevel(const wxTreeItemId& item) const; // the root is level 0
    bool ItemHasChildren(const wxTreeItemId& item) const;
    bool HasChildren(const wxTreeItemId& item) const { return ItemHasChildren(item); }
    void SetItemHasChildren(const wxTreeItemId& item, bool has = true);
    // Leaves the expander of a node without children to be found out when it first counts: when its row
    // is drawn or hit, when it is expanded or a key moves on it, or when ItemHasChildren asks. The asker
    // answers then, once per node (a SetItemHasChildren before settles it without asking), so that a
    // list filled with thousands of rows asks for the few that are seen. Without an asker it has none.
    void SetItemHasChildrenUnknown(const wxTreeItemId& item);
    void SetHasChildrenAsker(std::function<bool(const wxTreeItemId&)> asker);

    // Expansion. Each sends ITEM_EXPANDING/EXPANDED (or COLLAPSING/COLLAPSED) unless nothing changes.
    bool IsExpanded(const wxTreeItemId& item) const;
    void Expand(const wxTreeItemId& item);
    void Collapse(const wxTreeItemId& item);
    void Toggle(const wxTreeItemId& item);
    void ExpandAll(const wxTreeItemId& item);
    // Expands every collapsed ancestor, then scrolls the node into view.
    void EnsureVisible(const wxTreeItemId& item);
    // Scrolls so that the node's row comes first in view (when the rows below allow it).
    void ScrollTo(const wxTreeItemId& item);
    bool IsVisible(const wxTreeItemId& item) const; // shown as a row inside the view

    // Cells: without a column the main column is meant.
    wxString GetItemText(const wxTreeItemId& item) const;
    wxString GetItemText(const wxTreeItemId& item, int column) const;
    void SetItemText(const wxTreeItemId& item, const wxString& text);
    void SetItemText(const wxTreeItemId& item, int column, const wxString& text);
    // The same without making a string: a text that is there already costs a comparison.
    void SetItemTextView(const wxTreeItemId& item, int column, std::wstring_view text);
    int GetItemImage(const wxTreeItemId& item, wxTreeItemIcon which = wxTreeItemIcon_Normal) const;
    int GetItemImage(const wxTreeItemId& item, int column,
                     wxTreeItemIcon which = wxTreeItemIcon_Normal) const;
    void SetItemImage(const wxTreeItemId& item, int image, wxTreeItemIcon which = wxTreeItemIcon_Normal);
    void SetItemImage(const wxTreeItemId& item, int column, int image,
                      wxTreeItemIcon which = wxTreeItemIcon_Normal);
    wxTreeItemData* GetItemData(const wxTreeItemId& item) const;
    void SetItemData(const wxTreeItemId& item, wxTreeItemData* data);
    bool GetItemBold(const wxTreeItemId& item) const;
    bool IsBold(const wxTreeItemId& item) const { return GetItemBold(item); }
    void SetItemBold(const wxTreeItemId& item, bool bold = true);
    wxColour GetItemTextColour(const wxTreeItemId& item) const;
    void SetItemTextColour(const wxTreeItemId& item, const wxColour& colour);
    wxColour GetItemBackgroundColour(const wxTreeItemId& item) const;
    void SetItemBackgroundColour(const wxTreeItemId& item, const wxColour& colour);
    // A reference mark over the node's image, drawn only while ShouldDrawReferenceIcons is on (it is).
    bool GetItemReference(const wxTreeItemId& item) const;
    void SetItemReference(const wxTreeItemId& item, bool reference = true);
    void ShouldDrawReferenceIcons(bool draw);
    bool DrawsReferenceIcons() const;

    // Extra pixels between rows; SetLinePadding is the same setting under its other name.
    unsigned int GetLineSpacing() const;
    void SetLineSpacing(unsigned int spacing);
    void SetLinePadding(int padding) { SetLineSpacing(padding < 0 ? 0 : static_cast<unsigned int>(padding)); }
    unsigned int GetIndent() const;
    void SetIndent(unsigned int indent);
    int GetRowHeight() const;

    // Selection. With unselectOthers false (in a wxTR_MULTIPLE control) the node joins the selection; with
    // a valid `last` the rows from the node to `last` are selected; `scrollIntoView` brings the node into
    // view afterwards. Answers false when a handler vetoed the change.
    bool SelectItem(const wxTreeItemId& item, const wxTreeItemId& last = wxTreeItemId(),
                    bool unselectOthers = true, bool scrollIntoView = false);
    // Silent: no events (as for a node whose row is removed).
    void UnselectAll();
    void UnselectItem(const wxTreeItemId& item);
    bool IsSelected(const wxTreeItemId& item) const;
    // The selected node; with several, the current one when it is selected, else the first.
    wxTreeItemId GetSelection() const;
    // Selected nodes in depth-first order; the count.
    size_t GetSelections(wxArrayTreeItemIds& selections) const;
    // The node with the keyboard focus.
    wxTreeItemId GetCurrentItem() const;

    // In-place editing of one cell; sends BEGIN_LABEL_EDIT (vetoable) and, when the edit ends,
    // END_LABEL_EDIT with the text and whether it was cancelled (vetoable: the cell keeps its text).
    // Only columns marked editable are edited.
    void EditLabel(const wxTreeItemId& item, int column = -1);
    void EndEditLabel(const wxTreeItemId& item, bool discardChanges = false);
    wxTextCtrl* GetEditControl() const;

    // The node at a point of the control, with wxTREE_HITTEST_* flags and the column (-1 outside).
    wxTreeItemId HitTest(const wxPoint& point) const;
    wxTreeItemId HitTest(const wxPoint& point, int& flags) const;
    wxTreeItemId HitTest(const wxPoint& point, int& flags, int& column) const;
    // The row of a node (or its main-column text) in control coordinates; false when it is not a row.
    bool GetBoundingRect(const wxTreeItemId& item, wxRect& rect, bool textOnly = false) const;

    // The drop highlight while something is dragged over the tree; an invalid node clears it.
    void SetDragItem(const wxTreeItemId& item = wxTreeItemId());
    wxTreeItemId GetDragItem() const;

    wxWindow* GetHeaderWindow() const;
    wxWindow* GetMainWindow() const;

    void SetWindowStyleFlag(long style) override;
    bool SetFont(const wxFont& font) override;
    bool SetBackgroundColour(const wxColour& colour) override;
    void SetFocus() override;
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

    struct Impl;

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnSize(wxSizeEvent& event);

    std::unique_ptr<Impl> mImpl;
};

} // namespace Korvel
