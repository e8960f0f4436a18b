// The time-entry control: a one-line text that always reads "hh:mm:ss AM" and a spin button to its
// right. The user never types free text; the keys and the spin button follow CTimeEntryRules, and every
// edit sends a MyTimeChangeEvent to the parent window. Both parts are siblings laid over the control's
// own (disabled, empty) window, so they stay children of the control's parent.
#pragma once

#include <wx/control.h>
#include <wx/datetime.h>
#include <wx/event.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

class MyTimeCtrl;

class MyTimeChangeEvent : public wxNotifyEvent
{
public:
    MyTimeChangeEvent() : wxNotifyEvent(wxEVT_NULL, 0) {}
    MyTimeChangeEvent(int winId, const wxString& text);

    const wxString& GetText() const { return mText; }
    wxEvent* Clone() const override { return new MyTimeChangeEvent(*this); }

private:
    wxString mText;
    wxDECLARE_DYNAMIC_CLASS_NO_ASSIGN(MyTimeChangeEvent);
};

wxDECLARE_EVENT(MY_EVT_TIME_CHANGE, MyTimeChangeEvent);

class MyTextCtrl : public wxTextCtrl
{
public:
    MyTextCtrl() = default;
    MyTextCtrl(MyTimeCtrl* owner, const wxString& text);

    // The spin button's step of the field at the caret position p.
    void Spin(int p, bool up);
    int Caret() const;

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    // Shows the rules' text and selection; sends the change event when the field was applied.
    void Apply(const class CTimeEntryRules& rules, bool changed);
    void SendChange();

    // The field, its limits and the caret live in the rules, made afresh from the text for each key.
    MyTimeCtrl* mOwner = nullptr;

    wxDECLARE_DYNAMIC_CLASS(MyTextCtrl);
    wxDECLARE_EVENT_TABLE();
};

class MySpinButton : public wxSpinButton
{
public:
    MySpinButton() = default;
    explicit MySpinButton(MyTimeCtrl* owner);

private:
    void OnSpinUp(wxSpinEvent& event);
    void OnSpinDown(wxSpinEvent& event);
    void Step(bool up);

    MyTimeCtrl* mOwner = nullptr;

    wxDECLARE_DYNAMIC_CLASS(MySpinButton);
    wxDECLARE_EVENT_TABLE();
};

class MyTimeCtrl : public wxControl
{
public:
    MyTimeCtrl() = default;
    MyTimeCtrl(wxWindow* parent, wxWindowID id, const wxString& text, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize);
    ~MyTimeCtrl() override;

    // The hour 0-23 and the minute 0-59 of the text; the seconds are ignored.
    int GetHour() const;
    int GetMinute() const;
    // Replaces the text (hour 0-24); sends no change event.
    void SetTime(int hour, int minute);

    bool Show(bool show = true) override;
    bool Enable(bool enable = true) override;

    MyTextCtrl* GetTextPart() const { return mText; }
    MySpinButton* GetSpinPart() const { return mSpin; }

protected:
    wxSize DoGetBestSize() const override;
    void DoMoveWindow(int x, int y, int width, int height) override;

private:
    MyTextCtrl* mText = nullptr;
    MySpinButton* mSpin = nullptr;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(MyTimeCtrl);
};

// The control's text of a time of day (hour 0-24); the wxDateTime form uses its local hour and minute.
wxString FormatTime(int hour, int minute);
wxString FormatTime(const wxDateTime& time);
