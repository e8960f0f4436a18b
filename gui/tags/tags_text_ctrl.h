// The tag entry: a one-line text of one item's tags separated by commas. While the user types it
// completes the tag before the caret from the database's tags: inline when one tag fits, through a
// suggestion list just above the entry when several fit. Enter (no list shown) saves the text as the
// item's tags; Ctrl+click on a tag shows it in the tags pane.
//
// Suggestion list: none <-> shown. Shown by a key release when two or more tags fit, refilled while it
// stays; gone when one or no tag fits, on Enter (after completing), on Escape, after a click in it, when
// the focus goes to a third window, and with the entry.
#pragma once

#include <cstdint>
#include <functional>

#include <wx/listbox.h>
#include <wx/textctrl.h>

#include "storix/db_backend.h"
#include "tags_text.h"

namespace Korvel
{

class CTagsTextCtrl;

class CListBox : public wxListBox
{
public:
    enum
    {
        ID_SUGGESTION_LIST = 10105,
    };

    CListBox(wxWindow* parent, CTagsTextCtrl* owner, const wxPoint& pos, const wxSize& size,
             const wxValidator& validator = wxDefaultValidator, const wxString& name = wxListBoxNameStr);

protected:
    void OnClick(wxMouseEvent& event);

private:
    CTagsTextCtrl* mOwner;

    wxDECLARE_EVENT_TABLE();
};

class CTagsTextCtrl : public wxTextCtrl, public ISubscriber
{
public:
    enum
    {
        ID_TAGS_TEXT = 10086,
    };

    CTagsTextCtrl(wxWindow* parent, IDbBackend* db, const wxString& value = wxEmptyString,
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~CTagsTextCtrl() override;

    // Shows the text and makes the item the one whose tags Enter saves (0: none).
    void SetTags(const wxString& tags, uint32_t itemId);
    void SetValue(const wxString& value) override;

    void LoadAllTags();
    // True when there is a tag before the caret; it is then held in the current-tag members.
    bool GetCurrentTag();
    void CompleteTagFromSuggestionList();
    void OnListBoxClick();
    void DestroyTagSuggestionList();

    // Where Ctrl+click sends a tag: the main window's JumpToTag.
    void SetJumpToTag(std::function<void(const wxString&)> jump) { mJumpToTag = std::move(jump); }

    void DbEvent_OnWriteItem(const Item& item, int writeMask) override;

    CListBox* GetSuggestionList() const { return mSuggestionList; }
    const TagSet& GetAllTags() const { return mAllTags; }
    uint32_t GetItemId() const { return mItemId; }

    // The key and mouse handlers, reachable for tests that send events.
    void OnMouseDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnIdle(wxIdleEvent& event);

private:
    void SaveTags();
    void ShowSuggestions(const std::vector<std::wstring>& candidates);
    void MoveSuggestion(int key);

    IDbBackend* mDb;
    uint32_t mItemId = 0;
    TagSet mAllTags;
    bool mReloadPending = false;
    CListBox* mSuggestionList = nullptr;
    long mCurrentTagStart = 0;
    long mCurrentTagEnd = 0;
    wxString mCurrentTag;
    std::function<void(const wxString&)> mJumpToTag;

    wxDECLARE_EVENT_TABLE();
};

} // namespace Korvel
