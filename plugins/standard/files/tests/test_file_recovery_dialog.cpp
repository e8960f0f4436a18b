// The offer of copies left open by a run that was killed: a child process marks a copy as an open
// file item does and is killed; the next time the host loads korvel.kvp, the module's "Recover files"
// dialog offers that copy (answered here by script) and saves it into the chosen folder. While the run
// that holds a copy lives, loading the module offers nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include <wx/checklst.h>
#include <wx/dirdlg.h>

#include "dialog_script.h"
#include "file_recovery.h"
#include "file_recovery_env.h"
#include "plugin_folder.h"
#include "plugin_manager.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

wxCheckListBox* FileList(wxWindow& dialog)
{
    for (wxWindow* child : dialog.GetChildren())
    {
        if (auto* list = dynamic_cast<wxCheckListBox*>(child))
            return list;
    }
    return nullptr;
}

class RecoveryOfferTest : public PluginFolderTest
{
protected:
    void SetUp() override
    {
        PluginFolderTest::SetUp();
        std::filesystem::copy_file(KV_STANDARD_MODULE, mDir.File("plugins") + "/korvel.kvp");
        const std::wstring folder = OpenedCopiesFolder();
        ASSERT_FALSE(folder.empty());
        mCopy = WideToUtf8(folder) + "/0.minutes of the meeting.txt";
        std::ofstream(mCopy) << "edited in the run that was killed";
        mSaved = mEnv.mDir.File("saved");
        ASSERT_EQ(mkdir(mSaved.c_str(), 0700), 0);
    }

    // The host's start: the module loads, and with it the offer.
    void LoadModule()
    {
        CPluginManager::DeleteInstance();
        ASSERT_EQ(CPluginManager::Instance()->GetModules().size(), 1u);
    }

    // A run that opened the copy and was killed.
    void KilledRun()
    {
        MarkingChild child(Utf8ToWide(mCopy));
        ASSERT_TRUE(child.Marked());
        {
            // Still running: its copy is not offered, and its mark stays.
            DialogScript script;
            LoadModule();
        }
        EXPECT_TRUE(std::ifstream(mCopy + ".lock").good());
        child.Kill();
    }

    RecoveryEnv mEnv;
    std::string mCopy;
    std::string mSaved;
};

} // namespace

TEST_F(RecoveryOfferTest, ACopyLeftByAKilledRunIsOfferedAtTheNextLoadAndSavedWhereTheUserSays)
{
    KilledRun();
    DialogScript script;
    script
        .Interact<wxDialog>(
            [](wxDialog& dialog)
            {
                wxCheckListBox* list = FileList(dialog);
                ASSERT_NE(list, nullptr);
                ASSERT_EQ(list->GetCount(), 1u);
                EXPECT_EQ(list->GetString(0), wxString::FromUTF8("0.minutes of the meeting.txt"));
                EXPECT_TRUE(list->IsChecked(0));
                PressButton(dialog, wxID_OK);
            },
            "Recover files")
        .Interact<wxDirDialog>([&](wxDirDialog& d) { AcceptChooser(d, wxString::FromUTF8(mSaved)); })
        .MessageBox(wxID_OK, "Recover files");
    LoadModule();
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(script.Shown().back().message, "File recovery was successful.");
    EXPECT_EQ(ReadBytes(mSaved + "/0.minutes of the meeting.txt"), "edited in the run that was killed");
    // The mark went when it was found; the copy itself stays where the killed run left it.
    EXPECT_FALSE(mEnv.Store().HasGroup(kRecoveryGroup));
    EXPECT_FALSE(std::ifstream(mCopy + ".lock").good());
    EXPECT_TRUE(std::ifstream(mCopy).good());

    // Offered once: the next start asks nothing.
    DialogScript again;
    LoadModule();
    EXPECT_TRUE(again.Shown().empty());
}

TEST_F(RecoveryOfferTest, AFileOfTheSameNameInTheFolderIsNeverOverwritten)
{
    KilledRun();
    const std::string existing = mSaved + "/0.minutes of the meeting.txt";
    std::ofstream(existing) << "the user's own file";
    DialogScript script;
    script
        .Interact<wxDialog>(
            [](wxDialog& dialog)
            {
                PressButton(dialog, wxID_OK);
                // The failure keeps the dialog open for another folder; the user gives up.
                EXPECT_TRUE(dialog.IsModal());
                PressButton(dialog, wxID_CANCEL);
            },
            "Recover files")
        .Interact<wxDirDialog>([&](wxDirDialog& d) { AcceptChooser(d, wxString::FromUTF8(mSaved)); })
        .MessageBox(wxID_OK, "Recover files");
    LoadModule();
    ASSERT_TRUE(script.Done());
    const wxString message = script.Shown().back().message;
    EXPECT_TRUE(message.Contains(wxString::FromUTF8(mCopy))) << message;
    EXPECT_TRUE(message.Contains(wxString::FromUTF8(existing))) << message;
    EXPECT_EQ(ReadBytes(existing), "the user's own file");
}

TEST_F(RecoveryOfferTest, NothingTickedClosesTheOfferAndCopiesNothing)
{
    KilledRun();
    DialogScript script;
    script.Interact<wxDialog>(
        [](wxDialog& dialog)
        {
            FileList(dialog)->Check(0, false);
            PressButton(dialog, wxID_OK);
        },
        "Recover files");
    LoadModule();
    ASSERT_TRUE(script.Done());
    EXPECT_TRUE(std::filesystem::is_empty(mSaved));
    EXPECT_FALSE(mEnv.Store().HasGroup(kRecoveryGroup));
}
