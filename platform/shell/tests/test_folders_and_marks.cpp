// One folder level is made (an existing folder is fine); the program's own folder comes from the system,
// not from the working directory; the running-copy mark is shared by every copy and seen from outside.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <csignal>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "make_folder.h"
#include "program_folder.h"
#include "running_mark.h"
#include "runtime_folder.h"
#include "temp_dir.h"

using namespace Korvel::Shell;

TEST(MakeFolder, MakesOneLevelAndAcceptsAnExistingFolder)
{
    Korvel::Testing::TempDir dir;
    const std::wstring folder = dir.WFile("CrashRecovery ë");
    EXPECT_EQ(MakeFolder(folder, 0700), FolderResult::Created);
    struct stat st;
    ASSERT_EQ(stat(dir.File("CrashRecovery ë").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(MakeFolder(folder), FolderResult::Existed);
    EXPECT_TRUE(FolderReady(MakeFolder(folder)));

    EXPECT_EQ(MakeFolder(dir.WFile("missing/child")), FolderResult::Failed);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
    std::ofstream(dir.File("file")) << "x";
    EXPECT_EQ(MakeFolder(dir.WFile("file")), FolderResult::Failed);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(MakeFolder(L""), FolderResult::Failed);
}

TEST(ProgramFolder, IsTheFolderOfTheProgramFileWhateverTheWorkingDirectory)
{
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path("/");
    EXPECT_EQ(std::filesystem::path(ProgramPath()), exe);
    EXPECT_EQ(std::filesystem::path(ProgramFolder()), exe.parent_path());
    std::filesystem::current_path(before);
}

namespace
{

// A copy of the program, as far as the mark goes: a child process that takes the mark and keeps it until
// the test ends it.
class MarkHolder
{
public:
    MarkHolder()
    {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        mPid = fork();
        if (mPid == 0)
        {
            close(ready[0]);
            const char answer = HoldRunningMark() ? 'y' : 'n';
            if (write(ready[1], &answer, 1) != 1)
                _exit(2);
            close(ready[1]);
            for (;;)
                pause();
        }
        close(ready[1]);
        char answer = 0;
        EXPECT_EQ(read(ready[0], &answer, 1), 1);
        close(ready[0]);
        mHeld = answer == 'y';
    }
    ~MarkHolder() { End(SIGTERM); }

    bool Held() const { return mHeld; }

    // SIGKILL: as a crash would end it.
    void End(int signal)
    {
        if (mPid <= 0)
            return;
        kill(mPid, signal);
        waitpid(mPid, nullptr, 0);
        mPid = 0;
    }

private:
    pid_t mPid = 0;
    bool mHeld = false;
};

} // namespace

TEST(RunningMark, EveryCopyHoldsItAtOnceAndItGoesWithTheLast)
{
    Korvel::Testing::TempDir runtime;
    chmod(runtime.Path().c_str(), 0700);
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved = old ? old : "";
    setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);

    EXPECT_EQ(PrivateRuntimeFolder(), runtime.Path());
    EXPECT_EQ(RunningMarkPath(), runtime.Path() + "/CalvanetRunningDetection.lock");
    EXPECT_FALSE(IsProgramRunning());
    {
        MarkHolder first;
        MarkHolder second;
        EXPECT_TRUE(first.Held());
        EXPECT_TRUE(second.Held()) << "the mark never keeps a second copy from starting";
        EXPECT_TRUE(IsProgramRunning());
        first.End(SIGTERM);
        EXPECT_TRUE(IsProgramRunning());
        // A copy that crashed holds nothing.
        second.End(SIGKILL);
        EXPECT_FALSE(IsProgramRunning());
        // Looking did not take the mark from a copy that starts next.
        MarkHolder third;
        EXPECT_TRUE(third.Held());
        EXPECT_TRUE(IsProgramRunning());
    }
    EXPECT_FALSE(IsProgramRunning());
    EXPECT_TRUE(HoldRunningMark());
    EXPECT_TRUE(HoldRunningMark());
    EXPECT_TRUE(IsProgramRunning());
    struct stat st;
    ASSERT_EQ(stat(RunningMarkPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    if (old)
        setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    else
        unsetenv("XDG_RUNTIME_DIR");
}
