// The item view of the main window: the notebook in the centre pane, made when the first item is shown
// and gone when the database closes (its renderers show that database's items); the save question
// about modified items, and the forced close of one item's view.
#include <wx/intl.h>
#include <wx/utils.h>

#include "i_plugin_windows.h"
#include "item_previewer.h"
#include "item_view_notebook.h"
#include "kv_app.h"
#include "logger.h"
#include "main_frame.h"
#include "main_frame_view_menu.h"
#include "save_all_dlg.h"
#include "storix/db_backend.h"

namespace Korvel
{

namespace
{

// One factory for the whole process, created empty on first use. Empty means that none was set,
// and the callers then leave the view or previewer with its own way of making renderers.
CItemViewNotebook::RendererFactory& ViewRendererFactory()
{
    static CItemViewNotebook::RendererFactory factory;
    return factory;
}

} // namespace

// The factory is handed over when a view or previewer is set up, so it must be set before that;
// this call does not reach existing ones.
void CKvMainFrame::SetViewRendererFactory(
    std::function<IRenderer*(const wxString&, IRendererInitStruct*)> factory)
{
    ViewRendererFactory() = std::move(factory);
}

void CKvMainFrame::SetUpPreviewer(CItemPreviewer& previewer)
{
    previewer.SetApplication(this);
    if (ViewRendererFactory())
        previewer.SetRendererFactory(ViewRendererFactory());
}

CItemViewNotebook* CKvMainFrame::GetItemView()
{
    return GetAuiWindow<CItemViewNotebook>();
}

// Returns the present view or builds one. The callbacks and the factory are set before the pane is
// added, so the view is complete when it first appears.
CItemViewNotebook* CKvMainFrame::EnsureItemView()
{
    if (CItemViewNotebook* view = GetItemView())
        return view;
    KV_ENTRY("Korvel::CKvMainFrame::EnsureItemView");
    auto* view = new CItemViewNotebook(this, &gDb, this);
    view->SetReferenceSource([this](uint32_t referenceId, uint32_t& targetId)
                             { return GetReferenceSourceId(this, referenceId, targetId); });
    view->SetJumpToTag([this](const wxString& tag) { JumpToTag(tag); });
    if (ViewRendererFactory())
        view->SetRendererFactory(ViewRendererFactory());
    mAuiManager.AddPane(view, wxAuiPaneInfo().Name("Item view").CenterPane().PaneBorder(false));
    // Adding a pane only registers it; Update() does the layout.
    mAuiManager.Update();
    // The command facts include the view and its history, so the states must be computed again.
    UpdateUI();
    return view;
}

void CKvMainFrame::DestroyItemView()
{
    UpdateUI();
    CItemViewNotebook* view = GetItemView();
    if (!view)
        return;
    KV_LOG(LOG_DETAIL) << "Destroying the item view";
    // The manager must let go of the window before it is destroyed, or the Update() below would
    // lay out a pane whose window is gone.
    mAuiManager.DetachPane(view);
    view->Destroy();
    mAuiManager.Update();
}

// False means only that the user cancelled, and CloseDatabase then stops. No view or nothing
// modified counts as success without a question.
bool CKvMainFrame::SaveChanges()
{
    KV_ENTRY("Korvel::CKvMainFrame::SaveChanges");
    CItemViewNotebook* view = GetItemView();
    if (!view || !view->IsAnyDirty())
        return true;
    CSaveAllDlg dialog(this, *view, nullptr);
    if (dialog.ShowModal() == wxID_CANCEL)
    {
        KV_LOG(LOG_DETAIL) << "User cancelled";
        return false;
    }
    return true;
}

void CKvMainFrame::OnMenu_File_Save(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_File_Save");
    CItemViewNotebook* view = GetItemView();
    if (view && view->IsAnyDirty())
        SaveChanges();
    // The view is fetched again because the save dialog ran its own event loop in between. After a
    // cancelled dialog this still runs.
    if ((view = GetItemView()))
        view->CloseClean(CLOSING_AFTER_SAVE);
    UpdateUI();
}

void CKvMainFrame::OnMenu_File_CloseClean(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_File_CloseClean");
    if (CItemViewNotebook* view = GetItemView())
    {
        wxBusyCursor busy;
        view->CloseClean(CLOSING_CLOSE_CLEAN);
    }
    UpdateRendererInfo();
}

// Asks no save question here; an item without a renderer in the view is ignored.
void CKvMainFrame::ForceItemClose(uint32_t itemId)
{
    KV_ENTRY("Korvel::CKvMainFrame::ForceItemClose");
    CItemViewNotebook* view = GetItemView();
    if (view && view->GetRenderers().Find(itemId) != view->GetRenderers().NotFound())
        view->CloseItem(itemId);
}

} // namespace Korvel
