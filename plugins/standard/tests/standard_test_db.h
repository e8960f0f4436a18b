// A temporary database for the standard module's tests, and the host's side that a module sees: the
// test program uses storix to make the database and hands its back end over as IDbBackend*, as the
// host does; the module itself never links storix.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "storix/db_backend.h"
#include "i_application.h"
#include "i_init_structs.h"
#include "temp_dir.h"

namespace Korvel::Testing
{

class CTestApplication : public IApplication
{
public:
    explicit CTestApplication(IDbBackend* db, IPluginManager* manager = nullptr) : mDb(db), mManager(manager)
    {
    }
    IDbBackend* GetDbBackend() override { return mDb; }
    ISettings* GetSettings() override { return nullptr; }
    IPluginManager* GetPluginManager() override { return mManager; }
    Result JumpToItem(uint32_t itemId) override
    {
        mJumps.push_back(itemId);
        return mDb->ItemExists(itemId) ? Result(RESULT_OK) : Result(ERR_NOT_FOUND);
    }
    Result ShowItemSelector(uint32_t* itemId) override { return Result(RESULT_OK); }
    void ShowStatusText(const std::wstring& text) override { mStatusTexts.push_back(text); }

    IDbBackend* mDb;
    IPluginManager* mManager;
    std::vector<uint32_t> mJumps;
    std::vector<std::wstring> mStatusTexts;
};

// Counts the item writes the back end publishes.
class CWriteCounter : public ISubscriber
{
public:
    void DbEvent_OnWriteItem(const Item& item, int writeMask) override { ++mWrites; }
    int mWrites = 0;
};

class StandardDbTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_FALSE(IsError(mDb.OpenDatabase(mDir.WFile("test.kvd"), L""))); }
    void TearDown() override { mDb.CloseDatabase(); }

    // A new item of the type under the parent; its id.
    uint32_t AddItem(const std::wstring& title, const std::wstring& dataType, uint32_t parent = 0)
    {
        Item item;
        item.ParentId_() = parent;
        item.KeyText_() = title;
        item.DataType_() = dataType;
        EXPECT_FALSE(IsError(mDb.AddItem(item)));
        return item.ItemId_();
    }

    Item Read(uint32_t itemId, int32_t mask = -1)
    {
        Item item;
        EXPECT_FALSE(IsError(mDb.ReadItem(itemId, item, mask)));
        return item;
    }

    std::string Blob(uint32_t itemId)
    {
        const Item item = Read(itemId, 0x40);
        return std::string(reinterpret_cast<const char*>(item.Data_().GetData()),
                           static_cast<size_t>(item.Data_().GetLength()));
    }

    void WriteBlob(uint32_t itemId, const std::string& bytes)
    {
        Item item;
        item.ItemId_() = itemId;
        item.Data_().SetData(reinterpret_cast<const unsigned char*>(bytes.data()),
                             static_cast<int32_t>(bytes.size()));
        uint32_t revision = 0;
        ASSERT_FALSE(IsError(mDb.WriteItem(item, 0x10, false, revision)));
    }

    DocumentInitStruct Init(uint32_t itemId)
    {
        DocumentInitStruct init;
        init.mApplication = &mApplication;
        init.mItemId = itemId;
        return init;
    }

    // The init of a view of the item: a child of parent (any id) of that size.
    RendererInitStruct ViewInit(uint32_t itemId, wxWindow* parent, const wxSize& size, bool readOnly)
    {
        RendererInitStruct init;
        init.mApplication = &mApplication;
        init.mItemId = itemId;
        init.mParent = parent;
        init.mId = wxID_ANY;
        init.mSize = size;
        init.mReadOnly = readOnly;
        return init;
    }

    TempDir mDir;
    CDbBackend mDb;
    CTestApplication mApplication{&mDb};
};

} // namespace Korvel::Testing
