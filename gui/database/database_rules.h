// The rules of opening and closing databases that need no window: the window title, how two database
// paths compare, what to do with a file that cannot be written, the stop words of "stopwords.txt", the
// names of the files kept beside a database and what an interrupted password change left there, and
// whether another opener holds a database file.
#pragma once

#include <functional>

#include <string>

#include "word_set.h"
#include "results.h"

namespace Korvel
{

// The main window's title while a database is open: the file name without folder and extension, then for
// a read-only database a blank, the read-only word and a blank, then " - " and the base title.
std::wstring DatabaseWindowTitle(const std::wstring& path, bool readOnly, const std::wstring& readOnlyWord,
                                 const std::wstring& baseTitle);

// The file name with its extension, without the folder.
std::wstring DatabaseFileName(const std::wstring& path);

// Whether two paths name the same database file as this platform sees it: case-sensitively, after making
// both absolute and resolving every link that exists (a missing tail is compared as written).
bool SameDatabasePath(const std::wstring& a, const std::wstring& b);

// What opening does with an existing file.
enum class ReadOnlyHandling
{
    // The file can be written, or does not exist (yet): open it as it is.
    OPEN,
    // It cannot be written and needs no question: it opens read-only.
    OPEN_READ_ONLY,
    // It cannot be written: ask whether to open it read-only, copy it elsewhere or give up.
    ASK,
};
// openingReadOnly is the setting "OpeningReadOnly"; a file named "help.kvd" in any letter case never asks.
ReadOnlyHandling DecideReadOnly(bool exists, bool writable, long openingReadOnly, const std::wstring& path);

// Whether the path names the help database that comes with the program, "help.kvd" in the program's
// folder (in whatever spelling: relative, through links). It belongs to the installation, which every
// running copy shares: it is opened read-only and nothing is made beside it.
bool IsShippedHelpDatabase(const std::wstring& path, const std::wstring& programFolder);

// Whether the file at the path exists, and whether this process may write it and the folder it is in.
bool FileExists(const std::wstring& path);
bool FileIsWritable(const std::wstring& path);
// The same with the question whether a path may be written asked of `mayWrite`.
bool FileIsWritable(const std::wstring& path, const std::function<bool(const std::string&)>& mayWrite);
// The file's size in bytes; -1 when it is missing or no regular file.
long long FileSizeOf(const std::wstring& path);

// The open failure that means the file is protected by a password (or the password was wrong).
bool IsPasswordFailure(const Result& result);

// The stop words of a text: every non-empty line exactly as written (line ends "\n", "\r\n" or "\r" are
// not part of it). The encoding is found as a text file's is: a byte-order mark of UTF-8, UTF-16 or
// UTF-32, else UTF-8, and bytes that are no UTF-8 are read as Latin-1.
WordSet ParseStopWords(const std::string& bytes);
// Reads the file; false when it cannot be opened.
bool ReadStopWordsFile(const std::wstring& path, WordSet& words);

// The files kept beside a database, named by appending to its full path.
inline std::wstring BackupPathOf(const std::wstring& db)
{
    return db + L".bak";
}
inline std::wstring ConversionPathOf(const std::wstring& db)
{
    return db + L".enctmp";
}
inline std::wstring ProtectionBackupPathOf(const std::wstring& db)
{
    return db + L".enc.bak";
}

// Whether the file under a database's name holds nothing worth keeping: it is missing, has no byte, or is
// an unprotected database without a single item (as an open of the missing file makes). A file that
// cannot be opened without a password, or is open elsewhere, holds something.
bool DatabaseFileHoldsNothing(const std::wstring& db);
// What an interrupted change of the password protection may have left beside a database file that holds
// nothing: the original (".enc.bak") before the converted copy (".enctmp"), whichever holds data. Empty
// when the database file holds something or nothing is left.
std::wstring FindProtectionLeftover(const std::wstring& db);
// Puts the leftover under the database's name in one rename; false (nothing changed) when it failed.
bool RecoverProtectionLeftover(const std::wstring& db, const std::wstring& leftover);

// Whether a database file is open in another back end, of this or another process: its lock is tried and
// given back at once. A file that can be deleted while open is no sign on this platform; only the lock is.
bool IsDatabaseInUse(const std::wstring& path);

} // namespace Korvel
