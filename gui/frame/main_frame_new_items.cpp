// The generated commands of the main window that bring items in and take them out: a new item of each
// data type, a new item from a template, import and export through the plug-ins; and the three
// operations through which drops and the monitored folder put outside content into the database:
// ImportFiles, ChooseDropTarget and CreateDocumentFromNew.
#include <memory>
#include <vector>

#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include "clipboard_rules.h"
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
#include "storix/records.h"

namespace Korvel
{

namespace
{

// ImportFiles always creates this importer, whereas the Import commands take theirs from the list
// of loaded plug-ins.
const wchar_t* const kImportFilesType = L"Import files|D42919FE-5066-14B6-7771-18F4D32D626F";

// The item ids of the main tree's selected nodes, the root as 0, in the order the tree gives them.
std::vector<uint32_t> SelectedNodeItems(CMainTree* tree)
{
    // The root is kept here, unlike in SelectedItemIds, because item 0 is a valid parent for
    // incoming content. Without a tree the list is empty.
    std::vector<uint32_t> ids;
    if (!tree)
        return ids;
    wxArrayTreeItemIds selections;
    tree->GetSelections(selections);
    for (const wxTreeItemId& node : selections)
        ids.push_back(tree->GetNodeItemId(node));
    return ids;
}

// Frees a plug-in object with its own Delete on every way out.
template <class T> struct PluginObjectDeleter
{
    // The object is released through its own Delete and not with the C++ delete operator, so the
    // plug-in's side decides how its memory is freed.
    void operator()(T* object) const
    {
        if (object)
            object->Delete();
    }
};
template <class T> using PluginObjectPtr = std::unique_ptr<T, PluginObjectDeleter<T>>;

// The entry of a generated block; null for an index the list does not have.
const PluginEntry* EntryAt(const std::vector<PluginEntry>& list, int index)
{
    // The whole id block is bound, so an id beyond the loaded plug-ins can arrive here: with three
    // entries, index 3 is logged and gives null. The returned pointer refers into the list and is
    // valid only while the list is unchanged.
    if (index < 0 || static_cast<size_t>(index) >= list.size())
    {
        KV_LOG(LOG_UNEXPECTED) << "No plug-in at index " << index;
        return nullptr;
    }
    return &list[static_cast<size_t>(index)];
}

} // namespace

void CKvMainFrame::BindNewItemCommands()
{
    // The last id of a range is inclusive, hence the minus one: with a block of 100 ids starting
    // at 5000, the range is 5000 to 5099. Each handler subtracts the same first id to get its
    // index.
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Items_NewItem, this, FIRST_NEW_ITEM_ID,
         FIRST_NEW_ITEM_ID + ID_BLOCK_SIZE - 1);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Items_FromTemplate, this, FIRST_TEMPLATE_ID,
         FIRST_TEMPLATE_ID + ID_BLOCK_SIZE - 1);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Items_Import, this, FIRST_IMPORT_ID,
         FIRST_IMPORT_ID + ID_BLOCK_SIZE - 1);
    Bind(wxEVT_MENU, &CKvMainFrame::OnMenu_Items_Export, this, FIRST_EXPORT_ID,
         FIRST_EXPORT_ID + ID_BLOCK_SIZE - 1);
}

void CKvMainFrame::OnMenu_Items_NewItem(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_NewItem");
    CMainTree* tree = GetMainTree();
    wxArrayTreeItemIds selections;
    if (!tree || tree->GetSelections(selections) == 0)
    {
        KV_LOG(LOG_WARNING) << "size==0";
        return;
    }
    // With several nodes selected, the first one reported becomes the parent. The root gives 0,
    // which makes the new item a top-level one.
    const uint32_t parent = tree->GetNodeItemId(selections[0]);
    const PluginEntry* type = EntryAt(mPlugins.mDataTypes, event.GetId() - FIRST_NEW_ITEM_ID);
    if (!type)
        return;
    // A reference needs source items, which a title alone cannot supply, so this entry explains
    // the ways to make one and creates nothing.
    if (type->mTypeId == kTypeReference)
    {
        const wxString text = _("To create a reference, please do one of the following") + ":\n\n- " +
                              _("Select the source items, hold the Alt key (or Ctrl and Shift together) and drag "
                                "them to the destination branch.") +
                              "\n\n- " +
                              _("Copy the source items to the clipboard and paste them as references, using "
                                "the 'Paste reference' menu command.");
        wxMessageDialog box(this, text, _("Create reference"), wxOK);
        box.ShowModal();
        return;
    }
    wxString prompt = _("Enter a title for the new item. ");
    // The hint appears only for types that support it. A dash is stored as the title like any
    // other text here; this method does not replace it.
    if (DataTypeSupportsDash(type->mTypeId))
        prompt += "\n\n" + _("Hint: use a dash (\"-\") to have the title initialized to a default value.");
    wxTextEntryDialog dialog(this, prompt, _("New item"), wxString(), wxOK | wxCANCEL | wxCENTRE);
    // The answer is not needed: the field starts empty and its value is taken over only on OK, so
    // Cancel also leaves an empty title. Giving the field an initial text would break this.
    dialog.ShowModal();
    const wxString title = dialog.GetValue();
    if (title.empty())
    {
        KV_LOG(LOG_DETAIL) << "User cancelled";
        return;
    }
    Item item;
    item.ParentId_() = parent;
    item.KeyText_() = title.ToStdWstring();
    item.DataType_() = type->mTypeId;
    item.Author_() = ReadSettingString(L"AuthorName");
    // AddItem fills in the new item's id, which the tree calls below use.
    const Result r = gDb.AddItem(item);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    // The tree is first asked to bring the item into view; it is then selected only if it really
    // has a node.
    tree->KvEnsureVisible(item.ItemId_());
    if (tree->GetNode(item.ItemId_()).IsOk())
        tree->SelectItemById(item.ItemId_());
}

void CKvMainFrame::OnMenu_Items_FromTemplate(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_FromTemplate");
    CMainTree* tree = GetMainTree();
    wxArrayTreeItemIds selections;
    if (!tree || tree->GetSelections(selections) != 1)
    {
        KV_LOG(LOG_WARNING) << "size!=1";
        return;
    }
    const uint32_t parent = tree->GetNodeItemId(selections[0]);
    std::vector<uint32_t> templates;
    // The list is read anew and the entry's position is looked up in it, so the template entries
    // must be in the order GetAllTemplates gives.
    Result r = gDb.GetAllTemplates(templates);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    const int index = event.GetId() - FIRST_TEMPLATE_ID;
    // The list may have become shorter since the menu was filled. An index past its end is
    // reported, not used.
    if (index < 0 || static_cast<size_t>(index) >= templates.size())
    {
        ShowError2(this, Result(std::wstring(L"Unknown template index")));
        return;
    }
    const uint32_t templateId = templates[static_cast<size_t>(index)];
    Item source;
    // The template is read before the dialog because its title is the initial text.
    r = gDb.ReadItem(templateId, source, ItemRead::kProperties);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    wxTextEntryDialog dialog(this, _("Enter a title for the new item. "), _("New item from template: "),
                             source.KeyText_(), wxOK | wxCANCEL | wxCENTRE);
    const int answer = dialog.ShowModal();
    const wxString title = dialog.GetValue();
    // The answer must be checked here, unlike in OnMenu_Items_NewItem: the field starts with the
    // template's title, so Cancel would still give a text.
    if (answer != wxID_OK || title.empty())
    {
        KV_LOG(LOG_DETAIL) << "User cancelled";
        return;
    }
    Item copy;
    // Copying waits until the dialog is confirmed, so that cancelling leaves nothing behind in the
    // database.
    r = gDb.CopyItem(templateId, parent, copy);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    // The copy is written again only if the user changed the title. If that write fails the error
    // is shown, but the copy stays and is still jumped to below.
    if (title.ToStdWstring() != source.KeyText_())
    {
        copy.KeyText_() = title.ToStdWstring();
        uint32_t revision = 0;
        r = gDb.WriteItem(copy, ItemWrite::kKeyText, false, revision);
        if (IsError(r))
            ShowError2(this, r);
    }
    static_cast<IApplication*>(this)->JumpToItem(copy.ItemId_());
}

void CKvMainFrame::OnMenu_Items_Import(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_Import");
    CMainTree* tree = GetMainTree();
    wxArrayTreeItemIds selections;
    if (!tree || tree->GetSelections(selections) == 0)
    {
        KV_LOG(LOG_WARNING) << "size==0";
        return;
    }
    const PluginEntry* type = EntryAt(mPlugins.mImporters, event.GetId() - FIRST_IMPORT_ID);
    if (!type)
        return;
    // The importer learns its surroundings from this structure: the application, the parent for
    // what it brings in, and the window for its dialogs. The first selected node is the parent.
    ImporterInitStruct init;
    init.GetApplication() = this;
    init.GetParentItemId() = tree->GetNodeItemId(selections[0]);
    init.GetParentWindow() = this;
    KV_LOG(LOG_DETAIL) << "Creating importer";
    PluginObjectPtr<IImporter> importer(CPluginManager::Instance()->CreateImporter(type->mTypeId, &init));
    if (!importer)
    {
        ShowError2(this, Result(std::wstring(L"Could not create importer")));
        return;
    }
    Result r;
    {
        // The guard covers the import alone; the block ends it before an error box can open.
        QuietPurges quiet(sQuietPurges);
        // No file list is passed here, whereas ImportFiles passes one.
        r = importer->Import(nullptr);
    }
    if (IsError(r))
        ShowError((_("Import failed.") + " ").ToStdWstring(), this, r);
}

void CKvMainFrame::OnMenu_Items_Export(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CKvMainFrame::OnMenu_Items_Export");
    CItemViewNotebook* view = GetItemView();
    // The export works from stored data, so unsaved edits would be missing from it. A
    // WarnExportUnsaved setting of 0 turns the question off.
    if (view && view->IsAnyDirty() && ReadSettingLong(L"WarnExportUnsaved") != 0)
    {
        wxMessageDialog box(nullptr,
                            _("There are changed but unsaved items. If you export now, the old data will be "
                              "exported. Please press OK to export anyway, or Cancel to stop."),
                            _("Export"), wxOK | wxCANCEL | wxICON_ERROR);
        if (box.ShowModal() != wxID_OK)
        {
            KV_LOG(LOG_DETAIL) << "User cancelled";
            return;
        }
    }
    CMainTree* tree = GetMainTree();
    if (!tree)
        return;
    // The initialisation structure keeps the address of this list, so it is declared before the
    // exporter and outlives it.
    std::vector<uint32_t> roots;
    Result r = tree->SelectedBranchRoots(roots);
    if (IsError(r))
    {
        ShowError2(this, r);
        return;
    }
    const PluginEntry* type = EntryAt(mPlugins.mExporters, event.GetId() - FIRST_EXPORT_ID);
    if (!type)
        return;
    ExporterInitStruct init;
    init.GetApplication() = this;
    init.GetItemIds() = &roots;
    init.GetParentWindow() = this;
    KV_LOG(LOG_DETAIL) << "Creating exporter";
    PluginObjectPtr<IExporter> exporter(CPluginManager::Instance()->CreateExporter(type->mTypeId, &init));
    if (!exporter)
    {
        ShowError2(this, Result(std::wstring(L"Could not create exporter")));
        return;
    }
    KV_LOG(LOG_DETAIL) << "Exporting";
    r = exporter->Export(nullptr);
    if (IsError(r))
        ShowError((_("Export failed.") + " ").ToStdWstring(), this, r);
}

void CKvMainFrame::ImportFiles(const wxArrayString& files, int mode, const wxTreeItemId& target)
{
    KV_ENTRY("Korvel::CKvMainFrame::ImportFiles");
    CMainTree* tree = GetMainTree();
    // The optional keeps "no target" apart from the root, whose id is 0. A plain number could not
    // tell the two apart.
    std::optional<uint32_t> targetItem;
    if (target.IsOk() && tree)
        targetItem = tree->GetNodeItemId(target);
    // A drop may name its target, while the monitored folder passes an invalid node and mode 1.
    // ChooseImportParent weighs target, selection and mode, and may ask for a clearer selection
    // instead of giving a parent.
    const ImportParent parent = ChooseImportParent(targetItem, SelectedNodeItems(tree), mode);
    if (parent.mAskToSelectOne)
    {
        KV_LOG(LOG_WARNING) << "Please select exactly one item in the tree before dropping";
        wxMessageDialog box(this,
                            _("Please select exactly one item in the tree before dropping. This item will be the "
                              "parent item for imported files."),
                            _("Error"), wxOK | wxICON_ERROR);
        box.ShowModal();
        return;
    }
    ImporterInitStruct init;
    init.GetApplication() = this;
    init.GetParentItemId() = parent.mParent;
    init.GetParentWindow() = this;
    KV_LOG(LOG_DETAIL) << "Creating importer";
    PluginObjectPtr<IImporter> importer(CPluginManager::Instance()->CreateImporter(kImportFilesType, &init));
    if (!importer)
    {
        // Said plainly: the files cannot come in because the importer is missing from this installation.
        ShowError((_("Import failed.") + " ").ToStdWstring(), this,
                  Result(_("The importer of files could not be created.").ToStdWstring()));
        return;
    }
    // The monitored folder depends on the renaming to avoid taking a file twice. If the property
    // cannot be set, nothing is imported, because the same files would come in again at a later
    // tick.
    if (mode == 1)
    {
        KV_LOG(LOG_DETAIL) << "Setting property";
        bool rename = true;
        if (IsError(importer->SetProperty("RenameFilesAfterImport", &rename)))
        {
            ShowError2(this, Result(ERR_INTERNAL));
            return;
        }
    }
    KV_LOG(LOG_DETAIL) << "Importing";
    // Import takes a pointer to a list it could change, so it gets a copy and the caller's list
    // stays as it was.
    wxArrayString list = files;
    Result r;
    {
        QuietPurges quiet(sQuietPurges);
        r = importer->Import(&list);
    }
    if (IsError(r))
        ShowError((_("Import failed.") + " ").ToStdWstring(), this, r);
}

uint32_t CKvMainFrame::ChooseDropTarget(const wxTreeItemId& target)
{
    CMainTree* tree = GetMainTree();
    std::optional<uint32_t> targetItem;
    // As in ImportFiles, an invalid node leaves the target empty, and the choice then rests on the
    // selection.
    if (target.IsOk() && tree)
        targetItem = tree->GetNodeItemId(target);
    return ChooseDropTargetItem(targetItem, SelectedNodeItems(tree));
}

void CKvMainFrame::DiscardNewItem(uint32_t itemId)
{
    QuietPurges quiet(sQuietPurges);
    // A failed removal is only logged, since the caller already shows an error for the content
    // that did not arrive.
    const Result purged = gDb.PurgeBranch(itemId);
    if (IsError(purged))
        KV_LOG(LOG_FAILURE) << "The new item of content that did not come could not be removed: " << itemId;
}

// The item is stored first because the document is opened by its id. On success the caller takes
// over the returned document; on failure the user has been told, the result is null and newId is
// left untouched.
IDocument* CKvMainFrame::CreateDocumentFromNew(CKvMainFrame* frame, uint32_t parent, const wxString& title,
                                               const wxString& typeId, uint32_t* newId)
{
    KV_ENTRY("Korvel::CKvMainFrame::CreateDocumentFromNew");
    Item item;
    item.ParentId_() = parent;
    item.KeyText_() = title.ToStdWstring();
    item.DataType_() = typeId.ToStdWstring();
    item.Author_() = ReadSettingString(L"AuthorName");
    const Result r = gDb.AddItem(item);
    if (IsError(r))
    {
        KV_LOG(LOG_UNEXPECTED) << "gDb.AddItem failed";
        ShowError2(frame, r);
        return nullptr;
    }
    DocumentInitStruct init;
    init.GetApplication() = frame;
    init.GetItemId() = item.ItemId_();
    IDocument* document = CPluginManager::Instance()->CreateDocument(typeId, &init);
    if (!document)
    {
        KV_LOG(LOG_UNEXPECTED) << "!pdoc.IsOk()";
        // Nothing can ever fill the item: it goes again rather than stay behind empty.
        DiscardNewItem(item.ItemId_());
        ShowError2(frame, Result(ERR_INTERNAL));
        return nullptr;
    }
    // The id is optional for the caller and is written only once both the item and its document
    // exist.
    if (newId)
        *newId = item.ItemId_();
    return document;
}

} // namespace Korvel
