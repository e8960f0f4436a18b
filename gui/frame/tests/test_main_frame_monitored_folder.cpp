// The monitored folder in the main window on a real temporary database and folder, with the modules beside
// the program loaded: the Tools command switches monitoring, the timer runs only while monitoring is on and
// a database is open, and a tick (sent to the window as the timer would, never waited for) imports the
// folder's new files once, which the importer renames, and switches monitoring off when the folder fails.
#include "main_frame.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <wx/listctrl.h>
#include <wx/timer.h>

#include "command_table.h"
#include "dialog_script.h"
#include "frame_test_env.h"
#include "monitored_folder_timer.h"
#include "settings.h"
#include "utf.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;

class MonitoredFolderTest : public Testing::FrameOnDiskTest
{
protected:
    static void SetUpTestSuite()
    {
        Testing::UsePrivateFrameSettings();
        // The modules, with the importer of files, lie beside the program, which works in its own folder.
        ASSERT_EQ(chdir(KORVEL_BIN_DIR), 0);
    }

    void SetUp() override
    {
        FrameOnDiskTest::SetUp();
        mPath = mDir.WFile("watching.kvd");
        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(mPath, L"").mResult, RESULT_OK);
        mFolder = mDir.File("watched");
        ASSERT_TRUE(WriteSettingString(L"SpecialFolder", Utf8ToWide(mFolder)));
    }

    void TearDown() override
    {
        if (gDb.IsDatabaseOpened())
        {
            EXPECT_TRUE(mFrame->CloseDatabase());
        }
        FrameOnDiskTest::TearDown();
    }

    CMonitoredFolderTimer& Timer() { return *mFrame->GetMonitoredFolderTimer(); }

    // The tick as the timer delivers it to the window.
    void Tick()
    {
        wxTimerEvent event(Timer());
        mFrame->ProcessWindowEvent(event);
    }

    bool Checked()
    {
        Settle();
        wxMenuItem* item = mFrame->GetMenuBar()->FindItem(ID_MONITORED_FOLDER_TOGGLE);
        EXPECT_NE(item, nullptr);
        return item && item->IsChecked();
    }

    std::multiset<std::wstring> RootTitles()
    {
        std::vector<Item> children;
        EXPECT_EQ(gDb.PreviewChildren(0, children, IItem::NORMAL).mResult, RESULT_OK);
        std::multiset<std::wstring> titles;
        for (const Item& child : children)
            titles.insert(child.KeyText_());
        return titles;
    }

    bool Exists(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0;
    }

    void Write(const std::string& name) { std::ofstream(mFolder + "/" + name) << "from " << name; }

    std::wstring mPath;
    std::string mFolder;
};

TEST_F(MonitoredFolderTest, TheTimerRunsOnlyWhileMonitoringIsOnAndADatabaseIsOpen)
{
    // Off at the start of every run.
    EXPECT_FALSE(Timer().IsEnabled());
    EXPECT_FALSE(Checked());

    Command(ID_MONITORED_FOLDER_TOGGLE);
    EXPECT_TRUE(Timer().IsEnabled());
    EXPECT_FALSE(Timer().IsRunning());
    EXPECT_TRUE(Checked());

    ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
    EXPECT_TRUE(Timer().IsRunning());
    EXPECT_EQ(Timer().GetInterval(), 2000);
    EXPECT_FALSE(Timer().IsOneShot());

    ASSERT_TRUE(mFrame->CloseDatabase());
    EXPECT_FALSE(Timer().IsRunning());
    EXPECT_TRUE(Timer().IsEnabled());
    EXPECT_TRUE(Checked());

    ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
    EXPECT_TRUE(Timer().IsRunning());
    Command(ID_MONITORED_FOLDER_TOGGLE);
    EXPECT_FALSE(Timer().IsRunning());
    EXPECT_FALSE(Timer().IsEnabled());
    EXPECT_FALSE(Checked());

    // Off, an open does not start it.
    ASSERT_TRUE(mFrame->CloseDatabase());
    ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
    EXPECT_FALSE(Timer().IsRunning());
}

TEST_F(MonitoredFolderTest, NewFilesAreImportedOnceAndHandledOnesNever)
{
    ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
    Command(ID_MONITORED_FOLDER_TOGGLE);
    // The first tick makes the missing folder; nothing to import yet.
    Tick();
    ASSERT_TRUE(Exists(mFolder));
    EXPECT_TRUE(RootTitles().empty());
    EXPECT_TRUE(Timer().IsEnabled());

    Write("first.txt");
    Write("second.txt");
    Write("old.txt.done");
    Write("bad.txt.failed");
    Write(".hidden.txt");
    Write("readonly.txt");
    ASSERT_EQ(chmod((mFolder + "/readonly.txt").c_str(), 0444), 0);
    ASSERT_EQ(mkdir((mFolder + "/sub").c_str(), 0777), 0);
    Write("sub/inner.txt");
    Tick();

    const std::multiset<std::wstring> imported = RootTitles();
    ASSERT_EQ(imported.size(), 2u);
    for (const std::wstring& title : imported)
        EXPECT_TRUE(title.find(L"first") != std::wstring::npos || title.find(L"second") != std::wstring::npos)
            << wxString(title);
    EXPECT_TRUE(Exists(mFolder + "/first.txt.done"));
    EXPECT_TRUE(Exists(mFolder + "/second.txt.done"));
    EXPECT_FALSE(Exists(mFolder + "/first.txt"));
    for (const char* kept :
         {"old.txt.done", "bad.txt.failed", ".hidden.txt", "readonly.txt", "sub/inner.txt"})
        EXPECT_TRUE(Exists(mFolder + "/" + kept)) << kept;
    // Monitoring is on again after the import, and the next ticks bring nothing twice.
    EXPECT_TRUE(Timer().IsEnabled());
    EXPECT_TRUE(Timer().IsRunning());
    Tick();
    Tick();
    EXPECT_EQ(RootTitles(), imported);
}

// The first wxListCtrl among the window's descendants.
wxListCtrl* FindList(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (auto* list = dynamic_cast<wxListCtrl*>(child))
            return list;
        if (wxListCtrl* inner = FindList(child))
            return inner;
    }
    return nullptr;
}

// A symbolic link dropped into the folder is named in the import's report and renamed ".failed"; what it
// leads to never becomes an item, and the next rounds say nothing more of it.
TEST_F(MonitoredFolderTest, ALinkInTheFolderIsReportedAndNeverFollowed)
{
    ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
    Command(ID_MONITORED_FOLDER_TOGGLE);
    Tick();
    ASSERT_TRUE(Exists(mFolder));
    std::ofstream(mDir.File("secret.txt")) << "secret words";
    ASSERT_EQ(symlink(mDir.File("secret.txt").c_str(), (mFolder + "/link.txt").c_str()), 0);
    Write("plain.txt");
    std::vector<std::wstring> listed;
    {
        DialogScript script;
        script.Dialog<wxDialog>(
            [&listed](wxDialog& report)
            {
                if (wxListCtrl* list = FindList(&report))
                    for (long row = 0; row < list->GetItemCount(); ++row)
                        listed.push_back(list->GetItemText(row, 0).ToStdWstring());
                return wxID_OK;
            },
            "Import report");
        Tick();
    }
    EXPECT_EQ(listed, std::vector<std::wstring>{L"link.txt"});
    const std::multiset<std::wstring> imported = RootTitles();
    ASSERT_EQ(imported.size(), 1u);
    EXPECT_NE(imported.begin()->find(L"plain"), std::wstring::npos);
    struct stat info;
    ASSERT_EQ(lstat((mFolder + "/link.txt.failed").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_TRUE(Exists(mDir.File("secret.txt")));
    DialogScript quiet;
    Tick();
    EXPECT_TRUE(quiet.Shown().empty());
    EXPECT_EQ(RootTitles(), imported);
}

TEST_F(MonitoredFolderTest, TicksDoNothingWithoutADatabase)
{
    Command(ID_MONITORED_FOLDER_TOGGLE);
    Tick();
    EXPECT_FALSE(Exists(mFolder));
    EXPECT_TRUE(Timer().IsEnabled());
}

struct FolderFailureCase
{
    const char* folder;  // in the test's folder; "plain" is a file
    const char* message; // the box's text
};

class MonitoredFolderFailureTest : public MonitoredFolderTest,
                                   public ::testing::WithParamInterface<FolderFailureCase>
{
};

TEST_P(MonitoredFolderFailureTest, AFolderThatFailsSwitchesMonitoringOffWithABox)
{
    std::ofstream(mDir.File("plain")) << "not a folder";
    ASSERT_TRUE(WriteSettingString(L"SpecialFolder", Utf8ToWide(mDir.File(GetParam().folder))));
    ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
    Command(ID_MONITORED_FOLDER_TOGGLE);
    ASSERT_TRUE(Timer().IsRunning());
    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Error");
        Tick();
        ASSERT_EQ(script.Shown().size(), 1u);
        EXPECT_EQ(script.Shown()[0].message, GetParam().message);
        EXPECT_TRUE(script.Shown()[0].style & wxICON_ERROR);
    }
    EXPECT_FALSE(Timer().IsEnabled());
    EXPECT_FALSE(Timer().IsRunning());
    EXPECT_FALSE(Checked());
    EXPECT_FALSE(Exists(mDir.File("missing")));
    // Off until the user switches it on again: a later tick says nothing.
    DialogScript quiet;
    Tick();
    EXPECT_TRUE(quiet.Shown().empty());
}

INSTANTIATE_TEST_SUITE_P(Folders, MonitoredFolderFailureTest,
                         ::testing::Values(FolderFailureCase{"missing/watched",
                                                             "Special folder cannot be created."},
                                           FolderFailureCase{"plain", "Special folder cannot be opened."}));

} // namespace
} // namespace Korvel
