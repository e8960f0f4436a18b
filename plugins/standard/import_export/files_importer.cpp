#include "files_importer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "file_document.h"
#include "file_extensions.h"
#include "files_importer_rules.h"
#include "html_document.h"
#include "hint_dialog.h"
#include "i_application.h"
#include "i_init_structs.h"
#include "i_plugin_manager.h"
#include "logger.h"
#include "module_pictures.h"
#include "pictures/import_export_pictures.h"
#include "pictures/standard_pictures.h"
#include "progress_dialog.h"
#include "registry_store.h"
#include "standard_types.h"
#include "text_case.h"
#include "utf.h"

namespace Korvel
{

namespace
{

// Every event category but timers: the progress dialog repaints and takes its Cancel, while the
// program's timers (the monitored folder among them) wait until the import is over.
constexpr long kYieldMask = wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_TIMER;
constexpr std::chrono::milliseconds kProgressInterval(50);
constexpr uint64_t kShownFileSize = 1 << 20;

wxString Tr(const char* text)
{
    return wxGetTranslation(text);
}

// The status-bar line of an import that has nothing for its report.
std::wstring ImportStatusText(size_t added, bool cancelled)
{
    const unsigned long n = static_cast<unsigned long>(added);
    if (n == 0 && !cancelled)
        return Tr("No items were imported.").ToStdWstring();
    const wxString text =
        cancelled
            ? wxString::Format(
                  wxPLURAL("Import cancelled after %lu item.", "Import cancelled after %lu items.", n), n)
            : wxString::Format(wxPLURAL("Imported %lu item.", "Imported %lu items.", n), n);
    return text.ToStdWstring();
}

std::wstring ImporterKey(const wchar_t* name)
{
    return std::wstring(L"Plugins/") + kTypeImportFiles + L"/" + name;
}

// The application key the host named for its modules; empty when it named none.
std::wstring ApplicationKey()
{
    const char* key = std::getenv("KorvelRegKey");
    return key ? Utf8ToWide(std::string(key)) : std::wstring();
}

// The ignore patterns of the setting, filled on first use and by the two setting functions.
std::vector<std::wstring>& PatternCache()
{
    static std::vector<std::wstring> cache;
    return cache;
}

// Batches: big enough that the commits cost little beside the files, small enough that Cancel and a
// crash find little uncommitted.
size_t gBatchFiles = 500;
std::chrono::milliseconds gBatchTime(300);

// The Outlook hint, shown at most once while the module is loaded.
CHintDialog* gOutlookHint = nullptr;

// Files of monitored-folder imports that are not to be taken again while the module is loaded: those
// that could not be renamed, and those that no data type takes (they keep their names).
std::set<std::string>& PassedOver()
{
    static std::set<std::string> paths;
    return paths;
}

// A folder's item title: its last component, separators at the end left out ("/" alone gives an empty
// title, which the back end stores as "-").
std::wstring FolderTitle(const std::wstring& path)
{
    std::wstring trimmed = path;
    while (!trimmed.empty() && trimmed.back() == L'/')
        trimmed.pop_back();
    return LastPathComponent(trimmed);
}

const wchar_t* const kBadNameText =
    L"The file name is not valid UTF-8, so it cannot be imported. Rename the file and import it again.";
const wchar_t* const kLinkPassedOverText =
    L"A symbolic link: passed over, since a monitored folder imports only what is in it.";

template <typename Step> Result Guarded(const Step& step)
{
    // A document that throws has not finished its item: the failure is the file's, and its item goes.
    try
    {
        return step();
    }
    catch (const Result& failure)
    {
        return failure;
    }
    catch (const std::bad_alloc&)
    {
        KV_LOG(LOG_UNEXPECTED) << "Out of memory while importing";
        return Result(ERR_OUT_OF_MEMORY);
    }
    catch (const std::exception& e)
    {
        KV_LOG(LOG_UNEXPECTED) << "Import failed: " << e.what();
        return Result(ERR_INTERNAL);
    }
}

} // namespace

// ---- CImportWhatDialog ----

// clang-format off
wxBEGIN_EVENT_TABLE(CImportWhatDialog, wxDialog)
    EVT_BUTTON(CImportWhatDialog::kImportFilesId, CImportWhatDialog::OnImportFilesBtn)
    EVT_BUTTON(CImportWhatDialog::kImportFolderId, CImportWhatDialog::OnImportFolderBtn)
wxEND_EVENT_TABLE()
    // clang-format on

    CImportWhatDialog::CImportWhatDialog(wxWindow* parent, wxArrayString* list, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      mList(list)
{
    KV_ENTRY("Korvel::CImportWhatDialog::CImportWhatDialog");
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY,
                                 Tr("Choose \"Import files\" to select several files from a single folder. \n"
                                    "Choose \"Import folder\" to import a disk folder with all files and "
                                    "subfolders.")),
                0, wxALL, 10);
    wxBoxSizer* pictures = new wxBoxSizer(wxHORIZONTAL);
    pictures->Add(new wxStaticBitmap(this, wxID_ANY,
                                     wxBitmap(ImageFromPng(ImportExportPictures::kImportFilesPng,
                                                           sizeof ImportExportPictures::kImportFilesPng))));
    pictures->AddStretchSpacer();
    pictures->Add(new wxStaticBitmap(this, wxID_ANY,
                                     wxBitmap(ImageFromPng(ImportExportPictures::kImportFolderPng,
                                                           sizeof ImportExportPictures::kImportFolderPng))));
    column->Add(pictures, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, kImportFilesId, Tr("Import files")));
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, kImportFolderId, Tr("Import folder")));
    column->Add(buttons, 0, wxEXPAND | wxALL, 10);
    column->Add(CreateStdDialogButtonSizer(wxCANCEL), 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
}

void CImportWhatDialog::OnImportFilesBtn(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CImportWhatDialog::OnImportFilesBtn");
    wxFileDialog chooser(this, Tr("Import files"), wxString(), wxString(), Tr("Any file") + " (*.*)|*.*",
                         wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK)
    {
        KV_LOG(LOG_DETAIL) << "User cancelled";
        EndModal(16);
        return;
    }
    wxArrayString paths;
    chooser.GetPaths(paths);
    for (const wxString& path : paths)
        mList->Add(path);
    KV_LOG(LOG_DETAIL) << "User selected files";
    EndModal(4);
}

void CImportWhatDialog::OnImportFolderBtn(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CImportWhatDialog::OnImportFolderBtn");
    wxDirDialog chooser(this, Tr("Please choose the folder that you want to import."));
    if (chooser.ShowModal() != wxID_OK)
    {
        KV_LOG(LOG_DETAIL) << "User cancelled";
        EndModal(16);
        return;
    }
    mList->Add(chooser.GetPath());
    KV_LOG(LOG_DETAIL) << "User selected folder " << chooser.GetPath().ToStdWstring();
    EndModal(4);
}

// ---- CFilesImporter ----

CFilesImporter::CFilesImporter(IImporterInitStruct* init)
    : mParentWindow(init ? init->GetParentWindow() : nullptr),
      mParentItemId(init ? init->GetParentItemId() : 0),
      mManager(init && init->GetApplication() ? init->GetApplication()->GetPluginManager() : nullptr),
      mHelper(init)
{
    KV_ENTRY("Korvel::CFilesImporter::CFilesImporter");
    CAutoDeletePtr<IIcon> icon;
    mHelper.CreateIconObject(icon);
    if (!icon)
        return;
    icon->GetImage().SetData(StandardPictures::kFolder16Png, sizeof StandardPictures::kFolder16Png);
    // The back end hands out the id of an equal image when it has one, so imports share one icon.
    if (!IsError(mHelper.AddIcon(*icon)))
        mFolderIconId = icon->GetIconId();
}

Result CFilesImporter::SetProperty(const wxString& name, void* value)
{
    KV_ENTRY_ARGS("Korvel::CFilesImporter::SetProperty", name.ToStdWstring());
    if (name == "RenameFilesAfterImport" && value)
    {
        mRename = *static_cast<bool*>(value);
        KV_LOG(LOG_DETAIL) << "RenameFilesAfterImport=" << (mRename ? 1 : 0);
        return Result(RESULT_OK);
    }
    KV_LOG(LOG_DETAIL) << "unknown";
    return Result(ERR_NOT_IMPLEMENTED);
}

Result CFilesImporter::Import(void* param)
{
    KV_ENTRY("Korvel::CFilesImporter::Import");
    if (param)
    {
        KV_LOG(LOG_DETAIL) << "param is an wxArrayString";
        return ImportArray(*static_cast<wxArrayString*>(param));
    }
    KV_LOG(LOG_DETAIL) << "param=NULL, will ask user with a dialog";
    wxArrayString list;
    {
        CImportWhatDialog dialog(mParentWindow, &list, Tr("Import what?"));
        dialog.ShowModal();
    }
    return ImportArray(list);
}

wxImage* CFilesImporter::GetDatatypeIcon24()
{
    return NewImageFromPng(ImportExportPictures::kImporter24Png, sizeof ImportExportPictures::kImporter24Png);
}

wxString CFilesImporter::GetIgnoredFilesAndDirectories()
{
    KV_ENTRY("Korvel::CFilesImporter::GetIgnoredFilesAndDirectories");
    std::wstring text = kDefaultIgnorePatterns;
    const std::wstring key = ApplicationKey();
    if (!key.empty())
    {
        if (CRegistryStore* store = CRegistryStore::Open(key))
            store->ReadText(ImporterKey(L"IgnoredFilesAndDirectories"), text);
    }
    PatternCache() = SplitPatterns(text, false);
    return wxString(text);
}

void CFilesImporter::SetIgnoredFilesAndDirectories(const wxString& typed)
{
    KV_ENTRY("Korvel::CFilesImporter::SetIgnoredFilesAndDirectories");
    const std::wstring text = IgnoreSettingText(typed.ToStdWstring());
    const std::wstring key = ApplicationKey();
    if (!key.empty())
    {
        if (CRegistryStore* store = CRegistryStore::Open(key))
            store->WriteText(ImporterKey(L"IgnoredFilesAndDirectories"), text);
    }
    PatternCache() = SplitPatterns(text, false);
}

bool CFilesImporter::ShouldBeIgnored(const wxString& path)
{
    if (PatternCache().empty())
        GetIgnoredFilesAndDirectories();
    return IsIgnoredByPatterns(PatternCache(), path.ToStdWstring());
}

void CFilesImporter::SetBatchLimits(size_t files, std::chrono::milliseconds time)
{
    gBatchFiles = std::max<size_t>(1, files);
    gBatchTime = time;
}

bool CFilesImporter::OpenBatch()
{
    if (mHelper.IsBatchOpen())
        return true;
    const Result begun = mHelper.BeginBatch();
    if (begun.mResult == ERR_TRANSACTION)
    {
        // Another operation or batch is open (an import started while a document of another one asks
        // its question): the items would join it and share its fate, and its files would be marked
        // imported before it is committed. Nothing is touched; a monitored folder hands them over again.
        KV_LOG(LOG_FAILURE) << "Import refused while the database is in the middle of a change";
        mLost = begun;
        return false;
    }
    // Any other failure is the add's to report.
    if (IsError(begun))
        return true;
    mBatchFiles = 0;
    mBatchDone.clear();
    mBatchStart = std::chrono::steady_clock::now();
    return true;
}

bool CFilesImporter::SettleBatch(bool force, const Result& cause)
{
    if (!mHelper.IsBatchOpen())
        return true;
    if (!force && static_cast<size_t>(mBatchFiles) < gBatchFiles &&
        std::chrono::steady_clock::now() - mBatchStart < gBatchTime)
        return true;
    const Result committed = mHelper.CommitBatch();
    std::vector<DiskEntry> done;
    done.swap(mBatchDone);
    const int files = mBatchFiles;
    mBatchFiles = 0;
    if (IsError(committed))
    {
        KV_LOG(LOG_FAILURE) << "A batch of " << files << " imported files was lost: " << committed.mResult;
        mDone -= files;
        mLost = IsError(cause) ? cause : committed;
        return false;
    }
    for (const DiskEntry& file : done)
        MarkFile(file, true);
    return true;
}

bool CFilesImporter::Stopped() const
{
    return Cancelled() || IsError(mLost);
}

bool CFilesImporter::ProgressDue(const DiskEntry& file)
{
    const auto now = std::chrono::steady_clock::now();
    if (now - mLastShown < kProgressInterval && file.mSize < kShownFileSize)
        return false;
    mLastShown = now;
    return true;
}

void CFilesImporter::LetEventsThrough()
{
    if (wxTheApp && mProgress)
        wxTheApp->SafeYieldFor(mProgress, kYieldMask);
}

bool CFilesImporter::Cancelled() const
{
    return mProgress && mProgress->IsCancelled();
}

void CFilesImporter::Fail(const std::wstring& name, const Result& result)
{
    mFailed.push_back(ReportEntry{wxString(name), result});
}

int CFilesImporter::CountFolder(const DiskEntry& folder, FolderChain& chain)
{
    std::vector<DiskEntry> entries;
    if (!ListDiskFolder(folder.mPath, entries))
        return -1;
    chain.emplace_back(folder.mDevice, folder.mInode);
    int count = 0;
    for (const DiskEntry& entry : entries)
    {
        const wxString path(Utf8ToWide(entry.mPath));
        if (ShouldBeIgnored(path))
            continue;
        if (entry.mKind != DiskEntryKind::Folder)
        {
            ++count;
            continue;
        }
        bool onChain = false;
        for (const auto& id : chain)
            onChain = onChain || (id.first == entry.mDevice && id.second == entry.mInode);
        // A folder that cannot be listed is reported when it is imported; here it adds nothing.
        if (!onChain && entry.mNameIsText)
            count += std::max(0, CountFolder(entry, chain));
    }
    chain.pop_back();
    return count;
}

int CFilesImporter::CountFilesToImport(const wxArrayString& list)
{
    int count = 0;
    for (const wxString& path : list)
    {
        const DiskEntry entry = ExamineDiskPath(WideToUtf8(path.ToStdWstring()));
        if (entry.mKind != DiskEntryKind::Folder || ShouldBeIgnored(path) || (mRename && entry.mIsLink))
        {
            ++count;
            continue;
        }
        FolderChain chain;
        const int inside = CountFolder(entry, chain);
        if (inside < 0)
            return -1;
        count += inside;
    }
    return count;
}

Result CFilesImporter::ImportArray(const wxArrayString& list)
{
    KV_ENTRY("Korvel::CFilesImporter::ImportArray");
    const int count = CountFilesToImport(list);
    if (count < 0)
        return Result(ERR_FOLDER_READ);
    mTotal = static_cast<uint32_t>(count);
    mDone = 0;
    mLost = Result();
    mLastShown = std::chrono::steady_clock::time_point();

    std::unique_ptr<CProgressDialog_Imp> progress = std::make_unique<CProgressDialog_Imp>(
        mParentWindow, Tr("Importing..."), Tr("Please wait while the files are being imported."));
    mProgress = progress.get();
    progress->Show();
    progress->mOverallGauge->SetRange(std::max(1, count));
    LetEventsThrough();

    Result outcome;
    for (const wxString& path : list)
    {
        const DiskEntry entry = ExamineDiskPath(WideToUtf8(path.ToStdWstring()));
        Result result;
        if (PassOverLink(entry))
            continue;
        if (entry.mKind == DiskEntryKind::Folder)
        {
            FolderChain chain;
            // The pages of an imported folder may take their files from anywhere in it.
            mImportRoot = entry.mPath;
            result = ImportDiskFolder(entry, mParentItemId, chain);
            mImportRoot.clear();
        }
        else
            result = ImportDiskFile(entry, mParentItemId);
        if (IsError(result))
        {
            outcome = result;
            break;
        }
        if (IsError(mLost))
            break;
    }
    // What the last batch holds is committed, also when the import was cancelled or failed.
    SettleBatch(true, outcome);
    if (IsError(mLost))
        outcome = mLost;
    progress->Hide();
    bool reported = false;
    if (!IsError(outcome) && (!mFailed.empty() || !mNotIndexed.empty()))
    {
        CReportDialog report(mParentWindow, Tr("Import report"), &mHelper);
        if (report.Init(mNotIndexed, mFailed))
        {
            report.ShowModal();
            reported = true;
        }
    }
    // An import with nothing for the report still says that it happened.
    if (!IsError(outcome) && !reported && !list.empty() && mHelper.GetApplication())
        mHelper.GetApplication()->ShowStatusText(
            ImportStatusText(mHelper.GetAddedIds().size(), progress->IsCancelled()));
    mProgress = nullptr;
    // The progress dialog goes here, which enables the other windows again.
    progress.reset();
    return outcome;
}

Result CFilesImporter::ImportDiskFolder(const DiskEntry& folder, uint32_t parentId, FolderChain& chain)
{
    KV_ENTRY_ARGS("Korvel::CFilesImporter::ImportDiskFolder", Utf8ToWide(folder.mPath));
    if (Stopped())
    {
        KV_LOG(LOG_DETAIL) << "User aborted import process";
        return Result(RESULT_OK);
    }
    const std::wstring path = Utf8ToWide(folder.mPath);
    if (ShouldBeIgnored(path))
        return Result(RESULT_OK);

    CAutoDeletePtr<IItem> item;
    mHelper.CreateItemObject(item);
    if (!item)
        return Result(ERR_POINTER);
    item->ParentId_() = parentId;
    item->DataType_() = kTypeFolder;
    item->KeyText_() = FolderTitle(path);
    item->IconId_() = mFolderIconId;
    if (!OpenBatch())
        return mLost;
    const Result added = mHelper.AddItem(*item);
    if (IsError(added))
    {
        SettleBatch(true, added);
        return added;
    }
    const uint32_t folderId = item->ItemId_();
    SettleBatch(false);

    std::vector<DiskEntry> entries;
    if (!ListDiskFolder(folder.mPath, entries))
    {
        // The folder item stays, without children; the report names the folder.
        Fail(folder.mName, Result(ERR_FOLDER_READ));
        return Result(RESULT_OK);
    }
    chain.emplace_back(folder.mDevice, folder.mInode);
    // Subfolders first, each with all its content, then the files; hidden entries are left out.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (const DiskEntry& entry : entries)
        {
            if (entry.mHidden || (entry.mKind == DiskEntryKind::Folder) != (pass == 0))
                continue;
            Result result;
            if (!entry.mNameIsText)
            {
                // Its name cannot become a title, nor a path that a document could open.
                if (!ShouldBeIgnored(entry.mName))
                {
                    KV_LOG(LOG_WARNING) << "Name is not UTF-8: " << entry.mName;
                    Fail(entry.mName, Result(std::wstring(kBadNameText)));
                    if (entry.mKind != DiskEntryKind::Folder)
                        MarkFile(entry, false);
                }
                continue;
            }
            if (PassOverLink(entry))
                continue;
            if (entry.mKind == DiskEntryKind::Folder)
            {
                bool onChain = false;
                for (const auto& id : chain)
                    onChain = onChain || (id.first == entry.mDevice && id.second == entry.mInode);
                if (onChain)
                {
                    if (!ShouldBeIgnored(Utf8ToWide(entry.mPath)))
                    {
                        KV_LOG(LOG_WARNING) << "Link back into a folder being imported: " << entry.mName;
                        Fail(entry.mName, Result(ERR_RECURSION));
                    }
                    continue;
                }
                result = ImportDiskFolder(entry, folderId, chain);
            }
            else
                result = ImportDiskFile(entry, folderId);
            // Every entry is tried; each failure is a line of the report.
            if (IsError(result))
                Fail(entry.mName, result);
        }
    }
    chain.pop_back();
    return Result(RESULT_OK);
}

Result CFilesImporter::Discard(uint32_t itemId)
{
    const Result purged = mHelper.PurgeBranch(itemId);
    if (IsError(purged))
        KV_LOG(LOG_FAILURE) << "The item of a file that was not imported could not be removed: " << itemId;
    return purged;
}

Result CFilesImporter::DiscardFailed(const DiskEntry& file, uint32_t itemId, const Result& failure)
{
    const Result purged = Discard(itemId);
    if (IsError(purged))
    {
        // Refused in a batch that the failure lost, or a failure of its own; the commit tells which.
        SettleBatch(true, failure);
        return purged;
    }
    Fail(file.mName, failure);
    return Result(RESULT_OK);
}

void CFilesImporter::MarkFile(const DiskEntry& file, bool imported)
{
    if (!mRename)
        return;
    const std::wstring mark = imported ? L"done" : L"failed";
    const std::wstring path = Utf8ToWide(file.mPath);
    for (int counter = 0; counter <= kLastMarkCounter; ++counter)
    {
        // The counter's name in bytes: the original bytes stay, whatever they are.
        const std::wstring marked = MarkedFileName(L"", mark, counter);
        const std::string target = file.mPath + WideToUtf8(marked);
        if (RenameWithoutReplacing(file.mPath, target))
            return;
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    KV_LOG(LOG_FAILURE) << "Could not rename " << path << " after its import: " << std::strerror(error);
    Fail(file.mName, Result(ERR_FILE_WRITE));
    PassedOver().insert(file.mPath);
}

bool CFilesImporter::PassOverLink(const DiskEntry& entry)
{
    // A link in a monitored folder may lead anywhere (another user can drop one into a shared folder):
    // what it leads to is never read. A hard link is an ordinary file.
    if (!mRename || !entry.mIsLink)
        return false;
    const std::wstring path = Utf8ToWide(entry.mPath);
    if (ShouldBeIgnored(path) || PassedOver().count(entry.mPath) != 0)
        return true;
    KV_LOG(LOG_WARNING) << "Symbolic link passed over: " << path;
    Fail(entry.mName, Result(std::wstring(kLinkPassedOverText)));
    // The link itself is renamed, never what it leads to.
    MarkFile(entry, false);
    return true;
}

Result CFilesImporter::ImportDiskFile(const DiskEntry& file, uint32_t parentId)
{
    const wxString path(Utf8ToWide(file.mPath));
    // Per file, so at the debug level: the import's own lines are per folder.
    KV_DETAIL_ENTRY_ARGS("Korvel::CFilesImporter::ImportDiskFile", path.ToStdWstring());
    // The dialog is brought up to date a few times a second, and for every file large enough to take a
    // while: laying its texts out for every small file would cost more than the file. Cancel is read at
    // every file.
    const bool showProgress = ProgressDue(file);
    if (showProgress)
        LetEventsThrough();
    if (Stopped())
    {
        KV_LOG(LOG_DETAIL) << "User aborted import process";
        return Result(RESULT_OK);
    }
    if (ShouldBeIgnored(path))
        return Result(RESULT_OK);
    if (mRename && PassedOver().count(file.mPath) != 0)
    {
        KV_LOG(LOG_DETAIL) << "Passed over in this run: " << path.ToStdWstring();
        return Result(RESULT_OK);
    }
    if (file.mKind != DiskEntryKind::File)
    {
        // A pipe would wait for a writer for ever; a broken link has nothing to read.
        KV_LOG(LOG_WARNING) << "Not a readable file: " << path.ToStdWstring();
        Fail(file.mName, Result(ERR_FILE_READ));
        MarkFile(file, false);
        return Result(RESULT_OK);
    }

    CAutoDeletePtr<IItem> item;
    mHelper.CreateItemObject(item);
    if (!item || !mManager)
        return Result(ERR_POINTER);
    item->ParentId_() = parentId;
    item->DataType_() = mManager->GetDataTypeByFilename(path).ToStdWstring();
    if (item->DataType_().empty())
    {
        Fail(file.mName, Result(ERR_DATA_TYPE));
        KV_LOG(LOG_WARNING) << "Unsupported: " << path.ToStdWstring() << "\n";
        if (mRename)
            PassedOver().insert(file.mPath);
        return Result(RESULT_OK);
    }
    if (LowerExtension(file.mName) == L"msg" && item->DataType_() != kTypeEmail && !gOutlookHint)
    {
        gOutlookHint = CHintDialog::Create(
            Tr("Cannot create an 'Email message' item from an Outlook message file (.msg), because the "
               "converter of Outlook message files cannot run on this system: it needs the helper program "
               "ferrix beside Calvanet and the program msgconvert (from the package "
               "libemail-outlook-message-perl). The .msg file will be stored as a 'File' item.\n\nPlease "
               "note that you do not need the converter to view existing 'Email message' items, or to "
               "create such items from regular email files (.eml).")
                .ToStdWstring(),
            mParentWindow, ImporterKey(L"DontShowOutlookMsgHint2"));
        if (gOutlookHint)
            gOutlookHint->Show();
    }
    item->KeyText_() = L"-";

    if (mProgress && showProgress)
    {
        mProgress->mOverallGauge->SetValue(std::min(mDone, mProgress->mOverallGauge->GetRange()));
        mProgress->mOverallLabel->SetLabel(
            wxString::Format(Tr("Importing file %d of %d"), mDone + 1, static_cast<int>(mTotal)));
        mProgress->mElementLabel->SetLabel(wxString(file.mName));
    }

    if (!OpenBatch())
        return mLost;
    const Result added = mHelper.AddItem(*item);
    if (IsError(added))
    {
        MarkFile(file, false);
        // A failure inside the back end lost the batch; the commit tells.
        SettleBatch(true, added);
        return added;
    }
    const uint32_t itemId = item->ItemId_();
    IDocument* rawDocument = nullptr;
    const Result made = mHelper.GetDocument(itemId, rawDocument);
    CAutoDeletePtr<IDocument> document(rawDocument);
    if (IsError(made) || !document)
    {
        // No empty item stays behind for a file that has no document to read it.
        MarkFile(file, false);
        Discard(itemId);
        // Committed before the message box, which lets the program's timers run.
        if (!SettleBatch(true, IsError(made) ? made : Result(ERR_DATA_TYPE)) || IsError(made))
            return IsError(made) ? made : Result(ERR_DATA_TYPE);
        if (mProgress)
            mProgress->Hide();
        wxMessageBox(Tr("Internal error."), Tr("Error"), wxOK | wxICON_ERROR, mParentWindow);
        return Result(ERR_DATA_TYPE);
    }

    if (auto* page = dynamic_cast<CHtmlDocument*>(document.get()))
        page->mImportFolder = wxString::FromUTF8(mImportRoot.c_str());
    document->SetProgressSubscriber(mProgress);
    KV_LOG(LOG_DEBUG) << "Loading document";
    const Result loaded = Guarded([&] { return document->Load(); });
    if (IsError(loaded))
    {
        KV_LOG(LOG_UNEXPECTED) << "Load failed";
        document.reset();
        MarkFile(file, false);
        return DiscardFailed(file, itemId, loaded);
    }
    const Result imported = Guarded([&] { return document->Import(path); });
    if (IsError(imported))
    {
        document.reset();
        MarkFile(file, false);
        return DiscardFailed(file, itemId, imported);
    }
    // A file item whose text could not be extracted cannot be found by its words; the report says so,
    // unless its kind holds no text anyway.
    if (const auto* fileDocument = dynamic_cast<const CFileDocument*>(document.get()))
    {
        const size_t dot = file.mName.rfind(L'.');
        const std::wstring extension =
            dot == std::wstring::npos ? std::wstring() : file.mName.substr(dot + 1);
        if (fileDocument->mFulltextResult != 0 && !IsKnownNonTextFile(wxString(ToLowerText(extension))))
            mNotIndexed.push_back(ReportEntry{wxString(file.mName), Result(RESULT_OK)});
    }
    document.reset();
    ++mDone;
    ++mBatchFiles;
    if (!mHelper.IsBatchOpen())
        MarkFile(file, true);
    else if (mRename)
        mBatchDone.push_back(file);
    SettleBatch(false);
    return Result(RESULT_OK);
}

} // namespace Korvel
