// The global hot keys and the capture in the running main window, on real databases with the modules
// beside the program: a key struck through the display while another program owns the primary selection
// makes a new item holding that text, or appends it to the current item; the outcome is told in a balloon.
// A key another client holds is retried until it is free; the keyboard-shortcuts dialog gives the keys up
// while it is open; a message from another user's process is not heard.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sqlcipher/sqlite3.h>

#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>

#include "capture_targets_dlg.h"
#include "capture_test_env.h"
#include "custom_keys_dlg.h"
#include "dialog_script.h"
#include "frame_test_env.h"
#include "global_hotkey_dispatcher.h"
#include "hotkey_rules.h"
#include "instance_channel.h"
#include "instance_mark.h"
#include "label_fit.h"
#include "logger.h"
#include "screenshot.h"
#include "other_x_client.h"
#include "settings_helper.h"
#include "system_clipboard.h"
#include "utf.h"

namespace Korvel
{
namespace
{

using Testing::BaloonRecord;
using Testing::ChildProgram;
using Testing::COtherXClient;

// The X key symbol of Insert.
constexpr unsigned long kInsertSymbol = 0xff63;
using Testing::DialogScript;
using Testing::PumpUntil;
using Testing::StrikeKeys;

// The text of a view: the first editable text control in it (the read-only status fields, such as the
// spelling state, are passed over).
std::wstring ViewText(wxWindow* window)
{
    // The view's toolbar combos (the spelling choice, the fonts) are text entries too.
    if (!window || dynamic_cast<wxComboBox*>(window))
        return std::wstring();
    if (auto* entry = dynamic_cast<wxTextEntryBase*>(window); entry && entry->IsEditable())
        return entry->GetValue().ToStdWstring();
    for (wxWindow* child : window->GetChildren())
    {
        const std::wstring text = ViewText(child);
        if (!text.empty())
            return text;
    }
    return std::wstring();
}

class CaptureTest : public Testing::FrameOnDiskTest
{
protected:
    static void SetUpTestSuite()
    {
        // Marks and sockets of the copies in a private run-time folder of the run's own.
        const std::string runtime = Testing::ProgramScratchFolder() + "/runtime";
        mkdir(runtime.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        Testing::UsePrivateFrameSettings();
        // The views come from the module, as in the program, which works in its own folder.
        CKvMainFrame::SetViewRendererFactory(nullptr);
        ASSERT_EQ(chdir(KORVEL_BIN_DIR), 0);
    }

    void SetUp() override
    {
        FrameOnDiskTest::SetUp();
        mPath = mDir.WFile("capture \u00e4.kvd");
        {
            CDbBackend db;
            ASSERT_EQ(db.OpenDatabase(mPath, L"").mResult, RESULT_OK);
            mFolderId = AddText(db, 0, L"Notes");
        }
        ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
        Hotkeys().TryRegisterHotkeys();
        ASSERT_TRUE(Hotkeys().IsRegistered(HOTKEY_PASTE_NEW)) << "the keys are free on the test display";
    }

    void TearDown() override
    {
        mOwner.Stop();
        if (gDb.IsDatabaseOpened())
            EXPECT_TRUE(mFrame->CloseDatabase(false));
        FrameOnDiskTest::TearDown();
    }

    CGlobalHotkeyDispatcher& Hotkeys() { return *mFrame->GetHotkeyDispatcher(); }

    // Another program selects the text.
    void SelectElsewhere(const std::string& text)
    {
        mOwner.Stop();
        ASSERT_TRUE(mOwner.Start(KORVEL_PRIMARY_OWNER, {text}));
        ASSERT_TRUE(mOwner.WaitForLine("ready"));
    }

    // Waits for the number of balloons.
    bool BaloonsShown(size_t count)
    {
        return PumpUntil([&] { return mBaloons.mShown.size() >= count; }, std::chrono::milliseconds(10000));
    }

    // A rich-text item without content yet, as a new one is.
    static uint32_t AddText(CDbBackend& db, uint32_t parent, const std::wstring& title)
    {
        Item item;
        item.ParentId_() = parent;
        item.KeyText_() = title;
        item.DataType_() = L"RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4";
        EXPECT_EQ(db.AddItem(item).mResult, RESULT_OK);
        return item.ItemId_();
    }

    std::vector<Item> RootChildren()
    {
        std::vector<Item> children;
        EXPECT_EQ(gDb.PreviewChildren(0, children, IItem::NORMAL).mResult, RESULT_OK);
        return children;
    }

    std::wstring mPath;
    uint32_t mFolderId = 0;
    ChildProgram mOwner;
    BaloonRecord mBaloons;
};

TEST_F(CaptureTest, TheNewItemKeyMakesAnItemHoldingTheSelectedText)
{
    SelectElsewhere("Selected words \xc3\xbc\xf0\x9d\x84\x9e");
    ASSERT_TRUE(StrikeKeys("ctrl+alt+Insert"));
    ASSERT_TRUE(BaloonsShown(1));
    EXPECT_EQ(mBaloons.mShown[0].message, L"Information captured to new item.");
    EXPECT_EQ(mBaloons.mShown[0].kind, BALOON_INFORMATION);
    EXPECT_EQ(mBaloons.mShown[0].title, L"Calvanet Max: capture \u00e4.kvd");

    // Under the root, since nothing was selected, and the root is selected again.
    const std::vector<Item> children = RootChildren();
    ASSERT_EQ(children.size(), 2u);
    const Item& captured = children[1];
    EXPECT_EQ(captured.KeyText_().rfind(L"Captured at ", 0), 0u) << captured.KeyText_();
    EXPECT_EQ(Tree()->GetSelection(), Tree()->GetRootItem());
    wxWindow* view = dynamic_cast<wxWindow*>(Testing::ItemViewOf(mFrame, captured.ItemId_()));
    ASSERT_NE(view, nullptr);
    EXPECT_NE(ViewText(view).find(L"Selected words \u00fc\U0001D11E"), std::wstring::npos) << ViewText(view);
}

TEST_F(CaptureTest, TheCurrentItemKeyAppendsTheSelectedTextToTheItemShown)
{
    SelectElsewhere("first part");
    ASSERT_TRUE(StrikeKeys("ctrl+alt+Insert"));
    ASSERT_TRUE(BaloonsShown(1));
    const uint32_t id = RootChildren().back().ItemId_();
    Testing::SelectInMainTree(mFrame, id);

    SelectElsewhere(" then the second");
    ASSERT_TRUE(StrikeKeys("ctrl+alt+v"));
    ASSERT_TRUE(BaloonsShown(2));
    EXPECT_EQ(mBaloons.mShown[1].message, L"Information captured to current item.");
    EXPECT_EQ(mBaloons.mShown[1].kind, BALOON_INFORMATION);
    wxWindow* view = dynamic_cast<wxWindow*>(Testing::ItemViewOf(mFrame, id));
    ASSERT_NE(view, nullptr);
    EXPECT_NE(ViewText(view).find(L"first part then the second"), std::wstring::npos) << ViewText(view);
    EXPECT_EQ(RootChildren().size(), 2u);
}

TEST_F(CaptureTest, WithTwoItemsSelectedTheNewItemGoesUnderTheRoot)
{
    SelectElsewhere("under the root");
    const uint32_t other = AddText(gDb, mFolderId, L"Inside");
    Select({mFolderId, other});
    mFrame->HandleGlobalCommand(0, Instances::ACTION_CAPTURE_NEW);
    ASSERT_EQ(mBaloons.mShown.size(), 1u);
    EXPECT_EQ(mBaloons.mShown[0].message, L"Information captured to new item.");
    EXPECT_EQ(RootChildren().size(), 2u);
    EXPECT_EQ(Tree()->GetSelection(), Tree()->GetRootItem());
}

TEST_F(CaptureTest, AProgramThatNeverAnswersForItsSelectionDoesNotHoldTheCapture)
{
    // Nothing on the clipboard either, so that the capture has nothing to fall back on.
    {
        CClipboardSession clipboard;
        ASSERT_TRUE(clipboard.IsOpen());
        clipboard.Access().Clear();
    }
    COtherXClient hanging;
    ASSERT_TRUE(hanging.OwnPrimaryWithoutAnswering());
    mFrame->HandleGlobalCommand(0, Instances::ACTION_CAPTURE_NEW);
    ASSERT_EQ(mBaloons.mShown.size(), 1u);
    EXPECT_EQ(mBaloons.mShown[0].message,
              L"Capturing to new item failed. The clipboard contents are not recognized.");
    EXPECT_EQ(RootChildren().size(), 1u);
}

TEST_F(CaptureTest, WithoutACurrentItemNothingIsCapturedAndTheBalloonSaysSo)
{
    SelectElsewhere("never pasted");
    mFrame->HandleGlobalCommand(0, Instances::ACTION_CAPTURE_CURRENT);
    ASSERT_EQ(mBaloons.mShown.size(), 1u);
    EXPECT_EQ(mBaloons.mShown[0].message,
              L"Capturing to current item failed: there is no current item. Please "
              L"select an item and try again.");
    EXPECT_EQ(mBaloons.mShown[0].kind, BALOON_ERROR);

    // Any other action does nothing at all.
    mFrame->HandleGlobalCommand(0, 3);
    mFrame->HandleGlobalCommand(0, 0);
    EXPECT_EQ(mBaloons.mShown.size(), 1u);
    EXPECT_EQ(RootChildren().size(), 1u);
}

TEST_F(CaptureTest, WithNoDatabaseOpenAnywhereTheKeysSaySo)
{
    ASSERT_TRUE(mFrame->CloseDatabase(false));
    std::vector<OpenDatabaseEntry> open;
    CSettingsHelper::Instance()->EnumOpenedDatabases(open);
    ASSERT_TRUE(open.empty());
    Hotkeys().GetHandler().OnPasteNew();
    Hotkeys().GetHandler().OnBringUp();
    ASSERT_EQ(mBaloons.mShown.size(), 2u);
    EXPECT_EQ(mBaloons.mShown[0].title, L"Calvanet Max");
    EXPECT_EQ(mBaloons.mShown[0].message,
              L"Could not capture. There are no opened databases on this computer.");
    EXPECT_EQ(mBaloons.mShown[1].message,
              L"Could not bring up Calvanet. There are no opened databases on this computer.");
    EXPECT_EQ(mBaloons.mShown[1].kind, BALOON_ERROR);
    // A capture message that comes after the close changes nothing.
    mFrame->HandleGlobalCommand(0, Instances::ACTION_CAPTURE_NEW);
    EXPECT_EQ(mBaloons.mShown.size(), 2u);
}

TEST_F(CaptureTest, AKeyAnotherClientHoldsIsRetriedUntilItIsFree)
{
    Hotkeys().UnregisterHotkeys();
    auto other = std::make_unique<COtherXClient>();
    ASSERT_TRUE(other->GrabCtrlAlt(kInsertSymbol));

    // As at the start of the program: the timer runs and takes what it can.
    Hotkeys().Start(CGlobalHotkeyDispatcher::kRetryMs);
    Hotkeys().TryRegisterHotkeys();
    EXPECT_FALSE(Hotkeys().IsRegistered(HOTKEY_PASTE_NEW));
    EXPECT_TRUE(Hotkeys().IsRegistered(HOTKEY_PASTE_CURRENT));
    EXPECT_TRUE(Hotkeys().IsRegistered(HOTKEY_BRING_UP));
    EXPECT_EQ(Hotkeys().GetInterval(), 950);
    EXPECT_FALSE(Hotkeys().IsOneShot());

    other.reset();
    ASSERT_TRUE(PumpUntil([&] { return Hotkeys().IsRegistered(HOTKEY_PASTE_NEW); },
                          std::chrono::milliseconds(10000)));

    SelectElsewhere("after the wait");
    ASSERT_TRUE(StrikeKeys("ctrl+alt+Insert"));
    ASSERT_TRUE(BaloonsShown(1));
    EXPECT_EQ(mBaloons.mShown[0].message, L"Information captured to new item.");
}

// The lines the log gets while it lives, at the level the program ships with.
class LogRecord
{
public:
    explicit LogRecord(const std::string& path)
        : mPath(path), mPrevious(gLogFile.GetFilename()), mPreviousLevel(gLogFile.GetLevel())
    {
        gLogFile.Open(Utf8ToWide(path));
        gLogFile.SetLevel(LOG_DETAIL);
    }
    ~LogRecord()
    {
        gLogFile.SetLevel(mPreviousLevel);
        gLogFile.Open(mPrevious.empty() ? std::wstring(L"NUL") : mPrevious);
    }
    size_t Count(const std::string& needle) const
    {
        std::ifstream in(mPath);
        std::stringstream all;
        all << in.rdbuf();
        const std::string text = all.str();
        size_t n = 0;
        for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
            ++n;
        return n;
    }

private:
    std::string mPath;
    std::wstring mPrevious;
    int mPreviousLevel;
};

TEST_F(CaptureTest, AKeyAnotherClientHoldsIsLoggedOnceWhenRefusedAndOnceWhenTaken)
{
    Hotkeys().UnregisterHotkeys();
    LogRecord log(mDir.File("hotkeys.log"));
    auto other = std::make_unique<COtherXClient>();
    ASSERT_TRUE(other->GrabCtrlAlt(kInsertSymbol));
    // The timer's ticks while the other client holds the key.
    for (int tick = 0; tick < 6; ++tick)
        Hotkeys().TryRegisterHotkeys();
    EXPECT_FALSE(Hotkeys().IsRegistered(HOTKEY_PASTE_NEW));
    EXPECT_EQ(log.Count("Grab 1 refused"), 1u);
    EXPECT_EQ(log.Count("Hot key 1 registered"), 0u);

    other.reset();
    for (int tick = 0; tick < 3; ++tick)
        Hotkeys().TryRegisterHotkeys();
    EXPECT_TRUE(Hotkeys().IsRegistered(HOTKEY_PASTE_NEW));
    EXPECT_EQ(log.Count("Grab 1 refused"), 1u);
    EXPECT_EQ(log.Count("Hot key 1 registered"), 1u);
    // The keys that were free all along are told once each, and never as refused.
    EXPECT_EQ(log.Count("Hot key 2 registered"), 1u);
    EXPECT_EQ(log.Count("refused"), 1u);

    // Held elsewhere again after the keys were given up (as around the keyboard-shortcuts dialog): a
    // refusal is news once more.
    Hotkeys().UnregisterHotkeys();
    other = std::make_unique<COtherXClient>();
    ASSERT_TRUE(other->GrabCtrlAlt(kInsertSymbol));
    Hotkeys().TryRegisterHotkeys();
    Hotkeys().TryRegisterHotkeys();
    EXPECT_EQ(log.Count("Grab 1 refused"), 2u);
}

TEST_F(CaptureTest, TheKeysDialogGetsTheKeysAndTheyAreTakenAgainAfterIt)
{
    bool freeInside = false;
    DialogScript script;
    script.Interact<CCustomKeysDlg>(
        [&](CCustomKeysDlg& dialog)
        {
            // Another client may take the key now: ours is given up.
            COtherXClient other;
            freeInside = other.GrabCtrlAlt(kInsertSymbol) && !Hotkeys().IsRegistered(HOTKEY_PASTE_NEW);
            Testing::PressButton(dialog, wxID_CANCEL);
        });
    Command(ID_CUSTOM_KEYS);
    EXPECT_TRUE(freeInside);
    EXPECT_TRUE(Hotkeys().IsRegistered(HOTKEY_PASTE_NEW));
    EXPECT_TRUE(Hotkeys().IsRegistered(HOTKEY_BRING_UP));
    // Taken once; a key held elsewhere by now would not be retried.
    EXPECT_FALSE(Hotkeys().IsRunning());
}

TEST_F(CaptureTest, AKeystrokeWithoutAKeyIsGivenUp)
{
    CCustomKeys::Command command{kHotkeyCategory, L"", HotkeyCommandName(HOTKEY_PASTE_CURRENT)};
    CCustomKeys::Keystroke none;
    none.ctrl = true;
    CCustomKeys::Instance()->SetKeystroke(command, none);
    Hotkeys().TryRegisterHotkeys();
    EXPECT_FALSE(Hotkeys().IsRegistered(HOTKEY_PASTE_CURRENT));
    EXPECT_TRUE(Hotkeys().IsRegistered(HOTKEY_PASTE_NEW));
    // A press of the old keystroke finds no command any more.
    wxKeyEvent press(wxEVT_KV_HOTKEY);
    press.m_keyCode = 'V';
    press.SetControlDown(true);
    press.SetAltDown(true);
    Hotkeys().OnGlobalHotkey(press);
    EXPECT_EQ(Hotkeys().GetHandler().GetAction(), 0);
    CCustomKeys::Instance()->SetKeystroke(command, DefaultHotkeyKeystroke(HOTKEY_PASTE_CURRENT, false));
}

TEST_F(CaptureTest, AMessageFromAnotherUsersProcessCapturesNothing)
{
    SelectElsewhere("a stranger's wish");
    Instances::CInstanceServer* server = mFrame->GetInstanceChannel()->GetServer();
    ASSERT_NE(server, nullptr);
    server->SetPeerUidReader(
        [](int, uid_t& uid)
        {
            uid = geteuid() + 1000;
            return true;
        });
    ASSERT_TRUE(
        SendToInstance(static_cast<unsigned long>(CurrentInstanceId()), Instances::ACTION_CAPTURE_NEW, 0));
    ASSERT_TRUE(PumpUntil([&] { return server->GetRefusedCount() == 1; }, std::chrono::milliseconds(10000)));
    Testing::PumpEvents();
    EXPECT_TRUE(mBaloons.mShown.empty());
    EXPECT_EQ(RootChildren().size(), 1u);

    // The same message from our own user is heard.
    server->SetPeerUidReader(Instances::ReadPeerUid);
    ASSERT_TRUE(
        SendToInstance(static_cast<unsigned long>(CurrentInstanceId()), Instances::ACTION_CAPTURE_NEW, 0));
    ASSERT_TRUE(BaloonsShown(1));
    EXPECT_EQ(RootChildren().size(), 2u);
}

// The titles of the items in a database that another copy has open, read over a connection of our own.
std::vector<std::string> TitlesIn(const std::wstring& path)
{
    std::vector<std::string> titles;
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(WideToUtf8(path).c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(connection, "SELECT KeyText FROM Items", -1, &statement, nullptr) == SQLITE_OK)
        {
            while (sqlite3_step(statement) == SQLITE_ROW)
                if (const unsigned char* text = sqlite3_column_text(statement, 0))
                    titles.push_back(reinterpret_cast<const char*>(text));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(connection);
    return titles;
}

size_t CountCaptured(const std::vector<std::string>& titles)
{
    size_t count = 0;
    for (const std::string& title : titles)
        count += title.rfind("Captured at ", 0) == 0 ? 1 : 0;
    return count;
}

// Two copies of the program, each with its database: the hot key's copy lists both, and the user's choice
// decides which one captures.
class TwoCopiesTest : public CaptureTest
{
protected:
    void SetUp() override
    {
        CaptureTest::SetUp();
        mOtherPath = mDir.WFile("other copy.kvd");
        {
            CDbBackend db;
            ASSERT_EQ(db.OpenDatabase(mOtherPath, L"").mResult, RESULT_OK);
            AddText(db, 0, L"Elsewhere");
        }
        ASSERT_TRUE(mOther.Start(KORVEL_PROGRAM, {"-t", WideToUtf8(mOtherPath)},
                                 {{"LD_LIBRARY_PATH", KORVEL_BIN_DIR}}, {"KorvelRegKey"}));
        ASSERT_TRUE(
            PumpUntil([this] { return OpenDatabases().size() == 2; }, std::chrono::milliseconds(30000)))
            << "the other copy did not list its database";
    }

    void TearDown() override
    {
        mOther.Stop();
        // The ended copy's entry goes, as the next start of a copy would remove it.
        CSettingsHelper::CleanupOpenDatabasesList();
        CaptureTest::TearDown();
    }

    std::vector<OpenDatabaseEntry> OpenDatabases()
    {
        std::vector<OpenDatabaseEntry> entries;
        CSettingsHelper::Instance()->EnumOpenedDatabases(entries);
        return entries;
    }

    // Picks the row of the database in the open target list and presses its button.
    void Choose(const std::wstring& path)
    {
        CCaptureTargetsDlg* dialog = Hotkeys().GetHandler().GetTargetsDlg();
        ASSERT_NE(dialog, nullptr);
        const auto& targets = dialog->GetTargets();
        int row = -1;
        for (size_t i = 0; i < targets.size(); ++i)
            if (targets[i].mPath == path)
                row = static_cast<int>(i);
        ASSERT_GE(row, 0);
        dialog->GetList()->SetSelection(row);
        wxCommandEvent press(wxEVT_BUTTON, CCaptureTargetsDlg::ID_CHOICE);
        press.SetEventObject(dialog);
        dialog->ProcessWindowEvent(press);
        Testing::PumpEvents();
        EXPECT_EQ(Hotkeys().GetHandler().GetTargetsDlg(), nullptr);
    }

    std::wstring mOtherPath;
    ChildProgram mOther;
};

TEST_F(TwoCopiesTest, TheChosenOtherCopyCapturesIntoItsDatabase)
{
    SelectElsewhere("for the other copy");
    Hotkeys().GetHandler().OnPasteNew();
    CCaptureTargetsDlg* dialog = Hotkeys().GetHandler().GetTargetsDlg();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Capture where?");
    ASSERT_EQ(dialog->GetList()->GetCount(), 2u);
    EXPECT_EQ(dialog->GetList()->GetSelection(), 0);
    std::vector<std::wstring> rows;
    for (unsigned i = 0; i < dialog->GetList()->GetCount(); ++i)
        rows.push_back(dialog->GetList()->GetString(i).ToStdWstring());
    EXPECT_NE(std::find(rows.begin(), rows.end(), L"other copy.kvd (" + Utf8ToWide(mDir.Path()) + L")"),
              rows.end());
    EXPECT_TRUE(dialog->HasFlag(wxSTAY_ON_TOP));
    EXPECT_EQ(dialog->GetParent(), nullptr);
    EXPECT_EQ(Testing::LabelsCutOff(*dialog), std::vector<std::string>());
    if (std::getenv("KORVEL_TEST_SCREENSHOTS"))
        Testing::SaveScreenshot(*dialog, Testing::ScreenshotPath("capture_targets"));

    Choose(mOtherPath);
    ASSERT_TRUE(PumpUntil([this] { return CountCaptured(TitlesIn(mOtherPath)) == 1; },
                          std::chrono::milliseconds(20000)))
        << "the other copy made no captured item";
    // This copy captured nothing and told nothing: the other copy tells its own outcome.
    EXPECT_EQ(RootChildren().size(), 1u);
    EXPECT_TRUE(mBaloons.mShown.empty());
}

TEST_F(TwoCopiesTest, TheBringUpKeyWhileTheListIsOpenTurnsTheChoiceIntoBringingUp)
{
    SelectElsewhere("not captured");
    Hotkeys().GetHandler().OnPasteCurrent();
    CCaptureTargetsDlg* dialog = Hotkeys().GetHandler().GetTargetsDlg();
    ASSERT_NE(dialog, nullptr);
    // The open list stays, with its texts; only the pending action changes.
    Hotkeys().GetHandler().OnBringUp();
    EXPECT_EQ(Hotkeys().GetHandler().GetTargetsDlg(), dialog);
    EXPECT_EQ(dialog->GetTitle(), "Capture where?");
    EXPECT_EQ(Hotkeys().GetHandler().GetAction(), Instances::ACTION_RAISE);

    mFrame->Iconize(true);
    Choose(mPath);
    ASSERT_TRUE(PumpUntil([this] { return !mFrame->IsIconized(); }, std::chrono::milliseconds(10000)));
    EXPECT_EQ(CountCaptured(TitlesIn(mOtherPath)), 0u);
    EXPECT_EQ(RootChildren().size(), 1u);
}

TEST_F(TwoCopiesTest, TheListClosesByItselfWhenNoDatabaseIsOpenAnyMore)
{
    Hotkeys().GetHandler().OnPasteNew();
    ASSERT_NE(Hotkeys().GetHandler().GetTargetsDlg(), nullptr);
    mOther.Stop();
    CSettingsHelper::CleanupOpenDatabasesList();
    ASSERT_TRUE(mFrame->CloseDatabase(false));
    // Refreshed every 500 ms, it finds no database and goes.
    ASSERT_TRUE(PumpUntil([this] { return Hotkeys().GetHandler().GetTargetsDlg() == nullptr; },
                          std::chrono::milliseconds(10000)));
}

} // namespace
} // namespace Korvel
