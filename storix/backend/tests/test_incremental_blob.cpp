// Incremental blobs: content filled and read in chunks at offsets, the fixed size, and the refusals
// of the engine and of a closed object.
#include <gtest/gtest.h>

#include "branch_fixture.h"
#include "clipboard_object.h"
#include "incremental_blob.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{
// Implements the blob interface without being a CIncrementalBlob, so OpenIncrementalBlob, which
// accepts the interface, can be handed an object of another class. Delete does nothing because the
// test keeps the object on its stack.
class ForeignBlob : public IIncrementalBlob
{
public:
    Result Read(void*, int, int) override { return Result(RESULT_OK); }
    Result Write(const void*, int, int) override { return Result(RESULT_OK); }
    Result Close() override { return Result(RESULT_OK); }
    int GetBlobSize() override { return 0; }
    void Delete() override {}
};
} // namespace

class IncrementalBlobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Item item;
        item.KeyText_() = L"large";
        // Gives the content its full length up front without supplying bytes. An incremental blob
        // overwrites content in place and cannot lengthen it, so this size bounds every test
        // below; bytes not yet written read as zero.
        item.Data_().SetZeroBlobSize(kSize);
        mO.Backend().GetItems()->AddItem(item);
        // The id is taken after AddItem, which stores it in the item.
        mId = item.ItemId_();
    }
    // The back end under test; mO.Db() is a different object, used below to run SQL past it.
    CDbBackend& Db() { return mO.Backend(); }

    static constexpr int kSize = 1000000;
    OutlineDatabase mO;
    uint32_t mId = 0;
};

TEST_F(IncrementalBlobTest, FillsReservedContentInChunksAndReadsItBack)
{
    CIncrementalBlob blob;
    ASSERT_EQ(Db().OpenIncrementalBlob(mId, true, blob).mResult, RESULT_OK);
    EXPECT_EQ(blob.GetBlobSize(), kSize);
    const int chunk = 65536;
    std::vector<unsigned char> bytes(chunk);
    for (int offset = 0; offset < kSize; offset += chunk)
    {
        // The last chunk is short: 15 full chunks end at 983040, leaving 16960 bytes. A full-size
        // write there would cross the end and be refused.
        const int count = std::min(chunk, kSize - offset);
        // Each byte follows from its absolute offset, so a chunk stored at a neighbour's place is
        // noticed: offset 0 gives 0, while offset 65536, the start of the second chunk, gives
        // 290230, which is 182 as a byte. The product stays below 31 million and fits an int.
        for (int i = 0; i < count; ++i)
            bytes[i] = static_cast<unsigned char>((offset + i) * 31 / 7);
        ASSERT_EQ(blob.Write(bytes.data(), count, offset).mResult, RESULT_OK) << offset;
    }
    ASSERT_EQ(blob.Close().mResult, RESULT_OK);

    CIncrementalBlob reader;
    ASSERT_EQ(Db().OpenIncrementalBlob(mId, false, reader).mResult, RESULT_OK);
    for (int offset = 0; offset < kSize; offset += chunk)
    {
        const int count = std::min(chunk, kSize - offset);
        ASSERT_EQ(reader.Read(bytes.data(), count, offset).mResult, RESULT_OK) << offset;
        // Samples 66 bytes of a full chunk and 18 of the last one, using the formula of the
        // writing loop.
        for (int i = 0; i < count; i += 997)
            ASSERT_EQ(bytes[i], static_cast<unsigned char>((offset + i) * 31 / 7)) << offset + i;
    }
    EXPECT_EQ(reader.GetBlobSize(), kSize);
    // A read-only blob refuses writes.
    const Result refused = reader.Write(bytes.data(), 1, 0);
    EXPECT_EQ(refused.mResult, ERR_ENGINE);
    EXPECT_NE(refused.mEngineCode, 0);
}

TEST_F(IncrementalBlobTest, RangesOutsideTheContentAreRefusedAndChangeNothing)
{
    CIncrementalBlob blob;
    ASSERT_EQ(Db().OpenIncrementalBlob(mId, true, blob).mResult, RESULT_OK);
    const unsigned char ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    unsigned char back[10] = {};
    struct Case
    {
        const char* what;
        Result result;
        Results expected;
    };
    // A braced list is evaluated from left to right, so all calls run here, in this order, before
    // the first check. The crossing write starts at 999995 and would end at 1000005; had it stored
    // the part that fits, the final read of those five bytes would return 1 to 5. A count of 0 and
    // a null buffer have codes of their own, while negative values come back as an engine error.
    const Case cases[] = {
        {"write across the end", blob.Write(ten, 10, kSize - 5), ERR_ENGINE},
        {"read across the end", blob.Read(back, 10, kSize - 5), ERR_ENGINE},
        {"negative offset", blob.Read(back, 10, -1), ERR_ENGINE},
        {"negative count", blob.Read(back, -1, 0), ERR_ENGINE},
        {"count 0", blob.Read(back, 0, 0), ERR_ARGUMENT},
        {"write count 0", blob.Write(ten, 0, 0), ERR_ARGUMENT},
        {"null buffer", blob.Read(nullptr, 10, 0), ERR_POINTER},
        {"null source", blob.Write(nullptr, 10, 0), ERR_POINTER},
        {"read at the very end", blob.Read(back, 5, kSize - 5), RESULT_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result.mResult, c.expected) << c.what;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back), 5), std::string(5, '\0'));
    ASSERT_EQ(blob.Close().mResult, RESULT_OK);
    EXPECT_EQ(mO.Text(L"SELECT length(TheData) FROM Blobs WHERE ItemId=" + std::to_wstring(mId)),
              std::to_wstring(kSize));
    // Compares the entire content with zeros, which also covers bytes the short read did not
    // reach.
    EXPECT_EQ(mO.Text(L"SELECT count(*) FROM Blobs WHERE ItemId=" + std::to_wstring(mId) +
                      L" AND TheData=zeroblob(" + std::to_wstring(kSize) + L")"),
              L"1");
}

TEST_F(IncrementalBlobTest, AClosedObjectAndFailedOpens)
{
    CIncrementalBlob blob;
    unsigned char byte = 0;
    EXPECT_EQ(blob.GetBlobSize(), -1);
    EXPECT_EQ(blob.Close().mResult, RESULT_OK);
    EXPECT_EQ(blob.Read(&byte, 1, 0).mResult, ERR_BLOB_NOT_OPEN);
    EXPECT_EQ(blob.Write(&byte, 1, 0).mResult, ERR_BLOB_NOT_OPEN);

    // No item has this id. The failed open must leave the object closed, as it was before.
    EXPECT_EQ(Db().OpenIncrementalBlob(9999, false, blob).mResult, ERR_ENGINE);
    EXPECT_FALSE(blob.IsOpen());
    ForeignBlob foreign;
    EXPECT_EQ(Db().OpenIncrementalBlob(mId, false, foreign).mResult, ERR_TYPECAST);
    CDbBackend closed;
    EXPECT_EQ(closed.OpenIncrementalBlob(mId, false, blob).mResult, ERR_NOT_OPEN);
}

TEST_F(IncrementalBlobTest, ReopeningClosesTheEarlierHandleSoTheDatabaseCanClose)
{
    CIncrementalBlob blob;
    ASSERT_EQ(Db().OpenIncrementalBlob(mId, false, blob).mResult, RESULT_OK);
    // Opens the same object again without closing it first. The write below succeeds only if the
    // new writable handle has replaced the read-only one.
    ASSERT_EQ(Db().OpenIncrementalBlob(mId, true, blob).mResult, RESULT_OK);
    unsigned char byte = 7;
    EXPECT_EQ(blob.Write(&byte, 1, 0).mResult, RESULT_OK);
    ASSERT_EQ(blob.Close().mResult, RESULT_OK);
    EXPECT_EQ(blob.GetBlobSize(), -1);
    // No handle is left behind: the engine closes the connection cleanly.
    EXPECT_EQ(Db().CloseDatabase().mResult, RESULT_OK);
}

TEST_F(IncrementalBlobTest, AWriteBetweenOpenAndReadExpiresTheBlob)
{
    CIncrementalBlob blob;
    ASSERT_EQ(Db().OpenIncrementalBlob(mId, false, blob).mResult, RESULT_OK);
    // The new content is one byte long, so reading one byte at offset 0 would still be in range;
    // the refusal comes from the changed row, not from the length. The handle still has to be
    // closed afterwards, and that succeeds.
    mO.Db().Exec(L"UPDATE Blobs SET TheData=x'00' WHERE ItemId=" + std::to_wstring(mId));
    unsigned char byte = 0;
    EXPECT_EQ(blob.Read(&byte, 1, 0).mResult, ERR_ENGINE);
    EXPECT_EQ(blob.Close().mResult, RESULT_OK);
}

TEST(ObjectFactoryTest, MakesEveryObjectKindReleasedByItsOwnDelete)
{
    // The factory is a back end with no database opened, so creating these objects needs none.
    // Each is handed out as a raw interface pointer that the caller must release through Delete,
    // after which it must not be used.
    CDbBackend backend;
    const IObjectFactory& factory = backend;
    IDbBackend* db = factory.CreateDbObject();
    ASSERT_NE(dynamic_cast<CDbBackend*>(db), nullptr);
    EXPECT_FALSE(dynamic_cast<CDbBackend*>(db)->IsDatabaseOpened());
    db->Delete();
    IItem* item = factory.CreateItemObject();
    ASSERT_NE(dynamic_cast<Item*>(item), nullptr);
    item->Delete();
    IClipboardObject* record = factory.CreateClipboardObject();
    ASSERT_NE(dynamic_cast<CClipboardObject*>(record), nullptr);
    EXPECT_TRUE(record->GetIdsMap().empty());
    record->Delete();
    IIcon* icon = factory.CreateIconObject();
    EXPECT_EQ(icon->GetIconId(), 0u);
    icon->Delete();
    IIncrementalBlob* blob = factory.CreateIncrementalBlob();
    EXPECT_EQ(blob->GetBlobSize(), -1);
    blob->Delete();
    IResultInfo* info = factory.CreateResultInfo();
    EXPECT_FALSE(info->GetDescription(Result(ERR_NOT_FOUND)).empty());
    info->Delete();
}
