/*
 * Turns the raw bytes of a version file into text, then into the fields of a VersionInfo.
 * DecodeVersionFile picks a decoder by the leading mark and skips that mark; ParseVersionFile
 * works on wide text, so decoding comes first. Neither keeps state between calls.
 */
#include "version_info.h"

#include "utf.h"

namespace
{

// The length is passed in because the UTF-32 marks contain zero bytes, where a plain C string
// would end.
bool StartsWith(const std::string& bytes, const char* mark, size_t length)
{
    return bytes.size() >= length && bytes.compare(0, length, mark, length) == 0;
}

std::wstring DecodeUtf16(const std::string& bytes, size_t start, bool bigEndian)
{
    std::u16string units;
    // Little-endian 41 00 gives 0x0041; an odd byte left at the end is dropped.
    for (size_t i = start; i + 1 < bytes.size(); i += 2)
    {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    return Korvel::Utf16ToWide(units);
}

std::wstring DecodeUtf32(const std::string& bytes, size_t start, bool bigEndian)
{
    std::wstring text;
    for (size_t i = start; i + 3 < bytes.size(); i += 4)
    {
        uint32_t c = 0;
        for (int k = 0; k < 4; ++k)
            c |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + k]))
                 << (bigEndian ? 24 - 8 * k : 8 * k);
        // Surrogates and values above 0x10FFFF are not characters, so each becomes U+FFFD.
        text += c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF) ? static_cast<wchar_t>(c) : L'\uFFFD';
    }
    return text;
}

} // namespace

std::wstring DecodeVersionFile(const std::string& bytes)
{
    // The UTF-32 marks first: the little-endian one begins like the UTF-16 one.
    if (StartsWith(bytes, "\xFF\xFE\0\0", 4))
        return DecodeUtf32(bytes, 4, false);
    if (StartsWith(bytes, "\0\0\xFE\xFF", 4))
        return DecodeUtf32(bytes, 4, true);
    if (StartsWith(bytes, "\xEF\xBB\xBF", 3))
        return Korvel::Utf8ToWide(bytes.substr(3));
    if (StartsWith(bytes, "\xFF\xFE", 2))
        return DecodeUtf16(bytes, 2, false);
    if (StartsWith(bytes, "\xFE\xFF", 2))
        return DecodeUtf16(bytes, 2, true);
    return Korvel::Utf8ToWide(bytes);
}

// Does not clear info first: fields without a line keep their old value, and descriptions append
// to what is there.
bool ParseVersionFile(const std::wstring& text, VersionInfo& info)
{
    size_t start = 0;
    while (start < text.size())
    {
        // Lines end with "\n", "\r\n" or "\r".
        size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos)
            end = text.size();
        const std::wstring line = text.substr(start, end - start);
        // In "a\r\nb" end is 1 and start becomes 3, so the pair counts as one break. After an
        // unterminated last line start passes the size, which ends the loop.
        start =
            end + (end < text.size() && text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n'
                       ? 2
                       : 1);

        const size_t equals = line.find(L'=');
        const std::wstring key = line.substr(0, equals);
        // Without the npos case, equals + 1 would wrap to 0 and make the whole line the value.
        const std::wstring value = equals == std::wstring::npos ? std::wstring() : line.substr(equals + 1);
        if (key == L"version")
            info.mVersion = value;
        else if (key == L"download_url")
            info.mDownloadUrl = value;
        else if (key == L"download_url_direct")
            info.mDownloadUrlDirect = value;
        else if (key == L"description")
            info.mDescription += value + L"\n";
    }
    return !info.mVersion.empty() && !info.mDownloadUrl.empty();
}
