// The text of files by their kind, for the full-text index: a filter is chosen by the file's lower-cased
// extension and hands the text over in chunks of at most kChunkUnits characters. Plain text, RTF, HTML,
// web archives (MIME), OpenDocument and Office Open XML are read here; other kinds (PDF, the binary office
// formats) have no filter in this library and are the business of the outside helper.
//
// Every filter reads bytes that anybody may have written: it never recurses by the input's nesting, never
// expands entities or fetches anything from the network, and bounds what it inflates from a container.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace Korvel::TextFilter
{

// The largest chunk handed to a sink, in characters.
constexpr size_t kChunkUnits = 102400;
// The most a container entry may inflate to; what lies beyond is not read.
constexpr size_t kMaxEntryBytes = 256u << 20;

enum FilterResult
{
    FILTER_OK = 0,
    FILTER_NONE = 1,        // no filter for this kind of file
    FILTER_INIT_FAILED = 2, // the file cannot be read, or is not of its kind
    FILTER_EXCEPTION = 3,   // the filter failed on the way
};

// Receives each text chunk in order; a chunk is never empty.
using ChunkSink = std::function<void(const std::wstring& chunk)>;

enum class FilterKind
{
    None,
    PlainText,
    Rtf,
    Html,
    OpenDocument,
    OfficeOpenXml,
    WebArchive, // a page saved as one MIME message (".mht")
};

// The filter for a path by its extension (compared lower-cased).
FilterKind KindOfPath(const std::wstring& path);

// The text of the file at path, through the filter of its kind. Plain text is read in blocks, so a large
// file is never held whole; the other kinds read the file into memory first.
FilterResult ExtractFile(const std::wstring& path, const ChunkSink& sink);

// The filters over bytes in memory (the fuzz targets and the rich-text documents call these).
FilterResult ExtractPlainText(const char* bytes, size_t size, const ChunkSink& sink);
FilterResult ExtractRtf(const char* bytes, size_t size, const ChunkSink& sink);
FilterResult ExtractHtml(const char* bytes, size_t size, const ChunkSink& sink);
FilterResult ExtractOpenDocument(const char* bytes, size_t size, const ChunkSink& sink);
FilterResult ExtractOfficeOpenXml(const char* bytes, size_t size, const ChunkSink& sink);
FilterResult ExtractWebArchive(const char* bytes, size_t size, const ChunkSink& sink);

// Decodes plain-text bytes piece by piece: a byte-order mark at the start selects UTF-32, UTF-16 (either
// order) or UTF-8; without one the bytes are UTF-8, and every byte that is not part of a valid UTF-8
// sequence is taken as a Windows-1252 character. Line ends are passed through as they stand.
class PlainTextDecoder
{
public:
    // Appends the characters of the next bytes to out; an incomplete sequence at the end is kept for
    // the next call.
    void Feed(const char* bytes, size_t size, std::wstring& out);
    // The characters of what is still kept (a cut-off sequence decodes as single bytes).
    void Finish(std::wstring& out);

private:
    enum class Encoding
    {
        Unknown,
        Utf8,
        Utf16Le,
        Utf16Be,
        Utf32Le,
        Utf32Be,
    };
    void DecodeKept(bool final, std::wstring& out);

    Encoding mEncoding = Encoding::Unknown;
    std::string mKept;
    char16_t mHighSurrogate = 0;
};

// The character of a Windows-1252 byte (the five unassigned bytes stay as their own code).
wchar_t Windows1252ToWide(unsigned char byte);

} // namespace Korvel::TextFilter
