#include "time_entry_ctrl.h"

#include <algorithm>

#include "menu_keystroke.h"
#include "time_entry_rules.h"

wxDEFINE_EVENT(MY_EVT_TIME_CHANGE, MyTimeChangeEvent);

wxIMPLEMENT_DYNAMIC_CLASS(MyTimeChangeEvent, wxNotifyEvent);
wxIMPLEMENT_DYNAMIC_CLASS(MyTextCtrl, wxTextCtrl);
wxIMPLEMENT_DYNAMIC_CLASS(MySpinButton, wxSpinButton);
wxIMPLEMENT_DYNAMIC_CLASS(MyTimeCtrl, wxControl);

namespace
{

constexpr int kTextLength = 11;

int KeyOfEvent(const wxKeyEvent& event)
{
    // The keypad's digits and arrows count as the main ones.
    const int code = event.GetKeyCode();
    if (code >= WXK_NUMPAD0 && code <= WXK_NUMPAD9)
        return '0' + (code - WXK_NUMPAD0);
    switch (code)
    {
    case WXK_NUMPAD_LEFT:
        return WXK_LEFT;
    case WXK_NUMPAD_RIGHT:
        return WXK_RIGHT;
    case WXK_NUMPAD_UP:
        return WXK_UP;
    case WXK_NUMPAD_DOWN:
        return WXK_DOWN;
    case WXK_NUMPAD_TAB:
        return WXK_TAB;
    default:
        return code;
    }
}

} // namespace

MyTimeChangeEvent::MyTimeChangeEvent(int winId, const wxString& text)
    : wxNotifyEvent(MY_EVT_TIME_CHANGE, winId), mText(text)
{
}

int MyTextCtrl::Caret() const
{
    long from = 0;
    long to = 0;
    GetSelection(&from, &to);
    return static_cast<int>(from);
}

MyTextCtrl::MyTextCtrl(MyTimeCtrl* owner, const wxString& text)
    // Tab reaches the key handler, which moves between the fields.
    : wxTextCtrl(owner->GetParent(), wxID_ANY, text, wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_TAB),
      mOwner(owner)
{
    SetMaxLength(kTextLength);
}

void MyTextCtrl::Apply(const CTimeEntryRules& rules, bool changed)
{
    if (changed)
    {
        // Written whole: the field keeps its two characters, so the text keeps its form.
        ChangeValue(rules.Text());
        SendChange();
    }
    SetSelection(rules.SelectionStart(), rules.SelectionEnd());
}

void MyTextCtrl::SendChange()
{
    MyTimeChangeEvent event(mOwner->GetId(), GetValue());
    event.SetEventObject(mOwner);
    GetEventHandler()->ProcessEvent(event);
}

void MyTextCtrl::OnKeyDown(wxKeyEvent& event)
{
    // Keys are taken as they go down: by the time a character event arrives, the native field has already
    // deleted the selected field to make room for the typed character.
    CTimeEntryRules rules(GetValue(), Caret());
    // A keystroke with Ctrl or Alt types nothing here: it is the window's command (Ctrl+S saves). One that
    // no command has is dropped, as the native field's own (paste, cut, deleting a word) would break the
    // text's form.
    if ((event.RawControlDown() || event.AltDown()) && KeyOfEvent(event) != WXK_TAB)
    {
        if (!Korvel::RunMenuCommandOfKey(this, event))
            Apply(rules, rules.Key(0, false).changed);
        return;
    }
    const CTimeEntryRules::Outcome out = rules.Key(KeyOfEvent(event), event.ShiftDown());
    if (out.skipped)
    {
        // Tab at either end leaves the control through the toolkit's own handling; the field was
        // applied first, unchanged, as for every Tab.
        if (out.changed)
            SendChange();
        event.Skip();
        return;
    }
    Apply(rules, out.changed);
}

void MyTextCtrl::OnChar(wxKeyEvent& event)
{
    // Only a Tab that left the control above arrives here, to move the focus on; nothing is ever typed.
    if (event.GetKeyCode() == WXK_TAB)
        event.Skip();
}

void MyTextCtrl::Spin(int p, bool up)
{
    CTimeEntryRules rules(GetValue(), p);
    Apply(rules, rules.Spin(up).changed);
}

MySpinButton::MySpinButton(MyTimeCtrl* owner)
    : wxSpinButton(owner->GetParent(), wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   wxSP_VERTICAL | wxSP_ARROW_KEYS, "wxSpinButton"),
      mOwner(owner)
{
    // The button's own value means nothing: every step is vetoed, so it stays mid-range and both arrows
    // always step.
    SetRange(-1000, 1000);
    SetValue(0);
}

void MySpinButton::Step(bool up)
{
    MyTextCtrl* text = mOwner->GetTextPart();
    // Read before the focus moves: the toolkit selects the whole text of a field that takes the focus.
    const int p = text->Caret();
    text->SetFocus();
    text->Spin(p, up);
}

void MySpinButton::OnSpinUp(wxSpinEvent& event)
{
    Step(true);
    event.Veto();
}

void MySpinButton::OnSpinDown(wxSpinEvent& event)
{
    Step(false);
    event.Veto();
}

MyTimeCtrl::MyTimeCtrl(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos,
                       const wxSize& size)
    : wxControl(parent, id, pos, size, 0)
{
    mText = new MyTextCtrl(this, text);
    mSpin = new MySpinButton(this);
    // Through SetSize, so that the control's own size is recorded as well; it places the parts.
    const wxSize best = DoGetBestSize();
    SetSize(pos.x, pos.y, best.GetWidth(), mText->GetBestSize().GetHeight());
    DoMoveWindow(pos.x, pos.y, best.GetWidth(), mText->GetBestSize().GetHeight());
    // Only the empty window under the parts is disabled, so that it never takes clicks or the focus.
    wxControl::Enable(false);
    wxControl::Show(true);
    mText->Show(true);
    mSpin->Show(true);
}

MyTimeCtrl::~MyTimeCtrl()
{
    delete mText;
    delete mSpin;
}

int MyTimeCtrl::GetHour() const
{
    return CTimeEntryRules::GetHour(mText->GetValue());
}

int MyTimeCtrl::GetMinute() const
{
    return CTimeEntryRules::GetMinute(mText->GetValue());
}

void MyTimeCtrl::SetTime(int hour, int minute)
{
    mText->ChangeValue(FormatTime(hour, minute));
}

bool MyTimeCtrl::Show(bool show)
{
    wxControl::Show(show);
    if (mText)
        mText->Show(show);
    if (mSpin)
        mSpin->Show(show);
    return true;
}

bool MyTimeCtrl::Enable(bool enable)
{
    wxControl::Enable(enable);
    if (mText)
        mText->Enable(enable);
    if (mSpin)
        mSpin->Enable(enable);
    return true;
}

wxSize MyTimeCtrl::DoGetBestSize() const
{
    if (!mText || !mSpin)
        return wxControl::DoGetBestSize();
    const wxSize text = mText->GetBestSize();
    const int spin = mSpin->GetBestSize().GetWidth();
    // The text part's best width leaves no room for the eleven characters on every platform: it gets
    // at least their width and a margin.
    const int needed = mText->GetTextExtent("00:00:00 AM").GetWidth() + 24;
    return wxSize(std::max(text.GetWidth() - spin + 12, needed) + spin + 2, text.GetHeight());
}

void MyTimeCtrl::DoMoveWindow(int x, int y, int width, int height)
{
    wxControl::DoMoveWindow(x, y, width, height);
    if (!mText || !mSpin)
        return;
    const int spin = mSpin->GetBestSize().GetWidth();
    mText->SetSize(x, y, width - spin - 2, height);
    mSpin->SetSize(x + width - spin, y, spin, height);
}

wxString FormatTime(int hour, int minute)
{
    return CTimeEntryRules::FormatTime(hour, minute);
}

wxString FormatTime(const wxDateTime& time)
{
    return CTimeEntryRules::FormatTime(time.GetHour(), time.GetMinute());
}

// The tables sit last: the formatter indents whatever follows them.
// clang-format off
wxBEGIN_EVENT_TABLE(MyTextCtrl, wxTextCtrl)
    EVT_KEY_DOWN(MyTextCtrl::OnKeyDown)
    EVT_CHAR(MyTextCtrl::OnChar)
wxEND_EVENT_TABLE()

wxBEGIN_EVENT_TABLE(MySpinButton, wxSpinButton)
    EVT_SPIN_UP(wxID_ANY, MySpinButton::OnSpinUp)
    EVT_SPIN_DOWN(wxID_ANY, MySpinButton::OnSpinDown)
wxEND_EVENT_TABLE()
    // clang-format on
