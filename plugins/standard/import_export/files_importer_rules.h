// The rules of the files importer that need no window: which paths the ignore patterns leave out, how
// the pattern setting is stored, and the name a file takes after a monitored-folder import (".done" or
// ".failed", never over an earlier file of that name).
#pragma once

#include <string>
#include <vector>

namespace Korvel
{

// The ignore setting's default: backups, temporary files and the folders of version control systems.
inline constexpr const wchar_t* kDefaultIgnorePatterns = L"*.bak *.tmp .svn .git .cvs";
// The stored pattern text ends after the pattern that takes it beyond this many characters.
inline constexpr size_t kIgnoreTextLimit = 500;

// The non-empty pieces of the text between blanks (and line feeds, when asked).
std::vector<std::wstring> SplitPatterns(const std::wstring& text, bool atLineFeedsToo);

// The stored form of a typed pattern setting: the patterns split at blanks and line feeds, sorted
// (case-sensitively), without duplicates, each with a blank in front; the text ends after the pattern
// that takes it beyond limit characters. The plain-text items' supported files are kept this way too.
std::wstring SortedPatternText(const std::wstring& typed, size_t limit);

// The text stored for what the user typed: the patterns split at blanks and line feeds, sorted
// (case-sensitively), without duplicates, each with a blank in front; the text ends after the
// pattern that takes it beyond 500 characters. "*.tmp  *.bak\n*.tmp" is stored as " *.bak *.tmp".
std::wstring IgnoreSettingText(const std::wstring& typed);

// The last component of a path (the name with its extension); empty for a path that ends in "/".
std::wstring LastPathComponent(const std::wstring& path);

// True when a pattern, lower-cased, equals the lower-cased last component of the path, or matches the
// whole lower-cased path as a wildcard ("*" any run, separators too, "?" one character); so "*.bak" leaves
// out every path ending in ".bak" and ".git" leaves out entries named exactly ".git".
bool IsIgnoredByPatterns(const std::vector<std::wstring>& patterns, const std::wstring& path);

// The name a file takes after its import, for the counter: 0 gives the path with ".done" or ".failed"
// (the mark) appended, 1, 2 ... give "<path>.1.failed", "<path>.2.failed" and so on. The importer tries
// the counters in turn up to the last one and takes the first name that is free, so that an earlier
// file of that name is never replaced.
std::wstring MarkedFileName(const std::wstring& path, const std::wstring& mark, int counter);
inline constexpr int kLastMarkCounter = 9999;

} // namespace Korvel
