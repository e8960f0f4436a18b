// Feeds arbitrary text to the stored forms of the index: full texts and tag lists come from items that
// anyone may have written, and stored tags come back from database files from elsewhere.
// The first byte holds flags: 1 turns delimiters into blanks, 2 takes the first line as blank-separated
// stop words, 4 reads the rest as 32-bit wide characters (else as UTF-8).
// Checked: no crash; every prepared text holds distinct non-empty lower-case words in ascending UTF-16
// order, without stop words, with its apostrophes doubled; delimiters become blanks in place; word starts
// and ends pair up; stored tags read back as a list that stores to the same tags once they are in their
// settled form, and any stored tags settle after one round.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "index_text.h"
#include "locale_init.h"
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

// The stored value of a prepared text: each doubled apostrophe once. A single one is a fault.
std::wstring Unescape(const std::wstring& prepared)
{
    std::wstring stored;
    for (size_t i = 0; i < prepared.size(); ++i)
    {
        stored += prepared[i];
        if (prepared[i] == L'\'')
        {
            Check(i + 1 < prepared.size() && prepared[i + 1] == L'\'');
            ++i;
        }
    }
    return stored;
}

std::vector<std::wstring> Words(const std::wstring& stored)
{
    std::vector<std::wstring> words;
    size_t start = 0;
    while (start <= stored.size())
    {
        size_t end = stored.find(L' ', start);
        if (end == std::wstring::npos)
            end = stored.size();
        words.push_back(stored.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

bool IsKeptChar(wchar_t c)
{
    return IsLetterOrDigit(c) || c == L'\'' || c == L'_';
}

// A stored text: distinct lower-case words in ascending UTF-16 order, single blanks between them.
void CheckStoredForm(const std::wstring& stored, const WordSet* stopWords, bool delimitersToSpaces)
{
    if (stored.empty())
        return;
    const std::vector<std::wstring> words = Words(stored);
    for (size_t i = 0; i < words.size(); ++i)
    {
        Check(!words[i].empty());
        Check(i == 0 || Utf16Less()(words[i - 1], words[i]));
        Check(!stopWords || stopWords->count(words[i]) == 0);
        for (wchar_t c : words[i])
        {
            Check(ToLowerChar(c) == c);
            Check(!delimitersToSpaces || IsKeptChar(c));
        }
    }
}

// What the index writes for a tag list and the row reader lists again.
std::wstring StoreTags(const std::wstring& list)
{
    std::wstring tags = list;
    PrepareTags(tags);
    std::wstring prepared;
    PrepareFulltext(tags, prepared, nullptr, false);
    const std::wstring stored = Unescape(prepared);
    CheckStoredForm(stored, nullptr, false);
    return stored;
}

std::wstring ListTags(const std::wstring& stored)
{
    std::wstring list = stored;
    UnprepareTags(list);
    return list;
}

// Stored tags whose words neither begin nor end with "_" nor hold "__": what a list of tags with
// single blanks between their words stores.
bool IsSettled(const std::wstring& stored)
{
    for (const std::wstring& word : Words(stored))
    {
        if (!word.empty() && (word.front() == L'_' || word.back() == L'_'))
            return false;
        if (word.find(L"__") != std::wstring::npos)
            return false;
    }
    return true;
}

void CheckTags(const std::wstring& list)
{
    const std::wstring once = StoreTags(list);
    const std::wstring twice = StoreTags(ListTags(once));
    if (IsSettled(once))
        Check(twice == once);
    Check(IsSettled(twice));
    Check(StoreTags(ListTags(twice)) == twice);
}

void CheckBoundaries(const std::wstring& text)
{
    size_t starts = 0;
    size_t ends = 0;
    for (size_t pos = 0; pos <= text.size(); ++pos)
    {
        const int32_t boundary = WordBoundary(text, pos);
        Check(boundary >= 0 && boundary <= 3);
        Check(boundary == 0 || IsLetterOrDigit(text[pos]));
        starts += boundary & 1;
        ends += (boundary & 2) >> 1;
        // Inside a word there are no starts or ends pending.
        Check(starts == ends || starts == ends + 1);
    }
    Check(starts == ends);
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
    const uint8_t flags = data[0];
    const bool delimitersToSpaces = (flags & 1) != 0;
    const bool withStopWords = (flags & 2) != 0;
    std::wstring text;
    if (flags & 4)
    {
        for (size_t i = 1; i + sizeof(wchar_t) <= size; i += sizeof(wchar_t))
        {
            wchar_t c;
            std::memcpy(&c, data + i, sizeof(c));
            if (c == 0) // the converters read up to a zero, as every stored text ends
                break;
            text.push_back(c);
        }
    }
    else
    {
        const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
        text = Utf8ToWide(bytes.c_str(), std::strlen(bytes.c_str()));
    }

    WordSet stopWords;
    if (withStopWords)
    {
        const size_t lineEnd = text.find(L'\n');
        if (lineEnd != std::wstring::npos)
        {
            std::wstring line = text.substr(0, lineEnd);
            text.erase(0, lineEnd + 1);
            ToUniqueTokens(line, L' ', &stopWords, nullptr);
            for (const std::wstring& word : stopWords)
                Check(!word.empty() && word.find(L' ') == std::wstring::npos);
        }
    }
    const WordSet* stop = withStopWords ? &stopWords : nullptr;

    std::wstring spaced = text;
    DelimitersToSpaces(spaced);
    Check(spaced.size() == text.size());
    for (size_t i = 0; i < text.size(); ++i)
        Check(spaced[i] == (IsKeptChar(text[i]) ? text[i] : L' '));

    CheckBoundaries(text);

    std::wstring prepared = L"untouched";
    PrepareFulltext(text, prepared, stop, delimitersToSpaces);
    if (text.empty())
        Check(prepared == L"untouched");
    else
        CheckStoredForm(Unescape(prepared), stop, delimitersToSpaces);

    CheckTags(text);
    return 0;
}
