// The clipboard data object on a real database: the block is written once, reads back to the same items,
// a cut leaves removing the branches to its caller, and a block that is not a clipboard archive is refused
// with the record left empty.
#include "kv_data_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "storix/clipboard_archive.h"
#include "storix/db_backend.h"
#include "storix/records.h"
#include "temp_dir.h"

namespace Korvel
{
namespace
{

class DataObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(mDb.OpenDatabase(mDir.WFile("source \u00e4.kvd"), L"").mResult, RESULT_OK);
        mParent = Add(0, L"Parent \U0001F600");
        mChild = Add(mParent, L"Child");
    }

    uint32_t Add(uint32_t parent, const std::wstring& title)
    {
        Item item;
        item.ParentId_() = parent;
        item.KeyText_() = title;
        EXPECT_EQ(mDb.AddItem(item).mResult, RESULT_OK);
        return item.ItemId_();
    }

    std::vector<uint8_t> Bytes(const CKvDataObject& data)
    {
        std::vector<uint8_t> bytes(data.GetDataSize(CKvDataObject::Format()));
        EXPECT_TRUE(data.GetDataHere(CKvDataObject::Format(), bytes.data()));
        return bytes;
    }

    Testing::TempDir mDir;
    CDbBackend mDb;
    uint32_t mParent = 0;
    uint32_t mChild = 0;
};

TEST_F(DataObjectTest, OffersOneFormatAndWritesTheBlockOnceThatReadsBackToTheBranch)
{
    CKvDataObject data(mDb, nullptr, {mParent}, CKvDataObject::kCopy, IClipboardObject::ENTIRE_BRANCH);
    EXPECT_EQ(data.GetFormatCount(), 1u);
    wxDataFormat format;
    data.GetAllFormats(&format);
    EXPECT_EQ(format.GetId(), "KorvelItems");
    EXPECT_EQ(data.GetPreferredFormat(wxDataObject::Set).GetId(), "KorvelItems");

    const std::vector<uint8_t> first = Bytes(data);
    ASSERT_GT(first.size(), 36u);
    EXPECT_EQ(std::string(first.begin() + 4, first.begin() + 26), "serialization::archive");
    // The same block again, not a second writing of a changed database.
    Item rename;
    rename.ItemId_() = mParent;
    rename.ParentId_() = 0;
    rename.KeyText_() = L"Renamed";
    uint32_t revision = 0;
    ASSERT_EQ(mDb.WriteItem(rename, 0x1, false, revision).mResult, RESULT_OK);
    EXPECT_EQ(Bytes(data), first);

    CKvDataObject pasted;
    EXPECT_EQ(pasted.GetReadResult().mResult, ERR_NOT_FOUND);
    ASSERT_TRUE(pasted.SetData(CKvDataObject::Format(), first.size(), first.data()));
    EXPECT_EQ(pasted.GetReadResult().mResult, RESULT_OK);
    const auto& branches = pasted.GetClipboardObject().GetBranches();
    ASSERT_EQ(branches.size(), 1u);
    EXPECT_EQ(branches[0].GetItemCount(), 2u);
    EXPECT_EQ(branches[0].GetOriginalBranchRoot().KeyText_(), L"Parent \U0001F600");
    EXPECT_EQ(pasted.GetClipboardObject().GetSourceDb(), mDb.GetDbPath());
}

TEST_F(DataObjectTest, ACutCopiesWholeBranchesAndRemovesNothingItself)
{
    CKvDataObject data(mDb, nullptr, {mParent}, CKvDataObject::kCut, IClipboardObject::ITEM_ONLY);
    ASSERT_EQ(data.GetClipboardObject().GetBranches().size(), 1u);
    EXPECT_EQ(data.GetClipboardObject().GetBranches()[0].GetItemCount(), 2u);
    EXPECT_TRUE(mDb.ItemExists(mParent));
    EXPECT_TRUE(mDb.ItemExists(mChild));
}

// The cut's object stands for this program's last cut while it lives; the block read back from it is
// recognised, a copy's or another selection's is not.
TEST_F(DataObjectTest, TheObjectOfTheLastCutRecognisesItsOwnBlockWhileItLives)
{
    const uint32_t other = Add(0, L"Other");
    auto* cut =
        new CKvDataObject(mDb, nullptr, {mParent}, CKvDataObject::kCut, IClipboardObject::ENTIRE_BRANCH);
    const std::vector<uint8_t> block = Bytes(*cut);
    CKvDataObject pasted;
    ASSERT_TRUE(pasted.SetData(CKvDataObject::Format(), block.size(), block.data()));
    EXPECT_TRUE(CKvDataObject::IsLastCut(pasted.GetClipboardObject()));
    CKvDataObject elsewhere(mDb, nullptr, {other}, CKvDataObject::kCopy, IClipboardObject::ENTIRE_BRANCH);
    EXPECT_FALSE(CKvDataObject::IsLastCut(elsewhere.GetClipboardObject()));
    CKvDataObject copied(mDb, nullptr, {mParent}, CKvDataObject::kCopy, IClipboardObject::ENTIRE_BRANCH);
    // A copy of the same branch reads as the cut (the paste then finds the originals not deleted).
    EXPECT_TRUE(CKvDataObject::IsLastCut(copied.GetClipboardObject()));
    // Gone from the clipboard, or pasted back, it is no longer recognised.
    delete cut;
    EXPECT_FALSE(CKvDataObject::IsLastCut(pasted.GetClipboardObject()));
    CKvDataObject again(mDb, nullptr, {mParent}, CKvDataObject::kCut, IClipboardObject::ENTIRE_BRANCH);
    EXPECT_TRUE(CKvDataObject::IsLastCut(pasted.GetClipboardObject()));
    CKvDataObject::ForgetLastCut();
    EXPECT_FALSE(CKvDataObject::IsLastCut(pasted.GetClipboardObject()));
}

TEST_F(DataObjectTest, AnOperationOtherThanCutOrCopyIsRefused)
{
    try
    {
        CKvDataObject data(mDb, nullptr, {mParent}, 2, IClipboardObject::ENTIRE_BRANCH);
        FAIL() << "no exception";
    }
    catch (const Result& r)
    {
        EXPECT_EQ(r.mResult, ERR_ARGUMENT);
    }
}

TEST_F(DataObjectTest, AMissingItemIsThrownAsTheBackEndsFailure)
{
    try
    {
        CKvDataObject data(mDb, nullptr, {9999}, CKvDataObject::kCopy, IClipboardObject::ENTIRE_BRANCH);
        FAIL() << "no exception";
    }
    catch (const Result& r)
    {
        EXPECT_TRUE(IsError(r));
    }
}

// Blocks that any program could offer under the format.
class HostileBlockTest : public DataObjectTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(HostileBlockTest, IsRefusedAndLeavesTheRecordEmpty)
{
    CKvDataObject data(mDb, nullptr, {mParent}, CKvDataObject::kCopy, IClipboardObject::ENTIRE_BRANCH);
    std::vector<uint8_t> block = Bytes(data);
    switch (GetParam())
    {
    case 0: // the header's signature
        block[5] ^= 0xff;
        break;
    case 1: // a library version from the future
        block[26] = 10;
        break;
    case 2: // cut short in the middle of the items
        block.resize(block.size() / 2);
        break;
    case 3: // the branch count blown up
        block[36 + 9 + 5] = 0xff;
        block[36 + 9 + 6] = 0xff;
        block[36 + 9 + 7] = 0xff;
        block[36 + 9 + 8] = 0x7f;
        break;
    case 4: // nothing at all
        block.clear();
        break;
    case 5: // text
        block.assign({'h', 'e', 'l', 'l', 'o'});
        break;
    }
    CKvDataObject pasted;
    EXPECT_FALSE(pasted.SetData(CKvDataObject::Format(), block.size(), block.data()));
    EXPECT_TRUE(IsError(pasted.GetReadResult()));
    EXPECT_TRUE(pasted.GetClipboardObject().GetBranches().empty());
}

INSTANTIATE_TEST_SUITE_P(Blocks, HostileBlockTest, ::testing::Range(0, 6));

} // namespace
} // namespace Korvel
