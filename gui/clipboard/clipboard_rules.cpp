/*
 * Answers copy, drop and import questions from plain values and keeps no state between calls. Web
 * addresses have one gate, IsFetchableWebAddress: ClassifyDrop, FirstWebAddressInUriList and
 * WebAddressInText accept an address only through it, while WebAddressFromMozUrl just cuts the
 * text and judges nothing. For a drop, ChooseOfferedFormat picks the format before the data is
 * fetched, and ClassifyDrop settles the content afterwards.
 */
#include "clipboard_rules.h"

#include <cwctype>
#include <filesystem>
#include <system_error>

#include "utf.h"

namespace Korvel
{

bool TakesWholeBranches(int operation, long branchCopyModeSetting)
{
    if (operation == kOperationCut)
        return true;
    if (operation == kOperationCopy)
        return branchCopyModeSetting == kBranchCopyModeWholeBranches;
    return false;
}

namespace
{

// The file system's own bytes of a name; never through the C++ locale, which need not be UTF-8.
std::filesystem::path NativePath(const std::wstring& path)
{
    return std::filesystem::path(WideToUtf8(path));
}

std::filesystem::path CanonicalForm(const std::wstring& path)
{
    // With an error code these calls report failure instead of throwing, and each failure falls
    // back to tidying the path as text, where a/./b/../c becomes a/c.
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(NativePath(path), error);
    if (error)
        return NativePath(path).lexically_normal();
    // weakly_canonical resolves the links of the part that exists and tidies the rest.
    std::filesystem::path canonical = std::filesystem::weakly_canonical(absolute, error);
    if (error)
        return absolute.lexically_normal();
    return canonical;
}

} // namespace

bool SameDatabaseFile(const std::wstring& first, const std::wstring& second)
{
    if (first.empty() || second.empty())
        return false;
    std::error_code error;
    // Two names of one existing file (a hard link, a bind mount) are one database.
    if (std::filesystem::equivalent(NativePath(first), NativePath(second), error) &&
        !error)
        return true;
    // This also covers files that do not exist yet, where equivalent cannot help: if /data exists
    // and /data/x does not, /data/x/../new.kvd and /data/new.kvd both become /data/new.kvd.
    return CanonicalForm(first) == CanonicalForm(second);
}

bool IsFetchableWebAddress(const std::wstring& address)
{
    const size_t colon = address.find(L"://");
    if (colon == std::wstring::npos || colon + 3 >= address.size())
        return false;
    std::wstring scheme = address.substr(0, colon);
    for (wchar_t& c : scheme)
        c = static_cast<wchar_t>(std::towlower(c));
    if (scheme != L"http" && scheme != L"https")
        return false;
    // Something must name the host.
    const wchar_t next = address[colon + 3];
    return next != L'/' && next != L'?' && next != L'#' && !std::iswspace(next);
}

std::wstring WebAddressFromMozUrl(const std::wstring& mozUrl)
{
    std::wstring address = mozUrl.substr(0, mozUrl.find_first_of(L"\r\n"));
    while (!address.empty() && address.back() == L'\0')
        address.pop_back();
    return address;
}

std::wstring FirstWebAddressInUriList(const std::string& uriList)
{
    size_t start = 0;
    while (start < uriList.size())
    {
        size_t end = uriList.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = uriList.size();
        std::string line = uriList.substr(start, end - start);
        // For CR LF this lands on the LF, so the next round sees an empty line and skips it. After
        // the last line, start passes the size and ends the loop.
        start = end + 1;
        while (!line.empty() && (line.back() == '\0' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        const std::wstring address = Utf8ToWide(line);
        if (IsFetchableWebAddress(address))
            return address;
    }
    return std::wstring();
}

std::wstring WebAddressInText(const std::wstring& text)
{
    const size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring::npos)
        return std::wstring();
    // The explicit length 5 keeps the NUL in the set; without it the literal would end there and a
    // trailing NUL would stay on the address.
    const size_t last = text.find_last_not_of(std::wstring(L" \t\r\n\0", 5));
    std::wstring address = text.substr(first, last - first + 1);
    for (wchar_t c : address)
    {
        if (std::iswspace(c) || std::iswcntrl(c))
            return std::wstring();
    }
    return IsFetchableWebAddress(address) ? address : std::wstring();
}

std::optional<size_t> ChooseOfferedFormat(const std::vector<DropKind>& offered)
{
    // The wanted kind is the outer loop, so it outranks the source's order: for Text, None, Files,
    // Text the result is 2. Entries of None keep their place so that the index still fits the
    // caller's list.
    for (DropKind wanted : {DropKind::WebAddress, DropKind::Files, DropKind::RichText, DropKind::Text})
    {
        for (size_t i = 0; i < offered.size(); ++i)
        {
            if (offered[i] == wanted)
                return i;
        }
    }
    return std::nullopt;
}

ReceivedDrop ClassifyDrop(ReceivedDrop received)
{
    switch (received.mKind)
    {
    case DropKind::Files:
        // The text of a file drop serves only as a fallback for an empty list; beside real files
        // it is cleared.
        if (received.mFiles.empty())
            received.mKind = IsFetchableWebAddress(received.mText) ? DropKind::WebAddress : DropKind::None;
        else
            received.mText.clear();
        break;
    case DropKind::WebAddress:
        if (received.mText.empty())
            received.mKind = DropKind::None;
        else if (!IsFetchableWebAddress(received.mText))
            received.mKind = DropKind::Text;
        break;
    case DropKind::RichText:
        if (received.mRtf.empty())
            received.mKind = DropKind::None;
        break;
    case DropKind::Text:
        if (received.mText.empty())
            received.mKind = DropKind::None;
        else if (const std::wstring address = WebAddressInText(received.mText); !address.empty())
        {
            received.mKind = DropKind::WebAddress;
            received.mText = address;
        }
        break;
    case DropKind::None:
        break;
    }
    return received;
}

uint32_t ChooseDropTargetItem(std::optional<uint32_t> target, const std::vector<uint32_t>& selectedItems)
{
    if (target)
        return *target;
    if (selectedItems.size() == 1)
        return selectedItems.front();
    return 0;
}

ImportParent ChooseImportParent(std::optional<uint32_t> target, const std::vector<uint32_t>& selectedItems,
                                int mode)
{
    ImportParent parent;
    if (target)
    {
        parent.mParent = *target;
        return parent;
    }
    if (selectedItems.size() == 1)
    {
        parent.mParent = selectedItems.front();
        return parent;
    }
    // With two items selected, mode 0 asks and mode 1 takes the root. The parent is 0 in both
    // cases, so a caller must look at mAskToSelectOne first.
    parent.mAskToSelectOne = selectedItems.size() > 1 && mode == 0;
    return parent;
}

std::wstring DropTimeText(std::time_t when)
{
    char buffer[64] = {};
    if (!ctime_r(&when, buffer))
        return std::wstring();
    std::string text(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    // ctime_r writes plain ASCII, so each byte widens to one character without a conversion.
    return std::wstring(text.begin(), text.end());
}

} // namespace Korvel
