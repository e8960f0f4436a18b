// The rich-text view (see rtf_renderer.h).
#include "rtf_renderer.h"

#include <algorithm>
#include <cwctype>
#include <functional>

#include <wx/aui/auibar.h>
#include <wx/colordlg.h>
#include <wx/filename.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/intl.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/wfstream.h>

#include "auto_delete_ptr.h"
#include "chooser_folder.h"
#include "external_edit_stub.h"
#include "hyperlink_dialog.h"
#include "i_application.h"
#include "i_db_backend.h"
#include "i_settings.h"
#include "kv_link.h"
#include "launcher.h"
#include "logger.h"
#include "rtf_ctrl.h"
#include "text_renderer_pictures.h"
#include "theme_colours.h"

namespace Korvel
{

using namespace RichEdit;

namespace
{

// Shows a rich-text item in a rich-edit control, carries its content between control and document,
// and runs the commands that format, insert, export and open links. Toolbar buttons and the
// shortcut keys meet in RunCommand, which reads the style at the caret and either opens a dialog
// or has a format change worked out for ApplyChange. The other way round, idle events read the
// style at the caret and show it on the toolbar. Save and the edits made here first remove the
// marks of a search, so that these do not mix with the item's own formatting.
const wchar_t* const kWarnLargeImagesKey =
    L"Plugins/RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4/WarnLargeImages";

// One row of a toolbar table. Label and tip are only marked for translation here; AddTools looks
// up the translated text when it builds the bar. The check field makes a button that stays
// pressed, so a new row with it set also needs its place in UpdateToolStates, or the button will
// not follow the caret.
struct Tool
{
    int command;
    const char* label;
    const char* tip;
    bool check;
};

// The main toolbar's tools after the two boxes, in order; 0 is a separator.
const Tool kFormatTools[] = {
    {CMD_FONT_DIALOG, wxTRANSLATE("Select font"), wxTRANSLATE("Select a font from a standard font dialog"),
     false},
    {0, nullptr, nullptr, false},
    {CMD_BOLD, wxTRANSLATE("Bold"), wxTRANSLATE("Bold"), true},
    {CMD_ITALIC, wxTRANSLATE("Italic"), wxTRANSLATE("Italic"), true},
    {CMD_UNDERLINE, wxTRANSLATE("Underline"), wxTRANSLATE("Underline"), true},
    {CMD_STRIKEOUT, wxTRANSLATE("Strikeout"), wxTRANSLATE("Strikeout"), true},
    {0, nullptr, nullptr, false},
    {CMD_TEXT_COLOUR, wxTRANSLATE("Text color"), wxTRANSLATE("Set text foreground color"), false},
    {CMD_BACK_COLOUR, wxTRANSLATE("Background color"), wxTRANSLATE("Set text background color"), false},
    {0, nullptr, nullptr, false},
    {CMD_ALIGN_LEFT, wxTRANSLATE("Justify left"), wxTRANSLATE("Justify left"), true},
    {CMD_ALIGN_CENTER, wxTRANSLATE("Center"), wxTRANSLATE("Center"), true},
    {CMD_ALIGN_RIGHT, wxTRANSLATE("Justify right"), wxTRANSLATE("Justify right"), true},
    {0, nullptr, nullptr, false},
    {CMD_NUMBERING, wxTRANSLATE("Numbering"), wxTRANSLATE("Numbering"), true},
    {CMD_BULLETS, wxTRANSLATE("Bullets"), wxTRANSLATE("Bullets"), true},
    {CMD_INDENT_LEFT, wxTRANSLATE("Indent left"), wxTRANSLATE("Indent text left"), false},
    {CMD_INDENT_RIGHT, wxTRANSLATE("Indent right"), wxTRANSLATE("Indent text right"), false},
    {0, nullptr, nullptr, false},
};

// The tools that go on the second toolbar on narrow screens.
const Tool kTargetTools[] = {
    {CMD_INSERT_PICTURE, wxTRANSLATE("Insert an image"), wxTRANSLATE("Insert an image"), false},
    {CMD_INSERT_TABLE, wxTRANSLATE("Insert a table"), wxTRANSLATE("Insert a table"), false},
    {CMD_HYPERLINK, wxTRANSLATE("Insert a hyperlink"), wxTRANSLATE("Insert a hyperlink"), false},
    {0, nullptr, nullptr, false},
    {CMD_FIND, wxTRANSLATE("Find"), wxTRANSLATE("Find"), false},
    {CMD_REPLACE, wxTRANSLATE("Replace"), wxTRANSLATE("Replace"), false},
    {0, nullptr, nullptr, false},
    {CMD_SPELLING_COMBO, nullptr, nullptr, false},
    {0, nullptr, nullptr, false},
    {CMD_PRINT, wxTRANSLATE("Print this item"), wxTRANSLATE("Print this item"), false},
    {CMD_EXPORT, wxTRANSLATE("Export item as RTF file"), wxTRANSLATE("Export item as RTF file"), false},
    {CMD_EXTERNAL_EDIT, wxTRANSLATE("Edit in external program"),
     wxTRANSLATE("Edit this rich text item in an external program. After you save, the changes will apply to the "
                 "database item."),
     false},
};

// The spelling combo is the base's: addCombo puts it in.
void AddTools(wxAuiToolBar& toolbar, const Tool* tools, size_t count,
              const std::function<void(wxAuiToolBar&)>& addCombo)
{
    for (size_t i = 0; i < count; ++i)
    {
        const Tool& tool = tools[i];
        // Separator and combo rows have null labels and tips, so they must be sorted out before
        // the last branch passes these to the translation.
        if (tool.command == 0)
            toolbar.AddSeparator();
        else if (tool.command == CMD_SPELLING_COMBO)
            addCombo(toolbar);
        else
            toolbar.AddTool(tool.command, wxGetTranslation(tool.label), TextToolPicture(tool.command),
                            Theme::Disabled(TextToolPicture(tool.command)),
                            tool.check ? wxITEM_CHECK : wxITEM_NORMAL, wxGetTranslation(tool.tip),
                            wxEmptyString, nullptr);
    }
}

// Addresses that a browser or mail program opens; anything else (files, other schemes) asks first,
// since rich text comes from outside and a link could start a program.
bool IsWebAddress(const std::wstring& address)
{
    std::wstring lower = address.substr(0, 8);
    for (auto& c : lower)
        c = static_cast<wchar_t>(std::towlower(c));
    for (const wchar_t* scheme : {L"http://", L"https://", L"ftp://", L"mailto:"})
        if (lower.compare(0, wcslen(scheme), scheme) == 0)
            return true;
    return false;
}

// Gives an empty text when there is no database or it makes no info object, so callers put it
// behind a message that can stand alone. The description is copied into the returned string before
// the info object is released.
wxString Describe(IDbBackend* database, const Result& result)
{
    CAutoDeletePtr<IResultInfo> info(database ? database->CreateResultInfo() : nullptr);
    return info ? wxString(info->GetDescription(result)) : wxString();
}

} // namespace

CRtfRenderer::CRtfRenderer(IRendererInitStruct* init)
    : CTextRendererBase(init), mDocument(init), mReadOnly(init->GetReadOnly()),
      mDatabase(init->GetApplication() ? init->GetApplication()->GetDbBackend() : nullptr),
      mApplication(init->GetApplication())
{
    KV_ENTRY("Korvel::CRtfRenderer::CRtfRenderer");
    mCtrl =
        new CRtfCtrl(this, ID_CONTROL, mDatabase, mApplication, wxString(), MakeRichEditSettings(mSettings),
                     wxPoint(0, 0), init->GetSize(), wxBORDER_NONE | (mReadOnly ? wxRE_READONLY : 0), true);
    // Attached before any command can run, since CMD_HYPERLINK only asks the control to show its
    // link dialog.
    AttachHyperlinkDialog(*mCtrl);
    mSpellChecker.SetTextCtrl(mCtrl);
    // A narrow screen gets two bars as pages of a notebook. On a wider one there is neither
    // notebook nor second bar, and the other methods test mNotebook or mSecondToolbar to tell the
    // two layouts apart.
    if (wxSystemSettings::GetMetric(wxSYS_SCREEN_X) <= kNarrowScreenWidth)
    {
        KV_LOG(LOG_DETAIL) << "Screen.X <= 1280";
        mNotebook = new wxNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_TOP);
        mNotebook->Hide();
        mSecondToolbar = new wxAuiToolBar(mNotebook, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                          wxAUI_TB_OVERFLOW | wxAUI_TB_HORIZONTAL);
    }
    // The notebook has to exist by now: a bar that becomes one of its pages must be created as its
    // child.
    mMainToolbar =
        new wxAuiToolBar(mNotebook ? static_cast<wxWindow*>(mNotebook) : this, ID_MAIN_TOOLBAR,
                         wxDefaultPosition, wxDefaultSize, wxAUI_TB_OVERFLOW | wxAUI_TB_HORIZONTAL);
    mMainToolbar->Hide();
    SetDefaultStyle(*mCtrl);
    KV_LOG(LOG_DETAIL) << "Readonly=" << (mReadOnly ? 1 : 0);

    Bind(wxEVT_SIZE, &CRtfRenderer::OnSize, this);
    Bind(wxEVT_KEY_DOWN, &CRtfRenderer::OnKeyDown, this);
    Bind(wxEVT_IDLE, &CRtfRenderer::OnIdle, this);
    // Both ends belong to a range, so a new command reaches RunCommand from the toolbar only with
    // an id inside one of these two ranges.
    Bind(wxEVT_MENU, &CRtfRenderer::OnToolbarBtn, this, CMD_BOLD, CMD_PRINT);
    Bind(wxEVT_MENU, &CRtfRenderer::OnToolbarBtn, this, CMD_EXTERNAL_EDIT, CMD_HYPERLINK);
    Bind(wxEVT_COMBOBOX, &CRtfRenderer::OnFontCombo, this, CMD_FONT_COMBO);
    // Enter arrives as this event because the boxes are made with wxTE_PROCESS_ENTER. It lets the
    // user apply a typed value that is not in the list.
    Bind(wxEVT_TEXT_ENTER, &CRtfRenderer::OnFontCombo, this, CMD_FONT_COMBO);
    Bind(wxEVT_COMBOBOX, &CRtfRenderer::OnFontSizeCombo, this, CMD_SIZE_COMBO);
    Bind(wxEVT_TEXT_ENTER, &CRtfRenderer::OnFontSizeCombo, this, CMD_SIZE_COMBO);
    Bind(wxEVT_TEXT_URL, &CRtfRenderer::OnUrlClick, this);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { mCtrl->SetFocus(); });
    // Comes last because it needs the control and the bars. The tools are not built yet, so the
    // bar gets no room until TryCreateToolbar lays out again.
    LayOut();
}

CRtfRenderer::~CRtfRenderer()
{
    EndExternalEditOnClose();
}

void CRtfRenderer::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    TryCreateToolbar();
    // The boxes follow the caret only while the text has the focus. Without this test a font name
    // being typed would be overwritten at the next idle event.
    if (mToolbarCreated && wxWindow::FindFocus() == mCtrl)
        UpdateToolStates();
}

// Runs once while the bar is built and again at each idle event after that. A box that has entries
// is left alone, so nothing is added twice.
void CRtfRenderer::FillCombos()
{
    // A font list that was still empty is taken over at a later idle event.
    if (mFontCombo->IsListEmpty())
        mFontCombo->Append(CFontList::Faces());
    if (mSizeCombo->IsListEmpty())
        for (const std::wstring& size : FontSizeChoices())
            mSizeCombo->Append(size);
}

void CRtfRenderer::TryCreateToolbar()
{
    if (mToolbarCreated)
    {
        FillCombos();
        return;
    }
    // Built on the second idle event: a view made and dropped at once never builds it.
    if (++mIdleCount < 2)
        return;
    KV_LOG(LOG_DETAIL) << "Creating toolbar now";
    mFontCombo = new wxComboBox(mMainToolbar, CMD_FONT_COMBO, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                nullptr, wxCB_SORT | wxTE_PROCESS_ENTER);
    // Named, as every tool is: by a tool tip, and in the toolbar's overflow menu.
    mFontCombo->SetToolTip(_("Font"));
    mMainToolbar->AddControl(mFontCombo, _("Font"));
    // The toolkit's own width: its entry beside the drop-down button shows no text when squeezed below it.
    mSizeCombo = new wxComboBox(mMainToolbar, CMD_SIZE_COMBO, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                                nullptr, wxTE_PROCESS_ENTER);
    mSizeCombo->SetToolTip(_("Font size"));
    mMainToolbar->AddControl(mSizeCombo, _("Font size"));
    // AddTools is a free function that knows nothing of the view, so this lambda lends it the
    // member that adds the spelling box to whichever bar is being filled.
    const auto addSpelling = [this](wxAuiToolBar& bar) { AddSpellingCombo(bar, CMD_SPELLING_COMBO); };
    AddTools(*mMainToolbar, kFormatTools, WXSIZEOF(kFormatTools), addSpelling);
    // Without a second bar both tables end up on the main one, where the separator that closes
    // kFormatTools divides them.
    AddTools(mSecondToolbar ? *mSecondToolbar : *mMainToolbar, kTargetTools, WXSIZEOF(kTargetTools),
             addSpelling);
    FillCombos();
    mToolbarCreated = true;
    // Realize works out the bar's layout from the tools it holds, so it has to follow the last one
    // added.
    mMainToolbar->Realize();
    mMainToolbar->Show();
    if (mNotebook)
    {
        // No test of its own is needed, as the constructor makes the second bar together with the
        // notebook.
        mSecondToolbar->Realize();
        mSecondToolbar->Show();
        mNotebook->AddPage(mMainToolbar, _("Format"), true);
        mNotebook->AddPage(mSecondToolbar, _("Tools"));
        mNotebook->Show();
    }
    LayOut();
}

void CRtfRenderer::UpdateToolStates()
{
    if (!mToolbarCreated)
        return;
    CharFormat format;
    ParaFormat para;
    mCtrl->GetCharStyle(format);
    mCtrl->GetParaStyle(para);
    const FormatToolStates states = ToolStatesFor(format, para);
    // Compared first, so that an unchanged box is not rewritten at each idle event. ChangeValue
    // sends no text event, which SetValue would do.
    if (mFontCombo->GetValue().ToStdWstring() != states.faceName)
        mFontCombo->ChangeValue(states.faceName);
    if (mSizeCombo->GetValue().ToStdWstring() != states.sizeText)
        mSizeCombo->ChangeValue(states.sizeText);
    // mStatesShown is false until the buttons have been set once, so the first call goes through
    // whatever mShownStates holds. Face and size are not part of the test because the boxes were
    // dealt with above.
    const bool same =
        mStatesShown && states.bold == mShownStates.bold && states.italic == mShownStates.italic &&
        states.underline == mShownStates.underline && states.strikeout == mShownStates.strikeout &&
        states.alignLeft == mShownStates.alignLeft && states.alignCenter == mShownStates.alignCenter &&
        states.alignRight == mShownStates.alignRight && states.bullets == mShownStates.bullets &&
        states.numbering == mShownStates.numbering;
    if (same)
        return;
    mMainToolbar->ToggleTool(CMD_BOLD, states.bold);
    mMainToolbar->ToggleTool(CMD_ITALIC, states.italic);
    mMainToolbar->ToggleTool(CMD_UNDERLINE, states.underline);
    mMainToolbar->ToggleTool(CMD_STRIKEOUT, states.strikeout);
    mMainToolbar->ToggleTool(CMD_ALIGN_LEFT, states.alignLeft);
    mMainToolbar->ToggleTool(CMD_ALIGN_CENTER, states.alignCenter);
    mMainToolbar->ToggleTool(CMD_ALIGN_RIGHT, states.alignRight);
    mMainToolbar->ToggleTool(CMD_BULLETS, states.bullets);
    mMainToolbar->ToggleTool(CMD_NUMBERING, states.numbering);
    // One repaint serves all nine buttons; false leaves out erasing the background, which would
    // flicker.
    mMainToolbar->Refresh(false);
    mShownStates = states;
    mStatesShown = true;
}

void CRtfRenderer::LayOut()
{
    wxWindow* bar = mNotebook ? static_cast<wxWindow*>(mNotebook) : mMainToolbar;
    LayOutBelowBar(*bar, mNotebook ? kNotebookHeight : kToolbarHeight, !mReadOnly && mToolbarCreated);
    // The external editor's window covers the text, so it takes the control's rectangle, read
    // after the layout above has run.
    if (mExternalEditor)
        mExternalEditor->SetSize(mCtrl->GetRect());
}

void CRtfRenderer::OnSize(wxSizeEvent& event)
{
    event.Skip();
    LayOut();
}

Result CRtfRenderer::Load()
{
    KV_ENTRY("Korvel::CRtfRenderer::Load");
    const Result loaded = mDocument.Load();
    if (IsError(loaded))
        return loaded;
    if (!mDocument.mRtf.empty())
    {
        // A write of the item loads it again while it is shown: the caret stays where it was.
        const long caret = mCtrl->GetInsertionPoint();
        // The control has told the user why; the host must still refuse the view, whose empty text a
        // save would store over the item's, but shows nothing more.
        if (!mCtrl->SetRtf(mDocument.mRtf))
            return Result(ERR_CANCELLED);
        // A caret beyond the end of a text that has become shorter goes to its last position.
        mCtrl->SetInsertionPoint(std::min(caret, mCtrl->GetLastPosition()));
    }
    // IsDirty reads the modified flag, so without this the load itself could count as an edit.
    mCtrl->DiscardEdits();
    mHighlighted = false;
    return loaded;
}

Result CRtfRenderer::Save(bool createRevision)
{
    KV_ENTRY("Korvel::CRtfRenderer::Save");
    // Has to come before the text is written out, or the marks could be stored as formatting of
    // the item.
    RemoveSearchHighlight(*mCtrl, *this);
    std::string rtf;
    // RTF that could not be written out whole is never stored over the item's content.
    if (!mCtrl->GetRtf(rtf, false))
        return Result(ERR_INTERNAL);
    mDocument.mRtf = rtf;
    // Taken at the same moment as the RTF, so the stored content and its searchable text describe
    // the same state.
    mDocument.mFullText = wxString(mCtrl->GetIndexText());
    const Result saved = mDocument.Save(createRevision);
    // After a failure the modified flag stays set, so the item still counts as changed and can be
    // saved again.
    if (!IsError(saved))
        mCtrl->DiscardEdits();
    if (mExternalEditor)
        ShowExtOpenReminder();
    return saved;
}

bool CRtfRenderer::IsDirty()
{
    // While an external editor is set the item counts as changed even if the control was not
    // touched, and also right after a save has cleared the modified flag.
    return mCtrl->IsModified() || mExternalEditor;
}

void CRtfRenderer::HighlightSearch(const wxArrayString& terms)
{
    KV_ENTRY("Korvel::CRtfRenderer::HighlightSearch");
    CTextRendererBase::HighlightSearch(*mCtrl, terms);
}

Result CRtfRenderer::PasteClipboard()
{
    KV_ENTRY("Korvel::CRtfRenderer::PasteClipboard");
    if (mReadOnly || !mCtrl->CanPaste())
    {
        KV_LOG(LOG_DETAIL) << "UNSUPPORTED_TYPE";
        return Result(ERR_DATA_TYPE);
    }
    KV_LOG(LOG_DETAIL) << "Pasting";
    RemoveSearchHighlight(*mCtrl, *this);
    mCtrl->Paste();
    return Result();
}

Result CRtfRenderer::SetProperty(const wxString& name, void* value)
{
    KV_ENTRY_ARGS("Korvel::CRtfRenderer::SetProperty", L"property.c_str()=" + name.ToStdWstring());
    if (name != wxS("rtf"))
    {
        KV_LOG(LOG_DETAIL) << "unknown";
        return Result(ERR_NOT_IMPLEMENTED);
    }
    if (!value)
        return Result(ERR_POINTER);
    RemoveSearchHighlight(*mCtrl, *this);
    // The value comes as an untyped pointer and is read as narrow characters, so a caller must
    // pass RTF as char text and not as a wide string.
    if (!mCtrl->InsertRtf(static_cast<const char*>(value)))
        return Result(ERR_DATA_TYPE);
    return Result();
}

bool CRtfRenderer::FindNext(wxFindDialogEvent& event, int32_t& start, int32_t& end)
{
    // A position of -1 means that no search is under way, and this one starts at the caret.
    // Otherwise it goes on from where the last hit left it.
    const long from = mSearchPosition == -1 ? SearchCaret() : mSearchPosition;
    FindTextEx find;
    find.chrg = {from, -1};
    find.text = event.GetFindString().ToStdWstring();
    // Any other bit of the dialog's flags is dropped; direction, whole word and case are what the
    // control's search is given.
    const int flags = event.GetFlags() & (FR_DOWN | FR_WHOLEWORD | FR_MATCHCASE);
    if (!mCtrl->Find(find, flags))
    {
        // After a miss the next search starts at the caret again, not behind the last hit.
        mSearchPosition = -1;
        return false;
    }
    start = static_cast<int32_t>(find.chrgText.cpMin);
    end = static_cast<int32_t>(find.chrgText.cpMax);
    // The next starting point is worked out from the start of the hit and the direction, not from
    // its end.
    mSearchPosition = RichSearchPositionAfter(start, (flags & FR_DOWN) != 0);
    return true;
}

uint8_t CRtfRenderer::SupportsClipboardFormat()
{
    KV_ENTRY("Korvel::CRtfRenderer::SupportsClipboardFormat");
    const uint8_t rank = RtfClipboardRank(QueryClipboardContent());
    KV_LOG(LOG_DETAIL) << "ret: " << static_cast<int>(rank);
    return rank;
}

void CRtfRenderer::ApplyChange(const FormatChange& change)
{
    // A format change is an edit: the marks of a search go first, and never come back over it.
    RemoveSearchHighlight(*mCtrl, *this);
    // A change of any other kind applies nothing, though the search marks are gone by then.
    if (change.kind == FormatChange::Kind::Char)
        mCtrl->SetCharStyle(change.charFormat);
    else if (change.kind == FormatChange::Kind::Para)
        mCtrl->SetParaStyle(change.paraFormat);
}

void CRtfRenderer::RunCommand(int command)
{
    if (mReadOnly)
        return;
    KV_LOG(LOG_DETAIL) << "button id = " << command;
    // Read before the switch because the default branch works out its change from the present
    // style, as a button that switches a style on and off needs.
    CharFormat format;
    ParaFormat para;
    mCtrl->GetCharStyle(format);
    mCtrl->GetParaStyle(para);
    switch (command)
    {
    case CMD_FONT_DIALOG:
    {
        wxFontDialog dialog(this, wxFontData());
        if (dialog.ShowModal() == wxID_OK)
        {
            // Done only after OK, so a cancelled dialog leaves the search marks as they were.
            RemoveSearchHighlight(*mCtrl, *this);
            const wxFontData& data = dialog.GetFontData();
            // The colour goes in together with the font, so picking a font also gives the
            // selection the colour chosen in the dialog.
            wxTextAttr attr(data.GetColour());
            attr.SetFont(data.GetChosenFont());
            long from = 0, to = 0;
            mCtrl->GetSelection(&from, &to);
            mCtrl->SetStyle(from, to, attr);
        }
        break;
    }
    case CMD_TEXT_COLOUR:
    case CMD_BACK_COLOUR:
    {
        wxColourDialog dialog(this);
        if (dialog.ShowModal() == wxID_OK)
        {
            const wxColour colour = dialog.GetColourData().GetColour();
            // One dialog serves both commands; the command is passed on to tell the text colour
            // from the background colour.
            ApplyChange(ColourChange(command, Rgb(colour.Red(), colour.Green(), colour.Blue())));
        }
        break;
    }
    case CMD_INSERT_PICTURE:
        InsertPic();
        break;
    case CMD_INSERT_TABLE:
        InsertTable();
        break;
    case CMD_EXTERNAL_EDIT:
        RunExternalEdit();
        break;
    case CMD_EXPORT:
        Export();
        break;
    case CMD_FIND:
        ShowFindReplaceDialog(false);
        break;
    case CMD_REPLACE:
        ShowFindReplaceDialog(true);
        break;
    case CMD_PRINT:
        PrintRtf(this, *mCtrl, SuggestedFile(L".pdf"));
        break;
    case CMD_HYPERLINK:
        // The marks go before the dialog opens, since OK in it can change the text. Here they are
        // gone even when the user cancels.
        RemoveSearchHighlight(*mCtrl, *this);
        mCtrl->ShowLinkDialog();
        break;
    default:
        // Bold, alignment, lists and the other commands without a case of their own end here. A
        // new command that is not a format change needs its own case above.
        ApplyChange(FormatCommandChange(command, format, para));
        break;
    }
    // Reached after a cancelled dialog too. With the focus back in the text the user can type on,
    // and the idle update of the buttons works again.
    mCtrl->SetFocus();
}

void CRtfRenderer::OnToolbarBtn(wxCommandEvent& event)
{
    if (mReadOnly)
        return;
    KV_USRENTRY("Korvel::CRtfRenderer::OnToolbarBtn");
    RunCommand(event.GetId());
}

void CRtfRenderer::OnFontCombo(wxCommandEvent&)
{
    if (mReadOnly || !mFontCombo)
        return;
    KV_USRENTRY("Korvel::CRtfRenderer::OnFontCombo");
    ApplyChange(FaceChange(mFontCombo->GetValue().ToStdWstring()));
    mCtrl->SetFocus();
}

void CRtfRenderer::OnFontSizeCombo(wxCommandEvent&)
{
    if (mReadOnly || !mSizeCombo)
        return;
    KV_USRENTRY("Korvel::CRtfRenderer::OnFontSizeCombo");
    int32_t twips = 0;
    // A size that is not a positive number changes nothing.
    if (!ParseFontSize(mSizeCombo->GetValue().ToStdWstring(), twips))
    {
        // This path does not move the focus, so the user stays in the box and can correct the
        // entry.
        KV_LOG(LOG_MINOR) << "Not a font size: " << mSizeCombo->GetValue().ToStdWstring();
        return;
    }
    FormatChange change;
    change.kind = FormatChange::Kind::Char;
    // The mask names the size as the one valid field, so face, weight and colour of the text stay
    // as they are. The height is in twips, twentieths of a point: 12 points are 240.
    change.charFormat.dwMask = CFM_SIZE;
    change.charFormat.yHeight = twips;
    ApplyChange(change);
    mCtrl->SetFocus();
}

void CRtfRenderer::OnKeyDown(wxKeyEvent& event)
{
    // A read-only view lets no key reach the text.
    if (mReadOnly)
        return;
    // The keys shared with the other text view come first, so a shortcut added below has no effect
    // if TakeSharedKey already claims it.
    if (TakeSharedKey(event))
        return;
    // An exact comparison: Ctrl+Shift+B is not Ctrl+B and is passed on. Key-down events report
    // letters in upper case, so one case label per letter is enough.
    if (event.GetModifiers() == wxMOD_CONTROL)
    {
        switch (event.GetKeyCode())
        {
        case 'B':
            RunCommand(CMD_BOLD);
            return;
        case 'I':
            RunCommand(CMD_ITALIC);
            return;
        case 'U':
            RunCommand(CMD_UNDERLINE);
            return;
        default:
            break;
        }
    }
    event.Skip();
}

void CRtfRenderer::OnUrlClick(wxTextUrlEvent& event)
{
    const wxMouseEvent& mouse = event.GetMouseEvent();
    if (mouse.RightDown())
    {
        // The link is selected first, so that the menu opened by the skipped event finds it as the
        // selection.
        SelectLinkForMenu(event.GetURLStart(), event.GetURLEnd());
        event.Skip();
        return;
    }
    // Other mouse events over a link, such as plain movement, are passed on and open nothing.
    if (!mouse.LeftDown() && !mouse.LeftUp())
    {
        event.Skip();
        return;
    }
    KV_USRENTRY("Korvel::CRtfRenderer::OnUrlClick");
    // The address kept in the text at the start of the link comes first; the event's own string is
    // used when there is none.
    wxString address = mCtrl->GetUrlAt(event.GetURLStart());
    if (address.empty())
        address = event.GetString();
    const std::wstring link = address.ToStdWstring();
    // Links to items are handled here to the end, also when they fail, so they never reach the
    // question or the launcher below.
    if (IsKvLink(link))
    {
        Result result;
        const KvLinkError code = ExecuteKvLink(&result, link, mApplication);
        if (code == KVLINK_OK)
            return;
        wxString message = code == KVLINK_ERROR_NOT_FOUND
                               ? _("This link points to an item that does not exist.")
                               : _("Calvanet cannot understand the link.");
        // Two outcomes come back: the code picks the message, and the result adds its description
        // only if it holds an error itself.
        if (IsError(result))
            message += wxS(" ") + Describe(mDatabase, result);
        KV_LOG(LOG_UNEXPECTED) << message.ToStdWstring() << ", codes=" << static_cast<int>(code) << ", "
                               << static_cast<int>(result.mResult);
        wxMessageBox(message, wxS("Calvanet"), wxOK | wxICON_ERROR, this);
        return;
    }
    if (!IsWebAddress(link) &&
        wxMessageBox(
            wxString::Format(_("Open this file or address with the program of your desktop?\n\n%s"), address),
            wxS("Calvanet"), wxYES_NO | wxICON_QUESTION, this) != wxYES)
        return;
    KV_LOG(LOG_DETAIL) << "wxLaunchDefaultBrowser " << link;
    // The same test now picks the way to open it. Whatever the user had to confirm goes to
    // OpenDocument, even an address with a scheme of its own.
    if (IsWebAddress(link))
        Shell::GetLauncher().OpenAddress(link);
    else
        Shell::GetLauncher().OpenDocument(link);
}

void CRtfRenderer::InsertPic()
{
    KV_ENTRY("Korvel::CRtfRenderer::InsertPic");
    wxFileDialog dialog(this, _("Insert an image"), ChooserStartFolder(mSettings), wxString(),
                        _("Pictures") + wxS(" (*.png, *.jpg, *.gif, *.bmp ...)") +
                            wxS("|*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.pcx;*.pnm;*.tif;*.tiff;*.tga;*.iff;*.xpm;*.ico;*.cur"),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty())
        return;
    const wxString path = dialog.GetPath();
    // Remembered as soon as a file is chosen, so the next dialog starts there even if this picture
    // cannot be used.
    RememberChosenFolder(mSettings, path.ToStdWstring());
    const wxString failed = _("Could not insert the image.");
    // Puts the reason behind the general message; with an empty reason the general message stands
    // alone.
    auto error = [&](const wxString& reason)
    {
        wxMessageBox(reason.empty() ? failed : failed + wxS(" ") + reason, _("Insert an image"),
                     wxOK | wxICON_ERROR, this);
    };
    wxFileInputStream in(path);
    wxMemoryOutputStream bytes;
    // The length test catches an empty file as well as one whose length cannot be told, which is
    // given as a negative number.
    if (!in.IsOk() || in.GetLength() <= 0)
    {
        KV_LOG(LOG_FAILURE) << "The file is not readable (2)";
        error(_("The file is not readable."));
        return;
    }
    in.Read(bytes);
    wxMemoryInputStream memory(bytes);
    wxImage image;
    // The type is found from the bytes and not from the file's extension, so a PNG named ".jpg"
    // still loads.
    if (bytes.GetLength() == 0 || !image.LoadFile(memory, wxBITMAP_TYPE_ANY))
    {
        KV_LOG(LOG_FAILURE) << "Unknown image format";
        error(_("Unknown image format."));
        return;
    }
    // One side is widened before the multiplication, so the product is formed in long: 4000 by
    // 3000 gives 12,000,000.
    const long pixels = static_cast<long>(image.GetWidth()) * image.GetHeight();
    // The warning is the default: it appears without a settings object and when the key is not
    // set. A stored 0 turns it off.
    if (pixels > kLargePicturePixels && (!mSettings || mSettings->ReadLong(kWarnLargeImagesKey, 1) != 0))
    {
        KV_LOG(LOG_FAILURE) << "Image very big (" << image.GetWidth() << "x" << image.GetHeight();
        if (wxMessageBox(
                _("This image is large and may cause delays when loading and saving the text item. Would "
                  "you like to insert it?"),
                _("Insert an image"), wxYES_NO | wxICON_QUESTION, this) != wxYES)
        {
            KV_LOG(LOG_FAILURE) << "User cancelled";
            return;
        }
    }
    // Left until the picture is decoded and the user has agreed, so a failure or a "No" before
    // this point changes nothing in the text.
    RemoveSearchHighlight(*mCtrl, *this);
    if (!mCtrl->InsertImage(image))
    {
        KV_LOG(LOG_FAILURE) << "InsertImage failed";
        error(wxString());
    }
}

void CRtfRenderer::Export()
{
    KV_ENTRY("Korvel::CRtfRenderer::Export");
    // The dialog takes folder and file name as separate arguments, so the suggested path is split.
    const wxFileName suggested(SuggestedFile(L".rtf"));
    wxFileDialog dialog(this, _("Export item as RTF file"), suggested.GetPath(), suggested.GetFullName(),
                        wxS("Rich text format (*.rtf)|*.rtf"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // An accepted dialog without a path is reported as an error here, while InsertPic treats it
    // like a cancel.
    if (dialog.GetPath().empty())
    {
        wxMessageBox(_("Could not open file."), _("Error"), wxOK | wxICON_ERROR, this);
        return;
    }
    // Comes before the writing, so the folder is remembered even if the export fails.
    RememberChosenFolder(mSettings, dialog.GetPath().ToStdWstring());
    const Result exported = mDocument.Export(dialog.GetPath());
    if (!IsError(exported))
        return;
    wxMessageBox(_("Could not export. ") + Describe(mDatabase, exported), _("Error"), wxOK | wxICON_ERROR,
                 this);
}

} // namespace Korvel
