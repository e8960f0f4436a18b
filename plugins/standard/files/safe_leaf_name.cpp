#include "safe_leaf_name.h"

#include "utf.h"

namespace Korvel
{

namespace
{

// The longest name the usual Linux file systems take, in bytes.
constexpr size_t kNameBytesLimit = 255;
// An extension longer than this is cut with the rest of the name rather than kept whole.
constexpr size_t kKeptExtensionLimit = 32;

bool IsControl(wchar_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

} // namespace

std::wstring CutNameToUtf8Bytes(const std::wstring& name, size_t limit, size_t keptExtension)
{
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0 && name.size() - dot <= keptExtension + 1)
    {
        const std::wstring extension = name.substr(dot);
        const size_t extensionBytes = Utf8Size(extension);
        if (extensionBytes < limit)
            return CutToUtf8Bytes(name.substr(0, dot), limit - extensionBytes) + extension;
    }
    return CutToUtf8Bytes(name, limit);
}

std::wstring SafeLeafName(const std::wstring& storedName)
{
    const size_t separator = storedName.find_last_of(L"/\\");
    const std::wstring last = separator == std::wstring::npos ? storedName : storedName.substr(separator + 1);
    std::wstring name;
    name.reserve(last.size());
    for (wchar_t c : last)
    {
        if (!IsControl(c))
            name += c;
    }
    if (name.empty() || name == L"." || name == L"..")
        return L"file";
    if (Utf8Size(name) <= kNameBytesLimit)
        return name;
    return CutNameToUtf8Bytes(name, kNameBytesLimit, kKeptExtensionLimit);
}

} // namespace Korvel
