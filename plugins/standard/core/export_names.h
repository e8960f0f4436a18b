// File names for exported items. A name is the item's title, cut to 35 characters and cleaned of the
// characters file systems refuse, put into the type's pattern ("%s.txt", "%s.rtf", "%s.eml"); a title that
// already ends with the pattern's extension (any case) keeps it once; a revision or a deleted item carries
// "[rev<id>]_" or "[del<id>]_" in front. When the name exists in the folder,
// "2_", "3_" ... "100_" go in front of the pattern; after that the export fails rather than overwrite.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <wx/string.h>

#include "results.h"

namespace Korvel
{

class CTextModeFile;
class IDbBackend;

// Replaces each of < > : " \ / | ? * by "_"; every other character, control characters included, stays.
void ForbiddenToUnderscores(std::wstring& text);

// The cleaned name text of an item: the prefix of its status (4 revision, 2 deleted), the title, cut
// to 35 characters, cleaned.
std::wstring ExportNameText(const std::wstring& title, int32_t status, uint32_t itemId);

// The first free path for the text in the folder: the pattern alone, then "%d_" + pattern with 2 to 100;
// false when all are taken (logged). A text ending with the pattern's extension (any case), and longer than
// it, gives its own ending in place of the extension. exists answers whether a path is taken.
bool ChooseExportPath(const wxString& pattern, const wxString& folder, const std::wstring& text,
                      const std::function<bool(const wxString&)>& exists, wxString& path);

// Reads the item's title and status through the back end and chooses the path of its exported file:
// the back end's failure unchanged, 1064 when 100 names are taken.
Result GenerateExportFilename(const wxString& pattern, IDbBackend* db, const wxString& folder,
                              uint32_t itemId, wxString& filename);
// GenerateExportFilename, then the file opened for writing (created or emptied) in text mode; 1064
// when it cannot be opened.
Result OpenFileForExport(const wxString& pattern, CTextModeFile& file, IDbBackend* db, const wxString& folder,
                         uint32_t itemId);

} // namespace Korvel
