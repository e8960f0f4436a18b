// The logging library's implementation. All state is process-wide and lives in this one shared
// object, so every module that links it writes to the same file.
#include "logger.h"

#include "utf.h"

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
} // namespace

CLogFile::CLogFile() : mLeastLevel(LeastLevelFromEnvironment()) {}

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
    mWritable.store(!mDiscard && mStream.is_open(), std::memory_order_relaxed);
}

CLogFile::~CLogFile()
{
    Close();
}

bool CLogFile::Open(const std::wstring& path)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    Close();
    mFilename = path;
    if (path == L"NUL")
    {
        mDiscard = true;
        UpdateWritable();
        return true;
    }
    mPathBytes = LogUtf8(path);
    mStream.open(mPathBytes, std::ios::out | std::ios::app | std::ios::binary);
    UpdateWritable();
    return mStream.is_open();
}

void CLogFile::Close()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mStream.is_open())
        mStream.close();
    mStream.clear();
    mDiscard = false;
    UpdateWritable();
}

bool CLogFile::Clear()
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mDiscard)
        return true;
    if (!mStream.is_open())
        return false;
    mStream.close();
    mStream.clear();
    mStream.open(mPathBytes, std::ios::out | std::ios::trunc | std::ios::binary);
    UpdateWritable();
    return mStream.is_open();
}

std::wstring CLogFile::GetFilename() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mFilename;
}

bool CLogFile::IsOpen() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mDiscard || mStream.is_open();
}

bool CLogFile::Discards() const
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return mDiscard || !mStream.is_open();
}

void CLogFile::WriteRaw(const std::string& bytes)
{
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (mDiscard || !mStream.is_open())
        return;
    mStream << bytes;
    // A crash must not lose the lines that led to it.
    mStream.flush();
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

void CLogFile::WriteLine(int level, const std::string& utf8Text)
{
    // Bulk work logs every statement: a discarded line must cost no formatting.
    if (!Writes(level))
        return;
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm local{};
    localtime_r(&t, &local);
    char stamp[48];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    char head[80];
    std::snprintf(head, sizeof head, "%s.%03d %d ", stamp, ms, level < LOG_DETAIL ? LOG_DETAIL : level);

    std::lock_guard<std::recursive_mutex> lock(mMutex);
    std::string line(head);
    line.append(static_cast<size_t>(mIndent), ' ');
    line += utf8Text;
    if (line.empty() || line.back() != '\n')
        line += '\n';
    WriteRaw(line);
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

void CLog::Append(const std::string& utf8)
{
    if (mDiscarding)
        return;
    size_t start = 0;
    for (;;)
    {
        const size_t nl = utf8.find('\n', start);
        if (nl == std::string::npos)
        {
            if (start < utf8.size())
            {
                mLine.append(utf8, start, std::string::npos);
                mPending = true;
            }
            return;
        }
        mLine.append(utf8, start, nl - start);
        EndLine();
        start = nl + 1;
    }
}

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
    Append(std::string(1, value));
    return *this;
}
CLog& CLog::operator<<(int value)
{
    Append(std::to_string(value));
    return *this;
}
CLog& CLog::operator<<(unsigned value)
{
    Append(std::to_string(value));
    return *this;
}
CLog& CLog::operator<<(long value)
{
    Append(std::to_string(value));
    return *this;
}
CLog& CLog::operator<<(unsigned long value)
{
    Append(std::to_string(value));
    return *this;
}
CLog& CLog::operator<<(long long value)
{
    Append(std::to_string(value));
    return *this;
}
CLog& CLog::operator<<(unsigned long long value)
{
    Append(std::to_string(value));
    return *this;
}
CLog& CLog::operator<<(double value)
{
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

CFunctionScope::CFunctionScope(const char* qualifiedName, const char* prefix, const std::wstring& details,
                               int level)
    : mExceptionsAtEntry(std::uncaught_exceptions()), mEntryPoint(IsEntryPoint(prefix)),
      mRow(mEntryPoint && tEntryPoints > 0), mOuter(tInnermost)
{
    if (mRow)
        ++tRowScopes;
    if (mEntryPoint)
        ++tEntryPoints;
    // A function entered again from itself walks the levels of a branch: one entry line for the walk.
    if (SameFunction(qualifiedName, tInnermost))
        level = LOG_DEBUG;
    tInnermost = qualifiedName;
    level = RowLevel(level);
    if (gLogFile.Writes(level))
    {
        std::string line = prefix ? prefix : "";
        line += qualifiedName ? qualifiedName : "?";
        if (!details.empty())
        {
            line += "; ";
            line += LogUtf8(details);
        }
        gLogFile.WriteLine(level, line);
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
