// CRtfRenderer: the view of a rich-text item. The item's RTF in the rich-edit control under a formatting
// toolbar (face and size boxes, character and paragraph formats, colours, lists, indents, picture,
// hyperlink, find, replace, print, export), built on the second idle event after the view is made and kept
// in step with the selection's formats while the control has the focus. On a screen 1280 pixels wide or
// less the tools are split over the pages "Format" and "Tools" of a small notebook.
//
// The item counts as changed while the control is modified; a save stores the control's RTF and text
// (with a revision first when the host's save dialog asks for one). A read-only view hides its toolbar
// and ignores its commands and keys.
#pragma once

#include <cstdint>

#include "text_documents.h"
#include "text_renderer_base.h"

class wxAuiToolBar;
class wxComboBox;
class wxNotebook;
class wxTextUrlEvent;

namespace Korvel
{

class IDbBackend;
class CExternalEditStub;

class CRtfRenderer : public CTextRendererBase
{
public:
    enum
    {
        ID_CONTROL = 10006,
        ID_MAIN_TOOLBAR = 10107,
    };
    static constexpr int kToolbarHeight = 30;
    static constexpr int kNotebookHeight = 54;
    static constexpr int kNarrowScreenWidth = 1280;
    // Pictures with more pixels than 320 x 240 ask before they go in.
    static constexpr long kLargePicturePixels = 76800;

    explicit CRtfRenderer(IRendererInitStruct* init);
    // A view that goes while its item is edited outside reminds of it, and keeps the file.
    ~CRtfRenderer() override;

    // "rtf": a NUL-terminated RTF text inserted at the selection (1070 when it is not readable RTF);
    // any other name 1062.
    Result SetProperty(const wxString& name, void* value) override;
    // The document's Load, then its RTF shown unmodified. A failure, or RTF the control cannot read,
    // answers a failure and leaves the control as it was.
    Result Load() override;
    // The control's RTF and text into the document, which stores them; the control is unmodified after a
    // successful save and stays modified after a failed one.
    Result Save(bool createRevision) override;
    // Also true while the item is edited in an outside program.
    bool IsDirty() override;
    void HighlightSearch(const wxArrayString& terms) override;
    // What the clipboard holds, pasted at the caret; 1070 when there is nothing to paste.
    Result PasteClipboard() override;
    bool FindNext(wxFindDialogEvent& event, int32_t& start, int32_t& end) override;

    // The rank of the clipboard's content for a new rich-text item.
    static uint8_t SupportsClipboardFormat();

    // A toolbar command (text_renderer_rules.h), as its tool sends it.
    void RunCommand(int command);
    // The toolbar brought in step with the selection's formats.
    void UpdateToolStates();

    RichEdit::CRtfCtrl* GetControl() const { return mCtrl; }
    wxAuiToolBar* GetMainToolbar() const { return mMainToolbar; }
    wxAuiToolBar* GetSecondToolbar() const { return mSecondToolbar; }
    wxNotebook* GetToolbarNotebook() const { return mNotebook; }
    wxComboBox* GetFontCombo() const { return mFontCombo; }
    wxComboBox* GetSizeCombo() const { return mSizeCombo; }
    bool IsToolbarCreated() const { return mToolbarCreated; }
    bool IsReadOnly() const { return mReadOnly; }

    // The "Insert a table" dialog; on OK its empty table goes in at the selection.
    void InsertTable();
    // The control's RTF into a private file of its own, opened with the desktop's program for RTF; the
    // control is hidden under the panel of Finish and Cancel, and the toolbars are disabled. 1067 without a
    // free file name, 1064 when the file cannot be written, 1060 when no program opens it (the file is then
    // removed again, nothing outside having it).
    Result ExternalEdit();
    // Finish (wxOK): the file's RTF replaces the content and the item counts as changed; a file that cannot
    // be read, or not as RTF, keeps the panel. Cancel (wxCANCEL): the content stays as it was. Then the
    // panel goes with its file.
    void OnFinishExternalEdit(int how);
    // "Reminder: rich text item '...' is still open in an external program.", and, when the view is
    // closing, where the file with the outside edits is kept.
    void ShowExtOpenReminder(bool closing = false);
    CExternalEditStub* GetExternalEditor() const { return mExternalEditor; }

    CRtfDocument mDocument;

protected:
    RichEdit::CRtfCtrl* GetTextCtrl() const override { return mCtrl; }
    std::wstring ItemTitle() const override { return ReadItemTitle(mDocument.mDb, mDocument.mItemId); }

private:
    void TryCreateToolbar();
    void FillCombos();
    void LayOut();
    void ApplyChange(const FormatChange& change);
    void InsertPic();
    void RunExternalEdit();
    void SelectLinkForMenu(long start, long end);
    void SetExternalToolsEnabled(bool enable);
    void EndExternalEditOnClose();
    void Export();
    void OnIdle(wxIdleEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnToolbarBtn(wxCommandEvent& event);
    void OnFontCombo(wxCommandEvent& event);
    void OnFontSizeCombo(wxCommandEvent& event);
    void OnUrlClick(wxTextUrlEvent& event);

    bool mReadOnly;
    IDbBackend* mDatabase;
    IApplication* mApplication;
    bool mToolbarCreated = false;
    uint32_t mIdleCount = 0;
    wxNotebook* mNotebook = nullptr;
    wxAuiToolBar* mMainToolbar = nullptr;
    wxAuiToolBar* mSecondToolbar = nullptr;
    wxComboBox* mFontCombo = nullptr;
    wxComboBox* mSizeCombo = nullptr;
    RichEdit::CRtfCtrl* mCtrl = nullptr;
    FormatToolStates mShownStates;
    bool mStatesShown = false;
    CExternalEditStub* mExternalEditor = nullptr;
};

} // namespace Korvel
