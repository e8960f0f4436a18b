#include "file_previewer.h"

#include <wx/intl.h>
#include <wx/webview.h>

#include "browser_view.h"
#include "file_extensions.h"
#include "file_previewer_rules.h"
#include "file_renderer.h"
#include "hint_dialog.h"
#include "ie_html_win.h"
#include "logger.h"
#include "pdf_view.h"
#include "report_dialog_rules.h"
#include "utf.h"

namespace Korvel
{

CHintDialog* gPreviewFailHint = nullptr;
CHintDialog* gOfficeControlHint = nullptr;
CHintDialog* gWord2003Hint = nullptr;

namespace
{

// The address the picture page is shown under: a file address, so that it may show the copy.
const char* const kPicturePageBase = "file:///";

wxString Tr(const wchar_t* text)
{
    return wxGetTranslation(wxString(text));
}

// The hint of one kind, once in the run: a hint the user switched off is not made, and the pointer stays
// null, so that a later failure asks again.
void ShowHintOnce(CHintDialog*& hint, const wchar_t* text, wxWindow* parent, const wchar_t* valueName)
{
    if (hint)
        return;
    hint = CHintDialog::Create(Tr(text).ToStdWstring(), parent, FilePreview::HintKey(valueName));
    if (hint)
        hint->Show();
}

} // namespace

CFilePreviewer_Browser::CFilePreviewer_Browser(wxWindow* parent, const wxString& filename) : mParent(parent)
{
    KV_ENTRY_ARGS("Korvel::CFilePreviewer_Browser::CFilePreviewer_Browser",
                  L"filename=" + filename.ToStdWstring());
    mBrowser = CIeHtmlWin::New(parent);
    if (!mBrowser)
    {
        KV_LOG(LOG_UNEXPECTED) << "No browser could be made";
        ShowFailHint();
        return;
    }
    // Scripts run only on the picture page; whatever the view goes on to show (a link followed, a file
    // dropped on it) is shown with its scripts off.
    wxWebView* view = mBrowser->GetBrowser();
    view->Bind(wxEVT_WEBVIEW_NAVIGATING,
               [view](wxWebViewEvent& event)
               {
                   event.Skip();
                   // The view's first, empty page may report its navigation late.
                   if (event.GetURL() != kPicturePageBase && event.GetURL() != wxWebViewDefaultURLStr)
                       Browser::SetPageScriptsEnabled(view, false);
               });
}

bool CFilePreviewer_Browser::CanPreview(const wxString& ext)
{
    KV_ENTRY_ARGS("Korvel::CFilePreviewer_Browser::CanPreview", L"ext=" + ext.ToStdWstring());
    const std::string mime = FilePreview::MimeTypeOfExtension(ext.ToStdWstring());
    const bool shown = FilePreview::BrowserShowsMimeType(mime);
    KV_LOG(LOG_DETAIL) << "MIME type " << (mime.empty() ? std::string("(none)") : mime) << ", shown "
                       << (shown ? 1 : 0);
    return shown;
}

bool CFilePreviewer_Browser::Preview(const wxString& filename)
{
    KV_ENTRY_ARGS("Korvel::CFilePreviewer_Browser::Preview", L"filename=" + filename.ToStdWstring());
    if (!mBrowser)
    {
        ShowFailHint();
        return true;
    }
    wxWebView* view = mBrowser->GetBrowser();
    FillNonTextExtensionSets();
    const std::string path = WideToUtf8(filename.ToStdWstring());
    if (gImageExtensions.count(wxString(LowerExtension(filename.ToStdWstring()))) == 0)
    {
        // A stored page is someone's file: its scripts stay off.
        Browser::SetPageScriptsEnabled(view, false);
        KV_LOG(LOG_DETAIL) << "Calling mBrowser->LoadUrl...";
        view->LoadURL(wxString::FromUTF8(FilePreview::FileUrl(path)));
        KV_LOG(LOG_DETAIL) << "Calling mBrowser->LoadUrl...OK";
    }
    else
    {
        // The picture page is the program's own, and its script fits the picture: the picture itself
        // is only an image element's source (no script of a picture file runs there).
        Browser::SetPageScriptsEnabled(view, true);
        KV_LOG(LOG_DETAIL) << "Loading stretch image html...";
        view->SetPage(wxString::FromUTF8(FilePreview::ImagePage(path)), kPicturePageBase);
        KV_LOG(LOG_DETAIL) << "Loading stretch image html...OK";
    }
    return true;
}

wxWindow* CFilePreviewer_Browser::GetWindow()
{
    return mBrowser;
}

wxString CFilePreviewer_Browser::GetTitle()
{
    return _("Preview");
}

void CFilePreviewer_Browser::ShowFailHint()
{
    ShowHintOnce(gPreviewFailHint, FilePreview::kPreviewFailHint, mParent, L"DontShowFailedPreviewHint");
}

CFilePreviewer_Pdf::CFilePreviewer_Pdf(wxWindow* parent, const wxString& filename)
{
    KV_ENTRY_ARGS("Korvel::CFilePreviewer_Pdf::CFilePreviewer_Pdf", L"filename=" + filename.ToStdWstring());
    mView = new CPdfView(parent);
}

bool CFilePreviewer_Pdf::CanPreview(const wxString& ext)
{
    KV_ENTRY_ARGS("Korvel::CFilePreviewer_Pdf::CanPreview", L"ext=" + ext.ToStdWstring());
    return FilePreview::PdfCanPreview(ext.ToStdWstring());
}

bool CFilePreviewer_Pdf::Preview(const wxString& filename)
{
    KV_ENTRY_ARGS("Korvel::CFilePreviewer_Pdf::Preview", L"filename=" + filename.ToStdWstring());
    std::string error;
    if (!mView->Open(WideToUtf8(filename.ToStdWstring()), error))
        KV_LOG(LOG_WARNING) << "The PDF file cannot be shown: " << error;
    else
        KV_LOG(LOG_DETAIL) << "Pages: " << mView->Document().PageCount();
    return true;
}

void CFilePreviewer_Pdf::Close()
{
    mView->Close();
}

wxWindow* CFilePreviewer_Pdf::GetWindow()
{
    return mView;
}

wxString CFilePreviewer_Pdf::GetTitle()
{
    return _("Preview");
}

CFilePreviewer_Office::CFilePreviewer_Office(wxWindow* parent, const wxString& filename) : mParent(parent)
{
    KV_ENTRY_ARGS("Korvel::CFilePreviewer_Office::CFilePreviewer_Office",
                  L"filename=" + filename.ToStdWstring());
    mEditMode = CFileRenderer::GetPreference(FILE_PREF_AUTO_EDIT) != 0;
    if (LowerExtension(filename.ToStdWstring()) == L"doc" && IsWord2003OnWindowsVistaPlus())
    {
        ShowWord2003Hint();
        mEditMode = false;
    }
    KV_LOG(LOG_DETAIL) << "edit mode = " << (mEditMode ? 1 : 0);
    // No embeddable office viewer exists on this system.
    KV_LOG(LOG_ENTRY) << "mOfficeViewer->GetMethodCount()==0";
    ShowUnregisteredOfficeControlHint();
}

CFilePreviewer_Office::~CFilePreviewer_Office()
{
    KV_LOG(LOG_WARNING) << "mOfficeViewer==NULL";
}

bool CFilePreviewer_Office::CanPreview(const wxString& ext)
{
    KV_ENTRY_ARGS("Korvel::CFilePreviewer_Office::CanPreview", L"ext=" + ext.ToStdWstring());
    if (!FilePreview::IsOfficeDocumentExtension(ext.ToStdWstring()))
        KV_LOG(LOG_DETAIL) << "Extension not supported";
    else
        KV_LOG(LOG_DETAIL) << "No handler for " << ext.ToStdWstring() << ": no embeddable office viewer";
    return FilePreview::OfficeCanPreview(ext.ToStdWstring());
}

bool CFilePreviewer_Office::Preview(const wxString& filename)
{
    KV_ENTRY_ARGS("Korvel::CFilePreviewer_Office::Preview", L"filename=" + filename.ToStdWstring());
    KV_LOG(LOG_WARNING) << "mOfficeViewer==NULL";
    return true;
}

bool CFilePreviewer_Office::Save()
{
    KV_LOG(LOG_WARNING) << "mOfficeViewer==NULL";
    return true;
}

void CFilePreviewer_Office::Close()
{
    KV_LOG(LOG_WARNING) << "mOfficeViewer==NULL";
}

bool CFilePreviewer_Office::IsDirty()
{
    KV_LOG(LOG_WARNING) << "mOfficeViewer==NULL";
    return false;
}

wxString CFilePreviewer_Office::GetTitle()
{
    return mEditMode ? _("Edit") : _("Preview");
}

void CFilePreviewer_Office::ShowUnregisteredOfficeControlHint()
{
    ShowHintOnce(gOfficeControlHint, FilePreview::kOfficeControlHint, mParent,
                 L"DontShowFailedOfficePreviewHint");
}

void CFilePreviewer_Office::ShowWord2003Hint()
{
    ShowHintOnce(gWord2003Hint, FilePreview::kWord2003Hint, mParent, L"DontShowWord2003Hint");
}

} // namespace Korvel
