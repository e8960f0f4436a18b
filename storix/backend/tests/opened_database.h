// A back end with a database file opened the program's way, in a private temporary folder, for the
// tests of the database file and of the tables that live in it.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "db_backend.h"
#include "sqlite_query.h"
#include "temp_dir.h"
#include "utf.h"

namespace Korvel::Testing
{

inline bool FileExists(const std::string& path)
{
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

// The first bytes of a file (fewer when it is shorter).
inline std::string FileHead(const std::string& path, size_t bytes)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(bytes, '\0');
    in.read(&head[0], static_cast<std::streamsize>(bytes));
    head.resize(static_cast<size_t>(in.gcount()));
    return head;
}

// The plain file header that every unencrypted database begins with.
inline const std::string& PlainHeader()
{
    static const std::string header("SQLite format 3\0", 16);
    return header;
}

// The first column of the first row as text; "" when there is no row.
inline std::wstring QueryText(sqlite3* connection, const std::wstring& sql)
{
    CSqliteQuery query(connection);
    query.Prepare(sql);
    if (query.Execute().mResult != RESULT_ROW)
        return L"";
    std::wstring value;
    query.GetRowText(0, value);
    return value;
}

class OpenedDatabase
{
public:
    explicit OpenedDatabase(const std::string& name = "outline \u00e4.kvd", const std::wstring& password = L"")
        : mPath(mDir.File(name))
    {
        const Result r = mBackend.OpenDatabase(Utf8ToWide(mPath), password);
        EXPECT_EQ(r.mResult, RESULT_OK) << "engine code " << r.mEngineCode;
    }

    CDbBackend& Backend() { return mBackend; }
    sqlite3* Db() const { return mBackend.GetConnection(); }
    const TempDir& Dir() const { return mDir; }
    const std::string& Path() const { return mPath; }
    std::wstring WPath() const { return Utf8ToWide(mPath); }

    void Exec(const std::wstring& sql) { CDbUtil::ExecSql(sql, Db()); }
    std::wstring Text(const std::wstring& sql) { return QueryText(Db(), sql); }

private:
    TempDir mDir;
    std::string mPath;
    CDbBackend mBackend;
};

} // namespace Korvel::Testing
