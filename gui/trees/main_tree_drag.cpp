// Dragging nodes of the main tree: modes, cursors, the highlight and the drop actions.
#include "main_tree_drag.h"

#include <wx/cursor.h>
#include <wx/dcmemory.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "error_boxes.h"
#include "logger.h"
#include "main_tree.h"
#include "product_name.h"
#include "settings.h"
#include "storix/item_set_normalizer.h"

namespace Korvel
{

namespace
{

// Fills the background of the cursor bitmap and is then masked out. Nothing visible may be drawn
// in this colour, or it would vanish from the cursor.
const wxColour kTransparent(255, 0, 255);

// An arrow with its tip at the top-left pixel over a small dotted rectangle, and for a copy a box with
// a plus sign, for a reference a box with a bent arrow, at the lower right.
wxCursor DragCursor(DragMode mode)
{
    // Each size just holds what is drawn below: the copy box starts at 11, 21 and is 10 by 10,
    // which needs 21 by 31; the reference box starts at 8, 20, which needs 18 by 30. For a move,
    // the rectangle ends at 13, 23, inside 15 by 25. Moving a shape means changing these numbers
    // too.
    const wxSize size = mode == DragMode::COPY        ? wxSize(21, 31)
                        : mode == DragMode::REFERENCE ? wxSize(18, 30)
                                                      : wxSize(15, 25);
    wxBitmap bmp(size.x, size.y, 24);
    {
        // The device context lives in a block of its own so that it releases the bitmap before
        // ConvertToImage reads it.
        wxMemoryDC dc(bmp);
        dc.SetBackground(wxBrush(kTransparent));
        dc.Clear();
        const wxPoint arrow[] = {{0, 0}, {0, 15}, {4, 11}, {7, 17}, {9, 16}, {6, 10}, {11, 10}};
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawPolygon(7, arrow);
        // The dotted rectangle of the dragged rows.
        for (int x = 3; x < 14; x += 2)
        {
            dc.DrawPoint(x, 18);
            dc.DrawPoint(x, 24 - 1);
        }
        // Steps of two give y 18, 20 and 22, as the loop above gives x 3 to 13, so every second
        // pixel stays blank and the outline looks dotted.
        for (int y = 18; y < 24; y += 2)
        {
            dc.DrawPoint(3, y);
            dc.DrawPoint(13, y);
        }
        if (mode == DragMode::COPY)
        {
            dc.DrawRectangle(11, 21, 10, 10);
            dc.DrawLine(13, 26, 19, 26);
            dc.DrawLine(16, 23, 16, 29);
        }
        else if (mode == DragMode::REFERENCE)
        {
            dc.DrawRectangle(8, 20, 10, 10);
            dc.SetPen(wxPen(wxColour(0x80, 0x80, 0x80)));
            dc.DrawLine(11, 27, 11, 24);
            dc.DrawLine(11, 24, 15, 24);
            dc.DrawLine(13, 22, 15, 24);
            dc.DrawLine(13, 26, 15, 24);
        }
    }
    wxImage image = bmp.ConvertToImage();
    image.SetMaskColour(kTransparent.Red(), kTransparent.Green(), kTransparent.Blue());
    // The hotspot is the arrow's tip, the polygon's first point at 0, 0. If the arrow is moved,
    // this has to follow, or drops would land beside the tip.
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_X, 0);
    image.SetOption(wxIMAGE_OPTION_CUR_HOTSPOT_Y, 0);
    return wxCursor(image);
}

void SetTreeCursor(CMainTree* tree, const wxCursor& cursor)
{
    tree->SetCursor(cursor);
    // The rows are drawn in an inner window, which is the one under the pointer during a drag, so
    // it needs the cursor as well as the control itself.
    if (wxWindow* rows = tree->GetMainWindow())
        rows->SetCursor(cursor);
}

// wxTRANSLATE only marks the text for the catalogues. This constant is built before a language can
// be loaded, so the translation is looked up with wxGetTranslation at each use.
const wxString kCopyUnsaved =
    wxTRANSLATE("Some of the items that you are about to copy were changed but not saved.");

} // namespace

CMainTree_Drag::CMainTree_Drag(CMainTree* tree) : mTree(tree)
{
    // The keys are read through a stored callable, so their source can be replaced without
    // touching InferDragModeFromKeys. It reports the keyboard's state at the moment of the call,
    // not that of an event.
    mKeys = [](bool& ctrl, bool& alt, bool& shift)
    {
        ctrl = wxGetKeyState(WXK_CONTROL);
        alt = wxGetKeyState(WXK_ALT);
        shift = wxGetKeyState(WXK_SHIFT);
    };
}

void CMainTree_Drag::OnBeginDrag(wxTreeEvent& event)
{
    KV_USRENTRY("Korvel::CMainTree_Drag::OnBeginDrag");
    if (!mEnabled || !event.GetItem().IsOk())
        return;
    // wxWidgets starts a tree drag only when the handler allows it, so the return above is enough
    // to refuse one.
    event.Allow();
    // Set first, because both calls below do nothing without a source.
    mDragSource = event.GetItem();
    mHoverNode = wxTreeItemId();
    InferDragModeFromKeys();
    SetDragCursor();
}

void CMainTree_Drag::InferDragModeFromKeys()
{
    if (!mDragSource.IsOk())
        return;
    bool ctrl = false, alt = false, shift = false;
    mKeys(ctrl, alt, shift);
    mDragMode = DragModeFromKeys(ctrl, alt, shift);
}

// Without a mode the cursor stays as it was. Only a move is marked as refused over the dragged
// branch: a copy of single items may land there, and whether branches or items are copied is
// settled only at the drop.
void CMainTree_Drag::SetDragCursor()
{
    if (!mDragSource.IsOk() || mDragMode == DragMode::NONE)
        return;
    // Over the dragged items' own branch a move cannot land.
    const bool refused = mDragMode == DragMode::MOVE && mHoverNode.IsOk() && IsInSelectedBranch(mHoverNode);
    SetTreeCursor(mTree, refused ? wxCursor(wxCURSOR_NO_ENTRY) : DragCursor(mDragMode));
}

void CMainTree_Drag::SetHover(const wxTreeItemId& node)
{
    // Mouse moves arrive for every few pixels; while the pointer stays on one row, neither the
    // highlight nor the cursor bitmap is made again.
    if (node == mHoverNode)
        return;
    // Stored before SetDragCursor runs, since that decides from this node whether a move is
    // refused.
    mHoverNode = node;
    mTree->SetDragItem(node);
    SetDragCursor();
}

void CMainTree_Drag::OnKeyUpDown(wxKeyEvent& event)
{
    if (!IsDragging())
    {
        event.Skip();
        return;
    }
    const DragMode before = mDragMode;
    InferDragModeFromKeys();
    if (mDragMode != before)
        KV_LOG(LOG_DETAIL) << "Drag mode " << static_cast<int>(mDragMode);
    SetDragCursor();
}

void CMainTree_Drag::OnMouseMove(wxMouseEvent& event)
{
    if (IsDragging())
    {
        // The keys go to the window with the focus, which need not be the tree: the pointer's moves read
        // them as well.
        const DragMode before = mDragMode;
        InferDragModeFromKeys();
        if (mDragMode != before)
            SetDragCursor();
        // Off the rows HitTest finds no node, and the invalid one passed on takes the highlight
        // away.
        SetHover(mTree->HitTest(event.GetPosition()));
    }
    event.Skip();
}

// Climbs from the node to the root, the node itself included. With 5 selected and 9 under 7 under
// 5, it looks at 9, 7 and 5 and returns true; for an invalid node it returns false at once.
bool CMainTree_Drag::IsInSelectedBranch(const wxTreeItemId& node) const
{
    for (wxTreeItemId n = node; n.IsOk(); n = mTree->GetItemParent(n))
    {
        if (mTree->IsSelected(n))
            return true;
    }
    return false;
}

void CMainTree_Drag::OnEndDrag(wxTreeEvent& event)
{
    KV_USRENTRY("Korvel::CMainTree_Drag::OnEndDrag");
    event.Allow();
    // Highlight and cursor are reset before the drop is carried out, so that a question or error
    // box does not open with the drag still displayed.
    mTree->SetDragItem();
    mHoverNode = wxTreeItemId();
    SetTreeCursor(mTree, wxNullCursor);
    const wxTreeItemId target = event.GetItem();
    if (IsDragging() && target.IsOk())
    {
        // The keys held at the drop decide.
        InferDragModeFromKeys();
        switch (mDragMode)
        {
        case DragMode::COPY:
            OnEndDrag_DoCopy(target);
            break;
        case DragMode::MOVE:
            OnEndDrag_DoMove(target);
            break;
        case DragMode::REFERENCE:
            OnEndDrag_DoCreateReference(target);
            break;
        case DragMode::NONE:
            break;
        }
    }
    // Reached after every outcome, whether carried out, refused, cancelled or dropped on no row. A
    // source left behind would keep the later mouse moves and keys acting as a drag.
    mDragSource = wxTreeItemId();
    mDragMode = DragMode::NONE;
}

void CMainTree_Drag::Refuse(const char* why)
{
    KV_LOG(LOG_MINOR) << why;
    wxBell();
}

bool CMainTree_Drag::Confirm(const wxString& format, size_t count)
{
    // With the setting at 0 nothing is asked, and the drop counts as confirmed.
    if (ReadSettingLong(L"ConfirmTreeDragDrop") == 0)
        return true;
    // The formats use %d, so the size_t has to be turned into an int.
    return wxMessageBox(wxString::Format(format, static_cast<int>(count)), kProductName,
                        wxYES_NO | wxICON_QUESTION, mTree) == wxYES;
}

void CMainTree_Drag::ShowStatus(const wxString& text)
{
    if (wxStatusBar* bar = mTree->GetStatusBar())
        bar->SetStatusText(text, 0);
}

void CMainTree_Drag::OnEndDrag_DoCopy(const wxTreeItemId& target)
{
    wxArrayTreeItemIds selection;
    mTree->GetSelections(selection);
    if (!Confirm(_("Please confirm that you really want to copy %d items."), selection.size()))
        return;
    bool anyWithChildren = false;
    for (const wxTreeItemId node : selection)
        anyWithChildren = anyWithChildren || mTree->HasChildren(node);
    // The setting is read only when some selected row has children; otherwise there is no choice
    // to make and 0 is passed.
    CopyMode mode = CopyModeFor(anyWithChildren, anyWithChildren ? ReadSettingLong(L"BranchCopyMode") : 0);
    if (mode == CopyMode::ASK)
    {
        wxMessageDialog question(
            mTree,
            _("Some items in the selection have children. \n\nDo you want to copy entire "
              "branches (select YES) or only the root items (select NO)?"),
            _("Choose copy mode"), wxYES_NO | wxCANCEL | wxICON_ERROR);
        const int answer = question.ShowModal();
        // Cancel, or closing the box, ends the drop before anything is copied.
        if (answer != wxID_YES && answer != wxID_NO)
            return;
        mode = answer == wxID_YES ? CopyMode::BRANCHES : CopyMode::ITEMS;
    }
    // Checked only now that the mode is known: single items may be copied beneath themselves, but
    // a branch would have to contain its own copy.
    if (mode == CopyMode::BRANCHES && IsInSelectedBranch(target))
    {
        Refuse("A branch cannot be copied into itself");
        return;
    }
    wxStatusBar* bar = mTree->GetStatusBar();
    // The progress messages overwrite the first status field, so its text is kept and put back
    // afterwards, also when the copying stopped early.
    const wxString before = bar ? bar->GetStatusText(0) : wxString();
    if (mode == CopyMode::BRANCHES)
        OnEndDrag_DoCopyBranches(target);
    else
        OnEndDrag_DoCopyItems(target);
    ShowStatus(before);
}

void CMainTree_Drag::OnEndDrag_DoCopyItems(const wxTreeItemId& target)
{
    const uint32_t targetId = mTree->GetNodeItemId(target);
    wxArrayTreeItemIds selection;
    mTree->GetSelections(selection);
    // The ids are gathered before the first copy, so the loop does not depend on nodes or on the
    // selection while new rows appear in the tree.
    std::vector<uint32_t> ids;
    for (const wxTreeItemId node : selection)
    {
        // The root is no item to copy.
        if (const uint32_t id = mTree->GetNodeItemId(node); id != 0)
            ids.push_back(id);
    }
    // Changed items are offered for saving before anything is copied; if the host answers false,
    // nothing has been copied yet.
    if (mHost &&
        !mHost->SaveIfNeeded(wxGetTranslation(kCopyUnsaved), std::set<uint32_t>(ids.begin(), ids.end())))
        return;
    CDbBackend* db = mTree->GetDb();
    for (size_t k = 0; k < ids.size(); ++k)
    {
        ShowStatus(wxString::Format(_("Copying item %d of %d..."), static_cast<int>(k + 1),
                                    static_cast<int>(ids.size())));
        Item scratch;
        const Result r = db->CopyItem(ids[k], targetId, scratch);
        if (IsError(r))
        {
            ShowError2(mTree, r);
            // The first failure ends the loop, so one box is shown at most. Copies made before it
            // are not undone here.
            return;
        }
    }
}

void CMainTree_Drag::OnEndDrag_DoCopyBranches(const wxTreeItemId& target)
{
    const uint32_t targetId = mTree->GetNodeItemId(target);
    CDbBackend* db = mTree->GetDb();
    CItemSetNormalizer normalizer(*db);
    Result r = mTree->NormalizerFromSelection(normalizer);
    if (IsError(r))
    {
        ShowError2(mTree, r);
        return;
    }
    std::vector<uint32_t> roots;
    normalizer.GetResult(roots);
    // Gathers each root and everything of normal status beneath it, because a copied branch
    // includes items that were not selected themselves and may be unsaved. GetBranch must add to
    // the set, as all roots share it.
    std::set<uint32_t> affected;
    for (const uint32_t root : roots)
    {
        affected.insert(root);
        r = db->GetBranch(root, affected, IItem::NORMAL);
        if (IsError(r))
        {
            ShowError2(mTree, r);
            return;
        }
    }
    if (mHost && !mHost->SaveIfNeeded(wxGetTranslation(kCopyUnsaved), affected))
        return;
    for (size_t k = 0; k < roots.size(); ++k)
    {
        ShowStatus(wxString::Format(_("Copying branch %d of %d..."), static_cast<int>(k + 1),
                                    static_cast<int>(roots.size())));
        r = db->CopyBranch(roots[k], targetId);
        // Unlike the copying of single items, a failed branch is reported and the loop goes on
        // with the next, so several boxes may follow one another.
        if (IsError(r))
            ShowError2(mTree, r);
    }
}

void CMainTree_Drag::OnEndDrag_DoMove(const wxTreeItemId& target)
{
    wxArrayTreeItemIds selection;
    mTree->GetSelections(selection);
    // Onto a dragged node or into its branch nothing can move: refused before anything moves, so that
    // no root moves and no box follows another.
    if (IsInSelectedBranch(target))
    {
        Refuse("A branch cannot be moved into itself");
        return;
    }
    // The number in the question is that of the selected rows, while the loop below runs over the
    // normalizer's roots, so the two can differ.
    if (!Confirm(_("Please confirm that you really want to move %d items."), selection.size()))
        return;
    const uint32_t targetId = mTree->GetNodeItemId(target);
    CDbBackend* db = mTree->GetDb();
    CItemSetNormalizer normalizer(*db);
    const Result r = mTree->NormalizerFromSelection(normalizer);
    if (IsError(r))
    {
        ShowError2(mTree, r);
        return;
    }
    std::vector<uint32_t> roots;
    normalizer.GetResult(roots);
    for (const uint32_t root : roots)
    {
        // The back end's move keeps the item's id, its revisions and its recycle-bin children.
        const Result moved = db->MoveBranch(root, targetId);
        // Nothing here touches the rows: the tree changes them itself in DbEvent_OnMoveBranch.
        // After a failure the remaining roots stay where they are, and those already moved are not
        // taken back.
        if (IsError(moved))
        {
            ShowError2(mTree, moved);
            return;
        }
    }
}

void CMainTree_Drag::OnEndDrag_DoCreateReference(const wxTreeItemId& target)
{
    wxArrayTreeItemIds selection;
    mTree->GetSelections(selection);
    if (!Confirm(_("Please confirm that you really want to make %d references."), selection.size()))
        return;
    // References are made by the host, not by the back end, so without one the drop ends with the
    // bell.
    if (!mHost)
    {
        Refuse("No references without the main window");
        return;
    }
    const uint32_t targetId = mTree->GetNodeItemId(target);
    bool shown = false;
    for (const wxTreeItemId node : selection)
    {
        const uint32_t id = mTree->GetNodeItemId(node);
        // Id 0 is the root row, which stands for the file. With the root and two items selected,
        // two references are made.
        if (id == 0)
            continue;
        const Result r = mHost->MakeReference(id, targetId);
        // A failure does not stop the loop, but only the first is shown: if three of five fail,
        // the user sees one box and the other two references are made.
        if (IsError(r) && !shown)
        {
            ShowError2(mTree, r);
            shown = true;
        }
    }
}

} // namespace Korvel
