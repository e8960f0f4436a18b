// Feeds arbitrary bytes to the reader of e-mail blobs, which a database from elsewhere fills as it likes,
// and what it reads to the message layer.
// Checked: no crash and nothing read past the blob (the sanitizers); a blob that reads whole gives a
// message of whole chunks that compresses and reads back to the same bytes; the message layer answers
// every question on whatever the chunks hold, and what it writes out parses again; the reader of a blob
// read piece by piece (the load of a stored message) reads or refuses exactly as the whole-blob reader.
#include <cstddef>
#include <cstdint>
#include <string>

#include "email_blob.h"
#include "mime_message.h"

using namespace Korvel;

namespace
{

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void AskEverything(const std::string& bytes)
{
    std::unique_ptr<Mime::CMimeMessage> message = Mime::CMimeMessage::Parse(bytes);
    if (!message)
        return;
    time_t when = 0;
    message->Subject();
    message->From();
    message->To();
    message->Cc();
    message->Bcc();
    message->SentOn(when);
    message->ReceivedTime(when);
    message->SetAutoGenerateTextBody(true);
    message->TextBody();
    message->HtmlBodyCharset();
    const auto attachments = message->Attachments();
    for (size_t i = 0; i < attachments.size(); ++i)
    {
        std::string content;
        Check(message->AttachmentContent(i, content));
        Check(!attachments[i].mFileName.empty());
    }
    message->RemoveAllAttachments();
    Check(message->Attachments().empty());
    const std::string written = message->Write();
    if (!written.empty())
        Mime::CMimeMessage::Parse(written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint16_t version = 0;
    std::string subject;
    size_t offset = 0;
    if (DecodeEmailHeader(data, size, version, subject, offset) == EmailHeaderRead::Ok)
    {
        std::string message, why;
        const bool whole = DecompressStream(data, size, offset, message, nullptr, why);
        std::string pieced, piecedWhy;
        size_t length = 0;
        const bool inPieces = DecompressPieces(
            [&](size_t from, size_t count) -> const unsigned char*
            {
                Check(from <= size && count <= size - from);
                return data + from;
            },
            size, offset,
            [&](size_t bytes)
            {
                pieced.assign(bytes, '\0');
                return &pieced[0];
            },
            length, nullptr, piecedWhy);
        Check(inPieces == whole);
        if (whole)
            Check(length == message.size() && pieced.compare(0, length, message) == 0);
        else
            Check(piecedWhy == why);
        if (whole)
        {
            if (!message.empty())
            {
                std::string again, back;
                Check(CompressStream(message, again, nullptr, why));
                Check(DecompressStream(reinterpret_cast<const unsigned char*>(again.data()), again.size(), 0,
                                       back, nullptr, why));
                Check(back == message);
            }
            AskEverything(message);
        }
        else
            Check(message.empty() && !why.empty());
    }
    // The message layer on the raw bytes too: a message pasted or imported as it is.
    AskEverything(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
