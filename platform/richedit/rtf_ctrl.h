// CRtfCtrl: the editing control of both text editors, on the toolkit's rich-text control. RTF goes in and
// out through the reader and writer of rtf_document.h, which keep what they do not understand; formats of
// the selection use the rich-edit records of rich_formats.h; highlighted ranges are drawn over the text
// and never become part of it; hyperlinks are text runs with an address, written as HYPERLINK fields.
//
// Positions are the control's character positions: a paragraph end, a picture and a kept group count one.
// Every operation runs on the GUI thread.
#pragma once

#include "find_text.h"
#include "rich_edit_settings.h"
#include "rich_formats.h"

#include <wx/richtext/richtextctrl.h>
#include <wx/timer.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class wxMenu;

namespace Korvel
{
class IApplication;
class IDbBackend;
} // namespace Korvel

namespace Korvel::RichEdit
{

struct RtfDocument;
struct RtfRun;

// What the hyperlink dialog decided: 0 no change, 1 remove the link, 2 web or e-mail, 3 file, 4 item link.
struct LinkDialogAnswer
{
    int result = 0;
    wxString address;
    wxString text;
};

class CRtfCtrl : public wxRichTextCtrl
{
public:
    enum
    {
        ID_EDIT_HYPERLINK = 3000
    };
    // The rich-text type whose setting switches the detection of web addresses.
    static const wchar_t* const kUrlAutoDetectKey;

    // oleCallback is kept for the callers' sake: pictures always live in the text here. Without settings,
    // web addresses are detected.
    CRtfCtrl(wxWindow* parent, wxWindowID id, IDbBackend* database, IApplication* application,
             const wxString& value, std::unique_ptr<IRichEditSettings> settings,
             const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
             bool oleCallback = false);
    ~CRtfCtrl() override;

    // The RTF of the whole text, or of the selection with its text as UTF-8. The selection is kept.
    // False, after the error box, when the text could not be written out; `out` is then empty and must
    // not be saved.
    bool GetRtf(std::string& out, bool selectionOnly);
    // Replaces the whole content; ends at the first NUL byte. False, after the log line and the error box,
    // when the bytes are not readable RTF: the content is then left as it was.
    bool SetRtf(const std::string& rtf);
    // Replaces the selection by the RTF's content, with undo. False when the RTF cannot be read.
    bool InsertRtf(const std::string& rtf);
    // Puts the caret at the start of the first cell of the first table that begins at or after position
    // in the text being edited, as after inserting a table; false (nothing moves) when there is none.
    bool EnterTableAt(long position);
    // With the caret in a table's cell: the caret goes to just after the table in the whole text (the
    // text that the search and its ranges number); elsewhere nothing changes.
    void LeaveTable();
    // The font of text that has none of its own (new text, text read without a face or size): it is shown
    // in it, the toolbar reads it, and its face and size are written into the RTF for such text, so that a
    // save and a reopen show the text as it was typed. Not set: the window's font, and nothing written.
    void SetTextFont(const wxFont& font);

    void GetCharStyle(CharFormat& out);
    void GetParaStyle(ParaFormat& out);
    bool SetCharStyle(const CharFormat& format);
    bool SetParaStyle(const ParaFormat& format);

    // One search (see find_text.h); true with the match in find.chrgText.
    bool Find(FindTextEx& find, int flags);
    // Runs the edits (the Replace calls of a replace-all) as one undo step named `name`: the text is laid
    // out and drawn once when they are done instead of after each, and each replacement patches the kept
    // search texts instead of leaving them to be made anew for the next search.
    void EditAsOne(const wxString& name, const std::function<void()>& edits);
    void Replace(long from, long to, const wxString& value) override;
    void SetSelection(long from, long to) override;
    void SelectNone() override;
    // The text as the search and the ranges number it, and the same lower-cased (ToLowerText). Both are
    // made once after a change of the content and kept until the next one, so that finding every hit of a
    // long text does not rebuild it at each hit.
    const std::wstring& GetSearchText() const;
    const std::wstring& GetLowerSearchText() const;
    // The words of the whole text for the full-text index: as GetValue, but a table's cells end with a
    // tab and its rows with a line end, so that the texts of neighbouring cells never run together.
    std::wstring GetIndexText() const;

    // The clipboard's rich text (RTF from other programs) goes in through the RTF reader; anything else as
    // the toolkit's control pastes it. A text-only control pastes the offered text alone, and rings when
    // the clipboard holds no text; a middle click pastes the primary selection the same way.
    void Paste() override;
    bool CanPaste() const override;

    // A control that edits a plain text takes only the text of what is pasted or dropped: a picture or a
    // format would show in it without being part of its text, and be lost on save.
    void SetTextOnly(bool textOnly);
    // What a text-only control does with a drop: the text goes in at the character under the client
    // point; a move out of this control's own selection takes the text away from there, and a move onto
    // that selection changes nothing. False when nothing changed.
    bool DropText(const wxPoint& at, wxDragResult effect, const wxString& text);

    // Inserts the picture at the selection, stored as PNG.
    bool InsertImage(const wxImage& image);

    // Draws a yellow background behind every range (first, after last); the ranges are not part of the text
    // and go with the next change of the content, or ClearHighlights.
    bool HighlightRanges(const std::vector<std::pair<int32_t, int32_t>>& ranges);
    void ClearHighlights();
    const std::vector<std::pair<int32_t, int32_t>>& GetHighlights() const { return mHighlights; }
    // Misspelt words, drawn as a wavy red line under each range (first, after last); like the highlight
    // they are not part of the text, but they stay through changes until the spell checker replaces them.
    void SetSpellingMarks(std::vector<std::pair<int32_t, int32_t>> ranges);
    const std::vector<std::pair<int32_t, int32_t>>& GetSpellingMarks() const { return mSpellingMarks; }
    // The box a character takes on screen, in the control's client coordinates as its marks are drawn;
    // false for a paragraph end or a position that is not laid out.
    bool GetCharacterBox(wxDC& dc, long position, wxRect& box);
    // Made anew each time the text as the search numbers it is built again after a change: a new value
    // tells that the text may have changed.
    uint64_t GetSearchTextVersion() const { return mSearchTextVersion; }

    // Applies the URL-detection setting: while it is on, web addresses in the text (http://, https://,
    // ftp://, file://, mailto: and www.) are shown and followed as links, without becoming links of the
    // document.
    void ApplySettings();
    bool IsUrlDetectionOn() const { return mUrlDetection; }

    // Hyperlinks.
    bool SelectHyperlink();
    wxString GetLinkFromSelection();
    void ShowLinkDialog();
    void InsertLink(const wxString& text, const wxString& address);
    // The address of the link at a position, or of a web address typed there while detection is on.
    wxString GetUrlAt(long position) const;
    // The hyperlink dialog lives with the module that knows the database; it is handed in here.
    using LinkDialog =
        std::function<LinkDialogAnswer(CRtfCtrl& ctrl, const wxString& address, const wxString& text)>;
    void SetLinkDialog(LinkDialog dialog) { mLinkDialog = std::move(dialog); }

    IApplication* GetApplication() const { return mApplication; }
    IDbBackend* GetDatabase() const { return mDatabase; }

    // The context menu as it would open now (the caller owns it).
    wxMenu* MakeContextMenu();
    // Items put at the top of the context menu for the text position it opens on (the caret when the
    // keyboard opened it); their commands reach this control.
    using ContextMenuItems = std::function<void(wxMenu& menu, long position)>;
    void SetContextMenuItems(ContextMenuItems items) { mContextMenuItems = std::move(items); }
    // Where, in client coordinates, the context menu of an event at this screen point opens: at the point,
    // or below the caret when the keyboard opened it (the event has no point).
    wxPoint ContextMenuPoint(const wxPoint& screenPoint) const;

    // A long text is shown with what is on screen laid out; the paragraphs out of sight have a place of
    // their size guessed until they are laid out a slice at a time while the program is otherwise idle,
    // or at once when they come into sight. True once every paragraph is laid out.
    bool IsFullyLaidOut() const { return mGuessed.empty(); }
    void ShowPosition(long position) override;
    bool ScrollIntoView(long position, int keyCode) override;
    // After an edit of a few paragraphs (a key typed), only those are tidied before the layout: the
    // toolkit's own tidies every run of the text and walks all of it again afterwards, at every key.
    bool LayoutContent(bool onlyVisibleRect = false) override;

    // Ctrl+Shift+Z redoes, beside the toolkit's Ctrl+Y; Shift+F10 opens the context menu, as the menu key
    // does.
    virtual void OnKeyDown(wxKeyEvent& event);
    virtual void OnContextMenu(wxContextMenuEvent& event);
    virtual void OnSize(wxSizeEvent& event);

protected:
    void PaintBackground(wxDC& dc) override;
    // The paragraphs this paint reaches, drawn in place of the toolkit's drawing of the box (see OnPaint).
    void PaintAboveContent(wxDC& dc) override;
    // The caret put where the toolkit puts it, its paragraph found from the nearer end of the text: the
    // toolkit asks every paragraph from the first in turn, at each paint (caret blinks included) and move.
    void PositionCaret(wxRichTextParagraphLayoutBox* container = nullptr) override;
    // Lays the buffer out on a measuring context of the same drawing surface that knows the resolution:
    // the window's own context asks the display for it at every paragraph and picture, a round trip to
    // the window system each time.
    void DoLayoutBuffer(wxRichTextBuffer& buffer, wxDC& dc, wxRichTextDrawingContext& context,
                        const wxRect& rect, const wxRect& parentRect, int flags) override;

private:
    void OnEditHyperlink(wxCommandEvent& event);
    // Typed characters: text typed where a link ends is not part of it, and a word typed with the blanks
    // after it is one undo step (see GroupTyping).
    void OnChar(wxKeyEvent& event);
    void TypeOutsideLink();
    void GroupTyping(wxCommand* before, long caretBefore, bool replacedSelection, wxChar typed);
    void OnContentChanged(wxRichTextEvent& event);
    void OnTextChanged(wxCommandEvent& event);
    // The content changed: the kept search texts are made anew when next asked for.
    void ForgetSearchText() const { mSearchTextMade = mLowerSearchTextMade = false; }
    // Marks the web addresses of the paragraphs from `from` to `to` anew (all of them for -1), or only
    // takes the old marks away while detection is off; the document and its undo steps do not change.
    void DetectUrls(long from = -1, long to = -1);
    void ApplyMargins();
    void CurrentSelection(long& from, long& to) const;
    wxRichTextRange SelectionRange() const;
    bool InsertDocument(const RtfDocument& doc);
    // With the caret in a table's cell: into the next cell (or the previous one); true when the caret was
    // in a table.
    bool EnterNeighbourCell(bool forward);
    // The address of the link at a position (the character after it, or else the one before), and the
    // positions of the link's first character and after its last.
    bool LinkAt(long position, wxString& url, long& start, long& end) const;
    bool RewriteSelection(const std::function<void(RtfRun&)>& change);

    // Paragraphs from `first` on, up to `limit` of them waiting or the first one past `bottom`, laid out
    // where they stand; returns how many were.
    size_t LayOutGuessed(wxRichTextObjectList::compatibility_iterator first, size_t limit, int bottom);
    // The paragraph of a position and the screens above it laid out, if they wait.
    void LayOutAround(long position);
    // Lays out the paragraphs of an edit (next to each other, between `previous` and `after`) where the
    // one before them ends, and moves the ones after them by what their height changed; false, with
    // nothing to rely on laid out, where the toolkit's layout of the whole box must do it.
    bool LayOutInPlace(const std::vector<wxRichTextParagraph*>& paragraphs,
                       wxRichTextObjectList::compatibility_iterator previous,
                       wxRichTextObjectList::compatibility_iterator after, wxDC& dc,
                       wxRichTextDrawingContext& context, const wxRect& space, bool mayDefer = false);
    // Inside one slice timer event, the paragraphs after a pass keep their stored places, all off by the
    // same amount, until the next pass goes on from the first of them or the event ends: each pass moving
    // every paragraph below it made a pass cost the length of the whole text. Nothing outside the slices
    // ever sees them off.
    void ApplyPendingMove();
    wxRichTextObjectList::compatibility_iterator mPendingFrom;
    int mPendingDelta = 0;
    bool mInSlice = false;
    // mLayouts when a pass last placed every paragraph after it, laying out any an edit left unlaid.
    uint64_t mWalkedLayouts = UINT64_MAX;
    void GuessAll(wxDC& dc, const wxRect& rect);
    void OnLayoutSlice(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);
    // The toolkit's drawing of the box passes every paragraph above the view at each paint, caret blinks
    // included: for the paint that OnPaint hands on, the box is hidden from it once it is laid out, and
    // DrawShownParagraphs draws what it would have, from the paragraphs the update region meets.
    void DrawShownParagraphs(wxDC& dc);
    // The caret's box at a position of the top box, in unscaled logical coordinates, as the toolkit finds
    // it; false where it must be asked itself.
    bool CaretBoxAt(long position, wxRect& rect);
    bool mDrawShownOnly = false, mBoxHiddenForPaint = false;
    // The top-level paragraphs that have a guessed place only, and the index the slices go on from.
    std::unordered_set<const wxRichTextObject*> mGuessed;
    size_t mSliceFrom = 0, mSliceLimit = 16;
    // The list's node at the slices' index, kept from one pass to the next: valid while no other layout
    // (after an edit, which may take nodes away) has run and the list kept its length.
    wxRichTextObjectList::compatibility_iterator mSliceNode;
    size_t mSliceNodeIndex = 0, mSliceNodeCount = 0;
    uint64_t mLayouts = 0, mSliceNodeLayouts = 0;
    // The widest paragraph's widths (size, minimum, maximum) when LayOutInPlace last set the box's sizes,
    // with what it set: valid while no other layout ran, the list kept its length and the box its sizes.
    struct BoxWidths
    {
        bool valid = false;
        uint64_t layouts = 0;
        size_t count = 0;
        std::array<int, 3> most{0, 0, 0};
        wxSize cached, minSize, maxSize;
    } mBoxWidths;
    // When the scroll range was last set to the text's height, and whether slices changed it since.
    void UpdateScrollRange();
    wxLongLong mScrollRangeSet = 0;
    bool mScrollRangeStale = false;
    int mGuessedWidth = -1;
    wxTimer mLayoutTimer;

    IApplication* mApplication;
    IDbBackend* mDatabase;
    std::unique_ptr<IRichEditSettings> mSettings;
    wxFont mTextFont;
    bool mUrlDetection = true;
    // Text changed since the addresses were last marked: the range, and whether a mark is due.
    long mDetectFrom = 0, mDetectTo = 0;
    bool mDetectPending = false;
    std::vector<std::pair<int32_t, int32_t>> mHighlights;
    std::vector<std::pair<int32_t, int32_t>> mSpellingMarks;
    mutable uint64_t mSearchTextVersion = 0;
    ContextMenuItems mContextMenuItems;
    long mContextMenuPosition = -1;
    // The places of the last few positions that a character's box was found from.
    struct CharacterPlace
    {
        long position = -1;
        bool found = false;
        wxPoint point;
        int height = 0;
    };
    struct CharacterPlaces
    {
        std::array<CharacterPlace, 2> kept;
        size_t next = 0;
    };
    bool CharacterBox(wxDC& dc, long position, wxRect& box, CharacterPlaces& places);
    // Calls draw with each character's box of the ranges that are on screen.
    void ForEachShownBox(wxDC& dc, const std::vector<std::pair<int32_t, int32_t>>& ranges,
                         const std::function<void(const wxRect&)>& draw);
    mutable std::wstring mSearchText, mLowerSearchText;
    mutable bool mSearchTextMade = false, mLowerSearchTextMade = false;
    // Inside EditAsOne, and the paragraphs its edits touched.
    bool mEditingAsOne = false;
    std::unordered_set<const wxRichTextObject*> mEdited;
    // After EditAsOne: edited paragraphs far apart are given a guessed place and laid out like the rest
    // of a long text, instead of laying out every paragraph from the first edit to the last.
    void GuessEdited();
    void GuessParagraph(wxRichTextParagraph& para, const wxPoint& at, int width, int lineHeight,
                        long perLine);
    // What the kept search text was made on, beside the events of a change: undo and redo send none.
    mutable const void* mSearchTextCommand = nullptr;
    mutable size_t mSearchTextCommands = 0;
    mutable long mSearchTextLast = -1;
    bool SearchTextIsCurrent() const;
    LinkDialog mLinkDialog;
    bool mTextOnly = false;
    // The undo step that typing goes on with, the caret after it, when and whether a blank came last.
    wxCommand* mTypingCommand = nullptr;
    long mTypingCaret = -1;
    wxLongLong mTypingTime = 0;
    bool mTypingBlank = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel::RichEdit
