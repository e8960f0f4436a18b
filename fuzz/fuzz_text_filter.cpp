// Feeds arbitrary bytes to one of the in-process text filters, as files from anyone reach them through
// imports, attachments and re-indexing. KV_FUZZ_FILTER chooses it: 0 plain text, 1 RTF, 2 HTML,
// 3 OpenDocument, 4 Office Open XML.
// Checked: a known result code; chunks that are never empty and never longer than the chunk limit; for
// plain text, the same characters whichever places the bytes are cut into pieces at.
#include <cstddef>
#include <cstdint>
#include <string>

#include "text_filter.h"

using namespace Korvel::TextFilter;

namespace
{

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

FilterResult Run(const char* bytes, size_t size, const ChunkSink& sink)
{
    switch (KV_FUZZ_FILTER)
    {
    case 0:
        return ExtractPlainText(bytes, size, sink);
    case 1:
        return ExtractRtf(bytes, size, sink);
    case 2:
        return ExtractHtml(bytes, size, sink);
    case 3:
        return ExtractOpenDocument(bytes, size, sink);
    default:
        return ExtractOfficeOpenXml(bytes, size, sink);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    std::wstring text;
    const FilterResult result = Run(bytes, size,
                                    [&](const std::wstring& chunk)
                                    {
                                        Check(!chunk.empty());
                                        Check(chunk.size() <= kChunkUnits);
                                        text += chunk;
                                    });
    Check(result == FILTER_OK || result == FILTER_INIT_FAILED || result == FILTER_EXCEPTION);
    if (KV_FUZZ_FILTER == 0)
    {
        // Fed in pieces cut at every seventh byte, the decoder gives the same text.
        PlainTextDecoder decoder;
        std::wstring pieces;
        for (size_t at = 0; at < size; at += 7)
            decoder.Feed(bytes + at, size - at < 7 ? size - at : 7, pieces);
        decoder.Finish(pieces);
        Check(pieces == text);
    }
    return 0;
}
