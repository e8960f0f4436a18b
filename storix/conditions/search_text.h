// The search texts that the user types (or a saved search brings back) made ready for the full-text
// engine: their preparation, their translation into the engine's query syntax, and the MATCH and GLOB
// texts of an exact-tag search. Pure text work over the index's stored forms, with no database, so that
// the fuzz target and the tests run it alone.
#pragma once

#include <string>
#include <vector>

#include "search_mode.h"
#include "storix_api.h"
#include "word_set.h"

namespace Korvel
{

// Prepares a full-text or title search text in place, keeping its length: every word is lower-cased
// except the operators "OR", "AND" and "NOT" typed in capitals; outside TITLE, a word equal to a stop
// word (on its first 20 characters) becomes blanks. The caller logs the result ("Resulting query: "),
// masked for an encrypted database.
STORIX_API void PrepareSearchQuery(std::wstring& text, SearchMode mode, const WordSet* stopWords);

// The prepared text in the engine's standard query syntax, where only "OR" and a leading "-" are
// operators: "a AND b" becomes "a b", "a NOT b" and "a AND NOT b" become "a -b". Operators without an
// operand on each side (left by a dropped stop word or typed so) are left out, OR next to an excluded
// term is left out too, and excluded terms without any included term are left out, because the engine
// accepts no query that only excludes. Every term is cut into words at the delimiters of the stored
// words, and all the words of a term must be present: "e-mail" and the phrase "\"brown fox\"" ask for
// both their words, in any order, since the stored words are sorted. An excluded term of several
// words is left out: the engine can exclude only single words.
STORIX_API std::wstring ToEngineQuery(const std::wstring& prepared);

// The text's chunks: split at white space outside double quotes, so that a phrase stays one chunk.
// Empty chunks are left out.
STORIX_API std::vector<std::wstring> SplitChunks(const std::wstring& text);

// The MATCH text that finds the candidates of an exact-tag search, from the searched tags in their
// stored form: each tag as a phrase of the engine's own tokens, all of them required. Minus signs,
// quotes, asterisks and apostrophes thus never act as query syntax; the exact test is the GLOB's. A
// tag without a letter or digit adds nothing.
STORIX_API std::wstring ExactTagMatchText(const std::wstring& storedTags);

// The text as a GLOB pattern that matches itself only: "*", "?" and "[" each in brackets.
STORIX_API std::wstring EscapeGlob(const std::wstring& text);

} // namespace Korvel
