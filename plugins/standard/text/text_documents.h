// The documents of the two text item types: plain text and rich text (RTF bytes).
//
// Text-item blob (the item's data blob): a zlib stream (default level) ended by a full flush and stored
// without a final block or check value; it inflates to, little-endian:
//
//     offset  size  field
//     0       2     version, always 1
//     2       4     N: byte length of the text
//     6       N     the text in UTF-8, no terminator
//
// Plain text stores its text; rich text stores each RTF byte as the character of the same code (0xE9 is
// stored as C3 A9), up to the first NUL byte. Readers inflate only the 6 + N bytes they need, so a
// finished stream (a gzip one too) reads the same. An empty blob is an item never saved.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include <wx/string.h>

#include "i_plugin_object.h"

class wxImage;

namespace Korvel
{

class IDbBackend;
class IDocumentInitStruct;
class ISettings;

// The blob of a text; text-item blobs are compressed, so the bytes differ from the folder blob's.
std::string EncodeTextBlob(const std::string& utf8);
// The UTF-8 text of a blob: 1069 (version 0) when it does not inflate to its fields; 1069 with the
// version read when that is not 1; a failure with its text, before anything is inflated, when the
// blob claims more text than an item holds (256 MB).
Result DecodeTextBlob(const unsigned char* data, size_t size, std::string& utf8, int& version);
// RTF bytes as the blob's UTF-8 and back, each ending at the first NUL byte. A character above U+00FF,
// which no blob of ours holds, reads as "?".
std::string RtfBytesToUtf8(const std::string& rtf);
std::string Utf8ToRtfBytes(const std::string& utf8);

// Rewrites the item ids of internal links in RTF: 1061 when there is no "HYPERLINK \"kvd://" at all,
// else 0 with every link whose id is in the map rewritten (any case, any blanks before the quote).
Result RemapRtfLinks(std::string& rtf, const std::map<uint32_t, uint32_t>& idsMap);

// True when the lower-cased pattern matches the whole lower-cased text: "*" any run (separators too),
// "?" one character.
bool MatchesWildcard(const std::wstring& pattern, const std::wstring& text);

// The module's own lower-case converter (the back end has one of the same mapping, which modules do not
// link): the lower-case form of a NUL-terminated wide text, one character for each, owned by the converter.
class LowerCaseConverter
{
public:
    // Null converts as an empty text.
    explicit LowerCaseConverter(const wchar_t* text);
    const wchar_t* c_str() const { return mLower.c_str(); }
    const std::wstring& str() const { return mLower; }

private:
    std::wstring mLower;
};

class CPlainTextDocument : public IDocument
{
public:
    explicit CPlainTextDocument(IDocumentInitStruct* init);

    void Delete() override { delete this; }
    // "Text" (a wxString*); any other name 1062.
    Result SetProperty(const wxString& name, void* value) override;
    // The back end's failure unchanged; 1069 for a blob of another version.
    Result Load() override;
    // The blob, the text as full text and, after an import, the title.
    Result Save(bool createRevision) override;
    // Reads the file as bytes (UTF-32, UTF-16 or UTF-8 by its mark; UTF-8 else Windows-1252), line ends
    // as line feeds; 1063 when it cannot be read.
    Result Import(const wxString& path) override;
    // Nothing for an empty text; else "%s.txt" in an existing folder, or the path itself, line feeds
    // written as they are; 1064 when it cannot be written.
    Result Export(const wxString& path) override;

    static uint8_t SupportsFilename(const wxString& path);
    static wxImage* GetDatatypeIcon();
    static wxString GetSupportedExtensions();
    static void SetSupportedExtensions(const wxString& patterns);
    // The rank by the name alone: 224 for ".txt", 128 for a name or path the supported patterns match.
    static uint8_t RankOfName(const wxString& path);

    IDbBackend* mDb;
    ISettings* mSettings;
    uint32_t mItemId;
    wxString mText;
    wxString mNewTitle;
};

class CRtfDocument : public IDocument
{
public:
    explicit CRtfDocument(IDocumentInitStruct* init);

    void Delete() override { delete this; }
    // "RTF" (a NUL-terminated byte string); any other name 1062.
    Result SetProperty(const wxString& name, void* value) override;
    Result Load() override;
    // Without a full text from the renderer, the text of the RTF is derived in memory.
    Result Save(bool createRevision) override;
    // Reads the file's bytes unchanged; 1063 when it cannot be read.
    Result Import(const wxString& path) override;
    // "%s.rtf" in an existing folder, or the path itself; 1064 for an empty RTF or a failed write.
    Result Export(const wxString& path) override;
    // Rewrites internal links; 1061 without any; 1024 when the rewrite fails (the RTF unchanged).
    Result RemapCrossLinks(const std::map<uint32_t, uint32_t>& idsMap) override;

    static uint8_t SupportsFilename(const wxString& path);
    static wxImage* GetDatatypeIcon();

    IDbBackend* mDb;
    ISettings* mSettings;
    uint32_t mItemId;
    std::string mRtf;
    wxString mFullText;
    wxString mNewTitle;
};

} // namespace Korvel
