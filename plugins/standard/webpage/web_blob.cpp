/*
 * Converts the fixed-size header of a stored web page to bytes and back. Encoding shortens the
 * title and address in two stages, first by UTF-16 units and then by UTF-8 bytes, and fills the
 * rest with padding. Decoding checks the size, then the version, then each string's length against
 * the header's end, and stops at the first that does not hold.
 */
#include "web_blob.h"

#include "little_endian.h"
#include "utf.h"

namespace Korvel
{

namespace
{

// Version, header size, the two counts and the one padding byte that must remain.
constexpr size_t kFixedHeaderBytes = 2 + 4 + 4 + 4 + 1;

void PutString(std::string& out, const std::string& utf8)
{
    PutLittleEndian(out, static_cast<uint32_t>(utf8.size()), 4);
    out += utf8;
}

// Expects pos to be at most size, so the subtraction cannot wrap. The length is compared with what
// remains instead of being added to pos, which a huge stored length could overflow.
bool GetString(const unsigned char* data, size_t size, size_t& pos, std::wstring& text)
{
    if (size - pos < 4)
        return false;
    const uint32_t length = GetLittleEndian(data + pos, 4);
    pos += 4;
    if (length > size - pos)
        return false;
    text = Utf8ToWide(reinterpret_cast<const char*>(data + pos), length);
    pos += length;
    return true;
}

} // namespace

std::wstring CutToUtf16Units(const std::wstring& text, size_t units)
{
    size_t used = 0;
    size_t i = 0;
    for (; i < text.size(); ++i)
    {
        // A character above 0xFFFF takes two units. With a limit of 2, a letter followed by such a
        // character keeps only the letter, since 1 + 2 exceeds 2.
        const size_t width = static_cast<uint32_t>(text[i]) > 0xFFFF ? 2 : 1;
        if (used + width > units)
            break;
        used += width;
    }
    return text.substr(0, i);
}

std::string EncodeHtmlHeader(const HtmlHeader& header, bool* cut)
{
    std::wstring title = CutToUtf16Units(header.mTitle, kHtmlTitleUnits);
    std::wstring address = CutToUtf16Units(header.mOriginalUrl, kHtmlAddressUnits);
    // 410 - 15 leaves 395 bytes for both strings. A title of 477 bytes with an address of 100 is
    // cut to at most 295 bytes.
    const size_t room = SIZE_HTML_HEADER - kFixedHeaderBytes;
    std::string titleBytes = WideToUtf8(title);
    std::string addressBytes = WideToUtf8(address);
    const bool tooLong = titleBytes.size() + addressBytes.size() > room;
    if (tooLong)
    {
        // The address finds the page again, so the title gives way first.
        if (addressBytes.size() < room)
            titleBytes = WideToUtf8(CutToUtf8Bytes(title, room - addressBytes.size()));
        else
        {
            titleBytes.clear();
            addressBytes = WideToUtf8(CutToUtf8Bytes(address, room));
        }
    }
    if (cut)
        *cut = tooLong;
    std::string out;
    out.reserve(SIZE_HTML_HEADER);
    PutLittleEndian(out, header.mVersion, 2);
    PutLittleEndian(out, SIZE_HTML_HEADER, 4);
    PutString(out, titleBytes);
    PutString(out, addressBytes);
    // The strings end at byte 14 + 395 = 409 at the latest, so resize only ever adds bytes, at
    // least one of them.
    out.resize(SIZE_HTML_HEADER, static_cast<char>(kHtmlHeaderPadding));
    return out;
}

HtmlHeaderRead DecodeHtmlHeader(const unsigned char* data, size_t size, HtmlHeader& header)
{
    if (!data || size < SIZE_HTML_HEADER)
        return HtmlHeaderRead::Damaged;
    // Narrowed to the header, so a damaged string length cannot reach into the archive behind it.
    size = SIZE_HTML_HEADER;
    // Decoded into a local first: a damaged header leaves the caller's untouched, and a newer
    // version changes only its mVersion.
    HtmlHeader read;
    read.mVersion = static_cast<uint16_t>(GetLittleEndian(data, 2));
    if (read.mVersion > kHtmlBlobNewestVersion)
    {
        header.mVersion = read.mVersion;
        return HtmlHeaderRead::OtherVersion;
    }
    size_t pos = 6; // the stored header size is not used: the archive always starts at 410
    if (!GetString(data, size, pos, read.mTitle) || !GetString(data, size, pos, read.mOriginalUrl))
        return HtmlHeaderRead::Damaged;
    header = read;
    return HtmlHeaderRead::Ok;
}

} // namespace Korvel
