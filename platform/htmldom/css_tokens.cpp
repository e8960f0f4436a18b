/*
 * Collects the places of url(...) values and @import targets in a style sheet and splices new
 * values into those places. FindCssReferences moves from left to right and steps over comments,
 * strings and escapes, so what looks like a reference inside them is not taken; StringEnd and
 * ReadUrl tell it where to go on. All positions are byte offsets into the scanned text, so
 * ReplaceCssReferences must get that same text.
 */
#include "css_tokens.h"

namespace Korvel::HtmlDom
{

namespace
{

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool IsNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool StartsWithNoCase(const std::string& text, size_t at, const char* word)
{
    for (size_t i = 0; word[i]; ++i)
    {
        if (at + i >= text.size())
            return false;
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}
size_t SkipBlanks(const std::string& css, size_t at)
{
    while (at < css.size() && IsBlank(css[at]))
        ++at;
    return at;
}

// The end of a quoted string that opens at `at` (the position after its closing mark, or the text's end).
size_t StringEnd(const std::string& css, size_t at)
{
    const char quote = css[at];
    for (size_t i = at + 1; i < css.size(); ++i)
    {
        // An escaped character never closes the string, so an escaped quotation mark is passed
        // over. A bare line end does close it, which keeps a forgotten mark from swallowing the
        // lines that follow.
        if (css[i] == '\\')
            ++i;
        else if (css[i] == quote || css[i] == '\n')
            return i + 1;
    }
    return css.size();
}

// A url( ... ) whose "(" is at open: its value and the position after the ")"; false when unterminated.
bool ReadUrl(const std::string& css, size_t open, CssReference& reference, size_t& after)
{
    // Example: in url( "a.png" ) with open at 3, the first mark stands at 5 and StringEnd gives
    // 12, so the value runs from 6 to 11 and after becomes 14.
    size_t at = SkipBlanks(css, open + 1);
    if (at < css.size() && (css[at] == '"' || css[at] == '\''))
    {
        const size_t end = StringEnd(css, at);
        reference.begin = at + 1;
        reference.end = end > at + 1 && css[end - 1] == css[at] ? end - 1 : end;
        at = SkipBlanks(css, end);
        if (at >= css.size() || css[at] != ')')
            return false;
    }
    else
    {
        reference.begin = at;
        while (at < css.size() && css[at] != ')')
        {
            // An escaped ")" belongs to the value. A backslash as the last byte moves at past the
            // end, which the check after the loop catches.
            if (css[at] == '\\')
                ++at;
            ++at;
        }
        if (at >= css.size())
            return false;
        size_t end = at;
        while (end > reference.begin && IsBlank(css[end - 1]))
            --end;
        reference.end = end;
    }
    reference.value = css.substr(reference.begin, reference.end - reference.begin);
    after = at + 1;
    return true;
}

} // namespace

std::vector<CssReference> FindCssReferences(const std::string& css)
{
    std::vector<CssReference> found;
    size_t at = 0;
    while (at < css.size())
    {
        const char c = css[at];
        if (c == '/' && at + 1 < css.size() && css[at + 1] == '*')
        {
            // The search starts behind the opening pair, so its star cannot also begin the closing
            // pair. An unclosed comment runs to the end of the text.
            const size_t end = css.find("*/", at + 2);
            at = end == std::string::npos ? css.size() : end + 2;
            continue;
        }
        if (c == '"' || c == '\'')
        {
            at = StringEnd(css, at);
            continue;
        }
        if (c == '\\')
        {
            at += 2;
            continue;
        }
        // The "@" and six letters take 7 bytes; a name character right after them means a longer
        // word, such as @imported.
        if (c == '@' && StartsWithNoCase(css, at + 1, "import") &&
            (at + 7 >= css.size() || !IsNameChar(css[at + 7])))
        {
            size_t next = SkipBlanks(css, at + 7);
            CssReference reference;
            reference.kind = CssReference::Import;
            if (next < css.size() && (css[next] == '"' || css[next] == '\''))
            {
                const size_t end = StringEnd(css, next);
                reference.begin = next + 1;
                reference.end = end > next + 1 && css[end - 1] == css[next] ? end - 1 : end;
                reference.value = css.substr(reference.begin, reference.end - reference.begin);
                found.push_back(reference);
                at = end;
                continue;
            }
            if (StartsWithNoCase(css, next, "url("))
            {
                size_t after = 0;
                if (ReadUrl(css, next + 3, reference, after))
                {
                    found.push_back(reference);
                    at = after;
                    continue;
                }
            }
            // Without a readable target the scan goes on from next, which is at least at + 7, so
            // the loop still advances.
            at = next;
            continue;
        }
        // A name character in front makes this the tail of another name, as in myurl(.
        if ((c == 'u' || c == 'U') && StartsWithNoCase(css, at, "url(") &&
            (at == 0 || !IsNameChar(css[at - 1])))
        {
            CssReference reference;
            size_t after = 0;
            if (ReadUrl(css, at + 3, reference, after))
            {
                found.push_back(reference);
                at = after;
                continue;
            }
        }
        // An unterminated url( also ends up here: only its first letter is passed, and the text
        // behind it is still searched.
        ++at;
    }
    return found;
}

std::string ReplaceCssReferences(const std::string& css, const std::vector<CssReference>& references,
                                 const std::vector<std::string>& values)
{
    std::string out;
    size_t at = 0;
    for (size_t i = 0; i < references.size() && i < values.size(); ++i)
    {
        // A reference that begins before the end of the last one replaced, or ends past the text,
        // is skipped and its original text stays.
        if (references[i].begin < at || references[i].end > css.size())
            continue;
        // Offsets refer to css, not to out, so a longer value shifts nothing: for x at 8 to 9 in
        // a{b:url(x)}, out gets the first 8 bytes, the new value, then the rest from 9.
        out.append(css, at, references[i].begin - at);
        out += values[i];
        at = references[i].end;
    }
    out.append(css, at, std::string::npos);
    return out;
}

} // namespace Korvel::HtmlDom
