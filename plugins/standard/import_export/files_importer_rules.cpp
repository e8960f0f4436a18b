/*
 * Parses, stores and applies the ignore patterns, and builds the names files take after an import.
 * SplitPatterns cuts a typed setting into the pieces that SortedPatternText stores and
 * IsIgnoredByPatterns compares with a path. No state is kept between calls.
 */
#include "files_importer_rules.h"

#include <algorithm>

#include "text_case.h"
#include "text_documents.h"

namespace Korvel
{

std::vector<std::wstring> SplitPatterns(const std::wstring& text, bool atLineFeedsToo)
{
    std::vector<std::wstring> pieces;
    std::wstring piece;
    for (wchar_t c : text)
    {
        // Without atLineFeedsToo a line feed stays inside its piece; a tab is never a separator.
        if (c == L' ' || (atLineFeedsToo && c == L'\n'))
        {
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        }
        else
            piece += c;
    }
    // The last piece has no separator after it to push it.
    if (!piece.empty())
        pieces.push_back(piece);
    return pieces;
}

std::wstring SortedPatternText(const std::wstring& typed, size_t limit)
{
    std::vector<std::wstring> patterns = SplitPatterns(typed, true);
    std::sort(patterns.begin(), patterns.end());
    // std::unique drops equal neighbours only, so the sort must come first.
    patterns.erase(std::unique(patterns.begin(), patterns.end()), patterns.end());
    std::wstring text;
    for (const std::wstring& pattern : patterns)
    {
        text += L' ';
        text += pattern;
        // Tested after appending, so no pattern is cut: limit 5 stores " *.bak" (6 characters) and
        // stops.
        if (text.size() > limit)
            break;
    }
    return text;
}

std::wstring IgnoreSettingText(const std::wstring& typed)
{
    return SortedPatternText(typed, kIgnoreTextLimit);
}

std::wstring LastPathComponent(const std::wstring& path)
{
    const size_t slash = path.rfind(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

bool IsIgnoredByPatterns(const std::vector<std::wstring>& patterns, const std::wstring& path)
{
    const std::wstring lowerPath = ToLowerText(path);
    const std::wstring lowerName = ToLowerText(LastPathComponent(path));
    for (const std::wstring& pattern : patterns)
    {
        const std::wstring lowerPattern = ToLowerText(pattern);
        // ".git" matches "/a/.git" by name but not "/a/.gitignore"; "*.bak" matches "/a/x.BAK"
        // through the path.
        if (lowerPattern == lowerName || MatchesWildcard(lowerPattern, lowerPath))
            return true;
    }
    return false;
}

std::wstring MarkedFileName(const std::wstring& path, const std::wstring& mark, int counter)
{
    if (counter <= 0)
        return path + L"." + mark;
    return path + L"." + std::to_wstring(counter) + L"." + mark;
}

} // namespace Korvel
