// The rules of the hyperlink dialog, without the toolkit: which kind of target an address names when the
// dialog opens, and which address and shown text the filled-in fields give on OK, or why they give none.
//
// Kinds and their addresses:
//     web page or network resource   the typed address, unchanged
//     e-mail                         "mailto:" and the typed address
//     file                           the picked path with every "\" turned into "/"
//     database item                  the internal link of the item id (kv_link.h)
// An address is an e-mail link when it starts with "mailto:" in any case, an item link when it starts with
// exactly "kvd://", a web link when it holds "://", a file link when it holds ":/" or is an absolute path
// (one "/" first), and a web link else.
#pragma once

#include <cstdint>
#include <string>

namespace Korvel
{

enum class LinkKind
{
    WEB,
    EMAIL,
    FILE,
    ITEM,
    REMOVE,
};

// What the dialog shows for an address it opens with. For an item link that names no usable item the id
// is 0; for an item link that cannot be read at all `unreadable` is set and the kind stays WEB with every
// box empty.
struct LoadedLink
{
    LinkKind kind = LinkKind::WEB;
    std::wstring webAddress;
    std::wstring email;
    std::wstring filePath;
    uint32_t itemId = 0;
    bool unreadable = false;
};

LoadedLink ClassifyLinkAddress(const std::wstring& address);

// The fields of the dialog on OK; `text` is the shown text (from the title box when it is shown).
struct LinkFields
{
    LinkKind kind = LinkKind::WEB;
    std::wstring webAddress;
    std::wstring email;
    std::wstring filePath;
    uint32_t itemId = 0;
    std::wstring itemTitle;
    std::wstring text;
};

// Results of the dialog: 0 no change, 1 remove the link, 2 web or e-mail link, 3 file link, 4 item link.
enum LinkDialogResult
{
    LINK_NO_CHANGE = 0,
    LINK_REMOVE = 1,
    LINK_WEB = 2,
    LINK_FILE = 3,
    LINK_ITEM = 4,
};

// What OK gives: a result with its address and shown text, or, when a field is missing, result 0 and the
// message to show (untranslated), so the dialog stays open.
struct BuiltLink
{
    int result = LINK_NO_CHANGE;
    std::wstring address;
    std::wstring text;
    std::wstring missing;
};

BuiltLink BuildLinkFromFields(const LinkFields& fields);

// What a box of the dialog stands for on OK. A one-line box holds fewer characters than a text can have (the
// toolkit's keeps 65,535), so a long address or shown text shows only its start: as long as the box still
// holds what it showed after loading, it stands for the whole loaded text; once the user changed it, for
// what it holds.
std::wstring TextOfBox(const std::wstring& held, const std::wstring& shownAtLoad, const std::wstring& loaded);

// The name with extension of a path with "/" or "\" separators.
std::wstring LinkFileName(const std::wstring& path);
// The title as the item choice's label shows it: at most 20 characters, else its first 20 and "...".
std::wstring ShortItemTitle(const std::wstring& title);

} // namespace Korvel
