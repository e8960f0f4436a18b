// Answering modal dialogs and message boxes by script. Every ShowModal in the test program (message boxes,
// the program's own dialogs, file and folder choosers) goes through the toolkit's modal-dialog hook, which
// the GUI test main installs. A test lists the dialogs it expects, in order, with the answer to each; the
// hook checks each dialog against the next entry and records what it showed. A dialog that no entry expects,
// or that does not match the next entry, fails the test and is answered with wxID_CANCEL, so no test ever
// hangs on a modal loop.
//
//     DialogScript script;
//     script.MessageBox(wxID_YES, "Delete item");
//     frame.OnMenu_Delete(event);
//     EXPECT_EQ(script.Shown().at(0).message, "Delete the item?");
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <wx/string.h>

class wxDialog;
class wxWindow;

namespace Korvel::Testing
{

// One dialog as it was shown.
struct ShownDialog
{
    wxString kind;           // the dialog's class name as the toolkit knows it ("wxMessageDialog" ...)
    bool messageBox = false; // a message box (wxMessageBox, wxMessageDialog and their kin)
    wxString title;
    wxString message;         // message boxes and file and folder choosers; empty for other dialogs
    wxString extendedMessage; // message boxes only
    long style = 0;           // message boxes: wxOK, wxYES_NO, wxICON_ERROR ...
    int answer = 0;           // what ShowModal returned
};

class DialogScript
{
public:
    // Decides the modal result of a dialog that is not shown: it may read and fill in the dialog's controls.
    using Answer = std::function<int(wxDialog& dialog)>;
    // Runs inside the modal loop of a dialog that is shown for real; it must end the dialog, for example by
    // PressButton, which lets the dialog's own handlers (validation, OK) run.
    using Interaction = std::function<void(wxDialog& dialog)>;

    // Becomes the script that the hook follows; one at a time.
    DialogScript();
    // Fails the test for every entry that no dialog used.
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    // The next dialog is a message box (with that title, when one is given) and returns the answer
    // (wxID_OK, wxID_YES, wxID_NO, wxID_CANCEL; wxMessageBox turns them into wxOK, wxYES ...).
    DialogScript& MessageBox(int answer, const wxString& title = wxString());

    // The next dialog is of class T (or derived from it), with that title when one is given; it is not shown,
    // and ShowModal returns what the answer returns.
    template <class T> DialogScript& Dialog(std::function<int(T&)> answer, const wxString& title = wxString())
    {
        return Add(Entry{Matcher<T>(), title, [answer](wxDialog& d) { return answer(static_cast<T&>(d)); },
                         nullptr});
    }
    // The same, answering with a fixed result.
    template <class T> DialogScript& Dialog(int answer, const wxString& title = wxString())
    {
        return Add(Entry{Matcher<T>(), title, [answer](wxDialog&) { return answer; }, nullptr});
    }

    // The next dialog is of class T and is shown for real; the interaction runs once its modal loop runs.
    // A dialog still open after the limit is ended with wxID_CANCEL and fails the test.
    template <class T>
    DialogScript& Interact(std::function<void(T&)> interaction, const wxString& title = wxString())
    {
        return Add(Entry{Matcher<T>(), title, nullptr,
                         [interaction](wxDialog& d) { interaction(static_cast<T&>(d)); }});
    }

    // The dialogs shown while this script was followed, in order, expected or not.
    const std::vector<ShownDialog>& Shown() const { return mShown; }
    // True when every entry has been used.
    bool Done() const { return mNext == mEntries.size(); }

    // The script the hook follows now; null when none.
    static DialogScript* Current();

    // Used by the hook.
    int Enter(wxDialog& dialog);
    void Exit(wxDialog& dialog);

private:
    struct Entry
    {
        std::function<bool(wxDialog&)> matches;
        wxString title;
        Answer answer;
        Interaction interaction;
    };

    template <class T> static std::function<bool(wxDialog&)> Matcher()
    {
        return [](wxDialog& d) { return dynamic_cast<T*>(&d) != nullptr; };
    }

    DialogScript& Add(Entry entry);

    std::vector<Entry> mEntries;
    std::size_t mNext = 0;
    std::vector<ShownDialog> mShown;
    // Dialogs shown for real that have not ended yet, with the index of their record in mShown.
    std::vector<std::pair<wxDialog*, std::size_t>> mOpen;
    DialogScript* mOuter;
};

// Sends a button click from the dialog's button with that id, as a click by the user would: the dialog's
// handlers run (and may veto). Fails the test when the window has no such button.
void PressButton(wxWindow& window, int id);

// Inside an interaction with a file or folder chooser (wxFileDialog, wxDirDialog) shown for real: chooses the
// path and accepts, as a user who picked it and pressed the chooser's accept button; the chooser's own checks
// run (a file that must exist, an overwrite prompt). The toolkit's choosers are native and take their
// choice from the native widget only, so a chooser answered without being shown cannot give a path.
//
//     script.Interact<wxFileDialog>([&](wxFileDialog& d) { AcceptChooser(d, path); });
void AcceptChooser(wxDialog& chooser, const wxString& path);

// How long a dialog shown for real may stay open.
inline constexpr int kInteractionLimitMs = 10000;

// Installs the hook; the GUI test main does this once.
void InstallDialogHook();

} // namespace Korvel::Testing
