// Programs are started by absolute path with an argument vector that reaches them byte for byte: no shell
// reads it, no PATH is searched, nothing of ours is inherited but the standard streams, and no ended child
// is left for us to collect.
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fifo_reader.h"
#include "spawn.h"
#include "temp_dir.h"
#include "utf.h"

using namespace Korvel::Shell;
using Korvel::Utf8ToWide;

namespace
{

// A recorder program in a folder whose name has blanks and quotes: it writes each argument on a line of its
// own, then the open descriptors above the standard three, into the FIFO named by its first argument.
class Recorder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = mDir.File("a folder with \"double\" and 'single' quotes");
        ASSERT_EQ(mkdir(mFolder.c_str(), 0700), 0);
        mProgram = mFolder + "/rec ord \"it\".sh";
        std::ofstream script(mProgram);
        script << "#!/bin/sh\n"
                  "out=\"$1\"; shift\n"
                  "{ printf '%s\\n' \"$0\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done;\n"
                  "  for f in /proc/$$/fd/*; do printf 'fd %s\\n' \"${f##*/}\"; done; } > \"$out\"\n";
        script.close();
        ASSERT_EQ(chmod(mProgram.c_str(), 0755), 0);
        mFifo = mDir.File("out.fifo");
        ASSERT_EQ(mkfifo(mFifo.c_str(), 0600), 0);
    }

    // What the recorder wrote, read as it comes; empty when it wrote nothing within the limit.
    std::vector<std::string> ReadRecord()
    {
        const std::string text = Korvel::Shell::Testing::ReadFifo(mFifo);
        std::vector<std::string> lines;
        size_t start = 0;
        for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    Korvel::Testing::TempDir mDir;
    std::string mFolder;
    std::string mProgram;
    std::string mFifo;
};

} // namespace

TEST_F(Recorder, ArgumentsReachTheProgramAsTheyStand)
{
    const std::vector<std::wstring> args = {
        Utf8ToWide(mFifo), L"two words",  L"\"quoted\"", L"it's",        L"",
        L"$HOME",          L"; rm -rf /", L"*",          L"back\\slash", L"Zoë 日本"};
    // A descriptor opened without close-on-exec must not reach the program.
    const int leaked = dup2(open("/dev/null", O_RDONLY), 57);
    ASSERT_EQ(leaked, 57);

    const SpawnOutcome outcome = StartProgram(Utf8ToWide(mProgram), args);
    ASSERT_TRUE(outcome.started) << outcome.error;
    EXPECT_GT(outcome.pid, 0);
    const std::vector<std::string> lines = ReadRecord();
    close(leaked);

    ASSERT_GE(lines.size(), args.size());
    EXPECT_EQ(lines[0], mProgram);
    for (size_t i = 1; i < args.size(); ++i)
        EXPECT_EQ(lines[i], Korvel::WideToUtf8(args[i])) << "argument " << i;
    for (size_t i = args.size(); i < lines.size(); ++i)
        EXPECT_NE(lines[i], "fd 57");

    // The program runs detached: nothing is left for this process to collect.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

TEST_F(Recorder, PreparedCommandRunsAndReportsTheExitStatus)
{
    PreparedCommand command;
    EXPECT_FALSE(command.IsSet());
    EXPECT_EQ(command.Run(true), -1);
    EXPECT_FALSE(command.Set(L"bin/true", {}));
    EXPECT_FALSE(command.IsSet());

    ASSERT_TRUE(command.Set(L"/bin/sh", {L"-c", L"exit 7"}));
    EXPECT_EQ(command.Run(true), 7);
    // Set again: the new command replaces the old one whole.
    ASSERT_TRUE(command.Set(Utf8ToWide(mProgram), {Utf8ToWide(mFifo), L"a b"}));
    EXPECT_EQ(command.Run(false), 0);
    const std::vector<std::string> lines = ReadRecord();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "a b");
    command.Clear();
    EXPECT_FALSE(command.IsSet());
}

struct RefusedCase
{
    const char* name;
    std::wstring path;
    int error;
};

class RefusedPrograms : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(RefusedPrograms, AreNotStartedAndSayWhy)
{
    // "@" stands for a folder of the test's own, with a file in it that is not executable.
    Korvel::Testing::TempDir dir;
    std::ofstream(dir.File("notes.txt")) << "#!/bin/sh\n";
    chmod(dir.File("notes.txt").c_str(), 0644);
    std::wstring path = GetParam().path;
    if (!path.empty() && path[0] == L'@')
        path = Utf8ToWide(dir.Path()) + path.substr(1);
    const SpawnOutcome outcome = StartProgram(path, {L"x"});
    EXPECT_FALSE(outcome.started);
    EXPECT_EQ(outcome.pid, 0);
    EXPECT_EQ(outcome.error, GetParam().error) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Paths, RefusedPrograms,
                         ::testing::Values(RefusedCase{"bare name, never looked up on PATH", L"sh", EINVAL},
                                           RefusedCase{"relative path", L"./korvel_error_reporter", EINVAL},
                                           RefusedCase{"empty", L"", EINVAL},
                                           RefusedCase{"missing", L"/no/such/program", ENOENT},
                                           RefusedCase{"not executable", L"@/notes.txt", EACCES},
                                           RefusedCase{"a folder", L"/tmp", EACCES}));
