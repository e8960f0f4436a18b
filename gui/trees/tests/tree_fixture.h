// A window and a real temporary database for the tests of the item lists, with the settings of the test
// program in a private folder (set once, before any settings object binds its store).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/imaglist.h>
#include <wx/mstream.h>

#include "storix/db_backend.h"
#include "gui_pump.h"
#include "storix/records.h"
#include "settings.h"
#include "temp_dir.h"
#include "tree_list_ctrl.h"
#include "test_process.h"
#include "utf.h"

namespace Korvel::Testing
{

// Settings go to a folder of this test program's own for the whole run.
inline void UsePrivateSettings()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    const std::string& dir = ProgramScratchFolder();
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("KORVEL_SYSTEM_CONFIG_DIR", (dir + "/system").c_str(), 1);
    unsetenv("KorvelRegKey");
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
}

// An icon of one colour in the database, stored as PNG as the modules store theirs; its icon id.
inline uint32_t AddPictureIcon(CDbBackend& db, unsigned char red, unsigned char green, unsigned char blue)
{
    wxImage picture(16, 16);
    picture.SetRGB(wxRect(0, 0, 16, 16), red, green, blue);
    wxMemoryOutputStream out;
    EXPECT_TRUE(picture.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::vector<unsigned char> png(out.GetSize());
    out.CopyTo(png.data(), png.size());
    Icon icon;
    icon.GetImage().SetData(png.data(), static_cast<int32_t>(png.size()));
    EXPECT_EQ(db.AddIcon(icon).mResult, RESULT_OK);
    return icon.GetIconId();
}

// Gives an item an icon, as a module does when it makes a file item.
inline void WriteIconId(CDbBackend& db, uint32_t itemId, uint32_t iconId)
{
    Item write;
    write.ItemId_() = itemId;
    write.IconId_() = iconId;
    uint32_t revision = 0;
    EXPECT_EQ(db.WriteItem(write, 0x4, false, revision).mResult, RESULT_OK);
}

// The colour in the middle of the picture that a list shows on a node.
inline wxColour PictureColour(const CTreeListCtrl& list, const wxTreeItemId& node)
{
    const int index = list.GetItemImage(node);
    if (index < 0 || !list.GetImageList())
        return wxColour();
    const wxImage image = list.GetImageList()->GetBitmap(index).ConvertToImage();
    return wxColour(image.GetRed(8, 8), image.GetGreen(8, 8), image.GetBlue(8, 8));
}

class TreeDbTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UsePrivateSettings();
        mFrame = new wxFrame(nullptr, wxID_ANY, "trees", wxDefaultPosition, wxSize(700, 500));
        mFrame->Show();
    }
    void TearDown() override
    {
        mFrame->Destroy();
        PumpEvents();
        if (mDb.IsDatabaseOpened())
            mDb.CloseDatabase();
    }

    void Open(const std::string& name = "outline \u00e4.kvd")
    {
        const Result r = mDb.OpenDatabase(Utf8ToWide(mDir.File(name)), L"");
        ASSERT_EQ(r.mResult, RESULT_OK);
    }
    uint32_t Add(uint32_t parent, const std::wstring& title, const std::wstring& dataType = L"")
    {
        Item item;
        item.ParentId_() = parent;
        item.KeyText_() = title;
        item.DataType_() = dataType;
        const Result r = mDb.AddItem(item);
        EXPECT_EQ(r.mResult, RESULT_OK);
        return item.ItemId_();
    }
    Item Read(uint32_t id, int32_t mask = -1)
    {
        Item item;
        EXPECT_EQ(mDb.ReadItem(id, item, mask).mResult, RESULT_OK);
        return item;
    }

    TempDir mDir;
    CDbBackend mDb;
    wxFrame* mFrame = nullptr;
};

} // namespace Korvel::Testing
