// CPlainTextRenderer: the view of a plain-text item. The item's text in the rich-edit control used as a
// plain editor, under a small toolbar (find, replace, spelling, print) that is built on the second idle event
// after the view is made. The item counts as changed while the control's text differs from the text loaded or
// saved last; marks of a search highlight never count. A read-only view hides its toolbar and takes no key.
#pragma once

#include <cstdint>

#include "text_documents.h"
#include "text_renderer_base.h"

class wxAuiToolBar;

namespace Korvel
{

class CPlainTextRenderer : public CTextRendererBase
{
public:
    enum
    {
        ID_FIND = 0,
        ID_REPLACE = 1,
        ID_PRINT = 2,
        ID_SPELLING = 3,
        ID_CONTROL = 10005,
    };
    static constexpr int kToolbarHeight = 30;

    explicit CPlainTextRenderer(IRendererInitStruct* init);

    // The document's Load, then its text shown; a failure leaves the control as it was.
    Result Load() override;
    // The control's text stored (with a revision first when asked); after a failure the item stays changed.
    Result Save(bool createRevision) override;
    bool IsDirty() override;
    void HighlightSearch(const wxArrayString& terms) override;
    // The clipboard's text at the caret; 1070 when there is nothing to paste.
    Result PasteClipboard() override;
    bool FindNext(wxFindDialogEvent& event, int32_t& start, int32_t& end) override;

    // The rank of the clipboard's content for a new plain-text item.
    static uint8_t SupportsClipboardFormat();

    RichEdit::CRtfCtrl* GetControl() const { return mCtrl; }
    wxAuiToolBar* GetToolbar() const { return mToolbar; }
    bool IsToolbarCreated() const { return mToolbarCreated; }
    bool IsReadOnly() const { return mReadOnly; }

    CPlainTextDocument mDocument;

protected:
    RichEdit::CRtfCtrl* GetTextCtrl() const override { return mCtrl; }
    std::wstring ItemTitle() const override { return ReadItemTitle(mDocument.mDb, mDocument.mItemId); }

private:
    void TryCreateToolbar();
    void LayOut();
    void OnIdle(wxIdleEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnToolbarBtn(wxCommandEvent& event);

    bool mReadOnly;
    RichEdit::CRtfCtrl* mCtrl = nullptr;
    bool mToolbarCreated = false;
    uint32_t mIdleCount = 0;
    wxAuiToolBar* mToolbar = nullptr;
    // The text as the control showed it after the last load or save: the control may give line ends
    // back in its own form.
    wxString mShownText;
};

} // namespace Korvel
