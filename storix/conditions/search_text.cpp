// The preparation of search texts for the full-text engine and their translation into its query
// syntax.
#include "search_text.h"

#include "index_text.h"
#include "logger.h"
#include "text_case.h"

namespace Korvel
{
namespace
{
bool IsOperatorWord(const std::wstring& word)
{
    return word == L"OR" || word == L"AND" || word == L"NOT";
}

// Stop words count as equal to a word when both agree in their first 20 characters.
bool MatchesStopWord(const std::wstring& lowerWord, const WordSet& stopWords)
{
    for (const std::wstring& stop : stopWords)
    {
        if (lowerWord.compare(0, 20, stop, 0, 20) == 0)
            return true;
    }
    return false;
}

bool HasTerm(const std::wstring& chunk)
{
    for (const wchar_t c : chunk)
    {
        if (IsLetterOrDigit(c))
            return true;
    }
    return false;
}

// The words of one chunk of a search text, cut at the delimiters that cut stored words
// (DelimitersToSpaces), so that a hyphenated or dashed word, a date or a quoted phrase becomes the
// stored words it stands for. A leading minus is left to the caller; an asterisk right after a word
// stays with it (a prefix search). Pieces without a letter or digit are left out, as the engine finds
// nothing by them; a word that reads as one of the engine's operators is lower-cased, which the engine
// treats alike.
std::vector<std::wstring> SearchWords(const std::wstring& chunk)
{
    std::wstring cut = chunk;
    DelimitersToSpaces(cut);
    std::vector<std::wstring> words;
    size_t pos = 0;
    while (pos < cut.size())
    {
        if (cut[pos] == L' ')
        {
            ++pos;
            continue;
        }
        size_t end = cut.find(L' ', pos);
        if (end == std::wstring::npos)
            end = cut.size();
        std::wstring word = cut.substr(pos, end - pos);
        if (IsOperatorWord(word) || word == L"NEAR")
            word = ToLowerText(word);
        if (end < chunk.size() && chunk[end] == L'*')
            word += L'*';
        if (HasTerm(word))
            words.push_back(word);
        pos = end;
    }
    return words;
}
} // namespace

std::vector<std::wstring> SplitChunks(const std::wstring& text)
{
    std::vector<std::wstring> chunks;
    std::wstring current;
    bool inQuote = false;
    for (const wchar_t c : text)
    {
        if (c == L'"')
            inQuote = !inQuote;
        if (!inQuote && IsSpaceChar(c))
        {
            if (!current.empty())
                chunks.push_back(current);
            current.clear();
            continue;
        }
        current += c;
    }
    if (!current.empty())
        chunks.push_back(current);
    return chunks;
}

void PrepareSearchQuery(std::wstring& text, SearchMode mode, const WordSet* stopWords)
{
    KV_ENTRY("Korvel::CTextSearchPartialCondition::PrepareSearchQuery");
    size_t pos = 0;
    while (pos < text.size())
    {
        if ((WordBoundary(text, pos) & 1) == 0)
        {
            ++pos;
            continue;
        }
        size_t end = pos;
        while (end < text.size() && (WordBoundary(text, end) & 2) == 0)
            ++end;
        const size_t length = end - pos + 1;
        const std::wstring word = text.substr(pos, length);
        const std::wstring lower = ToLowerText(word);
        if (mode != TITLE && stopWords && MatchesStopWord(lower, *stopWords))
            text.replace(pos, length, length, L' ');
        else if (!IsOperatorWord(word) && lower.size() == length)
            text.replace(pos, length, lower);
        pos = end + 1;
    }
}

std::wstring ToEngineQuery(const std::wstring& prepared)
{
    KV_ENTRY("Korvel::ToEngineQuery");
    // Units: terms (included or excluded; an included one may be a group of words that must all be
    // present) and the binary operators between them.
    enum Kind
    {
        TERM,
        EXCLUDED,
        OP_AND,
        OP_OR,
    };
    struct Unit
    {
        Kind kind;
        std::vector<std::wstring> words;
    };
    std::vector<Unit> units;
    const std::vector<std::wstring> chunks = SplitChunks(prepared);
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        const std::wstring& chunk = chunks[i];
        if (chunk == L"AND")
            units.push_back({OP_AND, {}});
        else if (chunk == L"OR")
            units.push_back({OP_OR, {}});
        else if (chunk == L"NOT")
        {
            // Excludes the next term; without one there is nothing to exclude.
            if (i + 1 < chunks.size() && !IsOperatorWord(chunks[i + 1]))
            {
                std::vector<std::wstring> next = SearchWords(chunks[i + 1]);
                if (next.empty())
                    continue;
                ++i;
                if (next.size() == 1)
                    units.push_back({EXCLUDED, next});
                // The engine excludes single words only: a group cannot be excluded as a whole, and
                // excluding each of its words would drop items that hold only some of them.
            }
        }
        else
        {
            std::vector<std::wstring> words = SearchWords(chunk);
            if (words.empty())
                continue; // a lone minus, asterisk or empty phrase searches for nothing
            if (chunk[0] != L'-')
                units.push_back({TERM, words});
            else if (words.size() == 1)
                units.push_back({EXCLUDED, words});
        }
    }

    bool anyIncluded = false;
    for (const Unit& unit : units)
        anyIncluded = anyIncluded || unit.kind == TERM;

    // An OR is kept only between two included terms.
    std::vector<bool> keptOr(units.size(), false);
    for (size_t i = 0; i < units.size(); ++i)
    {
        keptOr[i] = units[i].kind == OP_OR && i > 0 && units[i - 1].kind == TERM && i + 1 < units.size() &&
                    units[i + 1].kind == TERM;
    }

    std::wstring result;
    auto append = [&result](const std::wstring& text) {
        if (!result.empty())
            result += L' ';
        result += text;
    };
    for (size_t i = 0; i < units.size(); ++i)
    {
        const Unit& unit = units[i];
        switch (unit.kind)
        {
        case OP_AND:
            break; // terms side by side are all required
        case OP_OR:
            if (keptOr[i])
                append(L"OR");
            break;
        case EXCLUDED:
            if (anyIncluded)
                append(L"-" + unit.words[0]);
            break;
        case TERM:
        {
            // The words of a group stand side by side, where the engine requires them all; next to
            // an OR, which binds closer than that, they are tied by NEAR with a distance no text
            // reaches, so that the OR takes the whole group.
            const bool besideOr = (i > 0 && keptOr[i - 1]) || (i + 1 < units.size() && keptOr[i + 1]);
            std::wstring group;
            for (const std::wstring& word : unit.words)
            {
                if (!group.empty())
                    group += besideOr ? L" NEAR/1000000000 " : L" ";
                group += word;
            }
            append(group);
            break;
        }
        }
    }
    return result;
}

std::wstring ExactTagMatchText(const std::wstring& storedTags)
{
    std::wstring match;
    size_t pos = 0;
    while (pos < storedTags.size())
    {
        size_t end = storedTags.find(L' ', pos);
        if (end == std::wstring::npos)
            end = storedTags.size();
        // The engine's tokens of one tag: it cuts at every ASCII character but letters and digits and
        // keeps every other character, so nothing of the query syntax is left.
        std::wstring phrase;
        bool pendingBlank = false;
        for (size_t i = pos; i < end; ++i)
        {
            const wchar_t c = storedTags[i];
            const bool token =
                c >= 0x80 || (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
            if (!token)
            {
                pendingBlank = !phrase.empty();
                continue;
            }
            if (pendingBlank)
                phrase += L' ';
            pendingBlank = false;
            phrase += c;
        }
        if (!phrase.empty())
        {
            if (!match.empty())
                match += L' ';
            match += L'"' + phrase + L'"';
        }
        pos = end + 1;
    }
    return match;
}

std::wstring EscapeGlob(const std::wstring& text)
{
    std::wstring escaped;
    escaped.reserve(text.size());
    for (const wchar_t c : text)
    {
        if (c == L'*' || c == L'?' || c == L'[')
        {
            escaped += L'[';
            escaped += c;
            escaped += L']';
        }
        else
            escaped += c;
    }
    return escaped;
}

} // namespace Korvel
