// The hyperlink dialog's rules (see hyperlink_rules.h).
#include "hyperlink_rules.h"

#include "kv_link.h"

#include <algorithm>
#include <cwctype>

namespace Korvel
{

// Turns an address into the fields the dialog opens with, and the filled-in fields back into an
// address with its shown text. Classification tests the narrow forms first, mail and item links,
// then file paths, and takes whatever is left as a web address. Building checks the one field its
// kind needs and stops with a message when that is empty. No state is kept between calls, so the
// functions may run in any order.
LoadedLink ClassifyLinkAddress(const std::wstring& address)
{
    LoadedLink link;
    if (address.empty())
        return link;
    // A shorter address just gives a shorter piece, which cannot match. Only this copy is lowered,
    // so "MAILTO:Ann" gives the e-mail "Ann" with its case kept.
    std::wstring scheme = address.substr(0, 7);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    if (scheme == L"mailto:")
    {
        link.kind = LinkKind::EMAIL;
        link.email = address.substr(7);
        return link;
    }
    if (IsKvLink(address))
    {
        Json::Value value;
        int command = 0;
        if (ParseKvLink(value, address, command) != KVLINK_OK)
        {
            link.unreadable = true;
            return link;
        }
        link.kind = LinkKind::ITEM;
        // A link without a usable id still shows as an item link, of an item that does not exist.
        if (!KvLinkItemId(value, link.itemId))
            link.itemId = 0;
        return link;
    }
    // Paths here begin with "/" and have no drive letter; "//" begins a network address.
    const bool absolutePath = address[0] == L'/' && address.compare(0, 2, L"//") != 0;
    if (address.find(L"://") == std::wstring::npos &&
        (address.find(L":/") != std::wstring::npos || absolutePath))
    {
        link.kind = LinkKind::FILE;
        link.filePath = address;
        return link;
    }
    link.webAddress = address;
    return link;
}

BuiltLink BuildLinkFromFields(const LinkFields& fields)
{
    BuiltLink built;
    built.text = fields.text;
    // Each case checks its field before it sets a result, so the copy returned here still holds
    // LINK_NO_CHANGE.
    auto fail = [&built](const wchar_t* message)
    {
        built.missing = message;
        return built;
    };
    switch (fields.kind)
    {
    case LinkKind::WEB:
        if (fields.webAddress.empty())
            return fail(L"Please enter an URL.");
        built.result = LINK_WEB;
        built.address = fields.webAddress;
        if (built.text.empty())
            built.text = fields.webAddress;
        break;
    case LinkKind::EMAIL:
        if (fields.email.empty())
            return fail(L"Please enter an email.");
        built.result = LINK_WEB;
        built.address = L"mailto:" + fields.email;
        if (built.text.empty())
            built.text = fields.email;
        break;
    case LinkKind::FILE:
        if (fields.filePath.empty())
            return fail(L"Please enter a path to a file.");
        built.result = LINK_FILE;
        built.address = fields.filePath;
        std::replace(built.address.begin(), built.address.end(), L'\\', L'/');
        // The name comes from the path as picked, which works because LinkFileName accepts both
        // separators.
        if (built.text.empty())
            built.text = LinkFileName(fields.filePath);
        break;
    case LinkKind::ITEM:
        if (fields.itemId == 0)
            return fail(L"Please select an item.");
        built.result = LINK_ITEM;
        built.address = CreateKvLink_Jump(fields.itemId);
        if (built.text.empty())
            built.text = fields.itemTitle;
        break;
    case LinkKind::REMOVE:
        built.result = LINK_REMOVE;
        break;
    }
    return built;
}

std::wstring TextOfBox(const std::wstring& held, const std::wstring& shownAtLoad, const std::wstring& loaded)
{
    return held == shownAtLoad ? loaded : held;
}

std::wstring LinkFileName(const std::wstring& path)
{
    // A path that ends in a separator gives an empty name; one without a separator is returned
    // whole.
    const size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring ShortItemTitle(const std::wstring& title)
{
    // The dots come on top of the limit, so a title of 21 characters is shown as 23.
    constexpr size_t kLimit = 20;
    return title.size() <= kLimit ? title : title.substr(0, kLimit) + L"...";
}

} // namespace Korvel
