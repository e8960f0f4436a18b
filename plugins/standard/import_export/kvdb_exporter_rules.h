// The rules of the export to a new database that need no window: the answers of the protection
// question, and the new file's making under a temporary name beside the target, which takes the
// target's name only when the whole export succeeded.
#pragma once

#include <string>

#include "results.h"

namespace Korvel
{

// What is wrong with the protection answers, if anything.
enum class ExportPasswordProblem
{
    None,
    Empty,    // protection asked for without a password
    Mismatch, // the two fields differ
};

ExportPasswordProblem CheckExportPassword(bool protect, const std::wstring& first,
                                          const std::wstring& second);

// True when the database file at the path is open in this or another program: its lock file (the path
// with ".lock") is held. The file itself is not touched.
bool IsDatabaseInUse(const std::wstring& path);

// The new database's file while it is made: an empty file created exclusively (mode 0600) beside the
// target, named after it with a random ending, so that nothing else can have the name; the database
// engine makes a new database of an empty file. On success the caller either Commits it over the
// target or lets the destructor remove it (and its lock file).
class CExportTempFile
{
public:
    CExportTempFile() = default;
    ~CExportTempFile();
    CExportTempFile(const CExportTempFile&) = delete;
    CExportTempFile& operator=(const CExportTempFile&) = delete;

    // 1067 ("Could not create temporary file.") when the folder takes no new file.
    Result Create(const std::wstring& target);
    const std::wstring& Path() const { return mPath; }
    // Renames the finished file over the target, which is replaced whole; 1064 when the rename fails
    // (the target then stays as it was).
    Result Commit();

private:
    std::wstring mPath;
    std::wstring mTarget;
};

} // namespace Korvel
