/*
 * Runs the page that shows a file item's facts and moves its file between the document, the disk
 * and a working copy that a program or the preview can edit. Load and HandleNewItem bring the page
 * into a state, and SetState turns that state into visible and enabled controls. Opening goes
 * through ExportForOpening, which writes the copy and remembers its modification time;
 * OnOpenedFileChanged later compares that time and imports the copy if it changed. While a copy is
 * open, mOpenedFile, mOpenedModTime and mState belong together and must be changed together.
 */
#include "file_renderer_actions.h"

#include <algorithm>
#include <cstdio>

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "auto_delete_ptr.h"
#include "choice_dialog.h"
#include "file_preferences.h"
#include "file_recovery_dialog.h"
#include "file_renderer.h"
#include "host_assert.h"
#include "i_application.h"
#include "i_db_backend.h"
#include "launcher.h"
#include "logger.h"
#include "report_dialog_rules.h"
#include "safe_leaf_name.h"
#include "utf.h"

namespace Korvel
{

namespace
{

// The last pixel row inside the window, not the first one below it: a window at y 10 with height
// 20 gives 29.
int Bottom(const wxWindow* window)
{
    return window->GetPosition().y + window->GetSize().GetHeight() - 1;
}

// The FileActions texts are plain constants, so they are looked up in the catalog here, at the
// moment they are shown.
wxString Tr(const wchar_t* text)
{
    return wxGetTranslation(wxString(text));
}

// True for the two states in which mOpenedFile names a working copy: opened in an outside program,
// or shown by the preview.
bool IsOpenState(int state)
{
    return state == STATE_OPEN || state == STATE_OPEN_INLINE;
}

// A copy is named "<n>.<stored name>" with ".lock" beside it: the stored name is cut (at a character
// boundary, before a short extension) so that both still make names the file system takes.
std::wstring CopyLeafName(const wxString& storedName)
{
    std::wstring leaf = SafeLeafName(storedName.ToStdWstring());
    // Measured in UTF-8 bytes, not characters, because file systems commonly limit the bytes of a
    // name: one accented letter may take two.
    if (WideToUtf8(leaf).size() <= kCopyLeafNameMax)
        return leaf;
    const size_t dot = leaf.rfind(L'.');
    // An extension counts if it is at most 33 characters with its dot and the dot is not the first
    // character. In "report.docx" the dot is at 6 and the length is 11, so the 5 characters
    // ".docx" are kept. A longer tail, or a name such as ".profile", is treated as stem and may be
    // cut.
    const std::wstring extension =
        dot != std::wstring::npos && dot > 0 && leaf.size() - dot <= 33 ? leaf.substr(dot) : std::wstring();
    std::wstring stem = leaf.substr(0, leaf.size() - extension.size());
    // The stem loses one character at a time and the whole name is measured again, so the kept
    // extension is counted in the limit. The loop also ends when no stem is left.
    while (!stem.empty() && WideToUtf8(stem + extension).size() > kCopyLeafNameMax)
        stem.pop_back();
    return stem + extension;
}

void FitToText(wxStaticText* label)
{
    // Drops the size cached for the earlier font; the constructor later reads the row height from
    // the label's GetBestSize.
    label->InvalidateBestSize();
    label->SetSize(label->GetTextExtent(label->GetLabel()) + wxSize(2, 0));
}

// The page scrolls itself; the toolkit gives a window its scroll bar only when it is created with one.
IRendererInitStruct* WithVerticalScrollBar(IRendererInitStruct* init)
{
    // GetStyle gives a reference, so this changes the caller's record. It has to happen in the
    // initialiser list, before the IRenderer base receives the record, because a style added after
    // the window exists would come too late.
    init->GetStyle() |= wxVSCROLL;
    return init;
}

} // namespace

// Builds the page with fixed positions, from top to bottom: each control is placed by the real
// position and size of one made before it, so the order of creation matters. The first state is
// not set here but by Load.
CFileRenderer_Actions::CFileRenderer_Actions(IRendererInitStruct* init)
    : IRenderer(WithVerticalScrollBar(init)), mDocument(init),
      mSettings(init->GetApplication() ? init->GetApplication()->GetSettings() : nullptr), mScroller(this),
      mRecoveryLock(mSettings)
{
    mDocument.SetProgressSubscriber(this);

    const wxBitmap picture = wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_OTHER, wxSize(48, 48));
    new wxStaticBitmap(this, wxID_ANY, picture, wxPoint(23, 28), wxSize(48, 48));
    wxStaticText* explanation = new wxStaticText(
        this, wxID_ANY,
        _("A file item is an ordinary file that is stored the database. You can open the file using the default "
          "program associated with this file type. If you change the file, it will be re-imported into the "
          "database. You can also export the file to disk."),
        wxPoint(100, 30));
    // Wrapped before y0 is computed, since y0 starts below the height that the wrapped text takes.
    explanation->Wrap(500);
    const int y0 = explanation->GetPosition().y + explanation->GetSize().GetHeight() + 29;

    wxFont bold = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    bold = wxFont(bold.GetPointSize() + 1, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD);
    wxStaticText* nameLabel = new wxStaticText(this, wxID_ANY, _("Filename: "), wxPoint(30, y0));
    // A label sizes itself by the font it was made with: after the bold font it takes its new width.
    nameLabel->SetFont(bold);
    FitToText(nameLabel);
    // The height of a bold label is the row unit for the rest of the page. With y0 = 100 and h =
    // 20 the labels stand at 100, 120, 140 and, after an empty row, 180; the description field
    // follows at 200.
    const int h = nameLabel->GetBestSize().GetHeight();
    wxStaticText* sizeLabel = new wxStaticText(this, wxID_ANY, _("Size: "), wxPoint(30, y0 + h));
    wxStaticText* compressedLabel = new wxStaticText(this, wxID_ANY, _("Compressed: "), wxPoint(30, y0 + 2 * h));
    wxStaticText* descriptionLabel = new wxStaticText(this, wxID_ANY, _("Description: "), wxPoint(30, y0 + 4 * h));
    descriptionLabel->SetFont(bold);
    FitToText(descriptionLabel);

    // Made 1000 pixels wide without automatic resizing, so that names set later by ShowFileFacts
    // do not change the control's size.
    mFileNameText = new wxStaticText(this, wxID_ANY, Tr(FileActions::kNoFile), wxPoint(200, y0), wxDefaultSize,
                                     wxST_NO_AUTORESIZE);
    mFileNameText->SetFont(bold);
    mFileNameText->SetSize(1000, mFileNameText->GetBestSize().GetHeight());
    mSizeText = new wxStaticText(this, wxID_ANY, Tr(FileActions::kNoFile), wxPoint(200, sizeLabel->GetPosition().y));
    mCompressedText =
        new wxStaticText(this, wxID_ANY, Tr(FileActions::kNoFile), wxPoint(200, compressedLabel->GetPosition().y));

    mDescriptionCtrl = new wxTextCtrl(this, kDescriptionId, wxString(), wxPoint(30, y0 + 5 * h), wxSize(500, 150),
                                      wxTE_MULTILINE);
    mDescriptionCtrl->Bind(wxEVT_TEXT, &CFileRenderer_Actions::OnDescriptionText, this);

    // Leaves a gap of one and a half rows: below a control whose last pixel row is 349, with h =
    // 20, the next one starts at 349 + 30 = 379.
    const auto below = [h](const wxWindow* above) { return static_cast<int>(Bottom(above) + 1.5 * h); };
    mBtnOpen = new wxButton(this, kOpenId, Tr(FileActions::kLabelOpen), wxPoint(30, below(mDescriptionCtrl)));
    mBtnExport = new wxButton(this, kExportId, Tr(FileActions::kLabelExport),
                              wxPoint(mBtnOpen->GetPosition().x + mBtnOpen->GetSize().GetWidth() + 5,
                                      mBtnOpen->GetPosition().y));
    mStatusText = new wxStaticText(this, wxID_ANY, " ", wxPoint(30, below(mBtnExport)), wxSize(1000, h),
                                   wxST_NO_AUTORESIZE);
    mStatusText->SetFont(bold);
    mGauge = new wxGauge(this, wxID_ANY, 100, wxPoint(30, below(mStatusText)),
                         wxSize(mDescriptionCtrl->GetSize().GetWidth(), h), wxGA_HORIZONTAL);
    // Hidden, but its place stays reserved: the buttons below are positioned from it, so nothing
    // moves when Import or Export shows it.
    mGauge->Hide();
    mBtnImport = new wxButton(this, kImportId, Tr(FileActions::kLabelImport), wxPoint(30, below(mGauge)));
    mBtnImport->Hide();
    mBtnFinished = new wxButton(this, kFinishedId, Tr(FileActions::kLabelFinished), wxPoint(30, Bottom(mGauge)));
    mBtnFinished->Hide();
    mScroller.mVirtualHeight = Bottom(mBtnFinished);

    mReadOnly = init->GetReadOnly();
    KV_LOG(LOG_DETAIL) << "readonly=" << (mReadOnly ? 1 : 0);
    // Export stays enabled, as it does not change the item. The description field is locked here
    // for good, because SetState handles the buttons but not this field.
    if (mReadOnly)
    {
        mBtnOpen->Disable();
        mBtnImport->Disable();
        mDescriptionCtrl->Disable();
    }

    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) { mScroller.OnSize(event); });
    // The question for a new item's file waits for idle time; Load just sets STATE_NEW and
    // returns.
    Bind(wxEVT_IDLE, &CFileRenderer_Actions::OnIdle, this);
    Bind(wxEVT_BUTTON, &CFileRenderer_Actions::OnBtnImport, this, kImportId);
    Bind(wxEVT_BUTTON, &CFileRenderer_Actions::OnBtnExport, this, kExportId);
    Bind(wxEVT_BUTTON, &CFileRenderer_Actions::OnBtnOpen, this, kOpenId);
    Bind(wxEVT_BUTTON, &CFileRenderer_Actions::OnBtnStopWaiting, this, kFinishedId);
    for (const auto& type : {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP,
                             wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN,
                             wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, [this](wxScrollWinEvent& event) { mScroller.OnScroll(event); });
}

// Ends the progress reports before the controls go: OnProgress writes to the status text and the
// gauge, which must not be reached while the page is being taken down.
CFileRenderer_Actions::~CFileRenderer_Actions()
{
    mDocument.SetProgressSubscriber(nullptr);
}

void CFileRenderer_Actions::RecoverFiles()
{
    RecoverAbandonedFiles();
}

Result CFileRenderer_Actions::Load()
{
    KV_ENTRY("Korvel::CFileRenderer_Actions::Load");
    const Result loaded = mDocument.Load();
    if (IsError(loaded))
        return loaded;
    // A page with an open copy keeps its state when it is loaded again, which happens after a
    // re-import; setting STATE_NORMAL here would lose track of the copy. Otherwise an empty
    // document leads to STATE_NEW, and the next idle event asks for a file.
    if (IsOpenState(mState))
        ShowFileFacts();
    else
        SetState(mDocument.mIsEmpty ? STATE_NEW : STATE_NORMAL);
    return Result(RESULT_OK);
}

Result CFileRenderer_Actions::Save(bool createRevision)
{
    KV_ENTRY("Korvel::CFileRenderer_Actions::Save");
    // Takes changes back from the open copy without asking: re-import is answered with yes and the
    // revision by createRevision. The false says that the user has not finished with the copy.
    if (IsOpenState(mState))
        OnOpenedFileChanged(ANSWER_YES, createRevision ? ANSWER_YES : ANSWER_NO, false);
    mDocument.mDescription = mDescriptionCtrl->GetValue();
    const Result saved = mDocument.Save(createRevision);
    // The header keeps what fits beside the name: the field shows what was kept, so that the page is
    // clean after its save.
    if (!IsError(saved) && mDescriptionCtrl->GetValue() != mDocument.mDescription)
    {
        // ChangeValue sends no text event, so OnDescriptionText does not run and the accepted
        // value is set by hand.
        mAcceptedDescription = mDocument.mDescription;
        mDescriptionCtrl->ChangeValue(mDocument.mDescription);
    }
    return saved;
}

// Dirty when the description field differs from the document's, or when an open copy no longer
// looks as it did at the remembered time. It reads the copy's time from disk at each call and
// changes nothing.
bool CFileRenderer_Actions::IsDirty()
{
    if (mDescriptionCtrl->GetValue() != mDocument.mDescription)
        return true;
    if (IsOpenState(mState))
        return FileActions::CopyLooksDirty(FileActions::ModificationTime(mOpenedFile.ToStdWstring()),
                                           mOpenedModTime);
    return false;
}

bool CFileRenderer_Actions::OnClosing(int why)
{
    KV_ENTRY_ARGS("Korvel::CFileRenderer_Actions::OnClosing", L"why=" + std::to_wstring(why));
    const bool warnOpen = CFileRenderer::GetPreference(FILE_PREF_WARN_OPEN) != 0;
    // DecideClosing settles the cases that need no question; Ask alone goes on to the dialog
    // below.
    switch (FileActions::DecideClosing(why, mState, warnOpen))
    {
    case FileActions::Closing::Agree:
        return true;
    case FileActions::Closing::Refuse:
        return false;
    case FileActions::Closing::Ask:
        break;
    }
    const wxString message =
        _("You are trying to close the database, but this file item is still opened in an external program") +
        ":\n\n" + mFileNameText->GetLabel();
    // In each entry the part before the bar is the choice and the part after it the explanation.
    // The order counts, because the result below is taken from the index.
    const std::vector<std::wstring> choices = {
        (_("Close anyway") + "|" +
         _("The database will be closed. The file item will remain opened in the external program, but if "
           "you made any changes there, they will be lost."))
            .ToStdWstring(),
        (_("Cancel") + "|" + _("The database will not be closed now.")).ToStdWstring()};
    CChoiceDialog dialog(this, _("File item").ToStdWstring(), message.ToStdWstring(), choices);
    dialog.ShowModal();
    const int choice = dialog.GetChosenIndex();
    KV_LOG(LOG_DETAIL) << "Choice=" << choice;
    // Just the first entry agrees to the closing; any other index, whatever way the dialog ended,
    // refuses it.
    return choice == 0;
}

// Called by the document while it imports or exports. Update paints at once, because the paint
// events queued by Refresh would otherwise wait until the long operation returns to the event
// loop. The value is held to the gauge's range: 130 shows as 100 and -5 as 0.
void CFileRenderer_Actions::OnProgress(const wxString& text, int value)
{
    mStatusText->SetLabel(text);
    mGauge->SetValue(std::clamp(value, 0, 100));
    mStatusText->Refresh();
    mStatusText->Update();
    mGauge->Refresh();
    mGauge->Update();
}

// The text comes from a helper object of the database, which is released on return; the wxString
// is built before that. Without a database or a helper the text is empty, and ShowError then shows
// its prefix alone.
wxString CFileRenderer_Actions::Describe(const Result& result) const
{
    CAutoDeletePtr<IResultInfo> info(mDocument.mDb ? mDocument.mDb->CreateResultInfo() : nullptr);
    return info ? wxString(info->GetDescription(result)) : wxString();
}

void CFileRenderer_Actions::ShowError(const wxString& prefix, const wxString& description)
{
    wxMessageBox(prefix + description, _("Error"), wxOK | wxICON_ERROR, this);
}

// The one place where mState changes after construction. WidgetsFor maps the state and the
// read-only flag to a Change for each button: On and its opposite are applied, Keep leaves the
// button as the previous state had it. What a page shows can therefore depend on the state it came
// from.
void CFileRenderer_Actions::SetState(int state)
{
    KV_ENTRY_ARGS("Korvel::CFileRenderer_Actions::SetState",
                  L"mState=" + std::to_wstring(mState) + L", state=" + std::to_wstring(state));
    mState = state;
    const FileActions::StateWidgets w = FileActions::WidgetsFor(state, mReadOnly);
    using FileActions::Change;
    if (w.importShown != Change::Keep)
        mBtnImport->Show(w.importShown == Change::On);
    if (w.finishedShown != Change::Keep)
        mBtnFinished->Show(w.finishedShown == Change::On);
    if (w.openEnabled != Change::Keep)
        mBtnOpen->Enable(w.openEnabled == Change::On);
    if (w.exportEnabled != Change::Keep)
        mBtnExport->Enable(w.exportEnabled == Change::On);
    if (state == STATE_EMPTY)
        KV_LOG(LOG_DETAIL) << "User did not select a file. Show warning.";
    if (w.status != FileActions::Status::Keep)
    {
        // The preference picks between two wordings of the preview status and is not read for
        // other states.
        const bool autoEdit = w.status == FileActions::Status::Preview &&
                              CFileRenderer::GetPreference(FILE_PREF_AUTO_EDIT) != 0;
        const wchar_t* message = FileActions::StatusMessage(w.status, autoEdit);
        // A status without text clears the line and skips the catalog lookup.
        mStatusText->SetLabel(*message ? Tr(message) : wxString());
        // Wrapping puts line breaks into the current label, so it has to follow SetLabel.
        if (w.status == FileActions::Status::Preview)
            mStatusText->Wrap(600);
    }
    if (w.showFileFacts)
        ShowFileFacts();
}

void CFileRenderer_Actions::ShowFileFacts()
{
    mFileNameText->SetLabel(mDocument.mFileName);
    // A description the user has typed stays.
    if (mDescriptionCtrl->GetValue().empty())
    {
        // Set together with the field, since ChangeValue raises no text event. OnDescriptionText
        // would otherwise undo a too long edit to an outdated text.
        mAcceptedDescription = mDocument.mDescription;
        mDescriptionCtrl->ChangeValue(mDocument.mDescription);
    }
    mSizeText->SetLabel(wxString::Format(_("%s bytes"), FileActions::SizeNumber(mDocument.mFileSize)));
    mCompressedText->SetLabel(
        wxString::Format(_("%s bytes, %u %%"), FileActions::SizeNumber(mDocument.mStoredSize),
                         FileActions::CompressedPercent(mDocument.mStoredSize, mDocument.mFileSize)));
}

// Asks for the file of a new item once the program is idle. Both ways out of STATE_NEW,
// HandleNewItem and the read-only branch, set another state, so later idle events find nothing to
// do.
void CFileRenderer_Actions::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (mState != STATE_NEW || mAskingForFile)
        return;
    // A read-only view (a revision, an item in the recycle bin) cannot take a file: no question.
    if (mReadOnly)
    {
        SetState(STATE_EMPTY);
        return;
    }
    HandleNewItem();
}

// Lets the user pick a file and imports it, from the idle handler in STATE_NEW or from the Import
// button in STATE_EMPTY. It returns RESULT_OK even when nothing was imported; the outcome is told
// by the state.
Result CFileRenderer_Actions::HandleNewItem()
{
    KV_ENTRY("Korvel::CFileRenderer_Actions::HandleNewItem");
    if (!KV_CHECK(mState == STATE_NEW || mState == STATE_EMPTY, "mState == STATE_NEW || mState == STATE_EMPTY"))
        return Result(RESULT_OK);
    // Idle events go on while the file dialog is up: the question is asked once.
    mAskingForFile = true;
    wxFileDialog dialog(this, _("Import file"), wxString(), wxString(), _("Any file") + " (*.*)|*.*",
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    // Starts as an error so that a cancelled dialog ends like a failed import: in STATE_EMPTY,
    // from where the Import button can try again.
    Result imported(ERR_INTERNAL);
    if (dialog.ShowModal() == wxID_OK && !dialog.GetPath().empty())
        imported = Import(dialog.GetPath());
    // Cleared after Import has returned, because an error box shown there also lets idle events
    // through while the state is still STATE_NEW.
    mAskingForFile = false;
    SetState(IsError(imported) ? STATE_EMPTY : STATE_NORMAL);
    return Result(RESULT_OK);
}

void CFileRenderer_Actions::OnBtnImport(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CFileRenderer_Actions::OnBtnImport");
    HandleNewItem();
}

// Reads a file into the document and reports a failure to the user itself, so callers need no
// message of their own. It leaves mState alone: HandleNewItem and OnOpenedFileChanged choose
// different states afterwards.
Result CFileRenderer_Actions::Import(const wxString& path)
{
    KV_ENTRY_ARGS("Korvel::CFileRenderer_Actions::Import", L"path=" + path.ToStdWstring());
    wxBusyCursor busy;
    // The gauge is painted before the document starts its work, which keeps the event loop from
    // doing it.
    mGauge->Show();
    Refresh();
    Update();
    const Result result = mDocument.Import(path);
    mGauge->Hide();
    if (IsError(result))
    {
        const wxString description = Describe(result);
        KV_LOG(LOG_UNEXPECTED) << "Import failed: " << description.ToStdWstring();
        ShowError(_("Could not import file. "), description);
    }
    return result;
}

Result CFileRenderer_Actions::Export(const wxString& path)
{
    KV_ENTRY_ARGS("Korvel::CFileRenderer_Actions::Export", L"path=" + path.ToStdWstring());
    wxBusyCursor busy;
    mGauge->Show();
    Refresh();
    Update();
    // The document writes beside the target and renames over it only when complete, so a file already
    // at the path is not removed first: a failed export leaves it as it was.
    const Result result = mDocument.Export(path);
    // Removes the last progress text that OnProgress left there.
    mStatusText->SetLabel(wxString());
    if (IsError(result))
    {
        const wxString description = Describe(result);
        KV_LOG(LOG_UNEXPECTED) << "Export failed: " << description.ToStdWstring();
        ShowError(_("Could not export file. "), description);
    }
    mGauge->Hide();
    return result;
}

// Also allowed while a copy is open. It then goes through the document and not through the copy,
// so edits that have not been taken back are not in the exported file.
void CFileRenderer_Actions::OnBtnExport(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CFileRenderer_Actions::OnBtnExport");
    if (!KV_CHECK(mState == STATE_NORMAL || mState == STATE_OPEN || mState == STATE_OPEN_INLINE,
                  "mState == STATE_NORMAL || mState == STATE_OPEN || mState == STATE_OPEN_INLINE"))
        return;
    // The stored name is just a suggestion for the dialog and passes through SafeLeafName first;
    // the user's choice decides the path.
    wxFileDialog dialog(this, _("Export file"), wxString(), wxString(SafeLeafName(mDocument.mFileName.ToStdWstring())),
                        _("Any file") + " (*.*)|*.*", wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() == wxID_OK && !dialog.GetPath().empty())
        Export(dialog.GetPath());
}

// Writes the working copy and records its path and time, but leaves the state to the caller, who
// still has to open or preview it. On false the caller must not enter an open state. STATE_OPEN is
// excluded because a second copy would replace the record of the first.
bool CFileRenderer_Actions::ExportForOpening(bool markForRecovery)
{
    KV_ENTRY("Korvel::CFileRenderer_Actions::ExportForOpening");
    if (!KV_CHECK(mState != STATE_EMPTY && mState != STATE_OPEN && mState != STATE_BIRTH,
                  "mState != STATE_EMPTY && mState != STATE_OPEN && mState != STATE_BIRTH"))
        return false;
    const std::wstring folder = OpenedCopiesFolder();
    // A missing folder gives an empty name too, so both failures end in the one check below.
    const std::wstring name = folder.empty() ? std::wstring() : ChooseOpenedCopyPath(folder, CopyLeafName(mDocument.mFileName));
    if (name.empty())
    {
        KV_LOG(LOG_DETAIL) << "Could not generate temp file name";
        return false;
    }
    KV_LOG(LOG_DETAIL) << "Exporting to temp file: " << name;
    if (IsError(Export(name)))
        return false;
    KV_LOG(LOG_DETAIL) << "Remembering modification time";
    // Read after the export is complete and before another program gets the path, so this is the
    // time of the unedited copy. Later comparisons rest on it; if it cannot be read (-1), a change
    // could not be told and the opening is given up.
    mOpenedModTime = FileActions::ModificationTime(name);
    if (mOpenedModTime == -1)
    {
        KV_LOG(LOG_WARNING) << "Modification time error";
        wxMessageBox(_("Internal error."), _("Error"), wxOK | wxICON_ERROR, this);
        return false;
    }
    mOpenedFile = name;
    // Marked once the file is complete. A copy for the inline preview is not marked, as
    // OpenForInlinePreview passes false.
    if (markForRecovery)
        mRecoveryLock.Lock(name);
    return true;
}

// Deletes the copy, then its recovery mark if one is held; a preview's copy has none. The result
// of the deletion is not looked at, because ClosePreview has already removed the file when it
// leads here. mOpenedFile and mOpenedModTime are left to the callers.
void CFileRenderer_Actions::DropOpenedCopy()
{
    std::remove(WideToUtf8(mOpenedFile.ToStdWstring()).c_str());
    if (mRecoveryLock.IsHolding())
        mRecoveryLock.Release();
}

// Opens the file in an outside program, for the button and for the office preview, which calls it
// with an event of its own. The steps are: close a preview, write a fresh marked copy, start the
// program. STATE_OPEN is set when the program has accepted the copy, so a failure leaves the page
// in the state it had before the export.
void CFileRenderer_Actions::OnBtnOpen(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CFileRenderer_Actions::OnBtnOpen");
    if (!KV_CHECK(mState != STATE_EMPTY && mState != STATE_OPEN && mState != STATE_BIRTH,
                  "mState != STATE_EMPTY && mState != STATE_OPEN && mState != STATE_BIRTH"))
        return;
    // The preview's copy goes before the file is opened outside: two copies would take back two sets
    // of changes.
    if (mState == STATE_OPEN_INLINE && mOwner)
    {
        if (mOwner->IsDirty())
        {
            const std::vector<std::wstring> choices = {_("Save changes and close preview").ToStdWstring(),
                                                       _("Discard changes and close preview").ToStdWstring(),
                                                       _("Cancel").ToStdWstring()};
            const wxString message = _("You are already previewing this file item in the Edit tab. You have "
                                       "to close the preview before opening the file in an external program.");
            CChoiceDialog dialog(this, _("Edit the file using the default program").ToStdWstring(),
                                 message.ToStdWstring(), choices);
            dialog.ShowModal();
            const int choice = dialog.GetChosenIndex();
            KV_LOG(LOG_DETAIL) << "Choice=" << choice;
            // Leaves before anything is changed: the preview stays open and its copy untouched.
            if (choice != 0 && choice != 1)
                return;
            // Saving first brings the previewer's edits into the copy and from there into the
            // document, without a revision. With the second choice this is skipped, and
            // ClosePreview deletes the copy without importing it.
            if (choice == 0)
                mOwner->Save(false);
        }
        // Comes back through OnInlinePreviewClosed, which sets STATE_NORMAL; the export below then
        // writes a new copy from the document.
        mOwner->ClosePreview();
    }
    if (!ExportForOpening(true))
        return;
    // The opener's answer, not only its start: one that finds no program for the type fails after it began.
    std::wstring reason;
    if (Shell::GetLauncher().OpenDocumentChecked(mOpenedFile.ToStdWstring(), reason))
    {
        SetState(STATE_OPEN);
        return;
    }
    KV_LOG(LOG_WARNING) << "Could not execute open command for " << mOpenedFile.ToStdWstring() << "; error ( "
                        << reason << " )";
    // Nothing outside has the copy: it is not left behind for the recovery at the next start.
    DropOpenedCopy();
    // With no copy left, the path and time go back to their unset values, as in
    // OnInlinePreviewClosed.
    mOpenedFile.clear();
    mOpenedModTime = -1;
    wxMessageBox(reason.empty() ? _("Unknown file type.")
                                : _("The file could not be opened in an external program.") + "\n\n" +
                                      wxGetTranslation(reason),
                 _("Error"), wxOK | wxICON_ERROR, this);
}

// Makes a copy for the preview and hands out its path; filename is set on success and otherwise
// left as it was. While an outside program has the file it refuses, so that there are not two
// copies being edited.
bool CFileRenderer_Actions::OpenForInlinePreview(wxString& filename)
{
    KV_ENTRY_ARGS("Korvel::CFileRenderer_Actions::OpenForInlinePreview", L"filename=" + filename.ToStdWstring());
    if (mState == STATE_OPEN)
    {
        KV_LOG(LOG_DETAIL) << "You already have this file opened in an external program.";
        wxMessageBox(_("You already have this file opened in an external program. Please close it and press the "
                       "\"Finished\" button before previewing the file in the Preview/Edit tab."),
                     _("Preview"), wxOK | wxICON_ERROR, this);
        return false;
    }
    if (!ExportForOpening(false))
        return false;
    filename = mOpenedFile;
    SetState(STATE_OPEN_INLINE);
    return true;
}

void CFileRenderer_Actions::OnInlinePreviewClosed()
{
    KV_ENTRY("Korvel::CFileRenderer_Actions::OnInlinePreviewClosed");
    // Nothing is dropped in another state: in STATE_OPEN the path belongs to the outside program's
    // copy.
    if (mState != STATE_OPEN_INLINE)
        return;
    // A deleted copy would look changed (its time unreadable) and keep the page dirty.
    DropOpenedCopy();
    mOpenedFile.clear();
    mOpenedModTime = -1;
    SetState(STATE_NORMAL);
}

// Takes the open copy back into the document if its time has changed. The two answers either
// decide at once or have the user asked, and doFinish tells that the user is done with the copy.
// EndTakeBack then gets the state, doFinish and the success, and decides whether the copy goes,
// whether its time is read again and which state follows.
void CFileRenderer_Actions::OnOpenedFileChanged(int doReimport, int doRevision, bool doFinish)
{
    KV_ENTRY_ARGS("Korvel::CFileRenderer_Actions::OnOpenedFileChanged",
                  L"doReimport=" + std::to_wstring(doReimport) + L", doRevision=" + std::to_wstring(doRevision) +
                      L", doFinish=" + std::to_wstring(doFinish ? 1 : 0));
    if (!IsOpenState(mState))
    {
        KV_LOG(LOG_WARNING) << "Came in a non-open state (" << mState << "), ignored";
        return;
    }
    const int startState = mState;
    // Stays an error unless the copy is unchanged or the import succeeds. A declined re-import
    // therefore reaches EndTakeBack as a take-back that did not succeed.
    Result outcome(ERR_INTERNAL);
    const int64_t now = FileActions::ModificationTime(mOpenedFile.ToStdWstring());
    KV_LOG(LOG_DETAIL) << "Modtime: " << now << ", was: " << mOpenedModTime;
    if (!FileActions::CopyChanged(now, mOpenedModTime))
    {
        outcome = Result(RESULT_OK);
    }
    else
    {
        KV_LOG(LOG_DETAIL) << "User changed file";
        // Turns one answer into yes or no: ANSWER_ASK shows the question, while a fixed answer is
        // used without a box. Save relies on this to run without questions.
        const auto decide = [this](int answer, const wxString& title, const wxString& question)
        {
            if (answer == ANSWER_ASK)
                return wxMessageBox(question, title, wxYES_NO | wxICON_QUESTION, this) == wxYES;
            return answer == ANSWER_YES;
        };
        if (decide(doReimport, _("File changed"),
                   wxString::Format(_("The opened file %s has changed. Do you want to re-import it to the database?"),
                                    mDocument.mFileName)))
        {
            KV_LOG(LOG_DETAIL) << "User chose to re-import";
            if (decide(doRevision, _("Revision"),
                       wxString::Format(_("Do you want to create a revision from the old contents of %s?"),
                                        mDocument.mFileName)))
            {
                // Made before the import, which replaces the contents the revision is to keep. A
                // failure is shown to the user and the import still goes on.
                const Result revision = mDocument.CreateRevision();
                if (IsError(revision))
                {
                    const wxString description = Describe(revision);
                    KV_LOG(LOG_UNEXPECTED) << "COuld not create revision: " << description.ToStdWstring();
                    ShowError(_("Could not create revision. "), description);
                }
            }
            outcome = Import(mOpenedFile);
            if (IsError(outcome))
                KV_LOG(LOG_UNEXPECTED) << "COuld not import temp file: " << Describe(outcome).ToStdWstring();
        }
    }
    // The host loads the page again after the import's blob write; the state at the start decides.
    const FileActions::TakeBackEnd end = FileActions::EndTakeBack(startState, doFinish, !IsError(outcome));
    if (end.removeCopy)
        DropOpenedCopy();
    // The copy stays in use, so its present time becomes the new starting point. If it was opened
    // with time 100 and saved at 160, the remembered time is now 160 and the same edit is not
    // imported again at the next save.
    if (end.rememberTime)
        mOpenedModTime = FileActions::ModificationTime(mOpenedFile.ToStdWstring());
    SetState(end.state);
}

// The user says that the outside program is done. Unlike Save, this asks about both the re-import
// and the revision.
void CFileRenderer_Actions::OnBtnStopWaiting(wxCommandEvent&)
{
    KV_USRENTRY("Korvel::CFileRenderer_Actions::OnBtnStopWaiting");
    OnOpenedFileChanged(ANSWER_ASK, ANSWER_ASK, true);
}

// Keeps the last acceptable text in mAcceptedDescription and returns to it when an edit goes past
// the limit.
void CFileRenderer_Actions::OnDescriptionText(wxCommandEvent& event)
{
    event.Skip();
    const wxString value = mDescriptionCtrl->GetValue();
    // A text over the limit is still accepted if it is no longer than the last accepted one, so a
    // long stored description can be shortened step by step. At 50 characters over, an edit down
    // to 40 over is accepted, while one up to 51 over is undone.
    if (value.length() <= kDescriptionLimit || value.length() <= mAcceptedDescription.length())
    {
        mAcceptedDescription = value;
        return;
    }
    // The toolkit limits only single-line fields: an edit past the limit is undone just after.
    CallAfter(
        [this]
        {
            // Looked at again, because the text may have changed between the event and this call,
            // for example through an earlier queued undo.
            if (mDescriptionCtrl->GetValue().length() <= kDescriptionLimit)
                return;
            // Sends no text event, so the undo does not start this handler again. The caret is
            // then put at the end, where typing can go on.
            mDescriptionCtrl->ChangeValue(mAcceptedDescription);
            mDescriptionCtrl->SetInsertionPointEnd();
            wxBell();
        });
}

// Chooses the view by the file's name, for which loading the header is enough. An unreadable
// header gives nullptr and no window. The inner block ends the document used for this look before
// the plain actions page creates its own.
IRenderer* CreateFileRenderer(IRendererInitStruct* init)
{
    {
        CFileDocument document(init);
        if (IsError(document.LoadHeader()))
        {
            KV_LOG(LOG_UNEXPECTED) << "Failed to load document header";
            return nullptr;
        }
        const std::wstring name = document.mFileName.ToStdWstring();
        KV_LOG(LOG_DETAIL) << "Filename: " << name;
        // A read-only view (a revision, the recycle bin) makes no copy: it never previews.
        if (!init->GetReadOnly() && CFileRenderer::CanPreview(LowerExtension(name)))
            return new CFileRenderer(init);
    }
    return new CFileRenderer_Actions(init);
}

} // namespace Korvel
