// The importer "Import files": disk files and folders become items under one parent item. Each file
// becomes an item of the data type that ranks highest for its name, whose document reads the file in;
// each folder becomes a folder item holding its subfolders (first) and files. It runs on the GUI thread
// under a progress dialog whose Cancel ends the import after the current file (what was imported
// stays), and shows the import report at the end when a file failed or gave no full text.
//
// Results of Import: 0 when the import ran, cancelled or not, with every failed file in the report;
// 1065 when a top-level folder cannot be opened (nothing imported); the failure of a top-level path
// whose item could not be made, which also ends the import (later paths are skipped, no report).
// Inside a folder every entry is tried and each failure is a line of the report.
//
// The items are written in batches of files, each one commit (a batch is committed after so many files
// or so much time, and before Cancel ends the import), so the subscribers hear of a batch's items once
// it is committed, and a crash loses at most the open batch. A failure of the back end inside a batch
// loses the whole batch: the import ends with that failure, and the batch's files are neither kept nor
// marked as imported.
//
// Monitored-folder mode (property "RenameFilesAfterImport"): a file imported whole is renamed with
// ".done" appended, a file that failed with ".failed", never over an earlier file of that name
// ("x.1.failed", "x.2.failed" ...). A file that cannot be renamed is reported and, like a file of no
// data type, is passed over when it is handed to an import again while the module is loaded, since the
// monitored folder would hand it over on every round. A symbolic link is never followed in this mode: it
// is reported and renamed ".failed" itself, whatever it leads to.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <wx/arrstr.h>
#include <wx/dialog.h>

#include "files_importer_disk.h"
#include "i_plugin_object.h"
#include "importer_helper.h"
#include "report_dialog.h"

class wxImage;

namespace Korvel
{

class CProgressDialog_Imp;
class IImporterInitStruct;
class IPluginManager;

// Asks whether to import files or a folder, and puts the chosen paths into the caller's list.
class CImportWhatDialog : public wxDialog
{
public:
    static constexpr int kImportFilesId = 10018;
    static constexpr int kImportFolderId = 10019;

    CImportWhatDialog(wxWindow* parent, wxArrayString* list, const wxString& title);

    void OnImportFilesBtn(wxCommandEvent& event);
    void OnImportFolderBtn(wxCommandEvent& event);

private:
    wxArrayString* mList;

    wxDECLARE_EVENT_TABLE();
};

class CFilesImporter : public IImporter
{
public:
    explicit CFilesImporter(IImporterInitStruct* init);

    void Delete() override { delete this; }
    // "RenameFilesAfterImport" (value: a bool*): 0; any other name 1062.
    Result SetProperty(const wxString& name, void* value) override;
    // param: a wxArrayString* of paths, or null to ask the user with "Import what?".
    Result Import(void* param) override;

    static wxImage* GetDatatypeIcon24();

    // The ignore setting, read directly from the application key ("*.bak *.tmp .svn .git .cvs" when it
    // is missing), and the pattern cache that ShouldBeIgnored matches against.
    static wxString GetIgnoredFilesAndDirectories();
    static void SetIgnoredFilesAndDirectories(const wxString& text);
    static bool ShouldBeIgnored(const wxString& path);

    // The most files a batch takes, and the longest time it stays open, before it is committed.
    static void SetBatchLimits(size_t files, std::chrono::milliseconds time);

    const std::vector<ReportEntry>& GetFailed() const { return mFailed; }
    const std::vector<ReportEntry>& GetNotIndexed() const { return mNotIndexed; }
    uint32_t GetFolderIconId() const { return mFolderIconId; }
    uint32_t GetTotal() const { return mTotal; }
    int GetDone() const { return mDone; }

private:
    // The folders being imported, outermost first, by their identity on disk: a link back to one of
    // them would lead into the same folder again without end.
    using FolderChain = std::vector<std::pair<dev_t, ino_t>>;

    Result ImportArray(const wxArrayString& list);
    Result ImportDiskFolder(const DiskEntry& folder, uint32_t parentId, FolderChain& chain);
    Result ImportDiskFile(const DiskEntry& file, uint32_t parentId);
    int CountFilesToImport(const wxArrayString& list);
    int CountFolder(const DiskEntry& folder, FolderChain& chain);

    void Fail(const std::wstring& name, const Result& result);
    // In monitored-folder mode a symbolic link is reported, marked failed and not followed: true then.
    bool PassOverLink(const DiskEntry& entry);
    // The ".done" or ".failed" rename of monitored-folder mode.
    void MarkFile(const DiskEntry& file, bool imported);
    // Removes the item made for a file that could not be imported.
    Result Discard(uint32_t itemId);
    // Discards the item of a file whose document failed, and reports the file; the failure of the
    // removal otherwise, which ends the import where the failure lost the batch.
    Result DiscardFailed(const DiskEntry& file, uint32_t itemId, const Result& failure);
    void LetEventsThrough();
    // True, and the time noted, when the progress dialog is due to be brought up to date for the file.
    bool ProgressDue(const DiskEntry& file);
    bool Cancelled() const;
    // Cancelled, or a lost batch ended the import.
    bool Stopped() const;
    // A batch is opened before an item is added (when the back end cannot give one, the operations
    // commit one by one). False, with mLost set, when another operation or batch is open.
    bool OpenBatch();
    // Commits the open batch when it is due, or now with force, and then marks its files imported.
    // False when the commit failed: the batch was lost, and mLost ends the import with cause (or with
    // the commit's failure when there is none).
    bool SettleBatch(bool force, const Result& cause = Result());

    wxWindow* mParentWindow;
    uint32_t mParentItemId;
    IPluginManager* mManager;
    CImporterHelper mHelper;
    std::vector<ReportEntry> mFailed;
    std::vector<ReportEntry> mNotIndexed;
    uint32_t mFolderIconId = 0;
    bool mRename = false;
    std::string mImportRoot; // the top-level folder being imported, empty for single files
    uint32_t mTotal = 0;
    int mDone = 0;
    CProgressDialog_Imp* mProgress = nullptr;
    // The open batch: its files, the ones among them to be renamed ".done" once it is committed, and
    // when it was opened.
    int mBatchFiles = 0;
    std::vector<DiskEntry> mBatchDone;
    std::chrono::steady_clock::time_point mBatchStart;
    Result mLost;
    std::chrono::steady_clock::time_point mLastShown;
};

} // namespace Korvel
