// The e-mail document on real databases, with korvel.kvp loaded by the host's plug-in manager so that
// attachments become items of the module's other types, as in the program: real messages of every kind
// imported and loaded back, the Email settings' effect on children, export, attachment export that never
// overwrites, damaged blobs, and Outlook files through ferrix.
#include <zlib.h>

#include <gmime/gmime.h>
#include <gtest/gtest.h>

#include <wx/dirdlg.h>
#include <wx/toplevel.h>

#include "dialog_script.h"
#include "email_blob.h"
#include "email_document.h"
#include "files_exporter.h"
#include "files_importer.h"
#include "hint_dialog.h"
#include "import_export_test_env.h"
#include "little_endian.h"
#include "mime_message.h"
#include "msg_file_writer.h"
#include "standard_plugins.h"

namespace Korvel::Testing
{

namespace
{

// No MIME-Version and no Content-Type: the barest message that still has a sender, recipient,
// subject, date and body. The blob tests count on its subject being 11 bytes long, so a change
// here moves their offsets.
const std::string kPlain = "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: Lunch plans\r\n"
                           "Date: Tue, 01 Mar 2022 10:20:30 +0000\r\n\r\nShall we meet at noon?\r\n";
// The literal is split after the second \xFC because a hex escape takes in as many hex digits as
// follow: joined to "ck", the c would become part of the escape. The body is raw iso-8859-1, so
// the umlauts come out right only if the declared charset is applied.
const std::string kHtml =
    "From: shop@example.org\r\nTo: c@example.org\r\nSubject: Offer\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/html; charset=iso-8859-1\r\n\r\n"
    "<html><body><p>Fr\xFChst\xFC"
    "ck f\xFCr zwei</p></body></html>\r\n";
// The subject is an encoded word while the body is raw UTF-8, so the two are decoded in different
// ways. Both hold a character outside the BMP, which takes two UTF-16 units.
const std::string kEncodedSubject =
    "From: a@example.org\r\nSubject: =?UTF-8?B?8J+OiSBQYXJ0eSDDvGJlcm1vcmdlbg==?=\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n\r\nNon-BMP \xF0\x9F\x8E\x89 text\r\n";
// With no Subject header the item still needs a title, so the title and the stored subject part
// ways here: the first falls back to a fixed text, the second stays empty.
const std::string kNoSubject = "From: a@example.org\r\n\r\nnothing said\r\n";

// The first part has no disposition and is the body; the other two are attachments, one searchable
// text and one of five binary bytes. The names go into the quoted filename parameter unescaped, so
// a quote mark in one would end the parameter early.
std::string WithAttachments(const std::string& firstName = "notes.txt",
                            const std::string& secondName = "data.bin")
{
    return "From: d@example.org\r\nTo: e@example.org\r\nSubject: Two files\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
           "--XX\r\nContent-Type: text/plain\r\n\r\nsee attached\r\n"
           "--XX\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"" +
           firstName +
           "\"\r\n\r\nzebrafish minutes\r\n"
           "--XX\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; filename=\"" +
           secondName + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\nAAECAwQ=\r\n--XX--\r\n";
}

// The two levels need different boundaries, or the outer multipart would end at the inner one's
// closing line. "inner.txt" belongs to the embedded message, so it should turn up one level below
// it and not beside it.
const std::string kNested =
    "From: f@example.org\r\nSubject: Forwarded\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"N1\"\r\n\r\n"
    "--N1\r\nContent-Type: text/plain\r\n\r\nhere it is\r\n"
    "--N1\r\nContent-Type: message/rfc822\r\n\r\n"
    "From: g@example.org\r\nSubject: The original\r\nMIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"N2\"\r\n\r\n"
    "--N2\r\nContent-Type: text/plain\r\n\r\noriginal words\r\n"
    "--N2\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"inner.txt\"\r\n\r\n"
    "inner attachment\r\n--N2--\r\n"
    "--N1--\r\n";

} // namespace

// Each helper goes through the shared application and database, and an import's document is gone
// once its helper returns. What a test reads afterwards therefore comes from the database, not
// from a document's memory.
class EmailDocumentTest : public ImportExportTest
{
protected:
    // The document is constructed from this struct's address, so callers keep the result in a
    // named local declared before the document; it then outlives it.
    DocumentInitStruct Init(uint32_t id)
    {
        DocumentInitStruct init;
        init.mApplication = &mApp;
        init.mItemId = id;
        return init;
    }
    // A new e-mail item titled "-" with the message of the file imported; its id.
    uint32_t ImportBytes(const std::string& bytes, Result* result = nullptr,
                         const std::string& name = "m.eml")
    {
        // The name matters beyond the path, as its extension takes part in how a file is judged.
        // Two calls with the same name in one test use the same path.
        const std::string path = mDir.File(name);
        WriteFile(path, bytes);
        return ImportPath(path, result);
    }
    // Follows the order that import needs: the item is added, its empty document loaded, then the
    // file imported. With a result pointer the caller judges the outcome; without one, any failure
    // fails the test and shows the import's own text.
    uint32_t ImportPath(const std::string& path, Result* result = nullptr)
    {
        const uint32_t id = AddItem(L"-", kTypeEmail);
        DocumentInitStruct init = Init(id);
        CEmailDocument document(&init);
        EXPECT_EQ(document.Load().mResult, RESULT_OK);
        const Result imported = document.Import(wxString::FromUTF8(path));
        if (result)
            *result = imported;
        else
            EXPECT_EQ(imported.mResult, RESULT_OK) << WideToUtf8(imported.mText);
        return id;
    }
    // Gives direct children only, so a grandchild has to be asked for through its parent. The set
    // puts the ids in ascending order.
    std::vector<uint32_t> Children(uint32_t id)
    {
        std::set<uint32_t> children;
        mDb.GetChildren(id, children, 1);
        return std::vector<uint32_t>(children.begin(), children.end());
    }
    std::wstring Title(uint32_t id) { return Read(id).KeyText_(); }
    std::wstring Fulltext(uint32_t id) { return Read(id).FullText_(); }
    // Import acts on these settings, so they have to be set before the import whose effect is
    // tested. Setting one later does not change an item that is already stored.
    void SetEmail(const wchar_t* key, long value)
    {
        mApp.mSettings.mLongs[std::wstring(L"Plugins/") + kTypeEmail + L"/" + key] = value;
    }
};

TEST_F(EmailDocumentTest, RealMessagesImportAndLoadBack)
{
    // One row per kind of message. The bytes are pointed to, which is fine because the strings
    // live at namespace scope for the whole run.
    struct Case
    {
        const std::string* bytes;
        std::wstring title;
        // Given in lower case although the messages write "Frühstück" and other capitals: the full
        // text read back from the database is expected in lower case, unlike the document's own
        // mFulltext.
        std::wstring inFulltext;
        bool plain;
        // Expected only for the HTML body. The plain-text rows expect an empty charset, even the
        // one whose header declares utf-8.
        std::wstring charset;
    };
    const Case cases[] = {
        {&kPlain, L"Lunch plans", L"noon", true, L""},
        {&kHtml, L"Offer", L"fr\u00FChst\u00FCck", false, L"iso-8859-1"},
        {&kEncodedSubject, L"\U0001F389 Party \u00FCbermorgen", L"\u00FCbermorgen", true, L""},
        {&kNoSubject, L"No subject", L"nothing", true, L""},
    };
    for (const Case& c : cases)
    {
        const uint32_t id = ImportBytes(*c.bytes);
        EXPECT_EQ(Title(id), c.title);
        EXPECT_NE(Fulltext(id).find(c.inFulltext), std::wstring::npos) << WideToUtf8(Fulltext(id));
        EXPECT_EQ(Read(id).DataType_(), kTypeEmail);

        // A second document on the same item, so the checks below see what was stored and loaded,
        // not what the importing document still held.
        DocumentInitStruct init = Init(id);
        CEmailDocument loaded(&init);
        ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
        ASSERT_TRUE(loaded.IsLoaded());
        // The fallback title must not leak into the message: for the row without a subject the
        // item is called "No subject" but the stored subject is empty.
        EXPECT_EQ(loaded.GetFieldString(CEmailDocument::FIELD_STORED_SUBJECT).ToStdWstring(),
                  c.title == L"No subject" ? L"" : c.title);
        EXPECT_EQ(loaded.IsPlainText(), c.plain);
        EXPECT_EQ(loaded.GetBodyCharset().ToStdWstring(), c.charset);
        // Compared with the message parsed and written again, not with the raw input, since that
        // is the form stored. The check holds even where the writer lays out a header differently.
        EXPECT_EQ(loaded.GetMessageBytes(), Mime::CMimeMessage::Parse(*c.bytes)->Write());
    }
    // The sender and the date of the plain message.
    DocumentInitStruct init = Init(ImportBytes(kPlain));
    CEmailDocument loaded(&init);
    ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
    EXPECT_NE(loaded.GetFieldString(CEmailDocument::FIELD_FROM).Find("ann@example.org"), wxNOT_FOUND);
    EXPECT_FALSE(loaded.GetFieldDate(CEmailDocument::FIELD_SENT_ON).empty());
    // An unknown field number yields a readable text and not a failure.
    EXPECT_EQ(loaded.GetFieldString(9), "Unknown field");
}

TEST_F(EmailDocumentTest, FulltextIsSubjectAddressesAndBodyInOrder)
{
    const std::string path = mDir.File("plain.eml");
    WriteFile(path, kPlain);
    DocumentInitStruct init = Init(AddItem(L"-", kTypeEmail));
    CEmailDocument document(&init);
    // Imports into a document that was not loaded first, and the next check reads its own
    // mFulltext, so the text is seen before the database has changed its case.
    ASSERT_EQ(document.Import(wxString::FromUTF8(path)).mResult, RESULT_OK);
    // The whole string is compared, which pins down the order, recipient before sender, and the
    // spacing too: one space before the subject and three before the body. Code that builds this
    // text in another order breaks the test even if every word is still there.
    EXPECT_EQ(document.mFulltext.ToStdWstring(),
              L" Lunch plans bob@example.org Ann <ann@example.org>   Shall we meet at noon?\r\n");
}

// The first three values are the settings, the rest is what an import of the message with two
// attachments must then give.
struct SettingsRow
{
    long keepInline, indexKept, asChildren;
    size_t children;
    // Counts the attachments left in the stored message, which is independent of how many became
    // items: a row can have two here and no children, or two of both.
    size_t storedAttachments;
    bool attachmentTextIndexed;
};

class EmailSettingsTable : public EmailDocumentTest, public ::testing::WithParamInterface<SettingsRow>
{
};

TEST_P(EmailSettingsTable, DecidesChildrenStoredAttachmentsAndIndex)
{
    const SettingsRow& row = GetParam();
    // All three are set before the import, because children, stored parts and index text are all
    // settled during it.
    SetEmail(L"KeepAttachmentsInline", row.keepInline);
    SetEmail(L"IndexAttachmentsKeptInline", row.indexKept);
    SetEmail(L"AddAttachmentsAsChildren", row.asChildren);
    const uint32_t id = ImportBytes(WithAttachments());
    const std::vector<uint32_t> children = Children(id);
    // Stops the test on a wrong count, so the titles are compared only when the number of children
    // is the expected one.
    ASSERT_EQ(children.size(), row.children);
    if (row.children == 2)
    {
        // A set, since the order in which the attachments became items is not part of the rule.
        std::set<std::wstring> titles;
        for (uint32_t child : children)
            titles.insert(Title(child));
        // Titled by their own documents, without the extension as this test's settings say.
        EXPECT_EQ(titles, (std::set<std::wstring>{L"notes", L"data"}));
    }
    DocumentInitStruct init = Init(id);
    CEmailDocument loaded(&init);
    ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
    wxArrayString names;
    loaded.HasAttachments(names);
    EXPECT_EQ(names.size(), row.storedAttachments);
    // The word "zebrafish" occurs only in the text attachment. Finding it in the parent's full
    // text therefore shows that the attachment itself was indexed there, not merely made a child.
    EXPECT_EQ(Fulltext(id).find(L"zebrafish") != std::wstring::npos, row.attachmentTextIndexed);
}

// With keepInline and asChildren both 0 the attachments are dropped, leaving no children and none
// stored. Either one at 1 keeps both attachments in the message. Their text is indexed in the
// parent only when keepInline and indexKept are both 1: {0, 1, 1} has indexKept set and still
// gives false, {1, 1, 0} gives true.
INSTANTIATE_TEST_SUITE_P(
    Rows, EmailSettingsTable,
    // Attachments that became child items stay in the stored message too, so that it is exported whole.
    ::testing::Values(SettingsRow{0, 0, 1, 2, 2, false}, SettingsRow{0, 1, 1, 2, 2, false},
                      SettingsRow{0, 0, 0, 0, 0, false}, SettingsRow{1, 0, 1, 2, 2, false},
                      SettingsRow{1, 1, 1, 2, 2, true}, SettingsRow{1, 0, 0, 0, 2, false},
                      SettingsRow{1, 1, 0, 0, 2, true}));

TEST_F(EmailDocumentTest, NestedMessageBecomesAnEmailChildWithItsOwnChildren)
{
    // The embedded message has no file name, so its type must follow from message/rfc822 and its
    // title from its own Subject. The outer text part is the body and makes no child, which leaves
    // exactly one.
    const uint32_t id = ImportBytes(kNested);
    const std::vector<uint32_t> children = Children(id);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(Read(children[0]).DataType_(), kTypeEmail);
    EXPECT_EQ(Title(children[0]), L"The original");
    // The child went through the e-mail import itself, so the same attachment rules applied to it
    // and its attachment hangs under it.
    const std::vector<uint32_t> grandchildren = Children(children[0]);
    ASSERT_EQ(grandchildren.size(), 1u);
    EXPECT_EQ(Title(grandchildren[0]), L"inner");
}

TEST_F(EmailDocumentTest, AttachmentsThatDidNotBecomeChildrenAreNotStripped)
{
    // "broken.eml" is claimed by the e-mail type, whose import of an empty file fails: that child is
    // purged and reported, and since it is not in the tree the stored message keeps every attachment.
    DialogScript script;
    // The answer has to be in place before the import starts, because the failure is reported in a
    // message box while the import is running.
    script.MessageBox(wxID_OK);
    const std::string bytes =
        "From: d@example.org\r\nSubject: One broken\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
        "--XX\r\nContent-Type: text/plain\r\n\r\nsee attached\r\n"
        "--XX\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; "
        "filename=\"notes.txt\"\r\n\r\nzebrafish minutes\r\n"
        "--XX\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
        "filename=\"broken.eml\"\r\nContent-Transfer-Encoding: base64\r\n\r\n\r\n--XX--\r\n";
    // No result is passed, so the import as a whole must succeed: one attachment that fails is
    // reported without failing the message that holds it.
    const uint32_t id = ImportBytes(bytes);
    ASSERT_TRUE(script.Done());
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].title, "Calvanet");
    // The text joins the attachment's name with the error of the child's own import, the same
    // sentence an empty .eml file gives when imported by itself.
    EXPECT_EQ(script.Shown()[0].message,
              "Attachment broken.eml could not be imported. This file holds no e-mail message.");
    const std::vector<uint32_t> children = Children(id);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(Title(children[0]), L"notes");
    DocumentInitStruct init = Init(id);
    CEmailDocument loaded(&init);
    ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
    wxArrayString names;
    ASSERT_TRUE(loaded.HasAttachments(names));
    // Both names, also that of "notes.txt" which did become a child: storing the attachments is
    // not decided one by one.
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(EmailDocumentTest, ExportWritesTheStoredMessage)
{
    const uint32_t id = ImportBytes(kHtml);
    DocumentInitStruct init = Init(id);
    CEmailDocument loaded(&init);
    ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
    const std::string folder = Folder("out");
    // Given a folder, the export makes the file name from the subject, so "Offer" becomes
    // Offer.eml. Given a full path, as with x.msg further down, it takes the path's own name and
    // extension.
    ASSERT_EQ(loaded.Export(wxString::FromUTF8(folder)).mResult, RESULT_OK);
    EXPECT_EQ(ReadWholeFile(folder + "/Offer.eml"), loaded.GetMessageBytes());
    // The stored MIME is the blob's chunks.
    const std::string blob = Blob(id);
    // Reads the blob without the document: the header decoder yields the version and the subject
    // and leaves offset at the first chunk, where decompression has to start. The two calls cannot
    // be swapped.
    uint16_t version = 0;
    std::string subject, message, why;
    size_t offset = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(blob.data());
    ASSERT_EQ(DecodeEmailHeader(data, blob.size(), version, subject, offset), EmailHeaderRead::Ok);
    ASSERT_TRUE(DecompressStream(data, blob.size(), offset, message, nullptr, why));
    EXPECT_EQ(ReadWholeFile(folder + "/Offer.eml"), message);
    // Outlook files cannot be written here.
    const Result msg = loaded.Export(wxString::FromUTF8(folder + "/x.msg"));
    EXPECT_EQ(msg.mResult, ERR_TEXT);
    // The refusal must come before the target is created, or a useless file would be left behind.
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(folder + "/x.msg")));
}

TEST_F(EmailDocumentTest, ExportAttachmentsNeverOverwritesAndKeepsNamesInsideTheFolder)
{
    // Keeps both attachments in the message and makes no items of them, so the export works from
    // the stored message alone.
    SetEmail(L"KeepAttachmentsInline", 1);
    SetEmail(L"AddAttachmentsAsChildren", 0);
    // Neither name can be used as it is: the first holds folder parts, the second is the folder
    // itself. The first must shrink to its last part, the second must be replaced by a stand-alone
    // name.
    const uint32_t id = ImportBytes(WithAttachments("../../escape.txt", "."));
    DocumentInitStruct init = Init(id);
    CEmailDocument loaded(&init);
    ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
    const std::string folder = Folder("attachments");
    // Put there under the very name the first attachment shrinks to, so the export meets a clash
    // on its first file.
    WriteFile(folder + "/escape.txt", "mine");
    ASSERT_EQ(loaded.ExportAttachments(wxString::FromUTF8(folder)).mResult, RESULT_OK);
    EXPECT_EQ(ReadWholeFile(folder + "/escape.txt"), "mine");
    EXPECT_EQ(ReadWholeFile(folder + "/escape (2).txt"), "zebrafish minutes");
    // The length is given explicitly because the content starts with a zero byte, which would
    // otherwise end the string at once. The attachment called "." has no usable name left and is
    // written as "file".
    EXPECT_EQ(ReadWholeFile(folder + "/file"), std::string("\0\1\2\3\4", 5));
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(mDir.File("escape.txt"))));
    // Twice: nothing is replaced, new numbers are taken.
    ASSERT_EQ(loaded.ExportAttachments(wxString::FromUTF8(folder)).mResult, RESULT_OK);
    // The second run finds escape.txt and escape (2).txt taken and goes on to 3, while "file" has
    // one holder and goes to 2: each name is numbered by what already exists in the folder.
    EXPECT_EQ(ReadWholeFile(folder + "/escape (3).txt"), "zebrafish minutes");
    EXPECT_EQ(ReadWholeFile(folder + "/file (2)"), std::string("\0\1\2\3\4", 5));
}

TEST_F(EmailDocumentTest, DamagedBlobsAreRefused)
{
    const uint32_t id = ImportBytes(kPlain);
    // Layout the offsets below rely on: 2 bytes of version, 4 bytes of subject length, the
    // subject, then chunks, each with a 4-byte raw length, a 4-byte compressed length and its
    // data, and last an end mark of 8 zero bytes. "Lunch plans" is 11 bytes, so the first chunk
    // starts at 6 + 11 = 17.
    const std::string good = Blob(id);
    struct Case
    {
        const char* name;
        std::string blob;
        Results expected;
    };
    std::string longRaw = good;
    PutLittleEndian(longRaw, 0, 0);
    longRaw[6 + 11] = '\x7F'; // the first chunk's raw length becomes far too large
    // An unknown version has its own error; the other rows count as compression damage. Cutting at
    // 30 leaves 17 bytes of header, 8 of chunk lengths and 5 of data. Cutting at 4 ends inside the
    // subject length, before any subject. The last row is well formed but has no chunk between
    // header and end mark, so a blob with an empty message is refused as well.
    const Case cases[] = {
        {"version 2", std::string("\x02\x00", 2) + good.substr(2), ERR_ITEM_VERSION},
        {"no end mark", good.substr(0, good.size() - 8), ERR_COMPRESSION},
        {"cut in a chunk", good.substr(0, 30), ERR_COMPRESSION},
        {"raw length too large", longRaw, ERR_COMPRESSION},
        {"header only", good.substr(0, 4), ERR_COMPRESSION},
        {"header and end mark", good.substr(0, 6 + 11) + std::string(8, '\0'), ERR_COMPRESSION},
    };
    for (const Case& c : cases)
    {
        // Each damaged blob is made from the good copy taken earlier, so the cases do not add up
        // although they overwrite the same item.
        WriteBlob(id, c.blob);
        DocumentInitStruct init = Init(id);
        CEmailDocument loaded(&init);
        EXPECT_EQ(loaded.Load().mResult, c.expected) << c.name;
        // A refused blob must leave the document not loaded; otherwise a later save or export
        // could work on half a message.
        EXPECT_FALSE(loaded.IsLoaded()) << c.name;
    }
}

// A message of many chunks is read from the database piece by piece and inflated on several threads:
// it loads to the very bytes imported, and a damaged chunk far into it (its headers still adding up)
// is refused as a damaged blob, not loaded with a hole.
TEST_F(EmailDocumentTest, ALargeMessageLoadsWholeAndALaterDamagedChunkIsRefused)
{
    std::string large =
        "From: a@example.org\r\nSubject: Minutes\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"L\"\r\n\r\n--L\r\nContent-Type: text/plain\r\n\r\n";
    for (int line = 0; large.size() < 20 * 65536; ++line)
        large += "line " + std::to_string(line) + " of the minutes, item " + std::to_string(line * 7 % 1000) +
                 "\r\n";
    large += "--L--\r\n";
    const uint32_t id = ImportBytes(large);
    {
        // The block ends this document before the item's blob is replaced underneath it.
        DocumentInitStruct init = Init(id);
        CEmailDocument loaded(&init);
        ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
        // Compared with the raw input, so for this message parsing, writing, splitting and joining
        // must not change a single byte.
        EXPECT_EQ(loaded.GetMessageBytes(), large);
        EXPECT_EQ(loaded.mSubject, "Minutes");
    }
    // The 15th chunk's compressed bytes turned to noise, its length kept.
    std::string blob = Blob(id);
    // Start of the first chunk: the 4 bytes after the version hold the subject length, here 7 for
    // "Minutes", which gives 13.
    size_t pos = 6 + GetLittleEndian(reinterpret_cast<const unsigned char*>(blob.data()) + 2, 4);
    // Walks over 14 chunks. Each step adds the 8 bytes of the chunk's two lengths and its
    // compressed length, which is the second of them and so is read at pos + 4.
    for (int chunk = 0; chunk < 14; ++chunk)
        pos += 8 + GetLittleEndian(reinterpret_cast<const unsigned char*>(blob.data()) + pos + 4, 4);
    const uint32_t compressed =
        GetLittleEndian(reinterpret_cast<const unsigned char*>(blob.data()) + pos + 4, 4);
    // Makes sure a 15th chunk exists and ends before the end mark. Without it the fill could run
    // past the blob or damage the end mark instead, and the test would pass for the wrong reason.
    ASSERT_LT(pos + 8 + compressed, blob.size() - 8);
    // Only data bytes change, so every length still leads to the next chunk and the damage can be
    // noticed only by inflating this one.
    std::fill(blob.begin() + pos + 8, blob.begin() + pos + 8 + compressed, 'x');
    WriteBlob(id, blob);
    DocumentInitStruct init = Init(id);
    CEmailDocument damaged(&init);
    EXPECT_EQ(damaged.Load().mResult, ERR_COMPRESSION);
    EXPECT_FALSE(damaged.IsLoaded());
}

// An item without a blob is a normal state, not an error: Load succeeds but IsLoaded stays false,
// and that flag is what Save and Export have to respect.
TEST_F(EmailDocumentTest, ANewItemLoadsEmptyWithTheIconAndRefusesSaveAndExport)
{
    const uint32_t id = AddItem(L"-", kTypeEmail);
    DocumentInitStruct init = Init(id);
    CEmailDocument document(&init);
    ASSERT_EQ(document.Load().mResult, RESULT_OK);
    EXPECT_FALSE(document.IsLoaded());
    // The icon is there although no message has been imported yet.
    EXPECT_NE(Read(id).IconId_(), 0u);
    EXPECT_EQ(document.Save(true).mResult, ERR_TEXT);
    EXPECT_EQ(document.Export(wxString::FromUTF8(mDir.File("x.eml"))).mResult, ERR_TEXT);
    // Without a message this one field carries an explanation for the reader, while the others,
    // such as the sender, stay empty.
    EXPECT_EQ(document.GetFieldString(CEmailDocument::FIELD_STORED_SUBJECT), "Email message is not loaded.");
    EXPECT_EQ(document.GetFieldString(CEmailDocument::FIELD_FROM), "");
}

TEST_F(EmailDocumentTest, SavingALoadedDocumentKeepsTheFulltextAndMakesNoRevision)
{
    const uint32_t id = ImportBytes(kPlain);
    // Taken before the save, as the full text written by the import is the yardstick. A loaded
    // document was filled from the blob, so a save that rebuilt the text from less than the import
    // had would lose words and show up here.
    const std::wstring before = Fulltext(id);
    DocumentInitStruct init = Init(id);
    CEmailDocument loaded(&init);
    ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
    ASSERT_EQ(loaded.Save(true).mResult, RESULT_OK);
    EXPECT_EQ(Fulltext(id), before);
    std::vector<uint32_t> revisions;
    mDb.GetAllItems(4, revisions);
    EXPECT_TRUE(revisions.empty());
}

// The subject is sent as raw UTF-8 with no encoded word. Where wchar_t has 32 bits the size counts
// whole characters: 128 of the 200 remain, which make 256 UTF-16 units. The cut must not fall
// inside a surrogate pair.
TEST_F(EmailDocumentTest, ALongSubjectIsCutToATitleTheBackEndTakes)
{
    std::string subject;
    for (int i = 0; i < 200; ++i)
        subject += "\xF0\x9F\x8E\x89"; // 200 characters outside the BMP: 400 UTF-16 units
    const uint32_t id =
        ImportBytes("Subject: " + subject + "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nx\r\n");
    EXPECT_EQ(Title(id).size(), 128u);
}

TEST_F(EmailDocumentTest, ImportIsRefusedOnceAMessageIsLoaded)
{
    const uint32_t id = ImportBytes(kPlain);
    DocumentInitStruct init = Init(id);
    CEmailDocument loaded(&init);
    ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
    const std::string other = mDir.File("other.eml");
    WriteFile(other, kHtml);
    // A document takes one message only. The second import must fail before it writes anything,
    // which the unchanged title confirms.
    EXPECT_EQ(loaded.Import(wxString::FromUTF8(other)).mResult, ERR_INTERNAL);
    EXPECT_EQ(Title(id), L"Lunch plans");
}

TEST_F(EmailDocumentTest, OutlookFilesComeThroughFerrix)
{
    // The extension is in capitals so that the import, and not just the file name check, is seen
    // to ignore its case.
    const std::string msg = mDir.File("Report.MSG");
    // Writes the smallest compound file that serves, with two streams: the text of the first is
    // expected as the title, that of the second in the full text.
    const std::string script =
        "use strict; use OLE::Storage_Lite; my @s = map { OLE::Storage_Lite::PPS::File->new("
        "OLE::Storage_Lite::Asc2Ucs($_->[0]), $_->[1]) } ([\"__substg1.0_0037001E\", "
        "\"Budget review\"], [\"__substg1.0_1000001E\", \"Numbers attached\"]); "
        "OLE::Storage_Lite::PPS::Root->new(undef, undef, \\@s)->save($ARGV[0]) or die;";
    WriteFile(mDir.File("mk.pl"), script);
    // Needs Perl with OLE::Storage_Lite on the machine. "or die" turns a failed save into a
    // non-zero exit code, which stops the test here and not at a puzzling import error. The paths
    // reach the shell unquoted, so the test folder's path must hold no blanks.
    ASSERT_EQ(std::system(("/usr/bin/perl " + mDir.File("mk.pl") + " " + msg).c_str()), 0);
    const uint32_t id = ImportPath(msg);
    EXPECT_EQ(Title(id), L"Budget review");
    EXPECT_NE(Fulltext(id).find(L"numbers"), std::wstring::npos);

    // A file that no converter reads is reported, and the item stays empty.
    const std::string bad = mDir.File("bad.msg");
    WriteFile(bad, "no compound file");
    Result result;
    // Passing a result keeps the helper from counting the expected failure as a test error. The
    // item is added before the import, so it exists and can be checked for an empty blob.
    const uint32_t badId = ImportPath(bad, &result);
    EXPECT_EQ(result.mResult, ERR_TEXT);
    EXPECT_EQ(result.mText, L"Could not read Outlook message file.");
    EXPECT_EQ(Blob(badId), "");
}

TEST_F(EmailDocumentTest, FileNamesTheTypeClaims)
{
    // A real folder whose name ends in .eml. The other names are not created, so they are judged
    // by name alone and only this one tests that folders are turned down.
    const std::string folder = Folder("claims.eml");
    // Extensions match in any case, the name "Attached Message" only as written, with or without a
    // number behind it. It ranks one below the extensions, at 223 against 224, and 0 means that
    // the type does not claim the file.
    const std::pair<std::string, int> cases[] = {
        {"a.eml", 224},
        {"A.EML", 224},
        // ferrix stands beside this test program and the converter it runs is installed.
        {"a.msg", 224},
        {"A.MSG", 224},
        {"Attached Message", 223},
        {"attached message", 0},
        {"Attached Message (2)", 223},
        {"a.txt", 0},
    };
    for (const auto& [name, rank] : cases)
        EXPECT_EQ(CEmailDocument::SupportsFilename(wxString::FromUTF8(mDir.File(name))), rank) << name;
    EXPECT_EQ(CEmailDocument::SupportsFilename(wxString::FromUTF8(folder)), 0);
}

// ---- Messages exported as they were imported ----

namespace
{

// The message's MIME tree as lines: each part's type, every header with its decoded value, and each leaf's
// decoded bytes (transfer encoding undone, charset left alone), embedded messages included.
void DescribeObject(GMimeObject* object, int depth, std::vector<std::string>& lines);

// Lists headers in their order with repeats kept, so a lost, doubled or moved header makes two
// trees differ. The values are decoded, so two spellings of the same encoded word compare equal.
void DescribeHeaders(GMimeObject* object, int depth, std::vector<std::string>& lines)
{
    GMimeHeaderList* headers = g_mime_object_get_header_list(object);
    const int count = g_mime_header_list_get_count(headers);
    for (int i = 0; i < count; ++i)
    {
        GMimeHeader* header = g_mime_header_list_get_header_at(headers, i);
        const char* value = g_mime_header_get_value(header);
        lines.push_back(std::string(2 * depth, ' ') + g_mime_header_get_name(header) + ": " +
                        (value ? value : ""));
    }
}

void DescribeObject(GMimeObject* object, int depth, std::vector<std::string>& lines)
{
    // A message may have no body part at all, and the callers pass on what they get without a
    // check.
    if (!object)
        return;
    const std::string indent(2 * depth, ' ');
    GMimeContentType* type = g_mime_object_get_content_type(object);
    char* mimeType = g_mime_content_type_get_mime_type(type);
    lines.push_back(indent + "[" + mimeType + "]");
    // GMime hands out a new string for the type, so it is freed here once copied into the line.
    g_free(mimeType);
    DescribeHeaders(object, depth, lines);
    if (GMIME_IS_MULTIPART(object))
    {
        GMimeMultipart* multipart = GMIME_MULTIPART(object);
        for (int i = 0; i < g_mime_multipart_get_count(multipart); ++i)
            DescribeObject(g_mime_multipart_get_part(multipart, i), depth + 1, lines);
    }
    else if (GMIME_IS_MESSAGE_PART(object))
    {
        // The part keeps ownership of the embedded message, so it is not released here.
        GMimeMessage* nested = g_mime_message_part_get_message(GMIME_MESSAGE_PART(object));
        if (nested)
        {
            lines.push_back(indent + "(message)");
            DescribeHeaders(GMIME_OBJECT(nested), depth + 1, lines);
            DescribeObject(g_mime_message_get_mime_part(nested), depth + 1, lines);
        }
    }
    else if (GMIME_IS_PART(object))
    {
        // The content may be null for an empty part. The stream then stays empty and the line
        // reads "bytes: " with nothing after it, so an empty part still counts in the comparison.
        GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(object));
        GMimeStream* memory = g_mime_stream_mem_new();
        if (content)
            g_mime_data_wrapper_write_to_stream(content, memory);
        // The array belongs to the stream, so its bytes are copied before the stream is released.
        // The copy uses the length because the data may hold zero bytes.
        GByteArray* bytes = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(memory));
        lines.push_back(indent +
                        "bytes: " + std::string(reinterpret_cast<const char*>(bytes->data), bytes->len));
        g_object_unref(memory);
    }
}

// Two messages with equal trees have the same structure, headers and contents even if boundaries'
// surroundings or encodings differ. Text between the headers and the first boundary is not listed,
// so it is not compared.
std::vector<std::string> MimeTree(const std::string& bytes)
{
    g_mime_init();
    std::vector<std::string> lines;
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    // Input that cannot be parsed gives an empty list, and two such lists are equal; callers have
    // to rule that out themselves.
    if (message)
    {
        DescribeHeaders(GMIME_OBJECT(message), 0, lines);
        DescribeObject(g_mime_message_get_mime_part(message), 1, lines);
        g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    return lines;
}

// A one-pixel GIF.
const std::string
    kGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff!\xf9\x04\x01\x00\x00\x00\x00,"
         "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;",
         43);

// The result is one unbroken line. For the 43 bytes of the picture that is 60 characters, short
// enough for a line of a message.
std::string Base64(const std::string& bytes)
{
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(bytes.data()), bytes.size());
    std::string text = encoded;
    g_free(encoded);
    return text;
}

struct RoundTripCase
{
    const char* name;
    std::string bytes;
    size_t children; // with the attachments made child items
};

// Covers different charsets, encodings and structures. The array has to stay below kGif, since its
// second entry encodes the picture while the globals are being initialised in order. The branch
// exporter test takes entry 1 by index, so new entries belong at the end. "Gr...\x9F" is split
// from "e" for the same reason as in kHtml.
const RoundTripCase kRoundTrips[] = {
    {"PlainUtf8Subject",
     "From: =?ISO-8859-1?Q?J=F6rg_M=FCller?= <joerg@example.org>\r\nTo: ann@example.org\r\n"
     "Subject: =?UTF-8?B?8J+OiSBQYXJ0eSDDvGJlcm1vcmdlbg==?=\r\nDate: Tue, 01 Mar 2022 10:20:30 +0000\r\n"
     "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
     "Gr\xC3\xBC\xC3\x9F"
     "e aus K\xC3\xB6ln\r\n",
     0},
    {"MixedWithAPicture",
     "From: =?KOI8-R?B?7sHUwdvB?= <natasha@example.org>\r\nTo: b@example.org\r\n"
     "Subject: =?KOI8-R?Q?=F0=D2=C9=D7=C5=D4?=\r\nMIME-Version: 1.0\r\n"
     "Content-Type: multipart/mixed; boundary=\"MX\"\r\n\r\nThis is a multi-part message.\r\n"
     "--MX\r\nContent-Type: text/plain; charset=koi8-r\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
     "\xF0\xD2\xC9\xD7\xC5\xD4 wombat\r\n"
     "--MX\r\nContent-Type: image/gif; name=\"dot.gif\"\r\nContent-Disposition: attachment; "
     "filename=\"dot.gif\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
         Base64(kGif) + "\r\n--MX--\r\n",
     1},
    {"Alternative",
     "From: shop@example.org\r\nTo: c@example.org\r\nSubject: Caf\xE9 =?ISO-8859-1?Q?cr=E8me?=\r\n"
     "MIME-Version: 1.0\r\nContent-Type: multipart/alternative; boundary=\"AL\"\r\n\r\n"
     "--AL\r\nContent-Type: text/plain; charset=iso-8859-1\r\nContent-Transfer-Encoding: "
     "quoted-printable\r\n\r\nCaf=E9 cr=E8me for two\r\n"
     "--AL\r\nContent-Type: text/html; charset=iso-8859-1\r\nContent-Transfer-Encoding: "
     "quoted-printable\r\n\r\n<p>Caf=E9 <b>cr=E8me</b> for two</p>\r\n--AL--\r\n",
     0},
    {"NestedMessage",
     "From: f@example.org\r\nSubject: Forwarded\r\nMIME-Version: 1.0\r\n"
     "Content-Type: multipart/mixed; boundary=\"N1\"\r\n\r\n"
     "--N1\r\nContent-Type: text/plain\r\n\r\nhere it is\r\n"
     "--N1\r\nContent-Type: message/rfc822\r\n\r\n"
     "From: g@example.org\r\nSubject: =?UTF-8?Q?The_original_=E2=9C=93?=\r\nMIME-Version: 1.0\r\n"
     "Content-Type: multipart/mixed; boundary=\"N2\"\r\n\r\n"
     "--N2\r\nContent-Type: text/plain\r\n\r\noriginal words\r\n"
     "--N2\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
     "filename=\"inner.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\nAAECAwQFBgc=\r\n--N2--\r\n"
     "--N1--\r\n",
     1},
};

// Holds its own copy of the message, so rows do not depend on the table they were made from.
struct RoundTripRow
{
    RoundTripCase message;
    const char* settings;
    long keepInline, asChildren;
};

// Four messages with three settings each make 12 rows. Both settings at 0 is left out because
// attachments are then dropped and the export cannot equal the import.
std::vector<RoundTripRow> RoundTripRows()
{
    std::vector<RoundTripRow> rows;
    for (const RoundTripCase& message : kRoundTrips)
    {
        rows.push_back({message, "AsChildren", 0, 1});
        rows.push_back({message, "KeptInline", 1, 0});
        rows.push_back({message, "InlineAndChildren", 1, 1});
    }
    return rows;
}

} // namespace

class EmailRoundTripTable : public EmailDocumentTest, public ::testing::WithParamInterface<RoundTripRow>
{
};

TEST_P(EmailRoundTripTable, ExportWritesTheMessageAsItWasImported)
{
    const RoundTripRow& row = GetParam();
    SetEmail(L"KeepAttachmentsInline", row.keepInline);
    SetEmail(L"AddAttachmentsAsChildren", row.asChildren);
    const uint32_t id = ImportBytes(row.message.bytes);
    // Only direct children count: the nested message gives 1, as its inner.bin belongs to that
    // child. The alternative message gives 0, as its two parts are both bodies.
    EXPECT_EQ(Children(id).size(), row.asChildren ? row.message.children : 0u);
    DocumentInitStruct init = Init(id);
    CEmailDocument loaded(&init);
    ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
    const std::string target = mDir.File("exported.eml");
    ASSERT_EQ(loaded.Export(wxString::FromUTF8(target)).mResult, RESULT_OK);
    const std::vector<std::string> imported = MimeTree(row.message.bytes);
    // Guards the comparison below, which two unreadable messages would pass with two empty lists.
    ASSERT_FALSE(imported.empty());
    // Trees and not bytes are compared, so a harmless difference in how the writer folds or
    // encodes is allowed while any change of content is not.
    EXPECT_EQ(MimeTree(ReadWholeFile(target)), imported);
}

// The names have to be unique and may hold only letters, digits and underscores, for instance
// Alternative_KeptInline; this applies to each name in the table too.
INSTANTIATE_TEST_SUITE_P(Messages, EmailRoundTripTable, ::testing::ValuesIn(RoundTripRows()),
                         [](const ::testing::TestParamInfo<RoundTripRow>& info)
                         { return std::string(info.param.message.name) + "_" + info.param.settings; });

// The module's exporter of branches to folders writes the message whole too, beside its child items.
TEST_F(EmailDocumentTest, TheBranchExporterWritesTheWholeMessage)
{
    // The message with the picture: one attachment, one child item, so the export has both a
    // message and an item beside it to write.
    const uint32_t id = ImportBytes(kRoundTrips[1].bytes);
    ASSERT_EQ(Children(id).size(), 1u);
    const std::string folder = Folder("branch");
    // The exporter is given the address of this vector, which therefore has to live as long as the
    // exporter does.
    std::vector<uint32_t> ids = {id};
    ExporterInitStruct init;
    init.mApplication = &mApp;
    init.mParentWindow = mFrame;
    init.mItemIds = &ids;
    IExporter* exporter = StandardCreateExporter(kTypeExportFiles, &init);
    ASSERT_NE(exporter, nullptr);
    {
        // The dialogs are scripted before the export starts, in the order they come up: first the
        // folder chooser, then the options.
        DialogScript script;
        script.Interact<wxDirDialog>([&](wxDirDialog& chooser)
                                     { AcceptChooser(chooser, wxString::FromUTF8(folder)); });
        script.Dialog<CExportingOptionsDialog>(wxID_OK);
        EXPECT_EQ(exporter->Export(nullptr).mResult, RESULT_OK);
        // The exporter came from the module's factory and is ended through its own Delete, not
        // with a delete expression.
        exporter->Delete();
    }
    std::vector<std::string> messages;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        // The picture's own file is passed over here, so the count that follows speaks of messages
        // only and shows that this one was written exactly once.
        if (entry.path().extension() == ".eml")
            messages.push_back(ReadWholeFile(entry.path().string()));
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(MimeTree(messages[0]), MimeTree(kRoundTrips[1].bytes));
}

// ---- Files that hold no message ----

TEST_F(EmailDocumentTest, AFileThatHoldsNoMessageIsSaidSoAndNothingIsStored)
{
    // Nothing at all, binary noise, text without headers, and a file that starts with a boundary
    // line: its From and Subject lines stand inside the parts, so they must not make it pass for a
    // message.
    const std::pair<const char*, std::string> files[] = {
        {"empty.eml", ""},
        {"random.eml", std::string("\x89\x01\x02\xFF\xFE\x00 garbage\n\x7F\x80", 16)},
        {"digest.eml", "--DIGEST\r\n\r\nFrom: a@example.org\r\nSubject: one\r\n\r\nfirst\r\n"
                       "--DIGEST\r\n\r\nFrom: b@example.org\r\nSubject: two\r\n\r\nsecond\r\n--DIGEST--\r\n"},
        {"words.eml", "Just some words\nin a file\n"},
    };
    const std::string folder = Folder("no messages");
    for (const auto& [name, bytes] : files)
    {
        Result result;
        const uint32_t id = ImportBytes(bytes, &result, name);
        EXPECT_EQ(result.mResult, ERR_TEXT) << name;
        EXPECT_EQ(result.mText, L"This file holds no e-mail message.") << name;
        EXPECT_EQ(Blob(id), "") << name;
        EXPECT_TRUE(Children(id).empty()) << name;
        // The same bytes are laid out as files for the second half, where the importer meets them
        // in a folder.
        WriteFile(folder + "/" + name, bytes);
    }
    // The files importer reports each with that text and leaves no item behind for any.
    const size_t before = NormalItemCount();
    DialogScript script;
    std::vector<std::pair<std::wstring, std::wstring>> rows;
    // The rows are copied out while the dialog is open, since they can no longer be read once it
    // has closed.
    script.Dialog<CReportDialog>(
        [&rows](CReportDialog& report)
        {
            rows = ReportRows(report);
            return wxID_OK;
        },
        "Import report");
    const uint32_t parent = AddItem(L"target", kTypeFolder);
    ImporterInitStruct init;
    init.mApplication = &mApp;
    init.mParentItemId = parent;
    init.mParentWindow = mFrame;
    IImporter* importer = StandardCreateImporter(kTypeImportFiles, &init);
    ASSERT_NE(importer, nullptr);
    wxArrayString list;
    list.Add(wxString::FromUTF8(folder));
    importer->Import(&list);
    importer->Delete();
    ASSERT_TRUE(script.Done());
    // Sets, because the order in which the importer visits the files is not fixed by this test.
    std::set<std::pair<std::wstring, std::wstring>> reported(rows.begin(), rows.end());
    std::set<std::pair<std::wstring, std::wstring>> expected;
    for (const auto& file : files)
        expected.emplace(Utf8ToWide(std::string(file.first)), L"This file holds no e-mail message.");
    EXPECT_EQ(reported, expected);
    // The folder's item and nothing in it.
    EXPECT_EQ(NormalItemCount(), before + 2);
}

// ---- Outlook message files ----

namespace
{

// The message to write together with what must be found after the import, so a new case needs no
// new code.
struct MsgCase
{
    const char* name;
    MsgFile msg;
    std::wstring from;               // as the From row shows it
    std::set<std::wstring> children; // titles of the attachments' items
    std::wstring word;               // a word of the body, found by a search
};

// Covers a sender with and without an address, and messages with and without attachments. Each
// search word stands in the body and in none of the attachments, which the search at the end
// depends on.
const MsgCase kMsgCases[] = {
    {"NameOnlySender",
     {"Budget review", "Numbers for the wombat project", "Ann Sender", "", {}},
     L"Ann Sender",
     {},
     L"wombat"},
    {"SenderWithAddress",
     {"Trip", "See you at the quokka station", "Bob Carter", "bob@example.org", {}},
     L"Bob Carter",
     {},
     L"quokka"},
    {"TwoAttachments",
     {"Minutes",
      "Attached are the minutes of the numbat meeting",
      "Ann Sender",
      "",
      {{"minutes.txt", "text/plain", "zebrafish agenda"}, {"dot.gif", "image/gif", kGif}}},
     L"Ann Sender",
     {L"minutes", L"dot"},
     L"numbat"},
};

} // namespace

class OutlookFilesTable : public EmailDocumentTest, public ::testing::WithParamInterface<MsgCase>
{
};

TEST_P(OutlookFilesTable, BecomeEmailItemsThroughTheFilesImporter)
{
    const MsgCase& c = GetParam();
    const std::string folder = Folder("outlook");
    const std::string path = folder + "/" + c.name + ".msg";
    // Stops at once if the file could not be written, so that a later failure speaks of the
    // import.
    ASSERT_TRUE(WriteMsgFile(path, c.msg));
    const uint32_t parent = AddItem(L"target", kTypeFolder);
    ImporterInitStruct init;
    init.mApplication = &mApp;
    init.mParentItemId = parent;
    init.mParentWindow = mFrame;
    IImporter* importer = StandardCreateImporter(kTypeImportFiles, &init);
    ASSERT_NE(importer, nullptr);
    wxArrayString list;
    list.Add(wxString::FromUTF8(path));
    {
        // Nothing is scripted: the import has to run through without a dialog, and the empty list
        // of shown ones confirms it.
        DialogScript script;
        EXPECT_EQ(importer->Import(&list).mResult, RESULT_OK);
        importer->Delete();
        EXPECT_TRUE(script.Shown().empty());
    }
    // No hint that the converter is missing: it is not.
    for (wxWindow* window : wxTopLevelWindows)
        EXPECT_EQ(dynamic_cast<CHintDialog*>(window), nullptr);

    const std::vector<uint32_t> items = Children(parent);
    ASSERT_EQ(items.size(), 1u);
    const uint32_t id = items[0];
    EXPECT_EQ(Read(id).DataType_(), kTypeEmail);
    // The title comes from the subject inside the file and not from the file name, which here is
    // the name of the case.
    EXPECT_EQ(Title(id), Utf8ToWide(c.msg.mSubject));
    std::set<std::wstring> children;
    for (uint32_t child : Children(id))
        children.insert(Title(child));
    EXPECT_EQ(children, c.children);

    DocumentInitStruct documentInit = Init(id);
    CEmailDocument loaded(&documentInit);
    ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
    // Position 0 means that the field starts with the name. An address may follow it, as for the
    // sender who has one, so the row gives the name alone.
    EXPECT_TRUE(loaded.GetFieldString(CEmailDocument::FIELD_FROM).ToStdWstring().find(c.from) == 0)
        << loaded.GetFieldString(CEmailDocument::FIELD_FROM);
    EXPECT_NE(loaded.GetTextBody().Find(wxString::FromUTF8(c.msg.mBody)), wxNOT_FOUND);
    wxArrayString names;
    loaded.HasAttachments(names);
    EXPECT_EQ(names.size(), c.msg.mAttachments.size());
    std::vector<uint32_t> found;
    ASSERT_EQ(mDb.Search(c.word, found, FULL_TEXT, IItem::NORMAL, {}).mResult, RESULT_OK);
    // Exactly this one item: the children have their own text, and a word that reached their index
    // as well would add their ids.
    EXPECT_EQ(found, std::vector<uint32_t>{id});
}

INSTANTIATE_TEST_SUITE_P(Messages, OutlookFilesTable, ::testing::ValuesIn(kMsgCases),
                         [](const ::testing::TestParamInfo<MsgCase>& info) { return info.param.name; });

} // namespace Korvel::Testing
