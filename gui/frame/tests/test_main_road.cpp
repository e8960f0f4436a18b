// The program's main road in the running main window, with the real standard module loaded from a
// "plugins" folder beside a program folder of the test's own: open a database, select a rich-text item, see
// its text, edit it, save it with a revision through the save question, and find the revision in the
// database and the tree and the tab in step with the item; and password protection of a database with an
// edited item, which asks to save once and opens the protected database again without asking anything.
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include <wx/checkbox.h>
#include <wx/fdrepdlg.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "choice_dialog.h"
#include "command_table.h"
#include "dialog_script.h"
#include "frame_test_env.h"
#include "gui_pump.h"
#include "item_view_frame.h"
#include "item_view_notebook.h"
#include "main_frame.h"
#include "password_dialogs.h"
#include "main_tree.h"
#include "plugin_manager.h"
#include "save_all_dlg.h"
#include "storix/db_backend.h"
#include "storix/records.h"
#include "temp_dir.h"
#include "test_process.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;

constexpr const wchar_t* kRtfType = L"RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4";
constexpr int kRtfControlId = 10006;

// A text item's blob: a zlib stream of the version 1, the byte length and the bytes, little-endian.
std::string TextBlob(const std::string& bytes)
{
    std::string plain(6, '\0');
    plain[0] = 1;
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    for (int i = 0; i < 4; ++i)
        plain[2 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    plain += bytes;
    uLongf size = compressBound(plain.size());
    std::string packed(size, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(&packed[0]), &size,
                       reinterpret_cast<const Bytef*>(plain.data()), plain.size()),
              Z_OK);
    packed.resize(size);
    return packed;
}

// The bytes a text item's blob holds; the stream may be unfinished, so it is read only as far as needed.
std::string TextOfBlob(const CBlob& blob)
{
    std::string out(1 << 20, '\0');
    z_stream stream{};
    inflateInit(&stream);
    stream.next_in = const_cast<Bytef*>(blob.GetData());
    stream.avail_in = static_cast<uInt>(blob.GetLength());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    inflate(&stream, Z_SYNC_FLUSH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    if (out.size() < 6)
        return std::string();
    const uint32_t n = static_cast<unsigned char>(out[2]) | static_cast<unsigned char>(out[3]) << 8 |
                       static_cast<unsigned char>(out[4]) << 16 |
                       static_cast<uint32_t>(static_cast<unsigned char>(out[5])) << 24;
    return out.substr(6, n);
}

class MainRoadTest : public Testing::FrameOnDiskTest
{
protected:
    static void SetUpTestSuite()
    {
        Testing::UsePrivateFrameSettings();
        // The views come from the module, as in the program.
        CKvMainFrame::SetViewRendererFactory(nullptr);
        // The program loads its modules from "plugins" in its working folder, once, on the first use of the
        // plug-in manager.
        const std::string program = Testing::ProgramScratchFolder() + "/program";
        std::filesystem::create_directories(program + "/plugins");
        std::filesystem::copy_file(KV_STANDARD_MODULE, program + "/plugins/korvel.kvp",
                                   std::filesystem::copy_options::overwrite_existing);
        sPreviousDir = wxGetCwd();
        ASSERT_TRUE(wxSetWorkingDirectory(wxString::FromUTF8(program)));
        ASSERT_FALSE(CPluginManager::Instance()->GetPluginsByFlavor(FLAVOR_DATATYPE).empty());
    }
    static void TearDownTestSuite()
    {
        CPluginManager::DeleteInstance();
        wxSetWorkingDirectory(sPreviousDir);
    }

    void SetUp() override
    {
        FrameOnDiskTest::SetUp();
        const std::wstring path = mDir.WFile("letters \u00e4.kvd");
        {
            CDbBackend db;
            ASSERT_EQ(db.OpenDatabase(path, L"").mResult, RESULT_OK);
            mFolder = Add(db, 0, L"Letters");
            Item item;
            item.ParentId_() = mFolder;
            item.KeyText_() = L"Letter to Ann";
            item.DataType_() = kRtfType;
            const std::string blob = TextBlob("{\\rtf1\\ansi Dear Ann,\\par thank you.}");
            item.Data_().SetData(reinterpret_cast<const unsigned char*>(blob.data()),
                                 static_cast<int32_t>(blob.size()));
            ASSERT_EQ(db.AddItem(item).mResult, RESULT_OK);
            mLetter = item.ItemId_();
        }
        ASSERT_TRUE(mFrame->OpenDatabase(path, false));
        Settle();
    }

    void Select(uint32_t id) { Testing::SelectInMainTree(mFrame, id); }

    IRenderer* ViewOf(uint32_t id) { return Testing::ItemViewOf(mFrame, id); }

    static void PumpEvents() { Testing::PumpEvents(); }

    static wxString sPreviousDir;
    uint32_t mFolder = 0;
    uint32_t mLetter = 0;
};

wxString MainRoadTest::sPreviousDir;

TEST_F(MainRoadTest, ViewEditAndSaveARichTextItemWithARevision)
{
    // 1. to 5.: the selection shows the item in a tab, through the module's rich-text view.
    Select(mLetter);
    CItemViewNotebook* notebook = mFrame->GetItemView();
    ASSERT_NE(notebook, nullptr);
    ASSERT_NE(notebook->GetCurrentTab(), nullptr);
    EXPECT_EQ(notebook->GetCurrentTab()->GetItemId(), mLetter);
    IRenderer* view = ViewOf(mLetter);
    ASSERT_NE(view, nullptr);
    auto* ctrl = wxDynamicCast(view->FindWindow(kRtfControlId), wxRichTextCtrl);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->GetValue(), "Dear Ann,\nthank you.");
    EXPECT_FALSE(view->IsDirty());
    // The toolbar comes on the second idle event.
    ASSERT_TRUE(
        Testing::PumpUntil([&] { return view->FindWindow(10107) && view->FindWindow(10107)->IsShown(); }));

    // 6.: the user edits; the view is dirty, and Save asks with the rows to save and to keep revisions of.
    ctrl->SetInsertionPointEnd();
    ctrl->WriteText(" See you soon, Bo.");
    EXPECT_TRUE(view->IsDirty());
    Settle();
    {
        DialogScript script;
        script.Interact<CSaveAllDlg>(
            [](CSaveAllDlg& dialog)
            {
                dialog.GetSelectAllRev()->SetValue(true);
                wxCommandEvent check(wxEVT_CHECKBOX, CSaveAllDlg::ID_SELECT_ALL_REV);
                dialog.OnCheckSelectAllRev(check);
                Testing::PressButton(dialog, CSaveAllDlg::ID_SAVE);
            },
            "Save modified items...");
        Command(ID_SAVE_DATABASE);
        EXPECT_TRUE(script.Done());
    }
    PumpEvents();

    // 7. and 8.: the content is stored, the previous content kept as a revision under the item.
    Item stored;
    ASSERT_EQ(gDb.ReadItem(mLetter, stored, -1).mResult, RESULT_OK);
    const std::string rtf = TextOfBlob(stored.Data_());
    EXPECT_NE(rtf.find("See you soon, Bo."), std::string::npos) << rtf;
    // The index holds the item's words, the new ones too.
    EXPECT_NE(stored.FullText_().find(L"soon"), std::wstring::npos)
        << wxString(stored.FullText_()).utf8_str();
    std::set<uint32_t> revisions;
    ASSERT_EQ(gDb.GetChildren(mLetter, revisions, 4).mResult, RESULT_OK);
    ASSERT_EQ(revisions.size(), 1u);
    Item revision;
    ASSERT_EQ(gDb.ReadItem(*revisions.begin(), revision, -1).mResult, RESULT_OK);
    const std::string before = TextOfBlob(revision.Data_());
    EXPECT_NE(before.find("thank you."), std::string::npos) << before;
    EXPECT_EQ(before.find("See you soon"), std::string::npos) << before;

    // 9.: the view shows the stored content again, unchanged; the tree and the tab show the item.
    view = ViewOf(mLetter);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->IsDirty());
    ctrl = wxDynamicCast(view->FindWindow(kRtfControlId), wxRichTextCtrl);
    ASSERT_NE(ctrl, nullptr);
    EXPECT_EQ(ctrl->GetValue(), "Dear Ann,\nthank you. See you soon, Bo.");
    CMainTree* tree = mFrame->GetMainTree();
    EXPECT_EQ(tree->GetItemText(tree->GetNode(mLetter)), "Letter to Ann");
    const int page = notebook->GetSelection();
    ASSERT_GE(page, 0);
    EXPECT_EQ(notebook->GetPageText(page), "Letter to Ann");

    // A later write of the title reaches both.
    ASSERT_EQ(Testing::WriteTitle(gDb, mLetter, L"Letter to Ann (sent)").mResult, RESULT_OK);
    PumpEvents();
    EXPECT_EQ(tree->GetItemText(tree->GetNode(mLetter)), "Letter to Ann (sent)");
    EXPECT_EQ(notebook->GetPageText(notebook->GetSelection()), "Letter to Ann (sent)");
    EXPECT_FALSE(view->IsDirty());
}

TEST_F(MainRoadTest, PasswordProtectionAsksToSaveOnceAndTheSavedEditIsInTheProtectedFile)
{
    const std::wstring path = gDb.GetDbPath();
    Select(mLetter);
    IRenderer* view = ViewOf(mLetter);
    ASSERT_NE(view, nullptr);
    auto* ctrl = wxDynamicCast(view->FindWindow(kRtfControlId), wxRichTextCtrl);
    ASSERT_NE(ctrl, nullptr);
    ctrl->SetInsertionPointEnd();
    ctrl->WriteText(" Yours, Bo.");
    ASSERT_TRUE(view->IsDirty());
    Settle();
    {
        // the new password with its confirmation, then the one save question; nothing more
        DialogScript script;
        script.Interact<CPasswordProtectDialog>(
            [](CPasswordProtectDialog& d)
            {
                d.FirstField()->SetValue("pw");
                d.SecondField()->SetValue("pw");
                Testing::PressButton(d, wxID_OK);
            });
        script.Interact<CSaveAllDlg>([](CSaveAllDlg& d) { Testing::PressButton(d, CSaveAllDlg::ID_SAVE); },
                                     "Save modified items...");
        Command(ID_PASSWORD_PROTECT);
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(script.Shown().size(), 2u);
    }
    ASSERT_TRUE(gDb.IsDatabaseOpened());
    EXPECT_TRUE(gDb.IsDatabaseEncrypted());
    EXPECT_EQ(gDb.GetDbPath(), path);
    Item stored;
    ASSERT_EQ(gDb.ReadItem(mLetter, stored, -1).mResult, RESULT_OK);
    EXPECT_NE(TextOfBlob(stored.Data_()).find("Yours, Bo."), std::string::npos);

    // an edit not saved at the question is not saved behind the user's back at the close
    Select(mLetter);
    view = ViewOf(mLetter);
    ASSERT_NE(view, nullptr);
    ctrl = wxDynamicCast(view->FindWindow(kRtfControlId), wxRichTextCtrl);
    ASSERT_NE(ctrl, nullptr);
    ctrl->SetInsertionPointEnd();
    ctrl->WriteText(" P.S.");
    ASSERT_TRUE(view->IsDirty());
    Settle();
    {
        DialogScript script;
        script.Interact<CChoiceDialog>([](CChoiceDialog& d)
                                       { Testing::PressButton(d, CChoiceDialog::kFirstChoiceId + 1); },
                                       "Password protection");
        script.Interact<CSaveAllDlg>([](CSaveAllDlg& d)
                                     { Testing::PressButton(d, CSaveAllDlg::ID_DONT_SAVE); },
                                     "Save modified items...");
        Command(ID_PASSWORD_PROTECT);
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(script.Shown().size(), 2u);
    }
    ASSERT_TRUE(gDb.IsDatabaseOpened());
    EXPECT_FALSE(gDb.IsDatabaseEncrypted());
    ASSERT_EQ(gDb.ReadItem(mLetter, stored, -1).mResult, RESULT_OK);
    const std::string text = TextOfBlob(stored.Data_());
    EXPECT_NE(text.find("Yours, Bo."), std::string::npos);
    EXPECT_EQ(text.find("P.S."), std::string::npos);
}

// The text view's find dialog through the window system in the running program: Ctrl+H in the text
// opens it, typing fills its fields, its Replace all button replaces in the view, Cancel closes it, and
// Ctrl+S stores the replaced text and its words.
TEST_F(MainRoadTest, TheFindDialogReplacesInTheViewAndCtrlSStoresIt)
{
    Select(mLetter);
    IRenderer* view = ViewOf(mLetter);
    ASSERT_NE(view, nullptr);
    auto* ctrl = wxDynamicCast(view->FindWindow(kRtfControlId), wxRichTextCtrl);
    ASSERT_NE(ctrl, nullptr);
    ASSERT_TRUE(
        Testing::PumpUntil([&] { return view->FindWindow(10107) && view->FindWindow(10107)->IsShown(); }));
    wxUIActionSimulator input;
    // Without a window manager the keyboard follows the pointer.
    auto focusOn = [&](wxWindow& window)
    {
        input.MouseMove(window.GetScreenRect().GetLeftTop() + wxPoint(8, window.GetSize().y / 2));
        PumpEvents();
        window.SetFocus();
        PumpEvents();
    };
    focusOn(*ctrl);
    ctrl->SetInsertionPoint(0);
    input.Char('h', wxMOD_CONTROL);
    wxFindReplaceDialog* dialog = nullptr;
    ASSERT_TRUE(Testing::PumpUntil(
        [&]
        {
            for (wxWindow* top : wxTopLevelWindows)
                if (auto* shown = wxDynamicCast(top, wxFindReplaceDialog))
                    if (shown->IsShownOnScreen())
                        dialog = shown;
            return dialog != nullptr;
        }));
    PumpEvents();
    std::vector<wxTextCtrl*> fields;
    for (wxWindow* child : dialog->GetChildren())
        if (auto* field = wxDynamicCast(child, wxTextCtrl))
            fields.push_back(field);
    ASSERT_EQ(fields.size(), 2u);
    for (const auto& [field, text] : {std::make_pair(fields[0], "Ann"), std::make_pair(fields[1], "Eve")})
    {
        focusOn(*field);
        field->SelectAll();
        input.Text(text);
        ASSERT_TRUE(Testing::PumpUntil([&] { return field->GetValue() == text; })) << text;
    }
    auto click = [&](int id)
    {
        wxWindow* button = dialog->FindWindow(id);
        ASSERT_NE(button, nullptr);
        input.MouseMove(button->GetScreenRect().GetLeftTop() + button->GetSize() / 2);
        PumpEvents();
        input.MouseClick();
        PumpEvents();
    };
    // The view is parked while another item is shown in its tab, and shown again, the dialog still open.
    Item other;
    other.ParentId_() = mFolder;
    other.KeyText_() = L"Note";
    other.DataType_() = kRtfType;
    const std::string blob = TextBlob("{\\rtf1\\ansi Ann again}");
    other.Data_().SetData(reinterpret_cast<const unsigned char*>(blob.data()),
                          static_cast<int32_t>(blob.size()));
    ASSERT_EQ(gDb.AddItem(other).mResult, RESULT_OK);
    Settle();
    Select(other.ItemId_());
    Settle();
    ASSERT_NE(ViewOf(other.ItemId_()), view);
    Select(mLetter);
    Settle();
    ASSERT_EQ(ViewOf(mLetter), view);
    // Without a window manager nothing keeps the dialog above its window, as its style asks.
    dialog->Raise();
    PumpEvents();
    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Replace all");
        click(wxID_REPLACE_ALL);
        ASSERT_TRUE(Testing::PumpUntil([&] { return script.Shown().size() == 1; }));
        EXPECT_EQ(script.Shown()[0].message, "1 replacements.");
    }
    EXPECT_EQ(ctrl->GetValue(), "Dear Eve,\nthank you.");
    EXPECT_TRUE(view->IsDirty());
    // The other item's view is left alone.
    if (IRenderer* otherView = ViewOf(other.ItemId_()))
        if (auto* otherCtrl = wxDynamicCast(otherView->FindWindow(kRtfControlId), wxRichTextCtrl))
            EXPECT_EQ(otherCtrl->GetValue(), "Ann again");
    click(wxID_CANCEL);
    // The dialog goes (it is not only hidden).
    ASSERT_TRUE(Testing::PumpUntil(
        [&]
        {
            for (wxWindow* top : wxTopLevelWindows)
                if (top == dialog)
                    return false;
            return true;
        }));

    focusOn(*ctrl);
    {
        DialogScript script;
        script.Interact<CSaveAllDlg>([](CSaveAllDlg& d) { Testing::PressButton(d, CSaveAllDlg::ID_SAVE); },
                                     "Save modified items...");
        input.Char('s', wxMOD_CONTROL);
        ASSERT_TRUE(Testing::PumpUntil([&] { return script.Done(); }));
    }
    PumpEvents();
    Item stored;
    ASSERT_EQ(gDb.ReadItem(mLetter, stored, -1).mResult, RESULT_OK);
    const std::string rtf = TextOfBlob(stored.Data_());
    EXPECT_NE(rtf.find("Dear Eve,"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.find("Ann"), std::string::npos) << rtf;
    EXPECT_NE(stored.FullText_().find(L"eve"), std::wstring::npos);
}

} // namespace
} // namespace Korvel
