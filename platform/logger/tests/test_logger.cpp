// The logging library: one shared log file, line levels and indentation, and the call stack records.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "logger.h"
#include "temp_dir.h"

using namespace Korvel;

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Restores the test main's log after a test that opens its own file.
class LoggerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mSaved = gLogFile.GetFilename();
        mSavedLevel = gLogFile.GetLevel();
        gLogFile.SetLevel(LOG_DEBUG);
    }
    void TearDown() override
    {
        gLogFile.SetLevel(mSavedLevel);
        gLogFile.Open(mSaved.empty() ? L"NUL" : mSaved);
    }
    Testing::TempDir mDir;
    std::wstring mSaved;
    int mSavedLevel = LOG_DETAIL;
};

void Inner()
{
    KV_ENTRY("Korvel::Test::Inner");
    throw std::runtime_error("boom");
}

void Outer()
{
    KV_ENTRY("Korvel::Test::Outer");
    Inner();
}
} // namespace

TEST_F(LoggerTest, LinesCarryLevelAndIndentationOfTheirCaller)
{
    ASSERT_TRUE(gLogFile.Open(mDir.WFile("a.log")));
    {
        KV_DBENTRY_ARGS("Korvel::CDbBackend::ReadItem", L"itemId=5");
        KV_LOG(LOG_FAILURE) << "inside " << 42 << ' ' << true << L" \u00C4";
    }
    KV_LOG(LOG_DETAIL) << "after";
    const std::string text = ReadAll(mDir.File("a.log"));
    EXPECT_NE(text.find(" 1 DBKEntry: Korvel::CDbBackend::ReadItem; itemId=5\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 4    inside 42 1 \xC3\x84\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 0 after\n"), std::string::npos) << text;
    EXPECT_EQ(gLogFile.GetIndent(), 0);
}

// The shipped level leaves out the debug lines and the entries of per-row helpers, which still appear
// on the call stack; detail (level 0) stays. The debug level writes them, showing level 0.
TEST_F(LoggerTest, DebugLinesAreWrittenOnlyAtTheDebugLevel)
{
    if (!std::getenv("KORVEL_LOG_LEVEL"))
        EXPECT_EQ(CLogFile().GetLevel(), LOG_DETAIL);
    ASSERT_TRUE(gLogFile.Open(mDir.WFile("level.log")));
    const auto lines = [&]
    {
        gLogFile.Clear();
        {
            KV_ENTRY("Korvel::Test::Operation");
            KV_DETAIL_ENTRY("Korvel::Test::PerRow");
            EXPECT_EQ(gCallStack.GetStack().back(), "Korvel::Test::PerRow");
            KV_LOG(LOG_DEBUG) << "row 1";
            KV_LOG(LOG_DETAIL) << "operation detail";
            KV_LOG(LOG_WARNING) << "odd row";
        }
        return ReadAll(mDir.File("level.log"));
    };
    gLogFile.SetLevel(LOG_DETAIL);
    const std::string shipped = lines();
    EXPECT_NE(shipped.find(" 1 Korvel::Test::Operation\n"), std::string::npos) << shipped;
    EXPECT_NE(shipped.find(" 0       operation detail\n"), std::string::npos) << shipped;
    EXPECT_NE(shipped.find(" 3       odd row\n"), std::string::npos) << shipped;
    EXPECT_EQ(shipped.find("PerRow"), std::string::npos) << shipped;
    EXPECT_EQ(shipped.find("row 1"), std::string::npos) << shipped;
    gLogFile.SetLevel(LOG_DEBUG);
    const std::string debug = lines();
    EXPECT_NE(debug.find(" 0    Korvel::Test::PerRow\n"), std::string::npos) << debug;
    EXPECT_NE(debug.find(" 0       row 1\n"), std::string::npos) << debug;
    gLogFile.SetLevel(LOG_FAILURE);
    EXPECT_EQ(lines(), "");
}

namespace
{
// A branch operation's shapes: a back-end entry point that calls others for its rows, and a walk that
// calls itself for the levels of a branch.
void ReadRow(int id)
{
    KV_DBENTRY_ARGS("Korvel::Test::ReadItem", L"itemId=" + std::to_wstring(id));
    {
        KV_ENTRY("Korvel::Test::ReadHelper");
        KV_LOG(LOG_DETAIL) << "row detail " << id;
    }
    if (id == 2)
        KV_LOG(LOG_WARNING) << "odd row " << id;
}

void Walk(int depth)
{
    KV_ENTRY_ARGS("Korvel::Test::Walk", L"depth=" + std::to_wstring(depth));
    KV_LOG(LOG_DETAIL) << "level " << depth;
    if (depth < 3)
        Walk(depth + 1);
}

void ThrowingRow()
{
    KV_DBENTRY("Korvel::Test::ThrowingRow");
    throw std::runtime_error("row failed");
}
} // namespace

// At the shipped level an operation writes its own lines; its rows (entry points it calls) and all they
// call write only warnings and worse, and a walk into itself writes one entry line. The debug level
// writes every row.
TEST_F(LoggerTest, RowsOfAnOperationAreDebugLines)
{
    ASSERT_TRUE(gLogFile.Open(mDir.WFile("rows.log")));
    const auto lines = [&]
    {
        gLogFile.Clear();
        {
            KV_DBENTRY("Korvel::Test::CopyBranch");
            for (int id = 1; id <= 3; ++id)
                ReadRow(id);
            Walk(1);
            try
            {
                ThrowingRow();
            }
            catch (const std::runtime_error&)
            {
            }
            KV_LOG(LOG_DETAIL) << "copied";
        }
        // Alone, the row's function is an operation of its own again.
        ReadRow(9);
        return ReadAll(mDir.File("rows.log"));
    };
    gLogFile.SetLevel(LOG_DETAIL);
    const std::string shipped = lines();
    struct Case
    {
        const char* text;
        bool shipped;
    };
    const Case cases[] = {
        {" 1 DBKEntry: Korvel::Test::CopyBranch\n", true},
        {"DBKEntry: Korvel::Test::ReadItem; itemId=1\n", false},
        {" 0       Korvel::Test::ReadHelper\n", false},
        {"row detail 1\n", false},
        {" 3       odd row 2\n", true},
        {" 1    Korvel::Test::Walk; depth=1\n", true},
        {" 0       level 1\n", true},
        {"Walk; depth=2", false},
        {"level 3\n", true},
        {"ThrowingRow", false},
        {" 0    copied\n", true},
        {" 1 DBKEntry: Korvel::Test::ReadItem; itemId=9\n", true},
        {" 1    Korvel::Test::ReadHelper\n", true},
        {" 0       row detail 9\n", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shipped.find(c.text) != std::string::npos, c.shipped) << c.text << "\n" << shipped;
    EXPECT_EQ(gLogFile.GetIndent(), 0);

    gLogFile.SetLevel(LOG_DEBUG);
    const std::string debug = lines();
    for (const Case& c : cases)
        EXPECT_NE(debug.find(c.text), std::string::npos) << c.text << "\n" << debug;
    EXPECT_NE(debug.find(" 0    DBKEntry: Korvel::Test::ReadItem; itemId=3\n"), std::string::npos) << debug;
    EXPECT_NE(debug.find(" 0          Korvel::Test::Walk; depth=3\n"), std::string::npos) << debug;
}

// Other files written through CLog (the test drivers' files) keep every line inside a row.
TEST_F(LoggerTest, RowsLeaveOtherFilesWhole)
{
    CLogFile other;
    ASSERT_TRUE(other.Open(mDir.WFile("other.txt")));
    gLogFile.SetLevel(LOG_DETAIL);
    {
        KV_DBENTRY("Korvel::Test::Operation");
        KV_DBENTRY("Korvel::Test::Row");
        CLog(LOG_DETAIL, other) << "selection 5";
    }
    other.Close();
    EXPECT_NE(ReadAll(mDir.File("other.txt")).find("selection 5\n"), std::string::npos);
}

TEST_F(LoggerTest, NulDiscardsAndKeepsItsName)
{
    ASSERT_TRUE(gLogFile.Open(L"NUL"));
    KV_LOG(LOG_DETAIL) << "lost";
    EXPECT_EQ(gLogFile.GetFilename(), L"NUL");
    EXPECT_TRUE(gLogFile.Clear());
}

TEST_F(LoggerTest, ClearEmptiesTheFile)
{
    CLogFile file;
    EXPECT_FALSE(file.Clear());
    ASSERT_TRUE(file.Open(mDir.WFile("c.txt")));
    file << std::wstring(L"old state\n");
    ASSERT_TRUE(file.Clear());
    file << std::wstring(L"new");
    EXPECT_EQ(ReadAll(mDir.File("c.txt")), "new");
    EXPECT_FALSE(file.Open(mDir.WFile("missing/dir/x.log")));
}

TEST_F(LoggerTest, TwoSharedObjectsWriteThroughOneLogFile)
{
    ASSERT_TRUE(gLogFile.Open(mDir.WFile("shared.log")));
    void* module = dlopen(KORVEL_LOGGER_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    using Write = void (*)(const char*);
    auto write = reinterpret_cast<Write>(dlsym(module, "LoggerProbeWrite"));
    ASSERT_NE(write, nullptr);
    KV_LOG(LOG_DETAIL) << "host line";
    write("module line");
    dlclose(module);
    const std::string text = ReadAll(mDir.File("shared.log"));
    EXPECT_NE(text.find("host line"), std::string::npos);
    EXPECT_NE(text.find("Korvel::LoggerProbe::Write"), std::string::npos);
    EXPECT_NE(text.find("probe: module line"), std::string::npos);
}

TEST_F(LoggerTest, CallStackKeepsTheRecordOfAnExceptionUntilTheNextNormalExit)
{
    const size_t depth = gCallStack.Depth();
    EXPECT_THROW(Outer(), std::runtime_error);
    EXPECT_EQ(gCallStack.Depth(), depth);
    const auto unwound = gCallStack.GetUnwoundStack();
    ASSERT_GE(unwound.size(), 2u);
    EXPECT_EQ(unwound[unwound.size() - 2], "Korvel::Test::Outer");
    EXPECT_EQ(unwound.back(), "Korvel::Test::Inner");

    ASSERT_TRUE(gLogFile.Open(mDir.WFile("stack.log")));
    {
        KV_ENTRY("Korvel::Test::Reporter");
        const CCallStack copy = gCallStack;
        gLogFile << copy;
    }
    const std::string text = ReadAll(mDir.File("stack.log"));
    EXPECT_NE(text.find("Call stack: "), std::string::npos);
    EXPECT_NE(text.find("Korvel::Test::Reporter"), std::string::npos);
    EXPECT_NE(text.find("Call stack at last exception: "), std::string::npos);
    EXPECT_NE(text.find("Korvel::Test::Outer > Korvel::Test::Inner"), std::string::npos) << text;
}

TEST_F(LoggerTest, AutoTestConnectionFilesOpenInTheNamedFolder)
{
    setenv("KORVEL_AUTOTEST_DIR", mDir.Path().c_str(), 1);
    EXPECT_TRUE(OpenAutoTestConnectionFiles());
    gAutoTestConnFile_Selection << std::wstring(L"item 5");
    unsetenv("KORVEL_AUTOTEST_DIR");
    EXPECT_EQ(ReadAll(mDir.File("autotest_selection.txt")), "item 5");
    for (CLogFile* f : {&gAutoTestConnFile_Tabs, &gAutoTestConnFile_OpenedItems, &gAutoTestConnFile_SearchResults,
             &gAutoTestConnFile_Selection})
        f->Close();
}

namespace
{
int sEvaluated = 0;

std::wstring CountedDetails()
{
    ++sEvaluated;
    return L"counted";
}

int CountedValue()
{
    ++sEvaluated;
    return 7;
}

void DetailedRow()
{
    KV_DBENTRY_ARGS("Korvel::Test::DetailedRow", CountedDetails());
    KV_DETAIL_ENTRY_ARGS("Korvel::Test::DetailedHelper", CountedDetails());
    KV_LOG(LOG_DEBUG) << "debug " << CountedValue();
    KV_LOG(LOG_DETAIL) << "row detail " << CountedValue();
}
} // namespace

// A line that is not written costs nothing: its details and pieces are not even evaluated, whether it is a
// debug line, a row inside an operation or a line of a discarded log.
TEST_F(LoggerTest, DetailsOfLinesThatAreNotWrittenAreNotEvaluated)
{
    ASSERT_TRUE(gLogFile.Open(mDir.WFile("details.log")));
    const auto run = [&]
    {
        sEvaluated = 0;
        KV_DBENTRY("Korvel::Test::Operation");
        DetailedRow();
        return sEvaluated;
    };
    gLogFile.SetLevel(LOG_DETAIL);
    EXPECT_EQ(run(), 0);
    gLogFile.Open(L"NUL");
    gLogFile.SetLevel(LOG_DEBUG);
    EXPECT_EQ(run(), 0);

    ASSERT_TRUE(gLogFile.Open(mDir.WFile("details.log")));
    EXPECT_EQ(run(), 4);
    const std::string text = ReadAll(mDir.File("details.log"));
    EXPECT_NE(text.find(" 0    DBKEntry: Korvel::Test::DetailedRow; counted\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 0       Korvel::Test::DetailedHelper; counted\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 0          debug 7\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 0          row detail 7\n"), std::string::npos) << text;

    // An operation of its own writes its entry line and details at the shipped level.
    gLogFile.SetLevel(LOG_DETAIL);
    sEvaluated = 0;
    DetailedRow();
    EXPECT_EQ(sEvaluated, 2);
}

// Every line reaches the file as it is written: right after a warning, inside an operation and after
// Close, a reader finds all of them.
TEST_F(LoggerTest, TheFileHoldsEveryLineWhenItIsRead)
{
    ASSERT_TRUE(gLogFile.Open(mDir.WFile("read.log")));
    gLogFile.SetLevel(LOG_DETAIL);
    {
        KV_DBENTRY("Korvel::Test::Operation");
        KV_LOG(LOG_DETAIL) << "step 1";
        EXPECT_NE(ReadAll(mDir.File("read.log")).find(" 0    step 1\n"), std::string::npos);
        KV_LOG(LOG_WARNING) << "odd";
        const std::string text = ReadAll(mDir.File("read.log"));
        EXPECT_NE(text.find(" 1 DBKEntry: Korvel::Test::Operation\n"), std::string::npos) << text;
        EXPECT_NE(text.find(" 3    odd\n"), std::string::npos) << text;
        KV_LOG(LOG_DETAIL) << "step 2";
    }
    gLogFile.Close();
    const std::string text = ReadAll(mDir.File("read.log"));
    EXPECT_NE(text.find(" 0    step 2\n"), std::string::npos) << text;
    // Lines after Close are lost, not kept for a later file.
    KV_LOG(LOG_WARNING) << "after close";
    ASSERT_TRUE(gLogFile.Open(mDir.WFile("read.log")));
    KV_LOG(LOG_DETAIL) << "reopened";
    const std::string again = ReadAll(mDir.File("read.log"));
    EXPECT_EQ(again.find("after close"), std::string::npos) << again;
    EXPECT_EQ(again.find(text), 0u) << again;
    EXPECT_NE(again.find(" 0 reopened\n"), std::string::npos) << again;
}

// A process that dies right after its lines leaves them in the file: the crash reports rely on the lines
// that led to the crash.
TEST_F(LoggerTest, LinesWrittenBeforeAnAbortAreInTheFile)
{
    const std::string path = mDir.File("crash.log");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        gLogFile.Open(mDir.WFile("crash.log"));
        gLogFile.SetLevel(LOG_DETAIL);
        KV_DBENTRY("Korvel::Test::Crashing");
        for (int i = 0; i < 100; ++i)
            KV_LOG(LOG_DETAIL) << "line " << i;
        std::signal(SIGABRT, SIG_DFL);
        std::abort();
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string text = ReadAll(path);
    EXPECT_NE(text.find(" 1 DBKEntry: Korvel::Test::Crashing\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 0    line 99\n"), std::string::npos) << text;
}

namespace
{
std::chrono::system_clock::time_point sNow;

std::chrono::system_clock::time_point FixedNow()
{
    return sNow;
}

// The stamp a line written at the time shows, formatted in full.
std::string Stamp(std::chrono::system_clock::time_point at)
{
    using namespace std::chrono;
    const std::time_t t = system_clock::to_time_t(time_point_cast<seconds>(at));
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    char line[80];
    std::snprintf(line, sizeof line, "%s.%03d", text,
                  static_cast<int>(duration_cast<milliseconds>(at - time_point_cast<seconds>(at)).count()));
    return line;
}
} // namespace

// The date and second of the stamp are formatted once a second: lines on either side of a second's end,
// a minute's and a day's, and a clock set back, each show their own time.
TEST_F(LoggerTest, TimeStampsAreRightAcrossSecondBoundaries)
{
    using namespace std::chrono;
    ASSERT_TRUE(gLogFile.Open(mDir.WFile("stamp.log")));
    CLogFile::SetClock(&FixedNow);
    const system_clock::time_point base = system_clock::from_time_t(1767225599); // a day's last second
    const milliseconds offsets[] = {milliseconds(0),     milliseconds(998),  milliseconds(999),
                                    milliseconds(1000),  milliseconds(1001), milliseconds(61000),
                                    milliseconds(59999), milliseconds(5),    milliseconds(86401007)};
    std::string expected;
    for (const milliseconds offset : offsets)
    {
        sNow = base + offset;
        KV_LOG(LOG_DETAIL) << "at " << offset.count();
        expected += Stamp(sNow) + " 0 at " + std::to_string(offset.count()) + "\n";
    }
    CLogFile::SetClock(nullptr);
    EXPECT_EQ(ReadAll(mDir.File("stamp.log")), expected);
}

// Lines from several threads at once are each whole, and every thread's lines keep their order.
TEST_F(LoggerTest, LinesFromSeveralThreadsStayWholeAndInOrder)
{
    ASSERT_TRUE(gLogFile.Open(mDir.WFile("threads.log")));
    gLogFile.SetLevel(LOG_DETAIL);
    constexpr int kThreads = 6;
    constexpr int kLines = 2000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [t]
            {
                const std::string padding(t * 40, 'x');
                for (int i = 0; i < kLines; ++i)
                    KV_LOG(LOG_DETAIL) << "thread " << t << " line " << i << " " << padding << " end";
            });
    for (std::thread& thread : threads)
        thread.join();
    gLogFile.Close();

    std::istringstream in(ReadAll(mDir.File("threads.log")));
    const std::regex shape(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} 0 +thread (\d) line (\d+) (x*) end)");
    int next[kThreads] = {};
    int count = 0;
    for (std::string line; std::getline(in, line); ++count)
    {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
        const int t = std::stoi(match[1]);
        ASSERT_LT(t, kThreads);
        EXPECT_EQ(std::stoi(match[2]), next[t]) << line;
        EXPECT_EQ(match[3].length(), static_cast<size_t>(t * 40)) << line;
        next[t] = std::stoi(match[2]) + 1;
    }
    EXPECT_EQ(count, kThreads * kLines);
}

namespace
{
// Logs from its destructor, as objects do that a thread or the program ends.
struct LogsWhenDestroyed
{
    std::string text;
    ~LogsWhenDestroyed() { KV_LOG(LOG_DETAIL) << text; }
};
} // namespace

// Lines written while a thread ends, after its other objects are gone, still reach the file whole, short or
// longer than a line usually is.
TEST_F(LoggerTest, LinesWrittenWhileAThreadEndsAreWhole)
{
    ASSERT_TRUE(gLogFile.Open(mDir.WFile("exit.log")));
    gLogFile.SetLevel(LOG_DETAIL);
    const std::string longText(5000, 'y');
    std::thread(
        [&]
        {
            // Made before the thread's first line, so it is destroyed after what that line made.
            thread_local LogsWhenDestroyed lastWords;
            lastWords.text = "last words " + longText;
            KV_LOG(LOG_DETAIL) << "first line";
            thread_local LogsWhenDestroyed shortWords;
            shortWords.text = "short words";
        })
        .join();
    const std::string text = ReadAll(mDir.File("exit.log"));
    EXPECT_NE(text.find(" 0 first line\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 0 short words\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 0 last words " + longText + "\n"), std::string::npos);
}
