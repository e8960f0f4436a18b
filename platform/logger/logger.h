// The logging library: one log file per process (gLogFile) that every module writes to, log lines with
// a level, and the call stack of running functions (gCallStack) that crash and assertion reports print.
//
// A line reads "<local time> <level> <indentation><text>". Every function logs its qualified name on
// entry through KV_ENTRY, which also keeps the name on gCallStack and indents the lines of its callees.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#define KV_LOGGER_API __attribute__((visibility("default")))

namespace Korvel
{

// Log levels as every caller passes them.
enum LogLevel
{
    // Below detail: each statement, row and per-row helper of an operation, written only when asked for
    // (KORVEL_LOG_LEVEL=-1); its lines show level 0.
    LOG_DEBUG = -1,
    LOG_DETAIL = 0,
    LOG_ENTRY = 1,
    LOG_MINOR = 2,
    LOG_WARNING = 3,
    LOG_FAILURE = 4,
    LOG_UNEXPECTED = 5,
};

class KV_LOGGER_API CLogFile
{
public:
    CLogFile();
    ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Opens (appending) the file at the path; "NUL" discards everything written. Closes a file opened
    // before. Returns false when the file cannot be opened; lines are then lost until the next Open.
    bool Open(const std::wstring& path);
    void Close();
    // Empties the open file. Returns false when no file is open or it cannot be truncated.
    bool Clear();
    // The path given to the last Open, "NUL" included; empty before the first.
    std::wstring GetFilename() const;
    bool IsOpen() const;
    // True while lines go nowhere ("NUL" or no file): callers may skip building them.
    bool Discards() const;
    // Lines below the least level are dropped. It is LOG_DETAIL unless the environment variable
    // KORVEL_LOG_LEVEL names another (-1 to 5) when the process starts: the debug lines of every
    // statement and row cost more than the work they describe, so they are written only when asked for.
    void SetLevel(int leastLevel);
    int GetLevel() const;
    // True when a line of the level reaches the file.
    bool Writes(int level) const;

    // Appends the text as it stands (UTF-8 on disk).
    CLogFile& operator<<(const std::wstring& text);
    CLogFile& operator<<(const std::string& utf8);

    // Writes one finished line with the time, level and current indentation, in one write to the file, so
    // that a reader (or a crash right after) finds every line written before it whole.
    void WriteLine(int level, std::string_view utf8Text);
    // The same line from pieces, put together without temporaries.
    void WriteLine(int level, std::initializer_list<std::string_view> pieces);

    // The clock the time stamps read; tests set their own, nullptr restores the system clock.
    using Clock = std::chrono::system_clock::time_point (*)();
    static void SetClock(Clock clock);

    void Indent() { mIndent += 3; }
    void Unindent() { mIndent = mIndent >= 3 ? mIndent - 3 : 0; }
    int GetIndent() const { return mIndent; }

private:
    void WriteRaw(std::string_view bytes);
    // Called with the mutex held.
    void CloseFile();
    bool OpenFile(bool truncate);
    void UpdateWritable();

    // Guards the descriptor against Open, Clear and Close while a line is written.
    mutable std::mutex mMutex;
    int mFd = -1;
    bool mDiscard = false;
    // Read without the mutex by every function entry, many times per operation.
    std::atomic<bool> mWritable{false};
    std::atomic<int> mLeastLevel;
    std::wstring mFilename;
    std::string mPathBytes;
    int mIndent = 0;
};

KV_LOGGER_API extern CLogFile gLogFile;

// One log line. Pieces are streamed in; "\n" (or the destructor) ends the line.
class KV_LOGGER_API CLog
{
public:
    CLog(int level, CLogFile& file);
    ~CLog();
    CLog(const CLog&) = delete;
    CLog& operator=(const CLog&) = delete;

    CLog& operator<<(const char* text);
    CLog& operator<<(const std::string& text);
    CLog& operator<<(const wchar_t* text);
    CLog& operator<<(const std::wstring& text);
    CLog& operator<<(bool value);
    CLog& operator<<(char value);
    CLog& operator<<(int value);
    CLog& operator<<(unsigned value);
    CLog& operator<<(long value);
    CLog& operator<<(unsigned long value);
    CLog& operator<<(long long value);
    CLog& operator<<(unsigned long long value);
    CLog& operator<<(double value);
    // Kept for callers that flush after every piece; lines are written whole.
    CLog& flush() { return *this; }

private:
    void Append(std::string_view utf8);
    void EndLine();

    int mLevel;
    CLogFile& mFile;
    std::string mLine;
    bool mPending = false;
    bool mDiscarding;
};

// The names of the running functions, innermost last. When a function is left by an exception, the
// stack as it stood at the throw is kept as a second record until the next normal exit.
class KV_LOGGER_API CCallStack
{
public:
    // The text must live until the matching Pop (the entry macros pass literals).
    void Push(const char* qualifiedName);
    // unwinding: the function is being left by a propagating exception.
    void Pop(bool unwinding);

    std::vector<std::string> GetStack() const;
    std::vector<std::string> GetUnwoundStack() const;
    size_t Depth() const;

    CCallStack() = default;
    CCallStack(const CCallStack& other);
    CCallStack& operator=(const CCallStack& other);

private:
    mutable std::mutex mMutex;
    // The names as the entry macros pass them (texts that live as long as the function runs), so that an
    // entry allocates nothing; the record of an exception keeps copies.
    std::vector<const char*> mStack;
    std::vector<std::string> mUnwound;
    bool mUnwinding = false;
};

KV_LOGGER_API extern CCallStack gCallStack;

// Writes both records of the stack, one line each, at level 1.
KV_LOGGER_API CLogFile& operator<<(CLogFile& file, const CCallStack& stack);

// The four files that test mode keeps up to date for outside test drivers.
KV_LOGGER_API extern CLogFile gAutoTestConnFile_Tabs;
KV_LOGGER_API extern CLogFile gAutoTestConnFile_OpenedItems;
KV_LOGGER_API extern CLogFile gAutoTestConnFile_SearchResults;
KV_LOGGER_API extern CLogFile gAutoTestConnFile_Selection;

// Opens the four files in the folder named by KORVEL_AUTOTEST_DIR, else beside the open log file, else
// in the current folder, as "autotest_tabs.txt", "autotest_opened_items.txt",
// "autotest_search_results.txt" and "autotest_selection.txt". Returns false when one fails.
KV_LOGGER_API bool OpenAutoTestConnectionFiles();

// UTF-8 of a wide text, with invalid code points written as U+FFFD; used for every line on disk.
KV_LOGGER_API std::string LogUtf8(const std::wstring& text);

// Logs a function's entry and keeps it on gCallStack until it returns or an exception leaves it.
class KV_LOGGER_API CFunctionScope
{
public:
    // prefix: "DBKEntry: " for back-end entry points, "USR: " for user actions, else empty.
    // details: text appended after the name ("; itemId=5"), or empty. level: LOG_ENTRY, or LOG_DEBUG for
    // the inner helpers that run once per statement or row (KV_DETAIL_ENTRY).
    CFunctionScope(const char* qualifiedName, const char* prefix = "", const std::wstring& details = {},
                   int level = LOG_ENTRY);
    // The level the entry line of the function would be written at if it were entered now, after the
    // rules for rows and walks; the macros build the details only when gLogFile writes that level.
    static int EntryLevel(const char* qualifiedName, const char* prefix, int level);
    ~CFunctionScope();
    CFunctionScope(const CFunctionScope&) = delete;
    CFunctionScope& operator=(const CFunctionScope&) = delete;

private:
    int mExceptionsAtEntry;
    bool mEntryPoint;
    bool mRow;
    const char* mOuter;
};

// The level a line of gLogFile is written at where it is called: below LOG_WARNING, inside a row, it is
// a debug line. A row is a back-end entry point called while another runs (an item read or added for
// each row of a branch copy or paste), with everything it calls: the operation logs its own lines, its
// rows only at the debug level. Likewise a function entered again from itself (a walk down the levels
// of a branch) writes its entry line at the debug level; the lines inside it keep their levels.
KV_LOGGER_API int RowLevel(int level);

// Lets KV_LOG be one expression whose pieces are evaluated only when the line is written.
struct LogVoidify
{
    void operator&(const CLog&) {}
};

} // namespace Korvel

#define KV_CONCAT_INNER(a, b) a##b
#define KV_CONCAT(a, b) KV_CONCAT_INNER(a, b)

// KV_ENTRY("Korvel::Class::Method") at the top of every function.
#define KV_ENTRY(name) ::Korvel::CFunctionScope KV_CONCAT(kvScope_, __LINE__)(name)
// The details of an entry line, evaluated only when the line is written.
#define KV_ENTRY_DETAILS(name, prefix, details, level)                                                       \
    (::Korvel::gLogFile.Writes(::Korvel::CFunctionScope::EntryLevel(name, prefix, level))                    \
         ? std::wstring(details)                                                                             \
         : std::wstring())
#define KV_SCOPE_ARGS(name, prefix, details, level)                                                          \
    ::Korvel::CFunctionScope KV_CONCAT(kvScope_, __LINE__)(                                                  \
        name, prefix, KV_ENTRY_DETAILS(name, prefix, details, level), level)
// KV_ENTRY_ARGS("Korvel::CDbBackend::ReadItem", L"itemId=" + std::to_wstring(itemId))
#define KV_ENTRY_ARGS(name, details) KV_SCOPE_ARGS(name, "", details, ::Korvel::LOG_ENTRY)
// The inner helpers called for every statement or row of an operation: on the call stack as any function,
// and their entry line at LOG_DEBUG, so that an operation costs its own lines, not one per row.
#define KV_DETAIL_ENTRY(name) ::Korvel::CFunctionScope KV_CONCAT(kvScope_, __LINE__)(name, "", {}, ::Korvel::LOG_DEBUG)
#define KV_DETAIL_ENTRY_ARGS(name, details) KV_SCOPE_ARGS(name, "", details, ::Korvel::LOG_DEBUG)
// Back-end entry points: "DBKEntry: <name>[; <details>]".
#define KV_DBENTRY(name) ::Korvel::CFunctionScope KV_CONCAT(kvScope_, __LINE__)(name, "DBKEntry: ")
#define KV_DBENTRY_ARGS(name, details) KV_SCOPE_ARGS(name, "DBKEntry: ", details, ::Korvel::LOG_ENTRY)
// Handlers of user actions: "USR: <name>".
#define KV_USRENTRY(name) ::Korvel::CFunctionScope KV_CONCAT(kvScope_, __LINE__)(name, "USR: ")

// KV_LOG(3) << "text" << value; the line ends at the end of the statement. The pieces are not evaluated
// when the line would not be written (a debug line at the shipped level).
#define KV_LOG(level)                                                                                        \
    !::Korvel::gLogFile.Writes(::Korvel::RowLevel(level))                                                    \
        ? (void)0                                                                                            \
        : ::Korvel::LogVoidify() & ::Korvel::CLog(level, ::Korvel::gLogFile)
