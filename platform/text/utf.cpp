// UTF-8, UTF-16 and UTF-32 conversions written out by hand: the standard library's codecvt facets are
// deprecated and handle malformed input inconsistently between implementations.
#include "utf.h"

#include <cstdint>

namespace Korvel
{
namespace
{
// Put in place of whatever a codec here cannot carry or read. It takes three bytes in UTF-8 and
// one unit in UTF-16.
constexpr uint32_t kReplacement = 0xFFFD;

bool IsScalarValue(uint32_t c)
{
    return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

void AppendUtf8(std::string& out, uint32_t c)
{
    // A negative wchar_t arrives here as a huge unsigned value and is replaced as well.
    if (!IsScalarValue(c))
        c = kReplacement;
    if (c < 0x80)
        out += static_cast<char>(c);
    else if (c < 0x800)
    {
        // The lead byte carries the top bits and each following byte six more: U+00E9 gives C3
        // (0xC0 | 3) and A9 (0x80 | 0x29).
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else
    {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Bytes AppendUtf8 writes for the code point.
size_t Utf8Bytes(uint32_t c)
{
    // The replacement and the limits below must stay in step with AppendUtf8, or Utf8Size and
    // CutToUtf8Bytes would disagree with the bytes written. A lone surrogate counts 3, the size of
    // U+FFFD.
    if (!IsScalarValue(c))
        c = kReplacement;
    if (c < 0x80)
        return 1;
    if (c < 0x800)
        return 2;
    if (c < 0x10000)
        return 3;
    return 4;
}

// Sort key of one code point that reproduces the order of its UTF-16 encoding.
uint32_t Utf16OrderKey(uint32_t c)
{
    if (c >= 0x10000)
        return 0xD800 + (c - 0x10000); // high surrogates D800..DBFF come before E000
    // Lifted above the largest key of the branch before, 0x10D7FF. U+FF21 gets 0x10FF21 and
    // U+1F600 gets 0x1CE00, so the latter sorts first.
    if (c >= 0xE000)
        return c + 0x100000;
    return c;
}
} // namespace

std::string WideToUtf8(const wchar_t* text, size_t length)
{
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
        AppendUtf8(out, static_cast<uint32_t>(text[i]));
    return out;
}

std::wstring Utf8ToWide(const char* bytes, size_t length)
{
    std::wstring out;
    out.reserve(length);
    // Read as unsigned, since a plain char may be negative from 0x80 up and would pass the ASCII
    // test.
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    size_t i = 0;
    while (i < length)
    {
        const unsigned char b = p[i];
        if (b < 0x80)
        {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        }
        // The lead byte decides all three: how many continuation bytes follow, its own payload
        // bits, and the smallest code point that needs this length.
        size_t need;
        uint32_t c;
        uint32_t min;
        if ((b & 0xE0) == 0xC0)
        {
            need = 1;
            c = b & 0x1F;
            min = 0x80;
        }
        else if ((b & 0xF0) == 0xE0)
        {
            need = 2;
            c = b & 0x0F;
            min = 0x800;
        }
        else if ((b & 0xF8) == 0xF0)
        {
            need = 3;
            c = b & 0x07;
            min = 0x10000;
        }
        else
        {
            // A continuation byte without a lead, or a byte from F8 up, is replaced alone.
            out += static_cast<wchar_t>(kReplacement);
            ++i;
            continue;
        }
        size_t j = 1;
        // Stops at the end of the input or at the first byte that is no continuation. For E2 82 41
        // it stops with j at 2, so one U+FFFD is written and 41 is then read as "A".
        for (; j <= need && i + j < length && (p[i + j] & 0xC0) == 0x80; ++j)
            c = (c << 6) | (p[i + j] & 0x3F);
        if (j <= need)
        {
            // Truncated sequence: replace what was read and resume at the byte that broke it.
            out += static_cast<wchar_t>(kReplacement);
            i += j;
            continue;
        }
        // An overlong form such as C0 80 decodes to 0, below its minimum of 0x80, and gives one
        // U+FFFD for both bytes.
        out += static_cast<wchar_t>(c < min || !IsScalarValue(c) ? kReplacement : c);
        i += need + 1;
    }
    return out;
}

std::u16string WideToUtf16(const wchar_t* text, size_t length)
{
    std::u16string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        uint32_t c = static_cast<uint32_t>(text[i]);
        if (!IsScalarValue(c))
            c = kReplacement;
        if (c >= 0x10000)
        {
            // U+1F600 leaves F600: the upper ten bits, 3D, make D83D and the lower ten, 200, make
            // DE00.
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
        else
            out += static_cast<char16_t>(c);
    }
    return out;
}

std::wstring Utf16ToWide(const char16_t* units, size_t length)
{
    std::wstring out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
    {
        const uint32_t u = units[i];
        // The check on i + 1 comes before the next unit is read, so a high surrogate at the very
        // end counts as lone.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
        {
            out += static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        }
        else if (u >= 0xD800 && u <= 0xDFFF)
            out += static_cast<wchar_t>(kReplacement);
        else
            out += static_cast<wchar_t>(u);
    }
    return out;
}

size_t Utf8Size(const std::wstring& text)
{
    size_t bytes = 0;
    for (wchar_t c : text)
        bytes += Utf8Bytes(static_cast<uint32_t>(c));
    return bytes;
}

std::wstring CutToUtf8Bytes(const std::wstring& text, size_t limit)
{
    size_t bytes = 0;
    size_t keep = 0;
    // The size is tested before the character is taken: with a limit of 4, "a" followed by U+1F600
    // would need 5 bytes, so only "a" is kept.
    while (keep < text.size() && bytes + Utf8Bytes(static_cast<uint32_t>(text[keep])) <= limit)
        bytes += Utf8Bytes(static_cast<uint32_t>(text[keep++]));
    return text.substr(0, keep);
}

size_t Utf16Length(const std::wstring& text)
{
    // Values above U+10FFFF are not counted twice, because WideToUtf16 writes them as the single
    // unit U+FFFD.
    size_t n = text.size();
    for (wchar_t c : text)
        if (static_cast<uint32_t>(c) >= 0x10000 && static_cast<uint32_t>(c) <= 0x10FFFF)
            ++n;
    return n;
}

int Utf16Compare(const std::wstring& a, const std::wstring& b)
{
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i)
    {
        const uint32_t ka = Utf16OrderKey(static_cast<uint32_t>(a[i]));
        const uint32_t kb = Utf16OrderKey(static_cast<uint32_t>(b[i]));
        if (ka != kb)
            return ka < kb ? -1 : 1;
    }
    // With equal keys so far, the shorter text is a prefix of the other and sorts first.
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

bool AppendCountedUtf16Le(const std::wstring& text, std::string& bytes)
{
    const std::u16string units = WideToUtf16(text);
    // Tested before anything is appended, so a refusal leaves bytes as they were.
    if (units.size() > UINT32_MAX)
        return false;
    const uint32_t count = static_cast<uint32_t>(units.size());
    bytes.reserve(bytes.size() + 4 + 2 * units.size());
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<char>((count >> shift) & 0xFF));
    for (char16_t unit : units)
    {
        bytes.push_back(static_cast<char>(unit & 0xFF));
        bytes.push_back(static_cast<char>(unit >> 8));
    }
    return true;
}

std::wstring Utf16LeToWide(const char* bytes, size_t count)
{
    std::u16string units(count, u'\0');
    // Without the unsigned casts a low byte from 0x80 up could be sign-extended and overwrite the
    // high one. The bytes 3D D8 give D83D.
    for (size_t i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                         (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return Utf16ToWide(units);
}

} // namespace Korvel
