// Plain-text and rich-text items on real temporary databases: their blobs byte for byte against golden
// ones in both directions, import and export of text files in each encoding, internal links rewritten
// when items are copied into another database, the full text of each, and the most text an item holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <zlib.h>

#include <wx/filename.h>

#include "file_bytes.h"
#include "i_settings.h"
#include "standard_test_db.h"
#include "test_process.h"
#include "text_documents.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// The type string of an item: a name, a bar and a GUID. Both the name and the GUID are part of the
// string the database stores, so a change to either makes it another type.
constexpr const wchar_t* kPlain = L"Plain Text|49F238EA-38B0-1744-CD64-1947630FA367";
constexpr const wchar_t* kRich = L"RTF|1B1E8529-0049-8D23-99EB-DAFFC20225D4";

// The values are int so that bytes above 0x7F, such as 0xFF, can be listed without a narrowing
// error. Building the string byte by byte also keeps zeros, at which a string made from a plain
// literal would end.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

// The text "abc" as the plain-text blob: zlib at the default level, ended by a full flush.
const std::string kGoldenPlainAbc = Bytes(
    {0x78, 0x9C, 0x62, 0x64, 0x60, 0x66, 0x60, 0x60, 0x48, 0x4C, 0x4A, 0x06, 0x00, 0x00, 0x00, 0xFF, 0xFF});
// The RTF {\rtf1 caf<E9>} as the rich-text blob: 13 bytes of UTF-8 inside (E9 becomes C3 A9).
const std::string kGoldenRtfCafe =
    Bytes({0x78, 0x9C, 0x62, 0x64, 0xE0, 0x65, 0x60, 0x60, 0xA8, 0x8E, 0x29, 0x2A, 0x49, 0x33,
           0x54, 0x48, 0x4E, 0x4C, 0x3B, 0xBC, 0xB2, 0x16, 0x00, 0x00, 0x00, 0xFF, 0xFF});

std::string Compressed(const std::string& raw)
{
    // compressBound gives the largest size the result can have, so the one call to compress has
    // room enough. compress then puts the real size into the same variable, and the string is cut
    // to it.
    uLongf size = compressBound(raw.size());
    std::string out(size, '\0');
    compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             raw.size());
    out.resize(size);
    return out;
}

// A finished zlib stream of the fields, as another writer might store it.
std::string FinishedStream(const std::string& text)
{
    // Six bytes of fields come before the text: 1 and 0 for the version, then the length in four
    // bytes, lowest first. "finished" has 8 characters, so its stream begins 01 00 08 00 00 00.
    std::string raw = Bytes({1, 0});
    for (int i = 0; i < 4; ++i)
        raw += static_cast<char>((text.size() >> (8 * i)) & 0xFF);
    raw += text;
    return Compressed(raw);
}

// The back end keeps the full text as its index words; true when each word is among them.
bool HasWords(const std::wstring& fullText, std::initializer_list<const wchar_t*> words)
{
    // A space at each end lets the first and the last word match like those in the middle, since
    // each word is looked up with a space on both sides.
    std::wstring padded = L" " + fullText + L" ";
    for (wchar_t& c : padded)
    {
        // Punctuation and control characters become spaces, so only whole words match: "rtf" is
        // not found in "rtf1". iswalnum follows the current C locale, and the é of "café" must
        // count as a letter there for that word to be found.
        if (!iswalnum(c))
            c = L' ';
    }
    // The comparison minds case, so callers give the words just as the index holds them. Their
    // order in the text does not matter.
    for (const wchar_t* word : words)
    {
        if (padded.find(L" " + std::wstring(word) + L" ") == std::wstring::npos)
            return false;
    }
    return true;
}

// The fixture for tests that need a real database: the base class supplies the database and the
// temporary folder, and this one adds its own settings environment and a way to open a document on
// an item. Saving through one document and loading through a second shows what really reached the
// database, not what was left in memory.
class TextDocuments : public StandardDbTest
{
protected:
    void SetUp() override
    {
        StandardDbTest::SetUp();
        // The settings store of these tests, not the user's.
        setenv("XDG_CONFIG_HOME", ProgramScratchFolder().c_str(), 1);
        // The last argument of 1 replaces a value already in the environment, so one inherited
        // from the user's shell does not reach the tests.
        setenv("KORVEL_SYSTEM_CONFIG_DIR", ProgramScratchFolder().c_str(), 1);
        setenv("KorvelRegKey", "KorvelTextDocumentTests", 1);
    }

    // Opens a document of class T on an item; the item's type is not compared with T, so a rich
    // document can be put on a plain item. The init struct ends with this call, so T has to take
    // what it needs from it inside its constructor.
    template <class T> std::unique_ptr<T> Document(uint32_t itemId)
    {
        DocumentInitStruct init = Init(itemId);
        return std::make_unique<T>(&init);
    }
};

// Saving must give exactly the golden bytes, and loading the golden bytes into another item must
// give the text. Checking the two directions apart catches an encoder and a decoder that are wrong
// in the same way, which a simple round trip would let through.
TEST_F(TextDocuments, PlainBlobMatchesTheGoldenBytesBothWays)
{
    const uint32_t id = AddItem(L"abc", kPlain);
    auto doc = Document<CPlainTextDocument>(id);
    doc->mText = "abc";
    ASSERT_FALSE(IsError(doc->Save(false)));
    EXPECT_EQ(Blob(id), kGoldenPlainAbc);
    // Save also stores the full text beside the blob; for plain text it is the text itself.
    EXPECT_EQ(Read(id).FullText_(), L"abc");

    const uint32_t other = AddItem(L"golden", kPlain);
    WriteBlob(other, kGoldenPlainAbc);
    auto loaded = Document<CPlainTextDocument>(other);
    ASSERT_FALSE(IsError(loaded->Load()));
    EXPECT_EQ(loaded->mText, "abc");
}

// The blob as a new zlib stream at the default level makes it, ended by a full flush.
std::string FreshStreamBlob(const std::string& utf8)
{
    // The same fields as in FinishedStream, built here by hand so that the expected blob does not
    // depend on the encoder under test. For "abc" the input is 01 00 03 00 00 00 and then the
    // three letters.
    std::string plain = Bytes({1, 0});
    for (int i = 0; i < 4; ++i)
        plain += static_cast<char>((utf8.size() >> (8 * i)) & 0xFF);
    plain += utf8;
    // Zeroed allocator fields tell zlib to use its own allocation functions; deflateInit reads
    // them, so they must be set before it.
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, Z_DEFAULT_COMPRESSION), Z_OK);
    // deflateBound reckons with a stream ended by Z_FINISH. A flush adds marker bytes of its own,
    // hence the 64 bytes to spare, which let a single deflate call write everything.
    std::string out(deflateBound(&stream, plain.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(plain.data());
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // Z_OK, not Z_STREAM_END, is the right answer here: a full flush pushes out all the data but
    // leaves the stream open, so no final block and no checksum follow.
    EXPECT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
    out.resize(stream.total_out);
    // For a stream that was never finished deflateEnd frees the memory but reports Z_DATA_ERROR.
    // That is expected here, so its result is not looked at.
    deflateEnd(&stream);
    return out;
}

// Blobs are compressed one after another by one kept compressor: each comes out as a new stream makes it,
// whatever came before it.
TEST(TextBlobs, EachIsCompressedAsByANewStream)
{
    std::string large;
    // Just over 1 MB of lines whose numbers do not repeat: 0, 7919, 15838 and so on, wrapped at
    // 104729. About 40,000 lines are needed, so the product stays near 320 million and fits an
    // int.
    for (int i = 0; large.size() < (1u << 20); ++i)
        large += "line " + std::to_string(i * 7919 % 104729) + " of a long note\n";
    // The order matters: small and empty texts come after large ones, and "abc" comes twice, so
    // anything the compressor kept from an earlier text would change a later blob.
    const std::vector<std::string> texts = {large, "abc", "", large.substr(1000, 70000), "abc"};
    for (const std::string& text : texts)
        EXPECT_TRUE(EncodeTextBlob(text) == FreshStreamBlob(text)) << text.size();
    // Ties the comparison to fixed bytes: the loop alone would also pass if the encoder and
    // FreshStreamBlob both changed, say with another zlib.
    EXPECT_EQ(EncodeTextBlob("abc"), kGoldenPlainAbc);
}

// The document holds RTF as single bytes and the blob holds UTF-8, so E9 has to become two bytes
// on saving and one again on loading. As in the plain test, the two directions are checked on
// separate items.
TEST_F(TextDocuments, RichBlobMatchesTheGoldenBytesBothWays)
{
    const uint32_t id = AddItem(L"cafe", kRich);
    auto doc = Document<CRtfDocument>(id);
    doc->mRtf = "{\\rtf1 caf\xE9}";
    ASSERT_FALSE(IsError(doc->Save(false)));
    EXPECT_EQ(Blob(id), kGoldenRtfCafe);
    // The full text is read from the RTF in memory when the renderer gave none.
    EXPECT_TRUE(HasWords(Read(id).FullText_(), {L"caf\u00E9"}));

    const uint32_t other = AddItem(L"golden", kRich);
    WriteBlob(other, kGoldenRtfCafe);
    auto loaded = Document<CRtfDocument>(other);
    ASSERT_FALSE(IsError(loaded->Load()));
    EXPECT_EQ(loaded->mRtf, "{\\rtf1 caf\xE9}");
}

// One item is given one foreign blob after another and read by the same two documents. Because the
// documents live through the whole test, the text of the last good load shows that no refused load
// touched them.
TEST_F(TextDocuments, BlobsOfOtherWritersAndVersions)
{
    const uint32_t id = AddItem(L"t", kPlain);
    auto plain = Document<CPlainTextDocument>(id);
    // A finished stream reads like one that ends after its full flush.
    WriteBlob(id, FinishedStream("finished"));
    ASSERT_FALSE(IsError(plain->Load()));
    EXPECT_EQ(plain->mText, "finished");
    // Version 2 is refused and the text stays as it was.
    WriteBlob(id, Compressed(Bytes({2, 0, 1, 0, 0, 0}) + "x"));
    // The fields here are whole and the length of 1 is right for "x", so the version number alone
    // is the reason for the refusal.
    EXPECT_EQ(plain->Load().mResult, ERR_ITEM_VERSION);
    EXPECT_EQ(plain->mText, "finished");
    // A rich document on the same plain item: both classes read the same blob layout and must
    // refuse it in the same way. "kept" is a mark that a failed Load must not overwrite.
    auto rich = Document<CRtfDocument>(id);
    rich->mRtf = "kept";
    EXPECT_EQ(rich->Load().mResult, ERR_ITEM_VERSION);
    EXPECT_EQ(rich->mRtf, "kept");
    // Bytes that are no zlib stream, a stream cut inside its text or inside its fields are damage, not a
    // version that an upgrade would read.
    const std::wstring damaged = L"The content of this item is damaged and cannot be read.";
    // The third blob is a complete zlib stream, but it holds only three of the six field bytes. It
    // inflates without error, so the damage shows only when the fields are read.
    for (const std::string& broken :
         {std::string("not compressed"), kGoldenPlainAbc.substr(0, 9), Compressed(Bytes({1, 0, 9}))})
    {
        WriteBlob(id, broken);
        const Result loaded = plain->Load();
        EXPECT_EQ(loaded.mResult, ERR_TEXT);
        EXPECT_EQ(loaded.mText, damaged);
        EXPECT_EQ(rich->Load().mText, damaged);
    }
    // Checked once after all the blobs: the text is still that of the only load that succeeded.
    EXPECT_EQ(plain->mText, "finished");
    EXPECT_EQ(rich->mRtf, "kept");
}

// A text blob of the stored format whose fields claim length bytes of text and inflate to them: the
// RTF piece repeated, deflated a block at a time, so a few hundred KB stand for hundreds of MB.
std::string InflatingBlob(uint32_t length, const std::string& piece)
{
    // The claimed length is the true one, written lowest byte first, so the fields and the content
    // agree and nothing but the size can be held against the blob.
    std::string head = Bytes({1, 0});
    for (int i = 0; i < 4; ++i)
        head += static_cast<char>((length >> (8 * i)) & 0xFF);
    std::string block;
    // Whole pieces are added until the block reaches 1 MiB, so it ends a little above it and
    // repeated blocks join without a broken piece. A piece of 34 bytes gives 30841 copies, 1048594
    // bytes.
    while (block.size() < (1u << 20))
        block += piece;
    z_stream stream{};
    EXPECT_EQ(deflateInit(&stream, Z_BEST_COMPRESSION), Z_OK);
    std::string blob;
    std::string out(1 << 16, '\0');
    // Gives bytes to the stream and moves all the output they cause into the blob through a 64 KB
    // buffer. The stream keeps its state between calls, so the calls together write one continuous
    // stream.
    const auto feed = [&](const std::string& bytes, size_t size, int flush)
    {
        // next_in is declared without const by zlib's default header, though deflate only reads
        // through it.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        stream.avail_in = static_cast<uInt>(size);
        // A full output buffer means that zlib may hold more, so the same call is repeated with
        // the buffer emptied. Room left over means that the input is used up and, with a flush,
        // that the flush is complete.
        do
        {
            stream.next_out = reinterpret_cast<Bytef*>(out.data());
            stream.avail_out = static_cast<uInt>(out.size());
            deflate(&stream, flush);
            blob.append(out, 0, out.size() - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    feed(head, head.size(), Z_NO_FLUSH);
    // Only the last chunk is flushed, so length must be above 0, or the fields would stay inside
    // the compressor. For 268435457 bytes and a block of 1048594 there are 256 chunks, the last of
    // 1043987 bytes.
    for (uint64_t left = length; left > 0;)
    {
        const size_t size = static_cast<size_t>(std::min<uint64_t>(left, block.size()));
        left -= size;
        feed(block, size, left == 0 ? Z_FULL_FLUSH : Z_NO_FLUSH);
    }
    deflateEnd(&stream);
    return blob;
}

// A blob of some hundred KB that inflates to more text than any item holds (256 MB) is refused with its
// own message before it is inflated, in both kinds of text item; the item and the document stay as they
// were.
TEST_F(TextDocuments, ABlobThatInflatesPastTheTextLimitIsRefused)
{
    // One byte past the limit of 268435456, the smallest text that must be refused.
    const std::string bomb = InflatingBlob((256u << 20) + 1, "{\\b bold} and {\\i more} RTF text, ");
    // Makes sure the stored blob itself is small, under 2 MiB, so that the refusal must come from
    // the size of the text and not from the size of the blob.
    ASSERT_LT(bomb.size(), 2u << 20);
    for (const wchar_t* type : {kRich, kPlain})
    {
        const uint32_t id = AddItem(L"bomb", type);
        WriteBlob(id, bomb);
        const Item before = Read(id);
        Result loaded;
        // Comparing the pointers is enough, since the loop takes its values from these same two
        // constants.
        if (type == kRich)
        {
            auto rich = Document<CRtfDocument>(id);
            rich->mRtf = "kept";
            loaded = rich->Load();
            // EXPECT_TRUE with the size as its message: on a failure EXPECT_EQ would print the
            // text itself, which could be hundreds of megabytes.
            EXPECT_TRUE(rich->mRtf == "kept") << rich->mRtf.size() << " bytes";
        }
        else
        {
            auto plain = Document<CPlainTextDocument>(id);
            plain->mText = "kept";
            loaded = plain->Load();
            EXPECT_TRUE(plain->mText == "kept") << plain->mText.size() << " characters";
        }
        EXPECT_EQ(loaded.mResult, ERR_TEXT) << wxString(type);
        EXPECT_EQ(loaded.mText,
                  L"The content of this item is too large to open (more than 256 MB of text); the "
                  L"item may be damaged.");
        EXPECT_TRUE(Blob(id) == bomb);
        // An empty item gets its type icon when it is loaded; a refused load must not change the
        // icon or the title.
        EXPECT_EQ(Read(id).IconId_(), before.IconId_());
        EXPECT_EQ(Read(id).KeyText_(), L"bomb");
    }
}

// Nor is such a text stored: the item keeps what it held, which it can still open.
TEST_F(TextDocuments, TextPastTheLimitIsNotStored)
{
    const uint32_t id = AddItem(L"large", kRich);
    WriteBlob(id, kGoldenRtfCafe);
    auto rich = Document<CRtfDocument>(id);
    // With a full text already given, Save has no need to read words out of the RTF, which here is
    // only a long run of one letter.
    rich->mFullText = "words";
    rich->mRtf.assign((256u << 20) + 1, 'a');
    // The text is one byte too long. Save has its own message for this, different from the one of
    // Load, and the golden blob must still be there afterwards.
    const Result saved = rich->Save(false);
    EXPECT_EQ(saved.mResult, ERR_TEXT);
    EXPECT_EQ(saved.mText, L"The text is too large for one item (more than 256 MB).");
    EXPECT_TRUE(Blob(id) == kGoldenRtfCafe);
}

TEST_F(TextDocuments, RtfIsStoredUpToItsFirstNulByte)
{
    const uint32_t id = AddItem(L"nul", kRich);
    auto doc = Document<CRtfDocument>(id);
    // The length of 14 is given because the string would otherwise end at the NUL: 9 bytes of RTF,
    // the NUL and the 4 of "tail". Only the first 9 come back.
    doc->mRtf = std::string("{\\rtf1 a}\0tail", 14);
    ASSERT_FALSE(IsError(doc->Save(false)));
    auto loaded = Document<CRtfDocument>(id);
    ASSERT_FALSE(IsError(loaded->Load()));
    EXPECT_EQ(loaded->mRtf, "{\\rtf1 a}");
}

// Loading an item that has no content yet is a success that empties the document and writes the
// type's icon to the item. Only the first load may write; later ones must leave the database
// alone.
TEST_F(TextDocuments, ANewEmptyItemGetsTheTypeIconOnce)
{
    CWriteCounter writes;
    mDb.AddSubscriber(&writes);
    const uint32_t first = AddItem(L"one", kPlain);
    const uint32_t second = AddItem(L"two", kPlain);
    auto a = Document<CPlainTextDocument>(first);
    auto b = Document<CPlainTextDocument>(second);
    // Text left in the document from before must not survive the load of an empty item.
    a->mText = "stale";
    ASSERT_FALSE(IsError(a->Load()));
    EXPECT_EQ(a->mText, "");
    ASSERT_FALSE(IsError(b->Load()));
    const uint32_t icon = Read(first).IconId_();
    EXPECT_NE(icon, 0u);
    EXPECT_EQ(Read(second).IconId_(), icon);
    // The counter has also seen the two items being added, so the second load is measured against
    // the count so far, not against 0.
    const int afterFirstLoads = writes.mWrites;
    ASSERT_FALSE(IsError(a->Load()));
    EXPECT_EQ(writes.mWrites, afterFirstLoads);
    // The database got the address of a local variable and outlives this test body, so the counter
    // has to be taken off before it goes out of scope.
    mDb.RemoveSubscriber(&writes);
}

// One text file and what becomes of it. In the cases a CR LF of the source is a single \n in the
// item and stays one in the exported file, and the export is UTF-8 without a byte order mark,
// whatever the source was.
struct ImportCase
{
    const char* name;
    std::string bytes;
    std::wstring text;    // what the item holds
    std::string exported; // the bytes exported again (UTF-8, CR LF)
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one the database fixture already has.
class PlainImport : public TextDocuments, public ::testing::WithParamInterface<ImportCase>
{
};

// Import stores the text by itself: there is no Save here, and a second document reads the item
// back. It also replaces the title "before" with the name of the file.
TEST_P(PlainImport, RoundTripsThroughTheItem)
{
    const ImportCase& c = GetParam();
    const std::string source = mDir.File("notes.txt");
    WriteBytes(source, c.bytes);
    const uint32_t id = AddItem(L"before", kPlain);
    auto doc = Document<CPlainTextDocument>(id);
    ASSERT_FALSE(IsError(doc->Import(wxString::FromUTF8(source))));
    const Item item = Read(id);
    EXPECT_EQ(item.KeyText_(), L"notes.txt");

    auto loaded = Document<CPlainTextDocument>(id);
    ASSERT_FALSE(IsError(loaded->Load()));
    EXPECT_EQ(loaded->mText.ToStdWstring(), c.text);
    const std::string target = mDir.File("out.txt");
    ASSERT_FALSE(IsError(loaded->Export(wxString::FromUTF8(target))));
    EXPECT_EQ(ReadBytes(target), c.exported);
}

// Some literals are split because a hex escape takes every hex digit after it: in "\xBFa" the a
// would belong to the escape. UTF-16 goes through Bytes because of its zeros; there AC 20, low
// byte first, is the euro sign. In AnsiFallback an E9 before a space is not valid UTF-8, so the
// file is read as Windows text, where 80 is the euro sign.
INSTANTIATE_TEST_SUITE_P(
    Encodings, PlainImport,
    ::testing::Values(
        ImportCase{"Utf8", "caf\xC3\xA9\r\nline\n", L"caf\u00E9\nline\n", "caf\xC3\xA9\nline\n"},
        ImportCase{"Utf8WithMark",
                   "\xEF\xBB\xBF"
                   "a\nb",
                   L"a\nb", "a\nb"},
        ImportCase{"Utf16LeWithMark", Bytes({0xFF, 0xFE, 'h', 0, 0xE9, 0, '\r', 0, '\n', 0, 0xAC, 0x20}),
                   L"h\u00E9\n\u20AC", "h\xC3\xA9\n\xE2\x82\xAC"},
        ImportCase{"Utf16BeWithMark", Bytes({0xFE, 0xFF, 0, 'o', 0, 'k'}), L"ok", "ok"},
        ImportCase{"AnsiFallback", "caf\xE9 \x80 5", L"caf\u00E9 \u20AC 5", "caf\xC3\xA9 \xE2\x82\xAC 5"},
        // The SUB byte is text like any other: the rest of the file is not lost.
        ImportCase{"SubByteKept",
                   "a\x1A"
                   "b",
                   L"a\x1A"
                   L"b",
                   "a\x1A"
                   "b"}),
    [](const ::testing::TestParamInfo<ImportCase>& info) { return info.param.name; });

// The import option "ExtensionInTitle", read through the application's settings.
class ImportSettings : public ISettings
{
public:
    void RegisterListener(ISettingListener*) override {}
    void UnregisterListener(ISettingListener*) override {}
    // Answers the same number for every key and ignores the default, but notes the key, so a test
    // can see which setting was asked for and how often.
    long ReadLong(const std::wstring& key, long defaultValue) override
    {
        mKeys.push_back(key);
        return mExtensionInTitle;
    }
    std::wstring ReadString(const std::wstring&, const std::wstring& value) override { return value; }
    // Writes report success and store nothing; no test here reads a setting back.
    bool WriteLong(const std::wstring&, long) override { return true; }
    bool WriteString(const std::wstring&, const std::wstring&) override { return true; }
    bool DeleteKey(const std::wstring&) override { return true; }
    // With 0 the title leaves the extension out: "notes.txt" becomes "notes".
    long mExtensionInTitle = 0;
    std::vector<std::wstring> mKeys;
};

// A test application with the settings above in place of its own. It owns them, so the pointer it
// hands out is good only as long as the application lives.
class SettingsApplication : public CTestApplication
{
public:
    using CTestApplication::CTestApplication;
    ISettings* GetSettings() override { return &mSettings; }
    ImportSettings mSettings;
};

TEST_F(TextDocuments, TheImportTitleLeavesTheExtensionOutWhenTheSettingSaysSo)
{
    // Declared before the documents that point to it, so that it is destroyed after them.
    SettingsApplication application(&mDb);
    WriteBytes(mDir.File("notes.txt"), "x");
    WriteBytes(mDir.File("letter.rtf"), "{\\rtf1 y}");
    const uint32_t plainId = AddItem(L"p", kPlain);
    const uint32_t richId = AddItem(L"r", kRich);
    DocumentInitStruct init;
    init.mApplication = &application;
    init.mItemId = plainId;
    CPlainTextDocument plain(&init);
    ASSERT_FALSE(IsError(plain.Import(wxString::FromUTF8(mDir.File("notes.txt")))));
    // The same init struct is used again for the second document; the first keeps working on its
    // own item, which the titles checked below confirm.
    init.mItemId = richId;
    CRtfDocument rich(&init);
    ASSERT_FALSE(IsError(rich.Import(wxString::FromUTF8(mDir.File("letter.rtf")))));
    EXPECT_EQ(Read(plainId).KeyText_(), L"notes");
    EXPECT_EQ(Read(richId).KeyText_(), L"letter");
    // Two imports, two reads: each import asks for the setting once and for nothing else as a
    // number.
    ASSERT_EQ(application.mSettings.mKeys.size(), 2u);
    EXPECT_EQ(application.mSettings.mKeys[0],
              L"Plugins/Import files|D42919FE-5066-14B6-7771-18F4D32D626F/ExtensionInTitle");
    // The title is stored once: the next save leaves it alone.
    plain.mText = "changed";
    ASSERT_FALSE(IsError(plain.Save(true)));
    EXPECT_EQ(Read(plainId).KeyText_(), L"notes");
}

// An empty text is no error: Export answers RESULT_OK and makes no file, which the failing stat
// shows. Missing folders and missing files do give errors, one for writing and one for reading.
TEST_F(TextDocuments, PlainExportWritesLineFeedsAndNothingForEmptyText)
{
    const uint32_t id = AddItem(L"Some: title", kPlain);
    auto doc = Document<CPlainTextDocument>(id);
    const std::string empty = mDir.File("empty.txt");
    EXPECT_EQ(doc->Export(wxString::FromUTF8(empty)).mResult, RESULT_OK);
    struct stat info;
    EXPECT_NE(stat(empty.c_str(), &info), 0);

    doc->mText = "a\nb";
    // Given a folder, Export makes the file name from the item's title, with characters unfit for
    // a file name replaced: "Some: title" becomes "Some_ title.txt".
    ASSERT_FALSE(IsError(doc->Export(wxString::FromUTF8(mDir.Path()))));
    EXPECT_EQ(ReadBytes(mDir.File("Some_ title.txt")), "a\nb");
    EXPECT_EQ(doc->Export(wxString::FromUTF8(mDir.File("no/such/folder.txt"))).mResult, ERR_FILE_WRITE);
    EXPECT_EQ(doc->Import(wxString::FromUTF8(mDir.File("missing.txt"))).mResult, ERR_FILE_READ);
}

TEST_F(TextDocuments, RichImportKeepsEveryByteAndExportsThemUnchanged)
{
    // \bin2 says that the next two bytes are raw data, here two SUB bytes, and a real line feed
    // follows \par. A reader in text mode, or one that tidies line ends, would change this file.
    const std::string rtf = "{\\rtf1 caf\\'e9 a\\bin2 \x1A\x1A b\\par\n}";
    WriteBytes(mDir.File("letter.rtf"), rtf);
    const uint32_t id = AddItem(L"before", kRich);
    auto doc = Document<CRtfDocument>(id);
    ASSERT_FALSE(IsError(doc->Import(wxString::FromUTF8(mDir.File("letter.rtf")))));
    const Item item = Read(id);
    EXPECT_EQ(item.KeyText_(), L"letter.rtf");
    // The words come from the decoded text: \'e9 is read as é, while the control word rtf1 is no
    // part of it.
    EXPECT_TRUE(HasWords(item.FullText_(), {L"caf\u00E9", L"a", L"b"}));
    EXPECT_FALSE(HasWords(item.FullText_(), {L"rtf1"}));

    auto loaded = Document<CRtfDocument>(id);
    ASSERT_FALSE(IsError(loaded->Load()));
    EXPECT_EQ(loaded->mRtf, rtf);
    ASSERT_FALSE(IsError(loaded->Export(wxString::FromUTF8(mDir.File("out.rtf")))));
    EXPECT_EQ(ReadBytes(mDir.File("out.rtf")), rtf);

    loaded->mRtf.clear();
    // Unlike plain text, empty RTF is answered with a write error.
    EXPECT_EQ(loaded->Export(wxString::FromUTF8(mDir.File("empty.rtf"))).mResult, ERR_FILE_WRITE);
    EXPECT_EQ(ReadBytes(mDir.File("empty.rtf")), "");
}

// The rich-text Save reads the text of its RTF in memory: nothing is written to the temporary folder.
TEST_F(TextDocuments, RichFullTextNeedsNoTemporaryFile)
{
    const char* tmp = std::getenv("TMPDIR");
    ASSERT_NE(tmp, nullptr);
    // Sorted because readdir gives names in no fixed order, and two listings of an unchanged
    // folder have to compare equal.
    auto entries = [&]
    {
        std::vector<std::string> names;
        if (DIR* dir = opendir(tmp))
        {
            while (dirent* entry = readdir(dir))
                names.emplace_back(entry->d_name);
            closedir(dir);
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    // Taken before the item is made, so a file left behind by any later step would show as a
    // difference.
    const auto before = entries();
    const uint32_t id = AddItem(L"r", kRich);
    auto doc = Document<CRtfDocument>(id);
    doc->mRtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 secret words\\par}";
    ASSERT_FALSE(IsError(doc->Save(true)));
    EXPECT_TRUE(HasWords(Read(id).FullText_(), {L"secret", L"words"}));
    // The font name stands in the font table, which belongs to the formatting and not to the text.
    EXPECT_FALSE(HasWords(Read(id).FullText_(), {L"arial"}));
    EXPECT_EQ(entries(), before);
    // A full text the renderer gave is stored as it is.
    doc->mFullText = "from the editor";
    // mRtf still says "secret words", so the missing word shows that the renderer's text replaced
    // the one read from the RTF and was not added to it.
    ASSERT_FALSE(IsError(doc->Save(false)));
    EXPECT_TRUE(HasWords(Read(id).FullText_(), {L"editor"}));
    EXPECT_FALSE(HasWords(Read(id).FullText_(), {L"secret"}));
}

// SetProperty takes its value as an untyped pointer, so name and type belong together: "Text" goes
// with a wxString, "RTF" with a char array ended by NUL. Names match by exact case, and another
// spelling is not implemented. Item id 0 will do, as nothing is loaded or saved.
TEST_F(TextDocuments, PropertiesByTheirExactNames)
{
    auto plain = Document<CPlainTextDocument>(0);
    wxString text = "given";
    EXPECT_EQ(plain->SetProperty("Text", &text).mResult, RESULT_OK);
    EXPECT_EQ(plain->mText, "given");
    EXPECT_EQ(plain->SetProperty("text", &text).mResult, ERR_NOT_IMPLEMENTED);
    auto rich = Document<CRtfDocument>(0);
    char rtf[] = "{\\rtf1 x}";
    EXPECT_EQ(rich->SetProperty("RTF", rtf).mResult, RESULT_OK);
    EXPECT_EQ(rich->mRtf, "{\\rtf1 x}");
    EXPECT_EQ(rich->SetProperty("Rtf", rtf).mResult, ERR_NOT_IMPLEMENTED);
    // Plain text has no links to rewrite, so it answers that the call is not implemented, even for
    // an empty map.
    EXPECT_EQ(plain->RemapCrossLinks({}).mResult, ERR_NOT_IMPLEMENTED);
}

// Builds a link field as it stands in RTF, with a percent-encoded JSON object as its address: id 5
// stands for {"cmd":"jmp","iid":5}. The prefix is the caller's, so that tests can vary the case
// and the space before the quote.
std::string Link(const std::string& prefix, uint32_t id)
{
    return prefix + "\"kvd://%7B%22cmd%22:%22jmp%22,%22iid%22:" + std::to_string(id) + "%7D\"";
}

struct LinkCase
{
    const char* name;
    std::string rtf;
    int result;
    // The text expected afterwards, also when the call is refused: then it equals rtf.
    std::string after;
};

class LinkRewrite : public ::testing::TestWithParam<LinkCase>
{
};

TEST_P(LinkRewrite, RewritesTheIdsOfTheMap)
{
    const LinkCase& c = GetParam();
    std::string rtf = c.rtf;
    // The text is rewritten in place, so a copy of the case is used. The map turns 5 into 105 and
    // 7 into 107; each other id is outside it.
    EXPECT_EQ(RemapRtfLinks(rtf, {{5, 105}, {7, 107}}).mResult, c.result);
    EXPECT_EQ(rtf, c.after);
}

// The exact form is HYPERLINK in capitals, one space and the quote. Once it occurs, other
// spellings are rewritten too and come out in the exact form; a link whose id is outside the map
// keeps even its spelling. 99999999999 is more than 32 bits hold and so counts as outside. The web
// link carries an id that is in the map, but its address is not a kvd one.
INSTANTIATE_TEST_SUITE_P(
    Forms, LinkRewrite,
    ::testing::Values(
        LinkCase{"Exact", "{" + Link("HYPERLINK ", 5) + "}", RESULT_OK, "{" + Link("HYPERLINK ", 105) + "}"},
        // Without the exact form nothing is looked at, not even other forms.
        LinkCase{"OnlyOtherForms", Link("hyperlink ", 5) + Link("HYPERLINK  ", 7), ERR_NOT_APPLICABLE,
                 Link("hyperlink ", 5) + Link("HYPERLINK  ", 7)},
        LinkCase{"EveryFormOnceOneIsExact",
                 Link("HYPERLINK ", 7) + Link("hyperlink", 5) + Link("HyperLink\t\n ", 7), RESULT_OK,
                 Link("HYPERLINK ", 107) + Link("HYPERLINK ", 105) + Link("HYPERLINK ", 107)},
        LinkCase{"OutsideTheMapByteForByte", Link("HYPERLINK ", 9) + Link("hyperlink  ", 99), RESULT_OK,
                 Link("HYPERLINK ", 9) + Link("hyperlink  ", 99)},
        LinkCase{"HugeIdIsOutside",
                 Link("HYPERLINK ", 5) + "HYPERLINK \"kvd://%22cmd%22:%22jmp%22%22iid%22:99999999999\"",
                 RESULT_OK,
                 Link("HYPERLINK ", 105) + "HYPERLINK \"kvd://%22cmd%22:%22jmp%22%22iid%22:99999999999\""},
        LinkCase{"WebLinkUntouched", "HYPERLINK \"kvd://x\" HYPERLINK \"https://a.b/%22iid%22:5\"", RESULT_OK,
                 "HYPERLINK \"kvd://x\" HYPERLINK \"https://a.b/%22iid%22:5\""},
        LinkCase{"UnclosedQuote", "HYPERLINK \"kvd://%22cmd%22:%22jmp%22%22iid%22:5", RESULT_OK,
                 "HYPERLINK \"kvd://%22cmd%22:%22jmp%22%22iid%22:5"}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return info.param.name; });

// Large RTF (pictures as hex, long links) is rewritten by a scan that needs no deep stack.
TEST(LinkRewriteLarge, ManyAndLongLinksInALargeRtf)
{
    std::string rtf = "{\\rtf1 ";
    for (int i = 0; i < 20000; ++i)
        rtf += "{\\field{\\*\\fldinst " + Link("HYPERLINK ", 5) + "}{\\fldrslt x}}";
    // 20 MiB on each side of the command make a single link of over 40 MiB, on top of the 20000
    // short ones.
    const std::string padding(20u << 20, 'a');
    rtf += "HYPERLINK \"kvd://" + padding + "%22cmd%22:%22jmp%22%22iid%22:7" + padding + "\"}";
    ASSERT_EQ(RemapRtfLinks(rtf, {{5, 105}, {7, 107}}).mResult, RESULT_OK);
    size_t rewritten = 0;
    for (size_t at = rtf.find(Link("HYPERLINK ", 105)); at != std::string::npos;
         at = rtf.find(Link("HYPERLINK ", 105), at + 1))
        ++rewritten;
    // The long link is not counted here, as its address differs from what Link builds. It is
    // checked by the next line, where the padding right after 107 shows that the text behind the
    // id was kept.
    EXPECT_EQ(rewritten, 20000u);
    EXPECT_NE(rtf.find("%22iid%22:107" + padding.substr(0, 10)), std::string::npos);
}

// Items copied into another database under new ids keep pointing at each other.
TEST_F(TextDocuments, LinksFollowItemsIntoAnotherDatabase)
{
    const uint32_t target = AddItem(L"target", kPlain);
    const uint32_t source = AddItem(L"source", kRich);
    auto doc = Document<CRtfDocument>(source);
    // The link holds the target's id in the first database, which means something else or nothing
    // in the second.
    doc->mRtf = "{\\rtf1 see {\\field{\\*\\fldinst {" + Link("HYPERLINK ", target) + "}}{\\fldrslt target}}}";
    ASSERT_FALSE(IsError(doc->Save(false)));

    TempDir otherDir;
    CDbBackend other;
    ASSERT_FALSE(IsError(other.OpenDatabase(otherDir.WFile("copy.kvd"), L"")));
    CTestApplication otherApplication(&other);
    // Ids in the copy differ from the source's.
    for (int i = 0; i < 3; ++i)
    {
        Item filler;
        filler.KeyText_() = L"filler";
        filler.DataType_() = kPlain;
        ASSERT_FALSE(IsError(other.AddItem(filler)));
    }
    std::map<uint32_t, uint32_t> ids;
    for (uint32_t old : {target, source})
    {
        Item copy = Read(old);
        // With the id set to 0 AddItem stores the item as a new one and puts the id it was given
        // back into copy, from where the map takes it.
        copy.ItemId_() = 0;
        ASSERT_FALSE(IsError(other.AddItem(copy)));
        ids[old] = copy.ItemId_();
    }
    // If the two ids were equal, the checks below could not tell a rewritten link from an
    // untouched one.
    ASSERT_NE(ids[target], target);
    DocumentInitStruct init;
    init.mApplication = &otherApplication;
    init.mItemId = ids[source];
    CRtfDocument copied(&init);
    copied.mRtf = doc->mRtf;
    // RemapCrossLinks changes only the text in memory; Save puts it into the copy's database. The
    // order is needed, or the old ids would be stored.
    ASSERT_EQ(copied.RemapCrossLinks(ids).mResult, RESULT_OK);
    ASSERT_FALSE(IsError(copied.Save(false)));

    CRtfDocument reread(&init);
    ASSERT_FALSE(IsError(reread.Load()));
    EXPECT_NE(reread.mRtf.find(Link("HYPERLINK ", ids[target])), std::string::npos) << reread.mRtf;
    // The id in a built link is followed by %7D, so a search for id 1 does not match a link to id
    // 14.
    EXPECT_EQ(reread.mRtf.find(Link("HYPERLINK ", target)), std::string::npos);
    other.CloseDatabase();
}

// Works character by character, also outside ASCII: É becomes é and Δ becomes δ. A null pointer
// gives an empty string.
TEST(LowerCaseConverter, LowersEachCharacterAndKeepsTheLength)
{
    EXPECT_EQ(LowerCaseConverter(L"Caf\u00C9 \u0394X").str(), L"caf\u00E9 \u03B4x");
    EXPECT_EQ(std::wstring(LowerCaseConverter(nullptr).c_str()), L"");
    // The string holds four characters, but through c_str() the converter sees text only up to the
    // NUL, so two come back.
    const std::wstring cut(L"AB\0C", 4);
    EXPECT_EQ(LowerCaseConverter(cut.c_str()).str(), L"ab");
}

// A file or folder name and the rank a document type gives it. An empty file stands for the test's
// own folder.
struct RankCase
{
    const char* name;
    const wchar_t* typeId;
    std::string file;
    int rank;
    // The file names a folder made in the test's folder: a folder takes no text type, whatever its name.
    bool folder = false;
};

class Ranks : public TextDocuments, public ::testing::WithParamInterface<RankCase>
{
};

TEST_P(Ranks, RankFilesByName)
{
    const RankCase& c = GetParam();
    if (c.folder)
        ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(mDir.File(c.file))));
    // Ordinary names are put under /some/dir, a folder the test does not make, so their rank comes
    // from the name alone. The folder cases need a real path, as only the disk can tell that
    // "notes.txt" is a folder.
    const wxString path = c.file.empty() ? wxString::FromUTF8(mDir.Path())
                          : c.folder     ? wxString::FromUTF8(mDir.File(c.file))
                                         : wxString::FromUTF8("/some/dir/" + c.file);
    const int rank = std::wstring(c.typeId) == kPlain ? CPlainTextDocument::SupportsFilename(path)
                                                      : CRtfDocument::SupportsFilename(path);
    EXPECT_EQ(rank, c.rank);
}

// A type's own extension gives 224 in any case, a match with the list of supported names 128,
// either by wildcard or as a whole name, and anything else 0. The ranks of 128 rest on that list,
// which is shared by the whole program and changed for a while by the next test.
INSTANTIATE_TEST_SUITE_P(Names, Ranks,
                         ::testing::Values(RankCase{"PlainFolder", kPlain, "", 0},
                                           RankCase{"PlainTxtAnyCase", kPlain, "a.TXT", 224},
                                           RankCase{"PlainWildcard", kPlain, "a.cpp", 128},
                                           RankCase{"PlainEqualName", kPlain, "makefile", 128},
                                           RankCase{"PlainOther", kPlain, "a.rtf", 0},
                                           RankCase{"PlainFolderNamedTxt", kPlain, "notes.txt", 0, true},
                                           RankCase{"PlainFolderNamedByPattern", kPlain, "Makefile", 0, true},
                                           RankCase{"PlainFolderNamedCpp", kPlain, "src.cpp", 0, true},
                                           RankCase{"RichFolder", kRich, "", 0},
                                           RankCase{"RichRtf", kRich, "b.RTF", 224},
                                           RankCase{"RichOther", kRich, "b.txt", 0},
                                           RankCase{"RichFolderNamedRtf", kRich, "doc.rtf", 0, true}),
                         [](const ::testing::TestParamInfo<RankCase>& info) { return info.param.name; });

TEST_F(TextDocuments, SupportedExtensionsAreSortedUniqueAndReadAgain)
{
    // Spaces and line feeds both separate entries, and several in a row count as one. The list
    // comes back sorted, each entry once and with a space before it, so the doubled a is there
    // only once.
    CPlainTextDocument::SetSupportedExtensions("b a\na  *.md");
    EXPECT_EQ(CPlainTextDocument::GetSupportedExtensions(), " *.md a b");
    EXPECT_EQ(CPlainTextDocument::SupportsFilename("/x/notes.md"), 128);
    // Setting a list replaces the former one: *.cpp is no longer supported.
    EXPECT_EQ(CPlainTextDocument::SupportsFilename("/x/a.cpp"), 0);
    std::wstring many;
    // 200 entries of 8 characters with their space make 1600, far over the limit. The list is cut
    // after the entry that takes it past 500, not inside one: 62 entries make 496 and 63 make 504,
    // within the 508 allowed.
    for (int i = 0; i < 200; ++i)
        many += L"*.e" + std::to_wstring(1000 + i) + L" ";
    CPlainTextDocument::SetSupportedExtensions(many);
    const size_t length = CPlainTextDocument::GetSupportedExtensions().length();
    EXPECT_GT(length, 500u);
    EXPECT_LE(length, 500u + 8);
    // The list is static and outlives this test, so names such as *.cpp and Makefile are put back
    // for tests that run later in the same process.
    CPlainTextDocument::SetSupportedExtensions(
        "*.txt *.c *.cpp *.h *.py *.cs *.bat *.pas *.diz *.nfo *.inf *.ini *.pl *.php *.csv Makefile");
}

} // namespace
