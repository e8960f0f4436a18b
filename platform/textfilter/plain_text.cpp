/*
 * Turns the bytes of a plain text file into wide characters and hands them to a sink in bounded
 * chunks. ExtractPlainText drives one PlainTextDecoder: it feeds blocks, sends off full chunks as
 * they form, then finishes and sends the rest. The decoder picks its encoding once, from a leading
 * byte order mark or else UTF-8, and keeps between calls the bytes that do not yet form a whole
 * character. Finish must follow the last Feed, since only then is a short or cut-off ending dealt
 * with.
 */
#include <cstring>

#include "text_filter.h"

namespace Korvel::TextFilter
{

namespace
{

// The characters of 0x80-0x9F in Windows-1252; 0 where the byte is unassigned.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

// Surrogates and values past 0x10FFFF become U+FFFD, so a broken code unit costs one replacement
// character and decoding goes on. A code point above 0xFFFF needs a four-byte wchar_t to fit in
// the single unit added here.
void AppendCodePoint(uint32_t code, std::wstring& out)
{
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        code = 0xFFFD;
    out += static_cast<wchar_t>(code);
}

// The length of the valid UTF-8 sequence at bytes (1-4), 0 when it is not one, -1 when it may be one
// that the bytes cut off.
int Utf8Sequence(const unsigned char* bytes, size_t size, uint32_t& code)
{
    const unsigned char lead = bytes[0];
    int length;
    uint32_t minimum;
    if (lead < 0x80)
    {
        code = lead;
        return 1;
    }
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII, and leads
    // above 0xF4 because they would pass 0x10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        minimum = 0x80;
        code = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        minimum = 0x800;
        code = lead & 0x0F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        minimum = 0x10000;
        code = lead & 0x07;
    }
    else
        return 0;
    for (int i = 1; i < length; ++i)
    {
        // Tested before the byte is read, so -1 means that the continuation bytes present so far
        // all fit.
        if (static_cast<size_t>(i) >= size)
            return -1;
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;
        // Each byte adds six bits: E2 82 AC gives 2, then 0x82, then 0x20AC.
        code = (code << 6) | (bytes[i] & 0x3F);
    }
    // The minimum rejects overlong forms that the lead byte alone lets through, such as E0 80 80,
    // which would decode to 0.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

} // namespace

// 0x80 gives U+20AC, while an unassigned byte such as 0x81 keeps its own value, as do the bytes
// outside 0x80-0x9F, where the code page agrees with Latin-1.
wchar_t Windows1252ToWide(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F && kHighControls[byte - 0x80] != 0)
        return static_cast<wchar_t>(kHighControls[byte - 0x80]);
    return static_cast<wchar_t>(byte);
}

void PlainTextDecoder::Feed(const char* bytes, size_t size, std::wstring& out)
{
    mKept.append(bytes, size);
    DecodeKept(false, out);
}

void PlainTextDecoder::Finish(std::wstring& out)
{
    DecodeKept(true, out);
}

void PlainTextDecoder::DecodeKept(bool final, std::wstring& out)
{
    const auto* data = reinterpret_cast<const unsigned char*>(mKept.data());
    size_t size = mKept.size();
    size_t at = 0;
    if (mEncoding == Encoding::Unknown)
    {
        // Wait for four bytes to tell UTF-32 from UTF-16, unless there will be no more.
        if (size < 4 && !final)
            return;
        // The little-endian UTF-32 mark begins with FF FE, the whole of the UTF-16 one, so it has
        // to be tried first.
        if (size >= 4 && std::memcmp(data, "\xFF\xFE\0\0", 4) == 0)
            mEncoding = Encoding::Utf32Le, at = 4;
        else if (size >= 4 && std::memcmp(data, "\0\0\xFE\xFF", 4) == 0)
            mEncoding = Encoding::Utf32Be, at = 4;
        else if (size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0)
            mEncoding = Encoding::Utf8, at = 3;
        else if (size >= 2 && std::memcmp(data, "\xFF\xFE", 2) == 0)
            mEncoding = Encoding::Utf16Le, at = 2;
        else if (size >= 2 && std::memcmp(data, "\xFE\xFF", 2) == 0)
            mEncoding = Encoding::Utf16Be, at = 2;
        else
            mEncoding = Encoding::Utf8;
    }
    switch (mEncoding)
    {
    case Encoding::Utf32Le:
    case Encoding::Utf32Be:
        for (; at + 4 <= size; at += 4)
        {
            const unsigned char* p = data + at;
            // The top byte is widened to unsigned before its shift, since 0x80 or more shifted by
            // 24 does not fit a signed int.
            const uint32_t code = mEncoding == Encoding::Utf32Le
                                      ? p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24)
                                      : p[3] | (p[2] << 8) | (p[1] << 16) | (uint32_t(p[0]) << 24);
            AppendCodePoint(code, out);
        }
        break;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
        for (; at + 2 <= size; at += 2)
        {
            const unsigned char* p = data + at;
            const char16_t unit =
                mEncoding == Encoding::Utf16Le ? char16_t(p[0] | (p[1] << 8)) : char16_t(p[1] | (p[0] << 8));
            // A high surrogate waits in a member, so a pair may straddle two Feed calls. D83D then
            // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            if (mHighSurrogate != 0)
            {
                const char16_t high = mHighSurrogate;
                mHighSurrogate = 0;
                if (unit >= 0xDC00 && unit <= 0xDFFF)
                {
                    AppendCodePoint(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), out);
                    continue;
                }
                // The waiting half found no partner. The present unit is still handled below and
                // may itself open a new pair.
                out += L'\xFFFD';
            }
            if (unit >= 0xD800 && unit <= 0xDBFF)
                mHighSurrogate = unit;
            else
                AppendCodePoint(unit, out);
        }
        if (final && mHighSurrogate != 0)
        {
            out += L'\xFFFD';
            mHighSurrogate = 0;
        }
        break;
    default:
        while (at < size)
        {
            uint32_t code = 0;
            const int length = Utf8Sequence(data + at, size - at, code);
            // Leaves at most three bytes in mKept for the next call to complete.
            if (length < 0 && !final)
                break;
            // Only one byte is read as Windows-1252 before UTF-8 is tried again, so a stray byte
            // does not change how the rest is read: E9 before a space gives U+00E9.
            if (length <= 0)
            {
                out += Windows1252ToWide(data[at]);
                ++at;
                continue;
            }
            out += static_cast<wchar_t>(code);
            at += static_cast<size_t>(length);
        }
        break;
    }
    if (final && at < size)
        at = size; // a cut-off code unit of UTF-16 or UTF-32 is dropped
    mKept.erase(0, at);
}

FilterResult ExtractPlainText(const char* bytes, size_t size, const ChunkSink& sink)
{
    PlainTextDecoder decoder;
    std::wstring text;
    // Decoded a block at a time, so that no chunk grows past its limit by much before it is handed on.
    constexpr size_t kBlock = 65536;
    for (size_t at = 0; at < size; at += kBlock)
    {
        decoder.Feed(bytes + at, std::min(kBlock, size - at), text);
        while (text.size() >= kChunkUnits)
        {
            sink(text.substr(0, kChunkUnits));
            text.erase(0, kChunkUnits);
        }
    }
    // Input shorter than four bytes is decoded only here. Empty input ends with no chunk at all.
    decoder.Finish(text);
    for (size_t at = 0; at < text.size(); at += kChunkUnits)
        sink(text.substr(at, kChunkUnits));
    return FILTER_OK;
}

} // namespace Korvel::TextFilter
