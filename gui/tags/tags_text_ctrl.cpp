// The tag entry with its completion and suggestion list.
#include "tags_text_ctrl.h"

#include <wx/app.h>
#include <wx/settings.h>

#include "error_boxes.h"
#include "logger.h"
#include "storix/records.h"

namespace Korvel
{

namespace
{

bool IsEnter(int key)
{
    return key == WXK_RETURN || key == WXK_NUMPAD_ENTER;
}

bool IsArrow(int key)
{
    return key == WXK_LEFT || key == WXK_UP || key == WXK_RIGHT || key == WXK_DOWN;
}

// Keys whose release never starts a completion: they edit backwards, move or only modify.
bool EndsNoCompletion(int key)
{
    // After Backspace has removed a completed "rk" from "work", completing again on its release
    // would put it straight back. Escape is here so that its release does not reopen the list it
    // has just closed.
    return key == WXK_BACK || key == WXK_ESCAPE || key == WXK_DELETE || key == WXK_SHIFT ||
           key == WXK_CONTROL || IsArrow(key);
}

wxColour MeanColour(const wxColour& a, const wxColour& b)
{
    // The channels are added as int, so the sum cannot overflow a byte: 255 and 240 give 495 / 2 =
    // 247.
    return wxColour(static_cast<unsigned char>((a.Red() + b.Red()) / 2),
                    static_cast<unsigned char>((a.Green() + b.Green()) / 2),
                    static_cast<unsigned char>((a.Blue() + b.Blue()) / 2));
}

} // namespace

// ---- the suggestion list ----

wxBEGIN_EVENT_TABLE(CListBox, wxListBox)
    EVT_LEFT_UP(CListBox::OnClick)
    EVT_RIGHT_UP(CListBox::OnClick)
wxEND_EVENT_TABLE()

CListBox::CListBox(wxWindow* parent, CTagsTextCtrl* owner, const wxPoint& pos, const wxSize& size,
                   const wxValidator& validator, const wxString& name)
    : wxListBox(parent, ID_SUGGESTION_LIST, pos, size, 0, nullptr, wxLB_SINGLE | wxBORDER_SIMPLE, validator,
                name),
      mOwner(owner)
{
}

void CListBox::OnClick(wxMouseEvent& event)
{
    // The owner destroys this list: nothing of it may be touched afterwards.
    mOwner->OnListBoxClick();
}

// ---- the entry ----

wxBEGIN_EVENT_TABLE(CTagsTextCtrl, wxTextCtrl)
    EVT_LEFT_DOWN(CTagsTextCtrl::OnMouseDown)
    EVT_IDLE(CTagsTextCtrl::OnIdle)
    EVT_KEY_DOWN(CTagsTextCtrl::OnKeyDown)
    EVT_KEY_UP(CTagsTextCtrl::OnKeyUp)
    EVT_KILL_FOCUS(CTagsTextCtrl::OnKillFocus)
wxEND_EVENT_TABLE()

CTagsTextCtrl::CTagsTextCtrl(wxWindow* parent, IDbBackend* db, const wxString& value, const wxPoint& pos,
                             const wxSize& size)
    : wxTextCtrl(parent, ID_TAGS_TEXT, value, pos, size, wxTE_PROCESS_ENTER, wxDefaultValidator,
                 wxTextCtrlNameStr),
      mDb(db)
{
    KV_ENTRY("Korvel::CTagsTextCtrl::CTagsTextCtrl");
    LoadAllTags();
    mDb->AddSubscriber(this);
}

CTagsTextCtrl::~CTagsTextCtrl()
{
    // The suggestion list is a child of the top window, not of this entry, and keeps a pointer to
    // it, so it has to be destroyed explicitly here.
    mDb->RemoveSubscriber(this);
    DestroyTagSuggestionList();
}

// The id is the item that SaveTags writes to, so text and id must be set together whenever another
// item is shown.
void CTagsTextCtrl::SetTags(const wxString& tags, uint32_t itemId)
{
    KV_ENTRY("Korvel::CTagsTextCtrl::SetTags");
    SetValue(tags);
    mItemId = itemId;
}

void CTagsTextCtrl::SetValue(const wxString& value)
{
    wxTextCtrl::SetValue(value);
}

void CTagsTextCtrl::LoadAllTags()
{
    KV_ENTRY("Korvel::CTagsTextCtrl::LoadAllTags");
    mAllTags.clear();
    // Completion works with whatever a failed read left.
    mDb->GetAllTags(mAllTags);
    // Cleared even after a failed read, so that OnIdle does not repeat the read at each idle
    // event; the next write of tags sets it again.
    mReloadPending = false;
}

// Stores the range and text of the tag under the caret for the completion methods. On false the
// members keep their former values, so callers must check the result before using them.
bool CTagsTextCtrl::GetCurrentTag()
{
    const std::optional<CurrentTag> current = FindCurrentTag(GetValue().ToStdWstring(), GetInsertionPoint());
    if (!current)
        return false;
    mCurrentTagStart = current->mStart;
    mCurrentTagEnd = current->mEnd;
    mCurrentTag = current->mTag;
    KV_LOG(LOG_DETAIL) << L"Curr tag: " << current->mTag;
    return true;
}

// Completion works on key release because the typed character is in the text by then, which it is
// not yet in OnKeyDown.
void CTagsTextCtrl::OnKeyUp(wxKeyEvent& event)
{
    event.Skip();
    long from = 0;
    long to = 0;
    wxTextCtrl::GetSelection(&from, &to);
    // A selection is usually the inserted rest of an earlier completion; completing again would
    // disturb it. Typing on replaces that selection, and the release of that key searches with the
    // longer prefix.
    if (!GetCurrentTag() || from != to)
        return;
    if (EndsNoCompletion(event.GetKeyCode()))
        return;
    const std::vector<std::wstring> candidates = CompletionCandidates(mAllTags, mCurrentTag.ToStdWstring());
    if (candidates.size() == 1)
    {
        DestroyTagSuggestionList();
        const CurrentTag current{mCurrentTagStart, mCurrentTagEnd, mCurrentTag.ToStdWstring()};
        const InlineCompletion c = CompleteInline(GetValue().ToStdWstring(), current, candidates.front());
        SetValue(c.mText);
        // Has to follow SetValue, which resets the caret. The added characters are selected so
        // that the next typed one overwrites them; when the tag was already complete the range is
        // empty and only places the caret.
        SetSelection(c.mSelectFrom, c.mSelectTo);
    }
    else if (candidates.empty())
        DestroyTagSuggestionList();
    else
        ShowSuggestions(candidates);
}

void CTagsTextCtrl::ShowSuggestions(const std::vector<std::wstring>& candidates)
{
    if (!mSuggestionList)
    {
        // The list is placed in the top window so that it can extend beyond the entry's own
        // parent, hence the conversion from screen coordinates.
        wxWindow* top = wxTheApp->GetTopWindow();
        if (!top)
            top = wxGetTopLevelParent(this);
        // The list is 90 pixels high and starts 92 above the entry, so it ends 2 pixels over it;
        // it begins 2 pixels to the left and is 4 wider than the client area.
        const wxPoint at = top->ScreenToClient(GetScreenPosition()) + wxPoint(-2, -92);
        mSuggestionList = new CListBox(top, this, at, wxSize(GetClientSize().x + 4, 90));
    }
    else
        mSuggestionList->Clear();
    for (const std::wstring& candidate : candidates)
        mSuggestionList->Append(candidate);
    mSuggestionList->SetBackgroundColour(MeanColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW),
                                                    wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    mSuggestionList->Raise();
}

void CTagsTextCtrl::MoveSuggestion(int key)
{
    // The list's own keys: Up and Down move its selection, Left and Right do nothing in it.
    const int count = static_cast<int>(mSuggestionList->GetCount());
    if (count == 0 || (key != WXK_UP && key != WXK_DOWN))
        return;
    const int selected = mSuggestionList->GetSelection();
    int next = 0;
    // The selection stops at both ends instead of wrapping round. With nothing selected, Up and
    // Down both choose entry 0.
    if (selected != wxNOT_FOUND)
        next = key == WXK_UP ? std::max(0, selected - 1) : std::min(count - 1, selected + 1);
    mSuggestionList->SetSelection(next);
}

void CTagsTextCtrl::OnKeyDown(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (mSuggestionList)
    {
        // Refreshes the stored range before Enter uses it, since the caret may have moved since
        // the last key release. With no tag at the caret the key goes to the text as usual.
        if (!GetCurrentTag())
        {
            event.Skip();
            return;
        }
        KV_LOG(LOG_DETAIL) << "k=" << key;
        // The keyboard focus stays in the entry, so the arrows are handed to the list here. They
        // are not skipped, which keeps the caret in place while the user chooses.
        if (IsArrow(key))
            MoveSuggestion(key);
        else if (IsEnter(key))
        {
            // The selected string must be read before the list is destroyed. With no entry
            // selected, Enter merely closes the list.
            CompleteTagFromSuggestionList();
            DestroyTagSuggestionList();
        }
        else if (key == WXK_ESCAPE)
            DestroyTagSuggestionList();
        else
            event.Skip();
        // Enter therefore does not save while the list is open; a further Enter is needed to write
        // the tags.
        return;
    }
    if (IsEnter(key))
    {
        SaveTags();
        return;
    }
    event.Skip();
}

// Writes the text exactly as it stands in the entry, and the mask limits the write to the tags, so
// the other, unset fields of the item do not matter.
void CTagsTextCtrl::SaveTags()
{
    KV_USRENTRY("Korvel::CTagsTextCtrl::OnKeyDown");
    Item item;
    item.ItemId_() = mItemId;
    item.Tags_() = GetValue().ToStdWstring();
    uint32_t revision = 0;
    const Result r = mDb->WriteItem(item, ItemWrite::kTags, true, revision);
    if (IsError(r))
        ShowError2(this, r);
}

void CTagsTextCtrl::CompleteTagFromSuggestionList()
{
    KV_ENTRY("Korvel::CTagsTextCtrl::CompleteTagFromSuggestionList");
    // Relies on the range stored by the last successful GetCurrentTag, so the text must not have
    // changed since then.
    if (!mSuggestionList || mSuggestionList->GetSelection() == wxNOT_FOUND)
        return;
    const CurrentTag current{mCurrentTagStart, mCurrentTagEnd, mCurrentTag.ToStdWstring()};
    const ChosenCompletion c = ReplaceCurrentTag(GetValue().ToStdWstring(), current,
                                                 mSuggestionList->GetStringSelection().ToStdWstring());
    SetValue(c.mText);
    SetInsertionPoint(c.mCaret);
}

void CTagsTextCtrl::OnListBoxClick()
{
    KV_USRENTRY("Korvel::CTagsTextCtrl::OnListBoxClick");
    CompleteTagFromSuggestionList();
    // Comes after the completion, which reads the list's selection, and before SetFocus, which
    // returns the keyboard to the entry.
    DestroyTagSuggestionList();
    SetFocus();
}

void CTagsTextCtrl::DestroyTagSuggestionList()
{
    if (!mSuggestionList)
        return;
    // Its own click handler may be what destroys it: the window goes at the next idle time.
    mSuggestionList->Hide();
    wxTheApp->ScheduleForDestruction(mSuggestionList);
    // Cleared at once, although the window lives a little longer, so that a following
    // ShowSuggestions creates a new list and a second call here does nothing.
    mSuggestionList = nullptr;
}

void CTagsTextCtrl::OnKillFocus(wxFocusEvent& event)
{
    wxWindow* to = event.GetWindow();
    // Focus moving to the list itself must keep it, or a click on a suggestion would remove the
    // list before the button is released. A null window, as when the focus leaves the application,
    // closes it.
    if (!to || (to != mSuggestionList && to != this))
        DestroyTagSuggestionList();
    event.Skip();
}

void CTagsTextCtrl::OnMouseDown(wxMouseEvent& event)
{
    // Skipped first, so that the native control still places the caret whichever way this handler
    // ends.
    event.Skip();
    const wxString text = GetValue();
    const wxPoint at = event.GetPosition();
    if (text.empty() || !event.ControlDown() || at == wxDefaultPosition)
        return;
    long hit = -1;
    // Only a hit on a character counts; a click beside or beyond the text makes no jump.
    if (HitTest(at, &hit) != wxTE_HT_ON_TEXT)
        return;
    const std::wstring tag = TagAtCharacter(text.ToStdWstring(), hit);
    if (!tag.empty() && mJumpToTag)
        mJumpToTag(tag);
}

void CTagsTextCtrl::OnIdle(wxIdleEvent& event)
{
    if (mReloadPending)
        LoadAllTags();
    event.Skip();
}

void CTagsTextCtrl::DbEvent_OnWriteItem(const Item& item, int writeMask)
{
    // Only marks the need, so that no read happens inside the write being reported; several writes
    // before the next idle time share one reload.
    if (writeMask & ItemWrite::kTags)
        mReloadPending = true;
}

} // namespace Korvel
