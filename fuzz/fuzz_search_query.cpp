// Feeds arbitrary search texts to their preparation for the full-text engine: the user types them, and
// saved searches bring them back from database files from elsewhere. The first byte chooses the mode
// (its value modulo 5) and, with 8, takes the first line as blank-separated stop words; the rest is read
// as UTF-8 (with 16 as 32-bit wide characters).
// Checked: the preparation keeps the length and every character outside a word, lower-cases each word
// but the capital operators, blanks stop words outside TITLE only, and gives the same text when run
// again; the engine query holds no "AND" or "NOT", an "OR" only between two included terms, a "NEAR/"
// only between two included words, no excluded term without an included one, and only words of
// the stored words' characters (letters, digits, apostrophes, underscores), each with a letter or
// digit, an excluded one with its leading minus and a prefix with its trailing asterisk.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "index_text.h"
#include "locale_init.h"
#include "search_text.h"
#include "text_case.h"
#include "utf.h"

using namespace Korvel;

namespace
{

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool IsOperatorWord(const std::wstring& word)
{
    return word == L"OR" || word == L"AND" || word == L"NOT";
}

// Words of the text as WordBoundary marks them: [start, end) ranges.
std::vector<std::pair<size_t, size_t>> WordRanges(const std::wstring& text)
{
    std::vector<std::pair<size_t, size_t>> ranges;
    for (size_t pos = 0; pos < text.size(); ++pos)
    {
        if ((WordBoundary(text, pos) & 1) == 0)
            continue;
        size_t end = pos;
        while (end < text.size() && (WordBoundary(text, end) & 2) == 0)
            ++end;
        ranges.emplace_back(pos, end + 1);
        pos = end;
    }
    return ranges;
}

// A stop word meets a word when both agree in their first 20 characters.
bool IsStopWord(const std::wstring& lowerWord, const WordSet* stopWords)
{
    if (!stopWords)
        return false;
    for (const std::wstring& stop : *stopWords)
    {
        if (lowerWord.compare(0, 20, stop, 0, 20) == 0)
            return true;
    }
    return false;
}

void CheckPrepared(const std::wstring& source, const std::wstring& prepared, SearchMode mode,
                   const WordSet* stopWords)
{
    Check(prepared.size() == source.size());
    std::vector<bool> inWord(source.size(), false);
    for (const auto& range : WordRanges(source))
    {
        const std::wstring word = source.substr(range.first, range.second - range.first);
        const std::wstring result = prepared.substr(range.first, range.second - range.first);
        for (size_t i = range.first; i < range.second; ++i)
            inWord[i] = true;
        const std::wstring lower = ToLowerText(word);
        if (mode != TITLE && IsStopWord(lower, stopWords))
            Check(result == std::wstring(word.size(), L' '));
        else if (IsOperatorWord(word))
            Check(result == word);
        else
            Check(result == lower);
    }
    for (size_t i = 0; i < source.size(); ++i)
        Check(inWord[i] || prepared[i] == source[i]);
}

bool IsNear(const std::wstring& chunk)
{
    return chunk == L"NEAR/1000000000";
}

bool IsIncluded(const std::wstring& chunk)
{
    return chunk != L"OR" && !IsNear(chunk) && chunk[0] != L'-';
}

// A word as the stored words are cut, optionally excluded or a prefix.
bool IsWord(const std::wstring& chunk)
{
    size_t begin = chunk[0] == L'-' ? 1 : 0;
    size_t end = chunk.back() == L'*' ? chunk.size() - 1 : chunk.size();
    if (begin >= end)
        return false;
    bool letter = false;
    for (size_t i = begin; i < end; ++i)
    {
        const wchar_t c = chunk[i];
        if (!IsLetterOrDigit(c) && c != L'\'' && c != L'_')
            return false;
        letter = letter || IsLetterOrDigit(c);
    }
    return letter;
}

void CheckEngineQuery(const std::wstring& query)
{
    Check(query.find(L'"') == std::wstring::npos);
    const std::vector<std::wstring> chunks = SplitChunks(query);
    bool anyIncluded = false;
    for (size_t i = 0; i < chunks.size(); ++i)
    {
        Check(chunks[i] != L"AND" && chunks[i] != L"NOT");
        if (chunks[i] == L"OR" || IsNear(chunks[i]))
            Check(i > 0 && i + 1 < chunks.size() && IsIncluded(chunks[i - 1]) && IsIncluded(chunks[i + 1]));
        else
            Check(IsWord(chunks[i]));
        anyIncluded = anyIncluded || IsIncluded(chunks[i]);
    }
    Check(chunks.empty() || anyIncluded);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    EnsureUtf8Locale();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const SearchMode mode = static_cast<SearchMode>(data[0] % 5);
    std::wstring text;
    if (data[0] & 16)
    {
        for (size_t i = 1; i + sizeof(wchar_t) <= size; i += sizeof(wchar_t))
        {
            wchar_t c;
            std::memcpy(&c, data + i, sizeof(c));
            text.push_back(c);
        }
    }
    else
    {
        text = Utf8ToWide(reinterpret_cast<const char*>(data + 1), size - 1);
    }

    WordSet stopWords;
    const bool withStopWords = (data[0] & 8) != 0;
    if (withStopWords)
    {
        const size_t lineEnd = text.find(L'\n');
        if (lineEnd != std::wstring::npos)
        {
            std::wstring line = text.substr(0, lineEnd);
            text.erase(0, lineEnd + 1);
            ToUniqueTokens(line, L' ', &stopWords, nullptr);
        }
    }
    const WordSet* stop = withStopWords ? &stopWords : nullptr;

    std::wstring prepared = text;
    PrepareSearchQuery(prepared, mode, stop);
    CheckPrepared(text, prepared, mode, stop);
    std::wstring again = prepared;
    PrepareSearchQuery(again, mode, stop);
    Check(again == prepared);

    CheckEngineQuery(ToEngineQuery(prepared));
    return 0;
}
