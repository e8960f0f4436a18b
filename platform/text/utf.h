// Codecs between the program's wide text (32-bit wchar_t here) and the byte forms that files, the
// database engine and other programs use: UTF-8 and UTF-16. Limits and orders that stored formats
// define in UTF-16 code units are computed here, so that text outside the BMP counts as it does there.
#pragma once

#include <cstddef>
#include <string>

namespace Korvel
{

// UTF-8 of a wide text. Code points that UTF-8 cannot carry (surrogates, above U+10FFFF) become U+FFFD.
std::string WideToUtf8(const wchar_t* text, size_t length);
inline std::string WideToUtf8(const std::wstring& text) { return WideToUtf8(text.data(), text.size()); }

// Wide text of UTF-8 bytes. Every malformed, overlong or truncated sequence becomes one U+FFFD.
std::wstring Utf8ToWide(const char* bytes, size_t length);
inline std::wstring Utf8ToWide(const std::string& bytes) { return Utf8ToWide(bytes.data(), bytes.size()); }

// UTF-16 code units of a wide text; characters outside the BMP become surrogate pairs, and code points
// that UTF-16 cannot carry become U+FFFD.
std::u16string WideToUtf16(const wchar_t* text, size_t length);
inline std::u16string WideToUtf16(const std::wstring& text) { return WideToUtf16(text.data(), text.size()); }

// Wide text of UTF-16 code units; a surrogate without its partner becomes U+FFFD.
std::wstring Utf16ToWide(const char16_t* units, size_t length);
inline std::wstring Utf16ToWide(const std::u16string& units) { return Utf16ToWide(units.data(), units.size()); }

// Number of UTF-16 code units the text takes (a character outside the BMP counts 2).
size_t Utf16Length(const std::wstring& text);

// Bytes the text takes in UTF-8, as WideToUtf8 writes it.
size_t Utf8Size(const std::wstring& text);

// The longest start of the text that takes at most limit bytes of UTF-8; never cuts a character.
std::wstring CutToUtf8Bytes(const std::wstring& text, size_t limit);

// Orders texts as their UTF-16 code units compare: characters U+E000 to U+FFFF sort after those
// outside the BMP, unlike a comparison of code points. Returns <0, 0 or >0.
int Utf16Compare(const std::wstring& a, const std::wstring& b);

struct Utf16Less
{
    bool operator()(const std::wstring& a, const std::wstring& b) const { return Utf16Compare(a, b) < 0; }
};

// The counted UTF-16 form in which the binary archives (clipboard record, search conditions) store a
// text: a 32-bit count of UTF-16 code units, then the units of two bytes each, low byte first.
//
// Appends the form of the text to bytes. False, with nothing appended, when the count does not fit in
// 32 bits.
bool AppendCountedUtf16Le(const std::wstring& text, std::string& bytes);
// The text of count code units stored low byte first at bytes (2 * count bytes, after the count).
std::wstring Utf16LeToWide(const char* bytes, size_t count);

} // namespace Korvel
