// The global hot keys and the capture in the running main window, on real databases with the modules
// beside the program: a key struck through the display while another program owns the primary selection
// makes a new item holding that text, or appends it to the current item, stored at once (also in another
// copy that is killed right after); with nothing selected and nothing on the clipboard no item is made;
// the outcome is told in a balloon.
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
#include <zlib.h>

#include <wx/combobox.h>
#include <wx/dataobj.h>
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

// The stored content of every captured item in the database, read over a connection of our own: what a
// program that ends at once leaves behind.
std::vector<std::string> StoredCaptures(const std::wstring& path)
{
    std::vector<std::string> contents;
    sqlite3* connection = nullptr;
    if (sqlite3_open_v2(WideToUtf8(path).c_str(), &connection, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(connection,
                               "SELECT b.TheData FROM Items i LEFT JOIN Blobs b ON b.ItemId = i.ItemId "
                               "WHERE i.KeyText LIKE 'Captured at %' ORDER BY i.ItemId",
                               -1, &statement, nullptr) == SQLITE_OK)
        {
            while (sqlite3_step(statement) == SQLITE_ROW)
            {
                const void* data = sqlite3_column_blob(statement, 0);
                const int size = sqlite3_column_bytes(statement, 0);
                contents.emplace_back(data ? static_cast<const char*>(data) : "", data ? size : 0);
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(connection);
    return contents;
}

// The bytes of a stored content, which the text views keep as a zlib stream.
std::string Inflated(const std::string& stored)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 32) != Z_OK)
        return std::string();
    std::string out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stored.data()));
    stream.avail_in = static_cast<uInt>(stored.size());
    char buffer[4096];
    // The views flush their streams without ending them: what inflates is the content.
    int status = Z_OK;
    while (status == Z_OK && stream.avail_in > 0)
    {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof buffer;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - stream.avail_out);
    }
    inflateEnd(&stream);
    return out;
}

bool HoldsText(const std::vector<std::string>& contents, const std::string& text)
{
    for (const std::string& content : contents)
        if (Inflated(content).find(text) != std::string::npos)
            return true;
    return false;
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

TEST_F(CaptureTest, TheCapturedTextIsStoredWhenTheBalloonSaysSo)
{
    SelectElsewhere("stored at once");
    ASSERT_TRUE(StrikeKeys("ctrl+alt+Insert"));
    ASSERT_TRUE(BaloonsShown(1));
    EXPECT_EQ(mBaloons.mShown[0].message, L"Information captured to new item.");
    // In the file, not only in the view: a program killed now keeps it.
    const std::vector<std::string> stored = StoredCaptures(mPath);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(HoldsText(stored, "stored at once")) << stored[0];
    const uint32_t id = RootChildren().back().ItemId_();

    // Into the item shown: that item is saved with the text added.
    Testing::SelectInMainTree(mFrame, id);
    SelectElsewhere(" and the addition");
    ASSERT_TRUE(StrikeKeys("ctrl+alt+v"));
    ASSERT_TRUE(BaloonsShown(2));
    EXPECT_EQ(mBaloons.mShown[1].message, L"Information captured to current item.");
    EXPECT_TRUE(HoldsText(StoredCaptures(mPath), "stored at once and the addition"));
    IRenderer* view = Testing::ItemViewOf(mFrame, id);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->IsDirty());
}

// Nothing selected anywhere and nothing on the clipboard (or only an empty text): no item, and the balloon
// says why.
class NothingToCaptureTest : public CaptureTest, public ::testing::WithParamInterface<bool>
{
};

TEST_P(NothingToCaptureTest, NoItemIsMadeAndTheBalloonSaysNothingIsSelected)
{
    {
        CClipboardSession clipboard;
        ASSERT_TRUE(clipboard.IsOpen());
        clipboard.Access().Clear();
        if (GetParam())
            ASSERT_TRUE(clipboard.Access().SetData(new wxTextDataObject(wxString())));
    }
    // An owner of the selection with nothing selected.
    SelectElsewhere("");
    ASSERT_TRUE(StrikeKeys("ctrl+alt+Insert"));
    ASSERT_TRUE(BaloonsShown(1));
    EXPECT_EQ(mBaloons.mShown[0].message, L"Nothing to capture: no text is selected.");
    EXPECT_NE(mBaloons.mShown[0].kind, BALOON_INFORMATION);
    EXPECT_EQ(RootChildren().size(), 1u);
    EXPECT_TRUE(StoredCaptures(mPath).empty());

    // Into the current item: nothing is pasted and the item stays as it was.
    Testing::SelectInMainTree(mFrame, mFolderId);
    mFrame->HandleGlobalCommand(0, Instances::ACTION_CAPTURE_CURRENT);
    ASSERT_EQ(mBaloons.mShown.size(), 2u);
    EXPECT_EQ(mBaloons.mShown[1].message, L"Nothing to capture: no text is selected.");
    IRenderer* view = Testing::ItemViewOf(mFrame, mFolderId);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->IsDirty());
}

INSTANTIATE_TEST_SUITE_P(Clipboard, NothingToCaptureTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "EmptyText" : "Cleared"; });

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
    EXPECT_EQ(mBaloons.mShown[0].message, L"Nothing to capture: no text is selected.");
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

TEST_F(TwoCopiesTest, WhatTheOtherCopyCapturedIsThereAfterItIsKilled)
{
    SelectElsewhere("kept through a kill");
    Hotkeys().GetHandler().OnPasteNew();
    Choose(mOtherPath);
    ASSERT_TRUE(PumpUntil([this] { return HoldsText(StoredCaptures(mOtherPath), "kept through a kill"); },
                          std::chrono::milliseconds(20000)))
        << "the other copy did not store the captured text";
    mOther.Stop();
    CSettingsHelper::CleanupOpenDatabasesList();
    // Opened again as the next start would open it.
    CDbBackend db;
    ASSERT_EQ(db.OpenDatabase(mOtherPath, L"").mResult, RESULT_OK);
    std::vector<Item> children;
    ASSERT_EQ(db.PreviewChildren(0, children, IItem::NORMAL).mResult, RESULT_OK);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[1].KeyText_().rfind(L"Captured at ", 0), 0u);
    EXPECT_TRUE(HoldsText(StoredCaptures(mOtherPath), "kept through a kill"));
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
