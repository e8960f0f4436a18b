// The stored form of a web-page item: a fixed header, then a flat ZIP archive of the page folder.
// Plain C++ (no toolkit): the document, the tests and the fuzz targets call these directly.
//
// Integers little-endian; a string is a u32 byte count and that many bytes of UTF-8, no terminator.
//
//     offset     size            field
//     0          2               u16 version: 1; 2 for a page imported from a web archive (".mht")
//     2          4               i32 header size: 410 (written; readers ignore it)
//     6          4 + t           title, at most 159 UTF-16 code units
//     10+t       4 + u           original address, at most 239 UTF-16 code units
//     14+t+u     410-(14+t+u)    padding, every byte 0xAD, at least one
//     410        to the end      ZIP archive of the page folder
//
// Example: version 1, title "Hi", address "x": 01 00 | 9A 01 00 00 | 02 00 00 00 "Hi" | 01 00 00 00 "x"
// | 393 bytes of AD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Korvel
{

constexpr uint32_t SIZE_HTML_HEADER = 410;
constexpr uint16_t kHtmlBlobVersion = 1;
constexpr uint16_t kHtmlBlobVersionMht = 2;
constexpr uint16_t kHtmlBlobNewestVersion = 2;
constexpr size_t kHtmlTitleUnits = 159;
constexpr size_t kHtmlAddressUnits = 239;
constexpr unsigned char kHtmlHeaderPadding = 0xAD;

struct HtmlHeader
{
    uint16_t mVersion = kHtmlBlobVersion;
    std::wstring mTitle;
    std::wstring mOriginalUrl;
};

// Cuts text to at most units UTF-16 code units, never inside a surrogate pair.
std::wstring CutToUtf16Units(const std::wstring& text, size_t units);

// The 410 header bytes. Title and address are first cut to 159 and 239 code units; when the two
// still take too many bytes of UTF-8 (letters beyond ASCII take several), the title and then the
// address are shortened by whole characters until the header fits, so this always succeeds.
// cut, when given, tells whether anything was shortened beyond the unit limits.
std::string EncodeHtmlHeader(const HtmlHeader& header, bool* cut = nullptr);

enum class HtmlHeaderRead
{
    Ok,
    OtherVersion, // above kHtmlBlobNewestVersion; the header's version holds it
    Damaged,      // fewer than 410 bytes, or a string running past them
};
// Reads a header from the first 410 bytes at data (size is how many there are); never past them.
HtmlHeaderRead DecodeHtmlHeader(const unsigned char* data, size_t size, HtmlHeader& header);

} // namespace Korvel
