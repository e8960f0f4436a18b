// Hyperlink fields in RTF text: the field document that inserting a link writes, finding the first link's
// address in RTF, and taking field instructions out of text that was copied with them.
#pragma once

#include <string>

namespace Korvel::RichEdit
{

// The two-line RTF document of one link field, as UTF-8: the shown text with backslashes, braces and line
// feeds escaped (line feeds as paragraph marks), the address with backslashes and braces escaped and
// double quotes percent-encoded, so that neither can end the field or add words to the document.
std::string MakeLinkFieldRtf(const std::wstring& shownText, const std::wstring& address);

// The address of the first HYPERLINK field in UTF-8 RTF, with the RTF escapes undone; empty when none.
std::wstring FindRtfHyperlink(const std::string& utf8Rtf);

// The text with every HYPERLINK "..." instruction removed (any case).
std::wstring StripHyperlinkInstructions(const std::wstring& text);

} // namespace Korvel::RichEdit
