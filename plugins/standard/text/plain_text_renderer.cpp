// The plain-text view (see plain_text_renderer.h).
#include "plain_text_renderer.h"

#include <algorithm>

#include <wx/aui/auibar.h>
#include <wx/intl.h>

#include "logger.h"
#include "rtf_ctrl.h"
#include "text_renderer_pictures.h"

namespace Korvel
{

// Shows a plain-text item in a rich-edit control and moves its text between that control and the
// document. Load fills the control from the document, and Save hands the control's text back and
// has the document store it; both then keep the shown text as the baseline that IsDirty compares
// with. The toolbar starts empty and hidden, is filled from an idle event, and gets room in the
// layout only once it is filled and the view can be edited.
CPlainTextRenderer::CPlainTextRenderer(IRendererInitStruct* init)
    : CTextRendererBase(init), mDocument(init), mReadOnly(init->GetReadOnly())
{
    KV_ENTRY("Korvel::CPlainTextRenderer::CPlainTextRenderer");
    mToolbar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                wxAUI_TB_OVERFLOW | wxAUI_TB_HORIZONTAL);
    mToolbar->Hide();
    mCtrl = new RichEdit::CRtfCtrl(this, ID_CONTROL, nullptr, nullptr, wxString(),
                                   MakeRichEditSettings(mSettings), wxPoint(0, 0), init->GetSize(),
                                   wxBORDER_NONE | (mReadOnly ? wxRE_READONLY : 0));
    // The item is its text: a pasted picture or format would show and be lost on save.
    mCtrl->SetTextOnly(true);
    mSpellChecker.SetTextCtrl(mCtrl);
    SetDefaultStyle(*mCtrl);
    KV_LOG(LOG_DETAIL) << "readonly=" << mReadOnly;

    Bind(wxEVT_SIZE, &CPlainTextRenderer::OnSize, this);
    Bind(wxEVT_KEY_DOWN, &CPlainTextRenderer::OnKeyDown, this);
    Bind(wxEVT_IDLE, &CPlainTextRenderer::OnIdle, this);
    // The range takes in both ends, ids 0 to 2, and leaves out ID_SPELLING, which is 3. A new tool
    // needs an id inside it or a binding of its own.
    Bind(wxEVT_MENU, &CPlainTextRenderer::OnToolbarBtn, this, ID_FIND, ID_PRINT);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent&) { mCtrl->SetFocus(); });
    LayOut();
}

void CPlainTextRenderer::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    TryCreateToolbar();
}

void CPlainTextRenderer::TryCreateToolbar()
{
    if (mToolbarCreated)
        return;
    // Built on the second idle event: a view made and dropped at once never builds it.
    if (++mIdleCount < 2)
        return;
    KV_LOG(LOG_DETAIL) << "Creating toolbar now";
    mToolbar->AddTool(ID_FIND, _("Find"), TextToolPicture(CMD_FIND), _("Find"));
    mToolbar->AddTool(ID_REPLACE, _("Replace"), TextToolPicture(CMD_REPLACE), _("Replace"));
    mToolbar->AddSeparator();
    AddSpellingCombo(*mToolbar, ID_SPELLING);
    mToolbar->AddSeparator();
    mToolbar->AddTool(ID_PRINT, _("Print this item"), TextToolPicture(CMD_PRINT), _("Print this item"));
    mToolbar->Realize();
    mToolbar->Show(!mReadOnly);
    // Set before LayOut, which gives the bar its height only when this is true. It is set for a
    // read-only view too, so later idle events do not build the tools again.
    mToolbarCreated = true;
    LayOut();
}

void CPlainTextRenderer::LayOut()
{
    LayOutBelowBar(*mToolbar, kToolbarHeight, !mReadOnly && mToolbarCreated);
}

void CPlainTextRenderer::OnSize(wxSizeEvent& event)
{
    event.Skip();
    LayOut();
}

Result CPlainTextRenderer::Load()
{
    KV_ENTRY("Korvel::CPlainTextRenderer::Load");
    const Result loaded = mDocument.Load();
    if (IsError(loaded))
        return loaded;
    // A write of the item loads it again while it is shown: the caret stays where it was.
    const long caret = mCtrl->GetInsertionPoint();
    mCtrl->SetValue(mDocument.mText);
    SetDefaultStyle(*mCtrl);
    mCtrl->DiscardEdits();
    // Otherwise an undo could step back past the load to the text shown before it.
    mCtrl->GetCommandProcessor()->ClearCommands();
    // The new text may be shorter: a caret at 500 with a last position of 120 lands at 120.
    mCtrl->SetInsertionPoint(std::min(caret, mCtrl->GetLastPosition()));
    mShownText = mCtrl->GetValue();
    mHighlighted = false;
    return Result();
}

Result CPlainTextRenderer::Save(bool createRevision)
{
    KV_ENTRY("Korvel::CPlainTextRenderer::Save");
    // The document stores what mText holds, so the new text goes in first and the old one is put
    // back when storing fails. mShownText is not touched then, and the item still counts as
    // changed.
    const wxString previous = mDocument.mText;
    const wxString shown = mCtrl->GetValue();
    mDocument.mText = shown;
    const Result saved = mDocument.Save(createRevision);
    if (IsError(saved))
    {
        mDocument.mText = previous;
        return saved;
    }
    mShownText = shown;
    return saved;
}

bool CPlainTextRenderer::IsDirty()
{
    // Compares the texts, not a modified flag, so a letter typed and deleted again leaves the item
    // unchanged.
    return mCtrl->GetValue() != mShownText;
}

void CPlainTextRenderer::HighlightSearch(const wxArrayString& terms)
{
    KV_ENTRY("Korvel::CPlainTextRenderer::HighlightSearch");
    CTextRendererBase::HighlightSearch(*mCtrl, terms);
}

Result CPlainTextRenderer::PasteClipboard()
{
    // Checked before the highlight is removed, so a refused paste leaves the search marks in
    // place.
    if (mReadOnly || !mCtrl->CanPaste())
        return Result(ERR_DATA_TYPE);
    RemoveSearchHighlight(*mCtrl, *this);
    mCtrl->Paste();
    return Result();
}

bool CPlainTextRenderer::FindNext(wxFindDialogEvent& event, int32_t& start, int32_t& end)
{
    // The search object lives for one call only; mSearchPosition carries the position from one
    // call to the next, also after a miss.
    CPlainTextSearch search;
    search.mPosition = mSearchPosition;
    long from = 0, to = 0;
    const int flags = event.GetFlags();
    const std::wstring& text =
        (flags & kFindMatchCase) != 0 ? mCtrl->GetSearchText() : mCtrl->GetLowerSearchText();
    const bool found =
        search.FindNextIn(text, event.GetFindString().ToStdWstring(), flags, SearchCaret(), from, to);
    mSearchPosition = search.mPosition;
    if (!found)
        return false;
    start = static_cast<int32_t>(from);
    end = static_cast<int32_t>(to);
    return true;
}

uint8_t CPlainTextRenderer::SupportsClipboardFormat()
{
    KV_ENTRY("Korvel::CPlainTextRenderer::SupportsClipboardFormat");
    const uint8_t rank = PlainTextClipboardRank(QueryClipboardContent());
    KV_LOG(LOG_DETAIL) << "ret: " << static_cast<int>(rank);
    return rank;
}

void CPlainTextRenderer::OnToolbarBtn(wxCommandEvent& event)
{
    if (mReadOnly)
        return;
    KV_USRENTRY("Korvel::CPlainTextRenderer::OnToolbarBtn");
    KV_LOG(LOG_DETAIL) << "button id = " << event.GetId();
    switch (event.GetId())
    {
    case ID_FIND:
        ShowFindReplaceDialog(false);
        break;
    case ID_REPLACE:
        ShowFindReplaceDialog(true);
        break;
    case ID_PRINT:
        PrintRtf(this, *mCtrl, SuggestedFile(L".pdf"));
        break;
    default:
        break;
    }
}

void CPlainTextRenderer::OnKeyDown(wxKeyEvent& event)
{
    // A read-only view lets no key reach the text.
    if (mReadOnly)
        return;
    // A key the shared handling does not take is skipped, so that its normal processing goes on.
    if (!TakeSharedKey(event))
        event.Skip();
}

} // namespace Korvel
