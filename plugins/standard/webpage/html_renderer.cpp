#include "html_renderer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

#include <unistd.h>

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include "browser_view.h"
#include "email_document.h"
#include "email_html_unpack.h"
#include "email_navigation_rules.h"
#include "html_import_dialogs.h"
#include "i_application.h"
#include "i_settings.h"
#include "launcher.h"
#include "logger.h"
#include "mime_message.h"
#include "progress_dialog.h"
#include "remote_content_rules.h"
#include "remote_content_strip.h"
#include "search_highlight.h"
#include "standard_types.h"
#include "utf.h"

namespace Korvel
{

namespace
{

std::wstring PageSettingKey(const wchar_t* name)
{
    return std::wstring(L"Plugins/") + kTypeHtml + L"/" + name;
}

std::string Utf8(const wxString& text)
{
    return WideToUtf8(text.ToStdWstring());
}

// A "file://" address for the path: every byte but the unreserved ones and the slashes escaped, so that
// "#", "?", "%" and blanks in a folder or file name stay part of the path.
wxString FileAddress(const wxString& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string address = "file://";
    for (const unsigned char c : Utf8(path))
    {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~' || c == '/')
            address += static_cast<char>(c);
        else
        {
            address += '%';
            address += kHex[c >> 4];
            address += kHex[c & 0xF];
        }
    }
    return wxString::FromUTF8(address);
}

// Whether the source of an import is a web address rather than a file on disk.
bool IsWebSource(const wxString& source)
{
    const wxString lower = source.Lower();
    return lower.Contains("http://") || lower.Contains("https://");
}

} // namespace

CHtmlRenderer::CHtmlRenderer(IRendererInitStruct* init)
    : CTextRendererBase(init), mParentWindow(init->GetParent()), mDocument(init),
      mReadOnly(init->GetReadOnly())
{
    mScriptsSetting = mSettings && mSettings->ReadLong(PageSettingKey(L"EnableJavaScript"), 0) != 0;
    mFramesEnabled = mSettings && mSettings->ReadLong(PageSettingKey(L"EnableFrames"), 0) != 0;
    mBrowser = Browser::CreateBrowser(this, kBrowserId);
    if (mBrowser)
    {
        // The view shows only stored pages, which came from anywhere: their scripts stay off whatever the
        // setting says. The program's own scripts (the search marks) run either way.
        if (mScriptsSetting)
            KV_LOG(LOG_DETAIL) << "Scripts of stored pages stay off";
        Browser::SetPageScriptsEnabled(mBrowser, false);
        mBrowser->SetSize(init->GetPos().x, init->GetPos().y, init->GetSize().GetWidth(),
                          init->GetSize().GetHeight());
        mBrowser->Bind(wxEVT_WEBVIEW_NAVIGATING, &CHtmlRenderer::OnBeforeNavigate, this);
        mBrowser->Bind(wxEVT_WEBVIEW_LOADED, &CHtmlRenderer::OnPageLoaded, this);
        // A page that failed to load has finished too: nobody waits for it any longer.
        mBrowser->Bind(wxEVT_WEBVIEW_ERROR, &CHtmlRenderer::OnPageLoaded, this);
    }
    else
        KV_LOG(LOG_UNEXPECTED) << "No browser could be made for the web page";

    mStrip = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(-1, kStripHeight),
                         wxTAB_TRAVERSAL | wxBORDER_NONE);
    mLabel = new wxStaticText(mStrip, wxID_ANY, _("Original URL: "), wxPoint(3, 6));
    mAddress = new wxTextCtrl(mStrip, kAddressId, wxString(), wxDefaultPosition, wxDefaultSize);
    mAddress->SetMaxLength(kAddressLimit);
    // Enabled by Load once a page is shown, unless read-only.
    mAddress->Disable();
    mReportButton = new wxBitmapButton(mStrip, kReportButtonId,
                                       wxArtProvider::GetBitmap(wxART_WARNING, wxART_BUTTON, wxSize(16, 16)));
    mReportButton->SetToolTip(
        _("Some linked objects of the webpage could not be imported. Click to view report."));
    mReportButton->Disable();
    // GTK's entries and buttons are taller than the strip's classic height; they are not cut off.
    const int controls =
        std::max(mAddress->GetBestSize().GetHeight(), mReportButton->GetBestSize().GetHeight());
    mStripHeight = std::max(kStripHeight, controls + 2);
    mLabel->Move(3, (mStripHeight - mLabel->GetBestSize().GetHeight()) / 2);
    mRemoteStrip =
        new Browser::CRemoteContentStrip(this, _("Remote pictures and styles of this page are not shown."));

    Bind(wxEVT_SIZE, &CHtmlRenderer::OnSize, this);
    Bind(wxEVT_BUTTON, &CHtmlRenderer::OnLoadRemoteContent, this,
         Browser::CRemoteContentStrip::kLoadButtonId);
    mReportButton->Bind(wxEVT_BUTTON, &CHtmlRenderer::OnImportReport, this);
    mAddress->Bind(wxEVT_TEXT, &CHtmlRenderer::OnOriginalUrlTextEnter, this);
    // Last: the first block of the program's run waits for the browser in an event loop, whose events
    // (the view's first size event among them) must find the view complete.
    if (mBrowser && !Browser::SetRemoteContentBlocked(mBrowser, true))
        KV_LOG(LOG_UNEXPECTED) << "Remote content of stored pages cannot be blocked";
}

CHtmlRenderer::~CHtmlRenderer()
{
    *mAlive = false;
    // Nothing may reach the view while it goes.
    if (mBrowser)
    {
        mBrowser->Unbind(wxEVT_WEBVIEW_NAVIGATING, &CHtmlRenderer::OnBeforeNavigate, this);
        mBrowser->Unbind(wxEVT_WEBVIEW_LOADED, &CHtmlRenderer::OnPageLoaded, this);
        mBrowser->Unbind(wxEVT_WEBVIEW_ERROR, &CHtmlRenderer::OnPageLoaded, this);
    }
    // The unpacked archive is the stored page in the clear: it goes with the view.
    if (!mViewFolder.empty())
    {
        std::error_code error;
        std::filesystem::remove_all(std::filesystem::path(Utf8(mViewFolder)), error);
        if (error)
            KV_LOG(LOG_WARNING) << "Could not remove " << mViewFolder.ToStdWstring() << ": "
                                << error.message();
        // The process's private folder goes too once nothing else uses it.
        ::rmdir(Utf8(wxFileName(mViewFolder).GetPath()).c_str());
    }
}

bool CHtmlRenderer::PageScriptsOn() const
{
    return mBrowser && Browser::PageScriptsEnabled(mBrowser);
}

Result CHtmlRenderer::WithProgress(const std::function<Result()>& work)
{
    CProgressDialog_Imp progress(this, "HTML", wxString());
    // One page, no files, no way to stop it: only the document's step and its gauge say something.
    progress.mOverallLabel->SetLabel(wxString());
    progress.mElementLabel->SetLabel(wxString());
    progress.mStepLabel->SetLabel(wxString());
    if (wxWindow* cancel = progress.FindWindow(CProgressDialog_Imp::kCancelId))
        cancel->Disable();
    const wxRect screen = wxDisplay(static_cast<unsigned>(0)).GetGeometry();
    const wxSize size = progress.GetSize();
    progress.Move(screen.GetWidth() - size.GetWidth() - 30, screen.GetHeight() - size.GetHeight() - 90);
    progress.Show();
    mDocument.SetProgressSubscriber(&progress);
    const Result result = work();
    // The window goes with this call; the document must not report to it afterwards.
    mDocument.SetProgressSubscriber(nullptr);
    return result;
}

Result CHtmlRenderer::Load()
{
    KV_ENTRY("Korvel::CHtmlRenderer::Load");
    // A Load that arrives while this view's import yields to events.
    if (mImporting)
        return Result(RESULT_OK);
    Result result = WithProgress([this] { return mDocument.Load(); });
    if (!IsError(result) && mDocument.mIsNew && !mReadOnly)
    {
        KV_LOG(LOG_DETAIL) << "Document is empty. Will import.";
        result = HandleNewItem();
        mReportButton->Enable(!mDocument.mFailedObjects.empty());
    }
    if (IsError(result) || mDocument.mIsNew)
        return result;
    wxString page = mDocument.mTempDir + "/" + mDocument.mIndexFile;
    if (mDocument.mIndexFile.empty() || !wxFileName::FileExists(page))
    {
        KV_LOG(LOG_UNEXPECTED) << "No page file in the unpacked folder";
        return Result(ERR_INTERNAL);
    }
    if (!mBrowser)
        return Result(ERR_INTERNAL);
    // A stored web archive is shown through its unpacked root page; the stored form stays as it is.
    if (wxFileName(page).GetExt().Lower() == "mht")
    {
        page = UnpackArchive(page);
        if (page.empty())
            return Result(ERR_TEMP_FILE);
    }
    // Every showing starts without remote content.
    Browser::SetRemoteContentBlocked(mBrowser, true);
    if (mRemoteStrip->IsShown())
    {
        mRemoteStrip->Hide();
        LayoutChildren();
    }
    mShownFile = page;
    mPageLoaded = false;
    mBrowser->LoadURL(FileAddress(page));
    mAddress->SetValue(mDocument.mOriginalUrl);
    // The address lives in the stored page's header: it is edited only once there is one.
    mAddress->Enable(!mReadOnly);
    if (mDocument.mOriginalUrl.empty())
    {
        mAddress->SetBackgroundColour(wxColour(255, 255, 0));
        mAddress->Refresh();
        mStrip->SetFocus();
    }
    return Result(RESULT_OK);
}

Result CHtmlRenderer::HandleNewItem()
{
    KV_ENTRY("Korvel::CHtmlRenderer::HandleNewItem");
    wxString source;
    {
        CHtmlImportOptionsDialog options(this);
        if (options.ShowModal() != wxID_OK)
        {
            KV_LOG(LOG_DETAIL) << "User cancelled";
            return Result(RESULT_OK);
        }
        source = options.GetLocation();
        mDocument.mCopyOutsideFolder = options.GetCopyOutsideFolder();
    }
    if (source.empty())
        return Result(RESULT_OK);
    Result imported;
    {
        wxBusyCursor busy;
        mImporting = true;
        // The stored page is read back for the view under the import's own progress window: a second
        // window made and shown for a read of milliseconds would delay the page.
        imported = WithProgress(
            [&]
            {
                Result result = mDocument.Import(source);
                if (!IsError(result))
                    mDocument.Load();
                return result;
            });
        mImporting = false;
    }
    if (IsError(imported))
    {
        // A limit that the page passed says so itself.
        const wxString message =
            imported.mResult == ERR_TEXT && !imported.mText.empty() ? wxString(imported.mText)
            : IsWebSource(source)
                ? _("Could not import the web page. Please make sure that the address is correct and your "
                    "internet connection is up.")
                : _("Could not import HTML file. Make sure that the HTML file was saved to disk with all the "
                    "images and styles (in browser: \"Save As\", \"Web page (complete)\").");
        wxMessageBox(message, _("Error"), wxOK | wxICON_ERROR, mParentWindow);
        return imported;
    }
    return Result(RESULT_OK);
}

Result CHtmlRenderer::Save(bool createRevision)
{
    KV_ENTRY("Korvel::CHtmlRenderer::Save");
    if (createRevision)
        wxMessageBox(_("Data type \"HTML\" does not support revisions. Revision will not be created now."),
                     mDocument.mTitle, wxOK | wxICON_ERROR, this);
    mDocument.mOriginalUrl = mAddress->GetValue();
    return mDocument.Save(createRevision);
}

bool CHtmlRenderer::IsDirty()
{
    return mAddress->GetValue() != mDocument.mOriginalUrl;
}

void CHtmlRenderer::HighlightSearch(const wxArrayString& terms)
{
    KV_ENTRY("Korvel::CHtmlRenderer::HighlightSearch");
    // Without a page shown there is nothing to mark, and nothing to wait for.
    if (terms.empty() || !mBrowser || mShownFile.empty())
        return;
    // Asked while the view's own script waits for its answer: the marks follow once it has it.
    if (mChecking)
    {
        CallAfter([this, terms] { HighlightSearch(terms); });
        return;
    }
    if (!WaitDocumentComplete())
        KV_LOG(LOG_WARNING) << "The page did not finish loading; marking what there is";
    HighlightSearchHtml(mBrowser, terms);
}

bool CHtmlRenderer::WaitDocumentComplete(int limitMs)
{
    if (!mBrowser)
        return false;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!(mPageLoaded && !mBrowser->IsBusy()))
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        // The page's loading and the toolkit's own events go on; the user's input waits.
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_UI | wxEVT_CATEGORY_TIMER | wxEVT_CATEGORY_SOCKET);
        wxMilliSleep(5);
    }
    // The view's check of the loaded page goes first: run later, inside the wait for the answer of a
    // script that follows this wait, the two answers would cross.
    if (mCheckPending)
    {
        const std::shared_ptr<bool> alive = mAlive;
        CheckRemoteReferences();
        if (!*alive)
            return false;
    }
    return true;
}

void CHtmlRenderer::OnPageLoaded(wxWebViewEvent& event)
{
    event.Skip();
    // The browser's first, empty page may report its load late, after the stored page was asked for.
    if (!mShownFile.empty() && event.GetURL() != "about:blank")
    {
        mPageLoaded = true;
        if (event.GetEventType() == wxEVT_WEBVIEW_LOADED && IsShownPage(event.GetURL()) && !mCheckPending)
        {
            mCheckPending = true;
            CallAfter(&CHtmlRenderer::CheckRemoteReferences);
        }
    }
}

wxString CHtmlRenderer::UnpackArchive(const wxString& archive)
{
    std::ifstream in(Utf8(archive), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::unique_ptr<Mime::CMimeMessage> message = in ? Mime::CMimeMessage::Parse(bytes) : nullptr;
    if (!message || !message->HasHtmlBody())
    {
        KV_LOG(LOG_UNEXPECTED) << "The stored web archive holds no page: " << archive.ToStdWstring();
        return wxString();
    }
    if (mViewFolder.empty())
        mViewFolder = NewPrivateTempFolder("calvanet_web_view_");
    if (mViewFolder.empty())
        return wxString();
    // A fresh folder for each showing: a page of an earlier one may still be on its way out.
    std::string folder;
    for (int n = 1; n < 1000 && folder.empty(); ++n)
    {
        const std::string candidate = Utf8(mViewFolder) + "/page" + (n > 1 ? std::to_string(n) : "");
        if (::mkdir(candidate.c_str(), 0700) == 0)
            folder = candidate;
    }
    const std::string page = folder.empty() ? std::string() : UnpackHtmlMessage(*message, folder);
    if (page.empty())
        KV_LOG(LOG_UNEXPECTED) << "Could not unpack the stored web archive";
    return wxString::FromUTF8(page);
}

void CHtmlRenderer::OnSize(wxSizeEvent& event)
{
    LayoutChildren();
}

void CHtmlRenderer::LayoutChildren()
{
    const wxSize client = GetClientSize();
    const int width = client.GetWidth();
    const int height = client.GetHeight();
    const int button = mReportButton->GetSize().GetWidth();
    mReportButton->Move(width - button - 2, 0);
    const int x = mLabel->GetPosition().x + mLabel->GetSize().GetWidth() + 4;
    mAddress->SetSize(x, 2, std::max(width - button - x - 6, 1), mAddress->GetSize().GetHeight());
    mStrip->SetSize(0, 0, width, mStripHeight);
    int top = mStripHeight;
    if (mRemoteStrip->IsShown())
    {
        const int stripHeight = mRemoteStrip->GetBestSize().GetHeight();
        mRemoteStrip->SetSize(0, top, width, stripHeight);
        mRemoteStrip->Layout();
        top += stripHeight;
    }
    if (mBrowser)
        mBrowser->SetSize(0, top, width, std::max(height - top, 0));
}

void CHtmlRenderer::CheckRemoteReferences()
{
    mCheckPending = false;
    if (mChecking || !mBrowser || !mPageLoaded || !Browser::RemoteContentBlocked(mBrowser) ||
        mRemoteStrip->IsShown())
        return;
    // The answer is waited for in an event loop of its own, in which the view can be closed.
    const std::shared_ptr<bool> alive = mAlive;
    wxString answer;
    bool counted = false;
    mChecking = true;
    {
        wxLogNull quiet;
        counted = mBrowser->RunScript(Browser::RemoteReferenceCountScript(), &answer);
    }
    if (!*alive)
        return;
    mChecking = false;
    if (!counted)
    {
        KV_LOG(LOG_WARNING) << "Could not count the remote references";
        return;
    }
    KV_LOG(LOG_DETAIL) << "remote references: " << answer.ToStdWstring();
    if (answer == "0" || !Browser::RemoteContentBlocked(mBrowser))
        return;
    mRemoteStrip->Show();
    LayoutChildren();
}

void CHtmlRenderer::OnLoadRemoteContent(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CHtmlRenderer::OnLoadRemoteContent");
    if (!mBrowser || mShownFile.empty())
        return;
    // For this showing only: the next Load blocks again.
    Browser::SetRemoteContentBlocked(mBrowser, false);
    mRemoteStrip->Hide();
    LayoutChildren();
    mPageLoaded = false;
    mBrowser->LoadURL(FileAddress(mShownFile));
}

void CHtmlRenderer::OnImportReport(wxCommandEvent& event)
{
    KV_USRENTRY("Korvel::CHtmlRenderer::OnImportReport");
    if (mDocument.mFailedObjects.empty())
        return;
    CReportDialogHtml report(mParentWindow, _("HTML import report"));
    report.Init(mDocument.mFailedObjects, mDocument.mFailedNotices);
    report.ShowModal();
}

void CHtmlRenderer::OnOriginalUrlTextEnter(wxCommandEvent& event)
{
    event.Skip();
    mAddress->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    mAddress->Refresh();
}

bool CHtmlRenderer::IsShownPage(const wxString& url) const
{
    const std::string path = FileUrlPath(Utf8(url));
    return !path.empty() && !mShownFile.empty() &&
           std::filesystem::path(path).lexically_normal() ==
               std::filesystem::path(Utf8(mShownFile)).lexically_normal();
}

void CHtmlRenderer::OnBeforeNavigate(wxWebViewEvent& event)
{
    const wxString url = event.GetURL();
    // Asked first: the cause belongs to this event only.
    const bool byUser = Browser::TakeNavigationCause(mBrowser) == Browser::NavigationCause::LinkClicked;
    KV_LOG(LOG_DETAIL) << "BeforeNavigate: " << url.ToStdWstring();
    // The page came from anywhere: only its own folder is shown here, web and mail addresses go to the
    // desktop's programs, every other address (scripts, other files, other schemes) is refused.
    const EmailNavigation decision = DecideEmailNavigation(Utf8(url), Utf8(mShownFile));
    // Until the page has loaded, every navigation but the page's own belongs to its frames: nothing the
    // user asked for, so nothing is launched, and frames are shown only when the settings allow them.
    if (!mPageLoaded && !mShownFile.empty() && url != "about:blank" && !IsShownPage(url))
    {
        if (decision == EmailNavigation::Proceed && mFramesEnabled)
            return;
        KV_LOG(LOG_DETAIL) << "Frame not shown: " << url.ToStdWstring();
        event.Veto();
        return;
    }
    switch (decision)
    {
    case EmailNavigation::Proceed:
        return;
    case EmailNavigation::OpenInBrowser:
    case EmailNavigation::OpenMailProgram:
        event.Veto();
        // Only a link the user followed goes to the desktop: a stored page's late refresh or other
        // navigation of its own would make the desktop open its address each time it is shown.
        if (!byUser)
        {
            KV_LOG(LOG_WARNING) << "Not opened, the page itself asked for it: " << url.ToStdWstring();
            return;
        }
        KV_LOG(LOG_DETAIL) << "Suppressing navigation";
        if (!Shell::GetLauncher().OpenAddress(url.ToStdWstring()))
            KV_LOG(LOG_WARNING) << "Could not open " << url.ToStdWstring();
        return;
    case EmailNavigation::Refuse:
        KV_LOG(LOG_WARNING) << "Refused navigation";
        event.Veto();
        return;
    }
}

} // namespace Korvel
