/*
 * Shows a stored file inside the program in one of three ways: in a web view, in a PDF view, or,
 * for office documents, as a PDF made by an outside converter and shown in a PDF view. Each
 * previewer builds its window in the constructor and loads the file only in Preview. When a
 * browser or converter is missing, the object still exists without its view, and its methods test
 * for that. Preview returns true even when nothing could be shown; the user learns of trouble
 * through a hint or message box, or it is only logged.
 */
#include "file_previewer.h"

#include <cstdlib>
#include <filesystem>

#include <unistd.h>

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/webview.h>

#include "browser_view.h"
#include "file_extensions.h"
#include "file_previewer_rules.h"
#include "file_previewer_wait_dialog.h"
#include "file_renderer.h"
#include "hint_dialog.h"
#include "ie_html_win.h"
#include "logger.h"
#include "office_conversion.h"
#include "pdf_view.h"
#include "report_dialog_rules.h"
#include "utf.h"

namespace Korvel
{

// One pointer for each kind of hint, shared by all previewer objects, so that opening a second
// file with the same trouble does not bring up the same hint again.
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
    // A hint made earlier blocks a new one for the rest of the run, since nothing here sets the
    // pointer back to null.
    if (hint)
        return;
    hint = CHintDialog::Create(Tr(text).ToStdWstring(), parent, FilePreview::HintKey(valueName));
    if (hint)
        hint->Show();
}

// A folder of the previewer's own (0700, random name) under the temporary folder, for the converted
// document and the converter's profile; empty when none can be made.
std::string NewPreviewFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    // Only an absolute TMPDIR is taken; unset, empty or relative, it gives way to "/tmp". With
    // TMPDIR=/var/tmp the template is "/var/tmp/korvel-office-preview-XXXXXX".
    std::string name = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/korvel-office-preview-XXXXXX";
    // mkdtemp replaces the six X characters inside the string's own buffer, so after success name
    // holds the path of the folder just made. The template has to end in exactly these characters.
    return ::mkdtemp(name.data()) ? name : std::string();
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
    // The handler is bound to the view it captures, so it cannot run after that view is gone. It
    // refers to nothing in the previewer itself.
    view->Bind(wxEVT_WEBVIEW_NAVIGATING,
               [view](wxWebViewEvent& event)
               {
                   event.Skip();
                   // The view's first, empty page may report its navigation late.
                   if (event.GetURL() != kPicturePageBase && event.GetURL() != wxWebViewDefaultURLStr)
                       Browser::SetPageScriptsEnabled(view, false);
               });
}

// Goes from extension to MIME type to a yes or no; an extension without a known type is passed on
// as an empty string, and the second step decides about it.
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
    // The constructor may have failed to make a browser. The hint is asked for again, but appears
    // only if none was made before.
    if (!mBrowser)
    {
        ShowFailHint();
        return true;
    }
    wxWebView* view = mBrowser->GetBrowser();
    // Without this the image set could still be empty, and a picture would be loaded as an
    // ordinary page instead of being fitted by the picture page.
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
    // The file name is only logged here; Preview opens the file. The view is a child of parent,
    // which destroys it as wxWidgets does with child windows, so it is not deleted here.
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
    // A file that cannot be opened leaves only a warning in the log, with no message to the user.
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
    // Word 2003 concerns only "doc" files; for them it overrides the AutoEdit preference, so
    // neither the edit button nor the "Edit" title appears.
    if (LowerExtension(filename.ToStdWstring()) == L"doc" && IsWord2003OnWindowsVistaPlus())
    {
        ShowWord2003Hint();
        mEditMode = false;
    }
    KV_LOG(LOG_DETAIL) << "edit mode = " << (mEditMode ? 1 : 0);
    mConverter = FilePreview::FindOfficeConverter();
    // Returning here leaves mOfficeViewer unset, which is what the other methods test before they
    // touch mPages.
    if (mConverter.empty())
    {
        KV_LOG(LOG_ENTRY) << "No office converter on the PATH";
        ShowUnregisteredOfficeControlHint();
        return;
    }
    KV_LOG(LOG_DETAIL) << "Office converter: " << mConverter;
    auto* panel = new wxPanel(parent);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    if (mEditMode)
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* edit = new wxButton(panel, kEditOutsideId, _("Edit in the office program"));
        edit->SetToolTip(_("Opens the document in the office program; its changes are taken back when you "
                           "click Finished on the Actions tab."));
        row->Add(edit, 0, wxALL, 4);
        sizer->Add(row, 0, wxEXPAND);
        // The callback is looked up at the click, not now, so the owner may set mOnEditOutside
        // after construction; a click before that does nothing.
        edit->Bind(wxEVT_BUTTON,
                   [this](wxCommandEvent&)
                   {
                       if (mOnEditOutside)
                           mOnEditOutside();
                   });
    }
    mPages = new CPdfView(panel);
    sizer->Add(mPages, 1, wxEXPAND);
    panel->SetSizer(sizer);
    mOfficeViewer = panel;
}

// Closes the pages before deleting the folder, because the PDF on show was converted into it. The
// page view is still used here, so the window must outlive this object. The early return leaves no
// folder behind: Preview creates one only when the viewer exists.
CFilePreviewer_Office::~CFilePreviewer_Office()
{
    if (!mOfficeViewer)
    {
        KV_LOG(LOG_WARNING) << "mOfficeViewer==NULL";
        return;
    }
    {
        FilePreview::CWaitDlg wait(_("Closing preview..."));
        wait.ShowAndDraw();
        mPages->Close();
    }
    if (!mFolder.empty())
    {
        std::error_code error;
        // The overload with an error code reports a failed deletion there instead of throwing,
        // which matters because an exception leaving a destructor ends the program.
        std::filesystem::remove_all(std::filesystem::path(mFolder), error);
    }
}

bool CFilePreviewer_Office::CanPreview(const wxString& ext)
{
    KV_ENTRY_ARGS("Korvel::CFilePreviewer_Office::CanPreview", L"ext=" + ext.ToStdWstring());
    if (!FilePreview::IsOfficeDocumentExtension(ext.ToStdWstring()))
        KV_LOG(LOG_DETAIL) << "Extension not supported";
    // This call alone decides; the test above only adds a log line.
    return FilePreview::OfficeCanPreview(ext.ToStdWstring());
}

// Converts the document once for each content and reuses the PDF while the content key stays the
// same. A first call finds no stored key and converts; a second call on the unchanged file goes
// straight to opening the PDF; after an edit the key differs and it converts again.
bool CFilePreviewer_Office::Preview(const wxString& filename)
{
    KV_ENTRY_ARGS("Korvel::CFilePreviewer_Office::Preview", L"filename=" + filename.ToStdWstring());
    if (!mOfficeViewer)
    {
        KV_LOG(LOG_WARNING) << "mOfficeViewer==NULL";
        return true;
    }
    const std::wstring ext = LowerExtension(filename.ToStdWstring());
    wxString waitText = _("Loading preview...");
    if (ext == L"doc" || ext == L"docx")
        waitText = _("Loading Microsoft Word...");
    else if (ext == L"ppt" || ext == L"pptx")
        waitText = _("Loading Microsoft PowerPoint...");
    else if (ext == L"xls" || ext == L"xlsx")
        waitText = _("Loading Microsoft Excel...");

    const std::string path = WideToUtf8(filename.ToStdWstring());
    std::string error;
    {
        FilePreview::CWaitDlg wait(waitText);
        wait.ShowAndDraw();
        // Made at the first preview and kept for later ones; if it could not be made the name
        // stays empty, and the next call tries again.
        if (mFolder.empty())
            mFolder = NewPreviewFolder();
        const std::string key = FilePreview::ContentKey(path);
        if (mFolder.empty())
            error = "No private folder could be made for the preview.";
        else if (key.empty())
            error = "The document cannot be read.";
        else if (key != mConvertedKey || mConvertedPdf.empty())
        {
            KV_LOG(LOG_DETAIL) << "Converting to PDF...";
            const FilePreview::OfficeConversion converted = FilePreview::ConvertToPdf(mConverter, path, mFolder);
            if (converted.ok)
            {
                mConvertedKey = key;
                mConvertedPdf = converted.pdfPath;
            }
            else
            {
                // Forgetting both values keeps an older document's PDF from being taken for this
                // one, and makes the next call convert again.
                mConvertedKey.clear();
                mConvertedPdf.clear();
                error = converted.error;
            }
        }
        // A PDF that will not open is forgotten although its key is kept; the empty path is enough
        // to force a new conversion next time.
        if (error.empty() && !mPages->Open(mConvertedPdf, error))
            mConvertedPdf.clear();
    }
    // Stands outside the block above so that the wait window is gone before the modal message
    // opens. The user sees a general text; the actual reason goes to the log.
    if (!error.empty())
    {
        KV_LOG(LOG_WARNING) << "No preview: " << error;
        wxMessageBox(_("Preview is not available for this file."), _("Preview"), wxOK | wxICON_ERROR, mParent);
    }
    KV_LOG(LOG_DETAIL) << "OK";
    return true;
}

// Writes nothing: the pages show a converted PDF, and editing goes through mOnEditOutside.
bool CFilePreviewer_Office::Save()
{
    if (!mOfficeViewer)
        KV_LOG(LOG_WARNING) << "mOfficeViewer==NULL";
    return true;
}

void CFilePreviewer_Office::Close()
{
    if (!mOfficeViewer)
    {
        KV_LOG(LOG_WARNING) << "mOfficeViewer==NULL";
        return;
    }
    mPages->Close();
}

bool CFilePreviewer_Office::IsDirty()
{
    if (!mOfficeViewer)
        KV_LOG(LOG_WARNING) << "mOfficeViewer==NULL";
    return false;
}

// Follows the mode settled in the constructor, so a preference changed later does not alter the
// title of an open preview.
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
