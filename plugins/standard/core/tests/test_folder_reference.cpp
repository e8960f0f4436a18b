// Folder and reference documents on real temporary databases: their exact blobs, the folder icon given
// once, damaged blobs refused without change, the description exported to disk, and references set,
// read, remapped and refused.
#include <fstream>

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/image.h>

#include "export_names.h"
#include "file_bytes.h"
#include "folder_document.h"
#include "plugin_exports.h"
#include "reference_document.h"
#include "standard_plugins.h"
#include "standard_test_db.h"
#include "standard_types.h"
#include "text_mode_file.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// Takes int so that values above 127, such as 0xC3, can be listed without a narrowing error.
// Appending byte by byte keeps the zero bytes, at which a string built from a plain literal would
// end.
std::string Bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values)
        out += static_cast<char>(v);
    return out;
}

} // namespace

// A blob is a two-byte version, a four-byte length and the text in UTF-8, the numbers with the low
// byte first. The length counts bytes, not characters: é takes 2 and the emoji 4, so it is 6 for
// two characters.
TEST(FolderBlob, HasItsExactBytes)
{
    EXPECT_EQ(CFolderDocument::EncodeBlob(L"abc"), Bytes({1, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));
    EXPECT_EQ(CFolderDocument::EncodeBlob(L""), Bytes({1, 0, 0, 0, 0, 0}));
    EXPECT_EQ(CFolderDocument::EncodeBlob(L"é📒"),
              Bytes({1, 0, 6, 0, 0, 0, 0xC3, 0xA9, 0xF0, 0x9F, 0x93, 0x92}));
}

struct BadBlob
{
    const char* name;
    std::string bytes;
};

class FolderBlobRefused : public testing::TestWithParam<BadBlob>
{
};

TEST_P(FolderBlobRefused, IsNotRead)
{
    std::wstring description = L"kept";
    int version = 0;
    const std::string& bytes = GetParam().bytes;
    EXPECT_FALSE(CFolderDocument::DecodeBlob(reinterpret_cast<const unsigned char*>(bytes.data()),
                                             bytes.size(), description, version))
        << GetParam().name;
    EXPECT_EQ(description, L"kept");
}

// Each blob breaks one rule: the version must be 1, the six header bytes must be there, and the
// length must fit what follows. In the last one the header and the length, 6 + 4294967295, would
// wrap to 5 in 32-bit arithmetic and seem to fit the 7 bytes given.
INSTANTIATE_TEST_SUITE_P(
    Blobs, FolderBlobRefused,
    testing::Values(BadBlob{"version 2", Bytes({2, 0, 0, 0, 0, 0})}, BadBlob{"one byte", Bytes({1})},
                    BadBlob{"no length", Bytes({1, 0, 3})},
                    BadBlob{"text cut short", Bytes({1, 0, 3, 0, 0, 0, 'a', 'b'})},
                    BadBlob{"length past 4 GB", Bytes({1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 'a'})}));

using FolderDocumentTest = StandardDbTest;

TEST_F(FolderDocumentTest, SaveWritesTheBlobAndTheFullTextAndLoadReadsThem)
{
    const uint32_t id = AddItem(L"Projects", kTypeFolder);
    DocumentInitStruct init = Init(id);
    CFolderDocument saved(&init);
    saved.mDescription = L"abc";
    ASSERT_EQ(saved.Save(false).mResult, RESULT_OK);
    EXPECT_EQ(Blob(id), Bytes({1, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));
    EXPECT_EQ(Read(id).FullText_(), L"abc");

    CFolderDocument loaded(&init);
    ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
    EXPECT_EQ(loaded.mDescription, L"abc");

    // With a revision, the earlier description is kept as the item's child.
    saved.mDescription = L"Zürich 📒";
    // The revision is made from what was stored before this save: the child holds abc, while the
    // item keeps its id and gets the new text.
    ASSERT_EQ(saved.Save(true).mResult, RESULT_OK);
    std::set<uint32_t> revisions;
    ASSERT_FALSE(IsError(mDb.GetChildren(id, revisions, 4)));
    ASSERT_EQ(revisions.size(), 1u);
    EXPECT_EQ(Blob(*revisions.begin()), Bytes({1, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));
    ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
    EXPECT_EQ(loaded.mDescription, L"Zürich 📒");
}

// AddItem leaves the blob empty, and a folder takes that as no description yet. A reference in the
// same state fails to load with ERR_ITEM_VERSION, so the two types must not be treated alike.
TEST_F(FolderDocumentTest, AnEmptyBlobIsAnEmptyDescription)
{
    const uint32_t id = AddItem(L"Empty", kTypeFolder);
    DocumentInitStruct init = Init(id);
    CFolderDocument document(&init);
    EXPECT_EQ(document.Load().mResult, RESULT_OK);
    EXPECT_EQ(document.mDescription, L"");
}

TEST_F(FolderDocumentTest, TheFolderIconIsGivenOnceOnTheFirstLoad)
{
    const uint32_t id = AddItem(L"Projects", kTypeFolder);
    ASSERT_EQ(Read(id).IconId_(), 0u);
    CWriteCounter writes;
    // Subscribed after AddItem, so that the count starts with the first Load.
    mDb.AddSubscriber(&writes);
    DocumentInitStruct init = Init(id);
    CFolderDocument document(&init);
    ASSERT_EQ(document.Load().mResult, RESULT_OK);
    const uint32_t icon = Read(id).IconId_();
    EXPECT_NE(icon, 0u);
    EXPECT_EQ(writes.mWrites, 1);
    // The item has its icon by now, so this Load writes nothing; otherwise each opening of a
    // folder would change the database.
    ASSERT_EQ(document.Load().mResult, RESULT_OK);
    EXPECT_EQ(writes.mWrites, 1);
    // A second folder shares the stored icon.
    const uint32_t other = AddItem(L"Other", kTypeFolder);
    DocumentInitStruct otherInit = Init(other);
    CFolderDocument otherDocument(&otherInit);
    ASSERT_EQ(otherDocument.Load().mResult, RESULT_OK);
    EXPECT_EQ(Read(other).IconId_(), icon);
    // The database belongs to the fixture and outlives this test body, while the counter is a
    // local, so its pointer has to be taken out before the counter goes.
    mDb.RemoveSubscriber(&writes);
}

TEST_F(FolderDocumentTest, AnotherVersionIsRefusedAndChangesNothing)
{
    const uint32_t id = AddItem(L"Future", kTypeFolder);
    WriteBlob(id, Bytes({2, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));
    DocumentInitStruct init = Init(id);
    CFolderDocument document(&init);
    document.mDescription = L"before";
    EXPECT_EQ(document.Load().mResult, ERR_ITEM_VERSION);
    EXPECT_EQ(document.mDescription, L"before");
    EXPECT_EQ(Blob(id), Bytes({2, 0, 3, 0, 0, 0, 'a', 'b', 'c'}));
}

TEST_F(FolderDocumentTest, AMissingItemGivesTheBackEndsFailure)
{
    DocumentInitStruct init = Init(4711);
    CFolderDocument document(&init);
    EXPECT_TRUE(IsError(document.Load()));
    EXPECT_EQ(document.Import(mDir.Path()).mResult, ERR_NOT_IMPLEMENTED);
}

TEST_F(FolderDocumentTest, ExportWritesTheDescriptionIntoTheFolderOrTheFile)
{
    const uint32_t id = AddItem(L"Projects", kTypeFolder);
    DocumentInitStruct init = Init(id);
    CFolderDocument document(&init);
    const std::string out = mDir.File("out");
    wxFileName::Mkdir(out);
    // An empty description makes no file.
    EXPECT_EQ(document.Export(out).mResult, RESULT_OK);
    EXPECT_FALSE(wxFileName::FileExists(out + "/folder_description.txt"));

    document.mDescription = L"line one\nZürich 📒";
    EXPECT_EQ(document.Export(out).mResult, RESULT_OK);
    // UTF-8 without a byte order mark, and with no newline added at the end.
    EXPECT_EQ(ReadBytes(out + "/folder_description.txt"), "line one\nZ\xC3\xBCrich \xF0\x9F\x93\x92");
    EXPECT_EQ(document.Export(mDir.File("description.txt")).mResult, RESULT_OK);
    EXPECT_EQ(ReadBytes(mDir.File("description.txt")), "line one\nZ\xC3\xBCrich \xF0\x9F\x93\x92");
    EXPECT_EQ(document.Export(mDir.File("missing/description.txt")).mResult, ERR_FILE_WRITE);
}

TEST(FolderDocument, RanksOnlyExistingFoldersAndHasItsIcon)
{
    TempDir dir;
    EXPECT_EQ(CFolderDocument::SupportsFilename(wxString::FromUTF8(dir.Path())), 128);
    EXPECT_EQ(CFolderDocument::SupportsFilename(wxString::FromUTF8(dir.File("none"))), 0);
    std::ofstream(dir.File("a.txt")) << "x";
    EXPECT_EQ(CFolderDocument::SupportsFilename(wxString::FromUTF8(dir.File("a.txt"))), 0);
    std::unique_ptr<wxImage> icon(CFolderDocument::GetDatatypeIcon());
    ASSERT_TRUE(icon->IsOk());
    EXPECT_EQ(icon->GetWidth(), 16);
    std::unique_ptr<wxImage> reference(CReferenceDocument::GetDatatypeIcon());
    ASSERT_TRUE(reference->IsOk());
    EXPECT_EQ(reference->GetHeight(), 16);
}

// Only the folder type takes a folder; a file goes to none of the types in this build yet.
TEST(FolderDocument, TheModuleRanksAFolderForTheFolderTypeAlone)
{
    TempDir dir;
    const wxString folder = wxString::FromUTF8(dir.Path());
    for (const wchar_t* id : {kTypePlainText, kTypeRtf, kTypeFile, kTypeHtml, kTypeReference, kTypeEmail})
        EXPECT_EQ(StandardSupportsFilename(id, folder), 0) << id;
    // 128 is the one rank above 0 here, so the folder type wins for a folder. A path that doesn't
    // exist ranks 0 even for it.
    EXPECT_EQ(StandardSupportsFilename(kTypeFolder, folder), 128);
    EXPECT_EQ(StandardSupportsFilename(kTypeFolder, folder + "/none.txt"), 0);
}

using ReferenceDocumentTest = StandardDbTest;

TEST_F(ReferenceDocumentTest, ANewReferenceIsSetSavedAndLoaded)
{
    const uint32_t target = AddItem(L"Target", kTypeFolder);
    const uint32_t id = AddItem(L"Link", kTypeReference);
    DocumentInitStruct init = Init(id);
    CReferenceDocument document(&init);
    // 1234 is 0x04D2, stored as D2 04 00 00 between the version and a closing 1. No item with this
    // id was added, so Save does not require the source to exist.
    uint32_t source = 1234;
    ASSERT_EQ(document.SetProperty(KV_PROPERTY_SOURCE_ITEM_ID, &source).mResult, RESULT_OK);
    ASSERT_EQ(document.Save(false).mResult, RESULT_OK);
    EXPECT_EQ(Blob(id), Bytes({1, 0, 0xD2, 0x04, 0, 0, 1}));

    source = target;
    ASSERT_EQ(document.SetProperty(KV_PROPERTY_SOURCE_ITEM_ID, &source).mResult, RESULT_OK);
    ASSERT_EQ(document.Save(false).mResult, RESULT_OK);
    CReferenceDocument loaded(&init);
    ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
    // GetProperty hands out memory that is read as uint32_t and then given back through FreeMemory
    // of the same document.
    void* value = nullptr;
    ASSERT_EQ(loaded.GetProperty(KV_PROPERTY_SOURCE_ITEM_ID, &value).mResult, RESULT_OK);
    EXPECT_EQ(*static_cast<uint32_t*>(value), target);
    loaded.FreeMemory(value);
}

TEST_F(ReferenceDocumentTest, SourceIdsAtTheTopOfTheRangeRoundTrip)
{
    const uint32_t id = AddItem(L"Link", kTypeReference);
    DocumentInitStruct init = Init(id);
    CReferenceDocument document(&init);
    document.mSource = 4294967295u;
    ASSERT_EQ(document.Save(false).mResult, RESULT_OK);
    EXPECT_EQ(Blob(id), Bytes({1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1}));
    CReferenceDocument loaded(&init);
    ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
    EXPECT_EQ(loaded.mSource, 4294967295u);
}

// The name is matched with its case. For an unknown one GetProperty leaves the pointer null, so
// there is nothing to free, and SetProperty leaves the source at 0.
TEST_F(ReferenceDocumentTest, PropertyNamesAreExact)
{
    DocumentInitStruct init = Init(AddItem(L"Link", kTypeReference));
    CReferenceDocument document(&init);
    void* value = nullptr;
    EXPECT_EQ(document.GetProperty(L"sourceitemid", &value).mResult, ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(value, nullptr);
    uint32_t source = 5;
    EXPECT_EQ(document.SetProperty(L"SourceItemID", &source).mResult, ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(document.mSource, 0u);
}

// Two separate refusals: first the source is still 0, then there is a source but the type is
// UNKNOWN. Neither attempt writes, so the blob stays empty.
TEST_F(ReferenceDocumentTest, ABlankSourceIsNotSaved)
{
    const uint32_t id = AddItem(L"Link", kTypeReference);
    DocumentInitStruct init = Init(id);
    CReferenceDocument document(&init);
    EXPECT_TRUE(IsError(document.Save(false)));
    document.mSource = 3;
    document.mType = CReferenceDocument::UNKNOWN;
    EXPECT_TRUE(IsError(document.Save(false)));
    EXPECT_EQ(Blob(id), "");
}

TEST_F(ReferenceDocumentTest, DamagedBlobsAndOtherTypesAreRefused)
{
    const uint32_t id = AddItem(L"Link", kTypeReference);
    DocumentInitStruct init = Init(id);
    CReferenceDocument document(&init);
    EXPECT_EQ(document.Load().mResult, ERR_ITEM_VERSION); // never saved: empty blob
    // Six bytes are one short, as the closing byte is missing; the next blob has all seven but
    // version 2. Both give the same code as the empty blob.
    WriteBlob(id, Bytes({1, 0, 5, 0, 0, 0}));
    EXPECT_EQ(document.Load().mResult, ERR_ITEM_VERSION);
    WriteBlob(id, Bytes({2, 0, 5, 0, 0, 0, 1}));
    EXPECT_EQ(document.Load().mResult, ERR_ITEM_VERSION);
    EXPECT_EQ(document.mSource, 0u);

    DocumentInitStruct folderInit = Init(AddItem(L"Folder", kTypeFolder));
    CReferenceDocument wrongType(&folderInit);
    EXPECT_EQ(wrongType.Load().mResult, ERR_DATA_TYPE);
    DocumentInitStruct missing = Init(999);
    CReferenceDocument none(&missing);
    EXPECT_TRUE(IsError(none.Load()));
}

// The map goes from old id to new. A source that isn't in it, 7 among 6 and 8, stays as it is, and
// the call still succeeds.
TEST_F(ReferenceDocumentTest, RemappingTakesTheNewIdOnlyWhenTheMapHasTheSource)
{
    DocumentInitStruct init = Init(AddItem(L"Link", kTypeReference));
    CReferenceDocument document(&init);
    document.mSource = 7;
    EXPECT_EQ(document.RemapCrossLinks({{6, 60}, {8, 80}}).mResult, RESULT_OK);
    EXPECT_EQ(document.mSource, 7u);
    EXPECT_EQ(document.RemapCrossLinks({{7, 70}}).mResult, RESULT_OK);
    EXPECT_EQ(document.mSource, 70u);
    EXPECT_EQ(document.Import(L"x").mResult, ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(document.Export(L"x").mResult, ERR_NOT_IMPLEMENTED);
    EXPECT_EQ(document.Reindex().mResult, ERR_NOT_IMPLEMENTED);
}

using ExportFilenameTest = StandardDbTest;

TEST_F(ExportFilenameTest, NamesComeFromTheStoredTitleAndStatus)
{
    const uint32_t notes = AddItem(L"Notes: a/b", kTypeFolder);
    const wxString folder = wxString::FromUTF8(mDir.Path());
    wxString name;
    // Only a name is chosen here and no file is made, so OpenFileForExport below gets the same
    // one. The colon and the slash become underscores; the space stays.
    ASSERT_EQ(GenerateExportFilename("%s.txt", &mDb, folder, notes, name).mResult, RESULT_OK);
    EXPECT_EQ(name, folder + "/Notes_ a_b.txt");

    CTextModeFile file;
    ASSERT_EQ(OpenFileForExport("%s.txt", file, &mDb, folder, notes).mResult, RESULT_OK);
    file.Write("one\n");
    file.Close();
    EXPECT_EQ(ReadBytes(mDir.File("Notes_ a_b.txt")), "one\n");
    ASSERT_EQ(GenerateExportFilename("%s.txt", &mDb, folder, notes, name).mResult, RESULT_OK);
    EXPECT_EQ(name, folder + "/2_Notes_ a_b.txt");

    // A revision and a deleted item carry their id.
    DocumentInitStruct init = Init(notes);
    CFolderDocument document(&init);
    // Gives the item a child that GetChildren finds with 4. The child has the same title, and its
    // export name carries the child's own id, not the item's.
    ASSERT_EQ(document.Save(true).mResult, RESULT_OK);
    std::set<uint32_t> revisions;
    ASSERT_FALSE(IsError(mDb.GetChildren(notes, revisions, 4)));
    ASSERT_EQ(revisions.size(), 1u);
    const uint32_t revision = *revisions.begin();
    ASSERT_EQ(GenerateExportFilename("%s.rtf", &mDb, folder, revision, name).mResult, RESULT_OK);
    EXPECT_EQ(name, folder + wxString::Format("/[rev%u]_Notes_ a_b.rtf", revision));
    // A deleted item can still be read, title and status included, so it still gets a name. An id
    // that was never there fails below.
    ASSERT_FALSE(IsError(mDb.DeleteBranch(notes)));
    ASSERT_EQ(GenerateExportFilename("%s.eml", &mDb, folder, notes, name).mResult, RESULT_OK);
    EXPECT_EQ(name, folder + wxString::Format("/[del%u]_Notes_ a_b.eml", notes));

    EXPECT_TRUE(IsError(GenerateExportFilename("%s.txt", &mDb, folder, 4711, name)));
    EXPECT_EQ(
        OpenFileForExport("%s.txt", file, &mDb, folder + "/missing", AddItem(L"x", kTypeFolder)).mResult,
        ERR_FILE_WRITE);
    EXPECT_FALSE(file.IsOpen());
}
