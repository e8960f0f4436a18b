/*
 * Builds a fresh renderer for the requested item, loads it and only then swaps it for the one on
 * display. Until the swap the members still describe the old item, so an early return has nothing
 * to undo. The renderer on display is owned here and is disposed of through its own Delete. Later
 * resizes are passed on to it.
 */
#include "item_previewer.h"

#include <wx/msgdlg.h>

#include "error_boxes.h"
#include "i_init_structs.h"
#include "i_plugin_windows.h"
#include "kv_app.h"
#include "logger.h"
#include "plugin_manager.h"
#include "storix/db_backend.h"
#include "storix/records.h"

namespace Korvel
{

namespace
{
}

// clang-format off
wxBEGIN_EVENT_TABLE(CItemPreviewer, wxWindow)
    EVT_SIZE(CItemPreviewer::OnSize)
wxEND_EVENT_TABLE()
    // clang-format on

    CItemPreviewer::CItemPreviewer(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, wxPanelNameStr)
{
    KV_ENTRY("Korvel::CItemPreviewer::CItemPreviewer");
}

void CItemPreviewer::PreviewItem(uint32_t itemId)
{
    KV_ENTRY_ARGS("Korvel::CItemPreviewer::PreviewItem", L"itemId=" + std::to_wstring(itemId));
    const wxSize size = GetClientSize();
    Item item;
    // Only the data type is read, since it selects the renderer; the renderer is given the item id
    // and does its own Load.
    Result r = gDb.ReadItem(itemId, item, ItemRead::kDataType);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    RendererInitStruct init;
    init.mApplication = mApplication;
    init.mItemId = itemId;
    init.mParent = this;
    init.mId = wxID_ANY;
    init.mPos = wxPoint(0, 0);
    init.mSize = wxSize(1, 1);
    init.mStyle = wxBORDER_NONE;
    // Whatever the item and the database: a preview never changes anything.
    init.mReadOnly = true;
    IRenderer* renderer = mFactory ? mFactory(item.DataType_(), &init)
                                   : CPluginManager::Instance()->CreateRenderer(item.DataType_(), &init);
    if (!renderer)
    {
        KV_LOG(LOG_UNEXPECTED) << "Could not find renderer for data type " << item.DataType_();
        wxMessageBox(_("Could not find renderer for data type ") + item.DataType_(), _("Error"),
                     wxOK | wxICON_ERROR, this);
        return;
    }
    r = renderer->Load();
    if (IsError(r))
    {
        ShowError2(this, r);
        renderer->Delete();
        return;
    }
    // The renderer is created at 1 by 1 and takes the pane's size only after a successful Load.
    renderer->SetSize(size);
    if (mRenderer)
        mRenderer->Delete();
    mRenderer = renderer;
    mItemId = itemId;
}

void CItemPreviewer::Clear()
{
    if (mRenderer)
        mRenderer->Delete();
    // OnSize tests this pointer, so it must not keep the address of the deleted renderer.
    mRenderer = nullptr;
    mItemId = 0;
    Refresh();
}

void CItemPreviewer::OnSize(wxSizeEvent& event)
{
    if (mRenderer)
        mRenderer->SetSize(GetClientSize());
    event.Skip();
}

} // namespace Korvel
