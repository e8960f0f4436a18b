// The logging library's implementation. All state is process-wide and lives in this one shared
// object, so every module that links it writes to the same file.
#include "logger.h"

#include "utf.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>

namespace Korvel
{

CLogFile gLogFile;
CCallStack gCallStack;
CLogFile gAutoTestConnFile_Tabs;
CLogFile gAutoTestConnFile_OpenedItems;
CLogFile gAutoTestConnFile_SearchResults;
CLogFile gAutoTestConnFile_Selection;

std::string LogUtf8(const std::wstring& text)
{
    return WideToUtf8(text);
}

// ---- CLogFile ----

namespace
{
int LeastLevelFromEnvironment()
{
    const char* value = std::getenv("KORVEL_LOG_LEVEL");
    if (value && value[0] >= '0' && value[0] <= '5' && value[1] == '\0')
        return value[0] - '0';
    if (value && std::string(value) == "-1")
        return LOG_DEBUG;
    return LOG_DETAIL;
}

std::atomic<CLogFile::Clock> sClock{nullptr};

std::chrono::system_clock::time_point Now()
{
    const CLogFile::Clock clock = sClock.load(std::memory_order_relaxed);
    return clock ? clock() : std::chrono::system_clock::now();
}

// The date and second of a stamp change once a second: each thread formats them once for the second it
// last wrote in, and every line adds the milliseconds.
struct StampCache
{
    std::time_t second = static_cast<std::time_t>(-1);
    char text[32] = {};
    size_t length = 0;
};

thread_local StampCache tStamp;

// Each thread puts its lines together here, so that a line costs no allocation; a longer one takes a string
// of its own. A plain array: lines are still written while the program exits, after the thread's objects
// with destructors are gone.
constexpr size_t kLineBufferSize = 1024;
thread_local char tLine[kLineBufferSize];

// Puts a line together in the thread's buffer while it fits, else in a string of its own.
class CLineBuilder
{
public:
    explicit CLineBuilder(size_t expected)
    {
        if (expected > kLineBufferSize)
        {
            mLong.reserve(expected);
            mData = nullptr;
        }
    }
    void append(const char* data, size_t size)
    {
        if (mData)
        {
            std::memcpy(mData + mSize, data, size);
            mSize += size;
        }
        else
            mLong.append(data, size);
    }
    void append(size_t count, char c)
    {
        if (mData)
        {
            std::memset(mData + mSize, c, count);
            mSize += count;
        }
        else
            mLong.append(count, c);
    }
    std::string_view view() const { return mData ? std::string_view(mData, mSize) : std::string_view(mLong); }

private:
    char* mData = tLine;
    size_t mSize = 0;
    std::string mLong;
};

template <class Line> void AppendStamp(Line& line, std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    const long long ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    // Floor division, so that a time before 1970 still splits into its second and milliseconds.
    long long seconds = ms / 1000;
    int millis = static_cast<int>(ms % 1000);
    if (millis < 0)
    {
        millis += 1000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    StampCache& cache = tStamp;
    if (cache.second != t)
    {
        std::tm local{};
        localtime_r(&t, &local);
        cache.length = std::strftime(cache.text, sizeof cache.text, "%Y-%m-%d %H:%M:%S", &local);
        cache.second = t;
    }
    line.append(cache.text, cache.length);
    const char digits[4] = {'.', static_cast<char>('0' + millis / 100),
                            static_cast<char>('0' + millis / 10 % 10), static_cast<char>('0' + millis % 10)};
    line.append(digits, sizeof digits);
}

// Writes the bytes whole: a write may be cut short by a signal or a full pipe.
void WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0)
    {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}
} // namespace

CLogFile::CLogFile() : mLeastLevel(LeastLevelFromEnvironment()) {}

void CLogFile::SetClock(Clock clock)
{
    sClock.store(clock, std::memory_order_relaxed);
}

void CLogFile::SetLevel(int leastLevel)
{
    mLeastLevel.store(leastLevel, std::memory_order_relaxed);
}

int CLogFile::GetLevel() const
{
    return mLeastLevel.load(std::memory_order_relaxed);
}

bool CLogFile::Writes(int level) const
{
    return mWritable.load(std::memory_order_relaxed) && level >= mLeastLevel.load(std::memory_order_relaxed);
}

void CLogFile::UpdateWritable()
{
    mWritable.store(!mDiscard && mFd >= 0, std::memory_order_relaxed);
}

CLogFile::~CLogFile()
{
    Close();
}

void CLogFile::CloseFile()
{
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
}

bool CLogFile::OpenFile(bool truncate)
{
    // Appending: each line's write lands at the end even when another process writes the same file.
    mFd = ::open(mPathBytes.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (truncate ? O_TRUNC : 0),
                 0666);
    UpdateWritable();
    return mFd >= 0;
}

bool CLogFile::Open(const std::wstring& path)
{
    std::lock_guard<std::mutex> lock(mMutex);
    CloseFile();
    mDiscard = false;
    mFilename = path;
    if (path == L"NUL")
    {
        mDiscard = true;
        UpdateWritable();
        return true;
    }
    mPathBytes = LogUtf8(path);
    return OpenFile(false);
}

void CLogFile::Close()
{
    std::lock_guard<std::mutex> lock(mMutex);
    CloseFile();
    mDiscard = false;
    UpdateWritable();
}

bool CLogFile::Clear()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mDiscard)
        return true;
    if (mFd < 0)
        return false;
    CloseFile();
    return OpenFile(true);
}

std::wstring CLogFile::GetFilename() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mFilename;
}

bool CLogFile::IsOpen() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mDiscard || mFd >= 0;
}

bool CLogFile::Discards() const
{
    return !mWritable.load(std::memory_order_relaxed);
}

void CLogFile::WriteRaw(std::string_view bytes)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mDiscard || mFd < 0)
        return;
    // Straight to the file, unbuffered: a crash must not lose the lines that led to it, and the logs
    // dialog and the error reporter read the file while the program runs.
    WriteAll(mFd, bytes.data(), bytes.size());
}

CLogFile& CLogFile::operator<<(const std::wstring& text)
{
    WriteRaw(LogUtf8(text));
    return *this;
}

CLogFile& CLogFile::operator<<(const std::string& utf8)
{
    WriteRaw(utf8);
    return *this;
}

void CLogFile::WriteLine(int level, std::string_view utf8Text)
{
    WriteLine(level, {utf8Text});
}

void CLogFile::WriteLine(int level, std::initializer_list<std::string_view> pieces)
{
    // Bulk work logs every statement: a discarded line must cost no formatting.
    if (!Writes(level))
        return;
    const int indent = mIndent;
    const int shown = level < LOG_DETAIL ? LOG_DETAIL : level;
    char levelText[16];
    const auto levelEnd = std::to_chars(levelText, levelText + sizeof levelText, shown).ptr;
    const size_t levelSize = static_cast<size_t>(levelEnd - levelText);
    size_t textSize = 0;
    for (const std::string_view piece : pieces)
        textSize += piece.size();
    // The stamp, the level between two spaces, the indentation, the text and its end.
    CLineBuilder line(sizeof(StampCache::text) + 4 + levelSize + 2 + static_cast<size_t>(indent) + textSize +
                      1);
    AppendStamp(line, Now());
    line.append(1, ' ');
    line.append(levelText, levelSize);
    line.append(1, ' ');
    line.append(static_cast<size_t>(indent), ' ');
    for (const std::string_view piece : pieces)
        line.append(piece.data(), piece.size());
    if (textSize == 0 || line.view().back() != '\n')
        line.append(1, '\n');
    WriteRaw(line.view());
}

// ---- CLog ----

CLog::CLog(int level, CLogFile& file)
    : mLevel(&file == &gLogFile ? RowLevel(level) : level), mFile(file), mDiscarding(!file.Writes(mLevel))
{
}

CLog::~CLog()
{
    if (mPending)
        EndLine();
}

void CLog::EndLine()
{
    mFile.WriteLine(mLevel, mLine);
    mLine.clear();
    mPending = false;
}

void CLog::Append(std::string_view utf8)
{
    if (mDiscarding)
        return;
    for (;;)
    {
        const size_t nl = utf8.find('\n');
        if (nl == std::string_view::npos)
        {
            if (!utf8.empty())
            {
                mLine.append(utf8.data(), utf8.size());
                mPending = true;
            }
            return;
        }
        mLine.append(utf8.data(), nl);
        EndLine();
        utf8.remove_prefix(nl + 1);
    }
}

namespace
{
// A number's digits without a temporary string.
template <class Number> std::string_view Digits(char (&buffer)[24], Number value)
{
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string_view(buffer, static_cast<size_t>(result.ptr - buffer));
}
} // namespace

CLog& CLog::operator<<(const char* text)
{
    Append(text ? text : "(null)");
    return *this;
}
CLog& CLog::operator<<(const std::string& text)
{
    Append(text);
    return *this;
}
CLog& CLog::operator<<(const wchar_t* text)
{
    if (!mDiscarding)
        Append(text ? LogUtf8(text) : std::string("(null)"));
    return *this;
}
CLog& CLog::operator<<(const std::wstring& text)
{
    if (!mDiscarding)
        Append(LogUtf8(text));
    return *this;
}
CLog& CLog::operator<<(bool value)
{
    Append(value ? "1" : "0");
    return *this;
}
CLog& CLog::operator<<(char value)
{
    Append(std::string_view(&value, 1));
    return *this;
}
CLog& CLog::operator<<(int value)
{
    char buffer[24];
    Append(Digits(buffer, value));
    return *this;
}
CLog& CLog::operator<<(unsigned value)
{
    char buffer[24];
    Append(Digits(buffer, value));
    return *this;
}
CLog& CLog::operator<<(long value)
{
    char buffer[24];
    Append(Digits(buffer, value));
    return *this;
}
CLog& CLog::operator<<(unsigned long value)
{
    char buffer[24];
    Append(Digits(buffer, value));
    return *this;
}
CLog& CLog::operator<<(long long value)
{
    char buffer[24];
    Append(Digits(buffer, value));
    return *this;
}
CLog& CLog::operator<<(unsigned long long value)
{
    char buffer[24];
    Append(Digits(buffer, value));
    return *this;
}
CLog& CLog::operator<<(double value)
{
    if (mDiscarding)
        return *this;
    std::ostringstream s;
    s << value;
    Append(s.str());
    return *this;
}

// ---- CCallStack ----

CCallStack::CCallStack(const CCallStack& other)
{
    std::lock_guard<std::mutex> lock(other.mMutex);
    mStack = other.mStack;
    mUnwound = other.mUnwound;
    mUnwinding = other.mUnwinding;
}

CCallStack& CCallStack::operator=(const CCallStack& other)
{
    if (this == &other)
        return *this;
    std::vector<const char*> stack;
    std::vector<std::string> unwound;
    bool unwinding;
    {
        std::lock_guard<std::mutex> lock(other.mMutex);
        stack = other.mStack;
        unwound = other.mUnwound;
        unwinding = other.mUnwinding;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mStack = std::move(stack);
    mUnwound = std::move(unwound);
    mUnwinding = unwinding;
    return *this;
}

void CCallStack::Push(const char* qualifiedName)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mStack.push_back(qualifiedName ? qualifiedName : "?");
}

void CCallStack::Pop(bool unwinding)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (unwinding)
    {
        // The first frame left by the exception sees the stack as it stood at the throw; outer frames
        // that unwind after it must not overwrite that record.
        if (!mUnwinding)
        {
            mUnwound.assign(mStack.begin(), mStack.end());
            mUnwinding = true;
        }
    }
    else
    {
        mUnwinding = false;
    }
    if (!mStack.empty())
        mStack.pop_back();
}

std::vector<std::string> CCallStack::GetStack() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return std::vector<std::string>(mStack.begin(), mStack.end());
}

std::vector<std::string> CCallStack::GetUnwoundStack() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mUnwound;
}

size_t CCallStack::Depth() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mStack.size();
}

namespace
{
std::string JoinStack(const std::vector<std::string>& names)
{
    std::string out;
    for (const auto& n : names)
    {
        if (!out.empty())
            out += " > ";
        out += n;
    }
    return out;
}
} // namespace

CLogFile& operator<<(CLogFile& file, const CCallStack& stack)
{
    file.WriteLine(LOG_ENTRY, "Call stack: " + JoinStack(stack.GetStack()));
    const auto unwound = stack.GetUnwoundStack();
    if (!unwound.empty())
        file.WriteLine(LOG_ENTRY, "Call stack at last exception: " + JoinStack(unwound));
    return file;
}

// ---- automated-test connection files ----

bool OpenAutoTestConnectionFiles()
{
    namespace fs = std::filesystem;
    fs::path folder;
    if (const char* dir = std::getenv("KORVEL_AUTOTEST_DIR"); dir && *dir)
        folder = dir;
    else
    {
        const std::wstring log = gLogFile.GetFilename();
        if (!log.empty() && log != L"NUL")
            folder = fs::path(LogUtf8(log)).parent_path();
    }
    auto open = [&](CLogFile& f, const char* name) {
        const fs::path p = folder.empty() ? fs::path(name) : folder / name;
        const std::string s = p.string();
        // File names here are ASCII; the folder came from UTF-8 bytes, so widen byte-wise via mbstowcs.
        std::wstring wide(s.size() + 1, L'\0');
        const size_t n = std::mbstowcs(&wide[0], s.c_str(), wide.size());
        if (n == static_cast<size_t>(-1))
            return false;
        wide.resize(n);
        return f.Open(wide) && f.Clear();
    };
    bool ok = open(gAutoTestConnFile_Tabs, "autotest_tabs.txt");
    ok = open(gAutoTestConnFile_OpenedItems, "autotest_opened_items.txt") && ok;
    ok = open(gAutoTestConnFile_SearchResults, "autotest_search_results.txt") && ok;
    ok = open(gAutoTestConnFile_Selection, "autotest_selection.txt") && ok;
    return ok;
}

// ---- CFunctionScope ----

namespace
{
// The shape of the calls on this thread that tells an operation from its rows: the back-end entry
// points running, the rows among them, and the innermost function's name.
thread_local int tEntryPoints = 0;
thread_local int tRowScopes = 0;
thread_local const char* tInnermost = nullptr;

const char kEntryPointPrefix[] = "DBKEntry: ";

bool IsEntryPoint(const char* prefix)
{
    return prefix && std::strcmp(prefix, kEntryPointPrefix) == 0;
}

bool SameFunction(const char* a, const char* b)
{
    return a && b && (a == b || std::strcmp(a, b) == 0);
}
} // namespace

int RowLevel(int level)
{
    return tRowScopes > 0 && level < LOG_WARNING ? LOG_DEBUG : level;
}

int CFunctionScope::EntryLevel(const char* qualifiedName, const char* prefix, int level)
{
    const bool row = IsEntryPoint(prefix) && tEntryPoints > 0;
    // A function entered again from itself walks the levels of a branch: one entry line for the walk.
    if (SameFunction(qualifiedName, tInnermost))
        level = LOG_DEBUG;
    return (tRowScopes > 0 || row) && level < LOG_WARNING ? LOG_DEBUG : level;
}

CFunctionScope::CFunctionScope(const char* qualifiedName, const char* prefix, const std::wstring& details,
                               int level)
    : mExceptionsAtEntry(std::uncaught_exceptions()), mEntryPoint(IsEntryPoint(prefix)),
      mRow(mEntryPoint && tEntryPoints > 0), mOuter(tInnermost)
{
    level = EntryLevel(qualifiedName, prefix, level);
    if (mRow)
        ++tRowScopes;
    if (mEntryPoint)
        ++tEntryPoints;
    tInnermost = qualifiedName;
    if (gLogFile.Writes(level))
    {
        const std::string detailBytes = details.empty() ? std::string() : LogUtf8(details);
        gLogFile.WriteLine(level, {prefix ? prefix : "", qualifiedName ? qualifiedName : "?",
                                   details.empty() ? "" : "; ", detailBytes});
    }
    gCallStack.Push(qualifiedName);
    gLogFile.Indent();
}

CFunctionScope::~CFunctionScope()
{
    gLogFile.Unindent();
    gCallStack.Pop(std::uncaught_exceptions() > mExceptionsAtEntry);
    tInnermost = mOuter;
    if (mEntryPoint)
        --tEntryPoints;
    if (mRow)
        --tRowScopes;
}

} // namespace Korvel
