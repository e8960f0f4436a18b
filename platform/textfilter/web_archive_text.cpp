// Web archives: a page saved as one MIME message. The message layer decodes its parts (transfer
// encodings and charsets); the text is that of the page's HTML part, or of its text part.
#include <memory>

#include "mime_message.h"
#include "text_filter.h"
#include "utf.h"

namespace Korvel::TextFilter
{

FilterResult ExtractWebArchive(const char* bytes, size_t size, const ChunkSink& sink)
{
    std::unique_ptr<Mime::CMimeMessage> message;
    try
    {
        message = Mime::CMimeMessage::Parse(std::string(bytes, size));
    }
    catch (...)
    {
        return FILTER_EXCEPTION;
    }
    if (!message)
        return FILTER_INIT_FAILED;
    message->SetAutoGenerateTextBody(true);
    const std::wstring text = Utf8ToWide(message->TextBody());
    for (size_t at = 0; at < text.size(); at += kChunkUnits)
        sink(text.substr(at, kChunkUnits));
    return FILTER_OK;
}

} // namespace Korvel::TextFilter
