// Named values of a database file, through the facade: a file without the table, replacing, keys that
// differ by case, apostrophes and empty values.
#include <gtest/gtest.h>

#include "db_backend.h"
#include "opened_database.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{
// Writes and reads named values through the backend of an opened database file and checks the
// result codes, the values and, where it matters, the schema and row count by direct SQL. Read
// leaves its output argument to show whether a failed lookup touched it, so tests preset it to a
// marker text.
class DbScalarsTest : public ::testing::Test
{
protected:
    Result Read(const std::wstring& key, std::wstring& value) { return mDb.Backend().ReadScalarString(key, value); }
    Result Write(const std::wstring& key, const std::wstring& value)
    {
        return mDb.Backend().WriteScalarString(key, value);
    }
    std::wstring Objects()
    {
        return mDb.Text(L"SELECT ifnull(group_concat(name, ' '), '') FROM (SELECT name FROM sqlite_master WHERE name LIKE "
                        L"'Scalar%' ORDER BY name)");
    }

    OpenedDatabase mDb;
};
} // namespace

TEST_F(DbScalarsTest, FileWithoutTheTableReadsNotFoundAndGetsItWithTheFirstWrite)
{
    // Imitates a file that was made without the table, which the backend must cope with after the
    // open.
    mDb.Exec(L"DROP TABLE Scalars");
    ASSERT_EQ(Objects(), L"");
    std::wstring value = L"unchanged";
    EXPECT_EQ(Read(L"Workspace", value).mResult, ERR_NOT_FOUND);
    EXPECT_EQ(value, L"unchanged");
    EXPECT_EQ(Objects(), L"") << "a read must not create the table";

    EXPECT_EQ(Write(L"Workspace", L"layout").mResult, RESULT_OK);
    // The names come back sorted by code unit, so "ScalarKeyIndex" stands before "Scalars": "K"
    // sorts before "s". The first write has to make the index as well as the table.
    EXPECT_EQ(Objects(), L"ScalarKeyIndex Scalars");
    EXPECT_EQ(Read(L"Workspace", value).mResult, RESULT_OK);
    EXPECT_EQ(value, L"layout");
}

TEST_F(DbScalarsTest, SecondWriteReplacesTheRow)
{
    ASSERT_EQ(Write(L"k", L"first").mResult, RESULT_OK);
    ASSERT_EQ(Write(L"k", L"second").mResult, RESULT_OK);
    // Reading the key could return the newer of two rows, so the count is what proves the
    // replacement.
    EXPECT_EQ(mDb.Text(L"SELECT count(*) FROM Scalars"), L"1");
    std::wstring value;
    EXPECT_EQ(Read(L"k", value).mResult, RESULT_OK);
    EXPECT_EQ(value, L"second");
}

TEST_F(DbScalarsTest, KeysAndValuesRoundTripUnchanged)
{
    const std::wstring key = L"it's 'quoted'";
    // Mixes a quote that would end an SQL literal, a character outside the 16-bit range and a line
    // break.
    const std::wstring value = L"O'Brien's \u00e4\U0001F600 ''; DROP TABLE Scalars; --\nline";
    ASSERT_EQ(Write(key, value).mResult, RESULT_OK);
    ASSERT_EQ(Write(L"empty", L"").mResult, RESULT_OK);
    std::wstring read;
    EXPECT_EQ(Read(key, read).mResult, RESULT_OK);
    EXPECT_EQ(read, value);
    // The marker tells an empty value that was found from an output that was never set.
    read = L"unchanged";
    EXPECT_EQ(Read(L"empty", read).mResult, RESULT_OK);
    EXPECT_EQ(read, L"");
}

TEST_F(DbScalarsTest, KeysDifferByCase)
{
    ASSERT_EQ(Write(L"Workspace", L"v").mResult, RESULT_OK);
    std::wstring value;
    EXPECT_EQ(Read(L"workspace", value).mResult, ERR_NOT_FOUND);
    EXPECT_EQ(Read(L"Workspace", value).mResult, RESULT_OK);
}

TEST_F(DbScalarsTest, ValuesSurviveReopening)
{
    ASSERT_EQ(Write(L"Workspace", L"kept").mResult, RESULT_OK);
    // Closing first makes the later read depend on the file, not on anything the backend held in
    // memory.
    ASSERT_EQ(mDb.Backend().CloseDatabase().mResult, RESULT_OK);
    ASSERT_EQ(mDb.Backend().OpenDatabase(mDb.WPath(), L"").mResult, RESULT_OK);
    std::wstring value;
    EXPECT_EQ(Read(L"Workspace", value).mResult, RESULT_OK);
    EXPECT_EQ(value, L"kept");
}
