#include "file_recovery.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "i_settings.h"
#include "logger.h"
#include "registry_store.h"
#include "utf.h"

namespace Korvel
{

namespace
{

std::wstring LeafOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::wstring ValuePath(const std::wstring& path)
{
    return std::wstring(kRecoveryGroup) + L"/" + LeafOf(path);
}

// Creates the lock file exclusively and already locked: a new private file in the same folder is
// locked first and then linked under the lock file's name, which fails when that name exists. So no
// other process ever sees the lock file unlocked between its creation and its lock. -1 on failure.
int CreateHeldLockFile(const std::string& lockPath)
{
    std::string pattern = FolderOf(lockPath) + "/.korvel-lock-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    const bool ok = flock(fd, LOCK_EX | LOCK_NB) == 0 && link(name.data(), lockPath.c_str()) == 0;
    unlink(name.data());
    if (!ok)
    {
        close(fd);
        return -1;
    }
    return fd;
}

// The scan's attempt to delete a lock file: 0 when it was deleted, -1 when it is missing or still held.
// The file deleted is the one locked: a lock file that a new mark put under the same name meanwhile is
// left alone.
int TryRemoveLockFile(const std::string& lockPath)
{
    const int fd = open(lockPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return -1;
    int result = -1;
    struct stat held, named;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && lstat(lockPath.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino && unlink(lockPath.c_str()) == 0)
        result = 0;
    close(fd);
    return result;
}

bool Readable(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return regular;
}

std::string EnvFolder(const char* name)
{
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? std::string(value) : std::string();
}

} // namespace

CRecoveryLock::CRecoveryLock(ISettings* settings) : mSettings(settings)
{
}

CRecoveryLock::~CRecoveryLock()
{
    if (mLockFile >= 0)
        Release();
    if (mLockFile >= 0)
        close(mLockFile);
}

std::wstring CRecoveryLock::GenLockPath(const std::wstring& path)
{
    return path + L".lock";
}

void CRecoveryLock::Lock(const std::wstring& path)
{
    KV_ENTRY_ARGS("Korvel::CFileRenderer_Actions::CRecoveryLock::Lock", L"path=" + path);
    if (mLockFile >= 0)
    {
        KV_LOG(LOG_WARNING) << "lock file already opened";
        close(mLockFile);
        mLockFile = -1;
        mPath.clear();
    }
    mLockFile = CreateHeldLockFile(WideToUtf8(GenLockPath(path)));
    if (mLockFile < 0)
    {
        KV_LOG(LOG_WARNING) << "failed to open lock file";
        return;
    }
    mPath = path;
    CRegistryStore* store = CRegistryStore::Application();
    KV_LOG(LOG_DETAIL) << "Opening " << kRecoveryGroup;
    if (!store)
    {
        KV_LOG(LOG_UNEXPECTED) << "regKey could not be created/opened";
        return;
    }
    KV_LOG(LOG_DETAIL) << "Writing " << path << " to " << LeafOf(path);
    // The store's write is on disk when it returns: the mark survives a crash a moment later.
    if (!store->WriteText(ValuePath(path), path))
        KV_LOG(LOG_UNEXPECTED) << "Could not write";
}

void CRecoveryLock::Release()
{
    KV_ENTRY("Korvel::CFileRenderer_Actions::CRecoveryLock::Release");
    if (mLockFile < 0)
    {
        KV_LOG(LOG_WARNING) << "lock file not opened";
        return;
    }
    if (mPath.empty())
    {
        KV_LOG(LOG_WARNING) << "path empty";
        return;
    }
    // Deleted while still locked: a scan in another copy of the program can never take this mark for an
    // abandoned one in the moment between unlocking and deleting.
    const bool removed = unlink(WideToUtf8(GenLockPath(mPath)).c_str()) == 0;
    if (close(mLockFile) != 0)
        KV_LOG(LOG_WARNING) << "can't close";
    mLockFile = -1;
    if (!removed)
    {
        KV_LOG(LOG_WARNING) << "can't _wremove";
        return;
    }
    bool deleted = false;
    if (mSettings)
        deleted = mSettings->DeleteKey(ValuePath(mPath));
    else if (CRegistryStore* store = CRegistryStore::Application())
        deleted = store->DeleteValue(ValuePath(mPath));
    if (deleted)
        mPath.clear();
    else
        KV_LOG(LOG_WARNING) << "DeleteKey failed";
}

std::vector<std::wstring> CRecoveryLock::GetAbandonedFiles()
{
    KV_ENTRY("Korvel::CFileRenderer_Actions::CRecoveryLock::GetAbandonedFiles");
    std::vector<std::wstring> files;
    CRegistryStore* store = CRegistryStore::Application();
    const std::vector<std::wstring> names = store ? store->ListValues(kRecoveryGroup) : std::vector<std::wstring>();
    if (names.empty())
    {
        KV_LOG(LOG_DETAIL) << "GetFirstEntry did not succeed";
        return files;
    }
    std::vector<std::wstring> toDelete;
    for (const std::wstring& name : names)
    {
        std::wstring path;
        if (store->ReadText(std::wstring(kRecoveryGroup) + L"/" + name, path) != REG_FOUND)
            path.clear();
        if (path.empty())
        {
            KV_LOG(LOG_WARNING) << name << ": path empty";
            continue;
        }
        KV_LOG(LOG_ENTRY) << "entry: " << name;
        const std::string lockPath = WideToUtf8(GenLockPath(path));
        KV_LOG(LOG_DETAIL) << "Trying to remove lock file: " << Utf8ToWide(lockPath);
        const int result = TryRemoveLockFile(lockPath);
        KV_LOG(LOG_DETAIL) << "Result: " << result;
        if (result != 0)
            continue;
        if (Readable(WideToUtf8(path)))
        {
            KV_LOG(LOG_ENTRY) << "adding: " << path;
            files.push_back(path);
        }
        else
        {
            KV_LOG(LOG_WARNING) << "File " << path << " not readable";
        }
        toDelete.push_back(name);
    }
    for (const std::wstring& name : toDelete)
    {
        KV_LOG(LOG_DETAIL) << "Deleting key " << name;
        if (!store->DeleteValue(std::wstring(kRecoveryGroup) + L"/" + name))
            KV_LOG(LOG_WARNING) << "Could not delete: " << 0;
    }
    return files;
}

bool MakePrivateFolder(const std::string& path)
{
    if (path.empty())
        return false;
    if (mkdir(path.c_str(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & 077) == 0;
}

std::wstring OpenedCopiesFolder()
{
    std::string cache = EnvFolder("XDG_CACHE_HOME");
    if (cache.empty())
    {
        const std::string home = EnvFolder("HOME");
        if (home.empty())
            return std::wstring();
        cache = home + "/.cache";
    }
    // The cache folder itself may be shared with other programs: only made when missing.
    if (mkdir(cache.c_str(), 0700) != 0 && errno != EEXIST)
        return std::wstring();
    const char* key = std::getenv("KorvelRegKey");
    std::string appKey = key && *key ? key : "KorvelCalvanet";
    if (appKey.find('/') != std::string::npos || appKey == "." || appKey == "..")
        appKey = "KorvelCalvanet";
    const std::string app = cache + "/" + appKey;
    const std::string opened = app + "/opened-files";
    if (!MakePrivateFolder(app) || !MakePrivateFolder(opened))
    {
        KV_LOG(LOG_WARNING) << "No private folder for opened files: " << Utf8ToWide(opened);
        return std::wstring();
    }
    return Utf8ToWide(opened);
}

std::wstring ChooseOpenedCopyPath(const std::wstring& folder, const std::wstring& leafName)
{
    for (int n = 0; n < 16; ++n)
    {
        const std::wstring name = folder + L"/" + std::to_wstring(n) + L"." + leafName;
        const std::string bytes = WideToUtf8(name);
        struct stat st;
        // A copy with a lock file beside it is another page's, or waits for recovery: never removed.
        const bool marked = lstat(WideToUtf8(CRecoveryLock::GenLockPath(name)).c_str(), &st) == 0;
        if (!marked)
        {
            unlink(bytes.c_str());
            if (lstat(bytes.c_str(), &st) != 0 && errno == ENOENT)
                return name;
        }
        KV_LOG(LOG_DETAIL) << name << " exists, trying next";
    }
    return std::wstring();
}

} // namespace Korvel
