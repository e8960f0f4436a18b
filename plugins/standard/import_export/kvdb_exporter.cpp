/*
 * Exports the selected branches into a new database file. Export asks for the path and, for an
 * encrypted source, the password, then hands both to DoExport. DoExport copies the branches into a
 * snapshot, pastes it into a database under a temporary name, has RemapCrossLinks rewrite the
 * links, closes the database and renames the file. The order matters: the id map is complete only
 * after the paste, the links need the database open, and the rename needs it closed. A failure at
 * any step returns early, and the local objects' destructors clean up.
 */
#include "kvdb_exporter.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filedlg.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "auto_delete_ptr.h"
#include "chooser_folder.h"
#include "i_application.h"
#include "i_db_backend.h"
#include "i_init_structs.h"
#include "i_plugin_manager.h"
#include "kvdb_exporter_rules.h"
#include "logger.h"
#include "module_pictures.h"
#include "pictures/import_export_pictures.h"
#include "save_chooser.h"

namespace Korvel
{

namespace
{

// The property number under which BuildHasCrosslinksMap asks each data type whether its documents
// hold links; the answer is read as a bool.
constexpr int kHasCrossLinksProperty = 2;
// The fields take passwords as long as the password dialogs of the host do.
constexpr int kMaxPasswordLength = 64;

wxString Tr(const char* text)
{
    return wxGetTranslation(text);
}

// Closes the database at the end of the export, whatever happened; a failed close after a failure
// adds nothing to what is reported.
class COpenNewDatabase
{
public:
    // The back end is borrowed, not owned, so this object must be destroyed before the owner of
    // db.
    explicit COpenNewDatabase(IDbBackend* db) : mDb(db) {}
    ~COpenNewDatabase()
    {
        if (mDb && mDb->IsDatabaseOpened())
            mDb->CloseDatabase();
    }
    // Hands out the result of closing, which the destructor has to drop. The export calls this on
    // its success path, so that a failed close stops the rename.
    Result Close() { return mDb->CloseDatabase(); }

private:
    IDbBackend* mDb;
};

// The application as the copies' documents see it: the host's, but with the new database as back end.
class CNewDatabaseApplication : public IApplication
{
public:
    // Both pointers are borrowed. Settings and plug-ins still come from the host and are null
    // without one; the back end alone is swapped.
    CNewDatabaseApplication(IApplication* host, IDbBackend* db) : mHost(host), mDb(db) {}
    IDbBackend* GetDbBackend() override { return mDb; }
    ISettings* GetSettings() override { return mHost ? mHost->GetSettings() : nullptr; }
    IPluginManager* GetPluginManager() override { return mHost ? mHost->GetPluginManager() : nullptr; }
    // The copies are not in the main window's tree.
    Result JumpToItem(uint32_t itemId) override { return Result(ERR_NOT_APPLICABLE); }
    // Opens no selector: the caller gets success with id 0.
    Result ShowItemSelector(uint32_t* itemId) override
    {
        if (itemId)
            *itemId = 0;
        return Result(RESULT_OK);
    }

private:
    IApplication* mHost;
    IDbBackend* mDb;
};

} // namespace

// ---- CExportProtectionDialog ----

// clang-format off
wxBEGIN_EVENT_TABLE(CExportProtectionDialog, wxDialog)
    EVT_BUTTON(wxID_OK, CExportProtectionDialog::OnOk)
    EVT_CHECKBOX(CExportProtectionDialog::kProtectId, CExportProtectionDialog::OnProtect)
wxEND_EVENT_TABLE()
    // clang-format on

    CExportProtectionDialog::CExportProtectionDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, Tr("Password protection"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    KV_ENTRY("Korvel::CExportProtectionDialog::CExportProtectionDialog");
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    wxStaticText* text = new wxStaticText(
        this, wxID_ANY,
        Tr("The database you export from is protected by a password. The new database holds the exported "
           "items in full, so it should be protected too."));
    text->Wrap(400);
    column->Add(text, 0, wxALL, 15);
    mProtect = new wxCheckBox(this, kProtectId, Tr("Protect the new database with a password"));
    // Setting the value in code sends no checkbox event, so OnProtect does not run; the fields
    // start enabled, which fits the ticked box.
    mProtect->SetValue(true);
    column->Add(mProtect, 0, wxLEFT | wxRIGHT, 15);
    wxFlexGridSizer* grid = new wxFlexGridSizer(2, 4, 7);
    grid->AddGrowableCol(1);
    mFirst = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(250, -1), wxTE_PASSWORD);
    mSecond = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxSize(250, -1), wxTE_PASSWORD);
    mFirst->SetMaxLength(kMaxPasswordLength);
    mSecond->SetMaxLength(kMaxPasswordLength);
    grid->Add(new wxStaticText(this, wxID_ANY, Tr("Type new password") + ":"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(mFirst, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, Tr("Type it again") + ":"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(mSecond, 1, wxEXPAND);
    column->Add(grid, 0, wxEXPAND | wxALL, 15);
    column->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 15);
    SetSizerAndFit(column);
}

// Disabling a field keeps its text, so ticking the box again brings back what was typed. OnOk must
// therefore not take the text of an unticked dialog.
void CExportProtectionDialog::OnProtect(wxCommandEvent&)
{
    mFirst->Enable(mProtect->GetValue());
    mSecond->Enable(mProtect->GetValue());
}

void CExportProtectionDialog::OnOk(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CExportProtectionDialog::OnOk");
    const std::wstring first = mFirst->GetValue().ToStdWstring();
    const std::wstring second = mSecond->GetValue().ToStdWstring();
    switch (CheckExportPassword(mProtect->GetValue(), first, second))
    {
    case ExportPasswordProblem::Mismatch:
        wxMessageBox(Tr("The two passwords you typed are not equal. Please try again."),
                     Tr("Password protection"), wxOK | wxICON_ERROR, this);
        return;
    case ExportPasswordProblem::Empty:
        wxMessageBox(Tr("Please type the password of the new database, or untick the protection."),
                     Tr("Password protection"), wxOK | wxICON_ERROR, this);
        return;
    case ExportPasswordProblem::None:
        break;
    }
    // With the box unticked, "abc" left in the fields still gives an empty password, which means
    // no protection.
    mPassword = mProtect->GetValue() ? first : std::wstring();
    // The event table routes the OK button here and the event is not skipped, so this call is what
    // closes the dialog. The returns above leave it open for another try.
    EndModal(wxID_OK);
}

// ---- CKvDbExporter ----

CKvDbExporter::CKvDbExporter(IExporterInitStruct* init)
    : mParentWindow(init ? init->GetParentWindow() : nullptr), mItemIds(init ? init->GetItemIds() : nullptr),
      mApplication(init ? init->GetApplication() : nullptr),
      mDb(mApplication ? mApplication->GetDbBackend() : nullptr),
      mManager(mApplication ? mApplication->GetPluginManager() : nullptr)
{
    // mDb and mManager are fetched through mApplication, so the class must keep mApplication
    // declared before them.
    KV_ENTRY("Korvel::CKvDbExporter::CKvDbExporter");
}

wxImage* CKvDbExporter::GetDatatypeIcon24()
{
    return NewImageFromPng(ImportExportPictures::kExportDatabase24Png,
                           sizeof ImportExportPictures::kExportDatabase24Png);
}

Result CKvDbExporter::Export(void* param)
{
    KV_ENTRY("Korvel::CKvDbExporter::Export");
    if (!mDb)
        return Result(ERR_POINTER);
    wxString path;
    {
        ISettings* settings = mApplication ? mApplication->GetSettings() : nullptr;
        // Named after the branch's first item.
        std::wstring title;
        // An empty selection or a failed read leaves the title empty; neither stops the export,
        // since the title only goes into the suggested file name.
        if (mItemIds && !mItemIds->empty())
        {
            CAutoDeletePtr<IItem> item(mDb->CreateItemObject());
            if (item && !IsError(mDb->ReadItem(mItemIds->front(), *item, ItemRead::kProperties)))
                title = item->KeyText_();
        }
        wxFileDialog chooser(mParentWindow, Tr("Export branch to new Calvanet database"),
                             ChooserStartFolder(settings),
                             Shell::SuggestedFileName(title, L".kvd", Tr("Export").ToStdWstring()),
                             Tr("Calvanet database (*.kvd)|*.kvd"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        path = ChooseSavePath(chooser, L".kvd");
        // An empty path means the chooser was cancelled, which counts as success; the folder is
        // remembered only after a real choice.
        if (path.empty())
            return Result(RESULT_OK);
        RememberChosenFolder(settings, path.ToStdWstring());
    }
    if (path.empty())
    {
        wxMessageBox(Tr("Could not open file."), Tr("Error"), wxOK | wxICON_ERROR, mParentWindow);
        return Result(ERR_FILE_WRITE);
    }
    std::wstring password;
    // For a source without encryption the dialog is skipped and the password stays empty.
    if (mDb->IsDatabaseEncrypted())
    {
        // The copy holds the items in full, blobs included: it is protected unless the user says no.
        CExportProtectionDialog protection(mParentWindow);
        // Cancelling here ends the whole export before any file has been made.
        if (protection.ShowModal() != wxID_OK)
            return Result(RESULT_OK);
        password = protection.GetPassword();
    }
    return DoExport(path, password);
}

Result CKvDbExporter::DoExport(const wxString& path, const std::wstring& password)
{
    KV_ENTRY_ARGS("Korvel::CKvDbExporter::DoExport", path.ToStdWstring());
    // Checked here as well as in Export because this method is public and can be called without
    // the dialogs. mItemIds is first required here; Export merely uses it for the title.
    if (!mDb || !mItemIds)
        return Result(ERR_POINTER);
    wxBusyCursor busy;
    const std::wstring target = path.ToStdWstring();

    // Replacing a database that is open (the source itself, or one in another copy of the program) would
    // pull the file away from under it.
    if (IsDatabaseInUse(target))
    {
        KV_LOG(LOG_WARNING) << "The chosen database is open: " << target;
        return Result(ERR_LOCKED_BY_OTHER);
    }

    // The snapshot is taken before the temporary file exists, so a failed copy leaves nothing on
    // disk. It must live until the end, since its id map serves the link rewrite and the final
    // count.
    CAutoDeletePtr<IClipboardObject> snapshot(mDb->CreateClipboardObject());
    if (!snapshot)
        return Result(ERR_POINTER);
    const Result copied = snapshot->Copy(*mDb, *mItemIds, IClipboardObject::ENTIRE_BRANCH, nullptr);
    if (IsError(copied))
        return copied;

    // Declared before newDb so that it is destroyed after it: the database object is gone before
    // the destructor removes the file.
    CExportTempFile temporary;
    const Result created = temporary.Create(target);
    if (IsError(created))
        return created;
    // A second back end object made by the source's, so that the source database stays open beside
    // the new one.
    CAutoDeletePtr<IDbBackend> newDb(mDb->CreateDbObject());
    if (!newDb)
        return Result(ERR_POINTER);
    {
        // The inner block ends the guard's life before the rename. On an early return the guard
        // closes the database first, then newDb is freed, then the temporary file is removed.
        COpenNewDatabase open(newDb.get());
        const Result opened = newDb->OpenDatabase(temporary.Path(), password);
        if (IsError(opened))
            return opened;
        const Result pasted = newDb->Paste(*snapshot, 0, nullptr);
        if (IsError(pasted))
            return pasted;
        // Has to run after the paste, which gives the copies their new ids, and before the close,
        // since the documents are loaded from and saved to the open new database.
        const Result remapped = RemapCrossLinks(newDb.get(), snapshot->GetIdsMap());
        if (IsError(remapped))
            return remapped;
        // Closed explicitly because a close that fails may mean incomplete data; returning here
        // keeps the file from taking the chosen name.
        const Result closed = open.Close();
        if (IsError(closed))
            return closed;
    }
    // The first step that touches the chosen path: until here, a file already there is unchanged.
    const Result committed = temporary.Commit();
    // The export reports nothing else when it went through: the status bar says what was written where.
    if (!IsError(committed) && mApplication)
    {
        // One map entry stands for one copied item, so the count includes the items below the
        // selected ones. It is unsigned long to fit %lu, and also picks singular or plural: 1
        // gives "Exported 1 item to".
        const unsigned long n = static_cast<unsigned long>(snapshot->GetIdsMap().size());
        mApplication->ShowStatusText(
            wxString::Format(wxPLURAL("Exported %lu item to %s.", "Exported %lu items to %s.", n), n, path)
                .ToStdWstring());
    }
    return committed;
}

// Fills the map with one entry for each data type plug-in; one that does not answer gets false.
// Without a manager the map stays empty, so RemapCrossLinks skips every item and never reaches its
// own unchecked uses of mManager.
void CKvDbExporter::BuildHasCrosslinksMap(std::map<std::wstring, bool>& hasCrosslinks)
{
    KV_ENTRY("Korvel::CKvDbExporter::BuildHasCrosslinksMap");
    if (!mManager)
        return;
    for (const auto& entry : mManager->GetPlugins())
    {
        if (entry.first.mFlavor != FLAVOR_DATATYPE)
            continue;
        const wxString typeId = entry.first.mTypeId;
        bool has = false;
        void* value = nullptr;
        if (mManager->GetPluginProperty(typeId, FLAVOR_DATATYPE, kHasCrossLinksProperty, &value) && value)
        {
            has = *static_cast<bool*>(value);
            // The value was made on the plug-in's side, so it goes back through the manager
            // instead of being deleted here; the bool has to be read before that.
            mManager->Delete(typeId, value);
        }
        KV_LOG(LOG_DETAIL) << typeId.ToStdWstring() << " --> " << has;
        hasCrosslinks[typeId.ToStdWstring()] = has;
    }
}

Result CKvDbExporter::RemapCrossLinks(IDbBackend* newDb, const std::map<uint32_t, uint32_t>& idsMap)
{
    KV_ENTRY("Korvel::CKvDbExporter::RemapCrossLinks");
    std::map<std::wstring, bool> hasCrosslinks;
    BuildHasCrosslinksMap(hasCrosslinks);
    // The copies' documents read and write the new database, never the one exported from, which holds
    // other items under the same ids.
    CNewDatabaseApplication application(mApplication, newDb);
    // Walks the copies in the order of their old ids. If items 5 and 9 were pasted as 1 and 2, it
    // visits 1, then 2. Only newId is valid in newDb; oldId matters as a key of the map handed to
    // each document.
    for (const auto& [oldId, newId] : idsMap)
    {
        KV_LOG(LOG_DEBUG) << "Remap in # " << newId << " \n";
        CAutoDeletePtr<IItem> item(newDb->CreateItemObject());
        // The data type is enough to decide whether the item needs a document at all, so items
        // without links are never loaded.
        const Result read = newDb->ReadItem(newId, *item, ItemRead::kDataType);
        if (IsError(read))
            return read;
        const auto found = hasCrosslinks.find(item->DataType_());
        // A type whose module is not loaded is taken to hold no links.
        if (found == hasCrosslinks.end() || !found->second)
        {
            KV_LOG(LOG_DEBUG) << "no crosslinks";
            continue;
        }
        CAutoDeletePtr<DocumentInitStruct> init(mManager->CreateDocumentInitStruct());
        if (!init)
            return Result(ERR_INTERNAL);
        // The document gets a pointer to the local application object, which is declared outside
        // the loop and so outlives each document.
        init->GetApplication() = &application;
        init->GetItemId() = newId;
        CAutoDeletePtr<IDocument> document(mManager->CreateDocument(item->DataType_(), init.get()));
        if (!document)
        {
            KV_LOG(LOG_UNEXPECTED) << "Null doc";
            return Result(ERR_INTERNAL);
        }
        KV_LOG(LOG_DETAIL) << "Loading...";
        const Result loaded = document->Load();
        if (IsError(loaded))
            return loaded;
        KV_LOG(LOG_DETAIL) << "Calling RemapCrossLinks...";
        // The document gets the whole map, not just its own pair, because a link may lead to any
        // of the copied items.
        const Result remapped = document->RemapCrossLinks(idsMap);
        // A plug-in may announce links and still not support the rewrite. That is no failure: the
        // copy stays as pasted and is not saved.
        if (remapped.mResult == ERR_NOT_IMPLEMENTED || remapped.mResult == ERR_NOT_APPLICABLE)
        {
            KV_LOG(LOG_DETAIL) << "Not impl.";
            continue;
        }
        // Any other error ends the export, and with it the temporary file, so no database with
        // half of its links rewritten takes the chosen name.
        if (IsError(remapped))
        {
            KV_LOG(LOG_UNEXPECTED) << "RemapCrossLinks returned: " << static_cast<int>(remapped.mResult);
            return remapped;
        }
        KV_LOG(LOG_DETAIL) << "Saving...";
        const Result saved = document->Save(false);
        if (IsError(saved))
            return saved;
    }
    return Result(RESULT_OK);
}

} // namespace Korvel
