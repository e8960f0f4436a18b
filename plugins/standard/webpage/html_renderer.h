// The view of a web-page item: the stored page in the embedded browser, and above it a strip with the
// page's original address (the only thing the user edits here) and the button of the import report. An item
// that holds no page yet asks where to import one from each time it is shown, unless the view is read-only.
// Links that leave the page's own folder are never followed inside the view: web addresses open in the
// desktop's browser, mail addresses in its mail program, anything else is refused.
#pragma once

#include <functional>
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
    // Until the shown page has loaded, yielding to the toolkit's own events (not to the user's), at most
    // the time limit; false when it did not load in time or there is no browser.
    bool WaitDocumentComplete(int limitMs = 15000);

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

    bool mReadOnly = false;
    bool mScriptsSetting = false;
    bool mFramesEnabled = false;
    bool mPageLoaded = false;
    int mStripHeight = kStripHeight;
    wxString mShownFile;
};

} // namespace Korvel
