// The File commands of the main window on real files under the harness, every dialog answered by script:
// open through the chooser (and cancelled), the title, the recent submenu and the open-databases list, a
// recent entry that fails (and one whose password prompt is cancelled, which is no failure), a new database,
// compacting, and password protection through the menu, whose reopen takes the password just given.
#include "main_frame.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "command_table.h"
#include "database_rules.h"
#include "dialog_script.h"
#include "frame_test_env.h"
#include "gui_pump.h"
#include "kv_app.h"
#include "password_dialogs.h"
#include "plugin_manager.h"
#include "settings.h"
#include "settings_helper.h"
#include "start_folder.h"
#include "temp_dir.h"

namespace Korvel
{
namespace
{

using Testing::AcceptChooser;
using Testing::DialogScript;
using Testing::PressButton;

// The window works on the global gDb, while the helpers and tests that prepare or inspect files
// use a CDbBackend of their own, so a file's content is checked apart from what the window has
// open.
class FileMenuTest : public Testing::FrameOnDiskTest
{
protected:
    // A database with one item, closed again.
    std::wstring MakeDatabase(const std::string& name)
    {
        const std::wstring path = mDir.WFile(name);
        CDbBackend db;
        // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that
        // returns a value. Opening a path that has no file yet makes the database.
        EXPECT_EQ(db.OpenDatabase(path, L"").mResult, RESULT_OK);
        // With just a title set, the item lands directly under the root, where a later test counts
        // it as 1 child of id 0.
        Item item;
        item.KeyText_() = L"first item";
        EXPECT_EQ(db.AddItem(item).mResult, RESULT_OK);
        return path;
    }

    // Opens the path as a user would. The answer is queued before the command runs, because the
    // chooser is modal and the command does not return until it has ended. Whether the database
    // really opened is left to the caller to check.
    void OpenThroughChooser(const std::wstring& path)
    {
        DialogScript script;
        script.Interact<wxFileDialog>([&](wxFileDialog& d) { AcceptChooser(d, path); });
        Command(ID_OPEN_DATABASE);
        EXPECT_EQ(script.Shown().at(0).message, "Open a database");
    }

    // An entry counts when both its path and its handle match, the handle being this process's id.
    // The same file listed by another process is therefore no match.
    bool ListedAsOpen(const std::wstring& path)
    {
        std::vector<OpenDatabaseEntry> entries;
        CSettingsHelper::Instance()->EnumOpenedDatabases(entries);
        for (const OpenDatabaseEntry& e : entries)
            if (e.mPath == path && e.mHandle == static_cast<unsigned long>(getpid()))
                return true;
        return false;
    }

    wxMenu& RecentMenu()
    {
        // Finds the submenu through the item that has the first recent id: GetMenu gives the menu
        // holding that item, so an item with this id must be in the menu bar.
        wxMenuItem* entry = mFrame->GetMenuBar()->FindItem(FIRST_RECENT_ID);
        EXPECT_NE(entry, nullptr);
        return *entry->GetMenu();
    }

};

TEST_F(FileMenuTest, OpenAndCloseThroughTheMenu)
{
    const std::wstring path = MakeDatabase("Notes.kvd");
    OpenThroughChooser(path);
    ASSERT_TRUE(gDb.IsDatabaseOpened());
    EXPECT_EQ(mFrame->GetTitle(), "Notes - Calvanet Max");
    EXPECT_TRUE(ListedAsOpen(path));
    wxMenu& recent = RecentMenu();
    // The list grows at its end, so the database opened last is the last entry of the submenu.
    EXPECT_EQ(recent.FindItemByPosition(recent.GetMenuItemCount() - 1)->GetItemLabelText(), path);

    Command(ID_CLOSE_DATABASE);
    EXPECT_FALSE(gDb.IsDatabaseOpened());
    EXPECT_EQ(mFrame->GetTitle(), "Calvanet Max");
    EXPECT_FALSE(ListedAsOpen(path));
}

// A "&" in a path is a character of the file name, not the mark of a menu shortcut; the entry opens it.
TEST_F(FileMenuTest, ARecentEntryShowsItsPathAsItIs)
{
    const std::wstring path = MakeDatabase("R&D_notes.kvd");
    OpenThroughChooser(path);
    Command(ID_CLOSE_DATABASE);
    wxMenu& recent = RecentMenu();
    wxMenuItem* entry = recent.FindItemByPosition(recent.GetMenuItemCount() - 1);
    // GetItemLabelText strips shortcut marks, so a path put into the label unescaped would come
    // back as "RD_notes.kvd". The two sides are equal only if the "&" was doubled when the entry
    // was made.
    EXPECT_EQ(entry->GetItemLabelText(), path);
    EXPECT_TRUE(entry->GetItemLabelText().EndsWith("/R&D_notes.kvd"));
    // Running the entry by its own id shows that the id leads back to the real path, not to the
    // text of the label.
    Command(entry->GetId());
    EXPECT_EQ(gDb.GetDbPath(), path);
}

TEST_F(FileMenuTest, OneDatabaseHasOneRecentEntryWhateverItsSpelling)
{
    const std::wstring path = MakeDatabase("Linked.kvd");
    // The first argument is the target: link.kvd points at Linked.kvd, while linked.kvd, made
    // next, is a separate file on a file system that tells case apart.
    ASSERT_EQ(symlink(WideToUtf8(path).c_str(), mDir.File("link.kvd").c_str()), 0);
    const std::wstring other = MakeDatabase("linked.kvd");
    // The order matters for the checks below: the link first, then the other file, then the real
    // path. The link must have been recorded under its target, so its own spelling occurs 0 times,
    // and the real path, opened last, must stand at the end.
    for (const std::wstring& open : {mDir.WFile("link.kvd"), other, path})
    {
        // On the first pass no database is open, and closing must still report success.
        ASSERT_TRUE(mFrame->CloseDatabase());
        ASSERT_TRUE(mFrame->OpenDatabase(open, false));
    }
    const auto& recent = CSettingsHelper::Instance()->GetRecent();
    EXPECT_EQ(std::count(recent.begin(), recent.end(), mDir.WFile("link.kvd")), 0);
    EXPECT_EQ(recent.back(), path);
    // another file whose name differs only in case is another database
    EXPECT_EQ(std::count(recent.begin(), recent.end(), other), 1);
}

// The directory the next database chooser opens in, cancelled.
wxString ChooserFolder(const std::function<void()>& command)
{
    // Stays empty if the command shows no chooser, which then fails the caller's comparison with a
    // real folder.
    wxString folder;
    DialogScript script;
    script.Interact<wxFileDialog>(
        [&](wxFileDialog& d)
        {
            folder = d.GetDirectory();
            d.EndModal(wxID_CANCEL);
        });
    command();
    return folder;
}

TEST_F(FileMenuTest, ChoosersOpenInTheHomeFirstThenInTheFolderOfTheLastChoice)
{
    // A folder remembered from an earlier choice would win over the home folder, so the key is
    // removed first, and again at the end to leave nothing for later tests.
    CSettings::Instance()->DeleteKey(Shell::kLastFolderKey);
    // Copied into a string because setenv may invalidate the pointer that getenv returned. The
    // null check is needed since a std::string cannot be built from a null pointer.
    const std::string saved = getenv("HOME") ? getenv("HOME") : "";
    ASSERT_EQ(mkdir(mDir.File("home").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(mDir.File("notes").c_str(), 0700), 0);
    setenv("HOME", mDir.File("home").c_str(), 1);
    EXPECT_EQ(ChooserFolder([&] { Command(ID_NEW_DATABASE); }), mDir.WFile("home"))
        << "not the program's folder";
    EXPECT_EQ(ChooserFolder([&] { Command(ID_OPEN_DATABASE); }), mDir.WFile("home"));
    // Accepting a file in "notes" is what moves the remembered folder. The two checks after it
    // show that the Open and New choosers share that folder.
    OpenThroughChooser(MakeDatabase("notes/a.kvd"));
    ASSERT_TRUE(gDb.IsDatabaseOpened());
    EXPECT_EQ(ChooserFolder([&] { Command(ID_OPEN_DATABASE); }), mDir.WFile("notes"));
    EXPECT_EQ(ChooserFolder([&] { Command(ID_NEW_DATABASE); }), mDir.WFile("notes"));
    setenv("HOME", saved.c_str(), 1);
    CSettings::Instance()->DeleteKey(Shell::kLastFolderKey);
}

TEST_F(FileMenuTest, CancellingTheChooserLeavesNoDatabaseOpen)
{
    // A database has to be open first, or the test would pass without showing anything: the Open
    // command gives up the current database even when its chooser is cancelled.
    OpenThroughChooser(MakeDatabase("a.kvd"));
    ASSERT_TRUE(gDb.IsDatabaseOpened());
    DialogScript script;
    script.Interact<wxFileDialog>([](wxFileDialog& d) { d.EndModal(wxID_CANCEL); });
    Command(ID_OPEN_DATABASE);
    EXPECT_FALSE(gDb.IsDatabaseOpened());
    EXPECT_EQ(mFrame->GetTitle(), "Calvanet Max");
}

TEST_F(FileMenuTest, ARecentEntryThatFailsMayBeRemovedFromTheList)
{
    const std::wstring path = MakeDatabase("soon_gone.kvd");
    OpenThroughChooser(path);
    Command(ID_CLOSE_DATABASE);
    // The file goes while its entry stays in the list, which is what makes the entry fail. The
    // database was closed before this, so the command has to open it afresh.
    ASSERT_EQ(unlink(WideToUtf8(path).c_str()), 0);
    // Kept as a reference, so that the check after the command sees the list as changed and not a
    // copy from before.
    const auto& recent = CSettingsHelper::Instance()->GetRecent();
    // Recent ids run on from FIRST_RECENT_ID in list order. With 3 entries the newest has
    // FIRST_RECENT_ID + 2.
    const int id = FIRST_RECENT_ID + static_cast<int>(recent.size()) - 1;
    ASSERT_EQ(recent.back(), path);

    DialogScript script;
    script.MessageBox(wxID_OK, "Calvanet Max");  // not found
    script.MessageBox(wxID_YES, "Calvanet Max"); // remove it?
    Command(id);
    EXPECT_EQ(script.Shown().at(1).message,
              "The database failed to open. Do you want to remove it from the recent database list?");
    EXPECT_TRUE(recent.empty() || recent.back() != path);
    // After the removal the id may belong to no entry at all or to a different one; either is
    // right as long as the lost path is not shown under it.
    EXPECT_EQ(RecentMenu().FindItem(id) == nullptr ||
                  RecentMenu().FindItem(id)->GetItemLabelText() != wxString(path),
              true);
}

TEST_F(FileMenuTest, CancellingThePasswordOfARecentEntryIsNoFailure)
{
    const std::wstring plain = MakeDatabase("plain.kvd");
    const std::wstring path = mDir.WFile("locked.kvd");
    {
        // Writes an encrypted copy to a new path and leaves the plain file alone. The block ends
        // the back end's life before the window opens the copy.
        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(plain, L"").mResult, RESULT_OK);
        ASSERT_EQ(db.EncryptDatabaseTo(L"pw", path, nullptr, nullptr).mResult, RESULT_OK);
    }
    {
        DialogScript script;
        // The answers are queued in the order the dialogs come: the chooser, then the password
        // prompt for the file it gave.
        script.Interact<wxFileDialog>([&](wxFileDialog& d) { AcceptChooser(d, path); });
        script.Interact<CEnterPasswordDialog>(
            [](CEnterPasswordDialog& d)
            {
                d.Field()->SetValue("pw");
                PressButton(d, wxID_OK);
            });
        Command(ID_OPEN_DATABASE);
    }
    ASSERT_TRUE(gDb.IsDatabaseOpened());
    Command(ID_CLOSE_DATABASE);
    const auto& recent = CSettingsHelper::Instance()->GetRecent();
    ASSERT_EQ(recent.back(), path);
    const int id = FIRST_RECENT_ID + static_cast<int>(recent.size()) - 1;

    DialogScript script;
    // Just the prompt is scripted. Exactly 1 dialog shown means that neither an error box nor the
    // removal question followed the cancel, unlike the entry whose file is gone.
    script.Interact<CEnterPasswordDialog>([](CEnterPasswordDialog& d) { PressButton(d, wxID_CANCEL); });
    Command(id);
    // no question whether to remove the entry
    EXPECT_EQ(script.Shown().size(), 1u);
    EXPECT_FALSE(gDb.IsDatabaseOpened());
    EXPECT_EQ(recent.back(), path);
}

TEST_F(FileMenuTest, NewDatabaseMakesAndOpensTheFile)
{
    // Starts with another database open, so the checks below also show that the new one takes its
    // place in gDb and in the title.
    OpenThroughChooser(MakeDatabase("old.kvd"));
    const std::wstring path = mDir.WFile("fresh.kvd");
    DialogScript script;
    script.Interact<wxFileDialog>([&](wxFileDialog& d) { AcceptChooser(d, path); });
    Command(ID_NEW_DATABASE);
    EXPECT_EQ(script.Shown().at(0).message, "Create a new database");
    ASSERT_TRUE(gDb.IsDatabaseOpened());
    EXPECT_EQ(gDb.GetDbPath(), path);
    EXPECT_EQ(mFrame->GetTitle(), "fresh - Calvanet Max");
    EXPECT_TRUE(FileExists(path));
}

// The desktop's chooser keeps a name typed without an extension as it is; the database gets its ".kvd", and
// a database of that name is replaced only when the user says so.
TEST_F(FileMenuTest, NewDatabaseTypedWithoutItsExtensionGetsItAndAFileItNamesIsReplacedOnlyOnYes)
{
    // Opens the file with a back end of its own and counts the normal children of the root. The
    // window's database is closed before each call.
    const auto itemsUnderRoot = [](const std::wstring& path)
    {
        CDbBackend db;
        EXPECT_EQ(db.OpenDatabase(path, L"").mResult, RESULT_OK);
        std::set<uint32_t> ids;
        EXPECT_EQ(db.GetChildren(0, ids, IItem::NORMAL).mResult, RESULT_OK);
        return ids.size();
    };
    {
        DialogScript script;
        script.Interact<wxFileDialog>([&](wxFileDialog& d) { AcceptChooser(d, mDir.WFile("fresh")); });
        Command(ID_NEW_DATABASE);
        ASSERT_TRUE(gDb.IsDatabaseOpened());
        EXPECT_EQ(gDb.GetDbPath(), mDir.WFile("fresh.kvd"));
        EXPECT_FALSE(FileExists(mDir.WFile("fresh")));
        Command(ID_CLOSE_DATABASE);
    }
    const std::wstring kept = MakeDatabase("kept.kvd");
    {
        // "No" shows the chooser again; cancelling it opens nothing and leaves the file as it was.
        DialogScript script;
        // The name is given without its extension, so the question about "kept.kvd" can come up
        // only if the extension is added before the check for an existing file.
        script.Interact<wxFileDialog>([&](wxFileDialog& d) { AcceptChooser(d, mDir.WFile("kept")); })
            .MessageBox(wxID_NO, "Create a new database")
            .Dialog<wxFileDialog>(wxID_CANCEL);
        Command(ID_NEW_DATABASE);
        // Done means that the queued cancel was used too, which proves that the chooser came back
        // after "No".
        EXPECT_TRUE(script.Done());
        ASSERT_GE(script.Shown().size(), 2u);
        EXPECT_TRUE(script.Shown().at(1).message.Contains("\"kept.kvd\" already exists"));
        EXPECT_FALSE(gDb.IsDatabaseOpened());
        EXPECT_EQ(itemsUnderRoot(kept), 1u);
    }
    {
        DialogScript script;
        script.Interact<wxFileDialog>([&](wxFileDialog& d) { AcceptChooser(d, mDir.WFile("kept")); })
            .MessageBox(wxID_YES, "Create a new database");
        Command(ID_NEW_DATABASE);
        EXPECT_TRUE(script.Done());
        ASSERT_TRUE(gDb.IsDatabaseOpened());
        EXPECT_EQ(gDb.GetDbPath(), kept);
        Command(ID_CLOSE_DATABASE);
    }
    // The item made by MakeDatabase is gone: 1 child after "No", 0 after "Yes". The file was
    // replaced by an empty database and not merely opened.
    EXPECT_EQ(itemsUnderRoot(kept), 0u);
}

TEST_F(FileMenuTest, ProtectCompactAndReopenWithThePassword)
{
    const std::wstring path = MakeDatabase("safe.kvd");
    OpenThroughChooser(path);
    {
        DialogScript script;
        script.Interact<CPasswordProtectDialog>(
            [](CPasswordProtectDialog& d)
            {
                // Both fields get the same text, the password and its repetition.
                d.FirstField()->SetValue("pw");
                d.SecondField()->SetValue("pw");
                PressButton(d, wxID_OK);
            });
        // the reopen takes the password just given
        Command(ID_PASSWORD_PROTECT);
        // No password prompt was scripted, so the reopening has to manage without asking for one.
        EXPECT_TRUE(script.Done());
    }
    ASSERT_TRUE(gDb.IsDatabaseOpened());
    EXPECT_TRUE(gDb.IsDatabaseEncrypted());
    EXPECT_EQ(mFrame->GetTitle(), "safe - Calvanet Max");
    // The work must leave no "safe.kvd.enctmp" beside the database.
    EXPECT_FALSE(FileExists(path + L".enctmp"));
    {
        DialogScript script; // compacting asks nothing and shows nothing
        Command(ID_COMPACT_DATABASE);
    }
    // Compacting a protected database must end with it open again, without the user giving the
    // password a second time.
    EXPECT_TRUE(gDb.IsDatabaseOpened());
}

} // namespace
} // namespace Korvel
