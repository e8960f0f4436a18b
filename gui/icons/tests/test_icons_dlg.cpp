// The icons dialog on real databases: which picture files become icons (the refusal table at the size
// limit, the picture size, files that are no picture or cannot be read), Add through the file chooser,
// Apply and Remove checked in the database, the preselected icon of one item, the hidden Apply without
// items, and a picture per entry also when a stored icon does not decode.
#include "icons_dlg.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/mstream.h>

#include <zlib.h>

#include "dialog_script.h"
#include "screenshot.h"
#include "tree_fixture.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;
using Testing::PressButton;

// A PNG of side x height pixels of one colour, grown to exactly `size` bytes by a text chunk when asked.
std::vector<unsigned char> Png(int width, int height, const wxColour& colour, size_t size = 0)
{
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), colour.Red(), colour.Green(), colour.Blue());
    wxMemoryOutputStream out;
    // The toolkit writes a PNG only when its PNG handler is registered; without it SaveFile
    // returns false.
    EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::vector<unsigned char> png(out.GetLength());
    out.CopyTo(png.data(), png.size());
    if (size == 0)
        return png;
    // The padding is worked out from the finished length: a picture of 100 bytes and a size of
    // 10240 give a base of 112, so the chunk carries 10128 data bytes, and 100 + 4 + 4 + 10128 + 4
    // is 10240 again.
    const size_t base = png.size() + 12; // length, type and check sum of the chunk
    // The 8 bytes are the keyword "Comment" and its closing zero; with less room the resize below
    // would cut into them.
    EXPECT_GE(size, base + 8);
    std::vector<unsigned char> chunk = {'t', 'E', 'X', 't', 'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    chunk.resize(4 + (size - base), ' ');
    // A PNG chunk's length counts its data alone, so the four type bytes are taken off; the check
    // sum covers type and data but not the length.
    const uint32_t length = static_cast<uint32_t>(chunk.size() - 4);
    const uint32_t crc = static_cast<uint32_t>(crc32(0, chunk.data(), static_cast<uInt>(chunk.size())));
    // PNG numbers are stored highest byte first, whatever the machine's own order, so length and
    // check sum are split by shifts.
    std::vector<unsigned char> framed = {
        static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
        static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)};
    framed.insert(framed.end(), chunk.begin(), chunk.end());
    for (int shift : {24, 16, 8, 0})
        framed.push_back(static_cast<unsigned char>(crc >> shift));
    // Before the closing chunk (the last 12 bytes).
    png.insert(png.end() - 12, framed.begin(), framed.end());
    EXPECT_EQ(png.size(), size);
    return png;
}

// Fixture for tests that build a real dialog over a database. StoreIcon, Icons, IconOf and SetIcon
// go to the database directly, so a test can prepare a state without the dialog and check
// afterwards what the dialog stored; Select, Activate, Enabled and Shown work on the dialog's
// controls.
class IconsDlgTest : public Testing::TreeDbTest
{
protected:
    void SetUp() override
    {
        TreeDbTest::SetUp();
        Open();
    }
    std::string WriteFile(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        const std::string path = mDir.File(name);
        // Binary mode keeps the bytes as given on every platform, and the stream closes when the
        // function returns, so the file is complete before it is read.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }
    // Stores bytes without the dialog's checks, so a test can put in even what ImportIcon would
    // refuse. The id is read only after AddIcon has run. The check is an EXPECT because gtest's
    // ASSERT macros return no value and cannot stand in a function that must return one.
    uint32_t StoreIcon(const std::vector<unsigned char>& bytes)
    {
        Icon icon;
        icon.GetImage().SetData(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_EQ(mDb.AddIcon(icon).mResult, RESULT_OK);
        return icon.GetIconId();
    }
    std::vector<Icon> Icons()
    {
        std::vector<Icon> icons;
        EXPECT_EQ(mDb.GetAllIcons(icons).mResult, RESULT_OK);
        return icons;
    }
    // An item without an icon reads as 0 here; the tests rely on that after a removal.
    uint32_t IconOf(uint32_t itemId) { return Read(itemId, 0x2).IconId_(); }
    void SetIcon(uint32_t itemId, uint32_t iconId)
    {
        Item item;
        item.ItemId_() = itemId;
        item.IconId_() = iconId;
        uint32_t revision = 0;
        // A failing ASSERT leaves only this helper; the calling test runs on.
        ASSERT_EQ(mDb.WriteItem(item, 0x4, false, revision).mResult, RESULT_OK);
    }
    // Selects exactly the entries with these labels, as a click would (the list sends its events).
    static void Select(wxListCtrl* list, const std::vector<uint32_t>& iconIds)
    {
        // Entries not asked for are cleared, so an earlier selection does not linger. An id
        // without an entry is passed over silently.
        for (long i = 0; i < list->GetItemCount(); ++i)
        {
            bool wanted = false;
            for (uint32_t id : iconIds)
                wanted = wanted || list->GetItemText(i) == std::to_wstring(id);
            // The last argument is the mask of state bits to change, so the entry's focus and
            // other states stay as they are.
            list->SetItemState(i, wanted ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        }
    }
    static void Activate(wxListCtrl* list, long entry)
    {
        // The event names the entry without selecting it, so the selection stays as the test left
        // it. ProcessEvent runs the handlers before it returns, and the database can be checked on
        // the next line.
        wxListEvent event(wxEVT_LIST_ITEM_ACTIVATED, list->GetId());
        event.SetEventObject(list);
        event.m_itemIndex = entry;
        list->GetEventHandler()->ProcessEvent(event);
    }
    // The id must belong to a window of the dialog, as FindWindow gives null otherwise. A hidden
    // button is still found, and IsShown reports the button's own flag, so Shown also works on a
    // dialog that was never shown itself.
    static bool Enabled(wxDialog& d, int id) { return d.FindWindow(id)->IsEnabled(); }
    static bool Shown(wxDialog& d, int id) { return d.FindWindow(id)->IsShown(); }

    // Answers are queued before the call that opens a message box or dialog, because a modal call
    // does not return until it is answered.
    DialogScript mScript;
    const std::vector<uint32_t> mNone;
};

// One row of the refusal table. `bytes` is read only for kind 0, and `width` and `height` only for
// kind 1; kind 0 is 16 x 16 whatever the row says.
struct RefusalCase
{
    const char* file;
    // 0: a 16 x 16 PNG of `bytes` bytes; 1: a PNG of width x height; 2: text; 3: no file; 4: a folder.
    int kind;
    size_t bytes;
    int width;
    int height;
    const char* message; // empty when the file is taken
};

// Joins the database fixture to the case table through the plain parameter interface, since
// TestWithParam would bring a second Test base. gtest builds a new fixture object for each row.
class IconRefusalTest : public IconsDlgTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(IconRefusalTest, ImportTakesOnlyAReadableSixteenBySixteenPictureOfAtMostTenKilobytes)
{
    const RefusalCase& c = GetParam();
    // For kind 3 nothing is written later, so this path leads to no file.
    std::string path = mDir.File(c.file);
    std::vector<unsigned char> bytes;
    if (c.kind == 0)
        bytes = Png(16, 16, *wxRED, c.bytes);
    else if (c.kind == 1)
        bytes = Png(c.width, c.height, *wxBLUE);
    else if (c.kind == 2)
        bytes = {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e', '\n'};
    if (c.kind <= 2)
        path = WriteFile(c.file, bytes);
    else if (c.kind == 4)
    {
        ASSERT_TRUE(wxFileName::Mkdir(path));
    }

    const bool taken = std::string(c.message).empty();
    // Queued only for a refusal: a row that should be taken has no answer waiting, and the check
    // on Shown() proves that no box came up.
    if (!taken)
        mScript.MessageBox(wxID_OK, "Error");
    CIconsDlg dialog(mFrame, &mDb, mNone, "Database icons");
    EXPECT_EQ(dialog.ImportIcon(wxString::FromUTF8(path)), taken);
    const std::vector<Icon> icons = Icons();
    if (taken)
    {
        ASSERT_EQ(icons.size(), 1u);
        // The icon holds the file's bytes, unchanged.
        const CBlob& image = icons[0].GetImage();
        EXPECT_EQ(std::vector<unsigned char>(image.GetData(), image.GetData() + image.GetLength()), bytes);
        EXPECT_TRUE(mScript.Shown().empty());
    }
    else
    {
        EXPECT_TRUE(icons.empty());
        // ASSERT rather than EXPECT, because the lines below index the first box.
        ASSERT_EQ(mScript.Shown().size(), 1u);
        EXPECT_EQ(mScript.Shown()[0].message, wxString::FromUTF8(c.message));
        EXPECT_TRUE(mScript.Shown()[0].style & wxICON_ERROR);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, IconRefusalTest,
    ::testing::Values(
        RefusalCase{"limit.png", 0, 10240, 16, 16, ""}, RefusalCase{"small.png", 1, 0, 16, 16, ""},
        RefusalCase{"over.png", 0, 10241, 16, 16,
                    "Image over.png could not be loaded (too big, must be <10Kb)."},
        RefusalCase{"wide.png", 1, 0, 17, 16,
                    "Image wide.png could not be loaded (wrong size, must be 16x16)."},
        RefusalCase{"big.png", 1, 0, 32, 32,
                    "Image big.png could not be loaded (wrong size, must be 16x16)."},
        RefusalCase{"text.png", 2, 0, 0, 0, "Image text.png could not be loaded (unknown format)."},
        RefusalCase{"missing.png", 3, 0, 0, 0,
                    "Image missing.png could not be loaded (does not exist or is not readable)."},
        RefusalCase{"folder.png", 4, 0, 0, 0,
                    "Image folder.png could not be loaded (does not exist or is not readable)."}));

TEST_F(IconsDlgTest, AnEmptyFileIsAReadErrorAndTheSamePictureTwiceIsOneIcon)
{
    const std::string empty = WriteFile("empty.png", {});
    mScript.MessageBox(wxID_OK, "Error");
    CIconsDlg dialog(mFrame, &mDb, mNone, "Database icons");
    EXPECT_FALSE(dialog.ImportIcon(wxString::FromUTF8(empty)));
    EXPECT_EQ(mScript.Shown().at(0).message, "Image empty.png could not be loaded (file read error).");
    // Equal pictures give equal bytes under two names, so both imports succeed while the database
    // keeps one icon, and the match cannot rest on the name.
    const std::string one = WriteFile("one.png", Png(16, 16, *wxGREEN));
    const std::string same = WriteFile("same.png", Png(16, 16, *wxGREEN));
    EXPECT_TRUE(dialog.ImportIcon(wxString::FromUTF8(one)));
    EXPECT_TRUE(dialog.ImportIcon(wxString::FromUTF8(same)));
    EXPECT_EQ(Icons().size(), 1u);
}

TEST_F(IconsDlgTest, AddImportsTheChosenFileAndListsIt)
{
    const std::string path = WriteFile("green.png", Png(16, 16, *wxGREEN));
    const uint32_t item = Add(0, L"item");
    mScript.Interact<CIconsDlg>(
        [&](CIconsDlg& d)
        {
            EXPECT_EQ(d.GetIconList()->GetItemCount(), 0);
            // The chooser's script is queued from inside the outer one, just before the press that
            // opens the chooser, since PressButton returns only after the chooser is done.
            mScript.Interact<wxFileDialog>(
                [&](wxFileDialog& chooser)
                {
                    EXPECT_EQ(chooser.GetMessage(), "Add icon(s)");
                    Testing::AcceptChooser(chooser, wxString::FromUTF8(path));
                });
            PressButton(d, CIconsDlg::ID_ADD);
            ASSERT_EQ(d.GetIconList()->GetItemCount(), 1);
            EXPECT_EQ(d.GetIconList()->GetItemText(0), std::to_wstring(Icons().at(0).GetIconId()));
            Testing::PumpEvents();
            if (std::getenv("KORVEL_TEST_SCREENSHOTS"))
                Testing::SaveScreenshot(d, Testing::ScreenshotPath("icons_dialog_after_add"));
            // Leaves the modal loop so that ShowModal below returns. Cancel does not undo an
            // import: the icon is still in the database afterwards.
            PressButton(d, wxID_CANCEL);
        });
    std::vector<uint32_t> ids{item};
    CIconsDlg dialog(mFrame, &mDb, ids, "Database icons");
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(Icons().size(), 1u);
}

TEST_F(IconsDlgTest, ARefusedFileAsksWhetherToGoOnAndTheListIsRefreshedEitherWay)
{
    // One byte passes the checks on existence and size, so the refusal comes from decoding.
    const std::string bad = WriteFile("bad.png", {'x'});
    mScript.Interact<CIconsDlg>(
        [&](CIconsDlg& d)
        {
            mScript.Interact<wxFileDialog>([&](wxFileDialog& chooser)
                                           { Testing::AcceptChooser(chooser, wxString::FromUTF8(bad)); });
            mScript.MessageBox(wxID_OK, "Error");
            // The question is asked although the only chosen file has already failed.
            mScript.MessageBox(wxID_NO, "Add icons");
            PressButton(d, CIconsDlg::ID_ADD);
            PressButton(d, wxID_CANCEL);
        });
    CIconsDlg dialog(mFrame, &mDb, mNone, "Database icons");
    dialog.ShowModal();
    // Four windows in the order they opened: the icons dialog, the chooser, the error box and the
    // question; hence the indexes 2 and 3 below.
    ASSERT_EQ(mScript.Shown().size(), 4u);
    EXPECT_EQ(mScript.Shown()[2].message, "Image bad.png could not be loaded (unknown format).");
    EXPECT_EQ(mScript.Shown()[3].message,
              "An error occurred with one of the icons. Do you want to continue with the others?");
    EXPECT_TRUE(Icons().empty());
}

TEST_F(IconsDlgTest, ApplyGivesEveryItemTheSelectedIconAndRemoveTakesItOffThemAgain)
{
    const uint32_t red = StoreIcon(Png(16, 16, *wxRED));
    const uint32_t blue = StoreIcon(Png(16, 16, *wxBLUE));
    const uint32_t a = Add(0, L"a");
    const uint32_t b = Add(a, L"b");
    const uint32_t other = Add(0, L"other");
    // This item is not among the dialog's ids, so its icon must survive both Apply and Remove of
    // another icon.
    SetIcon(other, red);
    const std::vector<uint32_t> ids{a, b};
    CIconsDlg dialog(mFrame, &mDb, ids, "Database icons");
    wxListCtrl* list = dialog.GetIconList();
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_TRUE(Shown(dialog, CIconsDlg::ID_APPLY));
    EXPECT_FALSE(Enabled(dialog, CIconsDlg::ID_APPLY));
    EXPECT_FALSE(Enabled(dialog, CIconsDlg::ID_REMOVE));

    // With two icons selected Apply is off, since it needs exactly one, while Remove takes any
    // number. The activation below still works: entry 1 is blue, yet both items get red, the first
    // selected entry.
    Select(list, {red, blue});
    EXPECT_FALSE(Enabled(dialog, CIconsDlg::ID_APPLY));
    EXPECT_TRUE(Enabled(dialog, CIconsDlg::ID_REMOVE));
    // Activating an entry applies the first selected one in list order.
    Activate(list, 1);
    EXPECT_EQ(IconOf(a), red);
    EXPECT_EQ(IconOf(b), red);

    Select(list, {blue});
    EXPECT_TRUE(Enabled(dialog, CIconsDlg::ID_APPLY));
    PressButton(dialog, CIconsDlg::ID_APPLY);
    EXPECT_EQ(IconOf(a), blue);
    EXPECT_EQ(IconOf(b), blue);
    EXPECT_EQ(IconOf(other), red);

    Select(list, {blue});
    PressButton(dialog, CIconsDlg::ID_REMOVE);
    // Removing the icon from the database also resets the items that used it to 0.
    EXPECT_EQ(IconOf(a), 0u);
    EXPECT_EQ(IconOf(b), 0u);
    EXPECT_EQ(IconOf(other), red);
    ASSERT_EQ(Icons().size(), 1u);
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0), std::to_wstring(red));
    // The removed entry took the selection with it, so the button is off again.
    EXPECT_FALSE(Enabled(dialog, CIconsDlg::ID_REMOVE));
}

TEST_F(IconsDlgTest, OneItemPreselectsItsIconAndNoItemHidesApply)
{
    // Stored first so that blue is not the first entry; preselecting entry 0 by mistake would then
    // show.
    StoreIcon(Png(16, 16, *wxRED));
    const uint32_t blue = StoreIcon(Png(16, 16, *wxBLUE));
    const uint32_t item = Add(0, L"item");
    const uint32_t plain = Add(0, L"plain");
    SetIcon(item, blue);
    {
        const std::vector<uint32_t> ids{item};
        CIconsDlg dialog(mFrame, &mDb, ids, "Database icons");
        std::vector<uint32_t> selected;
        dialog.GetSelectedIcons(selected);
        EXPECT_EQ(selected, std::vector<uint32_t>{blue});
        EXPECT_TRUE(Enabled(dialog, CIconsDlg::ID_APPLY));
    }
    {
        const std::vector<uint32_t> ids{plain};
        CIconsDlg dialog(mFrame, &mDb, ids, "Database icons");
        EXPECT_EQ(dialog.GetIconList()->GetSelectedItemCount(), 0);
    }
    const std::vector<uint32_t> none;
    CIconsDlg dialog(mFrame, &mDb, none, "Database icons");
    EXPECT_FALSE(Shown(dialog, CIconsDlg::ID_APPLY));
    // Activation does not pass through the hidden button, so it is tried by itself. `item` had
    // blue already; it is `plain`, still at 0, that shows nothing was applied.
    Select(dialog.GetIconList(), {blue});
    Activate(dialog.GetIconList(), 1);
    EXPECT_EQ(IconOf(item), blue);
    EXPECT_EQ(IconOf(plain), 0u);
}

TEST_F(IconsDlgTest, AStoredIconThatDoesNotDecodeKeepsEveryLaterEntryOnItsOwnPicture)
{
    StoreIcon(Png(16, 16, *wxRED));
    const std::vector<unsigned char> broken = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'};
    // The broken icon sits in the middle: if it got no picture, the image list would hold two, and
    // the third entry's index 2 would point past the end.
    StoreIcon(broken);
    StoreIcon(Png(16, 16, *wxBLUE));
    const std::vector<uint32_t> none;
    CIconsDlg dialog(mFrame, &mDb, none, "Database icons");
    wxListCtrl* list = dialog.GetIconList();
    ASSERT_EQ(list->GetItemCount(), 3);
    ASSERT_EQ(dialog.GetImageList()->GetImageCount(), 3);
    // The entry of the last icon shows its own blue picture, not a neighbour's.
    wxListItem entry;
    entry.SetId(2);
    // GetItem fills in only the fields named in the mask; without this bit the image index would
    // not be fetched.
    entry.SetMask(wxLIST_MASK_IMAGE);
    ASSERT_TRUE(list->GetItem(entry));
    const wxImage shown = dialog.GetImageList()->GetBitmap(entry.GetImage()).ConvertToImage();
    // A pixel from the middle tells the pictures apart: blue reads red 0 and blue 255, while the
    // red neighbour would read 255 and 0.
    EXPECT_EQ(shown.GetRed(8, 8), 0);
    EXPECT_EQ(shown.GetBlue(8, 8), 255);
}

} // namespace
} // namespace Korvel
