// Copying one file with progress and a way to cancel. The copy is written to a hidden temporary file in the
// target's folder and renamed over the target only when it is complete, so the target name never holds half
// a copy: after a failure or a cancel, whatever stood under the target name before is still there.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Korvel::Shell
{

enum class CopyResult
{
    Copied,
    Cancelled,     // the progress callback answered false; nothing changed under the target name
    SourceMissing, // no such source file, or it is not a regular file
    TargetExists,  // the target exists and overwriting was not asked for
    Failed,        // reading, writing or renaming failed; CopyOutcome::error holds errno
};

struct CopyOutcome
{
    CopyResult result = CopyResult::Failed;
    int error = 0; // errno of the failing call, 0 otherwise

    bool Ok() const { return result == CopyResult::Copied; }
};

// Called before the first block and after every block with the bytes copied so far and the source's size;
// answering false cancels the copy.
using CopyProgress = std::function<bool(std::uint64_t done, std::uint64_t total)>;

struct CopyOptions
{
    bool overwrite = true;
    CopyProgress progress;               // may be empty
    std::size_t blockSize = 1024 * 1024; // bytes between two progress calls
};

// Copies the content, the permission bits and the modification time of a regular file. The source and the
// target may not be the same file (Failed with EINVAL, nothing touched).
CopyOutcome CopyFileTo(const std::wstring& source, const std::wstring& target,
                       const CopyOptions& options = {});

} // namespace Korvel::Shell
