// The files of rich-text items edited in an outside program, without windows: one file per item being
// edited, "Calvanet_Rich_Text_Item_<n>.rtf" with the first free number from 0 to 31 in a private folder of
// this user. A name that this run hands out stays taken until it is given back, so two items edited at
// once never share a file; a file found under a free name is never removed, since it may hold the outside
// edits of an earlier run (a view closed while its file was out keeps it, and a run that ended abnormally
// leaves it), so that name is passed over.
#pragma once

#include <string>

namespace Korvel
{

constexpr int kExternalEditNames = 32;

// The name of file number n in the folder.
std::wstring ExternalEditPath(const std::wstring& folder, int n);

// Takes the first free name in the folder and creates its file, empty, for this user alone (0600; an
// existing file or link under the name is never opened). Answers the path and the open descriptor (closed
// by the caller); an empty path (descriptor -1) when none of the names can be had.
std::wstring TakeExternalEditFile(const std::wstring& folder, int& fd);
// Gives the name back for later editings; removeFile also deletes the file.
void ReleaseExternalEditFile(const std::wstring& path, bool removeFile);
// Whether this run holds the name now.
bool IsExternalEditFileTaken(const std::wstring& path);

} // namespace Korvel
