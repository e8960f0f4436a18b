// File items on real temporary databases: the stored blob byte for byte, import, export, re-index and
// revision round trips of files of every chunk layout, and the protection of data: a failed import
// keeps what the item held, a failed export keeps what the target held, a damaged blob is refused, and
// stored names from elsewhere never reach outside the folder they are exported to.
#include <gtest/gtest.h>

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include "file_blob.h"
#include "file_bytes.h"
#include "file_document.h"
#include "i_settings.h"
#include "standard_test_db.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

constexpr const wchar_t* kFileType = L"File|E7BCA505-2EDB-59C7-7FD5-5527949EFE30";

// Gives the four bytes of a number lowest first, as the stored blob holds its sizes. For example,
// 600 is 0x258 and becomes 58 02 00 00.
std::string U32(uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

// Bytes that compress a little, different at every position, so that a misplaced chunk shows.
std::string FileOfSize(size_t size)
{
    std::string bytes(size, '\0');
    // The seed is fixed, so the same size gives the same bytes in every call, and tests can build
    // the expected content again instead of keeping it. A shorter file is also the beginning of a
    // longer one, so two sizes differ only from the end of the shorter one on.
    uint32_t state = 7;
    for (size_t i = 0; i < size; ++i)
    {
        // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every platform. The
        // top byte of the state is used for two positions out of three; the third is a plain 'a',
        // which gives the compressor something to save.
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>((i % 3 == 0) ? 'a' : (state >> 24));
    }
    return bytes;
}

// Lists hidden names too, in whatever order the system returns them. A folder that cannot be
// opened gives an empty list, the same as an empty folder, so an empty result alone does not prove
// that the folder exists.
std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str()))
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// The header and the chunk sizes of a stored blob, read by hand.
struct StoredLayout
{
    std::wstring name;
    uint32_t fileSize = 0;
    std::vector<uint32_t> rawSizes;
    bool endsExactly = false;
};

// Follows the chunk sizes from the end of the 600-byte header. A blob that is too short or whose
// header is refused comes back with the defaults, so endsExactly stays false and the caller's
// check fails. A file of five bytes stored in 13 compressed ones steps from 600 to 600 + 8 + 13 =
// 621, which must then be the blob's size.
StoredLayout Layout(const std::string& blob)
{
    StoredLayout layout;
    FileHeader header;
    uint16_t version = 0;
    if (blob.size() < 600 || DecodeFileHeader(reinterpret_cast<const unsigned char*>(blob.data()), 600,
                                              header, version) != HeaderRead::Ok)
        return layout;
    layout.name = header.mFileName;
    layout.fileSize = header.mFileSize;
    size_t at = 600;
    // The loop needs room for a whole eight-byte chunk header. Fewer bytes left over end it with
    // the position short of the blob's size, and a chunk that claims more than is there takes the
    // position past it; either way endsExactly is false.
    while (at + 8 <= blob.size())
    {
        const ChunkHeader chunk = DecodeChunkHeader(reinterpret_cast<const unsigned char*>(blob.data()) + at);
        layout.rawSizes.push_back(chunk.mRawSize);
        at += 8 + chunk.mCompressedSize;
    }
    layout.endsExactly = at == blob.size();
    return layout;
}

// Keeps each reported text and value in the order of arrival, so a test can compare the sequence
// of steps as well as their presence.
class CProgressLog : public IProgressSubscriber
{
public:
    void OnProgress(const wxString& text, int value) override
    {
        mSteps.emplace_back(text.ToStdString(), value);
    }
    bool Saw(const std::string& text) const
    {
        for (const auto& step : mSteps)
            if (step.first == text)
                return true;
        return false;
    }
    std::vector<std::pair<std::string, int>> mSteps;
};

class FileDocuments : public StandardDbTest
{
protected:
    void SetUp() override
    {
        StandardDbTest::SetUp();
        mkdir(mDir.File("tmp").c_str(), 0700);
        // Scratch files go to a folder of the test's own, so TearDown can tell leftovers of this
        // test from those of other programs. The variable belongs to the whole process and is
        // therefore taken away again in TearDown.
        setenv("TMPDIR", mDir.File("tmp").c_str(), 1);
    }
    void TearDown() override
    {
        // Every scratch file and folder went with the operation that made it.
        EXPECT_TRUE(FolderEntries(mDir.File("tmp")).empty());
        unsetenv("TMPDIR");
        StandardDbTest::TearDown();
    }

    // Builds a new object on each call, so what a test reads from it comes from the database and
    // not from the memory of an earlier document. Load has to succeed here; tests that expect it
    // to fail construct the document themselves.
    std::unique_ptr<CFileDocument> Document(uint32_t itemId)
    {
        // This struct ends with the function while the document lives on, so the constructor has
        // to take what it needs from it and must not keep the pointer.
        DocumentInitStruct init = Init(itemId);
        auto document = std::make_unique<CFileDocument>(&init);
        EXPECT_FALSE(IsError(document->Load()));
        return document;
    }

    // A file item that holds the bytes under the name.
    uint32_t StoredFile(const std::string& name, const std::string& bytes, const std::wstring& title = L"-")
    {
        const uint32_t itemId = AddItem(title, kFileType);
        WriteBytes(mDir.File(name), bytes);
        auto document = Document(itemId);
        EXPECT_FALSE(IsError(document->Import(wxString::FromUTF8(mDir.File(name)))));
        return itemId;
    }
};

} // namespace

TEST_F(FileDocuments, ImportWritesTheGoldenBlobAndLoadReadsOneBack)
{
    const uint32_t itemId = StoredFile("report.pdf", "abcde");
    auto document = Document(itemId);
    // The description was not there at import. Saving has to put it into the header, while the
    // chunk behind the header stays as the import wrote it.
    document->mDescription = "Q3";
    ASSERT_FALSE(IsError(document->Save(false)));
    // The header always fills 600 bytes: 10 for the fixed fields, 10 for the name, 4 and 2 for the
    // description's length and text, 4 for the file size, and 570 bytes of 0xAD as padding. A
    // longer name or description takes its room from the padding, so the chunks start at 600
    // whatever the texts are.
    std::string golden = std::string("\x01\x00\x58\x02\x00\x00\x0A\x00\x00\x00", 10) + "report.pdf" + U32(2) +
                         "Q3" + U32(5) + std::string(570, '\xAD');
    // A chunk is its raw size, its compressed size and then the zlib stream, here 5, 13 and 13
    // bytes of data. The whole blob is 600 + 8 + 13 = 621 bytes. Comparing the stream itself also
    // ties this test to the compression level and to the output of the zlib in use.
    golden += U32(5) + U32(13) + std::string("\x78\x9C\x4B\x4C\x4A\x4E\x49\x05\x00\x05\xC8\x01\xF0", 13);
    EXPECT_EQ(Blob(itemId), golden);

    // The other way: a blob that another writer stored is loaded and exported.
    const uint32_t other = AddItem(L"other", kFileType);
    WriteBlob(other, golden);
    auto loaded = Document(other);
    EXPECT_FALSE(loaded->mIsEmpty);
    EXPECT_EQ(loaded->GetFileName(), "report.pdf");
    EXPECT_EQ(loaded->mDescription, "Q3");
    EXPECT_EQ(loaded->mFileSize, 5u);
    // The stored size counts the whole blob, header and chunk headers included, so it is 621 here,
    // while the file size is 5.
    EXPECT_EQ(loaded->mStoredSize, golden.size());
    ASSERT_FALSE(IsError(loaded->Export(wxString::FromUTF8(mDir.File("out.pdf")))));
    EXPECT_EQ(ReadBytes(mDir.File("out.pdf")), "abcde");
}

// A file size with the raw size of each chunk it must be split into, in order. The name becomes
// part of the test's name, so it must be made of letters, digits or underscores and be unique in
// the list.
struct RoundTripCase
{
    const char* name;
    size_t size;
    std::vector<uint32_t> rawSizes;
};

class FileRoundTrip : public FileDocuments, public ::testing::WithParamInterface<RoundTripCase>
{
};

TEST_P(FileRoundTrip, ImportExportReindexAndRevisionKeepEveryByte)
{
    const RoundTripCase& c = GetParam();
    const std::string bytes = FileOfSize(c.size);
    const uint32_t itemId = StoredFile("data.bin", bytes);
    const std::string blob = Blob(itemId);
    const StoredLayout layout = Layout(blob);
    EXPECT_EQ(layout.name, L"data.bin");
    EXPECT_EQ(layout.fileSize, c.size);
    EXPECT_EQ(layout.rawSizes, c.rawSizes);
    EXPECT_TRUE(layout.endsExactly);
    // An empty file is still a stored file: the blob is the header alone, with no chunk of size 0
    // behind it. That sets it apart from an item without content, whose blob is empty.
    if (c.size == 0)
    {
        EXPECT_EQ(blob.size(), 600u);
    }
    EXPECT_EQ(Read(itemId).KeyText_(), L"data.bin");

    auto document = Document(itemId);
    EXPECT_EQ(document->mFileSize, c.size);
    EXPECT_EQ(document->mStoredSize, blob.size());
    ASSERT_FALSE(IsError(document->Export(wxString::FromUTF8(mDir.File("out.bin")))));
    // EXPECT_TRUE with == is used for the contents because EXPECT_EQ would print both sides on
    // failure, and these run to megabytes.
    EXPECT_TRUE(ReadBytes(mDir.File("out.bin")) == bytes);

    // Re-indexing rewrites the header with what was loaded: the blob stays byte for byte.
    ASSERT_FALSE(IsError(document->Reindex()));
    EXPECT_TRUE(Blob(itemId) == blob);

    // A revision keeps this content while a new one is imported over it.
    ASSERT_FALSE(IsError(document->CreateRevision()));
    // The new content starts with the old bytes and has three more, so a mix-up of the two shows
    // in the length. For the empty case it is a file of three bytes.
    const std::string changed = FileOfSize(c.size + 3);
    WriteBytes(mDir.File("changed.dat"), changed);
    ASSERT_FALSE(IsError(document->Import(wxString::FromUTF8(mDir.File("changed.dat")))));
    EXPECT_EQ(document->GetFileName(), "data.bin"); // the stored name stays
    EXPECT_EQ(document->mFileSize, c.size + 3);
    auto reloaded = Document(itemId);
    ASSERT_FALSE(IsError(reloaded->Export(wxString::FromUTF8(mDir.File("changed.out")))));
    EXPECT_TRUE(ReadBytes(mDir.File("changed.out")) == changed);

    std::vector<uint32_t> all;
    ASSERT_FALSE(IsError(mDb.GetAllItems(IItem::REVISION, all)));
    // Exactly one: the revision that was asked for. The import over the content must not add
    // another by itself.
    ASSERT_EQ(all.size(), 1u);
    auto revision = Document(all[0]);
    ASSERT_FALSE(IsError(revision->Export(wxString::FromUTF8(mDir.File("revision.out")))));
    EXPECT_TRUE(ReadBytes(mDir.File("revision.out")) == bytes);
}

// The sizes sit on both sides of the chunk border: an exact multiple must not leave an empty chunk
// at the end, and one byte more needs a chunk of its own. The last case expects five full chunks
// and a remainder that fits in one, which holds only while SIZE_CHUNK is at least 500000 and below
// 600000.
INSTANTIATE_TEST_SUITE_P(
    Sizes, FileRoundTrip,
    ::testing::Values(RoundTripCase{"Empty", 0, {}}, RoundTripCase{"OneByte", 1, {1}},
                      RoundTripCase{"OneFullChunk", SIZE_CHUNK, {SIZE_CHUNK}},
                      RoundTripCase{"TwoFullChunks", 2 * SIZE_CHUNK, {SIZE_CHUNK, SIZE_CHUNK}},
                      RoundTripCase{"OneChunkAndOneByte", SIZE_CHUNK + 1, {SIZE_CHUNK, 1}},
                      RoundTripCase{"ThreeMegabytes",
                                    3000000,
                                    {SIZE_CHUNK, SIZE_CHUNK, SIZE_CHUNK, SIZE_CHUNK, SIZE_CHUNK,
                                     3000000 - 5 * SIZE_CHUNK}}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST_F(FileDocuments, ProgressIsReportedInItsSteps)
{
    const uint32_t itemId = AddItem(L"-", kFileType);
    WriteBytes(mDir.File("big.bin"), FileOfSize(SIZE_CHUNK * 2 + 10));
    auto document = Document(itemId);
    CProgressLog progress;
    document->SetProgressSubscriber(&progress);
    ASSERT_FALSE(IsError(document->Import(wxString::FromUTF8(mDir.File("big.bin")))));
    // Percentages are cut, not rounded. With two chunks and ten bytes, the first chunk ends just
    // below one half and gives 49, the second just below the whole and gives 99, and the last ten
    // bytes give 100. The compression is finished before database space is asked for, so a file
    // that cannot be read or compressed leaves the item alone.
    std::vector<std::pair<std::string, int>> expected = {{"Compressing...", 49},
                                                         {"Compressing...", 99},
                                                         {"Compressing...", 100},
                                                         {"Allocating database space...", 0},
                                                         {"Extracting text...", 0}};
    // Beyond the five fixed steps at least one copying step must follow. Their number is left
    // open; only the last one is fixed, at 100.
    ASSERT_GE(progress.mSteps.size(), expected.size() + 1);
    const std::vector<std::pair<std::string, int>> first(progress.mSteps.begin(),
                                                         progress.mSteps.begin() + 5);
    EXPECT_EQ(first, expected);
    EXPECT_EQ(progress.mSteps.back(), std::make_pair(std::string("Copying to database..."), 100));
    progress.mSteps.clear();
    ASSERT_FALSE(IsError(document->Export(wxString::FromUTF8(mDir.File("out.bin")))));
    // One step for each chunk of the file: two full ones and the ten bytes.
    ASSERT_EQ(progress.mSteps.size(), 3u);
    EXPECT_EQ(progress.mSteps[0].first, "Exporting...");
    EXPECT_LT(progress.mSteps[2].second, 100); // of the blob's size, the header included
}

TEST_F(FileDocuments, ANewItemGetsTheIconAndItsTitleFromTheFile)
{
    const uint32_t itemId = AddItem(L"-", kFileType);
    auto document = Document(itemId);
    // An item without a blob loads without an error and is marked empty. The title "-" counts as
    // not yet chosen, so the first import may set it.
    EXPECT_TRUE(document->mIsEmpty);
    EXPECT_TRUE(document->mTitlePending);
    const uint32_t icon = Read(itemId).IconId_();
    EXPECT_NE(icon, 0u);
    // A blob of size 0 loads as empty without touching the icon or the title.
    Item emptied;
    emptied.ItemId_() = itemId;
    // Nothing here deletes the array, so it has to pass to the item's data. The pointer is valid
    // while the size is 0, which makes this a blob of no bytes and not a missing one.
    emptied.Data_().AttachData(new unsigned char[1], 0);
    uint32_t revision = 0;
    ASSERT_FALSE(IsError(mDb.WriteItem(emptied, 0x10, false, revision)));
    auto empty = Document(itemId);
    EXPECT_TRUE(empty->mIsEmpty);
    EXPECT_EQ(Read(itemId).IconId_(), icon);
    // With nothing stored there is no header to rewrite and no file to write out, so both calls
    // refuse. The export must do so before it creates its target.
    EXPECT_EQ(empty->Save(false).mResult, ERR_INTERNAL);
    EXPECT_EQ(empty->Export(wxString::FromUTF8(mDir.File("none"))).mResult, ERR_INTERNAL);
    EXPECT_NE(access(mDir.File("none").c_str(), F_OK), 0);

    // A titled item keeps its title.
    const uint32_t titled = StoredFile("notes.txt", "words here", L"My notes");
    EXPECT_EQ(Read(titled).KeyText_(), L"My notes");
}

namespace
{

// Answers 0 for the one key that decides about the extension and the caller's default for all
// others, so everything else behaves as with no settings stored. Writes report success and keep
// nothing.
class TitleSettings : public ISettings
{
public:
    void RegisterListener(ISettingListener*) override {}
    void UnregisterListener(ISettingListener*) override {}
    long ReadLong(const std::wstring& key, long defaultValue) override
    {
        return key == L"Plugins/Import files|D42919FE-5066-14B6-7771-18F4D32D626F/ExtensionInTitle"
                   ? 0
                   : defaultValue;
    }
    std::wstring ReadString(const std::wstring&, const std::wstring& value) override { return value; }
    bool WriteLong(const std::wstring&, long) override { return true; }
    bool WriteString(const std::wstring&, const std::wstring&) override { return true; }
    bool DeleteKey(const std::wstring&) override { return true; }
};

class TitleApplication : public CTestApplication
{
public:
    using CTestApplication::CTestApplication;
    // The settings are a member of the application, so the pointer is valid as long as the
    // application is. The caller must not delete it.
    ISettings* GetSettings() override { return &mSettings; }
    TitleSettings mSettings;
};

} // namespace

TEST_F(FileDocuments, ThePendingTitleLeavesTheExtensionOutWhenTheSettingSaysSo)
{
    // Declared before the document that points to it, so it is destroyed after it. The fixture's
    // Document() is not used because it would bring the fixture's own application.
    TitleApplication application(&mDb);
    const uint32_t itemId = AddItem(L"-", kFileType);
    DocumentInitStruct init;
    init.mApplication = &application;
    init.mItemId = itemId;
    CFileDocument document(&init);
    ASSERT_FALSE(IsError(document.Load()));
    WriteBytes(mDir.File("report.pdf"), "x");
    ASSERT_FALSE(IsError(document.Import(wxString::FromUTF8(mDir.File("report.pdf")))));
    EXPECT_EQ(Read(itemId).KeyText_(), L"report");
    // Written once: a later save leaves a renamed title alone.
    Item renamed;
    renamed.ItemId_() = itemId;
    renamed.KeyText_() = L"Kept";
    uint32_t revision = 0;
    ASSERT_FALSE(IsError(mDb.WriteItem(renamed, 0x1, false, revision)));
    ASSERT_FALSE(IsError(document.Save(false)));
    EXPECT_EQ(Read(itemId).KeyText_(), L"Kept");
}

TEST_F(FileDocuments, HeadersOfOtherVersionsOrDamagedOnesAreRefused)
{
    const uint32_t itemId = StoredFile("a.txt", "abc");
    std::string blob = Blob(itemId);
    std::string v2 = blob;
    // The version is stored lowest byte first at the start of the blob, so this one byte turns
    // version 1 into version 2 and changes nothing else.
    v2[0] = 2;
    WriteBlob(itemId, v2);
    DocumentInitStruct init = Init(itemId);
    CFileDocument document(&init);
    EXPECT_EQ(document.Load().mResult, ERR_ITEM_VERSION);
    // A refused header must not look like an empty item: there is content, only not in a form that
    // can be read.
    EXPECT_FALSE(document.mIsEmpty);
    std::string damaged = blob;
    // The length of the name lies at offset 6. A length of 100000 points far past the 600 bytes of
    // the header, so it has to be checked before the name is read.
    damaged.replace(6, 4, U32(100000));
    WriteBlob(itemId, damaged);
    EXPECT_EQ(document.Load().mResult, ERR_ITEM_VERSION);
    EXPECT_EQ(document.Export(wxString::FromUTF8(mDir.File("x.txt"))).mResult, ERR_ITEM_VERSION);
    // Half a header. No particular error code is asked for, only that the load fails.
    WriteBlob(itemId, blob.substr(0, 300));
    EXPECT_TRUE(IsError(document.Load()));
}

TEST_F(FileDocuments, LoadDuringAnImportReadsNothing)
{
    // The host reloads the views of an item on each write; during an import that finds half a blob.
    class Reloader : public ISubscriber
    {
    public:
        void DbEvent_OnWriteItem(const Item&, int mask) override
        {
            // Runs inside the import, on the same document object, at the moment its data is
            // written. Calling Load on the object that is importing is the point of the test; a
            // second document would not know about the import.
            if (mDocument && (mask & 0x10))
                mResults.push_back(mDocument->Load());
        }
        CFileDocument* mDocument = nullptr;
        std::vector<Result> mResults;
    } reloader;
    const uint32_t itemId = StoredFile("one.txt", "first");
    auto document = Document(itemId);
    reloader.mDocument = document.get();
    mDb.AddSubscriber(&reloader);
    WriteBytes(mDir.File("two.txt"), "second file");
    const Result imported = document->Import(wxString::FromUTF8(mDir.File("two.txt")));
    // The subscriber is taken off before the first ASSERT, because an ASSERT leaves the function
    // and the database would keep a pointer to a local object.
    mDb.RemoveSubscriber(&reloader);
    ASSERT_FALSE(IsError(imported));
    // An import into this item writes the data once as a whole item; the rest goes into the blob
    // without such a notice. The load in between must succeed and must leave the import's values
    // alone: 11 is the length of "second file", and the name is still the one stored first.
    ASSERT_EQ(reloader.mResults.size(), 1u);
    EXPECT_FALSE(IsError(reloader.mResults[0]));
    EXPECT_EQ(document->mFileSize, 11u);
    EXPECT_EQ(document->GetFileName(), "one.txt");
}

TEST_F(FileDocuments, TheFullTextHoldsTheFileDescriptionAndNameAndDoesNotPileUp)
{
    const uint32_t itemId = StoredFile("notes.txt", "apple banana");
    // The full text has to be asked for by its own mask here; the plain Read is used for the title
    // and icon.
    std::wstring text = Read(itemId, 0x80).FullText_();
    EXPECT_NE(text.find(L"apple"), std::wstring::npos);
    EXPECT_NE(text.find(L"notes"), std::wstring::npos);

    auto document = Document(itemId);
    document->mDescription = "cherry";
    ASSERT_FALSE(IsError(document->Save(false)));
    const std::wstring once = Read(itemId, 0x80).FullText_();
    ASSERT_FALSE(IsError(document->Save(false)));
    // The second save comes from the document that did the first, the third from one newly loaded.
    // Both must replace the description and name in the index, since adding them again would make
    // the text longer with each save.
    ASSERT_FALSE(IsError(Document(itemId)->Save(false)));
    EXPECT_EQ(Read(itemId, 0x80).FullText_(), once);
    EXPECT_NE(once.find(L"cherry"), std::wstring::npos);

    // A new description replaces the old one's words; the file's words stay.
    auto again = Document(itemId);
    again->mDescription = "damson";
    ASSERT_FALSE(IsError(again->Save(false)));
    text = Read(itemId, 0x80).FullText_();
    EXPECT_EQ(text.find(L"cherry"), std::wstring::npos);
    EXPECT_NE(text.find(L"damson"), std::wstring::npos);
    EXPECT_NE(text.find(L"banana"), std::wstring::npos);

    // Importing another file replaces the old file's words, even when the new one gives none.
    WriteBytes(mDir.File("blob.bin"), std::string("\x01\x02\x03", 3));
    ASSERT_FALSE(IsError(again->Import(wxString::FromUTF8(mDir.File("blob.bin")))));
    text = Read(itemId, 0x80).FullText_();
    EXPECT_EQ(text.find(L"banana"), std::wstring::npos);
    EXPECT_NE(text.find(L"damson"), std::wstring::npos);
    EXPECT_NE(text.find(L"notes"), std::wstring::npos);
}

TEST_F(FileDocuments, ReindexFindsTheTextOfTheStoredFile)
{
    const uint32_t itemId = StoredFile("letter.txt", "quince");
    // The index lost the words, as after a damaged index.
    Item item;
    item.ItemId_() = itemId;
    item.FullText_() = L"";
    uint32_t revision = 0;
    // Only the full text is written, so the blob is intact and the words can come from nowhere but
    // the stored file.
    ASSERT_FALSE(IsError(mDb.WriteItem(item, 0x20, false, revision)));
    auto document = Document(itemId);
    ASSERT_FALSE(IsError(document->Reindex()));
    EXPECT_NE(Read(itemId, 0x80).FullText_().find(L"quince"), std::wstring::npos);
    // With no text to find, the item is left as it is.
    const uint32_t binary = StoredFile("raw.bin", std::string("\x00\x01", 2));
    const std::wstring before = Read(binary, 0x80).FullText_();
    ASSERT_FALSE(IsError(Document(binary)->Reindex()));
    EXPECT_EQ(Read(binary, 0x80).FullText_(), before);
}

TEST_F(FileDocuments, LongNonAsciiNamesAreShortenedBeforeAnythingIsWritten)
{
    // 300 letters of two bytes each: within the 558 characters, past the header's 581 bytes.
    const std::string name = []
    {
        std::string n;
        for (int i = 0; i < 300; ++i)
            n += "\xD0\xB6";
        return n + ".txt";
    }();
    const uint32_t itemId = AddItem(L"-", kFileType);
    // The file on disk needs a shorter name, since common file systems take at most 255 bytes. 200
    // bytes are 100 whole letters, so the cut does not split one, and with the extension the name
    // has 204 bytes.
    WriteBytes(mDir.File(name.substr(0, 200) + ".txt"), "content");
    auto document = Document(itemId);
    // A name set before the import takes precedence over that of the file, which is how a name too
    // long for the disk gets into the item.
    document->mFileName = wxString::FromUTF8(name);
    document->mDescription = "a description";
    ASSERT_FALSE(IsError(document->Import(wxString::FromUTF8(mDir.File(name.substr(0, 200) + ".txt")))));
    const std::wstring stored = Document(itemId)->GetFileName().ToStdWstring();
    // The cut is made in whole letters and before the extension. 288 letters are 576 bytes and
    // ".txt" makes 580; one more letter would need 582, past the 581 there are.
    EXPECT_EQ(stored, std::wstring(288, L'\u0436') + L".txt");
    // The name takes the room, and the description is given up for it.
    EXPECT_EQ(Document(itemId)->mDescription, "");
    // The pending title is the name, as far as the back end takes a title.
    EXPECT_EQ(Read(itemId).KeyText_(), std::wstring(256, L'\u0436'));
    ASSERT_FALSE(IsError(Document(itemId)->Export(wxString::FromUTF8(mDir.File("back.txt")))));
    EXPECT_EQ(ReadBytes(mDir.File("back.txt")), "content");
}

TEST_F(FileDocuments, ANameOf600CharactersKeeps558AndTheTitleWhatTheBackEndTakes)
{
    const uint32_t itemId = AddItem(L"-", kFileType);
    WriteBytes(mDir.File("short.txt"), "content");
    auto document = Document(itemId);
    // Plain ASCII, so characters and bytes are the same and the limit of 558 characters applies
    // before the one in bytes. With no extension to keep, the name is simply cut at the end.
    document->mFileName = wxString(std::wstring(600, L'n'));
    document->mDescription = "gone";
    ASSERT_FALSE(IsError(document->Import(wxString::FromUTF8(mDir.File("short.txt")))));
    auto loaded = Document(itemId);
    EXPECT_EQ(loaded->GetFileName(), wxString(std::wstring(558, L'n')));
    EXPECT_EQ(loaded->mDescription, "");
    EXPECT_EQ(Read(itemId).KeyText_(), std::wstring(256, L'n'));
}

TEST_F(FileDocuments, FilesTooBigForAStoredFileFailBeforeTheItemIsTouched)
{
    const uint32_t itemId = StoredFile("keep.txt", "kept content");
    const std::string before = Blob(itemId);
    CWriteCounter writes;
    mDb.AddSubscriber(&writes);
    // Sparse: 4 GiB of nothing on disk.
    {
        std::ofstream(mDir.File("huge.bin"));
        // 1 << 32 is 4294967296, one more than the 32-bit file size in the header can hold. off_t
        // is widened before the shift, which would overflow in an int. The stream above creates
        // the file, since truncate needs an existing one.
        ASSERT_EQ(truncate(mDir.File("huge.bin").c_str(), off_t(1) << 32), 0);
    }
    auto document = Document(itemId);
    const Result result = document->Import(wxString::FromUTF8(mDir.File("huge.bin")));
    mDb.RemoveSubscriber(&writes);
    EXPECT_EQ(result.mResult, ERR_TEXT);
    EXPECT_EQ(result.mText, L"File too big.");
    // No write at all, not even one that is undone later: the size is checked before the item is
    // touched.
    EXPECT_EQ(writes.mWrites, 0);
    EXPECT_EQ(Blob(itemId), before);
    // The mark has to be cleared on failure as well. While it is set, a load reads nothing, and
    // the document would go on showing old values.
    EXPECT_FALSE(document->mImporting);
    EXPECT_EQ(document->Import(wxString::FromUTF8(mDir.File("missing.bin"))).mResult, ERR_FILE_READ);
    EXPECT_EQ(document->Import(wxString::FromUTF8(mDir.Path())).mResult, ERR_FILE_READ);
    EXPECT_EQ(Blob(itemId), before);
}

namespace
{

// Another writer that replaces the item's blob right after one of the import's own writes, so that the
// import's next step into the blob fails.
class CBlobSpoiler : public ISubscriber
{
public:
    CBlobSpoiler(CDbBackend& db, uint32_t itemId, int mask) : mDb(db), mItemId(itemId), mMask(mask) {}
    void DbEvent_OnWriteItem(const Item& item, int writeMask) override
    {
        // The mask is compared as a whole, so only the one kind of write chosen by the test sets
        // this off.
        if (mDone || item.ItemId_() != mItemId || writeMask != mMask)
            return;
        // Must be set before the write below. That write notifies the subscribers again, this one
        // included, and with mask 0x10 it would match and call itself without end.
        mDone = true;
        Item shorter;
        shorter.ItemId_() = mItemId;
        // Four bytes are fewer than the header's 600, so any write of the import at a place inside
        // the reserved blob now lies past its end.
        shorter.Data_().SetData(reinterpret_cast<const unsigned char*>("tiny"), 4);
        uint32_t revision = 0;
        mDb.WriteItem(shorter, 0x10, false, revision);
    }
    CDbBackend& mDb;
    uint32_t mItemId;
    int mMask;
    bool mDone = false;
};

} // namespace

class FailedImport : public FileDocuments, public ::testing::WithParamInterface<int>
{
};

// The content must come back in full after a failure at either step: blob, full text and title in
// the database, and the loaded values in the document. The old file has two chunks of different
// size, so restoring just the header or the first chunk would not pass.
TEST_P(FailedImport, WritesThePreviousContentBack)
{
    const std::string old = FileOfSize(SIZE_CHUNK + 100);
    const uint32_t itemId = StoredFile("old.txt", old, L"Old title");
    auto document = Document(itemId);
    document->mDescription = "old words";
    ASSERT_FALSE(IsError(document->Save(false)));
    const Item before = Read(itemId);
    const std::string blob = Blob(itemId);

    CBlobSpoiler spoiler(mDb, itemId, GetParam());
    mDb.AddSubscriber(&spoiler);
    WriteBytes(mDir.File("new.txt"), FileOfSize(2 * SIZE_CHUNK));
    const Result result = document->Import(wxString::FromUTF8(mDir.File("new.txt")));
    mDb.RemoveSubscriber(&spoiler);
    // Without this the test could pass on an import that failed for another reason, before the
    // spoiler ever came in.
    ASSERT_TRUE(spoiler.mDone);
    EXPECT_TRUE(IsError(result));

    EXPECT_TRUE(Blob(itemId) == blob);
    const Item after = Read(itemId);
    EXPECT_EQ(after.FullText_(), before.FullText_());
    EXPECT_EQ(after.KeyText_(), L"Old title");
    // The document still in memory must describe the old file again, because the user goes on
    // working with it and its next save writes these values into the header.
    EXPECT_EQ(document->mFileSize, old.size());
    EXPECT_FALSE(document->mIsEmpty);
    auto reloaded = Document(itemId);
    ASSERT_FALSE(IsError(reloaded->Export(wxString::FromUTF8(mDir.File("back.txt")))));
    EXPECT_TRUE(ReadBytes(mDir.File("back.txt")) == old);
    EXPECT_EQ(reloaded->mDescription, "old words");
}

TEST_F(FileDocuments, AFailedImportIntoANewItemLeavesItEmpty)
{
    const uint32_t itemId = AddItem(L"-", kFileType);
    auto document = Document(itemId);
    const uint32_t icon = Read(itemId).IconId_();
    CBlobSpoiler spoiler(mDb, itemId, 0x10);
    mDb.AddSubscriber(&spoiler);
    WriteBytes(mDir.File("new.txt"), "some words");
    EXPECT_TRUE(IsError(document->Import(wxString::FromUTF8(mDir.File("new.txt")))));
    mDb.RemoveSubscriber(&spoiler);
    // There is no earlier content to write back, so the item returns to what it was: no blob, the
    // title still open. If the pending mark were lost here, the next import would leave "-" as the
    // title.
    EXPECT_TRUE(document->mIsEmpty);
    EXPECT_TRUE(document->mTitlePending);
    EXPECT_EQ(Blob(itemId), "");
    EXPECT_EQ(Read(itemId).KeyText_(), L"-");
    EXPECT_EQ(Read(itemId).IconId_(), icon);
    // The next try stores the file and gives the item its title.
    ASSERT_FALSE(IsError(document->Import(wxString::FromUTF8(mDir.File("new.txt")))));
    EXPECT_EQ(Read(itemId).KeyText_(), L"new.txt");
}

// After the reservation (the header write fails) and after the header (the chunk copy fails).
INSTANTIATE_TEST_SUITE_P(Steps, FailedImport, ::testing::Values(0x10, 0x20));

// A name as it is stored in the header, and the one entry that an export into a folder must create
// for it.
struct HostileName
{
    const char* name;
    std::wstring stored;
    std::string leaf;
};

class HostileNames : public FileDocuments, public ::testing::WithParamInterface<HostileName>
{
};

TEST_P(HostileNames, ExportIntoAFolderStaysInsideIt)
{
    const HostileName& c = GetParam();
    // A header written elsewhere, naming the file as it likes.
    FileHeader header;
    header.mFileName = c.stored;
    // Has to agree with the five raw bytes of the chunk added below, since an export refuses a
    // header and chunks that differ.
    header.mFileSize = 5;
    std::string blob;
    ASSERT_TRUE(EncodeFileHeader(header, blob));
    blob += U32(5) + U32(13) + std::string("\x78\x9C\x4B\x4C\x4A\x4E\x49\x05\x00\x05\xC8\x01\xF0", 13);
    const uint32_t itemId = AddItem(L"hostile", kFileType);
    WriteBlob(itemId, blob);
    mkdir(mDir.File("out").c_str(), 0700);
    // The target lies one level deeper, so a name that climbs out by one level lands in "out",
    // where the listing below would show it.
    mkdir(mDir.File("out/inner").c_str(), 0700);
    auto document = Document(itemId);
    // Loading keeps the name exactly as stored. It is reduced to its last part only when a path on
    // disk is made from it.
    EXPECT_EQ(document->GetFileName().ToStdWstring(), c.stored);
    ASSERT_FALSE(IsError(document->Export(wxString::FromUTF8(mDir.File("out/inner")))));
    EXPECT_EQ(FolderEntries(mDir.File("out/inner")), std::vector<std::string>{c.leaf});
    EXPECT_EQ(ReadBytes(mDir.File("out/inner/" + c.leaf)), "abcde");
    EXPECT_EQ(FolderEntries(mDir.File("out")), std::vector<std::string>{"inner"});
    // Re-indexing exports into a scratch folder of its own; nothing lands beside it.
    ASSERT_FALSE(IsError(document->Reindex()));
    EXPECT_EQ(FolderEntries(mDir.File("out")), std::vector<std::string>{"inner"});
}

// Only what follows the last separator is used, and a backslash counts as one even where the
// system allows it in names. If nothing usable is left, as with ".." or an empty name, the file is
// called "file". Control characters such as a line break are dropped from the rest.
INSTANTIATE_TEST_SUITE_P(
    Names, HostileNames,
    ::testing::Values(HostileName{"ParentFolder", L"../escaped.txt", "escaped.txt"},
                      HostileName{"TwoUp", L"../../x", "x"}, HostileName{"Subfolder", L"a/b", "b"},
                      HostileName{"DotDot", L"..", "file"}, HostileName{"Empty", L"", "file"},
                      HostileName{"Absolute", L"/tmp/abs.txt", "abs.txt"},
                      HostileName{"Backslashes", L"..\\..\\win.ini", "win.ini"},
                      HostileName{"NewLine", L"a\nb.txt", "ab.txt"}),
    [](const ::testing::TestParamInfo<HostileName>& info) { return std::string(info.param.name); });

class DamagedExport : public FileDocuments, public ::testing::WithParamInterface<int>
{
};

// Each kind of damage leaves the header readable, so the load succeeds and it is the export that
// must notice. It can find out as late as the last chunk, after much has been written, so the
// output must not go to the target directly.
TEST_P(DamagedExport, IsRefusedAndTheTargetKeepsWhatItHeld)
{
    const uint32_t itemId = StoredFile("data.bin", FileOfSize(SIZE_CHUNK + 10));
    std::string blob = Blob(itemId);
    switch (GetParam())
    {
    case 0: // the first chunk claims more raw bytes than a chunk holds
        blob.replace(600, 4, U32(SIZE_CHUNK + 1));
        break;
    case 1: // a flipped byte inside the first stream
        // The first stream starts at 608, behind the header and the chunk's two sizes, so 700 is
        // well inside it. The exclusive or with a value other than 0 changes the byte whatever it
        // was.
        blob[700] = static_cast<char>(blob[700] ^ 0x55);
        break;
    case 2: // the last chunk is cut short
        // The chunk's header still promises the full stream, which is now ten bytes short.
        blob.resize(blob.size() - 10);
        break;
    case 3: // the header says more than the chunks hold
        // The file size follows the fixed 10 bytes, the name, the description's length and the
        // description. With the eight letters of "data.bin" and no description that is 10 + 8 + 4
        // = 22. The chunks hold SIZE_CHUNK + 10 bytes, one fewer than is now claimed.
        blob.replace(14 + 8, 4, U32(SIZE_CHUNK + 11));
        break;
    }
    WriteBlob(itemId, blob);
    WriteBytes(mDir.File("target.bin"), "precious");
    auto document = Document(itemId);
    EXPECT_EQ(document->Export(wxString::FromUTF8(mDir.File("target.bin"))).mResult, ERR_COMPRESSION);
    EXPECT_EQ(ReadBytes(mDir.File("target.bin")), "precious");
    // The unfinished output is made beside the target under such a name, and a failed export has
    // to remove it.
    for (const std::string& name : FolderEntries(mDir.Path()))
        EXPECT_EQ(name.find(".korvel_export_"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedExport, ::testing::Values(0, 1, 2, 3));

TEST_F(FileDocuments, ExportReplacesAnExistingFileOnlyWhenComplete)
{
    const uint32_t itemId = StoredFile("data.bin", FileOfSize(1000));
    WriteBytes(mDir.File("target.bin"), "old");
    // A mode that a newly created file would not normally get, so the check below shows that the
    // export carries over the permissions of the file it replaces.
    chmod(mDir.File("target.bin").c_str(), 0640);
    auto document = Document(itemId);
    ASSERT_FALSE(IsError(document->Export(wxString::FromUTF8(mDir.File("target.bin")))));
    EXPECT_TRUE(ReadBytes(mDir.File("target.bin")) == FileOfSize(1000));
    struct stat st;
    ASSERT_EQ(stat(mDir.File("target.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // A folder that cannot be written: 1064, nothing made.
    EXPECT_EQ(document->Export(wxString::FromUTF8(mDir.File("no/such/folder/x.bin"))).mResult,
              ERR_FILE_WRITE);
}

// The answer depends on the path being a folder, not on the extension or on the file being there:
// a missing file gets the same 32 as an existing one, and whether it can be read is left to the
// import.
TEST(FileDocumentRank, FoldersAreNotFiles)
{
    TempDir dir;
    EXPECT_EQ(CFileDocument::SupportsFilename(wxString::FromUTF8(dir.Path())), 0);
    std::ofstream(dir.File("a.pdf")) << "x";
    EXPECT_EQ(CFileDocument::SupportsFilename(wxString::FromUTF8(dir.File("a.pdf"))), 32);
    EXPECT_EQ(CFileDocument::SupportsFilename(wxString::FromUTF8(dir.File("missing.doc"))), 32);
}
