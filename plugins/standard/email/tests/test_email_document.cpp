// The e-mail document on real databases, with korvel.kvp loaded by the host's plug-in manager so that
// attachments become items of the module's other types, as in the program: real messages of every kind
// imported and loaded back, the Email settings' effect on children, export, attachment export that never
// overwrites, damaged blobs, and Outlook files through ferrix.
#include <zlib.h>

#include <gtest/gtest.h>

#include "dialog_script.h"
#include "email_blob.h"
#include "email_document.h"
#include "import_export_test_env.h"
#include "little_endian.h"
#include "mime_message.h"

namespace Korvel::Testing
{

namespace
{

const std::string kPlain = "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: Lunch plans\r\n"
                           "Date: Tue, 01 Mar 2022 10:20:30 +0000\r\n\r\nShall we meet at noon?\r\n";
const std::string kHtml =
    "From: shop@example.org\r\nTo: c@example.org\r\nSubject: Offer\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/html; charset=iso-8859-1\r\n\r\n"
    "<html><body><p>Fr\xFChst\xFC"
    "ck f\xFCr zwei</p></body></html>\r\n";
const std::string kEncodedSubject =
    "From: a@example.org\r\nSubject: =?UTF-8?B?8J+OiSBQYXJ0eSDDvGJlcm1vcmdlbg==?=\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n\r\nNon-BMP \xF0\x9F\x8E\x89 text\r\n";
const std::string kNoSubject = "From: a@example.org\r\n\r\nnothing said\r\n";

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

class EmailDocumentTest : public ImportExportTest
{
protected:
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
        const std::string path = mDir.File(name);
        WriteFile(path, bytes);
        return ImportPath(path, result);
    }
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
    std::vector<uint32_t> Children(uint32_t id)
    {
        std::set<uint32_t> children;
        mDb.GetChildren(id, children, 1);
        return std::vector<uint32_t>(children.begin(), children.end());
    }
    std::wstring Title(uint32_t id) { return Read(id).KeyText_(); }
    std::wstring Fulltext(uint32_t id) { return Read(id).FullText_(); }
    void SetEmail(const wchar_t* key, long value)
    {
        mApp.mSettings.mLongs[std::wstring(L"Plugins/") + kTypeEmail + L"/" + key] = value;
    }
};

TEST_F(EmailDocumentTest, RealMessagesImportAndLoadBack)
{
    struct Case
    {
        const std::string* bytes;
        std::wstring title;
        std::wstring inFulltext;
        bool plain;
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

        DocumentInitStruct init = Init(id);
        CEmailDocument loaded(&init);
        ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
        ASSERT_TRUE(loaded.IsLoaded());
        EXPECT_EQ(loaded.GetFieldString(CEmailDocument::FIELD_STORED_SUBJECT).ToStdWstring(),
                  c.title == L"No subject" ? L"" : c.title);
        EXPECT_EQ(loaded.IsPlainText(), c.plain);
        EXPECT_EQ(loaded.GetBodyCharset().ToStdWstring(), c.charset);
        EXPECT_EQ(loaded.GetMessageBytes(), Mime::CMimeMessage::Parse(*c.bytes)->Write());
    }
    // The sender and the date of the plain message.
    DocumentInitStruct init = Init(ImportBytes(kPlain));
    CEmailDocument loaded(&init);
    ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
    EXPECT_NE(loaded.GetFieldString(CEmailDocument::FIELD_FROM).Find("ann@example.org"), wxNOT_FOUND);
    EXPECT_FALSE(loaded.GetFieldDate(CEmailDocument::FIELD_SENT_ON).empty());
    EXPECT_EQ(loaded.GetFieldString(9), "Unknown field");
}

TEST_F(EmailDocumentTest, FulltextIsSubjectAddressesAndBodyInOrder)
{
    const std::string path = mDir.File("plain.eml");
    WriteFile(path, kPlain);
    DocumentInitStruct init = Init(AddItem(L"-", kTypeEmail));
    CEmailDocument document(&init);
    ASSERT_EQ(document.Import(wxString::FromUTF8(path)).mResult, RESULT_OK);
    EXPECT_EQ(document.mFulltext.ToStdWstring(),
              L" Lunch plans bob@example.org Ann <ann@example.org>   Shall we meet at noon?\r\n");
}

struct SettingsRow
{
    long keepInline, indexKept, asChildren;
    size_t children;
    size_t storedAttachments;
    bool attachmentTextIndexed;
};

class EmailSettingsTable : public EmailDocumentTest, public ::testing::WithParamInterface<SettingsRow>
{
};

TEST_P(EmailSettingsTable, DecidesChildrenStoredAttachmentsAndIndex)
{
    const SettingsRow& row = GetParam();
    SetEmail(L"KeepAttachmentsInline", row.keepInline);
    SetEmail(L"IndexAttachmentsKeptInline", row.indexKept);
    SetEmail(L"AddAttachmentsAsChildren", row.asChildren);
    const uint32_t id = ImportBytes(WithAttachments());
    const std::vector<uint32_t> children = Children(id);
    ASSERT_EQ(children.size(), row.children);
    if (row.children == 2)
    {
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
    EXPECT_EQ(Fulltext(id).find(L"zebrafish") != std::wstring::npos, row.attachmentTextIndexed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, EmailSettingsTable,
    ::testing::Values(SettingsRow{0, 0, 1, 2, 0, false}, SettingsRow{0, 1, 1, 2, 0, false},
                      SettingsRow{0, 0, 0, 0, 0, false}, SettingsRow{1, 0, 1, 2, 2, false},
                      SettingsRow{1, 1, 1, 2, 2, true}, SettingsRow{1, 0, 0, 0, 2, false},
                      SettingsRow{1, 1, 0, 0, 2, true}));

TEST_F(EmailDocumentTest, NestedMessageBecomesAnEmailChildWithItsOwnChildren)
{
    const uint32_t id = ImportBytes(kNested);
    const std::vector<uint32_t> children = Children(id);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(Read(children[0]).DataType_(), kTypeEmail);
    EXPECT_EQ(Title(children[0]), L"The original");
    const std::vector<uint32_t> grandchildren = Children(children[0]);
    ASSERT_EQ(grandchildren.size(), 1u);
    EXPECT_EQ(Title(grandchildren[0]), L"inner");
}

TEST_F(EmailDocumentTest, AttachmentsThatDidNotBecomeChildrenAreNotStripped)
{
    // "broken.eml" is claimed by the e-mail type, whose import of an empty file fails: that child is
    // purged and reported, and since it is not in the tree the stored message keeps every attachment.
    DialogScript script;
    script.MessageBox(wxID_OK);
    const std::string bytes =
        "From: d@example.org\r\nSubject: One broken\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"XX\"\r\n\r\n"
        "--XX\r\nContent-Type: text/plain\r\n\r\nsee attached\r\n"
        "--XX\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; "
        "filename=\"notes.txt\"\r\n\r\nzebrafish minutes\r\n"
        "--XX\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment; "
        "filename=\"broken.eml\"\r\nContent-Transfer-Encoding: base64\r\n\r\n\r\n--XX--\r\n";
    const uint32_t id = ImportBytes(bytes);
    ASSERT_TRUE(script.Done());
    ASSERT_EQ(script.Shown().size(), 1u);
    EXPECT_EQ(script.Shown()[0].title, "Calvanet");
    EXPECT_EQ(script.Shown()[0].message, "Attachment broken.eml could not be imported. Internal error.");
    const std::vector<uint32_t> children = Children(id);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(Title(children[0]), L"notes");
    DocumentInitStruct init = Init(id);
    CEmailDocument loaded(&init);
    ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
    wxArrayString names;
    ASSERT_TRUE(loaded.HasAttachments(names));
    EXPECT_EQ(names.size(), 2u);
}

TEST_F(EmailDocumentTest, ExportWritesTheStoredMessage)
{
    const uint32_t id = ImportBytes(kHtml);
    DocumentInitStruct init = Init(id);
    CEmailDocument loaded(&init);
    ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
    const std::string folder = Folder("out");
    ASSERT_EQ(loaded.Export(wxString::FromUTF8(folder)).mResult, RESULT_OK);
    EXPECT_EQ(ReadWholeFile(folder + "/Offer.eml"), loaded.GetMessageBytes());
    // The stored MIME is the blob's chunks.
    const std::string blob = Blob(id);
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
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(folder + "/x.msg")));
}

TEST_F(EmailDocumentTest, ExportAttachmentsNeverOverwritesAndKeepsNamesInsideTheFolder)
{
    SetEmail(L"KeepAttachmentsInline", 1);
    SetEmail(L"AddAttachmentsAsChildren", 0);
    const uint32_t id = ImportBytes(WithAttachments("../../escape.txt", "."));
    DocumentInitStruct init = Init(id);
    CEmailDocument loaded(&init);
    ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
    const std::string folder = Folder("attachments");
    WriteFile(folder + "/escape.txt", "mine");
    ASSERT_EQ(loaded.ExportAttachments(wxString::FromUTF8(folder)).mResult, RESULT_OK);
    EXPECT_EQ(ReadWholeFile(folder + "/escape.txt"), "mine");
    EXPECT_EQ(ReadWholeFile(folder + "/escape (2).txt"), "zebrafish minutes");
    EXPECT_EQ(ReadWholeFile(folder + "/file"), std::string("\0\1\2\3\4", 5));
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(mDir.File("escape.txt"))));
    // Twice: nothing is replaced, new numbers are taken.
    ASSERT_EQ(loaded.ExportAttachments(wxString::FromUTF8(folder)).mResult, RESULT_OK);
    EXPECT_EQ(ReadWholeFile(folder + "/escape (3).txt"), "zebrafish minutes");
    EXPECT_EQ(ReadWholeFile(folder + "/file (2)"), std::string("\0\1\2\3\4", 5));
}

TEST_F(EmailDocumentTest, DamagedBlobsAreRefused)
{
    const uint32_t id = ImportBytes(kPlain);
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
        WriteBlob(id, c.blob);
        DocumentInitStruct init = Init(id);
        CEmailDocument loaded(&init);
        EXPECT_EQ(loaded.Load().mResult, c.expected) << c.name;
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
        DocumentInitStruct init = Init(id);
        CEmailDocument loaded(&init);
        ASSERT_EQ(loaded.Load().mResult, RESULT_OK);
        EXPECT_EQ(loaded.GetMessageBytes(), large);
        EXPECT_EQ(loaded.mSubject, "Minutes");
    }
    // The 15th chunk's compressed bytes turned to noise, its length kept.
    std::string blob = Blob(id);
    size_t pos = 6 + GetLittleEndian(reinterpret_cast<const unsigned char*>(blob.data()) + 2, 4);
    for (int chunk = 0; chunk < 14; ++chunk)
        pos += 8 + GetLittleEndian(reinterpret_cast<const unsigned char*>(blob.data()) + pos + 4, 4);
    const uint32_t compressed =
        GetLittleEndian(reinterpret_cast<const unsigned char*>(blob.data()) + pos + 4, 4);
    ASSERT_LT(pos + 8 + compressed, blob.size() - 8);
    std::fill(blob.begin() + pos + 8, blob.begin() + pos + 8 + compressed, 'x');
    WriteBlob(id, blob);
    DocumentInitStruct init = Init(id);
    CEmailDocument damaged(&init);
    EXPECT_EQ(damaged.Load().mResult, ERR_COMPRESSION);
    EXPECT_FALSE(damaged.IsLoaded());
}

TEST_F(EmailDocumentTest, ANewItemLoadsEmptyWithTheIconAndRefusesSaveAndExport)
{
    const uint32_t id = AddItem(L"-", kTypeEmail);
    DocumentInitStruct init = Init(id);
    CEmailDocument document(&init);
    ASSERT_EQ(document.Load().mResult, RESULT_OK);
    EXPECT_FALSE(document.IsLoaded());
    EXPECT_NE(Read(id).IconId_(), 0u);
    EXPECT_EQ(document.Save(true).mResult, ERR_TEXT);
    EXPECT_EQ(document.Export(wxString::FromUTF8(mDir.File("x.eml"))).mResult, ERR_TEXT);
    EXPECT_EQ(document.GetFieldString(CEmailDocument::FIELD_STORED_SUBJECT), "Email message is not loaded.");
    EXPECT_EQ(document.GetFieldString(CEmailDocument::FIELD_FROM), "");
}

TEST_F(EmailDocumentTest, SavingALoadedDocumentKeepsTheFulltextAndMakesNoRevision)
{
    const uint32_t id = ImportBytes(kPlain);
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
    EXPECT_EQ(loaded.Import(wxString::FromUTF8(other)).mResult, ERR_INTERNAL);
    EXPECT_EQ(Title(id), L"Lunch plans");
}

TEST_F(EmailDocumentTest, OutlookFilesComeThroughFerrix)
{
    const std::string msg = mDir.File("Report.MSG");
    const std::string script =
        "use strict; use OLE::Storage_Lite; my @s = map { OLE::Storage_Lite::PPS::File->new("
        "OLE::Storage_Lite::Asc2Ucs($_->[0]), $_->[1]) } ([\"__substg1.0_0037001E\", "
        "\"Budget review\"], [\"__substg1.0_1000001E\", \"Numbers attached\"]); "
        "OLE::Storage_Lite::PPS::Root->new(undef, undef, \\@s)->save($ARGV[0]) or die;";
    WriteFile(mDir.File("mk.pl"), script);
    ASSERT_EQ(std::system(("/usr/bin/perl " + mDir.File("mk.pl") + " " + msg).c_str()), 0);
    const uint32_t id = ImportPath(msg);
    EXPECT_EQ(Title(id), L"Budget review");
    EXPECT_NE(Fulltext(id).find(L"numbers"), std::wstring::npos);

    // A file that no converter reads is reported, and the item stays empty.
    const std::string bad = mDir.File("bad.msg");
    WriteFile(bad, "no compound file");
    Result result;
    const uint32_t badId = ImportPath(bad, &result);
    EXPECT_EQ(result.mResult, ERR_TEXT);
    EXPECT_EQ(result.mText, L"Could not read Outlook message file.");
    EXPECT_EQ(Blob(badId), "");
}

TEST_F(EmailDocumentTest, FileNamesTheTypeClaims)
{
    const std::string folder = Folder("claims.eml");
    const std::pair<std::string, int> cases[] = {
        {"a.eml", 224},
        {"A.EML", 224},
        {"a.msg", 0},
        {"Attached Message", 223},
        {"attached message", 0},
        {"Attached Message (2)", 223},
        {"a.txt", 0},
    };
    for (const auto& [name, rank] : cases)
        EXPECT_EQ(CEmailDocument::SupportsFilename(wxString::FromUTF8(mDir.File(name))), rank) << name;
    EXPECT_EQ(CEmailDocument::SupportsFilename(wxString::FromUTF8(folder)), 0);
}

} // namespace Korvel::Testing
