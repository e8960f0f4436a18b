// A program run to its end: both pipes are read as data arrives, so neither fills up; a program that
// runs past its limit is killed; a missing one is reported, not run through a search.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "run_captured.h"

using namespace Korvel::Shell;
using namespace std::chrono_literals;

namespace
{

CapturedRun RunShell(const std::wstring& script, std::string& output, std::chrono::milliseconds limit = 20s)
{
    return RunProgramCaptured(L"/bin/sh", {L"-c", script}, limit,
                              [&](const char* bytes, size_t count) { output.append(bytes, count); });
}

TEST(RunCaptured, ReadsBothPipesWhileTheProgramWritesMuchToEach)
{
    std::string output;
    // 1 MB to standard error before and after 1 MB to standard output: far more than a pipe holds.
    const CapturedRun run = RunShell(L"head -c 1000000 /dev/zero >&2; head -c 1000000 /dev/zero | tr '\\0' a;"
                                     L" head -c 1000000 /dev/zero >&2; exit 3",
                                     output);
    ASSERT_TRUE(run.started);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(output, std::string(1000000, 'a'));
    EXPECT_EQ(run.errorText.size(), 2000000u);
}

TEST(RunCaptured, KillsAProgramThatRunsPastItsLimit)
{
    std::string output;
    const auto start = std::chrono::steady_clock::now();
    const CapturedRun run = RunShell(L"printf partial; exec sleep 60", output, 300ms);
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.timedOut);
    EXPECT_EQ(run.exitCode, -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST(RunCaptured, AMissingOrRelativeProgramIsNotStarted)
{
    std::string output;
    CapturedRun run = RunProgramCaptured(L"/nonexistent/ferrix", {}, 1s, [&](const char*, size_t) {});
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.error, ENOENT);
    run = RunProgramCaptured(L"sh", {L"-c", L"true"}, 1s, [&](const char*, size_t) {});
    EXPECT_FALSE(run.started);
    EXPECT_EQ(run.error, EINVAL);
}

} // namespace
