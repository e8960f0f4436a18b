// Hyperlink fields in RTF text: the field document that inserting a link writes, finding the first link's
// address in RTF, and taking field instructions out of text that was copied with them. Every search here
// is one linear scan without recursion, so that an address of any length is found without exhausting the
// stack.
#pragma once

#include <cstddef>
#include <string>

namespace Korvel::RichEdit
{

// The two-line RTF document of one link field, as UTF-8: the shown text with backslashes, braces and line
// feeds escaped (line feeds as paragraph marks), the address with backslashes and braces escaped and
// double quotes percent-encoded, so that neither can end the field or add words to the document.
std::string MakeLinkFieldRtf(const std::wstring& shownText, const std::wstring& address);

// Where one link instruction lies in a text: the word HYPERLINK in any case, blanks, and the address in
// double quotes (the matches of the pattern HYPERLINK\s*"[^"]*").
struct LinkInstruction
{
    size_t begin = 0;      // the word's first character
    size_t address = 0;    // the address's first character, after the opening quote
    size_t addressEnd = 0; // the closing quote
};

// The first instruction whose word begins at or after `from`; false when there is none. A search that
// goes on from `begin + 1` also finds an instruction whose word lies inside the last one's address, one
// from `addressEnd + 1` only those after it.
bool FindLinkInstruction(const std::string& text, size_t from, LinkInstruction& found);
bool FindLinkInstruction(const std::wstring& text, size_t from, LinkInstruction& found);

// The address of the first HYPERLINK field in UTF-8 RTF, with the RTF escapes undone; empty when none. The
// field is found as the control writes it: "fldinst", "{", the instruction, "}", "}", "{", "\fldrslt{",
// the shown text up to the next "}" and that "}"; blanks may stand between the parts before "\fldrslt",
// and the keywords are in any case.
std::wstring FindRtfHyperlink(const std::string& utf8Rtf);

// The text with every HYPERLINK "..." instruction removed (any case).
std::wstring StripHyperlinkInstructions(const std::wstring& text);

} // namespace Korvel::RichEdit
