// A second running program for the clipboard tests: the main window on the database named by its argument
// pastes what the clipboard holds under the root, then closes the database. Exit status 0 when no box was
// shown; 3 when one was (its text goes to standard error), 2 when the database did not open.
#include <cstdio>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "command_table.h"
#include "kv_app.h"
#include "main_frame.h"
#include "main_tree.h"
#include "storix/db_backend.h"

namespace
{

// Any box means the paste went wrong: it is answered at once and remembered.
class CRefuseEveryDialog : public wxModalDialogHook
{
public:
    int Enter(wxDialog* dialog) override
    {
        mShown = true;
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            std::fprintf(stderr, "box: %s\n", static_cast<const char*>(box->GetMessage().utf8_str()));
        else
            std::fprintf(stderr, "dialog: %s\n", static_cast<const char*>(dialog->GetTitle().utf8_str()));
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
    bool mShown = false;
};

class CPasteChildApp : public wxApp
{
public:
    bool OnInit() override
    {
        if (argc < 2)
            return false;
        wxInitAllImageHandlers();
        mHook.Register();
        mPath = argv[1].ToStdWstring();
        CallAfter([this] { Paste(); });
        return true;
    }

    int OnRun() override
    {
        wxApp::OnRun();
        return mStatus;
    }

private:
    void Paste()
    {
        auto* frame = new Korvel::CKvMainFrame(L"Calvanet Max", wxDefaultPosition, wxSize(800, 600));
        if (!frame->OpenDatabase(mPath, false) || !Korvel::gDb.IsDatabaseOpened())
        {
            mStatus = 2;
        }
        else
        {
            Korvel::CMainTree* tree = frame->GetMainTree();
            tree->SelectItem(tree->GetRootItem(), wxTreeItemId(), true);
            wxCommandEvent paste(wxEVT_MENU, Korvel::ID_PASTE);
            paste.SetEventObject(frame);
            frame->ProcessWindowEvent(paste);
            frame->CloseDatabase();
            if (mHook.mShown)
                mStatus = 3;
        }
        frame->Destroy();
        ExitMainLoop();
    }

    CRefuseEveryDialog mHook;
    std::wstring mPath;
    int mStatus = 0;
};

} // namespace

wxIMPLEMENT_APP(CPasteChildApp);
