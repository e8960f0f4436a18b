// Files of outside editing (see external_edit_rules.h).
#include "external_edit_rules.h"

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <unistd.h>

#include "utf.h"

namespace Korvel
{

namespace
{
// Hands out the numbered files through a set of paths shared by the whole process. Taking a file
// creates it and records its path; releasing erases the record, so the number can be tried again.
// Paths are compared as text, so releasing and asking need the exact string that was handed out.
std::set<std::wstring>& TakenNames()
{
    static std::set<std::wstring> taken;
    return taken;
}
} // namespace

std::wstring ExternalEditPath(const std::wstring& folder, int n)
{
    return folder + L"/Calvanet_Rich_Text_Item_" + std::to_wstring(n) + L".rtf";
}

std::wstring TakeExternalEditFile(const std::wstring& folder, int& fd)
{
    fd = -1;
    if (folder.empty())
        return std::wstring();
    for (int n = 0; n < kExternalEditNames; ++n)
    {
        const std::wstring path = ExternalEditPath(folder, n);
        if (TakenNames().count(path))
            continue;
        // O_EXCL makes the check and the creation one step, so two processes trying the same
        // number cannot both get it.
        const int opened =
            ::open(WideToUtf8(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (opened < 0)
            continue; // a file of an earlier run, or a link: passed over, never removed
        TakenNames().insert(path);
        fd = opened;
        return path;
    }
    return std::wstring();
}

void ReleaseExternalEditFile(const std::wstring& path, bool removeFile)
{
    if (removeFile)
        ::unlink(WideToUtf8(path).c_str());
    TakenNames().erase(path);
}

bool IsExternalEditFileTaken(const std::wstring& path)
{
    return TakenNames().count(path) != 0;
}

} // namespace Korvel
