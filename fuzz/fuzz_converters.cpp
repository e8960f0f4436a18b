// Feeds arbitrary text to the converters between wide text and UTF-8 and to the codecs beneath them,
// as titles, tags and file contents from anyone reach them. The first byte chooses how the rest is read:
//   0: UTF-8 bytes, as the engine hands them back (malformed sequences included);
//   1: 32-bit wide characters in native order, any value (what a caller may hold);
//   2: UTF-16LE units, as binary archives and the Windows program's files carry them.
// Checked: the stated lengths; wide -> UTF-8 -> wide gives the text back with every code point that UTF-8
// cannot carry as one U+FFFD; UTF-16 counting and order agree with the UTF-16 form; case conversion
// keeps the length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>

#include "converters.h"
#include "locale_init.h"
#include "utf.h"

using namespace Korvel;

namespace
{

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool IsScalarValue(wchar_t c)
{
    const uint32_t u = static_cast<uint32_t>(c);
    return u <= 0x10FFFF && (u < 0xD800 || u > 0xDFFF);
}

// What wide -> UTF-8 -> wide must give: the text with every non-scalar value as U+FFFD.
std::wstring Carried(const std::wstring& text)
{
    std::wstring carried = text;
    for (wchar_t& c : carried)
    {
        if (!IsScalarValue(c))
            c = 0xFFFD;
    }
    return carried;
}

int Sign(int v)
{
    return (v > 0) - (v < 0);
}

// Checks on a wide text without zeros, of any values.
void CheckWide(const std::wstring& text)
{
    const std::wstring carried = Carried(text);

    WcharToUtf8Converter toUtf8(text.c_str());
    Check(toUtf8.Length() == static_cast<int32_t>(std::strlen(toUtf8.GetResult()) + 1));
    Check(toUtf8.GetResult() == WideToUtf8(text));
    Utf8ToWcharConverter back(toUtf8.GetResult());
    Check(back.Length() == static_cast<int32_t>(std::wcslen(back.GetResult()) + 1));
    Check(back.GetResult() == carried);

    const std::u16string units = WideToUtf16(text);
    Check(Utf16ToWide(units) == carried);
    Check(Utf16Length(carried) == WideToUtf16(carried).size());

    LowerCaseConverter lower(text.c_str());
    UpperCaseConverter upper(text.c_str());
    Check(std::wcslen(lower.GetResult()) == text.size());
    Check(std::wcslen(upper.GetResult()) == text.size());
}

// Utf16Compare orders as the UTF-16 units do; split a valid text in two to get a pair.
void CheckOrder(const std::wstring& text)
{
    const std::wstring a = text.substr(0, text.size() / 2);
    const std::wstring b = text.substr(text.size() / 2);
    const int expected = Sign(WideToUtf16(a).compare(WideToUtf16(b)));
    Check(Sign(Utf16Compare(a, b)) == expected);
    Check(Sign(Utf16Compare(b, a)) == -expected);
    Check(Utf16Compare(a, a) == 0);
    Check(Utf16Less()(a, b) == (expected < 0));
}

void FromUtf8(const uint8_t* data, size_t size)
{
    // The converters read up to a terminating zero, as the engine's texts end.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Utf8ToWcharConverter wide(bytes.c_str());
    const std::wstring text = wide.GetResult();
    Check(wide.Length() == static_cast<int32_t>(text.size() + 1));
    Check(text == Utf8ToWide(bytes.c_str(), std::strlen(bytes.c_str())));
    for (wchar_t c : text)
        Check(IsScalarValue(c) && c != 0);

    // Each malformed sequence became one U+FFFD of the text: writing and reading again is stable.
    WcharToUtf8Converter utf8(text.c_str());
    Check(Utf8ToWide(std::string(utf8.GetResult())) == text);
    bool ascii = true;
    for (char c : std::string(bytes.c_str()))
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii)
        Check(std::string(utf8.GetResult()) == bytes.c_str());

    CheckWide(text);
    CheckOrder(text);
}

void FromWide(const uint8_t* data, size_t size)
{
    std::wstring text;
    for (size_t i = 0; i + sizeof(wchar_t) <= size; i += sizeof(wchar_t))
    {
        wchar_t c;
        std::memcpy(&c, data + i, sizeof(c));
        if (c == 0)
            break;
        text.push_back(c);
    }
    CheckWide(text);
    CheckOrder(Carried(text));
}

void FromUtf16(const uint8_t* data, size_t size)
{
    std::u16string units;
    for (size_t i = 0; i + 1 < size; i += 2)
        units.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    const std::wstring text = Utf16ToWide(units);
    for (wchar_t c : text)
        Check(IsScalarValue(c));
    // Well-formed UTF-16 comes back unit for unit.
    bool wellFormed = true;
    for (size_t i = 0; i < units.size(); ++i)
    {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF)
            ++i;
        else if (u >= 0xD800 && u <= 0xDFFF)
            wellFormed = false;
    }
    if (wellFormed)
        Check(WideToUtf16(text) == units);
    Check(Utf16ToWide(WideToUtf16(text)) == text);

    std::wstring withoutZeros;
    for (wchar_t c : text)
    {
        if (c != 0)
            withoutZeros.push_back(c);
    }
    CheckWide(withoutZeros);
    CheckOrder(text);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureUtf8Locale();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    switch (data[0] % 3)
    {
    case 0:
        FromUtf8(data + 1, size - 1);
        break;
    case 1:
        FromWide(data + 1, size - 1);
        break;
    default:
        FromUtf16(data + 1, size - 1);
        break;
    }
    return 0;
}
