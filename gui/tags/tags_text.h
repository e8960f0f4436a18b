// The tags text of an item: one text attribute holding the tags separated by commas. These are the
// rules by which the host reads and writes it, and the text rules of the tag entry and the tags pane
// (the tag under the caret, completion candidates, the tag under a click, the filter). Plain C++, no
// window, so that the tests call them directly.
//
// Reading cuts at commas, trims ASCII white space from each part and drops empty parts; the tags are a
// set ordered by UTF-16 code units and compared case-sensitively, so "Work" and "work" are two tags and
// "Work" sorts first. Writing puts ", " after every tag, so a written non-empty text ends with ", ".
// Positions are indexes into the wide text (one per character, also outside the BMP), as the text
// controls count them.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "utf.h"

namespace Korvel
{

using TagSet = std::set<std::wstring, Utf16Less>;

// Inserts the tags of the text into tags, leaving out every tag that exclude holds (exact comparison).
void SplitTags(const std::wstring& text, const TagSet* exclude, TagSet& tags);
// Every tag in order, each followed by ", "; the empty set gives the empty text.
std::wstring JoinTags(const TagSet& tags);
// The labels in their order, each followed by ", ", without any normalisation.
std::wstring JoinTagLabels(const std::vector<std::wstring>& labels);
// What "Add" stores: the old text, ", " and the chosen tags as JoinTagLabels writes them.
std::wstring AppendTagsText(const std::wstring& oldText, const std::wstring& joinedSelection);

// The tags that every one of the texts carries (each counts once per text), in order; none for no texts.
std::vector<std::wstring> CommonTags(const std::vector<std::wstring>& texts);

// The tag being typed: from after the nearest comma before the caret (or the start), less the spaces
// that follow it, up to the caret. None when the text is empty or nothing lies between them.
struct CurrentTag
{
    long mStart = 0;
    long mEnd = 0;
    std::wstring mTag;
};
std::optional<CurrentTag> FindCurrentTag(const std::wstring& text, long caret);

// Every tag of the set that begins with the prefix (case-sensitive; the prefix itself counts), in order.
std::vector<std::wstring> CompletionCandidates(const TagSet& tags, const std::wstring& prefix);

// The inline completion of the one candidate: the text with the candidate's rest inserted at the caret,
// and the inserted characters as the selection [mSelectFrom, mSelectTo).
struct InlineCompletion
{
    std::wstring mText;
    long mSelectFrom = 0;
    long mSelectTo = 0;
};
InlineCompletion CompleteInline(const std::wstring& text, const CurrentTag& current,
                                const std::wstring& candidate);

// The current tag replaced by the chosen one, and the caret right after it.
struct ChosenCompletion
{
    std::wstring mText;
    long mCaret = 0;
};
ChosenCompletion ReplaceCurrentTag(const std::wstring& text, const CurrentTag& current,
                                   const std::wstring& chosen);

// The tag around the character at index hit: between the nearest commas at or before and at or after
// it, trimmed of white space; empty on a comma or outside the text.
std::wstring TagAtCharacter(const std::wstring& text, long hit);

// The tags that the filter shows: every tag when it is empty, else those that hold it (plain substring
// search, case-sensitive), in the cache's order.
std::vector<std::wstring> FilterTags(const std::vector<std::wstring>& cache, const std::wstring& filter);

} // namespace Korvel
