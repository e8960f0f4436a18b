// The rich-text view's table tool and its editing in an outside program (see rtf_renderer.h and
// external_edit_stub.h).
#include "rtf_renderer.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "auto_delete_ptr.h"
#include "external_edit_rules.h"
#include "external_edit_stub.h"
#include "file_recovery.h"
#include "i_db_backend.h"
#include "launcher.h"
#include "logger.h"
#include "rtf_ctrl.h"
#include "table_dialog.h"
#include "utf.h"

namespace Korvel
{

namespace
{
constexpr int32_t kReadTitleAndStatus = ItemRead::kProperties | ItemRead::kStatus;
}

CExternalEditStub::CExternalEditStub(const wxString& file, CRtfRenderer* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER), mFile(file),
      mOwner(parent)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    mText = new wxStaticText(
        this, wxID_ANY,
        _("You are now editing the rich text item in an external program. When you are done, "
          "please click the \"Finish\" button to reflect the changes you made. If you do not "
          "want to reflect the changes, click \"Cancel\"."));
    mText->Wrap(400);
    top->Add(mText, 0, wxALL, 40);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    mFinish = new wxButton(this, ID_FINISH, _("Finish"));
    mCancel = new wxButton(this, ID_CANCEL, _("Cancel"));
    buttons->Add(mFinish, 0);
    buttons->Add(mCancel, 0, wxLEFT, 10);
    top->Add(buttons, 0, wxLEFT, 40);
    SetSizerAndFit(top);
    Bind(wxEVT_SIZE,
         [this](wxSizeEvent& event)
         {
             event.Skip();
             Layout();
         });
    Bind(wxEVT_BUTTON, &CExternalEditStub::OnFinish, this, ID_FINISH);
    Bind(wxEVT_BUTTON, &CExternalEditStub::OnCancel, this, ID_CANCEL);
}

CExternalEditStub::~CExternalEditStub()
{
    // A failure to delete is of no consequence: the name is free again either way, and a file left under
    // it is passed over.
    ReleaseExternalEditFile(mFile.ToStdWstring(), !mKeep);
}

void CExternalEditStub::OnFinish(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CExternalEditStub::OnFinish");
    mOwner->OnFinishExternalEdit(wxOK);
}

void CExternalEditStub::OnCancel(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CExternalEditStub::OnCancel");
    mOwner->OnFinishExternalEdit(wxCANCEL);
}

void CRtfRenderer::SelectLinkForMenu(long start, long end)
{
    // The context menu that follows works on the whole link.
    mCtrl->SetSelection(start, end);
    if (!mCtrl->SelectHyperlink())
    {
        mCtrl->SetSelection(start, end + 1);
        mCtrl->SelectHyperlink();
    }
}

void CRtfRenderer::InsertTable()
{
    KV_ENTRY("Korvel::CRtfRenderer::InsertTable");
    CTableDlg dialog(this);
    if (dialog.ShowModal() != wxID_OK)
        return;
    TableParams params;
    dialog.GetResult(params);
    // The table is an edit: the marks of a search go first and never come back over it.
    RemoveSearchHighlight(*mCtrl, *this);
    // The table goes where the selection starts (the selection goes), or at the caret.
    const long at =
        mCtrl->HasSelection() ? mCtrl->GetSelectionRange().GetStart() : mCtrl->GetInsertionPoint();
    if (!mCtrl->InsertRtf(GenerateRtfTable(params)))
    {
        KV_LOG(LOG_UNEXPECTED) << "InsertRtf failed";
        return;
    }
    // What is typed next goes into the new table.
    mCtrl->EnterTableAt(at);
}

void CRtfRenderer::SetExternalToolsEnabled(bool enable)
{
    mMainToolbar->Enable(enable);
    if (mSecondToolbar)
        mSecondToolbar->Enable(enable);
    if (mNotebook)
        mNotebook->Enable(enable);
}

Result CRtfRenderer::ExternalEdit()
{
    KV_ENTRY("Korvel::CRtfRenderer::ExternalEdit");
    if (mReadOnly || mExternalEditor)
        return Result();
    int fd = -1;
    const std::wstring folder = OpenedCopiesFolder();
    const std::wstring path = TakeExternalEditFile(folder, fd);
    if (path.empty())
    {
        KV_LOG(LOG_UNEXPECTED) << "Could not generate temp filename";
        KV_LOG(LOG_UNEXPECTED) << "Folder: " << folder;
        return Result(ERR_TEMP_FILE);
    }
    KV_LOG(LOG_DETAIL) << "Exporting to temp file: " << path;
    // What has not reached the outside program is not left behind.
    auto drop = [&]()
    {
        if (fd >= 0)
            ::close(fd);
        ReleaseExternalEditFile(path, true);
    };
    std::string rtf;
    if (!mCtrl->GetRtf(rtf, false))
    {
        drop();
        return Result(ERR_FILE_WRITE);
    }
    for (size_t written = 0; written < rtf.size();)
    {
        const ssize_t n = ::write(fd, rtf.data() + written, rtf.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            KV_LOG(LOG_WARNING) << "written==0";
            drop();
            return Result(ERR_FILE_WRITE);
        }
        written += static_cast<size_t>(n);
    }
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
    {
        KV_LOG(LOG_WARNING) << "!file.Close()";
        drop();
        return Result(ERR_FILE_WRITE);
    }
    if (!Shell::GetLauncher().OpenDocument(path))
    {
        KV_LOG(LOG_WARNING) << "Could not execute open command for " << path << "; error ( 0 )";
        drop();
        wxMessageBox(_("Unknown file type."), _("Error"), wxOK | wxICON_ERROR, this);
        return Result(_("Associated program not found.").ToStdWstring());
    }
    mExternalEditor = new CExternalEditStub(path, this);
    mCtrl->Hide();
    SetExternalToolsEnabled(false);
    LayOut();
    return Result();
}

void CRtfRenderer::RunExternalEdit()
{
    const Result result = ExternalEdit();
    if (!IsError(result))
        return;
    wxString description;
    if (!result.mText.empty())
        description = result.mText;
    else if (mDatabase)
    {
        CAutoDeletePtr<IResultInfo> info(mDatabase->CreateResultInfo());
        if (info)
            description = info->GetDescription(result);
    }
    wxMessageBox(_("Could not open in an external program.") + wxS(" ") + description, _("Error"),
                 wxOK | wxICON_ERROR, this);
}

void CRtfRenderer::OnFinishExternalEdit(int how)
{
    KV_ENTRY_ARGS("Korvel::CRtfRenderer::OnFinishExternalEdit", L"how=" + std::to_wstring(how));
    if (!mExternalEditor)
        return;
    if (how == wxOK)
    {
        std::ifstream in(WideToUtf8(mExternalEditor->GetFileName().ToStdWstring()), std::ios::binary);
        std::string bytes;
        if (in)
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in || in.bad())
        {
            wxMessageBox(_("Could not import the changed document. File read error."),
                         _("Edit in external program"), wxOK | wxICON_ERROR, this);
            return;
        }
        // Read as text: a carriage return before a line feed goes.
        std::string text;
        text.reserve(bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i)
            if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n'))
                text += bytes[i];
        // The marks of a search are no part of what comes back.
        RemoveSearchHighlight(*mCtrl, *this);
        // A file the control cannot read keeps the panel: the outside edits are still in the file, and
        // Cancel is still there to give up on them.
        if (!mCtrl->SetRtf(text))
            return;
        // The item now differs from what is stored, whatever the reading did to the modified flag.
        mCtrl->MarkDirty();
        mHighlighted = false;
    }
    mCtrl->Show();
    mExternalEditor->Destroy();
    mExternalEditor = nullptr;
    SetExternalToolsEnabled(true);
    LayOut();
    mCtrl->SetFocus();
}

void CRtfRenderer::ShowExtOpenReminder(bool closing)
{
    KV_ENTRY("Korvel::CRtfRenderer::ShowExtOpenReminder");
    if (!mDatabase || !mExternalEditor)
        return;
    CAutoDeletePtr<IItem> item(mDatabase->CreateItemObject());
    if (!item || IsError(mDatabase->ReadItem(mDocument.mItemId, *item, kReadTitleAndStatus)))
    {
        KV_LOG(LOG_WARNING) << "Item " << mDocument.mItemId << " could not be read";
        return;
    }
    wxString message = wxString::Format(
        _("Reminder: rich text item '%s' is still open in an external program."), item->KeyText_());
    if (closing)
        message +=
            wxS("\n\n") + wxString::Format(_("Its file is kept, with any changes made outside, at:\n%s"),
                                           mExternalEditor->GetFileName());
    wxMessageBox(message, _("Rich text item"), wxOK | wxICON_INFORMATION, this);
}

void CRtfRenderer::EndExternalEditOnClose()
{
    if (!mExternalEditor)
        return;
    // The view goes while the outside program may still have the file: its edits are not thrown away.
    KV_LOG(LOG_WARNING) << "Still open in an external program, file kept: "
                        << mExternalEditor->GetFileName().ToStdWstring();
    ShowExtOpenReminder(true);
    mExternalEditor->KeepFile();
}

} // namespace Korvel
