// Icons: each image stored once, found again by its hash, the size limit, and removal that takes the
// icon off every item that used it.
#include <gtest/gtest.h>

#include "branch_fixture.h"
#include "child_process.h"
#include "db_icons.h"

using namespace Korvel;
using namespace Korvel::Testing;

using Events = std::vector<std::string>;

namespace
{
Icon MakeIcon(size_t size, unsigned char seed = 1)
{
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<unsigned char>(seed + i * 7);
    Icon icon;
    icon.GetImage().SetData(bytes.data(), static_cast<int32_t>(size));
    return icon;
}

std::string Bytes(const CBlob& blob)
{
    return std::string(reinterpret_cast<const char*>(blob.GetData()), static_cast<size_t>(blob.GetLength()));
}
} // namespace

class IconsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_NE(Db().GetIconsTable(), nullptr); }
    CDbBackend& Db() { return mO.Backend(); }
    Events& Ev() { return mO.mEvents.mEvents; }
    std::wstring Rows() { return mO.Text(L"SELECT count(*) FROM Icons"); }

    OutlineDatabase mO;
};

TEST_F(IconsTest, TheTableIsTheOneOfTheFileFormat)
{
    std::vector<Icon> none;
    EXPECT_EQ(Db().GetAllIcons(none).mResult, RESULT_OK);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(mO.Text(L"SELECT sql FROM sqlite_master WHERE name='Icons'"),
              L"CREATE TABLE Icons (IconId INTEGER PRIMARY KEY, IconHash INTEGER UNIQUE, Icon BLOB)");
}

TEST_F(IconsTest, TheSameImageIsStoredOnceAndPublishedEachTime)
{
    Icon first = MakeIcon(300);
    Icon again = MakeIcon(300);
    Icon other = MakeIcon(300, 2);
    ASSERT_EQ(Db().AddIcon(first).mResult, RESULT_OK);
    ASSERT_EQ(Db().AddIcon(again).mResult, RESULT_OK);
    ASSERT_EQ(Db().AddIcon(other).mResult, RESULT_OK);
    EXPECT_NE(first.GetIconId(), 0u);
    EXPECT_EQ(again.GetIconId(), first.GetIconId());
    EXPECT_NE(other.GetIconId(), first.GetIconId());
    EXPECT_EQ(Rows(), L"2");
    EXPECT_EQ(Ev(), (Events{"addicon " + std::to_string(first.GetIconId()),
                            "addicon " + std::to_string(first.GetIconId()),
                            "addicon " + std::to_string(other.GetIconId())}));
    EXPECT_EQ(mO.Text(L"SELECT IconHash FROM Icons WHERE IconId=" + std::to_wstring(first.GetIconId())),
              std::to_wstring(first.GetImage().Hash()));

    Icon read;
    ASSERT_EQ(Db().GetIcon(other.GetIconId(), read).mResult, RESULT_OK);
    EXPECT_EQ(read.GetIconId(), other.GetIconId());
    EXPECT_EQ(Bytes(read.GetImage()), Bytes(other.GetImage()));
    std::vector<Icon> all;
    ASSERT_EQ(Db().GetAllIcons(all).mResult, RESULT_OK);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(Bytes(all[1].GetImage()), Bytes(other.GetImage()));
}

TEST_F(IconsTest, AnEqualHashCountsAsTheSameImage)
{
    // A stored row with another image under the new image's hash: the stored one is given back.
    Icon newcomer = MakeIcon(64, 9);
    mO.Db().Exec(L"INSERT INTO Icons (IconId, IconHash, Icon) VALUES (41, " +
                 std::to_wstring(newcomer.GetImage().Hash()) + L", x'0102')");
    ASSERT_EQ(Db().AddIcon(newcomer).mResult, RESULT_OK);
    EXPECT_EQ(newcomer.GetIconId(), 41u);
    Icon read;
    ASSERT_EQ(Db().GetIcon(41, read).mResult, RESULT_OK);
    EXPECT_EQ(Bytes(read.GetImage()), std::string("\x01\x02"));
}

TEST_F(IconsTest, AddRefusesWhatCannotBeANewIcon)
{
    Icon largest = MakeIcon(10240);
    EXPECT_EQ(Db().AddIcon(largest).mResult, RESULT_OK);
    Icon tooLarge = MakeIcon(10241);
    EXPECT_EQ(Db().AddIcon(tooLarge).mResult, ERR_ICON_TOO_LARGE);
    Icon empty;
    EXPECT_EQ(Db().AddIcon(empty).mResult, ERR_POINTER);
    Icon read;
    ASSERT_EQ(Db().GetIcon(largest.GetIconId(), read).mResult, RESULT_OK);
    EXPECT_EQ(Db().AddIcon(read).mResult, ERR_OBJECT_ID);
    EXPECT_EQ(Rows(), L"1");
    EXPECT_EQ(Ev().size(), 1u);

    CDbBackend closed;
    std::vector<Icon> all;
    EXPECT_EQ(closed.AddIcon(empty).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(closed.RemoveIcon(1).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(closed.GetIcon(1, read).mResult, ERR_NOT_OPEN);
    EXPECT_EQ(closed.GetAllIcons(all).mResult, ERR_NOT_OPEN);
}

TEST_F(IconsTest, RemoveTakesTheIconOffEveryItemThatUsesIt)
{
    Icon used = MakeIcon(100);
    Icon kept = MakeIcon(100, 5);
    ASSERT_EQ(Db().AddIcon(used).mResult, RESULT_OK);
    ASSERT_EQ(Db().AddIcon(kept).mResult, RESULT_OK);
    const uint32_t a = mO.Add(L"a", 0, IItem::NORMAL, used.GetIconId());
    mO.Add(L"b", a, IItem::DELETED, used.GetIconId());
    mO.Add(L"c", a, IItem::REVISION, used.GetIconId());
    mO.Add(L"d", 0, IItem::NORMAL, kept.GetIconId());
    Ev().clear();

    ASSERT_EQ(Db().RemoveIcon(used.GetIconId()).mResult, RESULT_OK);
    EXPECT_EQ(mO.Text(L"SELECT group_concat(KeyText||'='||Icon, ' ') FROM Items ORDER BY ItemId"),
              L"a=0 b=0 c=0 d=" + std::to_wstring(kept.GetIconId()));
    EXPECT_EQ(Rows(), L"1");
    EXPECT_EQ(Ev(), (Events{"removeicon " + std::to_string(used.GetIconId())}));

    // A missing icon: the items' update is rolled back with it.
    Ev().clear();
    const std::wstring before = mO.Snapshot();
    EXPECT_EQ(Db().RemoveIcon(used.GetIconId()).mResult, ERR_NOT_FOUND);
    mO.Db().Exec(L"UPDATE Items SET Icon=77 WHERE KeyText='a'");
    EXPECT_EQ(Db().RemoveIcon(77).mResult, ERR_NOT_FOUND);
    EXPECT_EQ(mO.Text(L"SELECT Icon FROM Items WHERE KeyText='a'"), L"77");
    EXPECT_TRUE(Ev().empty());
    EXPECT_EQ(Db().GetTransaction().GetDepth(), 0);

    Icon none;
    EXPECT_EQ(Db().GetIcon(0, none).mResult, ERR_NOT_FOUND);
}

// The look-up of an image, kept prepared for the adds, answers from the rows as they are now and from the
// file open now, never from an earlier answer or an earlier file.
TEST_F(IconsTest, AnAddLooksAtTheRowsAndTheFileOfNow)
{
    Icon filler = MakeIcon(70, 3);
    Icon image = MakeIcon(50);
    ASSERT_EQ(Db().AddIcon(filler).mResult, RESULT_OK);
    ASSERT_EQ(Db().AddIcon(image).mResult, RESULT_OK);
    ASSERT_EQ(Db().RemoveIcon(image.GetIconId()).mResult, RESULT_OK);
    Icon again = MakeIcon(50);
    ASSERT_EQ(Db().AddIcon(again).mResult, RESULT_OK);
    EXPECT_EQ(Rows(), L"2");
    Icon read;
    ASSERT_EQ(Db().GetIcon(again.GetIconId(), read).mResult, RESULT_OK);
    EXPECT_EQ(Bytes(read.GetImage()), Bytes(again.GetImage()));

    OpenedDatabase other("other.kvd");
    const std::wstring otherPath = other.WPath();
    ASSERT_EQ(other.Backend().CloseDatabase().mResult, RESULT_OK);
    ASSERT_EQ(Db().CloseDatabase().mResult, RESULT_OK);
    ASSERT_EQ(Db().OpenDatabase(otherPath, L"").mResult, RESULT_OK);
    Icon there = MakeIcon(50);
    ASSERT_EQ(Db().AddIcon(there).mResult, RESULT_OK);
    std::vector<Icon> all;
    ASSERT_EQ(Db().GetAllIcons(all).mResult, RESULT_OK);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].GetIconId(), there.GetIconId());
    EXPECT_EQ(Bytes(all[0].GetImage()), Bytes(there.GetImage()));
    ASSERT_EQ(Db().CloseDatabase().mResult, RESULT_OK);
}

// A file written before icons were kept has no Icons table: reads answer as for an empty table and
// create nothing; the first icon added makes the table.
TEST_F(IconsTest, AFileWithoutTheTableIsReadAsEmptyAndGetsItAtTheFirstAdd)
{
    mO.Db().Exec(L"DROP TABLE Icons");
    // The table object of the open connection was made for a file with the table; a reopened file
    // is looked at again.
    const std::wstring path = mO.Db().WPath();
    ASSERT_EQ(Db().CloseDatabase().mResult, RESULT_OK);
    ASSERT_EQ(Db().OpenDatabase(path, L"").mResult, RESULT_OK);
    const std::wstring tables = L"SELECT count(*) FROM sqlite_master WHERE name='Icons'";

    Icon read;
    EXPECT_EQ(Db().GetIcon(1, read).mResult, ERR_NOT_FOUND);
    std::vector<Icon> all;
    EXPECT_EQ(Db().GetAllIcons(all).mResult, RESULT_OK);
    EXPECT_TRUE(all.empty());
    EXPECT_EQ(Db().RemoveIcon(1).mResult, ERR_NOT_FOUND);
    EXPECT_EQ(mO.Text(tables), L"0");

    Icon icon = MakeIcon(10);
    EXPECT_EQ(Db().AddIcon(icon).mResult, RESULT_OK);
    EXPECT_EQ(Rows(), L"1");
    EXPECT_EQ(Db().GetIcon(icon.GetIconId(), read).mResult, RESULT_OK);
}

// Opened read-only (by a user who may not write the file; root may write any), a file without the
// table answers as an empty one instead of failing with the engine's "no such table".
TEST(IconsReadOnlyTest, AFileWithoutTheTableOpenedReadOnlyIsReadAsEmpty)
{
    TempDir dir;
    const std::string path = dir.File("old \u00e4.kvd");
    {
        CDbBackend backend;
        ASSERT_EQ(backend.OpenDatabase(Utf8ToWide(path), L"").mResult, RESULT_OK);
        CDbUtil::ExecSql(L"DROP TABLE Icons", backend.GetConnection());
    }
    ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const int code = RunInChild(
        [&] {
            CDbBackend backend;
            if (backend.OpenDatabase(Utf8ToWide(path), L"").mResult != RESULT_OK ||
                !backend.IsDatabaseReadOnly())
                return 1;
            Icon read;
            if (backend.GetIcon(1, read).mResult != ERR_NOT_FOUND)
                return 2;
            std::vector<Icon> all;
            if (backend.GetAllIcons(all).mResult != RESULT_OK || !all.empty())
                return 3;
            return 0;
        },
        true);
    EXPECT_EQ(code, 0);
}
