/*
 * Decides what happens to an address the view's browser wants to open. DecideEmailNavigation sorts
 * by scheme first, so web and mail addresses never reach the file checks. What is left must be a
 * local file address that FileUrlPath can turn into a plain path. That path is compared with the
 * shown page and its folder as text, without looking at the disk.
 */
#include "email_navigation_rules.h"

#include <cctype>
#include <filesystem>

namespace Korvel
{
namespace
{

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// With a start of 0, rfind can match only at the very beginning, so the rest of a long text is not
// searched.
bool StartsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

// Gives 0 to 15 for a hex digit in either case, and -1 for any other character: 'F' is lowered to
// 'f' and gives 5 + 10 = 15.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

} // namespace

std::string FileUrlPath(const std::string& url)
{
    if (!StartsWith(Lower(url), "file:"))
        return std::string();
    std::string rest = url.substr(5);
    // Cut before the escapes are decoded, so that a "%3F" in a file name becomes a "?" of the path
    // and does not start a query.
    rest = rest.substr(0, rest.find_first_of("?#"));
    // "file:///path" and "file://localhost/path"; another host is no local file.
    if (StartsWith(rest, "//"))
    {
        const size_t slash = rest.find('/', 2);
        const std::string host =
            Lower(rest.substr(2, slash == std::string::npos ? std::string::npos : slash - 2));
        if (!host.empty() && host != "localhost")
            return std::string();
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    if (!StartsWith(rest, "/"))
        return std::string();
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i)
    {
        // "%41" gives 4 * 16 + 1 = 65, the letter "A". A "%" without two hex digits after it, as
        // in "100%", stays as it is.
        if (rest[i] == '%' && i + 2 < rest.size() && HexValue(rest[i + 1]) >= 0 && HexValue(rest[i + 2]) >= 0)
        {
            const char decoded = static_cast<char>(HexValue(rest[i + 1]) * 16 + HexValue(rest[i + 2]));
            // An escaped NUL would cut the path short when it is used.
            if (decoded == '\0')
                return std::string();
            path += decoded;
            i += 2;
        }
        else
            path += rest[i];
    }
    return path;
}

EmailNavigation DecideEmailNavigation(const std::string& url, const std::string& shownFile)
{
    const std::string lower = Lower(url);
    if (lower == "about:blank")
        return EmailNavigation::Proceed;
    if (StartsWith(lower, "mailto:"))
        return EmailNavigation::OpenMailProgram;
    if (StartsWith(lower, "http://") || StartsWith(lower, "https://") || StartsWith(lower, "ftp://"))
        return EmailNavigation::OpenInBrowser;
    const std::string path = FileUrlPath(url);
    if (path.empty() || shownFile.empty())
        return EmailNavigation::Refuse;
    // Inside the message's own folder, with ".." resolved first: a file beside the shown page (a frame of the
    // message) stays in the view, nothing outside the folder does.
    const std::filesystem::path target = std::filesystem::path(path).lexically_normal();
    const std::filesystem::path shown = std::filesystem::path(shownFile).lexically_normal();
    if (target == shown)
        return EmailNavigation::Proceed;
    const std::filesystem::path folder = shown.parent_path();
    // For a page in "/t/page", "/t/page/part1.png" gives "part1.png" and proceeds, while
    // "/t/page2/x" gives "../page2/x" and is refused, which a comparison of bare text prefixes
    // would let through.
    const std::filesystem::path relative = target.lexically_relative(folder);
    if (!folder.empty() && !relative.empty() && *relative.begin() != ".." && relative.is_relative())
        return EmailNavigation::Proceed;
    return EmailNavigation::Refuse;
}

} // namespace Korvel
