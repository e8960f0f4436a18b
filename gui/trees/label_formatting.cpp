// Reading and writing the stored title-formatting text.
#include "label_formatting.h"

#include <cstdio>
#include <vector>

#include "logger.h"

namespace Korvel
{

namespace
{

int HexDigit(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// The words of a stored text: runs between ";" and line breaks; empty fields are no words.
std::vector<std::wstring> Words(const std::wstring& text)
{
    std::vector<std::wstring> words;
    std::wstring word;
    for (wchar_t c : text)
    {
        if (c == L';' || c == L'\n' || c == L'\r')
        {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        }
        else
            word += c;
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// The leading decimal digits of a word, modulo 2^32; 0 without any.
uint32_t LeadingNumber(const std::wstring& word)
{
    uint32_t n = 0;
    for (wchar_t c : word)
    {
        if (c < L'0' || c > L'9')
            break;
        n = n * 10u + static_cast<uint32_t>(c - L'0');
    }
    return n;
}

void AppendColour(std::wstring& out, const CLabelColour& c)
{
    wchar_t buf[8];
    std::swprintf(buf, 8, L"%02X%02X%02X", c.mRed, c.mGreen, c.mBlue);
    out += buf;
}

} // namespace

CLabelColour CLabelColour::FromHtml(const std::wstring& text)
{
    if (text.size() != 7 || text[0] != L'#')
        return {};
    int v[6];
    for (int i = 0; i < 6; ++i)
    {
        v[i] = HexDigit(text[i + 1]);
        if (v[i] < 0)
            return {};
    }
    return Rgb(static_cast<uint8_t>(v[0] * 16 + v[1]), static_cast<uint8_t>(v[2] * 16 + v[3]),
               static_cast<uint8_t>(v[4] * 16 + v[5]));
}

void CLabelFormatting::SetBold(bool bold)
{
    if (bold)
        mMask |= MASK_BOLD;
}

void CLabelFormatting::SetForeColor(const CLabelColour& colour)
{
    mMask |= MASK_FORECOLOR;
    mForeColor = colour;
}

void CLabelFormatting::SetBackColor(const CLabelColour& colour)
{
    mMask |= MASK_BACKCOLOR;
    mBackColor = colour;
}

bool CLabelFormatting::ToString(std::wstring& out) const
{
    KV_ENTRY("Korvel::CLabelFormatting::ToString");
    if (mMask == 0)
    {
        KV_LOG(0) << "zero mask; return";
        return true;
    }
    std::wstring text = L"1;" + std::to_wstring(mMask) + L";";
    // A colour whose bit is set but whose value never was is written as black, so that the field
    // count stays right for the background that may follow.
    if (mMask & MASK_FORECOLOR)
        AppendColour(text, mForeColor);
    if (mMask & MASK_BACKCOLOR)
    {
        text += L";";
        AppendColour(text, mBackColor);
    }
    KV_LOG(0) << "serialized: " << text;
    out += text;
    return true;
}

bool CLabelFormatting::FromString(const std::wstring& text)
{
    KV_DETAIL_ENTRY("Korvel::CLabelFormatting::FromString");
    if (text.empty())
        return true;
    const std::vector<std::wstring> words = Words(text);
    size_t next = 0;
    auto take = [&]() { return next < words.size() ? words[next++] : std::wstring(); };
    if (LeadingNumber(take()) != 1)
    {
        KV_LOG(3) << "version mismatch; return";
        return false;
    }
    mMask = LeadingNumber(take());
    mForeColor = {};
    mBackColor = {};
    if (mMask & MASK_FORECOLOR)
        mForeColor = CLabelColour::FromHtml(L"#" + take());
    if (mMask & MASK_BACKCOLOR)
        mBackColor = CLabelColour::FromHtml(L"#" + take());
    return true;
}

} // namespace Korvel
