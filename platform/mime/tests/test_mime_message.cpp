// The message layer on real messages: header decoding, bodies in their charsets, attachments found,
// saved and removed, embedded messages, and bytes that hold no message.
#include <cstring>

#include <gtest/gtest.h>

#include "mime_message.h"

using Korvel::Mime::CMimeMessage;

namespace
{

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

TEST(MimeMessage, DecodesHeadersBodiesAndCharsets)
{
    auto message = CMimeMessage::Parse(kMultipart);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->Subject(), "Gr\xC3\xBC\xC3\x9F"
                                  "e\xF0\x9F\x98\x80");
    EXPECT_NE(message->From().find("J\xC3\xBCrgen"), std::string::npos);
    EXPECT_NE(message->To().find("b@example.org"), std::string::npos);
    EXPECT_NE(message->Cc().find("c@example.org"), std::string::npos);
    EXPECT_EQ(message->Bcc(), "");
    time_t sent = 0, received = 0;
    ASSERT_TRUE(message->SentOn(sent));
    EXPECT_EQ(sent, 1646126430);
    ASSERT_TRUE(message->ReceivedTime(received));
    EXPECT_EQ(received, 1646208000);
    EXPECT_EQ(message->TextBody(), "K\xC3\xA4se");
    EXPECT_TRUE(message->HasHtmlBody());
    EXPECT_EQ(message->HtmlBodyCharset(), "windows-1252");
}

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
    EXPECT_EQ(bytes, std::string("\0\1\2\3", 4));
    ASSERT_TRUE(message->AttachmentContent(1, bytes));
    auto inner = CMimeMessage::Parse(bytes);
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->Subject(), "inner");
    EXPECT_FALSE(message->AttachmentContent(2, bytes));

    message->RemoveAllAttachments();
    EXPECT_TRUE(message->Attachments().empty());
    auto again = CMimeMessage::Parse(message->Write());
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->Attachments().empty());
    EXPECT_EQ(again->TextBody(), "K\xC3\xA4se");
}

TEST(MimeMessage, GeneratesTextFromHtmlOnlyWhenAsked)
{
    auto message = CMimeMessage::Parse("Subject: h\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
                                       "<html><style>p{}</style><p>a &amp; b</p><script>x</script>c</html>");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->TextBody(), "");
    message->SetAutoGenerateTextBody(true);
    EXPECT_EQ(message->TextBody(), "a & b\nc");
}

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
    const std::string lf = "Subject: lf only\nFrom: a@b\n\nline one\nline two\n";
    for (const std::string& bytes : {kMultipart, lf})
    {
        auto copied = CMimeMessage::Parse(bytes);
        std::unique_ptr<CMimeMessage> inPlace;
        {
            Korvel::Mime::CMessageBuffer buffer = BufferOf(bytes);
            inPlace = CMimeMessage::Parse(std::move(buffer));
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
        inPlace->RemoveAllAttachments();
        copied->RemoveAllAttachments();
        EXPECT_EQ(inPlace->Write(), copied->Write());
    }
    EXPECT_FALSE(CMimeMessage::Parse(Korvel::Mime::CMessageBuffer()));
}
