// A real database file in a private temporary folder, with a back end attached to its connection,
// for the tests of the statement layer and the tables built on it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "db_backend.h"
#include "db_backend_testing.h"
#include "logger.h"
#include "sqlite_query.h"
#include "temp_dir.h"
#include "utf.h"

namespace Korvel::Testing
{

// The Result that an action raised, or success when it raised nothing.
inline Result RaisedBy(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Result& r)
    {
        return r;
    }
    return Result(RESULT_OK);
}


class TempDatabase
{
public:
    TempDatabase()
    {
        mConnection = CDbBackendTestAccess::OpenConnectionForTesting(mDir.File("test \u00e4.kvd"));
        EXPECT_NE(mConnection, nullptr);
        CDbBackendTestAccess::AttachConnectionForTesting(mBackend, mConnection);
    }
    ~TempDatabase()
    {
        CDbBackendTestAccess::DetachConnectionForTesting(mBackend);
        CDbBackendTestAccess::CloseConnectionForTesting(mConnection);
    }

    sqlite3* Db() const { return mConnection; }
    CDbBackend& Backend() { return mBackend; }
    const TempDir& Dir() const { return mDir; }

    void Exec(const std::wstring& sql) { CDbUtil::ExecSql(sql, mConnection); }

    // The first column of the first row as text ("" when there is no row, "NULL" for NULL).
    std::wstring Scalar(const std::wstring& sql)
    {
        CSqliteQuery query(mConnection);
        query.Prepare(sql);
        if (query.Execute().mResult != RESULT_ROW)
            return L"";
        std::wstring value = L"NULL";
        try
        {
            query.GetRowText(0, value);
        }
        catch (const Result&)
        {
            value = L"NULL";
        }
        return value;
    }

private:
    TempDir mDir;
    sqlite3* mConnection = nullptr;
    CDbBackend mBackend;
};

// Sends the log to a file for the lifetime of the object and reads it back; at the debug level unless
// told another (the shipped LOG_DETAIL to see what the program writes).
class CapturedLog
{
public:
    // The statements and rows are debug lines, which the shipped default leaves out.
    explicit CapturedLog(const TempDir& dir, int leastLevel = LOG_DEBUG) : mPath(dir.File("captured.log"))
    {
        mPrevious = gLogFile.GetFilename();
        mPreviousLevel = gLogFile.GetLevel();
        gLogFile.Open(Utf8ToWide(mPath));
        gLogFile.Clear();
        gLogFile.SetLevel(leastLevel);
    }
    ~CapturedLog()
    {
        gLogFile.SetLevel(mPreviousLevel);
        gLogFile.Open(mPrevious.empty() ? std::wstring(L"NUL") : mPrevious);
    }

    std::string Text() const
    {
        std::ifstream in(mPath);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }
    size_t Count(const std::string& needle) const
    {
        const std::string text = Text();
        size_t count = 0;
        for (size_t at = text.find(needle); at != std::string::npos;
             at = text.find(needle, at + needle.size()))
            ++count;
        return count;
    }

private:
    std::string mPath;
    int mPreviousLevel = LOG_DETAIL;
    std::wstring mPrevious;
};

} // namespace Korvel::Testing
