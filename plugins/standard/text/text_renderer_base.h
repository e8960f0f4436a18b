// CTextRendererBase: what the views of text items share. The configured default font, printing, the find
// and replace dialog with the derived view's search step (FindNext), and the search highlight, which marks
// the hits of a search over the text without changing it: the marks are never saved, never make an item
// modified, and taking them away never undoes an edit.
//
// States of the highlight: none, or shown (after HighlightSearch found hits). Any change of the content
// and RemoveSearchHighlight end it; the derived views remove it before a paste and on editing keys.
#pragma once

#include <cstdint>
#include <memory>

#include <wx/fdrepdlg.h>
#include <wx/font.h>

#include "i_plugin_windows.h"
#include "rich_edit_settings.h"
#include "spelling.h"
#include "text_renderer_rules.h"

class wxArrayString;
class wxAuiToolBar;
class wxComboBox;
class wxKeyEvent;

namespace Korvel
{

class IDbBackend;
class ISettings;

namespace RichEdit
{
class CRtfCtrl;
}

// The setting of the default font of both text types (it carries the rich-text type's id).
extern const wchar_t* const kDefaultFontKey;
// The rich-text type's setting that switches the detection of web addresses in both text views.
extern const wchar_t* const kUrlAutoDetectKey;

// What the rich-edit control reads of these settings, for a control to own; null without settings. It
// listens to the settings while it lives, which must outlive it.
std::unique_ptr<RichEdit::IRichEditSettings> MakeRichEditSettings(ISettings* settings);

class CTextRendererBase : public IRenderer
{
public:
    explicit CTextRendererBase(IRendererInitStruct* init);
    ~CTextRendererBase() override;

    // IPluginObject: the view goes with its window.
    void Delete() override { Destroy(); }
    Result PasteClipboard() override { return Result(ERR_NOT_IMPLEMENTED); }
    using IRenderer::HighlightSearch;

    // One step of the view's search from its search position, with the event's find string and flags;
    // true with the match's range.
    virtual bool FindNext(wxFindDialogEvent& event, int32_t& start, int32_t& end) { return false; }

    // The default font over the control's whole text, and for what is typed next.
    void SetDefaultStyle(RichEdit::CRtfCtrl& ctrl);
    // The font of the setting, or the fallback: 11 points, the default family, normal style and weight.
    static wxFont GetDefaultFont(ISettings* settings);
    // The control's whole content after the print dialog; false (after the error box) when printing
    // failed, true when it printed or the dialog was cancelled. The dialog's printing into a file proposes
    // suggestedFile when one is given.
    static bool PrintRtf(wxWindow* parent, RichEdit::CRtfCtrl& ctrl, const wxString& suggestedFile = wxString());
    // Where a file made of the shown item is proposed: the folder of the user's last choice (else the
    // home) and the item's title with the extension (".pdf").
    wxString SuggestedFile(const std::wstring& extension) const;

    // Marks every hit of every term (downwards, any case), with a question when there are very many, and
    // selects the earliest hit.
    void HighlightSearch(RichEdit::CRtfCtrl& ctrl, const wxArrayString& terms);
    bool IsHighlighted() const { return mHighlighted; }

    // The find dialog (replace: with its replace fields); at most one is open.
    void ShowFindReplaceDialog(bool replace);
    wxFindReplaceDialog* GetFindDialog() const { return mFindDialog; }
    wxFindReplaceData& GetFindData() { return mFindData; }
    // The dialog's find, replace and replace-all events, and its closing; they come from the dialog, and
    // sent to the view straight they work the same.
    void OnFindDialog(wxFindDialogEvent& event);
    void OnFindDialogClose(wxFindDialogEvent& event);

    // Keys that move the caret or are modifiers leave the highlight; every other key removes it first.
    static bool KeepsSearchHighlight(int keyCode);
    // The keys both views share, for a view that takes keys: the highlight goes unless the key keeps it,
    // then Ctrl+F finds, Ctrl+H and Ctrl+R replace and Ctrl+P prints. True when the key was one of those.
    bool TakeSharedKey(wxKeyEvent& event);

    // The spelling combo's choice (the combo's selection): off, a dictionary, or the question whether to
    // download more. A choice applied is stored as the default of every text view; one that could not
    // be applied is not.
    void OnSpellingCombo(wxCommandEvent& event);
    static void SetDefaultSpellCheckerSetting(int index);
    wxComboBox* GetSpellingCombo() const { return mSpellingCombo; }
    CSpellChecker& GetSpellChecker() { return mSpellChecker; }

    // Where the next search step starts: -1 at the caret.
    int32_t mSearchPosition = -1;
    // The caret as a search starts from it: with a selection, where the selection starts (the text
    // control's caret stands at its end), so that a selected hit is found and replaced too.
    long SearchCaret() const;

protected:
    // The control the view edits in.
    virtual RichEdit::CRtfCtrl* GetTextCtrl() const = 0;
    // The shown item's title as stored; empty when it cannot be read or the view does not know it.
    virtual std::wstring ItemTitle() const { return std::wstring(); }
    static std::wstring ReadItemTitle(IDbBackend* db, uint32_t itemId);
    // The bar over the whole width at the top, barHeight high, with the control below it; without the
    // bar (showBar false) it is hidden and the control takes the whole view.
    void LayOutBelowBar(wxWindow& bar, int barHeight, bool showBar);
    // Adds the spelling combo with this id to the bar, selects the stored choice and applies it.
    void AddSpellingCombo(wxAuiToolBar& bar, int id);

    ISettings* mSettings;
    wxFindReplaceData mFindData;
    wxFindReplaceDialog* mFindDialog = nullptr;
    bool mHighlighted = false;
    wxComboBox* mSpellingCombo = nullptr;
    CSpellChecker mSpellChecker;

    friend void RemoveSearchHighlight(RichEdit::CRtfCtrl& ctrl, CTextRendererBase& renderer);

private:
    void OnFindDialogDestroyed(wxWindowDestroyEvent& event);
};

// Takes the renderer's search marks away; nothing else changes.
void RemoveSearchHighlight(RichEdit::CRtfCtrl& ctrl, CTextRendererBase& renderer);

// What the system clipboard holds now (the clipboard is not opened).
ClipboardContent QueryClipboardContent();

// The installed font faces, listed once on first use.
class CFontList
{
public:
    static const wxArrayString& Faces();
};

} // namespace Korvel
