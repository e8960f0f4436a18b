// The view of an e-mail item: the message shown read-only in the embedded browser under a strip of four
// buttons (Send/Reply, View source, Export message, Export attachments). A plain-text message is shown as a
// page built here; an HTML message is unpacked into the view's own private folder (the browser shows no
// MIME archive) and loaded from there, and the block of its header fields is put at the top of the loaded
// page. Nothing is loaded from the network: the browser blocks every remote load, and a strip above the
// page says when the message asked for remote pictures or styles, with a button that loads them for this
// showing only. Links that leave the message go to the desktop's browser or mail program, only when the
// user clicked them.
// Every file the view writes lives in its private folder, which goes with the view.
#pragma once

#include <memory>

#include <wx/arrstr.h>
#include <wx/timer.h>

#include "email_document.h"
#include "i_plugin_windows.h"

class wxButton;
class wxWebView;
class wxWebViewEvent;

namespace Korvel
{

namespace Browser
{
class CRemoteContentStrip;
}
class CIeHtmlWin;
struct EmailHeaderFields;

class CEmailRenderer : public IRenderer
{
public:
    static constexpr int kSendReplyId = 10122;
    static constexpr int kViewSourceId = 10123;
    static constexpr int kExportId = 10124;
    static constexpr int kAttachmentsId = 10125;
    // How long the view waits after a page arrived (or a search came in) before it changes the page.
    static constexpr int kDelayMs = 30;

    explicit CEmailRenderer(IRendererInitStruct* init);
    ~CEmailRenderer() override;

    // IPluginObject: the view goes with its window.
    void Delete() override { Destroy(); }
    // Shows the item: a new one asks for a message file first (or explains why it stays empty).
    Result Load() override;
    // The view never changes the item.
    Result Save(bool makeRevision) override;
    bool IsDirty() override { return false; }
    // Marks the words in the page once it has loaded.
    void HighlightSearch(const wxArrayString& words) override;

    // Null when the browser could not be made.
    wxWebView* GetBrowser() const;
    wxButton* GetButton(int id) const;
    // The page loaded from the view's folder; empty for a page built here.
    const wxString& GetShownFile() const { return mShownFile; }
    // The view's private folder; empty until the view first needed one.
    const wxString& GetTempFolder() const { return mTempFolder; }
    // Whether changes of the page (the header block, marks) are still waiting.
    bool HasPendingActions() const { return mPending != 0 || mRunningActions; }
    // The strip that says that remote pictures and styles were not loaded; shown only then.
    Browser::CRemoteContentStrip* GetRemoteContentStrip() const { return mRemoteStrip; }

    CEmailDocument mDocument;

private:
    // Pending changes of the loaded page, run in this order.
    enum PendingAction : unsigned
    {
        PENDING_HEADER = 1,
        PENDING_HIGHLIGHT = 2,
        PENDING_REMOTE_CHECK = 4,
    };

    Result HandleNewItem();
    void ShowExplanation();
    EmailHeaderFields HeaderFields() const;
    wxString FileFilter(bool withOutlook) const;
    // The view's private folder, made on first use.
    wxString TempFolder();
    // A path in the view's folder that names no file yet: stem, then stem_2 ..., with the extension.
    wxString FreeTempPath(const wxString& stem, const wxString& extension);
    // The message written to a fresh file of the view's folder; empty (after the box) when that failed.
    wxString ExportCopy(const wxString& stem, const wxString& extension);
    void Schedule(unsigned action);
    // Whether the page that the delayed actions are meant for has loaded.
    bool PageReady();
    void WriteEmailInfo();
    // Shows the strip when the loaded page refers to remote objects that the browser held back.
    void CheckRemoteReferences();
    void Layout_();
    wxString Describe(const Result& result) const;

    void OnSizeEvt(wxSizeEvent& event);
    void OnDocumentComplete(wxWebViewEvent& event);
    void OnBeforeNavigate(wxWebViewEvent& event);
    void OnNewWindow(wxWebViewEvent& event);
    void OnDelayedActionTimer(wxTimerEvent& event);
    void OnCmdOpen(wxCommandEvent& event);
    void OnCmdViewSource(wxCommandEvent& event);
    void OnCmdExport(wxCommandEvent& event);
    void OnCmdAttachments(wxCommandEvent& event);
    void OnLoadRemoteContent(wxCommandEvent& event);
    // Hands an address that leaves the message to the desktop when the user asked for it, or refuses it;
    // true when it stays inside.
    bool FilterNavigation(const wxString& url, bool byUser);

    const bool mReadOnly;
    CIeHtmlWin* mBrowserWindow = nullptr;
    wxButton* mSendReply = nullptr;
    wxButton* mViewSource = nullptr;
    wxButton* mExport = nullptr;
    wxButton* mAttachments = nullptr;
    Browser::CRemoteContentStrip* mRemoteStrip = nullptr;
    wxString mTempFolder;
    wxString mShownFile;
    wxString mShownUrl;
    std::unique_ptr<wxTimer> mTimer;
    unsigned mPending = 0;
    // Whether the shown page is the message's HTML, which gets the header block once it has loaded.
    bool mHtmlPage = false;
    // Whether the browser said that the message's HTML page has loaded.
    bool mHtmlLoaded = false;
    bool mRunningActions = false;
    // False once the view is gone, for the delayed actions that wait for a script's answer.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
    wxArrayString mSearchWords;
    // The delayed actions wait for a page that is still loading, within a limit.
    int mBusyWaits = 0;
};

} // namespace Korvel
