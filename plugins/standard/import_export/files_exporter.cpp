/*
 * Runs the export of selected branches to disk, from the dialogs to the last file written. Export
 * turns the user's choices into a folder and a status mask; ExportTo counts the items, then calls
 * DoExport for each selected root, and DoExport calls itself for the children. A failure noted in
 * mOutcome lets the walk go on, while a thrown Result ends it and is caught in ExportTo. The
 * count, the mask, the outcome and the progress pointer are members shared by these steps, and
 * ExportTo must set them before DoExport runs.
 */
#include "files_exporter.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dirdlg.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "chooser_folder.h"
#include "i_application.h"
#include "i_init_structs.h"
#include "logger.h"
#include "module_pictures.h"
#include "pictures/import_export_pictures.h"
#include "standard_types.h"
#include "text_mode_file.h"
#include "utf.h"

namespace Korvel
{

namespace
{

// With timers left out of the yield, no timer handler runs between two items, while the export's
// transaction may be open.
constexpr long kYieldMask = wxEVT_CATEGORY_ALL & ~wxEVT_CATEGORY_TIMER;
constexpr std::chrono::milliseconds kProgressInterval(50);
// A fixed file name, so the items of one folder that cannot be exported share one marker.
constexpr const char* kNoExportMarker = "some items in this branch do not support exporting";

wxString Tr(const char* text)
{
    return wxGetTranslation(text);
}

} // namespace

// ---- CProgressDialog_Exp ----

// clang-format off
wxBEGIN_EVENT_TABLE(CProgressDialog_Exp, wxDialog)
    EVT_BUTTON(CProgressDialog_Exp::kCancelId, CProgressDialog_Exp::OnCancel)
wxEND_EVENT_TABLE()
    // clang-format on

    CProgressDialog_Exp::CProgressDialog_Exp(wxWindow* parent, const wxString& title, const wxPoint& pos,
                                             const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, pos, size, wxCAPTION | wxSTAY_ON_TOP)
{
    KV_ENTRY("Korvel::CProgressDialog_Exp::CProgressDialog_Exp");
    // The dialog deletes its child controls itself; the member pointers only refer to them and are
    // valid as long as it is.
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(new wxStaticBitmap(this, wxID_ANY,
                                wxBitmap(ImageFromPng(ImportExportPictures::kExportFiles24Png,
                                                      sizeof ImportExportPictures::kExportFiles24Png))),
             0, wxALL, 10);
    top->Add(new wxStaticText(this, wxID_ANY, Tr("Please wait while the items are being exported.")), 1,
             wxEXPAND | wxALL, 10);
    column->Add(top, 0, wxEXPAND);
    // Placeholders: DoExport sets both texts for the first item it reaches.
    mMessageLabel = new wxStaticText(this, wxID_ANY, "Exporting file 1 of 1");
    mItemLabel = new wxStaticText(this, wxID_ANY, "item");
    // ExportTo replaces this range with the number of items; the document gauge keeps 0 to 100.
    mOverallGauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(450, 20));
    mDocumentGauge = new wxGauge(this, wxID_ANY, 100, wxDefaultPosition, wxSize(450, 20));
    for (wxWindow* element : {static_cast<wxWindow*>(mMessageLabel), static_cast<wxWindow*>(mItemLabel),
                              static_cast<wxWindow*>(mOverallGauge), static_cast<wxWindow*>(mDocumentGauge)})
        column->Add(element, 0, wxEXPAND | wxALL, 10);
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(new wxButton(this, kCancelId, Tr("Cancel")));
    column->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
    // Made last, so that this dialog stays enabled.
    mDisabler = std::make_unique<wxWindowDisabler>(this);
}

// Defined here because the header only declares wxWindowDisabler, and unique_ptr needs the full
// type to delete it. Deleting it enables the other windows again.
CProgressDialog_Exp::~CProgressDialog_Exp() = default;

void CProgressDialog_Exp::OnProgress(const wxString& text, int value)
{
    // Values outside the gauge are clamped: 130 shows as 100 and -5 as 0.
    mDocumentGauge->SetValue(std::max(0, std::min(value, mDocumentGauge->GetRange())));
}

void CProgressDialog_Exp::OnCancel(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CProgressDialog_Exp::OnCancel");
    // The flag is never lowered again; each ExportTo starts with a new dialog. The click arrives
    // only when events are dispatched, as DoExport does between items.
    mCancelled = true;
}

// ---- CExportingOptionsDialog ----

CExportingOptionsDialog::CExportingOptionsDialog(wxWindow* parent, const wxString& title, const wxPoint& pos,
                                                 const wxSize& size)
    : wxDialog(parent, wxID_ANY, title, pos, size, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    KV_ENTRY("Korvel::CExportingOptionsDialog::CExportingOptionsDialog");
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    column->Add(
        new wxStaticText(this, wxID_ANY,
                         Tr("The selected branch will now be exported to disk.\nPlease select exporting "
                            "options.")),
        0, wxALL, 10);
    // Both boxes start unchecked, so OK without a change exports normal items only.
    mExportRevisions = new wxCheckBox(this, kRevisionsId, Tr("Export revisions"));
    mExportDeleted = new wxCheckBox(this, kDeletedId, Tr("Export deleted items"));
    column->Add(mExportRevisions, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    column->Add(mExportDeleted, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    wxBoxSizer* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    // wxDialog itself ends the modal loop for the two standard ids, so the class needs no
    // handlers.
    buttons->Add(new wxButton(this, wxID_OK, Tr("OK")));
    buttons->Add(new wxButton(this, wxID_CANCEL, Tr("Cancel")), 0, wxLEFT, 5);
    column->Add(buttons, 0, wxEXPAND | wxALL, 10);
    SetSizerAndFit(column);
}

// ---- CreateFolder ----

wxString CreateFolder(const wxString& base, const wxString& desiredName)
{
    KV_ENTRY("Korvel::CreateFolder");
    const std::wstring name = ExportFolderName(desiredName.ToStdWstring());
    // Making the folder is the test of whether the name is free, so that a folder made by someone else
    // meanwhile is never shared.
    std::wstring path;
    // The search stops as soon as the callback answers false, which it does after success and also
    // after an error such as a missing permission, where other names would not help. This flag
    // tells the two apart.
    bool made = false;
    const bool chosen = ChooseExportFolder(
        base.ToStdWstring(), name,
        [&made](const std::wstring& candidate)
        {
            if (::mkdir(WideToUtf8(candidate).c_str(), 0777) == 0)
            {
                made = true;
                return false;
            }
            // Only an existing entry, be it a folder or a plain file, leads to the next numbered
            // name.
            return errno == EEXIST;
        },
        path);
    if (!chosen || !made)
    {
        KV_LOG(LOG_UNEXPECTED) << "Could not create folder '" << path;
        return wxString();
    }
    return wxString(path);
}

// ---- CFilesExporter ----

CFilesExporter::CFilesExporter(IExporterInitStruct* init)
    : mParentWindow(init ? init->GetParentWindow() : nullptr), mItemIds(init ? init->GetItemIds() : nullptr),
      mHelper(init),
      mSettings(init && init->GetApplication() ? init->GetApplication()->GetSettings() : nullptr)
{
    KV_ENTRY("Korvel::CFilesExporter::CFilesExporter");
}

wxImage* CFilesExporter::GetDatatypeIcon24()
{
    return NewImageFromPng(ImportExportPictures::kExportFiles24Png,
                           sizeof ImportExportPictures::kExportFiles24Png);
}

Result CFilesExporter::Export(void* param)
{
    KV_ENTRY("Korvel::CFilesExporter::Export");
    wxString folder;
    {
        // The block destroys the chooser before the options dialog opens.
        wxDirDialog chooser(mParentWindow,
                            Tr("Please choose the folder that you want the items to be exported to."),
                            ChooserStartFolder(mSettings));
        if (chooser.ShowModal() != wxID_OK)
            return Result(RESULT_OK);
        folder = chooser.GetPath();
        // Remembered at once, so the choice is kept even if the options dialog is then cancelled.
        RememberChosenFolder(mSettings, folder.ToStdWstring(), true);
    }
    // One bit per status: with both boxes checked the mask is 1 | 2 | 4 = 7.
    int32_t statusMask = 1;
    {
        CExportingOptionsDialog options(mParentWindow, Tr("Options"));
        if (options.ShowModal() != wxID_OK)
            return Result(RESULT_OK);
        if (options.mExportDeleted->GetValue())
            statusMask |= 2;
        if (options.mExportRevisions->GetValue())
            statusMask |= 4;
    }
    return ExportTo(folder, statusMask);
}

Result CFilesExporter::ExportTo(const wxString& folder, int32_t statusMask)
{
    KV_ENTRY_ARGS("Korvel::CFilesExporter::ExportTo", folder.ToStdWstring());
    // Reset for each run, so that one exporter can be used again without old counts or failures.
    mStatusMask = statusMask;
    mCount = 0;
    mOutcome = CExportOutcome();
    std::unique_ptr<CProgressDialog_Exp> progress =
        std::make_unique<CProgressDialog_Exp>(mParentWindow, Tr("Exporting..."));
    // Borrowed from the local owner, and cleared before the return, as the dialog is destroyed
    // there.
    mProgress = progress.get();
    progress->Show();
    // An export reads each item several times. In one transaction the engine takes its file lock, and
    // checks the file for changes, once for the whole export instead of for every statement, which made
    // most of a small item's system calls. The few writes an export makes (a file item's first icon) join
    // it. Where none can be begun (one is open already), the reads run on their own as before.
    CDbBatch reads(mHelper.GetDb());
    reads.Begin();
    // Counting comes first, so a failure here ends the export before anything is written. Its
    // GetBranch calls also let the helper remember the ids, which spares the walk the parent
    // checks.
    Result result = CalcAllItemsCount();
    if (!IsError(result))
    {
        // An empty selection gives mAll = 0, but the gauge gets a range of at least 1.
        mProgress->mOverallGauge->SetRange(std::max<uint32_t>(1, mAll));
        // Nothing thrown may leave this function, or the commit and the clearing of mProgress
        // below would be skipped. A thrown Result takes precedence over failures noted earlier.
        try
        {
            if (mItemIds)
            {
                for (uint32_t root : *mItemIds)
                    DoExport(root, folder);
            }
            result = mOutcome.Get();
        }
        catch (const Result& failure)
        {
            result = failure;
        }
        catch (...)
        {
            result = Result(ERR_FILE_WRITE);
        }
    }
    // Commits after a cancelled or failed walk too. A failed commit is only logged, since the
    // files on disk do not depend on it.
    if (reads.IsOpen())
    {
        const Result committed = reads.Commit();
        if (IsError(committed))
            KV_LOG(LOG_FAILURE) << "The export's own changes were not kept: "
                                << static_cast<int>(committed.mResult);
    }
    // An export reports nothing else when it went through: the status bar says what was written where.
    if (!IsError(result) && mHelper.GetApplication())
    {
        // Items that got only a marker count as exported here.
        const unsigned long n = static_cast<unsigned long>(mCount);
        const wxString text =
            mProgress->IsCancelled()
                ? wxString::Format(wxPLURAL("Export cancelled after %lu item to %s.",
                                            "Export cancelled after %lu items to %s.", n),
                                   n, folder)
                : wxString::Format(wxPLURAL("Exported %lu item to %s.", "Exported %lu items to %s.", n), n,
                                   folder);
        mHelper.GetApplication()->ShowStatusText(text.ToStdWstring());
    }
    mProgress = nullptr;
    return result;
}

Result CFilesExporter::CalcAllItemsCount()
{
    mAll = 0;
    // No selection means zero items, not a failure.
    if (!mItemIds)
        return Result(RESULT_OK);
    for (uint32_t root : *mItemIds)
    {
        // The root is added to the ids of its branch: 3 ids give 4 items. A root lying inside
        // another selected branch is counted twice, just as DoExport visits it twice.
        ++mAll;
        std::set<uint32_t> branch;
        const Result counted = mHelper.GetBranch(root, branch, mStatusMask);
        if (IsError(counted))
            return counted;
        mAll += static_cast<uint32_t>(branch.size());
    }
    KV_LOG(LOG_DETAIL) << "mAll=" << mAll;
    return Result(RESULT_OK);
}

bool CFilesExporter::ProgressDue()
{
    const auto now = std::chrono::steady_clock::now();
    // With items at 0, 20, 40 and 60 ms, the dialog is updated at 0 and 60. The time is stored
    // only when the answer is true, so ask once per item.
    if (mCount != 0 && now - mLastShown < kProgressInterval)
        return false;
    mLastShown = now;
    return true;
}

void CFilesExporter::WriteNoExportMarker(const wxString& folder)
{
    CTextModeFile marker;
    // Close is checked as well, because buffered output may fail only then. The file's name is the
    // whole message.
    if (!marker.Open(wxFileName(folder, kNoExportMarker).GetFullPath()) || !marker.Close())
        mOutcome.Note(Result(ERR_FILE_WRITE));
}

void CFilesExporter::DoExport(uint32_t itemId, const wxString& givenPath)
{
    KV_ENTRY_ARGS("Korvel::CFilesExporter::DoExport", L"itemId=" + std::to_wstring(itemId));
    // The dialog is brought up to date a few times a second: letting the toolkit lay out and draw its
    // texts for every small item cost several times the item's own export. Cancel is read at every item.
    const bool showProgress = ProgressDue();
    // Yields before the flag is read, so a click waiting in the queue stops the export at this
    // item.
    if (showProgress && wxTheApp && mProgress)
        wxTheApp->SafeYieldFor(mProgress, kYieldMask);
    // The flag stays set, so the loops of all callers run out through this same return.
    if (mProgress && mProgress->IsCancelled())
    {
        KV_LOG(LOG_DETAIL) << "User aborted export process";
        return;
    }
    CAutoDeletePtr<IItem> item;
    mHelper.CreateItemObject(item);
    if (!item)
        throw Result(ERR_POINTER);
    const Result read = mHelper.ReadItem(itemId, *item);
    if (IsError(read))
        throw read;
    const bool isFolder = item->DataType_() == kTypeFolder;
    const bool isRevision = item->Status_() == IItem::REVISION;
    const wxString title(item->KeyText_());

    wxString path = givenPath;
    // A revision is reached through its item's children folder. For an item in /out, that is a
    // folder below /out, and "/.." leads back to /out, beside the item's own files.
    if (isRevision)
        path = givenPath + "/..";
    else if (isFolder)
    {
        path = CreateFolder(givenPath, title);
        if (path.empty())
        {
            KV_LOG(LOG_FAILURE) << "Creation of main folder failed";
            mOutcome.Note(Result(ERR_FOLDER_CREATE));
            // Without its folder the whole branch below is skipped; its siblings are still
            // exported.
            return;
        }
    }

    IDocument* rawDocument = nullptr;
    const Result made = mHelper.GetDocument(itemId, rawDocument);
    // Takes ownership before the result is checked, so each way out releases the document.
    CAutoDeletePtr<IDocument> document(rawDocument);
    if (IsError(made))
        throw made;
    if (!document)
    {
        KV_LOG(LOG_UNEXPECTED) << "doc==NULL";
        throw Result(ERR_DATA_TYPE);
    }
    KV_LOG(LOG_DEBUG) << "Loading document";
    const Result loaded = document->Load();
    // Set after Load, so only the export itself moves the document gauge.
    document->SetProgressSubscriber(mProgress);
    if (mProgress && showProgress)
    {
        mProgress->mMessageLabel->SetLabel(
            wxString::Format(Tr("Exporting item %d of %d"), mCount + 1, static_cast<int>(mAll)));
        // mCount holds finished items: with 4 done of 10 the label says 5 of 10 and the gauge
        // stands at 4.
        mProgress->mOverallGauge->SetValue(std::min(mCount, mProgress->mOverallGauge->GetRange()));
        mProgress->mItemLabel->SetLabel(title);
    }
    if (IsError(loaded))
    {
        // Its content is not written (an empty or stale file would pass for it); the export goes on
        // and reports the failure at the end.
        KV_LOG(LOG_FAILURE) << "Load failed: " << static_cast<int>(loaded.mResult);
        mOutcome.Note(loaded);
    }
    else
    {
        KV_LOG(LOG_DEBUG) << "Exporting";
        const Result exported = document->Export(path);
        if (exported.mResult == ERR_NOT_IMPLEMENTED)
        {
            KV_LOG(LOG_DETAIL) << "Export not implemented for this data type";
            // No failure is noted for this, so the export can still end with success.
            WriteNoExportMarker(path);
        }
        else if (IsError(exported))
        {
            KV_LOG(LOG_FAILURE) << "Export failed: " << static_cast<int>(exported.mResult);
            mOutcome.Note(exported);
        }
    }
    // Counts items whose load or export failed too, which keeps the progress moving.
    ++mCount;

    if (isRevision)
        return;
    std::set<uint32_t> children;
    if (IsError(mHelper.GetChildren(itemId, children, mStatusMask)) || children.empty())
        return;
    wxString kidsPath = path;
    if (!isFolder)
    {
        // Made only when there are children, so an item without any leaves no empty folder.
        kidsPath = CreateFolder(
            path, wxString(ChildrenFolderText(Tr("children of").ToStdWstring(), title.ToStdWstring())));
        if (kidsPath.empty())
        {
            KV_LOG(LOG_FAILURE) << "Creation of kids_path failed";
            mOutcome.Note(Result(ERR_FOLDER_CREATE));
            return;
        }
    }
    // Released before the recursion; otherwise a deep tree would keep the loaded document of every
    // ancestor in memory.
    document.reset();
    item.reset();
    for (uint32_t child : children)
        DoExport(child, kidsPath);
}

} // namespace Korvel
