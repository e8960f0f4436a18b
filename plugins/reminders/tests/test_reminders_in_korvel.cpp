// reminders.kvp in the program: the main window loads it from the plug-in folder beside the program, as
// korvel does, on a real database in a temporary folder. Items > New offers reminders, a reminder made
// in its editor is stored (its blob read back through the reminder document), an editor left open
// keeps what the alert cycle stored meanwhile, and a reminder that is due raises its alert while the
// window runs. The module has its own copy of the clock, which the test cannot set, so the due reminder
// is due by the real clock and the test waits for the module's own 45-second cycle.
#include <gtest/gtest.h>

#include <unistd.h>

#include <wx/checkbox.h>
#include <wx/listctrl.h>
#include <wx/radiobut.h>
#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include "command_table.h"
#include "frame_test_env.h"
#include "reminder_document.h"
#include "save_all_dlg.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;

const wchar_t* const kType = L"Reminder|379B2A33-10A0-8FC1-2D9D-43603EB369B1";

// The ids of the editor's controls.
enum
{
    NOTE = 10026,
    ENABLE = 10027,
    WEEKLY = 10030,
    WEDNESDAY = 10039,
};

class RemindersInKorvelTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The settings of a fresh user, as the main window's own tests have them, but with the views the
        // modules make.
        const std::string& dir = Testing::ProgramScratchFolder();
        setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        setenv("KORVEL_SYSTEM_CONFIG_DIR", (dir + "/system").c_str(), 1);
        unsetenv("KorvelRegKey");
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxInitAllImageHandlers();
        // The modules lie beside the program, which works in its own folder.
        ASSERT_EQ(chdir(KORVEL_BIN_DIR), 0);
    }

    void SetUp() override
    {
        mFrame = Testing::OpenTestFrame();
        mPath = mDir.WFile("reminders.kvd");
        {
            CDbBackend db;
            ASSERT_EQ(db.OpenDatabase(mPath, L"").mResult, RESULT_OK);
        }
        ASSERT_TRUE(mFrame->OpenDatabase(mPath, false));
        Item folder;
        folder.KeyText_() = L"Errands";
        folder.DataType_() = L"Folder|24A1B35E-B391-184F-12C3-FBB2A40B9B37";
        ASSERT_EQ(gDb.AddItem(folder).mResult, RESULT_OK);
        mFolder = folder.ItemId_();
        Settle();
    }
    void TearDown() override
    {
        if (mFrame)
            mFrame->Close(true);
        Testing::PumpEvents();
        ASSERT_FALSE(gDb.IsDatabaseOpened());
    }
    void Settle()
    {
        mFrame->UpdateUI();
        ASSERT_TRUE(Testing::PumpUntil([this] { return !mFrame->IsUpdateUIPending(); }));
    }
    int NewReminderCommand()
    {
        const auto& types = mFrame->GetPluginLists().mDataTypes;
        for (size_t i = 0; i < types.size(); ++i)
            if (types[i].mTypeId == kType)
                return FIRST_NEW_ITEM_ID + static_cast<int>(i);
        return -1;
    }
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(mFrame);
        mFrame->ProcessWindowEvent(event);
    }
    // The stored reminder, decoded by the module's document code compiled into the test.
    CReminderDocument Stored(uint32_t id)
    {
        Item item;
        EXPECT_EQ(gDb.ReadItem(id, item, 0x40).mResult, RESULT_OK);
        CReminderDocument doc(nullptr);
        int version = 0;
        EXPECT_TRUE(
            doc.DecodeBlob(item.Data_().GetData(), static_cast<size_t>(item.Data_().GetLength()), version));
        return doc;
    }
    void WriteBlob(uint32_t id, const CReminderDocument& doc)
    {
        const std::string blob = doc.EncodeBlob();
        Item item;
        item.ItemId_() = id;
        item.Data_().SetData(reinterpret_cast<const unsigned char*>(blob.data()),
                             static_cast<int32_t>(blob.size()));
        uint32_t revision = 0;
        ASSERT_EQ(gDb.WriteItem(item, 0x10, false, revision).mResult, RESULT_OK);
    }
    uint32_t AddReminder(const std::wstring& title)
    {
        Item item;
        item.ParentId_() = mFolder;
        item.KeyText_() = title;
        item.DataType_() = kType;
        EXPECT_EQ(gDb.AddItem(item).mResult, RESULT_OK);
        return item.ItemId_();
    }
    // Makes a reminder through Items > New under the folder; its view is open afterwards.
    uint32_t NewReminder(const wxString& title)
    {
        Testing::SelectInMainTree(mFrame, mFolder);
        Settle();
        DialogScript script;
        script.Dialog<wxTextEntryDialog>(
            [title](wxTextEntryDialog& dialog)
            {
                dialog.SetValue(title);
                return wxID_OK;
            },
            "New item");
        Command(NewReminderCommand());
        Testing::PumpEvents();
        EXPECT_TRUE(script.Done());
        std::vector<Item> children;
        EXPECT_EQ(gDb.PreviewChildren(mFolder, children, IItem::NORMAL).mResult, RESULT_OK);
        return children.empty() ? 0 : children.back().ItemId_();
    }
    IRenderer* OpenView(uint32_t id)
    {
        Testing::SelectInMainTree(mFrame, id);
        EXPECT_TRUE(Testing::PumpUntil([&] { return Testing::ItemViewOf(mFrame, id) != nullptr; }));
        return Testing::ItemViewOf(mFrame, id);
    }
    template <class T> static T* Control(IRenderer* view, int id)
    {
        wxWindow* window = view->FindWindow(id);
        EXPECT_NE(window, nullptr) << id;
        return window ? wxDynamicCast(window, T) : nullptr;
    }
    static void Send(wxWindow* control, wxEventType type, int value)
    {
        wxCommandEvent event(type, control->GetId());
        event.SetEventObject(control);
        event.SetInt(value);
        control->GetEventHandler()->ProcessEvent(event);
    }

    Testing::TempDir mDir;
    std::wstring mPath;
    CKvMainFrame* mFrame = nullptr;
    uint32_t mFolder = 0;
};

TEST_F(RemindersInKorvelTest, TheProgramLoadsTheModuleAndOffersReminders)
{
    bool loaded = false;
    for (const auto& [info, library] : CPluginManager::Instance()->GetPluginsByFlavor(FLAVOR_DATATYPE))
        loaded = loaded || info.mTypeId == kType;
    EXPECT_TRUE(loaded);
    const int command = NewReminderCommand();
    ASSERT_GE(command, FIRST_NEW_ITEM_ID);
    wxMenuItem* entry = mFrame->GetItemsMenu()->FindItem(command);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetItemLabelText(), "New: Reminder");
    Testing::SelectInMainTree(mFrame, mFolder);
    Settle();
    EXPECT_TRUE(entry->IsEnabled());
}

TEST_F(RemindersInKorvelTest, AReminderMadeInTheEditorIsStored)
{
    const uint32_t id = NewReminder("Dentist");
    ASSERT_NE(id, 0u);
    IRenderer* view = OpenView(id);
    ASSERT_NE(view, nullptr);
    Control<wxTextCtrl>(view, NOTE)->ChangeValue("Bring the card");
    auto* weekly = Control<wxRadioButton>(view, WEEKLY);
    weekly->SetValue(true);
    Send(weekly, wxEVT_RADIOBUTTON, 1);
    auto* wednesday = Control<wxCheckBox>(view, WEDNESDAY);
    wednesday->SetValue(true);
    Send(wednesday, wxEVT_CHECKBOX, 1);
    ASSERT_TRUE(view->IsDirty());
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    EXPECT_FALSE(view->IsDirty());

    const CReminderDocument stored = Stored(id);
    EXPECT_EQ(stored.mDescription, "Bring the card");
    EXPECT_EQ(stored.mMode, CReminderDocument::WEEKLY);
    EXPECT_EQ(stored.mWeekdays, (std::set<uint16_t>{3}));
    EXPECT_TRUE(stored.mEnabled);
    EXPECT_TRUE(stored.mLastCalc.IsValid()) << "the next Wednesday";
}

// The time field takes digits, arrows, Tab, A and P for itself; a keystroke with Ctrl, struck there for
// real, is the window's: Ctrl+S saves the edited reminder, and one without a command changes nothing.
TEST_F(RemindersInKorvelTest, CtrlSInTheTimeFieldSavesThroughTheWindow)
{
    const uint32_t id = NewReminder("Dentist");
    ASSERT_NE(id, 0u);
    IRenderer* view = OpenView(id);
    ASSERT_NE(view, nullptr);
    Control<wxTextCtrl>(view, NOTE)->ChangeValue("Bring the card");
    auto* weekly = Control<wxRadioButton>(view, WEEKLY);
    weekly->SetValue(true);
    Send(weekly, wxEVT_RADIOBUTTON, 1);
    ASSERT_TRUE(view->IsDirty());
    wxWindow* time = nullptr;
    // The text part of the time control, a class of the module.
    for (wxWindow* child : view->GetChildren())
        if (child->GetClassInfo()->GetClassName() == wxString("MyTextCtrl"))
            time = child;
    ASSERT_NE(time, nullptr);
    const wxString before = static_cast<wxTextCtrl*>(time)->GetValue();

    mFrame->Raise();
    wxUIActionSimulator input;
    // Without a window manager the keyboard follows the pointer.
    input.MouseMove(time->GetScreenRect().GetLeftTop() + wxPoint(4, 4));
    time->SetFocus();
    Testing::PumpEvents();
    ASSERT_EQ(wxWindow::FindFocus(), time);
    input.Char('k', wxMOD_CONTROL);
    Testing::PumpEvents();
    EXPECT_EQ(static_cast<wxTextCtrl*>(time)->GetValue(), before);

    DialogScript script;
    script.Interact<CSaveAllDlg>([](CSaveAllDlg& dialog)
                                 { Testing::PressButton(dialog, CSaveAllDlg::ID_SAVE); },
                                 "Save modified items...");
    input.Char('s', wxMOD_CONTROL);
    Testing::PumpUntil([&] { return script.Done() && !view->IsDirty(); });
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(view->IsDirty());
    EXPECT_EQ(Stored(id).mDescription, "Bring the card");
    EXPECT_EQ(static_cast<wxTextCtrl*>(time)->GetValue(), before);
}

// The program reloads a view without edits when its item is written elsewhere; a view with edits keeps
// them, and its save must not write back the alert bookkeeping it read when it opened.
TEST_F(RemindersInKorvelTest, AnEditedViewKeepsTheAlertBookkeepingStoredMeanwhile)
{
    const uint32_t id = NewReminder("Call the bank");
    ASSERT_NE(id, 0u);
    IRenderer* view = OpenView(id);
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    auto* enable = Control<wxCheckBox>(view, ENABLE);
    enable->SetValue(false);
    Send(enable, wxEVT_CHECKBOX, 0);
    Control<wxTextCtrl>(view, NOTE)->ChangeValue("Before noon");
    ASSERT_TRUE(view->IsDirty());

    // As the alert cycle stores an alert that was shown and snoozed, while the edits are pending.
    CReminderDocument cycle = Stored(id);
    const CDateTime shown(wxDateTime(10, wxDateTime::Mar, 2026, 9, 0));
    cycle.mLastAlert = shown;
    cycle.mSnoozeStart = wxDateTime(10, wxDateTime::Mar, 2026, 9, 1);
    cycle.mSnoozeDuration = wxTimeSpan::Minutes(5);
    WriteBlob(id, cycle);
    Testing::PumpEvents();
    ASSERT_EQ(Testing::ItemViewOf(mFrame, id), view);
    EXPECT_EQ(Control<wxTextCtrl>(view, NOTE)->GetValue(), "Before noon");

    ASSERT_EQ(view->Save(false).mResult, RESULT_OK);
    const CReminderDocument stored = Stored(id);
    EXPECT_EQ(stored.mDescription, "Before noon");
    EXPECT_FALSE(stored.mEnabled);
    EXPECT_EQ(stored.mLastAlert, shown);
    // An edited reminder loses its snooze.
    EXPECT_FALSE(stored.mSnoozeStart.IsValid());
}

TEST_F(RemindersInKorvelTest, ADueReminderRaisesItsAlertWhileTheProgramRuns)
{
    const uint32_t id = AddReminder(L"Water the plants");
    // Due yesterday at this minute, as a cycle before the program was closed calculated it, and not
    // shown yet.
    CReminderDocument doc(nullptr);
    doc.mTzIndependent = 1;
    doc.mDescription = "The ones on the balcony";
    wxDateTime due = wxDateTime::Now() - wxTimeSpan::Day();
    due.SetSecond(0);
    due.SetMillisecond(0);
    doc.mDateTime = CDateTime(due);
    doc.mLastCalc = CDateTime(due);
    doc.mLastAlert = CDateTime();
    WriteBlob(id, doc);

    DialogScript script;
    wxString row;
    script.Dialog<wxDialog>(
        [&row](wxDialog& dialog)
        {
            for (wxWindow* child : dialog.GetChildren())
                if (auto* list = wxDynamicCast(child, wxListCtrl))
                    row = list->GetItemCount() == 1 ? list->GetItemText(0)
                                                    : wxString("rows: ") << list->GetItemCount();
            return wxID_OK;
        },
        "Reminder alerts");
    // The module's first cycle runs 45 seconds after the window opened.
    ASSERT_TRUE(Testing::PumpUntil([&] { return !script.Shown().empty(); }, std::chrono::seconds(60)));
    EXPECT_EQ(row, "Water the plants");
    EXPECT_TRUE(Testing::PumpUntil([&] { return Stored(id).mLastAlert == CDateTime(due); }));
    EXPECT_TRUE(script.Done());
}

} // namespace
} // namespace Korvel
