/*
 * Decides the fate of each modal dialog from a queue of expected entries. The hook hands a dialog
 * to the script in gCurrent, whose Enter either returns a result at once, so that the dialog is
 * never shown, or returns wxID_NONE and queues the entry's interaction for the dialog's own modal
 * loop. A dialog shown this way also gets a watchdog timer; on Exit the timer is dropped and the
 * return code is stored in the record that Enter made. Scripts are chained through mOuter, so
 * nested ones must end in reverse order of creation.
 */
#include "dialog_script.h"

#include <gtest/gtest.h>

#include <memory>

#include <wx/anybutton.h>
#include <wx/dialog.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include "gui_pump.h"

// The native choosers take their answer only from the native widget, for which wx offers no calls. These few
// functions of GTK 3 and GLib (which the toolkit is built on) are declared here, as their development headers
// are not part of the build.
extern "C"
{
    void gtk_dialog_response(void* dialog, int responseId);
    int gtk_file_chooser_select_filename(void* chooser, const char* filename);
    char* gtk_file_chooser_get_filename(void* chooser);
    void g_free(void* memory);
}

namespace Korvel::Testing
{

namespace
{

DialogScript* gCurrent = nullptr;

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

ShownDialog Describe(wxDialog& dialog)
{
    ShownDialog shown;
    shown.kind = dialog.GetClassInfo() ? dialog.GetClassInfo()->GetClassName() : L"wxDialog";
    shown.title = dialog.GetTitle();
    if (auto* box = dynamic_cast<wxMessageDialogBase*>(&dialog))
    {
        shown.messageBox = true;
        shown.message = box->GetMessage();
        shown.extendedMessage = box->GetExtendedMessage();
        shown.style = box->GetMessageDialogStyle();
    }
    else if (auto* file = dynamic_cast<wxFileDialogBase*>(&dialog))
        shown.message = file->GetMessage();
    else if (auto* dir = dynamic_cast<wxDirDialogBase*>(&dialog))
        shown.message = dir->GetMessage();
    return shown;
}

std::string Text(const ShownDialog& shown)
{
    // Gives, for example, wxMessageDialog "Delete item": Delete the item?
    std::string text = Utf8(shown.kind) + " \"" + Utf8(shown.title) + "\"";
    if (!shown.message.empty())
        text += ": " + Utf8(shown.message);
    return text;
}

// A dialog shown for real that overstays its limit is ended, so that the test goes on and fails.
class Watchdog : public wxTimer
{
public:
    explicit Watchdog(wxDialog& dialog) : mDialog(dialog) { StartOnce(kInteractionLimitMs); }

    void Notify() override
    {
        ADD_FAILURE() << "dialog \"" << Utf8(mDialog.GetTitle()) << "\" still open after "
                      << kInteractionLimitMs << " ms; ended with wxID_CANCEL";
        // EndModal is valid only while the dialog runs modally.
        if (mDialog.IsModal())
            mDialog.EndModal(wxID_CANCEL);
    }

private:
    wxDialog& mDialog;
};

// Held outside the script, so that a timer is dropped with its dialog whichever script is current
// by then.
std::vector<std::pair<wxDialog*, std::unique_ptr<Watchdog>>> gWatchdogs;

class TestDialogHook : public wxModalDialogHook
{
protected:
    int Enter(wxDialog* dialog) override
    {
        if (gCurrent)
            return gCurrent->Enter(*dialog);
        ADD_FAILURE() << "unexpected dialog (no DialogScript): " << Text(Describe(*dialog));
        return wxID_CANCEL;
    }

    void Exit(wxDialog* dialog) override
    {
        for (auto it = gWatchdogs.begin(); it != gWatchdogs.end(); ++it)
        {
            if (it->first == dialog)
            {
                // Destroying the timer stops it, so it cannot fire later with a reference to a
                // dialog that is gone. The erase invalidates the iterator, hence the break.
                gWatchdogs.erase(it);
                break;
            }
        }
        if (gCurrent)
            gCurrent->Exit(*dialog);
    }
};

} // namespace

DialogScript::DialogScript() : mOuter(gCurrent)
{
    gCurrent = this;
}

DialogScript::~DialogScript()
{
    // Entries before mNext were used. With three entries and mNext at 1, dialogs 2 and 3 are
    // reported.
    for (std::size_t i = mNext; i < mEntries.size(); ++i)
        ADD_FAILURE() << "expected dialog " << i + 1 << " of the script was never shown"
                      << (mEntries[i].title.empty() ? "" : " (title \"" + Utf8(mEntries[i].title) + "\")");
    gCurrent = mOuter;
}

DialogScript* DialogScript::Current()
{
    return gCurrent;
}

DialogScript& DialogScript::MessageBox(int answer, const wxString& title)
{
    return Add(Entry{[](wxDialog& d) { return dynamic_cast<wxMessageDialogBase*>(&d) != nullptr; }, title,
                     [answer](wxDialog&) { return answer; }, nullptr});
}

DialogScript& DialogScript::Add(Entry entry)
{
    mEntries.push_back(std::move(entry));
    return *this;
}

int DialogScript::Enter(wxDialog& dialog)
{
    // Some dialogs of the toolkit (the file chooser) pass the hook twice on their way to the modal loop.
    for (const auto& open : mOpen)
    {
        // The first pass already used up an entry, so a second one must neither take the next
        // entry nor add a record.
        if (open.first == &dialog)
            return wxID_NONE;
    }
    ShownDialog shown = Describe(dialog);
    // The bounds check comes first, as it guards both reads of mEntries[mNext]. An empty title in
    // the entry accepts any title.
    const bool expected = mNext < mEntries.size() && mEntries[mNext].matches(dialog) &&
                          (mEntries[mNext].title.empty() || mEntries[mNext].title == shown.title);
    if (!expected)
    {
        ADD_FAILURE() << "unexpected dialog " << mShown.size() + 1 << ": " << Text(shown)
                      << (mNext < mEntries.size() ? " (it does not match the next entry of the script)"
                                                  : " (the script has no entry left)");
        shown.answer = wxID_CANCEL;
        mShown.push_back(shown);
        // mNext stays where it is: the unmatched entry still waits for a later dialog, and the
        // destructor reports it if none comes.
        return wxID_CANCEL;
    }
    const Entry& entry = mEntries[mNext++];
    // Entries made by Interact have no answer function and go on to the part below.
    if (entry.answer)
    {
        shown.answer = entry.answer(dialog);
        mShown.push_back(shown);
        return shown.answer;
    }
    mShown.push_back(shown);
    // The index, not a pointer, is kept because mShown may reallocate when further dialogs are
    // recorded while this one is open.
    mOpen.emplace_back(&dialog, mShown.size() - 1);
    gWatchdogs.emplace_back(&dialog, std::make_unique<Watchdog>(dialog));
    Interaction interaction = entry.interaction;
    // CallAfter only queues the call, so it runs when events are processed after ShowModal has
    // gone on. The interaction is captured by value, as the entry may have moved by then.
    dialog.CallAfter([&dialog, interaction]() { interaction(dialog); });
    return wxID_NONE;
}

void DialogScript::Exit(wxDialog& dialog)
{
    for (auto it = mOpen.begin(); it != mOpen.end(); ++it)
    {
        if (it->first == &dialog)
        {
            // Until this point the record holds the default answer 0. A dialog that passes the
            // hook twice also leaves it twice; the second time finds no open entry and changes
            // nothing.
            mShown[it->second].answer = dialog.GetReturnCode();
            mOpen.erase(it);
            return;
        }
    }
}

void PressButton(wxWindow& window, int id)
{
    auto* button = dynamic_cast<wxAnyButton*>(window.FindWindow(id));
    if (!button)
    {
        ADD_FAILURE() << "no button with id " << id << " in \"" << Utf8(window.GetLabel()) << "\"";
        return;
    }
    if (!button->IsEnabled())
    {
        ADD_FAILURE() << "button \"" << Utf8(button->GetLabel()) << "\" is disabled";
        return;
    }
    // The event is handled before ProcessWindowEvent returns, and as a command event it travels up
    // to the dialog when the button itself does not handle it. The dialog may therefore have ended
    // its modal loop on return.
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

void AcceptChooser(wxDialog& chooser, const wxString& path)
{
    constexpr int kGtkResponseAccept = -3;
    if (auto* file = dynamic_cast<wxFileDialog*>(&chooser))
    {
        file->SetPath(path);
        // The native widget selects the file once it has read the folder.
        // A chooser of several files hands them out only as a list.
        const auto chosen = [&]
        {
            if (!file->HasFlag(wxFD_MULTIPLE))
                return file->GetPath() == path;
            wxArrayString paths;
            file->GetPaths(paths);
            return paths.size() == 1 && paths[0] == path;
        };
        // This wait of 5000 ms is shorter than kInteractionLimitMs, so a path that is not taken is
        // reported here before the watchdog ends the dialog.
        if (!PumpUntil(chosen, std::chrono::milliseconds(5000)))
            ADD_FAILURE() << "the file chooser did not take the path " << Utf8(path);
    }
    else if (dynamic_cast<wxDirDialog*>(&chooser))
    {
        // A folder chooser answers with the selected folder, not the one it shows.
        const std::string wanted = Utf8(path);
        gtk_file_chooser_select_filename(chooser.GetHandle(), wanted.c_str());
        const bool selected = PumpUntil(
            [&]
            {
                // GTK returns a newly allocated string that the caller must free, or null while
                // nothing is selected; g_free accepts null.
                char* chosen = gtk_file_chooser_get_filename(chooser.GetHandle());
                const bool same = chosen && wanted == chosen;
                g_free(chosen);
                return same;
            },
            std::chrono::milliseconds(5000));
        if (!selected)
        {
            ADD_FAILURE() << "the folder chooser did not take the path " << wanted;
            return;
        }
    }
    else
    {
        ADD_FAILURE() << "not a file or folder chooser: " << Utf8(chooser.GetTitle());
        return;
    }
    // Answers as the accept button would, so the dialog ends through the toolkit's own response
    // handling rather than by EndModal.
    gtk_dialog_response(chooser.GetHandle(), kGtkResponseAccept);
}

void InstallDialogHook()
{
    // Static, because the toolkit keeps a pointer to the registered hook after this function
    // returns.
    static TestDialogHook hook;
    hook.Register();
}

} // namespace Korvel::Testing
