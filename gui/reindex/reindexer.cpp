/*
 * Collects the ids of the whole item tree and takes them one by one in ascending order. For each
 * item the record is read and its title written back, then a document is made from the item's data
 * type, loaded, told to reindex and deleted. The id set, the running count and the progress dialog
 * are shared by these steps. An item that cannot be read ends the run, while a document that
 * cannot be made or loaded is logged and passed over.
 */
#include "reindexer.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "error_boxes.h"
#include "storix/db_backend.h"
#include "i_init_structs.h"
#include "i_plugin_object.h"
#include "kv_app.h"
#include "logger.h"
#include "plugin_manager.h"
#include "progress_dialog.h"

namespace Korvel
{

namespace
{

// Every status: revisions and items in the recycle bin are in the index too.
constexpr int32_t kAnyStatus = -1;

// A static inside a function is built on first use, so a factory can be set at any time. While it
// is empty, GetDocument turns to the plug-in manager.
CReindexer::DocumentFactory& Factory()
{
    static CReindexer::DocumentFactory factory;
    return factory;
}

// Lets the dialog repaint and its Cancel button react during the loop. The true argument makes a
// nested call return quietly instead of raising an assertion.
void YieldIfPending()
{
    if (wxTheApp && wxTheApp->Pending())
        wxTheApp->Yield(true);
}

} // namespace

void CReindexer::SetDocumentFactory(DocumentFactory factory)
{
    Factory() = std::move(factory);
}

CReindexer::CReindexer(wxWindow* parent) : mParent(parent), mDb(&gDb)
{
    KV_ENTRY("Korvel::CReindexer::CReindexer");
    const int answer = wxMessageBox(
        _("The full-text search index will now be recreated.\n\nPlease note that normally you do not have to "
          "run this operation, because the index is automatically kept up-to-date at all times by Calvanet. "
          "\n\nPlease press OK to start reindexing."),
        _("Reindex"), wxOK | wxCANCEL | wxICON_INFORMATION, mParent);
    if (answer == wxOK)
        Reindex();
}

// Defined here because the header only declares the progress dialog class, and unique_ptr needs
// the full type to delete it.
CReindexer::~CReindexer() = default;

void CReindexer::Reindex()
{
    KV_ENTRY("Korvel::CReindexer::Reindex");
    const Result r = mDb->GetBranch(0, mItemIds, kAnyStatus);
    if (IsError(r))
    {
        ShowError2(mParent, r);
        return;
    }
    mProgress = std::make_unique<CProgressDialog_Imp>(mParent, _("Rebuilding index..."),
                                                      _("Please wait while the index is being rebuilt."));
    mProgress->mOverallGauge->SetRange(static_cast<int>(mItemIds.size()));
    mProgress->Show();
    YieldIfPending();
    {
        wxBusyCursor busy;
        for (const uint32_t id : mItemIds)
        {
            // The item is processed before Cancel is looked at, so a started item is always
            // finished.
            if (!ReindexItem(id) || mProgress->IsCancelled())
            {
                KV_LOG(LOG_DETAIL) << "User break";
                break;
            }
        }
        mProgress.reset();
    }
}

bool CReindexer::ReindexItem(uint32_t itemId)
{
    KV_ENTRY_ARGS("Korvel::CReindexer::ReindexItem", L"iid=" + std::to_wstring(itemId));
    ++mCount;
    Item item;
    const Result r = mDb->ReadItem(itemId, item, ItemRead::kProperties);
    if (IsError(r))
    {
        ShowError2(mParent, r);
        return false;
    }
    if (mProgress)
    {
        // The gauge shows finished items, the label the current one: for the third of five the
        // gauge is at 2 and the label says 3.
        mProgress->mOverallGauge->SetValue(std::min(mCount - 1, mProgress->mOverallGauge->GetRange()));
        mProgress->mOverallLabel->SetLabel(
            wxString::Format(_("Processing item %d of %d"), mCount, static_cast<int>(mItemIds.size())));
        mProgress->mElementLabel->SetLabel(item.KeyText_());
        mProgress->OnProgress(wxString(), 0);
    }
    YieldIfPending();

    // Refused for revisions and items in the recycle bin, whose rows stay as they are.
    uint32_t revision = 0;
    mDb->WriteItem(item, ItemWrite::kKeyText, false, revision);

    IDocument* document = nullptr;
    if (Succeeded(GetDocument(itemId, document)))
    {
        // The document gets a bare pointer to the dialog; it is deleted below, before Reindex
        // destroys the dialog.
        document->SetProgressSubscriber(mProgress.get());
        if (IsError(document->Load()))
            KV_LOG(LOG_WARNING) << "Document did not load!";
        else
            document->Reindex();
        document->Delete();
    }
    return true;
}

Result CReindexer::GetDocument(uint32_t itemId, IDocument*& document)
{
    KV_ENTRY_ARGS("Korvel::CReindexer::GetDocument", L"iid=" + std::to_wstring(itemId));
    CPluginManager* manager = CPluginManager::Instance();
    DocumentInitStruct* init = manager->CreateDocumentInitStruct();
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    // Null when there is no top window or when it does not implement IApplication.
    init->GetApplication() = dynamic_cast<IApplication*>(top);
    init->GetItemId() = itemId;

    Item item;
    const Result r = mDb->ReadItem(itemId, item, ItemRead::kDataType);
    if (IsError(r))
    {
        KV_LOG(LOG_WARNING) << "Item could not be read!";
        init->Delete();
        return r;
    }
    const wxString dataType(item.DataType_());
    IDocument* made = Factory() ? Factory()(dataType, init) : manager->CreateDocument(dataType, init);
    // Released whether or not a document was made.
    init->Delete();
    if (!made)
    {
        KV_LOG(LOG_WARNING) << "Null document!";
        return Result(ERR_INTERNAL);
    }
    // Set only on success; on failure the caller's pointer stays as it was.
    document = made;
    return Result(RESULT_OK);
}

} // namespace Korvel
