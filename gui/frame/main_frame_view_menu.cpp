// The View commands of the main window: back and forward through the shown items, the panes and the
// toolbar, expanding a branch, a branch's sort mode, and the jump to a reference's target.
#include "main_frame_view_menu.h"

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "command_table.h"
#include "error_boxes.h"
#include "i_init_structs.h"
#include "i_plugin_object.h"
#include "item_view_notebook.h"
#include "kv_app.h"
#include "logger.h"
#include "main_frame.h"
#include "main_tree.h"
#include "plugin_manager.h"
#include "settings.h"
#include "standard_types.h"
#include "tree_pane.h"

namespace Korvel
{

// The target id is read through a temporary document that lives only for this call. sourceId is
// written on success alone, so after a failure it still holds the caller's value and must not be
// used. The init struct is released after the document made from it.
Result GetReferenceSourceId(IApplication* application, uint32_t itemId, uint32_t& sourceId)
{
    KV_ENTRY("Korvel::GetReferenceSourceId");
    CPluginManager* manager = CPluginManager::Instance();
    DocumentInitStruct* init = manager->CreateDocumentInitStruct();
    // These getters hand out references, so assigning through them fills in the struct that
    // CreateDocument reads next.
    init->GetApplication() = application;
    init->GetItemId() = itemId;
    IDocument* document = manager->CreateDocument(kTypeReference, init);
    Result r(ERR_INTERNAL);
    if (document)
    {
        r = document->Load();
        if (Succeeded(r))
        {
            void* value = nullptr;
            // The successful load result is replaced before the property is read. Otherwise a
            // missing property would come back as success with sourceId never set.
            r = Result(ERR_INTERNAL);
            if (Succeeded(document->GetProperty("SourceItemId", &value)) && value)
            {
                // The id is copied out before its memory goes back to the document that supplied
                // it, and that has to happen while the document still exists.
                sourceId = *static_cast<const uint32_t*>(value);
                document->FreeMemory(value);
                r = Result(RESULT_OK);
            }
        }
        document->Delete();
    }
    init->Delete();
    return r;
}

void CKvMainFrame::OnMenu_Items_Back(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_Back");
    if (CItemViewNotebook* view = GetItemView())
        view->Back();
    UpdateViewUI();
}

void CKvMainFrame::OnMenu_Items_Forward(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_Forward");
    if (CItemViewNotebook* view = GetItemView())
        view->Forward();
    UpdateViewUI();
}

void CKvMainFrame::OnMenu_View_ShowTreePane(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_View_ShowTreePane");
    // This command only shows the pane and never hides it, so choosing it again changes nothing.
    // The layout changes on screen with the Update call.
    mAuiManager.GetPane(mTreePane).Show();
    mAuiManager.Update();
}

void CKvMainFrame::OnMenu_View_ShowSearchResults(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_View_ShowSearchResults");
    ShowSearchResults();
}

void CKvMainFrame::OnMenu_View_ToggleShowToolbar(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_View_ToggleShowToolbar");
    if (!mToolbar)
        return;
    wxAuiPaneInfo& pane = mAuiManager.GetPane(mToolbar);
    // The inverted state serves both the pane and the stored setting, so the two agree: a visible
    // toolbar gives false, is hidden, and is stored as 0.
    const bool shown = !pane.IsShown();
    pane.Show(shown);
    WriteSettingLong(L"ShowToolbar", shown ? 1 : 0);
    mAuiManager.Update();
}

void CKvMainFrame::OnMenu_View_ExpandAll(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_View_ExpandAll");
    // The busy cursor lasts until this object goes out of scope at the end of the handler.
    wxBusyCursor busy;
    CMainTree* tree = GetMainTree();
    wxArrayTreeItemIds selected;
    // Exactly one node must be selected. With none or several the command does nothing.
    if (tree && tree->GetSelections(selected) == 1)
        tree->ExpandAll(selected[0]);
}

void CKvMainFrame::OnMenu_View_Sort(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_View_Sort");
    CMainTree* tree = GetMainTree();
    // The tree sorts the branch of its selected node.
    const wxTreeItemId current = tree ? tree->GetSelection() : wxTreeItemId();
    if (!current.IsOk())
        return;
    // A node without children has no order to show, so both check tools are switched off again.
    // The chosen mode is still passed to SortBranch below.
    if (!tree->HasChildren(current) && mToolbar)
    {
        mToolbar->ToggleTool(ID_SORT_ALPHA, false);
        mToolbar->ToggleTool(ID_SORT_DATEMOD, false);
        mToolbar->Refresh();
    }
    const int id = event.GetId();
    // The two ids are tested by name and any other id falls through to manual sorting, so a new
    // sort command bound to this handler needs its own case here.
    const int mode = id == ID_SORT_ALPHA     ? ItemProperties::SORT_ALPHA
                     : id == ID_SORT_DATEMOD ? ItemProperties::SORT_DATEMOD
                                             : ItemProperties::SORT_MANUAL;
    tree->SortBranch(mode);
    UpdateViewUI();
}

void CKvMainFrame::OnJumpToRefSource(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnJumpToRefSource");
    CMainTree* tree = GetMainTree();
    const wxTreeItemId current = tree ? tree->GetCurrentItem() : wxTreeItemId();
    if (!current.IsOk())
        return;
    uint32_t source = 0;
    const Result r = GetReferenceSourceId(this, tree->GetNodeItemId(current), source);
    if (IsError(r))
    {
        ShowError2(this, Result(ERR_INTERNAL));
        return;
    }
    // A reference keeps only an id, which can name an item that is gone, so the database is asked
    // before the tree is moved.
    if (!gDb.ItemExists(source))
    {
        wxMessageBox(_("The item that this reference points to does not exist."), _("Error"), wxOK, this);
        return;
    }
    tree->KvEnsureVisible(source);
    const wxTreeItemId node = tree->GetNode(source);
    // When the tree has no node for the target even now, the selection stays as it was.
    if (node.IsOk())
        tree->SelectItem(node, wxTreeItemId(), true, true);
}

} // namespace Korvel
