/*
 * Builds the folder names and paths of an export from plain strings, leaving the test for a taken
 * path to the caller's callback.
 */
#include "files_exporter_rules.h"

#include "export_names.h"

namespace Korvel
{

namespace
{

constexpr size_t kFolderNameLength = 35;
constexpr int kLastCounter = 100;

std::wstring Join(const std::wstring& base, const std::wstring& name)
{
    // Base "/" and name "Trip" give "/Trip", not "//Trip".
    if (!base.empty() && base.back() == L'/')
        return base + name;
    return base + L"/" + name;
}

} // namespace

std::wstring ExportFolderName(const std::wstring& desired)
{
    // Cut before trimming, so a blank at the cut goes too and the name may be shorter than 35.
    std::wstring name = desired.substr(0, kFolderNameLength);
    ForbiddenToUnderscores(name);
    const size_t first = name.find_first_not_of(L' ');
    if (first == std::wstring::npos)
        return L"_";
    name = name.substr(first, name.find_last_not_of(L' ') - first + 1);
    // ".." becomes "__", while "..a" stays.
    if (name.find_first_not_of(L'.') == std::wstring::npos)
        name.assign(name.size(), L'_');
    return name;
}

bool ChooseExportFolder(const std::wstring& base, const std::wstring& name,
                        const std::function<bool(const std::wstring&)>& taken, std::wstring& path)
{
    path = Join(base, name);
    if (!taken(path))
        return true;
    // At most 100 tries in all; on false, path holds the last one.
    for (int counter = 2; counter <= kLastCounter; ++counter)
    {
        path = Join(base, std::to_wstring(counter) + L"_" + name);
        if (!taken(path))
            return true;
    }
    return false;
}

std::wstring ChildrenFolderText(const std::wstring& childrenOf, const std::wstring& title)
{
    return L"(" + childrenOf + L" '" + title + L"')";
}

} // namespace Korvel
