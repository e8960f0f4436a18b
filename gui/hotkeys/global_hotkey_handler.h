// What the three global hot keys do: record the action, find the running copies that have a database
// open and choose one (the user chooses in the capture-target list when there are several), then send that
// copy the capture message or have it come to the front. The copy that receives a hot key need not be the
// one that does the work; it may be itself.
//
// Actions: 0 none yet, 1 capture into a new item, 2 capture into the current item, 3 bring up. The last
// action stays between hot keys; a target list, once open, acts with the action current when the user
// chooses.
#pragma once

class wxWindow;

namespace Korvel
{

class CCaptureTargetsDlg;

class CGlobalHotkeyHandler
{
public:
    explicit CGlobalHotkeyHandler(wxWindow* mainWindow) : mMainWindow(mainWindow) {}
    // Deletes an open target list.
    ~CGlobalHotkeyHandler();
    CGlobalHotkeyHandler(const CGlobalHotkeyHandler&) = delete;
    CGlobalHotkeyHandler& operator=(const CGlobalHotkeyHandler&) = delete;

    void OnPasteNew();
    void OnPasteCurrent();
    void OnBringUp();
    // Acts on the list of open databases: none, a balloon; one, that copy; several, the target list.
    void ChooseProgramInstance();
    // Sends the copy with the id the current action: a failed capture message is told by a balloon.
    void ActUponInstance(unsigned long instanceId);

    int GetAction() const { return mAction; }
    CCaptureTargetsDlg* GetTargetsDlg() const { return mTargetsDlg; }

private:
    wxWindow* mMainWindow;
    int mAction = 0;
    // The window that had the focus: X11 selections are not a window's, so it stays 0 and only travels.
    unsigned long mFocusWindow = 0;
    CCaptureTargetsDlg* mTargetsDlg = nullptr;
};

} // namespace Korvel
