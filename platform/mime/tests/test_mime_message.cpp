// The message layer on real messages: header decoding, bodies in their charsets, attachments found,
// saved and removed, embedded messages, and bytes that hold no message.
#include <cstring>

#include <gtest/gtest.h>

#include "mime_message.h"

using Korvel::Mime::CMimeMessage;

namespace
{

// A mixed multipart holding an alternative (Latin-1 plain text, Windows-1252 HTML), a named
// attachment and an embedded message without a name. The tests below rely on these details: the
// two attachments come in that order, both body parts carry the byte E4 in different transfer
// encodings, and the quoted name in To contains a comma that must not split the address.
const std::string kMultipart = "From: =?UTF-8?B?SsO8cmdlbg==?= <j@example.org>\r\n"
                               "To: a@example.org, \"B, C\" <b@example.org>\r\n"
                               "Cc: c@example.org\r\n"
                               "Subject: =?ISO-8859-1?Q?Gr=FC=DFe?= =?UTF-8?B?8J+YgA==?=\r\n"
                               "Date: Tue, 01 Mar 2022 10:20:30 +0100\r\n"
                               "Received: from x by y; Wed, 02 Mar 2022 08:00:00 +0000\r\n"
                               "MIME-Version: 1.0\r\n"
                               "Content-Type: multipart/mixed; boundary=\"b1\"\r\n"
                               "\r\n"
                               "--b1\r\n"
                               "Content-Type: multipart/alternative; boundary=\"b2\"\r\n"
                               "\r\n"
                               "--b2\r\n"
                               "Content-Type: text/plain; charset=iso-8859-1\r\n"
                               "Content-Transfer-Encoding: quoted-printable\r\n"
                               "\r\n"
                               "K=E4se\r\n"
                               "--b2\r\n"
                               "Content-Type: text/html; charset=windows-1252\r\n"
                               "\r\n"
                               "<p>K\xE4se</p>\r\n"
                               "--b2--\r\n"
                               "--b1\r\n"
                               "Content-Type: application/octet-stream\r\n"
                               "Content-Disposition: attachment; filename=\"../../etc/a.bin\"\r\n"
                               "Content-Transfer-Encoding: base64\r\n"
                               "\r\n"
                               "AAECAw==\r\n"
                               "--b1\r\n"
                               "Content-Type: message/rfc822\r\n"
                               "\r\n"
                               "Subject: inner\r\n"
                               "\r\n"
                               "inner body\r\n"
                               "--b1--\r\n";

} // namespace

// Each expected value comes from one field or part of kMultipart, so a change to that text has to
// be matched here.
TEST(MimeMessage, DecodesHeadersBodiesAndCharsets)
{
    auto message = CMimeMessage::Parse(kMultipart);
    ASSERT_TRUE(message);
    // Whitespace between two adjacent encoded words is not part of the text, so the two words join
    // without a gap: FC and DF become C3 BC and C3 9F, and the base64 word gives F0 9F 98 80. The
    // literal is broken after \x9F because the letter e is a hex digit and would be read into the
    // escape.
    EXPECT_EQ(message->Subject(), "Gr\xC3\xBC\xC3\x9F"
                                  "e\xF0\x9F\x98\x80");
    EXPECT_NE(message->From().find("J\xC3\xBCrgen"), std::string::npos);
    EXPECT_NE(message->To().find("b@example.org"), std::string::npos);
    EXPECT_NE(message->Cc().find("c@example.org"), std::string::npos);
    EXPECT_EQ(message->Bcc(), "");
    time_t sent = 0, received = 0;
    ASSERT_TRUE(message->SentOn(sent));
    // 10:20:30 at +0100 is 09:20:30 UTC on 1 March 2022; ignoring the zone would give a value 3600
    // higher.
    EXPECT_EQ(sent, 1646126430);
    ASSERT_TRUE(message->ReceivedTime(received));
    // 08:00:00 UTC on 2 March, taken from the Received field. The Date field lies almost a day
    // earlier, so falling back to it would show up here.
    EXPECT_EQ(received, 1646208000);
    // E4 in ISO-8859-1 becomes C3 A4. No line break follows, since the CRLF before a boundary line
    // belongs to the boundary and not to the part.
    EXPECT_EQ(message->TextBody(), "K\xC3\xA4se");
    EXPECT_TRUE(message->HasHtmlBody());
    EXPECT_EQ(message->HtmlBodyCharset(), "windows-1252");
}

// Walks the two attachments of kMultipart by index, then removes them and looks at both the
// message in memory and its written form.
TEST(MimeMessage, ListsSavesAndRemovesAttachments)
{
    auto message = CMimeMessage::Parse(kMultipart);
    ASSERT_TRUE(message);
    const auto attachments = message->Attachments();
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_EQ(attachments[0].mFileName, "../../etc/a.bin"); // as the message says: callers make it safe
    EXPECT_FALSE(attachments[0].mNestedMessage);
    EXPECT_EQ(attachments[1].mFileName, Korvel::Mime::kAttachedMessageName);
    EXPECT_TRUE(attachments[1].mNestedMessage);
    std::string bytes;
    ASSERT_TRUE(message->AttachmentContent(0, bytes));
    // AAECAw== decodes to the bytes 0, 1, 2, 3. The length is given explicitly because the first
    // byte is a NUL, which would otherwise end the string at once.
    EXPECT_EQ(bytes, std::string("\0\1\2\3", 4));
    ASSERT_TRUE(message->AttachmentContent(1, bytes));
    // An embedded message is handed out with its own header, so its content can be parsed again as
    // a message.
    auto inner = CMimeMessage::Parse(bytes);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->Subject(), "inner");
    // With two attachments the valid indexes are 0 and 1, so 2 is the first one out of range.
    EXPECT_FALSE(message->AttachmentContent(2, bytes));

    message->RemoveAllAttachments();
    EXPECT_TRUE(message->Attachments().empty());
    // Parsing the written bytes shows that the parts are gone from the output too, and that the
    // multipart left behind is still well formed enough to give its text body.
    auto again = CMimeMessage::Parse(message->Write());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->Attachments().empty());
    EXPECT_EQ(again->TextBody(), "K\xC3\xA4se");
}

// The setting is consulted when the text is asked for, so one message answers differently before
// and after it is switched on.
TEST(MimeMessage, GeneratesTextFromHtmlOnlyWhenAsked)
{
    auto message = CMimeMessage::Parse("Subject: h\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                                       "<html><style>p{}</style><p>a &amp; b</p><script>x</script>c</html>");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->TextBody(), "");
    message->SetAutoGenerateTextBody(true);
    // The contents of style and script vanish with their tags, &amp; becomes &, and the end of the
    // paragraph gives the single line break before c.
    EXPECT_EQ(message->TextBody(), "a & b\nc");
}

// An unchanged message must come out byte for byte, with its CRLF line ends and field order kept;
// bytes without header and body give null instead of an empty message.
TEST(MimeMessage, WritesWhatItRead)
{
    const std::string plain = "Subject: plain\r\nFrom: a@b\r\n\r\nline one\r\nline two\r\n";
    auto message = CMimeMessage::Parse(plain);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Write(), plain);
    EXPECT_FALSE(CMimeMessage::Parse(""));
}

namespace
{

// Allocate leaves the values unset, so the whole buffer is filled here. The copy is skipped for
// empty input because memcpy must not be given a null pointer, even for zero bytes. The buffer is
// move-only, so returning it hands over its memory.
Korvel::Mime::CMessageBuffer BufferOf(const std::string& bytes)
{
    Korvel::Mime::CMessageBuffer buffer;
    EXPECT_TRUE(buffer.Allocate(bytes.size()));
    if (!bytes.empty())
        std::memcpy(buffer.Data(), bytes.data(), bytes.size());
    return buffer;
}

} // namespace

// A message parsed in the buffer it was made in (its parts refer to that buffer, which the message keeps)
// answers as one parsed from a copy, also once the caller's copy is gone and after its attachments went.
TEST(MimeMessage, ParsedInItsOwnBufferAnswersAsFromACopy)
{
    // Bare LF line ends run the same comparison on a message whose lines do not end as
    // kMultipart's do.
    const std::string lf = "Subject: lf only\nFrom: a@b\n\nline one\nline two\n";
    for (const std::string& bytes : {kMultipart, lf})
    {
        auto copied = CMimeMessage::Parse(bytes);
        std::unique_ptr<CMimeMessage> inPlace;
        {
            // The inner scope destroys the caller's buffer before anything is compared, so parts
            // that still depended on that object would fail below.
            Korvel::Mime::CMessageBuffer buffer = BufferOf(bytes);
            inPlace = CMimeMessage::Parse(std::move(buffer));
            // The move must leave the buffer null and of size zero: the message now owns the
            // memory, and the buffer's destructor must not free it as well.
            EXPECT_EQ(buffer.Data(), nullptr);
            EXPECT_EQ(buffer.Size(), 0u);
        }
        ASSERT_TRUE(copied && inPlace);
        EXPECT_EQ(inPlace->Write(), copied->Write());
        EXPECT_EQ(inPlace->Subject(), copied->Subject());
        EXPECT_EQ(inPlace->TextBody(), copied->TextBody());
        const auto attachments = copied->Attachments();
        ASSERT_EQ(inPlace->Attachments().size(), attachments.size());
        for (size_t i = 0; i < attachments.size(); ++i)
        {
            std::string fromCopy, fromBuffer;
            ASSERT_TRUE(copied->AttachmentContent(i, fromCopy));
            ASSERT_TRUE(inPlace->AttachmentContent(i, fromBuffer));
            EXPECT_EQ(fromBuffer, fromCopy);
        }
        // Removal changes the part tree while the remaining parts still refer to the kept buffer;
        // the output must match that of the copied message afterwards too.
        inPlace->RemoveAllAttachments();
        copied->RemoveAllAttachments();
        EXPECT_EQ(inPlace->Write(), copied->Write());
    }
    // A buffer that was never allocated has null data and size zero, and is answered with null
    // like the empty string.
    EXPECT_FALSE(CMimeMessage::Parse(Korvel::Mime::CMessageBuffer()));
}

// The parts a mail reader shows and what goes into the full text, for every kind of multipart: a mixed
// message shows each inline text part in order, an alternative one its richest alternative (its plain one
// as text), a related one its root; attachments and embedded messages are no shown part. The full text
// holds every inline text part, every alternative too.
namespace
{

// One message and what the three ways of reading it must give: shown for ShownBodies, text for
// TextBody, allText for AllText. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores.
struct ShownCase
{
    const char* name;
    std::string body;  // after the message's own headers
    std::string shown; // kinds and texts of the shown parts: "P:text" or "H:text", joined by "|"
    std::string text;  // the text body
    std::vector<std::string> allText; // words of the full text, in this order
};

// Builds one part: its type, any further fields, a blank line and the content. Each line in extra
// must bring its own CRLF, or the blank line that ends the header is lost. Part("text/plain",
// "alpha") gives "Content-Type: text/plain\r\n\r\nalpha\r\n", whose last CRLF belongs to the
// boundary that follows.
std::string Part(const char* type, const std::string& content, const char* extra = "")
{
    return std::string("Content-Type: ") + type + "\r\n" + extra + "\r\n" + content + "\r\n";
}

// Every body begins with its Content-Type field, because the test puts it straight after other
// header fields. In the related case the start parameter names the second part, so picking the
// first would fail; its text body is empty because the root is HTML and generating text is off.
const ShownCase kShownCases[] = {
    {"MixedOfFourInlineParts",
     "Content-Type: multipart/mixed; boundary=\"M\"\r\n\r\n--M\r\n" + Part("text/plain", "alpha") +
         "--M\r\n" + Part("text/html", "<html><body><p>beta</p></body></html>") + "--M\r\n" +
         Part("text/plain", "gamma") + "--M\r\n" + Part("text/html", "<p>delta</p>") + "--M--\r\n",
     "P:alpha|H:<html><body><p>beta</p></body></html>|P:gamma|H:<p>delta</p>",
     "alpha\r\n\r\ngamma",
     {"alpha", "beta", "gamma", "delta"}},
    {"AlternativeShowsItsRichestPart",
     "Content-Type: multipart/alternative; boundary=\"A\"\r\n\r\n--A\r\n" +
         Part("text/plain", "plain words") + "--A\r\n" + Part("text/html", "<p>rich words</p>") + "--A--\r\n",
     "H:<p>rich words</p>",
     "plain words",
     {"plain", "rich"}},
    {"RelatedShowsItsRoot",
     "Content-Type: multipart/related; boundary=\"R\"; start=\"<root@x>\"\r\n\r\n--R\r\n" +
         Part("text/plain", "not the root", "Content-ID: <other@x>\r\n") + "--R\r\n" +
         Part("text/html", "<p>root words</p>", "Content-ID: <root@x>\r\n") + "--R--\r\n",
     "H:<p>root words</p>",
     "",
     {"not the root", "root words"}},
    {"AttachmentsAndEmbeddedMessagesAreNotShown",
     "Content-Type: multipart/mixed; boundary=\"M\"\r\n\r\n--M\r\n" + Part("text/plain", "before") +
         "--M\r\n" +
         Part("text/plain", "attached words", "Content-Disposition: attachment; filename=\"a.txt\"\r\n") +
         "--M\r\n" + Part("message/rfc822", "Subject: inner\r\n\r\ninner words") + "--M\r\n" +
         Part("text/plain", "after") + "--M--\r\n",
     "P:before|P:after",
     "before\r\n\r\nafter",
     {"before", "after"}},
    {"MixedWithAnAlternativeAndAFooter",
     "Content-Type: multipart/mixed; boundary=\"M\"\r\n\r\n--M\r\n"
     "Content-Type: multipart/alternative; boundary=\"A\"\r\n\r\n--A\r\n" +
         Part("text/plain", "plain body") + "--A\r\n" + Part("text/html", "<b>html body</b>") + "--A--\r\n" +
         "--M\r\n" + Part("text/plain", "footer") + "--M--\r\n",
     "H:<b>html body</b>|P:footer",
     "plain body\r\n\r\nfooter",
     {"plain body", "html body", "footer"}},
};

class MimeShownParts : public ::testing::TestWithParam<ShownCase>
{
};

TEST_P(MimeShownParts, AreTheInlineTextPartsInOrder)
{
    const ShownCase& c = GetParam();
    // No blank line stands between these fields and c.body, so the Content-Type at its start still
    // belongs to the message's header.
    auto message = CMimeMessage::Parse("From: a@example.org\r\nSubject: s\r\nMIME-Version: 1.0\r\n" + c.body);
    ASSERT_TRUE(message);
    std::string shown;
    for (const CMimeMessage::Body& body : message->ShownBodies())
        shown += std::string(shown.empty() ? "" : "|") + (body.mHtml ? "H:" : "P:") + body.mText;
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(message->TextBody(), c.text);
    const std::string all = message->AllText();
    // Each search starts after the previous hit, so the words must appear in the listed order and
    // not merely somewhere. A missing word leaves the position alone, and the later ones are still
    // looked for.
    size_t at = 0;
    for (const std::string& word : c.allText)
    {
        const size_t found = all.find(word, at);
        EXPECT_NE(found, std::string::npos) << word << " in " << all;
        if (found != std::string::npos)
            at = found + word.size();
    }
    // Checked for every case, though only the one with attachments contains these words.
    EXPECT_EQ(all.find("attached words"), std::string::npos);
    EXPECT_EQ(all.find("inner words"), std::string::npos);
}

// The lambda puts the case's name in place of a number, as in
// Messages/MimeShownParts.AreTheInlineTextPartsInOrder/RelatedShowsItsRoot.
INSTANTIATE_TEST_SUITE_P(Messages, MimeShownParts, ::testing::ValuesIn(kShownCases),
                         [](const ::testing::TestParamInfo<ShownCase>& info) { return info.param.name; });

} // namespace

// A converter of another mail format writes a sender known by name alone: the field shows that name.
TEST(MimeMessage, AFieldWithoutAnAddressShowsItsText)
{
    // From holds no address at all, and To mixes an encoded word with plain text between stray
    // spaces. The outer spaces are dropped while the one between the two words stays, giving C3 84
    // 6E 6E, a space and Other.
    auto message = CMimeMessage::Parse("From: Ann Sender\r\nTo:  =?UTF-8?B?w4Rubg==?= Other \r\n"
                                       "Cc: c@example.org\r\nSubject: s\r\n\r\nbody\r\n");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->From(), "Ann Sender");
    EXPECT_EQ(message->To(), "\xC3\x84nn Other");
    EXPECT_EQ(message->Cc(), "c@example.org");
    EXPECT_EQ(message->Bcc(), "");
}
