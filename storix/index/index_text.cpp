// Stored forms of the index. Lower-casing goes through LowerCaseConverter and letter tests through
// IsLetterOrDigit, the program's one case mapping, so that stored words and search words agree.
#include "index_text.h"

#include "converters.h"
#include "logger.h"
#include "sql_text.h"
#include "text_case.h"

namespace Korvel
{
namespace
{
// Turns item texts into the index's stored words and tags back into a readable list. A tag list
// goes through PrepareTags first, which only joins the words of each tag, and then through
// PrepareFulltext, which lower-cases, splits, sorts and escapes it like any other text.
// UnprepareTags works on what is read back. The functions share no state; each works on the string
// it is given.
bool IsWordChar(wchar_t c)
{
    return IsLetterOrDigit(c);
}

// Adds words (runs of blanks separate them, outer blanks dropped) joined by "_" to out.
void AppendTagWords(const std::wstring& token, std::wstring& out)
{
    bool wordPending = false;
    bool wroteWord = false;
    for (wchar_t c : token)
    {
        if (c == L' ')
        {
            // A blank only marks a possible "_"; it is written when another character follows. So
            // " My  Project " gives "My_Project", with nothing for the outer blanks.
            wordPending = wroteWord;
            continue;
        }
        if (wordPending)
        {
            out += L'_';
            wordPending = false;
        }
        out += c;
        wroteWord = true;
    }
}
} // namespace

void DelimitersToSpaces(std::wstring& text)
{
    KV_DETAIL_ENTRY("Korvel::DelimitersToSpaces");
    for (auto& c : text)
    {
        // The apostrophe keeps "cat's" one word, and the underscore keeps a prepared tag such as
        // "my_project" whole.
        if (!IsWordChar(c) && c != L'\'' && c != L'_')
            c = L' ';
    }
}

int32_t WordBoundary(const std::wstring& text, size_t pos)
{
    KV_DETAIL_ENTRY("Korvel::WordBoundary");
    if (pos >= text.size() || !IsWordChar(text[pos]))
        return 0;
    int32_t boundary = 0;
    if (pos == 0 || !IsWordChar(text[pos - 1]))
        boundary |= 1;
    if (pos + 1 == text.size() || !IsWordChar(text[pos + 1]))
        boundary |= 2;
    return boundary;
}

void ToUniqueTokens(std::wstring& text, wchar_t delimiter, WordSet* tokens, const WordSet* stopWords)
{
    KV_DETAIL_ENTRY("Korvel::ToUniqueTokens");
    WordSet own;
    WordSet& target = tokens ? *tokens : own;
    const bool filter = stopWords && !stopWords->empty();

    size_t start = 0;
    while (start < text.size())
    {
        if (text[start] == delimiter)
        {
            ++start;
            continue;
        }
        size_t end = text.find(delimiter, start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring token = text.substr(start, end - start);
        if (!filter || stopWords->count(token) == 0)
            target.insert(std::move(token));
        start = end;
    }

    if (tokens)
        return;
    std::wstring joined;
    for (const auto& token : own)
    {
        if (!joined.empty())
            joined += L' ';
        joined += token;
    }
    text.swap(joined);
}

void PrepareFulltext(const std::wstring& source, std::wstring& out, const WordSet* stopWords,
                     bool delimitersToSpaces)
{
    KV_DETAIL_ENTRY("Korvel::PrepareFulltext");
    if (source.empty())
        return;
    LowerCaseConverter lower(source.c_str());
    out = lower.GetResult();
    if (delimitersToSpaces)
        DelimitersToSpaces(out);
    // Stop words are compared here, after lower-casing and before escaping: with apostrophes
    // already doubled, "cat''s" would no longer equal a stop word "cat's".
    ToUniqueTokens(out, L' ', nullptr, stopWords);
    out = EscapeQuotes(out);
}

void PrepareTags(std::wstring& tags)
{
    KV_DETAIL_ENTRY("Korvel::PrepareTags");
    WordSet raw;
    ToUniqueTokens(tags, L',', &raw, nullptr);
    std::wstring prepared;
    bool first = true;
    for (const auto& token : raw)
    {
        // A token of blanks only still gets its separator here, so the result can hold a run of
        // blanks; ToUniqueTokens skips it later.
        if (!first)
            prepared += L' ';
        first = false;
        AppendTagWords(token, prepared);
    }
    tags.swap(prepared);
}

void UnprepareTags(std::wstring& tags)
{
    KV_DETAIL_ENTRY("Korvel::UnprepareTags");
    std::wstring list;
    list.reserve(tags.size() + tags.size() / 4);
    for (wchar_t c : tags)
    {
        // An underscore the user typed cannot be told from a joined blank: "a_b work" becomes "a
        // b, work".
        if (c == L'_')
            list += L' ';
        else if (c == L' ')
            list += L", ";
        else
            list += c;
    }
    tags.swap(list);
}

} // namespace Korvel
