// A window and a real temporary database for the tests of the item lists, with the settings of the test
// program in a private folder (set once, before any settings object binds its store).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <wx/frame.h>
#include <wx/image.h>

#include "storix/db_backend.h"
#include "gui_pump.h"
#include "storix/records.h"
#include "settings.h"
#include "temp_dir.h"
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
