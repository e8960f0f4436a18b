// The clipboard commands of the main window (cut, copy, paste, paste as reference), references to items,
// the rewriting of internal links after a paste, and what other programs drop on the main tree.
//
// A cut copies its branches, writes the clipboard archive and hands it to the clipboard; only once the
// clipboard has taken it do the branches leave the tree, for the recycle bin, never for good: the
// clipboard's content is gone with the next copy or the program's end. Pasting this program's last cut
// back into its database brings the originals back from the recycle bin (same ids, revisions and deleted
// children); any other paste copies. A block on the clipboard comes from any program: it is read through
// the back end's checked reader, one that cannot be read pastes nothing and says why, and an empty one
// is nothing to paste.
#include "main_frame_clipboard.h"

#include <ctime>
#include <memory>
#include <set>
#include <vector>

#include <wx/display.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "clipboard_progress_dialog.h"
#include "clipboard_rules.h"
#include "command_table.h"
#include "error_boxes.h"
#include "i_init_structs.h"
#include "i_plugin_object.h"
#include "item_drop_target.h"
#include "item_tree.h"
#include "kv_app.h"
#include "kv_data_object.h"
#include "logger.h"
#include "main_frame.h"
#include "main_frame_items_menu.h"
#include "main_frame_view_menu.h"
#include "main_tree.h"
#include "plugin_manager.h"
#include "product_name.h"
#include "progress_dialog.h"
#include "settings.h"
#include "standard_types.h"
#include "storix/records.h"
#include "system_clipboard.h"

namespace Korvel
{

namespace
{

constexpr int32_t kStatusNormal = 1;

// A document of the data type for the item, with the application as its host; deleted with its init
// record on every way out.
class CScopedDocument
{
public:
    CScopedDocument(IApplication* application, const wxString& typeId, uint32_t itemId)
    {
        CPluginManager* manager = CPluginManager::Instance();
        mInit = manager->CreateDocumentInitStruct();
        mInit->GetApplication() = application;
        mInit->GetItemId() = itemId;
        mDocument = manager->CreateDocument(typeId, mInit);
    }
    ~CScopedDocument()
    {
        if (mDocument)
            mDocument->Delete();
        mInit->Delete();
    }
    CScopedDocument(const CScopedDocument&) = delete;
    CScopedDocument& operator=(const CScopedDocument&) = delete;

    IDocument* Get() const { return mDocument; }

private:
    DocumentInitStruct* mInit = nullptr;
    IDocument* mDocument = nullptr;
};

// The document made by CreateDocumentFromNew, deleted on every way out of a drop.
struct DocumentDeleter
{
    void operator()(IDocument* document) const
    {
        if (document)
            document->Delete();
    }
};
using DocumentPtr = std::unique_ptr<IDocument, DocumentDeleter>;

std::wstring Blank(const wxString& sentence)
{
    return (sentence + " ").ToStdWstring();
}

// The main tree's drops go to the window's handlers.
class CFrameDropHandler : public IItemDropHandler
{
public:
    explicit CFrameDropHandler(CKvMainFrame* frame) : mFrame(frame) {}
    void OnTreePane_FileDrop(const wxArrayString& files, const wxTreeItemId& target) override
    {
        mFrame->OnTreePane_FileDrop(files, target);
    }
    void OnTreePane_UrlDrop(const wxString& address, const wxTreeItemId& target) override
    {
        mFrame->OnTreePane_UrlDrop(address, target);
    }
    void OnTreePane_RtfDrop(const std::string& rtf, const wxTreeItemId& target) override
    {
        mFrame->OnTreePane_RtfDrop(rtf, target);
    }
    void OnTreePane_TextDrop(const wxString& text, const wxTreeItemId& target) override
    {
        mFrame->OnTreePane_TextDrop(text, target);
    }

private:
    CKvMainFrame* mFrame;
};

void ShowNoItemsBox(wxWindow* parent)
{
    wxMessageDialog box(parent, _("The clipboard does not contain Calvanet database items."), kProductName,
                        wxOK | wxICON_ERROR);
    box.ShowModal();
}

// Reads our items from the open clipboard into data under the paste's progress dialog, which it returns
// for the paste to go on with; null, after telling the user, when the clipboard holds none of our items
// or they cannot be read.
std::unique_ptr<CClipboardProgressDialog> ReadItemsForPaste(wxWindow* parent, CClipboardSession& clipboard,
                                                            CKvDataObject& data)
{
    if (!clipboard.Access().IsSupported(CKvDataObject::Format()))
    {
        ShowNoItemsBox(parent);
        return nullptr;
    }
    auto dialog = std::make_unique<CClipboardProgressDialog>(
        parent, _("Please wait while the items are being pasted from the clipboard."));
    bool arrived = false;
    {
        wxBusyCursor busy;
        arrived = clipboard.Access().GetData(data);
    }
    if (!arrived && data.GetReadResult().mResult == ERR_NOT_FOUND)
    {
        // Offered but empty, or gone meanwhile.
        dialog.reset();
        ShowNoItemsBox(parent);
        return nullptr;
    }
    if (IsError(data.GetReadResult()))
    {
        dialog.reset();
        ShowError(Blank(_("The items on the clipboard cannot be pasted; nothing was pasted.")), parent,
                  data.GetReadResult());
        return nullptr;
    }
    return dialog;
}

} // namespace

Result MakeReference(IApplication* application, uint32_t sourceId, uint32_t parentId)
{
    KV_ENTRY("Korvel::MakeReference");
    IDbBackend* db = application ? application->GetDbBackend() : nullptr;
    if (!db)
        return Result(ERR_POINTER);
    // Only an item of the reference type is read as a reference: the content of another type is not the
    // reference document's to interpret.
    Item kind;
    const Result typeRead = db->ReadItem(sourceId, kind, ItemRead::kDataType);
    if (IsError(typeRead))
        return typeRead;
    uint32_t target = 0;
    if (kind.DataType_() == kTypeReference && Succeeded(GetReferenceSourceId(application, sourceId, target)))
    {
        // A reference to a reference would lead nowhere the user meant: copy the reference instead.
        Item scratch;
        return db->CopyItem(sourceId, parentId, scratch);
    }
    Item item;
    item.ParentId_() = parentId;
    item.DataType_() = kTypeReference;
    Item source;
    Result r = db->ReadItem(sourceId, source, ItemRead::kProperties);
    if (IsError(r))
        return r;
    item.KeyText_() = source.KeyText_();
    item.IconId_() = source.IconId_();
    item.Formatting_() = source.Formatting_();
    r = db->AddItem(item);
    if (IsError(r))
        return r;
    CScopedDocument document(application, kTypeReference, item.ItemId_());
    if (!document.Get())
        return Result(ERR_INTERNAL);
    uint32_t value = sourceId;
    r = document.Get()->SetProperty("SourceItemId", &value);
    if (IsError(r))
        return r;
    return document.Get()->Save(false);
}

void BuildHasCrosslinksMap(std::map<wxString, bool>& hasCrosslinks)
{
    KV_ENTRY("Korvel::BuildHasCrosslinksMap");
    constexpr int kPropertyHasCrossLinks = 2;
    CPluginManager* manager = CPluginManager::Instance();
    for (const auto& [info, library] : manager->GetPlugins())
    {
        if (info.mFlavor != FLAVOR_DATATYPE)
            continue;
        bool flag = false;
        void* value = nullptr;
        if (manager->GetPluginProperty(info.mTypeId, FLAVOR_DATATYPE, kPropertyHasCrossLinks, &value) && value)
        {
            flag = *static_cast<bool*>(value);
            manager->Delete(info.mTypeId, value);
        }
        hasCrosslinks[info.mTypeId] = flag;
    }
}

Result RemapCrossLinks(IApplication* application, IDbProgressSubscriber* progress,
                       const std::map<uint32_t, uint32_t>& idsMap, CLinkRewriteTally* tally)
{
    KV_ENTRY("Korvel::RemapCrossLinks");
    IDbBackend* db = application ? application->GetDbBackend() : nullptr;
    if (!db)
        return Result(ERR_POINTER);
    std::map<wxString, bool> hasCrosslinks;
    BuildHasCrosslinksMap(hasCrosslinks);
    const size_t total = idsMap.size();
    size_t done = 0;
    for (const auto& [oldId, newId] : idsMap)
    {
        Item item;
        Result r = db->ReadItem(newId, item, ItemRead::kDataType);
        if (IsError(r))
            return r;
        const auto found = hasCrosslinks.find(wxString(item.DataType_()));
        // A type that no loaded plug-in announces is taken to hold no links.
        if (found == hasCrosslinks.end() || !found->second)
            continue;
        CScopedDocument document(application, item.DataType_(), newId);
        if (!document.Get())
            return Result(ERR_INTERNAL);
        r = document.Get()->Load();
        if (IsError(r))
            return r;
        r = document.Get()->RemapCrossLinks(idsMap);
        if (r.mResult == ERR_NOT_IMPLEMENTED || r.mResult == ERR_NOT_APPLICABLE)
        {
            // Nothing to save.
        }
        else if (Succeeded(r))
        {
            const Result saved = document.Get()->Save(false);
            if (IsError(saved))
            {
                KV_LOG(LOG_WARNING) << "Saving the rewritten links of item " << newId
                                    << " failed: " << ShowErrorDescription(saved);
                if (tally)
                    tally->Failed(newId);
            }
        }
        else
        {
            KV_LOG(LOG_WARNING) << "RemapCrossLinks returned: " << ShowErrorDescription(r);
            if (tally)
                tally->Failed(newId);
        }
        done += 100;
        if (progress && !progress->OnDbProgress(std::wstring(), static_cast<int>(done / total)))
            return Result(ERR_CANCELLED);
    }
    return Result(RESULT_OK);
}

void CKvMainFrame::BindClipboardCommands()
{
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Items_Cut, this, ID_CUT);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Items_Copy, this, ID_COPY);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Items_Paste, this, ID_PASTE);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Items_PasteReference, this, ID_PASTE_REFERENCE);
    if (CMainTree* tree = GetMainTree())
        tree->SetDropTarget(new CMainTreeDropTarget(tree, std::make_unique<CFrameDropHandler>(this)));
}

void CKvMainFrame::FlushClipboard()
{
    KV_ENTRY("Korvel::CKvMainFrame::FlushClipboard");
    // What this program put on the clipboard lives in its own data objects; the desktop's clipboard
    // keeper, where one runs, takes a copy and offers it after the program ends.
    if (!GetClipboardAccess().Flush())
        KV_LOG(LOG_DETAIL) << "No clipboard keeper took the clipboard's content";
}

void CKvMainFrame::OnMenu_Items_Cut(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_Cut");
    CopyOrCut(kOperationCut, nullptr);
}

void CKvMainFrame::OnMenu_Items_Copy(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_Copy");
    CopyOrCut(kOperationCopy, nullptr);
}

void CKvMainFrame::CopyOrCut(int operation, CItemTree* list)
{
    KV_ENTRY("Korvel::CKvMainFrame::CopyOrCut");
    if (operation != kOperationCopy && operation != kOperationCut)
    {
        KV_LOG(LOG_UNEXPECTED) << "Assert failed: operation == 0 || operation == 1";
        return;
    }
    const bool cut = operation == kOperationCut;
    const wxString errorText = cut ? _("Could not cut.") : _("Could not copy.");
    const wxString saveQuestion =
        cut ? _("Some of the items that you are about to cut were changed but not saved.")
            : _("Some of the items that you are about to copy were changed but not saved.");
    if (!list)
        list = GetMainTree();
    [&]
    {
        if (!list || !gDb.IsDatabaseOpened())
            return;
        CClipboardSession clipboard;
        if (!clipboard.IsOpen())
        {
            KV_LOG(LOG_WARNING) << "The clipboard could not be opened";
            return;
        }
        const bool wholeBranches =
            TakesWholeBranches(operation, ReadSettingLong(L"BranchCopyModeClipboard"));
        std::vector<uint32_t> ids;
        std::set<uint32_t> affected;
        if (wholeBranches)
        {
            std::vector<uint32_t> roots;
            Result r = list->SelectedBranchRoots(roots);
            if (IsError(r))
            {
                ShowError2(this, r);
                return;
            }
            for (uint32_t root : roots)
            {
                // The root is the whole database: it is never copied or cut.
                if (root == Item::ROOT)
                    continue;
                ids.push_back(root);
                affected.insert(root);
                r = gDb.GetBranch(root, affected, kStatusNormal);
                if (IsError(r))
                {
                    ShowError2(this, r);
                    return;
                }
            }
        }
        else
        {
            ids = SelectedItemIds(*list);
            affected.insert(ids.begin(), ids.end());
        }
        if (ids.empty())
        {
            KV_LOG(LOG_WARNING) << "Nothing to copy";
            return;
        }
        if (!SaveIfNeeded(saveQuestion, affected))
        {
            KV_LOG(LOG_DETAIL) << "User cancelled";
            return;
        }
        auto dialog = std::make_unique<CClipboardProgressDialog>(
            this, _("Please wait while the items are being copied to the clipboard."));
        CKvDataObject* data = nullptr;
        try
        {
            data = new CKvDataObject(gDb, dialog.get(), ids, cut ? CKvDataObject::kCut : CKvDataObject::kCopy,
                                     wholeBranches ? IClipboardObject::ENTIRE_BRANCH
                                                   : IClipboardObject::ITEM_ONLY);
        }
        catch (const Result& failure)
        {
            SetCursor(*wxSTANDARD_CURSOR);
            dialog.reset();
            clipboard.Access().Clear();
            ShowError(Blank(errorText), this, failure);
            return;
        }
        // Written now, so that a block that cannot be written is known before anything is removed.
        const Result written = data->Serialize();
        if (IsError(written))
        {
            delete data;
            SetCursor(*wxSTANDARD_CURSOR);
            dialog.reset();
            clipboard.Access().Clear();
            ShowError(Blank(errorText), this, written);
            return;
        }
        const bool taken = clipboard.Access().SetData(data);
        SetCursor(*wxSTANDARD_CURSOR);
        if (!taken)
        {
            dialog.reset();
            clipboard.Access().Clear();
            ShowError(Blank(errorText), this,
                      Result(cut ? _("The clipboard did not take the items, so they stay where they were.")
                                       .ToStdWstring()
                                 : _("The clipboard did not take the items.").ToStdWstring()));
            return;
        }
        if (!cut)
            return;
        // The clipboard holds the items: now they go to the recycle bin, from which their paste brings
        // them back.
        Result firstFailure;
        for (uint32_t root : ids)
        {
            const Result deleted = gDb.DeleteBranch(root);
            if (IsError(deleted) && Succeeded(firstFailure))
                firstFailure = deleted;
        }
        dialog.reset();
        if (IsError(firstFailure))
            ShowError(Blank(_("The items are on the clipboard, but some of them could not be removed from the "
                              "database.")),
                      this, firstFailure);
    }();
    UpdateUI();
}

void CKvMainFrame::OnMenu_Items_Paste(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_Paste");
    CMainTree* tree = GetMainTree();
    wxArrayTreeItemIds selections;
    if (!tree || tree->GetSelections(selections) == 0 || !gDb.IsDatabaseOpened())
        return;
    const uint32_t target = tree->GetNodeItemId(selections[0]);
    CClipboardSession clipboard;
    if (!clipboard.IsOpen())
        return;
    CKvDataObject data;
    std::unique_ptr<CClipboardProgressDialog> dialog = ReadItemsForPaste(this, clipboard, data);
    if (!dialog)
        return;
    const CClipboardObject& record = data.GetClipboardObject();
    if (CKvDataObject::IsLastCut(record) && SameDatabaseFile(record.GetSourceDb(), gDb.GetDbPath()))
    {
        // The originals, ids and links unchanged; a cut purged or restored meanwhile is copied instead.
        const Result restored = gDb.RestoreCut(record, target);
        if (Succeeded(restored))
        {
            CKvDataObject::ForgetLastCut();
            UpdateUI();
            return;
        }
        KV_LOG(LOG_DETAIL) << "The cut cannot be brought back, it is copied: "
                           << ShowErrorDescription(restored);
    }
    Result r = gDb.Paste(record, target, dialog.get());
    if (IsError(r))
    {
        dialog.reset();
        ShowError2(this, r);
        return;
    }
    dialog->SetHint(_("Please wait while links and references are being updated."));
    CLinkRewriteTally tally;
    r = RemapCrossLinks(this, dialog.get(), record.GetIdsMap(), &tally);
    dialog.reset();
    if (IsError(r))
        ShowError2(this, r);
    if (tally.FailedCount() > 0)
    {
        wxMessageDialog box(
            this,
            wxString::Format(_("The internal links of %d pasted items could not be updated; "
                               "they may still lead to items of the database they came from."),
                             static_cast<int>(tally.FailedCount())),
            kProductName, wxOK | wxICON_WARNING);
        box.ShowModal();
    }
}

void CKvMainFrame::OnMenu_Items_PasteReference(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_PasteReference");
    CMainTree* tree = GetMainTree();
    wxArrayTreeItemIds selections;
    if (!tree || tree->GetSelections(selections) != 1 || !gDb.IsDatabaseOpened())
        return;
    const uint32_t target = tree->GetNodeItemId(selections[0]);
    CClipboardSession clipboard;
    if (!clipboard.IsOpen())
        return;
    CKvDataObject data;
    std::unique_ptr<CClipboardProgressDialog> dialog = ReadItemsForPaste(this, clipboard, data);
    if (!dialog)
        return;
    const CClipboardObject& object = data.GetClipboardObject();
    if (!SameDatabaseFile(object.GetSourceDb(), gDb.GetDbPath()))
    {
        dialog.reset();
        wxMessageDialog box(this,
                            _("Cannot paste as reference, because the source database is not the same as the "
                              "destination database. You can only paste items as references within the same "
                              "database."),
                            kProductName, wxOK | wxICON_ERROR);
        box.ShowModal();
        return;
    }
    Result firstFailure;
    for (const CClipboardBranch& branch : object.GetBranches())
    {
        const Result r = MakeReference(this, branch.GetOriginalBranchRoot().ItemId_(), target);
        if (IsError(r) && Succeeded(firstFailure))
            firstFailure = r;
    }
    dialog.reset();
    if (IsError(firstFailure))
        ShowError2(this, firstFailure);
}

void CKvMainFrame::OnTreePane_FileDrop(const wxArrayString& files, const wxTreeItemId& target)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnTreePane_FileDrop");
    if (gDb.IsDatabaseOpened())
    {
        ImportFiles(files, 0, target);
        return;
    }
    if (files.size() == 1)
        OpenDatabase(files[0].ToStdWstring(), false);
    else
        wxBell();
}

void CKvMainFrame::OnTreePane_UrlDrop(const wxString& address, const wxTreeItemId& target)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnTreePane_UrlDrop");
    if (!IsFetchableWebAddress(address.ToStdWstring()))
    {
        // Only web pages are fetched; any other address goes in as its text.
        OnTreePane_TextDrop(address, target);
        return;
    }
    const uint32_t parent = ChooseDropTarget(target);
    uint32_t newId = 0;
    DocumentPtr document(CreateDocumentFromNew(this, parent, L"-", kTypeHtml, &newId));
    if (!document)
        return;
    const std::wstring failed = Blank(_("The item could not be added."));
    Result r = document->Load();
    if (IsError(r))
    {
        document.reset();
        DiscardNewItem(newId);
        ShowError(failed, this, r);
        return;
    }
    {
        CProgressDialog_Imp dialog(this, "HTML", address);
        const wxRect screen = wxDisplay(static_cast<unsigned>(0)).GetGeometry();
        const wxSize size = dialog.GetSize();
        dialog.Move(screen.GetWidth() - size.GetWidth() - 30, screen.GetHeight() - size.GetHeight() - 90);
        dialog.Show();
        document->SetProgressSubscriber(&dialog);
        r = document->Import(address);
        document->SetProgressSubscriber(nullptr);
    }
    if (IsError(r))
    {
        document.reset();
        DiscardNewItem(newId);
        // The page's own reason (why the address could not be fetched) says more than its code.
        if (!r.mText.empty() && r.mResult != ERR_CANCELLED)
            r = Result(r.mText);
        ShowError(failed, this, r);
    }
}

void CKvMainFrame::OnTreePane_RtfDrop(const std::string& rtf, const wxTreeItemId& target)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnTreePane_RtfDrop");
    const uint32_t parent = ChooseDropTarget(target);
    const wxString title = wxString::Format(_("Dropped at %s"), wxString(DropTimeText(std::time(nullptr))));
    uint32_t newId = 0;
    DocumentPtr document(CreateDocumentFromNew(this, parent, title, kTypeRtf, &newId));
    if (!document)
        return;
    Result r = document->Load();
    if (Succeeded(r))
        r = document->SetProperty("RTF", const_cast<char*>(rtf.c_str()));
    if (Succeeded(r))
        r = document->Save(false);
    if (IsError(r))
    {
        document.reset();
        DiscardNewItem(newId);
        ShowError(Blank(_("The item could not be added.")), this, r);
    }
}

void CKvMainFrame::OnTreePane_TextDrop(const wxString& text, const wxTreeItemId& target)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnTreePane_TextDrop");
    const uint32_t parent = ChooseDropTarget(target);
    const wxString title = wxString::Format(_("Dropped at %s"), wxString(DropTimeText(std::time(nullptr))));
    uint32_t newId = 0;
    DocumentPtr document(CreateDocumentFromNew(this, parent, title, kTypePlainText, &newId));
    if (!document)
        return;
    wxString value = text;
    Result r = document->Load();
    if (Succeeded(r))
        r = document->SetProperty("Text", &value);
    if (Succeeded(r))
        r = document->Save(false);
    if (IsError(r))
    {
        document.reset();
        DiscardNewItem(newId);
        ShowError(Blank(_("The item could not be added.")), this, r);
    }
}

} // namespace Korvel
