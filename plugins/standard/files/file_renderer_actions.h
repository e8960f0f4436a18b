// The actions page of a file item: what is stored (name, sizes, description), opening a copy in the
// program the desktop associates with it, taking the copy's changes back (with or without a revision of
// the old content), giving an empty item its file and exporting the stored file. The page owns the item's
// document and the recovery mark of the copy it hands out (file_recovery.h); its rules without the
// toolkit are in file_actions_rules.h, where the states are described.
//
// The copy lives in the private folder of opened files under "<n>.<stored name>"; its modification time
// is compared only when the host asks whether the page is dirty, when the item is saved and when the user
// presses "Finished", never by a timer.
#pragma once

#include <cstdint>

#include "file_actions_rules.h"
#include "file_document.h"
#include "file_recovery.h"
#include "i_plugin_windows.h"
#include "window_scroller.h"

class wxButton;
class wxGauge;
class wxStaticText;
class wxTextCtrl;

namespace Korvel
{

class CFileRenderer;
class ISettings;

class CFileRenderer_Actions : public IRenderer, public IProgressSubscriber
{
public:
    using CRecoveryLock = ::Korvel::CRecoveryLock;

    static constexpr int kDescriptionId = 10007;
    static constexpr int kOpenId = 10008;
    static constexpr int kImportId = 10009;
    static constexpr int kExportId = 10010;
    static constexpr int kFinishedId = 10011;
    static constexpr size_t kDescriptionLimit = 590;

    explicit CFileRenderer_Actions(IRendererInitStruct* init);
    ~CFileRenderer_Actions() override;

    // IPluginObject: the page goes with its window.
    void Delete() override { Destroy(); }

    // The document's Load; then NEW (no file) or NORMAL. A page with a copy open keeps its state (the
    // host loads again after every blob write, the page's own take-back included), showing the new facts.
    Result Load() override;
    // Takes a changed copy back without questions (with a revision exactly when the save makes one), then
    // saves the description; the document's result.
    Result Save(bool createRevision) override;
    // The description differs from the stored one, or the open copy's modification time changed.
    bool IsDirty() override;
    bool OnClosing(int why) override;

    // The document's progress during an import or export.
    void OnProgress(const wxString& text, int value) override;

    // Offers the copies that a run which ended abnormally left open (at module load, before any window).
    static void RecoverFiles();

    // A copy for the file view's preview: its full path; false (after telling the user) while the file
    // is open outside, or when no copy could be made.
    bool OpenForInlinePreview(wxString& filename);
    // The file view deleted the preview's copy and the page is back to NORMAL.
    void OnInlinePreviewClosed();
    // Writes the stored file to a private copy; markForRecovery: the copy goes to a program outside, where
    // edits can be made, so a crash leaves it to the recovery offer. A preview's copy is never offered.
    bool ExportForOpening(bool markForRecovery);
    Result HandleNewItem();
    Result Import(const wxString& path);
    Result Export(const wxString& path);
    void SetState(int state);
    void OnOpenedFileChanged(int doReimport, int doRevision, bool doFinish);

    void OnBtnImport(wxCommandEvent& event);
    void OnBtnExport(wxCommandEvent& event);
    void OnBtnOpen(wxCommandEvent& event);
    void OnBtnStopWaiting(wxCommandEvent& event);

    CFileDocument mDocument;
    bool mReadOnly = false;
    bool mInsideFileView = false;
    ISettings* mSettings = nullptr;
    wxStaticText* mFileNameText = nullptr;
    wxStaticText* mSizeText = nullptr;
    wxStaticText* mCompressedText = nullptr;
    wxTextCtrl* mDescriptionCtrl = nullptr;
    wxStaticText* mStatusText = nullptr;
    wxGauge* mGauge = nullptr;
    wxButton* mBtnImport = nullptr;
    wxButton* mBtnOpen = nullptr;
    wxButton* mBtnExport = nullptr;
    wxButton* mBtnFinished = nullptr;
    CWindowScroller mScroller;
    int64_t mOpenedModTime = -1;
    wxString mOpenedFile;
    CRecoveryLock mRecoveryLock;
    int mState = STATE_BIRTH;
    CFileRenderer* mOwner = nullptr;

private:
    void OnIdle(wxIdleEvent& event);
    void OnDescriptionText(wxCommandEvent& event);
    void ShowFileFacts();
    wxString Describe(const Result& result) const;
    void ShowError(const wxString& prefix, const wxString& description);
    // The copy handed out is no longer wanted: deleted, its mark released.
    void DropOpenedCopy();

    wxString mAcceptedDescription;
    bool mAskingForFile = false;
};

// The module's renderer of file items (kept in its table of data types): the document's header is read
// first; a header that cannot be read gives none. A file that a previewer takes gets the file view
// (file_renderer.h) unless the view is read-only; every other one its actions page alone.
IRenderer* CreateFileRenderer(IRendererInitStruct* init);

} // namespace Korvel
