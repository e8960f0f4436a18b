// The title formatting dialog writes what it shows, item by item, and opens blank for several items.
#include "label_formatting_dlg.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/clrpicker.h>

#include "dialog_script.h"
#include "tree_fixture.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;

// Tests work on the dialog and the database alone, without a list. Each one stores items with a
// given formatting, operates the dialog, and reads the items back.
class LabelFormattingDlgTest : public Testing::TreeDbTest
{
protected:
    void SetUp() override
    {
        TreeDbTest::SetUp();
        Open();
    }
    uint32_t AddFormatted(const std::wstring& formatting)
    {
        const uint32_t id = Add(0, L"item");
        // The second record holds only the id and the formatting, and mask 0x2 limits the write to
        // the formatting.
        Item item;
        item.ItemId_() = id;
        item.Formatting_() = formatting;
        uint32_t rev = 0;
        EXPECT_EQ(mDb.WriteItem(item, 0x2, false, rev).mResult, RESULT_OK);
        return id;
    }
    // Runs the dialog on the ids: choose sets the controls, then the apply button is pressed.
    // Returns the result of the dialog.
    int Apply(std::vector<uint32_t>& ids, const std::function<void(CLabelFormattingDlg&)>& choose)
    {
        CLabelFormattingDlg dialog(mFrame, &mDb, ids, "Title formatting");
        // ShowModal blocks until the dialog closes, so the steps must be registered before it is
        // called.
        DialogScript script;
        script.Interact<CLabelFormattingDlg>(
            [&](CLabelFormattingDlg& d)
            {
                choose(d);
                Testing::PressButton(d, CLabelFormattingDlg::ID_APPLY);
            });
        return dialog.ShowModal();
    }
};

TEST_F(LabelFormattingDlgTest, OneItemStartsFromItsFormatting)
{
    // Mask 5 is 1 + 4, bold and background, so the text colour stays unticked and its picker
    // disabled.
    std::vector<uint32_t> ids{AddFormatted(L"1;5;;FFFF00")};
    CLabelFormattingDlg dialog(mFrame, &mDb, ids, "Title formatting");
    EXPECT_TRUE(dialog.GetBoldBox()->GetValue());
    EXPECT_FALSE(dialog.GetForeBox()->GetValue());
    EXPECT_FALSE(dialog.GetForePicker()->IsEnabled());
    EXPECT_TRUE(dialog.GetBackBox()->GetValue());
    EXPECT_TRUE(dialog.GetBackPicker()->IsEnabled());
    EXPECT_EQ(dialog.GetBackPicker()->GetColour(), wxColour(255, 255, 0));
}

TEST_F(LabelFormattingDlgTest, SeveralItemsStartBlankAndAllGetTheSameFormatting)
{
    // Both items are bold, yet the box starts unticked: the dialog does not even take over a
    // formatting the items share.
    std::vector<uint32_t> ids{AddFormatted(L"1;1;"), AddFormatted(L"1;1;")};
    const int result = Apply(ids,
                             [](CLabelFormattingDlg& d)
                             {
                                 EXPECT_FALSE(d.GetBoldBox()->GetValue());
                                 // Ticking the box is what brings the colour into the mask; the
                                 // picker then gives 12, 34 and AB for the text.
                                 d.GetForeBox()->SetValue(true);
                                 d.GetForePicker()->SetColour(wxColour(0x12, 0x34, 0xAB));
                             });
    EXPECT_EQ(result, wxID_OK);
    for (uint32_t id : ids)
        EXPECT_EQ(Read(id).Formatting_(), L"1;2;1234AB");
}

TEST_F(LabelFormattingDlgTest, NothingTickedClearsTheFormatting)
{
    std::vector<uint32_t> ids{AddFormatted(L"1;7;000000;FFFFFF")};
    Apply(ids,
          [](CLabelFormattingDlg& d)
          {
              // With all three boxes off the mask is 0, which is stored as an empty text.
              d.GetBoldBox()->SetValue(false);
              d.GetForeBox()->SetValue(false);
              d.GetBackBox()->SetValue(false);
          });
    EXPECT_EQ(Read(ids[0]).Formatting_(), L"");
}

TEST_F(LabelFormattingDlgTest, AFailedWriteStopsTheLoopAndTheDialogStillCloses)
{
    // Writes fail from the first write on: the first item stays written, the third untouched.
    std::vector<uint32_t> ids{AddFormatted(L""), AddFormatted(L""), AddFormatted(L"")};
    // Turns the simulated error on from the event of the first successful write, so the second
    // write is the first to fail.
    struct FailAfterFirstWrite : ISubscriber
    {
        void DbEvent_OnWriteItem(const Item&, int) override
        {
            CSimErrors::Instance().SetSimulateErrorOn(CSimErrors::WRITE_ITEM);
        }
    } failer;
    // Subscribed only after the items are stored; those writes would otherwise already trigger the
    // error.
    mDb.AddSubscriber(&failer);
    CLabelFormattingDlg dialog(mFrame, &mDb, ids, "Title formatting");
    DialogScript script;
    script.Interact<CLabelFormattingDlg>(
        [&](CLabelFormattingDlg& d)
        {
            d.GetBoldBox()->SetValue(true);
            Testing::PressButton(d, CLabelFormattingDlg::ID_APPLY);
        });
    // Answers the message box that the failed write opens while the apply button is being handled.
    script.MessageBox(wxID_OK);
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    // The error switch is shared by the whole program, so leaving it on would make writes in later
    // tests fail.
    CSimErrors::Instance().SetSimulateErrorOff(CSimErrors::WRITE_ITEM);
    // failer is a local object and must be taken off the database before it goes out of scope.
    mDb.RemoveSubscriber(&failer);
    EXPECT_EQ(Read(ids[0]).Formatting_(), L"1;1;");
    EXPECT_EQ(Read(ids[1]).Formatting_(), L"");
    EXPECT_EQ(Read(ids[2]).Formatting_(), L"");
}

} // namespace
} // namespace Korvel
