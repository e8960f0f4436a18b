// The host's view of storix: only "storix/..." headers, only libstorix.so; and a module, built on
// plugin_include alone, driving the same back end through IDbBackend.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "storix/clipboard_archive.h"
#include "storix/clipboard_object.h"
#include "storix/condition_archive.h"
#include "storix/db_backend.h"
#include "storix/engine_info.h"
#include "storix/incremental_blob.h"
#include "storix/item_set_normalizer.h"
#include "storix/records.h"
#include "storix/result_info.h"
#include "storix/search_conditions.h"
#include "temp_dir.h"
#include "utf.h"

using namespace Korvel;

namespace
{
using RunAsModuleFn = void (*)(IDbBackend*, uint32_t, uint32_t*, std::wstring*);
} // namespace

// The host opens the database and adds a folder, the module works below that folder through
// IDbBackend, and the host then reads the result through its own classes. The later steps rely on
// the id that the module reports back.
TEST(PublicFace, AHostAndAModuleWorkOnOneBackEnd)
{
    ASSERT_TRUE(IsEngineAvailable());
    Korvel::Testing::TempDir dir;
    CDbBackend db;
    ASSERT_EQ(db.OpenDatabase(Utf8ToWide(dir.File("public.kvd")), L"").mResult, RESULT_OK);
    Item folder;
    folder.KeyText_() = L"folder";
    ASSERT_EQ(db.AddItem(folder).mResult, RESULT_OK);

    // RTLD_NOW resolves the module's functions at load, so a missing symbol fails here and not in
    // the middle of a call. RTLD_LOCAL keeps its symbols from serving libraries loaded later.
    void* module = dlopen(KV_PUBLIC_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    // Nothing checks this cast: RunAsModuleFn has to be kept in step with the signature of
    // RunAsModule by hand.
    auto run = reinterpret_cast<RunAsModuleFn>(dlsym(module, "RunAsModule"));
    ASSERT_NE(run, nullptr);
    uint32_t added = 0;
    std::wstring failures;
    run(&db, folder.ItemId_(), &added, &failures);
    // The module can be unloaded because it has removed its subscriber and freed its objects
    // before returning; a subscriber left behind would point to code that is gone.
    dlclose(module);
    EXPECT_EQ(failures, L"");

    // What the module did, seen by the host.
    Item read;
    ASSERT_EQ(db.ReadItem(added, read, -1).mResult, RESULT_OK);
    EXPECT_EQ(read.ParentId_(), folder.ItemId_());
    EXPECT_EQ(read.Tags_(), L"module, work");
    ASSERT_EQ(read.Data_().GetLength(), 3);
    // The module stored "abc" and then wrote "X" at offset 0, so the content is "Xbc" with its
    // length still 3.
    EXPECT_EQ(read.Data_().GetData()[0], 'X');

    // A search, a condition archive and a clipboard round trip through the public classes.
    std::vector<uint32_t> ids;
    ASSERT_EQ(db.Search(L"module", ids, TAGS, -1, {}).mResult, RESULT_OK);
    EXPECT_EQ(ids, std::vector<uint32_t>{added});
    CItemStatusCondition status(IItem::NORMAL);
    std::wstring archived;
    ASSERT_EQ(SaveConditionText(status, archived).mResult, RESULT_OK);
    std::unique_ptr<ISearchCondition> loaded;
    EXPECT_EQ(LoadConditionText(archived, loaded).mResult, RESULT_OK);
    CClipboardObject record;
    ASSERT_EQ(record.Copy(db, {folder.ItemId_()}, IClipboardObject::ENTIRE_BRANCH, nullptr).mResult,
              RESULT_OK);
    std::vector<uint8_t> bytes;
    ASSERT_EQ(WriteClipboardArchive(record, bytes).mResult, RESULT_OK);
    CClipboardObject back;
    ASSERT_EQ(ReadClipboardArchive(bytes.data(), bytes.size(), back).mResult, RESULT_OK);
    // Parent 0 is the root, so the copied branch lands beside the original folder.
    EXPECT_EQ(db.Paste(back, 0, nullptr).mResult, RESULT_OK);
    EXPECT_EQ(CResultInfo().GetDescription(Result(ERR_TRANSACTION)), L"Reentrable transaction error.");
    EXPECT_EQ(db.CloseDatabase().mResult, RESULT_OK);
}
