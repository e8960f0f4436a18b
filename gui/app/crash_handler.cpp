#include "crash_handler.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wx/intl.h>

#include "storix/db_backend.h"
#include "logger.h"
#include "spawn.h"
#include "utf.h"

namespace Korvel
{

std::atomic<bool> gCrashHandled{false};
std::atomic<bool> gExiting{false};

namespace
{

// How long the handler waits for the child that writes its log lines.
constexpr int kLogChildWaitMs = 3000;
constexpr const char* kRecoveryFolderName = "CrashRecovery";

// The paths of the recovery copy, in buffers of their own, so the handler reads them without allocating.
struct RecoveryPaths
{
    char folder[PATH_MAX] = {};
    char database[PATH_MAX] = {};
    char backup[PATH_MAX] = {};
    char journal[PATH_MAX] = {};
    char databaseName[NAME_MAX + 1] = {};
    char backupName[NAME_MAX + 1] = {};
    char journalName[NAME_MAX + 1] = {};
};

// Swapped whole, like the prepared commands: a handler in flight keeps reading the one it took, and the
// one before is freed only at the swap after.
std::atomic<RecoveryPaths*> sRecovery{nullptr};
RecoveryPaths* sRetiredRecovery = nullptr;

std::atomic<int> sLogFd{-1};
int sRetiredLogFd = -1;

// Set while the crash filter runs: log lines then go through a forked child.
volatile sig_atomic_t sInSignalHandler = 0;

std::wstring sProgramFolder;
std::wstring sLogPath = L"NUL";
std::wstring sDatabasePath;

Shell::PreparedCommand& BoxPlain()
{
    static Shell::PreparedCommand command;
    return command;
}

Shell::PreparedCommand& BoxWithFolder()
{
    static Shell::PreparedCommand command;
    return command;
}

Shell::PreparedCommand& Reporter()
{
    static Shell::PreparedCommand command;
    return command;
}

bool CopyInto(char* target, size_t size, const std::string& text)
{
    if (text.size() >= size)
        return false;
    std::memcpy(target, text.c_str(), text.size() + 1);
    return true;
}

void SleepMs(long ms)
{
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR)
    {
    }
}

// Runs the logging in a forked child while a crash signal is handled (where the logger's locks and
// allocation are out of bounds), else here. Answers whether the lines were written.
template <class Lines> bool CrashLog(const Lines& lines)
{
    if (!sInSignalHandler)
    {
        lines();
        return true;
    }
    const pid_t child = _Fork();
    if (child == 0)
    {
        // A crash of the child must not handle the crash a second time.
        for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
            std::signal(signal, SIG_DFL);
        lines();
        _exit(0);
    }
    if (child < 0)
        return false;
    int status = 0;
    for (int waited = 0; waited < kLogChildWaitMs; waited += 10)
    {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR)
            return false;
        SleepMs(10);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
}

void WriteRawLine(const char* text)
{
    const int fd = sLogFd.load();
    if (fd < 0)
        return;
    Shell::WriteToFd(fd, text);
    Shell::WriteToFd(fd, "\n");
}

// Copies the file into the open folder under the name, replacing an earlier copy; signal-safe. False
// when the source cannot be read or the copy not written whole.
bool CopyFileInto(const char* source, int folderFd, const char* name)
{
    static char buffer[64 * 1024];
    const int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const int out = openat(folderFd, name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = out >= 0;
    while (ok)
    {
        const ssize_t got = read(in, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;)
        {
            const ssize_t put = write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
    }
    if (out >= 0 && close(out) != 0)
        ok = false;
    close(in);
    return ok;
}

bool Exists(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

// The copy of the database with its ".bak" and, when the engine has one open, its journal: a copy
// without the journal of a write in progress would be inconsistent, and a journal left from an earlier
// crash beside a copy that needs none would damage it.
bool SaveRecoveryCopy(const RecoveryPaths& paths)
{
    if (mkdir(paths.folder, 0700) != 0 && errno != EEXIST)
        return false;
    const int folderFd = open(paths.folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    if (Exists(paths.journal))
        CopyFileInto(paths.journal, folderFd, paths.journalName);
    else
        unlinkat(folderFd, paths.journalName, 0);
    const bool saved = CopyFileInto(paths.database, folderFd, paths.databaseName);
    if (Exists(paths.backup))
        CopyFileInto(paths.backup, folderFd, paths.backupName);
    close(folderFd);
    return saved;
}

std::wstring AbsolutePath(const std::wstring& path)
{
    if (path.empty() || path[0] == L'/')
        return path;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd))
        return path;
    return Utf8ToWide(std::string(cwd)) + L"/" + path;
}

void PrepareReporter()
{
    if (sProgramFolder.empty())
        return;
    Reporter().Set(sProgramFolder + L"/korvel_error_reporter", {sLogPath});
}

void PrepareBoxes()
{
    if (sProgramFolder.empty())
        return;
    const std::wstring box = sProgramFolder + L"/korvel_crash_box";
    BoxPlain().Set(box, {CrashBoxText(std::wstring())});
    if (sDatabasePath.empty())
        BoxWithFolder().Clear();
    else
        BoxWithFolder().Set(box, {CrashBoxText(CrashRecoveryFolder(sDatabasePath))});
}

class CRecoverySubscriber : public ISubscriber
{
public:
    void DbEvent_OnOpenDatabase(const std::wstring& path) override { PrepareCrashRecovery(path); }
    void DbEvent_OnCloseDatabase() override { PrepareCrashRecovery(std::wstring()); }
};

} // namespace

std::wstring CrashRecoveryFolder(const std::wstring& databasePath)
{
    const std::wstring path = AbsolutePath(databasePath);
    const std::wstring::size_type slash = path.rfind(L'/');
    const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
    return folder + L"/" + Utf8ToWide(std::string(kRecoveryFolderName));
}

std::wstring CrashBoxText(const std::wstring& recoveryFolder)
{
    std::wstring text = wxGetTranslation("Oops! Calvanet has just crashed.").ToStdWstring();
    if (!recoveryFolder.empty())
    {
        text += L"\n\n";
        text += wxGetTranslation("Your database (and its most recent backup, if available) were saved in the "
                                 "following folder: ")
                    .ToStdWstring();
        text += L"\n" + recoveryFolder;
    }
    text += L"\n\n";
    text += wxGetTranslation("Please report this crash to the author.").ToStdWstring();
    return text;
}

void PrepareCrashHandling(const std::wstring& programFolder)
{
    sProgramFolder = programFolder;
    PrepareReporter();
    PrepareBoxes();
}

void PrepareCrashReport(const std::wstring& logPath)
{
    sLogPath = logPath;
    PrepareReporter();
    int fd = -1;
    if (logPath != L"NUL")
        fd = open(WideToUtf8(logPath).c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    const int previous = sLogFd.exchange(fd);
    if (sRetiredLogFd >= 0)
        close(sRetiredLogFd);
    sRetiredLogFd = previous;
}

void PrepareCrashRecovery(const std::wstring& databasePath)
{
    sDatabasePath = AbsolutePath(databasePath);
    RecoveryPaths* paths = nullptr;
    if (!sDatabasePath.empty())
    {
        paths = new RecoveryPaths;
        const std::string database = WideToUtf8(sDatabasePath);
        const std::string name = database.substr(database.rfind('/') + 1);
        const bool fits =
            CopyInto(paths->folder, sizeof paths->folder, WideToUtf8(CrashRecoveryFolder(sDatabasePath))) &&
            CopyInto(paths->database, sizeof paths->database, database) &&
            CopyInto(paths->backup, sizeof paths->backup, database + ".bak") &&
            CopyInto(paths->journal, sizeof paths->journal, database + "-journal") &&
            CopyInto(paths->databaseName, sizeof paths->databaseName, name) &&
            CopyInto(paths->backupName, sizeof paths->backupName, name + ".bak") &&
            CopyInto(paths->journalName, sizeof paths->journalName, name + "-journal");
        if (!fits)
        {
            KV_LOG(LOG_WARNING) << "No crash copy for a path this long: " << sDatabasePath;
            delete paths;
            paths = nullptr;
        }
    }
    RecoveryPaths* previous = sRecovery.exchange(paths);
    delete sRetiredRecovery;
    sRetiredRecovery = previous;
    PrepareBoxes();
}

ISubscriber& CrashRecoverySubscriber()
{
    static CRecoverySubscriber subscriber;
    return subscriber;
}

void HandleCrash()
{
    const RecoveryPaths* paths = sRecovery.load();
    bool saved = false;
    if (paths)
    {
        CrashLog([paths] { KV_LOG(LOG_DETAIL) << "bakdir=" << paths->folder; });
        saved = SaveRecoveryCopy(*paths);
    }
    // The box is waited for, as the user reads it before the reporter comes up.
    (saved && BoxWithFolder().IsSet() ? BoxWithFolder() : BoxPlain()).Run(true);
    Reporter().Run(false);
}

Shell::CrashAnswer CrashFilter(const Shell::CrashInfo& info)
{
    sInSignalHandler = 1;
    const bool handledBefore = gCrashHandled.exchange(true);
    const bool logged = CrashLog(
        [&info, handledBefore]
        {
            KV_LOG(LOG_UNEXPECTED) << "Unhandled structured exception";
            KV_LOG(LOG_DETAIL) << Shell::CrashSignalName(info.signal) << ", code " << info.code
                               << ", address " << reinterpret_cast<unsigned long>(info.address);
            const CCallStack stack = gCallStack;
            gLogFile << stack;
            const int fd = sLogFd.load();
            if (fd >= 0)
                Shell::WriteBacktrace(fd);
            if (handledBefore)
                KV_LOG(LOG_ENTRY) << "Prevented double crash";
        });
    if (!logged)
    {
        WriteRawLine("Unhandled structured exception");
        if (handledBefore)
            WriteRawLine("Prevented double crash");
    }
    if (handledBefore || gExiting.load())
        return Shell::CrashAnswer::EndQuietly;
    HandleCrash();
    return Shell::CrashAnswer::SystemHandling;
}

} // namespace Korvel
