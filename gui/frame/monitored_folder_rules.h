// Which files of the monitored folder are new: the rule of the folder's timer, without a window. A file
// the import handled carries the extension "done" or "failed" and is never offered again; subfolders,
// hidden files and files whose name could not be changed after their import are not offered either.
// Paths are native (UTF-8) bytes; the folder is only read and created, never handed to a shell.
#pragma once

#include <string>
#include <vector>

namespace Korvel
{

// True when the file name's extension (after its last dot) is exactly "done" or exactly "failed",
// compared case-sensitively: "notes.txt.done" is handled, "notes.txt.DONE" is not.
bool IsHandledMonitoredFileName(const std::string& name);

// Makes sure the folder exists: creates it when missing, one level only (its parent must exist). True
// when something exists at the path afterwards.
bool EnsureMonitoredFolder(const std::string& folder);

// The new files directly in the folder, in the order of their names: no subfolders, no hidden files, no
// handled files, no files without a write permission bit (read-only) and none at all when the folder
// itself cannot be written (their names could not be changed, so each tick would import them again).
// Symbolic links are listed whatever they lead to, so that the import can name them in its report.
// False when the folder cannot be opened for listing.
bool ListNewMonitoredFiles(const std::string& folder, std::vector<std::string>& files);

} // namespace Korvel
