#include "file_renderer.h"

#include <algorithm>
#include <cstdio>

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/utils.h>

#include "file_previewer.h"
#include "file_renderer_actions.h"
#include "logger.h"
#include "module_pictures.h"
#include "pictures/file_renderer_pictures.h"
#include "report_dialog_rules.h"
#include "utf.h"

namespace Korvel
{

namespace
{

wxBitmap Picture(const unsigned char* png, size_t size)
{
    return wxBitmap(ImageFromPng(png, size));
}

wxString TabLabel(const wxString& title)
{
    return " " + title + " ";
}

} // namespace

CFileRenderer::CFileRenderer(IRendererInitStruct* init) : IRenderer(init)
{
    KV_ENTRY("Korvel::CFileRenderer::CFileRenderer");
    auto* images = new wxImageList(16, 16, true);
    images->Add(Picture(FileRendererPictures::kGear16Png, sizeof FileRendererPictures::kGear16Png));
    images->Add(Picture(FileRendererPictures::kPlay16Png, sizeof FileRendererPictures::kPlay16Png));

    // Sized as OnSize will size it: a notebook laid out at no size at all upsets the toolkit.
    const wxSize size = init->GetSize();
    mNotebook = new wxNotebook(this, kNotebookId, wxPoint(-5, -5),
                               wxSize(std::max(size.GetWidth(), 0) + 10, std::max(size.GetHeight(), 0) + 4),
                               wxNB_BOTTOM);
    mNotebook->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    mNotebook->AssignImageList(images);

    // The actions page is a tab of the notebook: its record is a copy of the view's with the notebook as
    // parent (made here, so it is not released through Delete).
    RendererInitStruct pageInit;
    pageInit.mApplication = init->GetApplication();
    pageInit.mItemId = init->GetItemId();
    pageInit.mParent = mNotebook;
    pageInit.mId = init->GetId();
    // The notebook places and sizes its pages; a page made at the view's full size would ask for all of
    // it and squeeze the tabs out of sight.
    pageInit.mPos = wxDefaultPosition;
    pageInit.mSize = wxDefaultSize;
    pageInit.mStyle = init->GetStyle();
    pageInit.mReadOnly = init->GetReadOnly();
    mActions = new CFileRenderer_Actions(&pageInit);
    mActions->mInsideFileView = true;
    mActions->mOwner = this;

    // Loaded here for the file's name; the host's Load loads it again.
    if (IsError(mActions->Load()))
    {
        wxMessageBox(_("Could not load document."), _("Error"), wxOK | wxICON_ERROR, this);
        return;
    }
    const wxString name = mActions->mDocument.mFileName;
    const wxString extension = LowerExtension(name.ToStdWstring());
    if (CFilePreviewer_Browser::CanPreview(extension))
        mPreviewer = new CFilePreviewer_Browser(mNotebook, name);
    else if (CFilePreviewer_Pdf::CanPreview(extension))
        mPreviewer = new CFilePreviewer_Pdf(mNotebook, name);
    else if (CFilePreviewer_Office::CanPreview(extension))
    {
        auto* office = new CFilePreviewer_Office(mNotebook, name);
        // Editing goes through the actions page's outside editing, which takes the changed file back.
        office->mOnEditOutside = [this]
        {
            if (!mActions->mBtnOpen->IsEnabled())
                return;
            mNotebook->ChangeSelection(0);
            wxCommandEvent press(wxEVT_BUTTON, CFileRenderer_Actions::kOpenId);
            mActions->OnBtnOpen(press);
        };
        mPreviewer = office;
    }

    mNotebook->AddPage(mActions, TabLabel(_("Actions")), true, 0);
    if (mPreviewer && mPreviewer->GetWindow())
        mNotebook->AddPage(mPreviewer->GetWindow(), TabLabel(mPreviewer->GetTitle()), false, 1);

    Bind(wxEVT_SIZE, &CFileRenderer::OnSize, this);
    mNotebook->Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &CFileRenderer::OnPageChanging, this);
}

CFileRenderer::~CFileRenderer()
{
    mNotebook->Unbind(wxEVT_NOTEBOOK_PAGE_CHANGING, &CFileRenderer::OnPageChanging, this);
    ClosePreview();
    delete mPreviewer;
    mPreviewer = nullptr;
}

void CFileRenderer::OnSize(wxSizeEvent& event)
{
    // The notebook's edge lies 5 pixels outside the view on the left, top and right, and 1 inside at the
    // bottom, where the tabs are.
    mNotebook->SetSize(-5, -5, event.GetSize().GetWidth() + 10, event.GetSize().GetHeight() + 4);
}

Result CFileRenderer::Load()
{
    KV_ENTRY("Korvel::CFileRenderer::Load");
    wxBusyCursor busy;
    const Result loaded = mActions->Load();
    // The preview first, then the tab, as a change of tab by the user would: a copy that cannot be made
    // keeps the actions tab. (The toolkit's own selecting would take the tab even when the change is
    // vetoed.)
    if (!IsError(loaded) && GetPreference(FILE_PREF_AUTO_PREVIEW) != 0 && mNotebook->GetPageCount() > 1 &&
        mNotebook->GetSelection() != 1 && LoadPreview())
        mNotebook->ChangeSelection(1);
    return loaded;
}

Result CFileRenderer::Save(bool makeRevision)
{
    KV_ENTRY("Korvel::CFileRenderer::Save");
    if (mPreviewer && mPreviewer->IsDirty())
        mPreviewer->Save();
    return mActions->Save(makeRevision);
}

bool CFileRenderer::IsDirty()
{
    if (mActions->IsDirty())
        return true;
    return GetPreference(FILE_PREF_AUTO_EDIT) != 0 && mPreviewer && mPreviewer->IsDirty();
}

bool CFileRenderer::OnClosing(int why)
{
    KV_ENTRY_ARGS("Korvel::CFileRenderer::OnClosing", L"why=" + std::to_wstring(why));
    if (why != CLOSING_AFTER_SAVE)
        return mActions->OnClosing(why);
    // A view that shows a preview stays open after a save of all items.
    return mActions->OnClosing(why) && !mPreviewLoaded;
}

bool CFileRenderer::CanPreview(const wxString& extension)
{
    KV_ENTRY_ARGS("Korvel::CFileRenderer::CanPreview", L"extension=" + extension.ToStdWstring());
    return CFilePreviewer_Browser::CanPreview(extension) || CFilePreviewer_Pdf::CanPreview(extension) ||
           CFilePreviewer_Office::CanPreview(extension);
}

void CFileRenderer::OnPageChanging(wxBookCtrlEvent& event)
{
    ::Korvel::CFunctionScope scope("Korvel::CFileRenderer::OnPageChanging",
                                   "USR: ", L"evt.GetSelection()=" + std::to_wstring(event.GetSelection()));
    if (mNotebook->GetPageCount() == 1)
    {
        KV_LOG(LOG_DETAIL) << "Return";
        return;
    }
    if (event.GetOldSelection() != -1 && !LoadPreview())
    {
        KV_LOG(LOG_DETAIL) << "Vetoing tab switch";
        event.Veto();
        // The toolkit may still take the tab; it goes back once the change is over.
        const int kept = event.GetOldSelection();
        CallAfter(
            [this, kept]
            {
                if (mNotebook->GetSelection() != kept && !mPreviewLoaded)
                    mNotebook->ChangeSelection(kept);
            });
    }
}

bool CFileRenderer::LoadPreview()
{
    KV_ENTRY("Korvel::CFileRenderer::LoadPreview");
    if (mPreviewLoaded)
        return true;
    if (!mPreviewer)
        return false;
    wxString copy;
    if (!mActions->OpenForInlinePreview(copy))
        return false;
    mPreviewer->Preview(copy);
    mPreviewFile = copy;
    mPreviewLoaded = true;
    return true;
}

void CFileRenderer::ClosePreview()
{
    KV_ENTRY("Korvel::CFileRenderer::ClosePreview");
    if (mPreviewFile.empty())
        return;
    mPreviewer->Save();
    mPreviewer->Close();
    std::remove(WideToUtf8(mPreviewFile.ToStdWstring()).c_str());
    mPreviewFile.clear();
    mPreviewLoaded = false;
    // The page's copy is gone: its mark goes too, and the page shows the stored file again.
    mActions->OnInlinePreviewClosed();
}

} // namespace Korvel
