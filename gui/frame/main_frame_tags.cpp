// The tags pane of the main window: made on the first Tags command (or a jump to a tag), shown again by
// later ones, and gone when the database closes, since it lists that database's tags.
#include <wx/intl.h>

#include "kv_app.h"
#include "logger.h"
#include "main_frame.h"
#include "tags_frame.h"

namespace Korvel
{

namespace
{

const wxSize kTagsPaneSize(554, 250);

} // namespace

CTagsFrame* CKvMainFrame::CreateTagsFrame()
{
    KV_ENTRY("Korvel::CKvMainFrame::CreateTagsFrame");
    auto* pane = new CTagsFrame(this, &gDb);
    pane->SetJumpToItem([this](uint32_t itemId) { static_cast<IApplication*>(this)->JumpToItem(itemId); });
    mAuiManager.AddPane(pane, wxAuiPaneInfo()
                                  .Name("Tags")
                                  .Caption(_("Tags"))
                                  .Bottom()
                                  .Layer(0)
                                  .Position(0)
                                  .PaneBorder(false)
                                  .BestSize(kTagsPaneSize));
    mAuiManager.Update();
    return pane;
}

void CKvMainFrame::DestroyTagsFrame()
{
    CTagsFrame* pane = GetAuiWindow<CTagsFrame>();
    if (!pane)
        return;
    KV_LOG(LOG_DETAIL) << "Destroying";
    mAuiManager.DetachPane(pane);
    pane->Destroy();
    mAuiManager.Update();
}

void CKvMainFrame::OnMenu_File_Tags(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_File_Tags");
    // The pane lists the open database's tags; without one there is nothing to list.
    if (!gDb.IsDatabaseOpened())
    {
        KV_LOG(LOG_UNEXPECTED) << "Assert failed: gDb.IsDatabaseOpened()";
        return;
    }
    if (CTagsFrame* pane = GetAuiWindow<CTagsFrame>())
    {
        mAuiManager.GetPane(pane).Show();
        mAuiManager.Update();
        return;
    }
    CreateTagsFrame();
}

void CKvMainFrame::JumpToTag(const wxString& tag)
{
    KV_ENTRY("Korvel::CKvMainFrame::JumpToTag");
    wxCommandEvent none;
    OnMenu_File_Tags(none);
    if (CTagsFrame* pane = GetAuiWindow<CTagsFrame>())
        pane->JumpToTag(tag);
}

} // namespace Korvel
