// The dialogs of the main window, opened by their commands on a small database and shown for real: at
// the size their sizers give them, every text fits its control (nothing is cut off or runs past the
// dialog's edge), in the toolkit's own theme and font.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/listbox.h>

#include "about_dlg.h"
#include "add_remove_tags_dlg.h"
#include "command_table.h"
#include "custom_keys_dlg.h"
#include "dialog_script.h"
#include "frame_test_env.h"
#include "label_fit.h"
#include "label_formatting_dlg.h"
#include "password_dialogs.h"
#include "item_view_notebook.h"
#include "save_all_dlg.h"
#include "save_all_list.h"
#include "screenshot.h"
#include "search_dlg.h"
#include "settings_dlg.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::PumpEvents;

struct DialogCase
{
    const char* name;
    int command;
    bool selection; // the command works on the selected item
    std::function<void(DialogScript&, std::vector<std::string>&)> expect;
};

// The dialog of class T is shown; its texts are checked and it is cancelled.
template <class T> std::function<void(DialogScript&, std::vector<std::string>&)> Checked()
{
    return [](DialogScript& script, std::vector<std::string>& cutOff)
    {
        script.Interact<T>(
            [&cutOff](T& dialog)
            {
                dialog.Layout();
                cutOff = Testing::LabelsCutOff(dialog);
                if (!cutOff.empty())
                    Testing::SaveScreenshot(dialog,
                                            Testing::ScreenshotPath(dialog.GetClassInfo()->GetClassName()));
                dialog.EndModal(wxID_CANCEL);
            });
    };
}

void PrintTo(const DialogCase& c, std::ostream* os)
{
    *os << c.name;
}

class DialogLayoutTest : public Testing::FrameOnDiskTest
{
protected:
    void SetUp() override
    {
        FrameOnDiskTest::SetUp();
        const std::wstring path = mDir.WFile("layout.kvd");
        {
            CDbBackend db;
            ASSERT_EQ(db.OpenDatabase(path, L"").mResult, RESULT_OK);
            mItem = Add(db, 0, L"A rather long item title that the dialogs quote", L"budget, plans");
        }
        ASSERT_TRUE(mFrame->OpenDatabase(path, false));
        Settle();
    }

    uint32_t mItem = 0;
};

class DialogLayout : public DialogLayoutTest, public ::testing::WithParamInterface<DialogCase>
{
};

TEST_P(DialogLayout, EveryTextFitsItsControl)
{
    if (GetParam().selection)
        Select({mItem});
    std::vector<std::string> cutOff;
    {
        DialogScript script;
        GetParam().expect(script, cutOff);
        Command(GetParam().command);
        PumpEvents();
    }
    std::string all;
    for (const std::string& line : cutOff)
        all += line + "\n";
    EXPECT_TRUE(cutOff.empty()) << all;
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogLayout,
    ::testing::Values(
        DialogCase{"Search", ID_SEARCH_ADVANCED, false, Checked<CSearchDlg>()},
        DialogCase{"PasswordProtect", ID_PASSWORD_PROTECT, false, Checked<CPasswordProtectDialog>()},
        DialogCase{"Settings", ID_SETTINGS, false, Checked<CSettingsDlg>()},
        DialogCase{"Keys", ID_CUSTOM_KEYS, false, Checked<CCustomKeysDlg>()},
        DialogCase{"About", ID_ABOUT, false, Checked<CAboutDlg>()},
        DialogCase{"TitleFormatting", ID_LABEL_FORMATTING, true, Checked<CLabelFormattingDlg>()},
        DialogCase{"Tags", ID_ADD_REMOVE_TAGS, true, Checked<CAddRemoveTagsDlg>()}),
    [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

// The texts of a dialog shown for real at the size its sizers give it; a screenshot where one does not fit.
std::string CutOffTexts(wxDialog& dialog)
{
    dialog.Show();
    PumpEvents();
    const std::vector<std::string> cutOff = Testing::LabelsCutOff(dialog);
    if (!cutOff.empty())
        Testing::SaveScreenshot(dialog, Testing::ScreenshotPath(dialog.GetClassInfo()->GetClassName()));
    std::string all;
    for (const std::string& line : cutOff)
        all += line + "\n";
    dialog.Hide();
    return all;
}

// The save question that closing with changed items asks, with an item listed.
TEST_F(DialogLayoutTest, TheSaveAllDialogFitsItsTexts)
{
    // A notebook of its own, with no views: the listed item is put in directly.
    auto* notebook = new CItemViewNotebook(mFrame, &gDb, nullptr);
    CSaveAllDlg dialog(mFrame, *notebook, nullptr);
    Item listed;
    listed.ItemId_() = mItem;
    listed.KeyText_() = L"A rather long item title that the dialogs quote";
    listed.ParentId_() = 0;
    dialog.GetList()->InsertKvItem(listed);
    EXPECT_EQ(CutOffTexts(dialog), "");
    notebook->Destroy();
}

// The keyboard-shortcuts dialog shows every category's commands whole, whichever category is chosen.
TEST_F(DialogLayoutTest, EveryCategoryOfTheKeysDialogShowsItsCommandsWhole)
{
    std::vector<std::string> cutOff;
    size_t categories = 0;
    {
        DialogScript script;
        script.Interact<CCustomKeysDlg>(
            [&](CCustomKeysDlg& dialog)
            {
                std::vector<wxListBox*> lists;
                for (wxWindow* child : dialog.GetChildren())
                    if (auto* list = dynamic_cast<wxListBox*>(child))
                        lists.push_back(list);
                ASSERT_EQ(lists.size(), 2u);
                wxListBox* categoryList = lists[0];
                categories = categoryList->GetCount();
                for (unsigned i = 0; i < categoryList->GetCount(); ++i)
                {
                    categoryList->SetSelection(static_cast<int>(i));
                    wxCommandEvent chosen(wxEVT_LISTBOX, categoryList->GetId());
                    chosen.SetEventObject(categoryList);
                    chosen.SetInt(static_cast<int>(i));
                    categoryList->GetEventHandler()->ProcessEvent(chosen);
                    PumpEvents();
                    for (const std::string& line : Testing::LabelsCutOff(dialog))
                        cutOff.push_back(line);
                }
                if (!cutOff.empty())
                    Testing::SaveScreenshot(dialog, Testing::ScreenshotPath("keys"));
                dialog.EndModal(wxID_CANCEL);
            });
        Command(ID_CUSTOM_KEYS);
        PumpEvents();
    }
    EXPECT_GT(categories, 3u);
    std::string all;
    for (const std::string& line : cutOff)
        all += line + "\n";
    EXPECT_TRUE(cutOff.empty()) << all;
}

// The password prompt comes from opening a protected file; it is made here as that step makes it.
TEST_F(DialogLayoutTest, ThePasswordPromptFitsItsTexts)
{
    CEnterPasswordDialog prompt(mFrame, mDir.WFile("a protected database with a long name.kvd"));
    prompt.Show();
    PumpEvents();
    const std::vector<std::string> cutOff = Testing::LabelsCutOff(prompt);
    EXPECT_TRUE(cutOff.empty()) << (cutOff.empty() ? std::string() : cutOff.front());
    prompt.Hide();
}

} // namespace
} // namespace Korvel
