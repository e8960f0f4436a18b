// The exporter "Export to files": the selected branches become a tree of disk folders and files under
// a folder the user chooses, each item written by its own data type's document. A folder item becomes
// a disk folder; any other item becomes the files its document writes, with its children in a folder
// "(children of '<title>')" beside them; revisions go beside the item they belong to. Every new folder
// gets a name of its own among its siblings ("2_<name>" ... as exported files do).
//
// Result of Export: 0 when every item was written (also after Cancel, which keeps what was written,
// and when the user cancelled a dialog); otherwise the first failure met, reported at the end: the
// export goes on past an item whose content cannot be read or whose file or folder cannot be written.
// A failure to read an item of the selection ends the export with that failure.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "exporter_helper.h"
#include "files_exporter_rules.h"
#include "i_plugin_object.h"

class wxCheckBox;
class wxGauge;
class wxImage;
class wxStaticText;
class wxWindowDisabler;

namespace Korvel
{

class IExporterInitStruct;
class ISettings;

// The progress of a folder export; Cancel only raises the flag, which the export reads before its next
// item. Every other window is disabled while it exists.
class CProgressDialog_Exp : public wxDialog, public IProgressSubscriber
{
public:
    static constexpr int kCancelId = 1000;

    CProgressDialog_Exp(wxWindow* parent, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize);
    ~CProgressDialog_Exp() override;

    // The document's gauge; the text is not shown.
    void OnProgress(const wxString& text, int value) override;
    void OnCancel(wxCommandEvent& event);
    bool IsCancelled() const { return mCancelled; }

    wxStaticText* mMessageLabel;
    wxStaticText* mItemLabel;
    wxGauge* mOverallGauge;
    wxGauge* mDocumentGauge;

private:
    std::unique_ptr<wxWindowDisabler> mDisabler;
    bool mCancelled = false;

    wxDECLARE_EVENT_TABLE();
};

class CExportingOptionsDialog : public wxDialog
{
public:
    static constexpr int kRevisionsId = 10150;
    static constexpr int kDeletedId = 10151;

    CExportingOptionsDialog(wxWindow* parent, const wxString& title, const wxPoint& pos = wxDefaultPosition,
                            const wxSize& size = wxDefaultSize);

    wxCheckBox* mExportRevisions;
    wxCheckBox* mExportDeleted;
};

// Makes a new folder for the name inside base (see ExportFolderName and ChooseExportFolder) and returns
// its path; empty when it cannot be made (logged).
wxString CreateFolder(const wxString& base, const wxString& desiredName);

class CFilesExporter : public IExporter
{
public:
    explicit CFilesExporter(IExporterInitStruct* init);

    void Delete() override { delete this; }
    // Asks for the folder and the options, then ExportTo.
    Result Export(void* param) override;
    // The work after the dialogs: the selected branches into the folder, with the items of the statuses
    // in the mask (1 normal, plus 2 deleted and 4 revisions), under the progress dialog.
    Result ExportTo(const wxString& folder, int32_t statusMask);

    static wxImage* GetDatatypeIcon24();

    uint32_t GetAllCount() const { return mAll; }
    int GetCount() const { return mCount; }

private:
    Result CalcAllItemsCount();
    // Throws a Result when an item of the selection cannot be read or has no document.
    void DoExport(uint32_t itemId, const wxString& path);
    void WriteNoExportMarker(const wxString& folder);
    // Whether the dialog is due to be brought up to date (the first item, then every interval).
    bool ProgressDue();

    wxWindow* mParentWindow;
    const std::vector<uint32_t>* mItemIds;
    CExporterHelper mHelper;
    ISettings* mSettings; // the host's, for the chooser's start folder; may be null
    CProgressDialog_Exp* mProgress = nullptr;
    int32_t mStatusMask = 1;
    uint32_t mAll = 0;
    int mCount = 0;
    std::chrono::steady_clock::time_point mLastShown;
    CExportOutcome mOutcome;
};

} // namespace Korvel
