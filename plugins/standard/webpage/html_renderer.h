// The view of a web-page item: the stored page in the embedded browser, and above it a strip with the
// page's original address (the only thing the user edits here) and the button of the import report. An item
// that holds no page yet asks where to import one from each time it is shown, unless the view is read-only.
// A page stored from a web archive is unpacked into the view's own folder (the browser shows no MIME
// archive) and shown from there. The page shows what it stores: the browser loads nothing from the
// network, and a strip says when the page asked for remote pictures or styles, with a button that loads
// them for this showing only. Links that leave the page's own folder are never followed inside the view:
// a web address the user clicked opens in the desktop's browser, a mail address in its mail program; the
// page's own navigations (a refresh, a frame) and anything else are refused.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <wx/dialog.h>

#include "html_document.h"
#include "text_renderer_base.h"

class wxBitmapButton;
class wxListCtrl;
class wxPanel;
class wxStaticText;
class wxTextCtrl;
class wxWebView;
class wxWebViewEvent;

namespace Korvel
{

namespace Browser
{
class CRemoteContentStrip;
}

class CHtmlRenderer : public CTextRendererBase
{
public:
    static constexpr int kBrowserId = 10012;
    static constexpr int kAddressId = 10013;
    static constexpr int kReportButtonId = 0;
    // The strip is at least this high, and higher where the toolkit's controls need more.
    static constexpr int kStripHeight = 26;
    static constexpr int kAddressLimit = 239;

    explicit CHtmlRenderer(IRendererInitStruct* init);
    ~CHtmlRenderer() override;

    // The stored page shown; an item without one starts the import first (never in a read-only view).
    Result Load() override;
    // The address into the page's header; a revision asked for is refused with a box, the save goes on.
    Result Save(bool createRevision) override;
    // The address field differs from the stored address.
    bool IsDirty() override;
    // Marks the searched words in the page shown, once it has loaded.
    void HighlightSearch(const wxArrayString& terms) override;

    int StripHeight() const { return mStripHeight; }
    // The page file the browser was given by Load; empty before.
    const wxString& GetShownFile() const { return mShownFile; }
    // Whether the browser runs the scripts that the page carries, and whether the settings asked for frames.
    bool PageScriptsOn() const;
    bool FramesSetting() const { return mFramesEnabled; }
    // Until the shown page has loaded and the view has asked it for its remote references, yielding to the
    // toolkit's own events (not to the user's), at most the time limit; false when it did not load in time
    // or there is no browser.
    bool WaitDocumentComplete(int limitMs = 15000);
    // The view's own folder, for a page unpacked from a web archive; empty until one was needed.
    const wxString& GetViewFolder() const { return mViewFolder; }
    // The strip that says that remote pictures and styles were not loaded; shown only then.
    Browser::CRemoteContentStrip* GetRemoteContentStrip() const { return mRemoteStrip; }
    // Whether the loaded page is still to be asked for its remote references (a script of the view's own).
    bool HasPendingCheck() const { return mCheckPending || mChecking; }

    wxWindow* mParentWindow;
    wxPanel* mStrip = nullptr;
    wxStaticText* mLabel = nullptr;
    wxTextCtrl* mAddress = nullptr;
    wxWebView* mBrowser = nullptr;
    CHtmlDocument mDocument;
    wxBitmapButton* mReportButton = nullptr;
    bool mImporting = false;

    void OnSize(wxSizeEvent& event);
    void OnImportReport(wxCommandEvent& event);
    void OnOriginalUrlTextEnter(wxCommandEvent& event);
    void OnBeforeNavigate(wxWebViewEvent& event);

protected:
    // The view shows no text of its own to edit.
    RichEdit::CRtfCtrl* GetTextCtrl() const override { return nullptr; }

private:
    Result HandleNewItem();
    // The work with a progress window that the document reports to, for as long as it runs.
    Result WithProgress(const std::function<Result()>& work);
    // The address names the page file that Load gave the browser.
    bool IsShownPage(const wxString& url) const;
    void OnPageLoaded(wxWebViewEvent& event);
    void OnLoadRemoteContent(wxCommandEvent& event);
    // Shows the strip when the loaded page refers to remote objects that the browser held back.
    void CheckRemoteReferences();
    void LayoutChildren();
    // The page of a stored web archive written into a fresh folder of the view's own; empty on failure.
    wxString UnpackArchive(const wxString& archive);

    bool mReadOnly = false;
    bool mScriptsSetting = false;
    bool mFramesEnabled = false;
    bool mPageLoaded = false;
    int mStripHeight = kStripHeight;
    wxString mShownFile;
    wxString mViewFolder;
    Browser::CRemoteContentStrip* mRemoteStrip = nullptr;
    bool mCheckPending = false;
    // A script run waits for its answer in an event loop of its own: no second script of the view may
    // start in it, or the two answers would cross.
    bool mChecking = false;
    // False once the view is gone, for a check that waits for a script's answer.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Korvel
