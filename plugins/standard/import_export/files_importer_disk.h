// The disk as the files importer reads it: the entries of one folder by their byte names, what each
// entry is once symbolic links are followed, and the renames after a monitored-folder import. Names are
// bytes on this system; a name that is not UTF-8 cannot become a title or be handed to a document as
// text, so it is marked here and reported by the importer.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Korvel
{

enum class DiskEntryKind
{
    File,   // a regular file (or a link to one)
    Folder, // a folder (or a link to one)
    Other,  // a pipe, socket or device: never read, since opening a pipe waits for a writer
    Broken, // a link that leads nowhere or into a loop, or an entry that cannot be examined
};

struct DiskEntry
{
    std::string mPath;       // the full path's bytes
    std::wstring mName;      // the last component as text; malformed UTF-8 shows as U+FFFD
    bool mNameIsText = true; // false when the name's bytes are not UTF-8
    bool mHidden = false;    // the name starts with "."
    bool mIsLink = false;    // the path itself is a symbolic link (mKind tells what it leads to)
    DiskEntryKind mKind = DiskEntryKind::Broken;
    dev_t mDevice = 0; // of the folder a Folder entry leads to
    ino_t mInode = 0;
    uint64_t mSize = 0; // the bytes of a File
};

// What the path is, links followed; the folder's identity for a Folder.
DiskEntry ExamineDiskPath(const std::string& path);

// The entries of the folder, "." and ".." left out, ordered by their byte names (a listing's own
// order differs between file systems). False when the folder cannot be opened or read.
bool ListDiskFolder(const std::string& folder, std::vector<DiskEntry>& entries);

// True when the bytes are UTF-8 as the program writes it.
bool IsUtf8Name(const std::string& bytes);

// Renames from to to unless to exists; false (errno set) when to exists or the rename fails.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);

} // namespace Korvel
