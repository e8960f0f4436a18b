/*
 * Supports the database export with a password check, a test for an open database and a temporary
 * file. CExportTempFile goes from Create to Commit; destroyed without a successful Commit, it
 * deletes its file.
 */
#include "kvdb_exporter_rules.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "logger.h"
#include "utf.h"

namespace Korvel
{

ExportPasswordProblem CheckExportPassword(bool protect, const std::wstring& first, const std::wstring& second)
{
    if (!protect)
        return ExportPasswordProblem::None;
    if (first != second)
        return ExportPasswordProblem::Mismatch;
    // The two are equal by now, so this means both are empty.
    if (first.empty())
        return ExportPasswordProblem::Empty;
    return ExportPasswordProblem::None;
}

bool IsDatabaseInUse(const std::wstring& path)
{
    // A holder keeps its lock file while the database is open; no file, no holder.
    const int fd = ::open((WideToUtf8(path) + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // LOCK_NB makes the probe return at once. A lock it does get is released by the close below;
    // errors other than EWOULDBLOCK count as not held.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

CExportTempFile::~CExportTempFile()
{
    if (mPath.empty())
        return;
    const std::string path = WideToUtf8(mPath);
    ::unlink(path.c_str());
    // A lock file left by an open that failed half way.
    ::unlink((path + ".lock").c_str());
}

Result CExportTempFile::Create(const std::wstring& target)
{
    mTarget = target;
    // Lying beside the target keeps the later rename within one folder; mkstemp overwrites the six
    // X in place.
    std::string pattern = WideToUtf8(target) + ".exportXXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
    {
        KV_LOG(LOG_FAILURE) << "Could not create the temporary database beside " << WideToUtf8(target);
        return Result(ERR_TEMP_FILE);
    }
    ::close(fd);
    mPath = Utf8ToWide(pattern);
    return Result(RESULT_OK);
}

Result CExportTempFile::Commit()
{
    if (::rename(WideToUtf8(mPath).c_str(), WideToUtf8(mTarget).c_str()) != 0)
    {
        KV_LOG(LOG_FAILURE) << "Could not rename the new database to " << WideToUtf8(mTarget);
        return Result(ERR_FILE_WRITE);
    }
    // An empty path tells the destructor that nothing is left to delete.
    mPath.clear();
    return Result(RESULT_OK);
}

} // namespace Korvel
