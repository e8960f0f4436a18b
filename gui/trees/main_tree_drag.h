// Dragging nodes of the main tree onto another node: Ctrl copies, Alt makes references, no key moves;
// the keys are read again whenever one is pressed or released, at every move of the pointer during the
// drag and at the drop. A move
// keeps every item's id, revisions and recycle-bin children (the back end's move), and a move or a
// branch copy into the dragged items' own branch is refused at once, without a box. The row under the
// pointer is highlighted while the drag goes on.
//
// States: idle (no source, mode NONE) -> dragging from the tree's begin-drag event while enabled ->
// idle again at the end-drag event, whatever the outcome.
#pragma once

#include <cstdint>
#include <functional>
#include <set>

#include <wx/string.h>
#include <wx/treebase.h>

#include "main_tree_drag_rules.h"
#include "results.h"

class wxKeyEvent;
class wxMouseEvent;
class wxTreeEvent;

namespace Korvel
{

class CMainTree;

// What a drop needs of the main window: the save question before a copy, and a reference item.
class IMainTreeDragHost
{
public:
    virtual ~IMainTreeDragHost() = default;
    // False when the user cancelled.
    virtual bool SaveIfNeeded(const wxString& message, const std::set<uint32_t>& ids) = 0;
    virtual Result MakeReference(uint32_t sourceId, uint32_t parentId) = 0;
};

class CMainTree_Drag
{
public:
    explicit CMainTree_Drag(CMainTree* tree);

    // The item picker's tree starts no drag.
    void Enable(bool enabled) { mEnabled = enabled; }
    bool IsEnabled() const { return mEnabled; }
    // Not owned; without one a copy asks nothing more and no reference can be made.
    void SetHost(IMainTreeDragHost* host) { mHost = host; }
    // Where the modifier keys are read (the keyboard by default): ctrl, alt, shift.
    void SetKeyState(std::function<void(bool& ctrl, bool& alt, bool& shift)> keys) { mKeys = std::move(keys); }

    void OnBeginDrag(wxTreeEvent& event);
    void OnEndDrag(wxTreeEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnKeyUpDown(wxKeyEvent& event);

    bool IsDragging() const { return mDragSource.IsOk(); }
    DragMode GetDragMode() const { return mDragMode; }
    wxTreeItemId GetHoverNode() const { return mHoverNode; }
    // Whether a node lies in the branch of a selected node (the node itself included).
    bool IsInSelectedBranch(const wxTreeItemId& node) const;

private:
    void InferDragModeFromKeys();
    void SetDragCursor();
    void SetHover(const wxTreeItemId& node);
    void OnEndDrag_DoCopy(const wxTreeItemId& target);
    void OnEndDrag_DoCopyItems(const wxTreeItemId& target);
    void OnEndDrag_DoCopyBranches(const wxTreeItemId& target);
    void OnEndDrag_DoMove(const wxTreeItemId& target);
    void OnEndDrag_DoCreateReference(const wxTreeItemId& target);
    // A drop that cannot be: logged and a bell, nothing changed.
    void Refuse(const char* why);
    bool Confirm(const wxString& format, size_t count);
    void ShowStatus(const wxString& text);

    CMainTree* mTree;
    IMainTreeDragHost* mHost = nullptr;
    std::function<void(bool&, bool&, bool&)> mKeys;
    bool mEnabled = true;
    wxTreeItemId mDragSource;
    wxTreeItemId mHoverNode;
    DragMode mDragMode = DragMode::NONE;
};

} // namespace Korvel
