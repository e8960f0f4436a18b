/*
 * Shows one stored e-mail in an embedded browser, with buttons to reply, view the source and
 * export. Load gives a plain-text message to the browser as one built page, but unpacks an HTML
 * message into the view's temporary folder and loads it from there. Work that needs a finished
 * page is gathered as bits in mPending and run by OnDelayedActionTimer. Navigations pass through
 * FilterNavigation, which compares them with mShownFile, so that is set before the load starts. A
 * script run spins an event loop in which the view can be destroyed; mAlive tells the timer
 * handler of it.
 */
#include "email_renderer.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/button.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/webview.h>

#include "auto_delete_ptr.h"
#include "browser_view.h"
#include "email_html_unpack.h"
#include "email_navigation_rules.h"
#include "email_page_rules.h"
#include "i_db_backend.h"
#include "ie_html_win.h"
#include "launcher.h"
#include "logger.h"
#include "outlook_conversion.h"
#include "remote_content_rules.h"
#include "remote_content_strip.h"
#include "search_highlight.h"
#include "utf.h"

namespace Korvel
{

namespace
{

// How many times the delayed actions wait for a page that is still loading (about ten seconds).
constexpr int kBusyWaitLimit = 330;

std::string Utf8(const wxString& text)
{
    return WideToUtf8(text.ToStdWstring());
}

// "file://" and the path, every byte but the unreserved ones and "/" escaped.
wxString FileUrl(const wxString& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string url = "file://";
    // Works on the UTF-8 bytes as unsigned values, so that the shift below gives an index from 0
    // to 15. A space (0x20) becomes "%20", and an "é", two bytes in UTF-8, becomes "%C3%A9".
    // FileUrlPath undoes this when the browser reports the address back.
    for (const unsigned char c : Utf8(path))
    {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
            c == '-' || c == '.' || c == '_' || c == '~')
            url += static_cast<char>(c);
        else
        {
            url += '%';
            url += hex[c >> 4];
            url += hex[c & 15];
        }
    }
    return wxString::FromUTF8(url);
}

EmailHeaderLabels TranslatedLabels()
{
    EmailHeaderLabels labels;
    labels.from = _("From").ToStdWstring();
    labels.to = _("To").ToStdWstring();
    labels.cc = _("CC").ToStdWstring();
    labels.bcc = _("BCC").ToStdWstring();
    labels.sent = _("Sent").ToStdWstring();
    labels.received = _("Received").ToStdWstring();
    return labels;
}

} // namespace

// Creates the buttons, the browser and the strip before it binds any handler, and blocks remote
// content as its last step. A browser that cannot be created leaves a view that still exists but
// shows nothing: GetBrowser then returns null and Load fails with ERR_INTERNAL.
CEmailRenderer::CEmailRenderer(IRendererInitStruct* init)
    : IRenderer(init), mDocument(init), mReadOnly(init->GetReadOnly())
{
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    const wxSize buttonSize(-1, 22);
    mSendReply =
        new wxButton(this, kSendReplyId, _("Send/Reply"), wxDefaultPosition, buttonSize, wxBORDER_NONE);
    mViewSource =
        new wxButton(this, kViewSourceId, _("View source"), wxDefaultPosition, buttonSize, wxBORDER_NONE);
    mExport =
        new wxButton(this, kExportId, _("Export message"), wxDefaultPosition, buttonSize, wxBORDER_NONE);
    // The blanks keep room for the count that Load adds.
    mAttachments = new wxButton(this, kAttachmentsId, _("Export attachments") + "       ", wxDefaultPosition,
                                buttonSize, wxBORDER_NONE);
    mTimer = std::make_unique<wxTimer>(this, wxID_ANY);

    mBrowserWindow = CIeHtmlWin::New(this, wxDefaultPosition, init->GetSize());
    if (!mBrowserWindow)
    {
        KV_LOG(LOG_UNEXPECTED) << "wxActiveXException";
        wxMessageBox(_("Could not initialize web browser."), "Calvanet", wxOK | wxICON_ERROR, this);
    }
    mRemoteStrip = new Browser::CRemoteContentStrip(
        this, _("Remote pictures and styles of this message are not shown."));

    Bind(wxEVT_WEBVIEW_LOADED, &CEmailRenderer::OnDocumentComplete, this, CIeHtmlWin::BrowserId);
    Bind(wxEVT_WEBVIEW_NAVIGATING, &CEmailRenderer::OnBeforeNavigate, this, CIeHtmlWin::BrowserId);
    Bind(wxEVT_WEBVIEW_NEWWINDOW, &CEmailRenderer::OnNewWindow, this, CIeHtmlWin::BrowserId);
    Bind(wxEVT_TIMER, &CEmailRenderer::OnDelayedActionTimer, this);
    // Bound only now that the children exist, because Layout_ uses the buttons and the strip
    // without checking them for null.
    Bind(wxEVT_SIZE, &CEmailRenderer::OnSizeEvt, this);
    Bind(wxEVT_BUTTON, &CEmailRenderer::OnCmdOpen, this, kSendReplyId);
    Bind(wxEVT_BUTTON, &CEmailRenderer::OnCmdExport, this, kExportId);
    Bind(wxEVT_BUTTON, &CEmailRenderer::OnCmdViewSource, this, kViewSourceId);
    Bind(wxEVT_BUTTON, &CEmailRenderer::OnCmdAttachments, this, kAttachmentsId);
    Bind(wxEVT_BUTTON, &CEmailRenderer::OnLoadRemoteContent, this,
         Browser::CRemoteContentStrip::kLoadButtonId);
    // Last: the first block of the program's run waits for the browser in an event loop, whose events
    // must find the view complete.
    if (GetBrowser() && !Browser::SetRemoteContentBlocked(GetBrowser(), true))
        KV_LOG(LOG_UNEXPECTED) << "Remote content of the message cannot be blocked";
}

// Clears the flag that a timer handler still waiting for a script holds a share of, so that the
// handler returns without touching the members. The timer is stopped before the rest is torn down.
CEmailRenderer::~CEmailRenderer()
{
    *mAlive = false;
    mTimer->Stop();
    mTimer.reset();
    // Every copy the view made (the unpacked page, the copies for the mail program and the editor) is in
    // its folder: the message does not stay on the disk in the clear.
    if (!mTempFolder.empty())
    {
        std::error_code error;
        // The overload with an error code reports a failure instead of throwing it; an exception
        // that left the destructor would end the program.
        std::filesystem::remove_all(std::filesystem::path(Utf8(mTempFolder)), error);
        if (error)
            KV_LOG(LOG_WARNING) << "Could not remove " << mTempFolder.ToStdWstring() << ": "
                                << error.message();
        // The process's private folder goes too once nothing else uses it.
        ::rmdir(Utf8(wxFileName(mTempFolder).GetPath()).c_str());
    }
}

// Null when the browser window could not be created, so callers ask before they use it.
wxWebView* CEmailRenderer::GetBrowser() const
{
    return mBrowserWindow ? mBrowserWindow->GetBrowser() : nullptr;
}

wxButton* CEmailRenderer::GetButton(int id) const
{
    switch (id)
    {
    case kSendReplyId:
        return mSendReply;
    case kViewSourceId:
        return mViewSource;
    case kExportId:
        return mExport;
    case kAttachmentsId:
        return mAttachments;
    default:
        return nullptr;
    }
}

// Loads the message, offers an import when the item is empty and the view may change it, then sets
// up the buttons and starts the page. For an HTML message RESULT_OK means only that the browser
// was told to load: the header block and the check for remote references follow when
// OnDocumentComplete reports the page.
Result CEmailRenderer::Load()
{
    KV_ENTRY("Korvel::CEmailRenderer::Load");
    wxWebView* browser = GetBrowser();
    if (!browser)
    {
        KV_LOG(LOG_UNEXPECTED) << "No browser";
        return Result(ERR_INTERNAL);
    }
    const Result loaded = mDocument.Load();
    if (IsError(loaded))
        return loaded;
    if (!mDocument.IsLoaded())
    {
        // A read-only view (a preview) never imports: it only says why the item is empty.
        const Result handled = mReadOnly ? Result(RESULT_OK) : HandleNewItem();
        if (IsError(handled))
            return handled;
        // Asked a second time because a cancelled import dialog also returns RESULT_OK: only the
        // document knows whether there is a message now.
        if (!mDocument.IsLoaded())
        {
            ShowExplanation();
            return Result(RESULT_OK);
        }
    }

    wxArrayString names;
    if (mDocument.HasAttachments(names))
    {
        KV_LOG(LOG_DETAIL) << "Has " << names.size() << " attachments.";
        mAttachments->SetLabel(
            wxString::Format("%s (%d)", _("Export attachments"), static_cast<int>(names.size())));
        mAttachments->SetToolTip(wxJoin(names, '\n', 0));
        mAttachments->Show();
    }
    else
    {
        KV_LOG(LOG_DETAIL) << "Has no attachments.";
        mAttachments->Hide();
    }
    // Every showing starts without remote content: a sender learns nothing of when it is read.
    if (!Browser::SetRemoteContentBlocked(browser, true))
        KV_LOG(LOG_UNEXPECTED) << "Remote content of the message cannot be blocked";
    mRemoteStrip->Hide();
    Layout_();

    // Forgets what was waiting for the page shown before, a search highlight included. A highlight
    // for the new page has to be asked for after Load. A timer that is still running then finds
    // nothing pending and returns.
    mPending = 0;
    mBusyWaits = 0;
    mHtmlLoaded = false;
    if (mDocument.IsPlainText())
    {
        KV_LOG(LOG_DETAIL) << "Plaintext";
        mHtmlPage = false;
        // The built page already contains the header block, so PENDING_HEADER is not set for it.
        browser->SetPage(
            PlainTextEmailPage(HeaderFields(), TranslatedLabels(), mDocument.GetTextBody().ToStdWstring()),
            "about:blank");
        return Result(RESULT_OK);
    }

    KV_LOG(LOG_DETAIL) << "Not plaintext";
    const wxString folder = TempFolder();
    // Each Load of an HTML message unpacks into a folder of its own ("page", then "page_2"), so
    // that "part1.png" of an earlier showing cannot mix with the new files.
    const wxString pageFolder = folder.empty() ? wxString() : FreeTempPath("page", wxString());
    // mkdir fails when the name already exists, so the page never goes into a folder that
    // something else made in the meantime. Mode 0700 keeps the message's files to the user who
    // runs the program.
    if (pageFolder.empty() || ::mkdir(Utf8(pageFolder).c_str(), 0700) != 0)
    {
        KV_LOG(LOG_UNEXPECTED) << "No folder for the message's page";
        return Result(ERR_TEMP_FILE);
    }
    const std::string page = UnpackHtmlMessage(*mDocument.GetMessage(), Utf8(pageFolder));
    if (page.empty())
    {
        KV_LOG(LOG_UNEXPECTED) << "Could not unpack the message's page";
        return Result(ERR_TEMP_FILE);
    }
    // Known before the browser asks about the address, so that the page itself is let through.
    mShownFile = wxString::FromUTF8(page);
    // Kept beside the path because OnLoadRemoteContent loads the same files again by this address,
    // without unpacking them a second time.
    mShownUrl = FileUrl(mShownFile);
    mHtmlPage = true;
    browser->LoadURL(mShownUrl);
    return Result(RESULT_OK);
}

Result CEmailRenderer::Save(bool makeRevision)
{
    KV_LOG(LOG_DETAIL) << "Save, revision " << makeRevision << ": nothing to save";
    return Result(RESULT_OK);
}

// Lets the user pick a message file and imports it. A cancelled dialog is no error, so the caller
// has to ask the document whether it is loaded.
Result CEmailRenderer::HandleNewItem()
{
    KV_ENTRY("Korvel::CEmailRenderer::HandleNewItem");
    wxFileDialog dialog(this, _("Import file"), wxString(), wxString(), FileFilter(IsOutlookInstalled()),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return Result(RESULT_OK);
    return mDocument.Import(dialog.GetPath());
}

// Needs a browser, which Load has checked before the call. The buttons go away because there is no
// message that they could work on.
void CEmailRenderer::ShowExplanation()
{
    KV_LOG(LOG_DETAIL) << "Empty message.";
    mHtmlPage = false;
    GetBrowser()->SetPage(
        EmailExplanationPage(
            _("You have to import an existing email message to store it in the database. Creating email "
              "messages "
              "from scratch is currently not possible.\n\nTo import an email message, create a new 'Email "
              "message' item, then select an email file. Alternatively, you can drag and drop messages from "
              "your "
              "file manager or email program to the item tree.")
                .ToStdWstring()),
        "about:blank");
    mSendReply->Hide();
    mViewSource->Hide();
    mExport->Hide();
    mAttachments->Hide();
}

// Both kinds of message take their header block from here, so they show the same fields. The
// values are returned as the document gives them and are escaped only when AppendEmailHeaderBlock
// writes them into HTML.
EmailHeaderFields CEmailRenderer::HeaderFields() const
{
    EmailHeaderFields fields;
    fields.subject = mDocument.GetFieldString(CEmailDocument::FIELD_STORED_SUBJECT).ToStdWstring();
    fields.from = mDocument.GetFieldString(CEmailDocument::FIELD_FROM).ToStdWstring();
    fields.to = mDocument.GetFieldString(CEmailDocument::FIELD_TO).ToStdWstring();
    fields.cc = mDocument.GetFieldString(CEmailDocument::FIELD_CC).ToStdWstring();
    fields.bcc = mDocument.GetFieldString(CEmailDocument::FIELD_BCC).ToStdWstring();
    fields.sent = mDocument.GetFieldDate(CEmailDocument::FIELD_SENT_ON).ToStdWstring();
    fields.received = mDocument.GetFieldDate(CEmailDocument::FIELD_RECEIVED_TIME).ToStdWstring();
    return fields;
}

// A wxWidgets filter is made of pairs of description and pattern joined by "|", so the Outlook
// pair adds a separator of its own in front. Import and export pass different conditions for it,
// as reading and writing such files need not be possible together.
wxString CEmailRenderer::FileFilter(bool withOutlook) const
{
    wxString filter = _("Email message") + "(*.eml)|*.eml";
    if (withOutlook)
        filter += "|" + _("Outlook messages") + " (*.msg)|*.msg";
    return filter;
}

// Created on first need: a plain-text message that is only read leaves nothing on the disk. When
// the creation fails the member stays empty, so the next call tries again.
wxString CEmailRenderer::TempFolder()
{
    if (mTempFolder.empty())
        mTempFolder = NewPrivateTempFolder("calvanet_email_view_");
    return mTempFolder;
}

// Finds a name that is not taken but creates nothing; that is left to the caller. "message" and
// "eml" give "message.eml", then "message_2.eml" and so on up to "message_999.eml". The result is
// empty when there is no folder or all these names are in use.
wxString CEmailRenderer::FreeTempPath(const wxString& stem, const wxString& extension)
{
    const wxString folder = TempFolder();
    if (folder.empty())
        return wxString();
    for (int n = 1; n < 1000; ++n)
    {
        wxString name = n == 1 ? stem : wxString::Format("%s_%d", stem, n);
        if (!extension.empty())
            name += "." + extension;
        const wxString path = folder + "/" + name;
        // Without following links, so that a symbolic link counts as taken even when its target
        // does not exist. Otherwise writing to the path would go through the link.
        if (!wxFileName::Exists(path, wxFILE_EXISTS_ANY | wxFILE_EXISTS_NO_FOLLOW))
            return path;
    }
    return wxString();
}

// Writes the message under a fresh name, so that a copy still open in another program is not
// overwritten. On failure it has already told the user, and callers just return on an empty path.
wxString CEmailRenderer::ExportCopy(const wxString& stem, const wxString& extension)
{
    const wxString path = FreeTempPath(stem, extension);
    const Result exported = path.empty() ? Result(ERR_TEMP_FILE) : mDocument.Export(path);
    if (IsError(exported))
    {
        // A failed export may have left part of a file behind.
        if (!path.empty())
            wxRemoveFile(path);
        wxMessageBox(_("Could not create a temporary file."), "Calvanet", wxOK | wxICON_ERROR, this);
        return wxString();
    }
    return path;
}

// Places the children by hand and must run after the strip or the attachments button is shown or
// hidden. The buttons are placed from left to right, since each one starts 20 pixels after the
// right edge of the one before it.
void CEmailRenderer::Layout_()
{
    if (!mBrowserWindow)
        return;
    const wxSize client = GetClientSize();
    const int h = mSendReply->GetSize().GetHeight();
    // Centres the buttons in the upper band of 40 pixels, one pixel higher than the exact middle:
    // a height of 22 gives (40 - 22) / 2 - 1 = 8. A button too tall for the band starts at 0
    // instead of above the window.
    const int y = std::max(0, (40 - h) / 2 - 1);
    int top = 40;
    if (mRemoteStrip->IsShown())
    {
        const int stripHeight = mRemoteStrip->GetBestSize().GetHeight();
        mRemoteStrip->SetSize(0, top, std::max(0, client.GetWidth()), stripHeight);
        mRemoteStrip->Layout();
        top += stripHeight;
    }
    // The browser gets what the band and the strip leave over. In a window lower than these the
    // difference is negative and becomes 0, as a size of -1 has a special meaning in wxWidgets.
    mBrowserWindow->SetSize(0, top, std::max(0, client.GetWidth()), std::max(0, client.GetHeight() - top));
    mSendReply->Move(10, y);
    const auto rightOf = [](const wxWindow* window)
    { return window->GetPosition().x + window->GetSize().GetWidth() + 20; };
    mExport->Move(rightOf(mSendReply), y);
    mAttachments->Move(rightOf(mExport), y);
    // A hidden attachments button is passed over, so that it leaves no gap in the row.
    mViewSource->Move(rightOf(mAttachments->IsShown() ? mAttachments : mExport), y);
}

void CEmailRenderer::OnSizeEvt(wxSizeEvent&)
{
    // Consumed: the view places its children itself.
    Layout_();
}

void CEmailRenderer::HighlightSearch(const wxArrayString& words)
{
    if (!GetBrowser())
        return;
    // Replaces the words of a search that has not run yet, so only the latest search is
    // highlighted.
    mSearchWords = words;
    Schedule(PENDING_HIGHLIGHT);
}

// Adds the action's bit and starts the one-shot timer anew, so the delay counts from the latest
// call. With 0 it adds nothing and only starts the timer for what is already pending.
void CEmailRenderer::Schedule(unsigned action)
{
    KV_LOG(LOG_DETAIL) << "op=" << action;
    // Pending actions add up: a search that arrives while the header block waits does not take its place.
    mPending |= action;
    if (mPending)
        mTimer->StartOnce(kDelayMs);
}

void CEmailRenderer::OnDocumentComplete(wxWebViewEvent& event)
{
    event.Skip();
    KV_LOG(LOG_DETAIL) << "loaded " << event.GetURL().ToStdWstring();
    if (!GetBrowser())
        return;
    mBusyWaits = 0;
    // Compares decoded paths and not the addresses as written, since the browser may escape the
    // same path differently. Load events for other addresses, such as a frame's file or
    // "about:blank", do not mark the message's page as loaded.
    if (mHtmlPage && FileUrlPath(Utf8(event.GetURL())) == Utf8(mShownFile))
    {
        mHtmlLoaded = true;
        mPending |= PENDING_HEADER | PENDING_REMOTE_CHECK;
    }
    // Also covers a highlight that was asked for while the page was still loading.
    if (mPending)
        Schedule(0);
}

// Tells whether the page that the pending actions are meant for is there. For a built page this
// runs a script, during which the view can be destroyed. The method touches no member after that
// run, and its caller checks the alive flag before it uses the result.
bool CEmailRenderer::PageReady()
{
    wxWebView* browser = GetBrowser();
    if (!browser || browser->IsBusy())
        return false;
    if (mHtmlPage)
        return mHtmlLoaded;
    // A page built here: the browser's first, empty page may report its load after the built one was
    // given, so the page itself is asked whether it is the built one.
    wxString answer;
    wxLogNull quiet;
    // The meta element comes from kEmailPageHead, so an empty first page of the browser does not
    // pass this test.
    return browser->RunScript("document.body !== null && document.body.firstChild !== null && "
                              "document.querySelector('meta[http-equiv]') !== null",
                              &answer) &&
           answer == "true";
}

void CEmailRenderer::OnDelayedActionTimer(wxTimerEvent&)
{
    wxWebView* browser = GetBrowser();
    if (!browser || !mPending)
        return;
    // A script run waits for its answer in an event loop of its own, where this timer can fire again: the
    // second run waits for the first, or the answers of the two would cross.
    if (mRunningActions)
    {
        mTimer->StartOnce(kDelayMs);
        return;
    }
    // The view can be closed while a script of it waits for its answer: nothing of it is touched then.
    const std::shared_ptr<bool> alive = mAlive;
    // Set before PageReady, which may itself run a script and so let this timer fire again.
    mRunningActions = true;
    const bool ready = PageReady();
    if (!*alive)
        return;
    if (!ready)
    {
        mRunningActions = false;
        // The page that the actions are meant for is still arriving.
        if (++mBusyWaits < kBusyWaitLimit)
            mTimer->StartOnce(kDelayMs);
        else
            KV_LOG(LOG_WARNING) << "The page did not finish loading: delayed op " << mPending << " dropped";
        return;
    }
    // Taken over and cleared before anything runs, so that an action scheduled while a script
    // waits stays in mPending for the next timer run instead of being wiped out at the end.
    const unsigned pending = mPending;
    mPending = 0;
    KV_LOG(LOG_DETAIL) << "execute delayed op: " << pending;
    // The header block goes in first, so that it is already part of the page when the search words
    // are highlighted. After each step the alive flag is checked, because the step may have waited
    // in an event loop.
    if (pending & PENDING_HEADER)
    {
        WriteEmailInfo();
        if (!*alive)
            return;
    }
    if (pending & PENDING_REMOTE_CHECK)
    {
        CheckRemoteReferences();
        if (!*alive)
            return;
    }
    if ((pending & PENDING_HIGHLIGHT) && !mSearchWords.empty())
    {
        // Copied and cleared before the script runs: a new search that arrives during the run
        // stores its own words, and clearing afterwards would lose them.
        const wxArrayString words = mSearchWords;
        mSearchWords.clear();
        HighlightSearchHtml(browser, words);
        if (!*alive)
            return;
    }
    mRunningActions = false;
}

// Can be called again for the same page: the script then finds its mark and answers "present"
// instead of adding a second block.
void CEmailRenderer::WriteEmailInfo()
{
    wxWebView* browser = GetBrowser();
    if (!browser)
        return;
    wxString answer;
    // Keeps wxWidgets from showing the user a message about a failed script as long as this object
    // lives; the failure goes to the program's own log.
    wxLogNull quiet;
    if (!browser->RunScript(InsertHeaderBlockScript(HeaderFields(), TranslatedLabels()), &answer))
        KV_LOG(LOG_WARNING) << "insertAdjacentHTML failed";
    else
        KV_LOG(LOG_DETAIL) << "header block: " << answer.ToStdWstring();
}

// Shows the strip when the loaded page has references that blocking holds back. After
// OnLoadRemoteContent has lifted the blocking, the reloaded page schedules this check again, and
// the first condition ends it, so the strip stays hidden.
void CEmailRenderer::CheckRemoteReferences()
{
    wxWebView* browser = GetBrowser();
    if (!browser || !Browser::RemoteContentBlocked(browser))
        return;
    wxString answer;
    wxLogNull quiet;
    if (!browser->RunScript(Browser::RemoteReferenceCountScript(), &answer))
    {
        KV_LOG(LOG_WARNING) << "Could not count the remote references";
        return;
    }
    KV_LOG(LOG_DETAIL) << "remote references: " << answer.ToStdWstring();
    if (answer == "0" || mRemoteStrip->IsShown())
        return;
    mRemoteStrip->Show();
    Layout_();
}

// Lifts the blocking and loads the unpacked page once more from the temporary folder.
void CEmailRenderer::OnLoadRemoteContent(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CEmailRenderer::OnLoadRemoteContent");
    wxWebView* browser = GetBrowser();
    if (!browser || !mHtmlPage || mShownUrl.empty())
        return;
    // For this showing only: the next Load blocks again.
    Browser::SetRemoteContentBlocked(browser, false);
    mRemoteStrip->Hide();
    Layout_();
    // The waiting actions belonged to the page that is being replaced. Its load event sets the
    // header and the remote check again, and until then the cleared mHtmlLoaded makes PageReady
    // answer no.
    mPending = 0;
    mBusyWaits = 0;
    mHtmlLoaded = false;
    browser->LoadURL(mShownUrl);
}

// Returns whether the view itself may show the address. Handing a link to the desktop happens in
// here as a side effect and still returns false, so the caller has nothing more to do than cancel.
bool CEmailRenderer::FilterNavigation(const wxString& url, bool byUser)
{
    KV_LOG(LOG_DETAIL) << "url=" << url.ToStdWstring();
    switch (DecideEmailNavigation(Utf8(url), Utf8(mShownFile)))
    {
    case EmailNavigation::Proceed:
        return true;
    case EmailNavigation::OpenInBrowser:
    case EmailNavigation::OpenMailProgram:
        // Only a link the user followed goes to the desktop: a message's own refresh or frame would make
        // the desktop open its addresses as soon as it is shown.
        if (!byUser)
        {
            KV_LOG(LOG_WARNING) << "Not opened, the page itself asked for it: " << url.ToStdWstring();
            return false;
        }
        KV_LOG(LOG_DETAIL) << "Suppressing navigation";
        if (!Shell::GetLauncher().OpenAddress(url.ToStdWstring()))
            KV_LOG(LOG_WARNING) << "Could not open " << url.ToStdWstring();
        return false;
    case EmailNavigation::Refuse:
        break;
    }
    KV_LOG(LOG_WARNING) << "Navigation refused: " << url.ToStdWstring();
    return false;
}

void CEmailRenderer::OnBeforeNavigate(wxWebViewEvent& event)
{
    // Any cause other than a clicked link counts as the page's own doing, so a web or mail address
    // is then cancelled without being opened elsewhere.
    const bool byUser = Browser::TakeNavigationCause(GetBrowser()) == Browser::NavigationCause::LinkClicked;
    if (!FilterNavigation(event.GetURL(), byUser))
        event.Veto();
}

void CEmailRenderer::OnNewWindow(wxWebViewEvent& event)
{
    // The view opens no window of its own: a link meant for one is treated as any link, and what would stay
    // inside stays where it is.
    FilterNavigation(event.GetURL(), event.GetNavigationAction() == wxWEBVIEW_NAV_ACTION_USER);
}

void CEmailRenderer::OnCmdOpen(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CEmailRenderer::OnCmdOpen");
    // The copy is not deleted here, because the mail program may read it only after this method
    // has returned. It stays until the destructor removes the temporary folder.
    const wxString path = ExportCopy("message", "eml");
    if (path.empty())
        return;
    if (!Shell::GetLauncher().OpenDocument(path.ToStdWstring()))
    {
        KV_LOG(LOG_WARNING) << "Could not execute open command for " << path.ToStdWstring();
        wxMessageBox(
            _("Could not find an email program to open this message. You need email software to send "
              "email messages stored in Calvanet."),
            _("Error"), wxOK | wxICON_ERROR, this);
    }
}

void CEmailRenderer::OnCmdViewSource(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CEmailRenderer::OnCmdViewSource");
    // A text file, so that the desktop opens it in its text editor and not in the mail program.
    const wxString path = ExportCopy("source", "txt");
    if (path.empty())
        return;
    if (!Shell::GetLauncher().OpenDocument(path.ToStdWstring()))
        KV_LOG(LOG_WARNING) << "Could not open the source in a text editor: " << path.ToStdWstring();
}

// Gives an empty text when the document has no database to ask, so that the callers' messages then
// end after their own first sentence.
wxString CEmailRenderer::Describe(const Result& result) const
{
    CAutoDeletePtr<IResultInfo> info(mDocument.mDb ? mDocument.mDb->CreateResultInfo() : nullptr);
    return info ? wxString(info->GetDescription(result)) : wxString();
}

void CEmailRenderer::OnCmdExport(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CEmailRenderer::OnCmdExport");
    wxFileDialog dialog(this, _("Export"), wxString(), wxString(), FileFilter(CanUseMapi()),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const wxString path = dialog.GetPath();
    if (path.empty())
    {
        wxMessageBox(_("Could not open file."), _("Error"), wxOK | wxICON_ERROR, this);
        return;
    }
    // Declared outside the block so that the busy cursor is gone before a message box asks for the
    // user's attention.
    Result exported(RESULT_OK);
    {
        wxBusyCursor busy;
        exported = mDocument.Export(path);
    }
    if (IsError(exported))
        wxMessageBox(_("Could not export. ") + Describe(exported), _("Error"), wxOK | wxICON_ERROR, this);
}

// The files go to the folder the user picks and not to the view's temporary one, so they stay when
// the view is closed.
void CEmailRenderer::OnCmdAttachments(wxCommandEvent&)
{
    KV_ENTRY("Korvel::CEmailRenderer::OnCmdAttachments");
    wxDirDialog dialog(this, _("Please choose the folder that you want the attachments to be exported to."),
                       wxString(), wxDD_DEFAULT_STYLE);
    if (dialog.ShowModal() != wxID_OK)
        return;
    Result exported(RESULT_OK);
    {
        wxBusyCursor busy;
        exported = mDocument.ExportAttachments(dialog.GetPath());
    }
    // A failed export is said, never left to look like success.
    if (IsError(exported))
        wxMessageBox(_("Could not export. ") + Describe(exported), _("Error"), wxOK | wxICON_ERROR, this);
}

} // namespace Korvel
