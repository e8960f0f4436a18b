// Rebuild search index (File) in the main window on a real database: offered once a database is open, it
// asks first, and on OK the titles whose index rows were emptied under the back end are found again.
#include "main_frame.h"

#include <gtest/gtest.h>
#include <sqlcipher/sqlite3.h>

#include "command_table.h"
#include "dialog_script.h"
#include "frame_test_env.h"
#include "gui_pump.h"
#include "kv_app.h"
#include "storix/db_backend.h"

namespace Korvel
{
namespace
{

using Testing::DialogScript;

class ReindexMenuTest : public Testing::FrameOnDiskTest
{
protected:
    bool MenuEnabled(int id)
    {
        Settle();
        return Enabled(id);
    }

    bool TitleFound(const std::wstring& title)
    {
        std::vector<uint32_t> ids;
        EXPECT_EQ(gDb.Search(title, ids, TITLE, IItem::NORMAL, {}).mResult, RESULT_OK);
        return !ids.empty();
    }
};

TEST_F(ReindexMenuTest, TheMenuEntryAsksAndRebuildsTheTitlesIndex)
{
    EXPECT_FALSE(MenuEnabled(ID_REINDEX));
    const std::wstring path = mDir.WFile("index.kvd");
    {
        CDbBackend db;
        ASSERT_EQ(db.OpenDatabase(path, L"").mResult, RESULT_OK);
        Add(db, Item::ROOT, L"findable");
    }
    {
        sqlite3* connection = nullptr;
        ASSERT_EQ(sqlite3_open(mDir.File("index.kvd").c_str(), &connection), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(connection, "UPDATE StringsTbl SET KeyText='';", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(connection);
    }
    ASSERT_TRUE(mFrame->OpenDatabase(path, false));
    EXPECT_TRUE(MenuEnabled(ID_REINDEX));
    ASSERT_FALSE(TitleFound(L"findable"));

    {
        DialogScript script;
        script.MessageBox(wxID_CANCEL, "Reindex");
        Command(ID_REINDEX);
    }
    EXPECT_FALSE(TitleFound(L"findable"));

    {
        DialogScript script;
        script.MessageBox(wxID_OK, "Reindex");
        Command(ID_REINDEX);
    }
    EXPECT_TRUE(TitleFound(L"findable"));
    EXPECT_TRUE(mFrame->IsEnabled());
    EXPECT_TRUE(mFrame->CloseDatabase());
}

} // namespace
} // namespace Korvel
