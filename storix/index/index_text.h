// The stored forms of the full-text and tag index. The index writes titles, tags and full texts through
// these functions, and the search compiler prepares the user's search texts with the same ones, so that
// both sides meet word for word.
//
// Every stored text is lower case, holds each word once, in ascending order of UTF-16 code units,
// separated by single blanks. A tag is one word: the blanks inside it become "_".
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#include "storix_api.h"
#include "word_set.h"

namespace Korvel
{

// Turns every character that is neither a letter or digit (of any script), nor an apostrophe, nor an
// underscore into a blank. The length does not change.
STORIX_API void DelimitersToSpaces(std::wstring& text);

// For the character at pos: 0 when it is not a letter or digit (or pos is outside the text); otherwise
// 1 when a word starts there, plus 2 when a word ends there (a one-letter word gives 3).
STORIX_API int32_t WordBoundary(const std::wstring& text, size_t pos);

// Splits the text at runs of the delimiter and drops the tokens that equal a stop word exactly. With a
// set, the tokens are added to it and the text stays as it is; without one, the text becomes its
// distinct tokens in ascending order, joined by single blanks.
STORIX_API void ToUniqueTokens(std::wstring& text, wchar_t delimiter, WordSet* tokens, const WordSet* stopWords);

// The stored form of a source text: lower case, optionally with delimiters turned into blanks, distinct
// words in order, stop words left out; apostrophes are then doubled, so that the result can stand
// inside an SQL text literal. An empty source leaves out unchanged. Raises ERR_UNICODE (1031) for an
// unconvertible text.
STORIX_API void PrepareFulltext(const std::wstring& source, std::wstring& out, const WordSet* stopWords,
                                bool delimitersToSpaces);

// A comma-separated tag list into blank-separated tags, each with its inner runs of blanks turned into
// one "_" and its outer blanks dropped. Case and duplicates are left to PrepareFulltext.
STORIX_API void PrepareTags(std::wstring& tags);

// Stored tags back into a list: every "_" becomes a blank and every blank ", ".
STORIX_API void UnprepareTags(std::wstring& tags);

} // namespace Korvel
