/*
 * Works out chooser folders and file names from strings alone; whether a path is a folder comes in
 * as an argument. The functions share no state.
 */
#include "start_folder_rules.h"

namespace Korvel::Shell
{

std::wstring ChooseStartFolder(const std::wstring& lastFolder, bool lastIsFolder, const std::wstring& home)
{
    // A relative folder would resolve against the working directory, the program's folder.
    if (!lastFolder.empty() && lastFolder[0] == L'/' && lastIsFolder)
        return lastFolder;
    return home;
}

std::wstring FolderToRemember(const std::wstring& chosen, bool chosenIsFolder)
{
    if (chosen.empty() || chosen[0] != L'/')
        return std::wstring();
    // The leading slash checked above means rfind finds one. "/home/a/b.txt" gives "/home/a",
    // while "/b.txt" gives an empty string, which the return turns into "/".
    std::wstring folder = chosen;
    if (!chosenIsFolder)
        folder.erase(folder.rfind(L'/'));
    while (folder.size() > 1 && folder.back() == L'/')
        folder.pop_back();
    return folder.empty() ? std::wstring(L"/") : folder;
}

std::wstring SuggestedFileName(const std::wstring& title, const std::wstring& extension,
                               const std::wstring& fallback)
{
    constexpr size_t kMostCharacters = 200;
    std::wstring name;
    for (wchar_t c : title)
    {
        const bool control = c < 0x20 || (c >= 0x7f && c <= 0x9f);
        name += (c == L'/' || c == L'\\' || control) ? L' ' : c;
    }
    const size_t first = name.find_first_not_of(L' ');
    name = first == std::wstring::npos ? std::wstring() : name.substr(first, name.find_last_not_of(L' ') - first + 1);
    if (name.size() > kMostCharacters)
    {
        name.resize(kMostCharacters);
        // Never half of a pair of UTF-16 halves that a title may carry.
        if (!name.empty() && name.back() >= 0xd800 && name.back() <= 0xdbff)
            name.pop_back();
        // The cut may have fallen just after a blank, so the end is trimmed again.
        name.erase(name.find_last_not_of(L' ') + 1);
    }
    // Also true of an empty name; "." and ".." are caught here too, as they name folders.
    if (name.find_first_not_of(L". ") == std::wstring::npos)
        name = fallback;
    // "Notes.pdf" already ends so: not "Notes.pdf.pdf".
    if (!extension.empty() && (name.size() < extension.size() ||
                               name.compare(name.size() - extension.size(), extension.size(), extension) != 0))
        name += extension;
    return name;
}

std::wstring SavedFileName(const std::wstring& chosen, const std::wstring& extension)
{
    const size_t slash = chosen.find_last_of(L'/');
    const size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    if (extension.empty() || nameStart >= chosen.size())
        return chosen;
    // Only a dot after the first character of the name counts: "/a.b/notes" and "/a/.notes" both
    // get the extension added. Without a dot, dot + 1 wraps round to 0, which cannot equal the
    // size of a path that is not empty.
    const size_t dot = chosen.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > nameStart && dot + 1 < chosen.size())
        return chosen;
    // "notes." ends in a dot of its own: it is not doubled.
    if (dot + 1 == chosen.size() && dot > nameStart)
        return chosen.substr(0, dot) + extension;
    return chosen + extension;
}

} // namespace Korvel::Shell
