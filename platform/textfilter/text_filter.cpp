/*
 * Turns a file into text chunks for the sink. The path's extension alone picks the filter; the
 * contents are not consulted for the choice. Plain text streams from the open file through a
 * decoder, so chunks go out while reading is still under way. The other kinds are first read whole
 * into memory and then passed to the extractor for their format, whose result is returned as it
 * is. The file handle is owned by a smart pointer and closes on each way out.
 */
#include "text_filter.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string_view>

#include "utf.h"

namespace Korvel::TextFilter
{

namespace
{

struct KindOfExtension
{
    std::wstring_view extension;
    FilterKind kind;
};

// Extensions are listed in lower case and without the dot, because KindOfPath lowers only the
// path's side before comparing. An entry with a capital letter would never match.
constexpr KindOfExtension kKinds[] = {
    {L"txt", FilterKind::PlainText},      {L"text", FilterKind::PlainText},
    {L"log", FilterKind::PlainText},      {L"csv", FilterKind::PlainText},
    {L"tsv", FilterKind::PlainText},      {L"ini", FilterKind::PlainText},
    {L"inf", FilterKind::PlainText},      {L"md", FilterKind::PlainText},
    {L"nfo", FilterKind::PlainText},      {L"diz", FilterKind::PlainText},
    {L"c", FilterKind::PlainText},        {L"cc", FilterKind::PlainText},
    {L"cpp", FilterKind::PlainText},      {L"cxx", FilterKind::PlainText},
    {L"h", FilterKind::PlainText},        {L"hpp", FilterKind::PlainText},
    {L"cs", FilterKind::PlainText},       {L"py", FilterKind::PlainText},
    {L"pl", FilterKind::PlainText},       {L"php", FilterKind::PlainText},
    {L"pas", FilterKind::PlainText},      {L"bat", FilterKind::PlainText},
    {L"cmd", FilterKind::PlainText},      {L"sh", FilterKind::PlainText},
    {L"js", FilterKind::PlainText},       {L"css", FilterKind::PlainText},
    {L"json", FilterKind::PlainText},     {L"rtf", FilterKind::Rtf},
    {L"htm", FilterKind::Html},           {L"html", FilterKind::Html},
    {L"xhtml", FilterKind::Html},         {L"odt", FilterKind::OpenDocument},
    {L"ods", FilterKind::OpenDocument},   {L"odp", FilterKind::OpenDocument},
    {L"ott", FilterKind::OpenDocument},   {L"docx", FilterKind::OfficeOpenXml},
    {L"docm", FilterKind::OfficeOpenXml}, {L"xlsx", FilterKind::OfficeOpenXml},
    {L"xlsm", FilterKind::OfficeOpenXml}, {L"pptx", FilterKind::OfficeOpenXml},
    {L"pptm", FilterKind::OfficeOpenXml}, {L"mht", FilterKind::WebArchive},
    {L"mhtml", FilterKind::WebArchive},
};

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr OpenForReading(const std::wstring& path)
{
    return FilePtr(std::fopen(WideToUtf8(path).c_str(), "rb"));
}

// Plain text a block at a time: only the block and the chunk being filled are held.
FilterResult ExtractPlainFile(std::FILE* file, const ChunkSink& sink)
{
    PlainTextDecoder decoder;
    std::wstring text;
    std::string block(65536, '\0');
    size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), file)) > 0)
    {
        decoder.Feed(block.data(), got, text);
        // Full chunks leave at once, which keeps the buffer small. With ASCII input, two blocks
        // give 131072 characters: one chunk of 102400 goes out and 28672 wait for the next block.
        while (text.size() >= kChunkUnits)
        {
            sink(text.substr(0, kChunkUnits));
            text.erase(0, kChunkUnits);
        }
    }
    // fread returns 0 both at the end and on an error, so the two are told apart here. Chunks
    // already handed over stay with the sink, and the undelivered rest is dropped.
    if (std::ferror(file))
        return FILTER_EXCEPTION;
    // Finish must run before the last chunks are cut, as it may add characters from an incomplete
    // sequence. If nothing is left, the loop does not run and the sink gets no empty chunk.
    decoder.Finish(text);
    for (size_t at = 0; at < text.size(); at += kChunkUnits)
        sink(text.substr(at, kChunkUnits));
    return FILTER_OK;
}

bool ReadWhole(std::FILE* file, std::string& bytes)
{
    char block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0)
        bytes.append(block, got);
    return !std::ferror(file);
}

} // namespace

FilterKind KindOfPath(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'/');
    const size_t dot = path.find_last_of(L'.');
    // A dot before the last slash belongs to a folder: "/notes.txt/readme" has no extension. A
    // trailing dot gives an empty extension, which matches no entry.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return FilterKind::None;
    std::wstring extension = path.substr(dot + 1);
    for (wchar_t& c : extension)
    {
        // Only A to Z are lowered, so the result does not depend on the locale; "TXT" becomes
        // "txt".
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    for (const KindOfExtension& entry : kKinds)
    {
        if (entry.extension == extension)
            return entry.kind;
    }
    return FilterKind::None;
}

FilterResult ExtractFile(const std::wstring& path, const ChunkSink& sink)
{
    const FilterKind kind = KindOfPath(path);
    // Decided before the file is touched, so an unsupported extension gives FILTER_NONE even when
    // no such file exists.
    if (kind == FilterKind::None)
        return FILTER_NONE;
    FilePtr file = OpenForReading(path);
    if (!file)
        return FILTER_INIT_FAILED;
    if (kind == FilterKind::PlainText)
        return ExtractPlainFile(file.get(), sink);
    std::string bytes;
    // A read error counts as a failed start here, unlike in ExtractPlainFile, because no chunk has
    // gone out yet.
    if (!ReadWhole(file.get(), bytes))
        return FILTER_INIT_FAILED;
    switch (kind)
    {
    case FilterKind::Rtf:
        return ExtractRtf(bytes.data(), bytes.size(), sink);
    case FilterKind::Html:
        return ExtractHtml(bytes.data(), bytes.size(), sink);
    case FilterKind::OpenDocument:
        return ExtractOpenDocument(bytes.data(), bytes.size(), sink);
    case FilterKind::OfficeOpenXml:
        return ExtractOfficeOpenXml(bytes.data(), bytes.size(), sink);
    case FilterKind::WebArchive:
        return ExtractWebArchive(bytes.data(), bytes.size(), sink);
    // None and PlainText have already returned above.
    default:
        return FILTER_NONE;
    }
}

} // namespace Korvel::TextFilter
