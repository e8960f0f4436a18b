// What the main tree's drags ask of the main window: the save question before a copy, and references.
#include "kv_app.h"
#include "logger.h"
#include "main_frame.h"
#include "main_frame_clipboard.h"
#include "main_tree.h"
#include "main_tree_drag.h"

namespace Korvel
{

namespace
{

class CFrameDragHost : public IMainTreeDragHost
{
public:
    explicit CFrameDragHost(CKvMainFrame* frame) : mFrame(frame) {}
    bool SaveIfNeeded(const wxString& message, const std::set<uint32_t>& ids) override
    {
        return mFrame->SaveIfNeeded(message, ids);
    }
    Result MakeReference(uint32_t sourceId, uint32_t parentId) override
    {
        return Korvel::MakeReference(mFrame, sourceId, parentId);
    }

private:
    CKvMainFrame* mFrame;
};

} // namespace

void CKvMainFrame::BindMainTreeDrag()
{
    KV_ENTRY("Korvel::CKvMainFrame::BindMainTreeDrag");
    CMainTree* tree = GetMainTree();
    if (!tree)
        return;
    mDragHost = std::make_unique<CFrameDragHost>(this);
    tree->GetDrag().SetHost(mDragHost.get());
}

} // namespace Korvel
