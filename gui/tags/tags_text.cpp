// The tags text: reading, writing, and the text rules of the tag entry and the tags pane.
#include "tags_text.h"

#include <map>

namespace Korvel
{

namespace
{

// A fixed set of six characters, independent of the locale; other Unicode spaces, such as the
// no-break space, remain part of a tag.
bool IsAsciiWhiteSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

// Trims within the half-open range [from, to). Both loops stop when the bounds meet, so an empty
// or all-white range gives an empty string and no index leaves the range.
std::wstring TrimAsciiWhiteSpace(const std::wstring& text, size_t from, size_t to)
{
    while (from < to && IsAsciiWhiteSpace(text[from]))
        ++from;
    while (to > from && IsAsciiWhiteSpace(text[to - 1]))
        --to;
    return text.substr(from, to - from);
}

} // namespace

// Adds to the tags already in the set and does not clear it, so several texts can be gathered into
// one; the set itself drops duplicates.
void SplitTags(const std::wstring& text, const TagSet* exclude, TagSet& tags)
{
    size_t start = 0;
    // The test is <= so that the part after a final comma is visited too. For "a," the parts are
    // [0, 1) and the empty [2, 2), which is dropped; start then becomes 3 and ends the loop.
    while (start <= text.size())
    {
        size_t end = text.find(L',', start);
        if (end == std::wstring::npos)
            end = text.size();
        std::wstring tag = TrimAsciiWhiteSpace(text, start, end);
        if (!tag.empty() && (!exclude || exclude->count(tag) == 0))
            tags.insert(std::move(tag));
        start = end + 1;
    }
}

std::wstring JoinTags(const TagSet& tags)
{
    std::wstring text;
    // The trailing ", " is harmless when read back, because SplitTags drops the empty part after
    // it.
    for (const std::wstring& tag : tags)
        text += tag + L", ";
    return text;
}

std::wstring JoinTagLabels(const std::vector<std::wstring>& labels)
{
    std::wstring text;
    for (const std::wstring& label : labels)
        text += label + L", ";
    return text;
}

std::wstring AppendTagsText(const std::wstring& oldText, const std::wstring& joinedSelection)
{
    // Old text written by JoinTags already ends in a separator: "a, " with "b, " gives "a, , b, ",
    // and SplitTags discards the blank part between.
    return oldText + L", " + joinedSelection;
}

std::vector<std::wstring> CommonTags(const std::vector<std::wstring>& texts)
{
    // Counts in how many texts each tag occurs. For "a, b" and "b, b" the counts are a = 1 and b =
    // 2; only b reaches the number of texts.
    std::map<std::wstring, size_t, Utf16Less> counts;
    for (const std::wstring& text : texts)
    {
        TagSet tags;
        SplitTags(text, nullptr, tags);
        for (const std::wstring& tag : tags)
            ++counts[tag];
    }
    std::vector<std::wstring> common;
    for (const auto& [tag, count] : counts)
    {
        if (count == texts.size())
            common.push_back(tag);
    }
    return common;
}

std::optional<CurrentTag> FindCurrentTag(const std::wstring& text, long caret)
{
    if (text.empty() || caret <= 0)
        return std::nullopt;
    // A caret past the end is clamped, so the indexing below stays inside the text.
    if (caret > static_cast<long>(text.size()))
        caret = static_cast<long>(text.size());
    long start = 0;
    // Only the text left of the caret matters. In "a, wo" with the caret at 5, the comma at 1
    // gives start 2, the space moves it to 3, and the result is "wo" at [3, 5).
    for (long i = caret - 1; i >= 0; --i)
    {
        if (text[static_cast<size_t>(i)] == L',')
        {
            start = i + 1;
            break;
        }
    }
    while (start < caret && text[static_cast<size_t>(start)] == L' ')
        ++start;
    if (start == caret)
        return std::nullopt;
    return CurrentTag{start, caret,
                      text.substr(static_cast<size_t>(start), static_cast<size_t>(caret - start))};
}

std::vector<std::wstring> CompletionCandidates(const TagSet& tags, const std::wstring& prefix)
{
    // In code-unit order the tags that begin with a prefix stand together, from the prefix on.
    std::vector<std::wstring> candidates;
    // An empty prefix matches every tag. A tag shorter than the prefix compares unequal and ends
    // the loop.
    for (auto it = tags.lower_bound(prefix); it != tags.end() && it->compare(0, prefix.size(), prefix) == 0;
         ++it)
        candidates.push_back(*it);
    return candidates;
}

InlineCompletion CompleteInline(const std::wstring& text, const CurrentTag& current,
                                const std::wstring& candidate)
{
    // The min keeps substr from throwing when the candidate is shorter than the typed part. For
    // "wo" and "work" the rest is "rk", the text becomes "work" and the selection [2, 4).
    const std::wstring rest = candidate.substr(std::min(candidate.size(), current.mTag.size()));
    const size_t caret = static_cast<size_t>(current.mEnd);
    InlineCompletion c;
    c.mText = text.substr(0, caret) + rest + text.substr(caret);
    c.mSelectFrom = current.mEnd;
    c.mSelectTo = current.mEnd + static_cast<long>(rest.size());
    return c;
}

ChosenCompletion ReplaceCurrentTag(const std::wstring& text, const CurrentTag& current,
                                   const std::wstring& chosen)
{
    ChosenCompletion c;
    // Text on both sides of the tag is kept: in "a, wo, c" with [3, 5) replaced by "work", the
    // result is "a, work, c" and the caret 7.
    c.mText = text.substr(0, static_cast<size_t>(current.mStart)) + chosen +
              text.substr(static_cast<size_t>(current.mEnd));
    c.mCaret = current.mStart + static_cast<long>(chosen.size());
    return c;
}

std::wstring TagAtCharacter(const std::wstring& text, long hit)
{
    if (hit < 0 || hit >= static_cast<long>(text.size()) || text[static_cast<size_t>(hit)] == L',')
        return std::wstring();
    const size_t at = static_cast<size_t>(hit);
    // The character at the hit is no comma, so rfind gives the one before it. In "a, bc, d" a hit
    // at 4 yields the range [2, 5), trimmed to "bc"; a hit on the space at 2 gives the same tag.
    const size_t before = text.rfind(L',', at);
    const size_t from = before == std::wstring::npos ? 0 : before + 1;
    size_t to = text.find(L',', at);
    if (to == std::wstring::npos)
        to = text.size();
    return TrimAsciiWhiteSpace(text, from, to);
}

std::vector<std::wstring> FilterTags(const std::vector<std::wstring>& cache, const std::wstring& filter)
{
    if (filter.empty())
        return cache;
    std::vector<std::wstring> shown;
    for (const std::wstring& tag : cache)
    {
        if (tag.find(filter) != std::wstring::npos)
            shown.push_back(tag);
    }
    return shown;
}

} // namespace Korvel
