// The converters sit on the program's own codecs and case mapping (platform/text), so that the back
// end, the SQL function upper2 and the plug-in modules agree character for character.
#include "converters.h"

#include <cstring>
#include <cwchar>
#include <new>
#include <string>

#include "logger.h"
#include "raise.h"
#include "text_case.h"
#include "utf.h"

namespace Korvel
{
namespace
{
template <typename T> std::unique_ptr<T[]> AllocateOrRaise(size_t units)
{
    T* p = new (std::nothrow) T[units];
    if (!p)
        KV_RAISE(Result(ERR_OUT_OF_MEMORY));
    return std::unique_ptr<T[]>(p);
}

template <typename T> void CheckLength(size_t units)
{
    // Lengths are 32-bit signed in the interface; a longer text cannot be represented.
    if (units > static_cast<size_t>(INT32_MAX))
        KV_RAISE(Result(ERR_UNICODE));
}

std::unique_ptr<wchar_t[]> CopyWide(const std::wstring& text)
{
    auto buffer = AllocateOrRaise<wchar_t>(text.size() + 1);
    std::wmemcpy(buffer.get(), text.c_str(), text.size() + 1);
    return buffer;
}
} // namespace

WcharToUtf8Converter::WcharToUtf8Converter(const wchar_t* source)
{
    if (!source)
        KV_RAISE(Result(ERR_UNICODE));
    const std::string bytes = WideToUtf8(source, std::wcslen(source));
    CheckLength<char>(bytes.size() + 1);
    mBuffer = AllocateOrRaise<char>(bytes.size() + 1);
    std::memcpy(mBuffer.get(), bytes.c_str(), bytes.size() + 1);
    mLength = static_cast<int32_t>(bytes.size() + 1);
}

Utf8ToWcharConverter::Utf8ToWcharConverter(const char* source)
{
    if (!source)
        KV_RAISE(Result(ERR_UNICODE));
    const std::wstring text = Utf8ToWide(source, std::strlen(source));
    CheckLength<wchar_t>(text.size() + 1);
    mBuffer = CopyWide(text);
    mLength = static_cast<int32_t>(text.size() + 1);
}

LowerCaseConverter::LowerCaseConverter(const wchar_t* source)
{
    if (!source)
        KV_RAISE(Result(ERR_UNICODE));
    mBuffer = CopyWide(ToLowerText(source));
}

UpperCaseConverter::UpperCaseConverter(const wchar_t* source)
{
    if (!source)
        KV_RAISE(Result(ERR_UNICODE));
    mBuffer = CopyWide(ToUpperText(source));
}

} // namespace Korvel
