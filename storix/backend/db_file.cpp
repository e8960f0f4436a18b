// The database file's life: construction and destruction of the back end, opening a file (lock file,
// engine connection, key, schema or version check), closing, the state queries, the encrypted copy,
// compacting and the scalar facade.
//
// The password reaches the engine only as bound key bytes (sqlite3_key, and a bound parameter of
// ATTACH), never as statement text, so that it can appear in no log and no SQL text. The key bytes are
// the UTF-8 of the password, the same as the key statement of older versions derived its key from.
#include "db_backend.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "converters.h"
#include "db_enum.h"
#include "db_icons.h"
#include "db_items.h"
#include "db_scalars.h"
#include "db_tokens.h"
#include "logger.h"
#include "raise.h"
#include "records.h"
#include "sqlite_query.h"
#include "text_case.h"
#include "upper2.h"
#include "utf.h"

namespace Korvel
{
namespace
{
const wchar_t* const kVersionTableSql = L"CREATE TABLE IF NOT EXISTS DatabaseVersionInfo (VersionMaj INTEGER NOT "
                                        L"NULL UNIQUE, VersionMin INTEGER NOT NULL UNIQUE);";

// Locks the identity of the file at the path, once it exists; a missing file has no other path yet.
Result LockIdentity(CDbLockFile& lock, const std::string& path)
{
    if (lock.IsHeld())
        return Result(RESULT_OK);
    const std::string identityPath = CDbLockFile::IdentityLockPathOf(path);
    if (identityPath.empty())
        return Result(RESULT_OK);
    return lock.Acquire(identityPath);
}

// How many bytes of changed pages a transaction may hold before the engine writes them out early.
constexpr int64_t kCacheSpillBytes = 32 << 20;

// The spill threshold in pages of the file; an engine that refuses it keeps its own.
void SetCacheSpill(sqlite3* connection, int64_t bytes)
{
    sqlite3_stmt* statement = nullptr;
    int64_t pageSize = 0;
    if (sqlite3_prepare_v2(connection, "PRAGMA page_size", -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        pageSize = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    if (pageSize <= 0)
        return;
    const std::string sql = "PRAGMA cache_spill = " + std::to_string(bytes / pageSize);
    sqlite3_exec(connection, sql.c_str(), nullptr, nullptr, nullptr);
}

bool CanOpen(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// Runs one statement with bound text parameters, keeping its values out of the log.
void ExecWithBoundTexts(sqlite3* connection, const char* sql, const std::vector<std::string>& values)
{
    KV_ENTRY("Korvel::ExecWithBoundTexts");
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(connection, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK)
    {
        for (size_t i = 0; i < values.size() && rc == SQLITE_OK; ++i)
            rc = sqlite3_bind_text(statement, static_cast<int>(i + 1), values[i].data(),
                                   static_cast<int>(values[i].size()), SQLITE_TRANSIENT);
        if (rc == SQLITE_OK)
        {
            rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE || rc == SQLITE_ROW)
                rc = SQLITE_OK;
        }
    }
    // The message is read before finalizing, which would reset it.
    const Result failure(ERR_ENGINE, rc, rc == SQLITE_OK ? nullptr : sqlite3_errmsg(connection));
    sqlite3_finalize(statement);
    if (rc != SQLITE_OK)
        KV_RAISE(failure);
}

// Stands between the engine and the caller's progress callback. The export runs its copy through
// statements of its own and reports their interruption as a plain error (code 1) of the outer
// statement; remembering the cancel lets the copy report it as the interruption it was.
struct ProgressRelay
{
    CDbBackend::ProgressCallback callback;
    void* context;
    bool cancelled;
    CDbBackend::CReentrableTransaction* transaction;

    static int OnProgress(void* relay)
    {
        auto* self = static_cast<ProgressRelay*>(relay);
        // The engine is inside the copy's statement: the host may look, not change.
        CDbBackend::CReentrableTransaction::CHostCall hostCall(*self->transaction, true);
        const int answer = self->callback ? self->callback(self->context) : 0;
        if (answer != 0)
            self->cancelled = true;
        return answer;
    }
};

// Relays the engine's progress during an open's upkeep to the host's callback while it lives; the
// callback only looks, so the upkeep is never interrupted.
class OpenProgressGuard
{
public:
    OpenProgressGuard(sqlite3* connection, CDbBackend::ProgressCallback callback, void* context,
                      CDbBackend::CReentrableTransaction& transaction)
        : mConnection(connection), mCallback(callback), mContext(context), mTransaction(transaction)
    {
        if (mCallback)
            sqlite3_progress_handler(mConnection, 1000, &OpenProgressGuard::OnProgress, this);
    }
    ~OpenProgressGuard()
    {
        if (mCallback)
            sqlite3_progress_handler(mConnection, 0, nullptr, nullptr);
    }
    OpenProgressGuard(const OpenProgressGuard&) = delete;
    OpenProgressGuard& operator=(const OpenProgressGuard&) = delete;

private:
    static int OnProgress(void* guard)
    {
        auto* self = static_cast<OpenProgressGuard*>(guard);
        CDbBackend::CReentrableTransaction::CHostCall hostCall(self->mTransaction, true);
        self->mCallback(self->mContext);
        return 0;
    }

    sqlite3* mConnection;
    CDbBackend::ProgressCallback mCallback;
    void* mContext;
    CDbBackend::CReentrableTransaction& mTransaction;
};
} // namespace

int32_t CDbBackend::AttrInfo::TypeFromString(const std::wstring& type)
{
    KV_DETAIL_ENTRY("Korvel::CDbBackend::AttrInfo::TypeFromString");
    const std::wstring lower = ToLowerText(type);
    if (lower == L"text")
        return TYPE_TEXT;
    if (lower == L"integer" || lower.empty())
        return TYPE_INTEGER;
    if (lower == L"blob")
        return TYPE_BLOB;
    KV_LOG(LOG_UNEXPECTED) << "Assert failed: Unknown type string";
    KV_LOG(LOG_ENTRY) << "Korvel::CDbBackend::AttrInfo::TypeFromString at " << __LINE__;
    gLogFile << gCallStack;
    return TYPE_UNKNOWN;
}

CDbBackend::CDbBackend()
{
    KV_ENTRY("Korvel::CDbBackend::CDbBackend");
    mPublisher.SetTransaction(&mTransaction);
}

CDbBackend::~CDbBackend()
{
    KV_ENTRY("Korvel::CDbBackend::~CDbBackend");
    if (mConnection)
        CloseDatabase();
}

void CDbBackend::Delete()
{
    KV_ENTRY("Korvel::CDbBackend::Delete");
    delete this;
}

std::wstring CDbBackend::GetBuildTime()
{
    KV_ENTRY("Korvel::CDbBackend::GetBuildTime");
    return Utf8ToWcharConverter(__DATE__ " " __TIME__).GetResult();
}

// The two getters are asked before many operations of the modules (for each item an export reads): their
// entry lines are debug lines, like the engine's statements.
bool CDbBackend::IsDatabaseOpened() const
{
    KV_DETAIL_ENTRY("Korvel::CDbBackend::IsDatabaseOpened");
    return mOpened;
}

bool CDbBackend::IsDatabaseReadOnly() const
{
    KV_DBENTRY("Korvel::CDbBackend::IsDatabaseReadOnly");
    return mOpened ? mReadOnly : true;
}

bool CDbBackend::IsDatabaseEncrypted() const
{
    KV_DBENTRY("Korvel::CDbBackend::IsDatabaseEncrypted");
    return mOpened ? mEncrypted : false;
}

const std::wstring& CDbBackend::GetDbPath() const
{
    KV_DETAIL_ENTRY("Korvel::CDbBackend::GetDbPath");
    return mDbPath;
}

namespace
{
bool HasAnyTable(sqlite3* connection)
{
    KV_ENTRY("Korvel::HasAnyTable");
    CSqliteQuery query(connection);
    query.Prepare(L"SELECT count(*) FROM sqlite_master");
    const Result step = query.Execute();
    if (step.mResult != RESULT_ROW)
        KV_RAISE(step);
    uint32_t count = 0;
    query.GetRowUInt(0, count);
    return count != 0;
}
} // namespace

Result CDbBackend::OpenDatabase(const std::wstring& thepath, const std::wstring& password)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::OpenDatabase", L"thepath.c_str()=" + thepath);
    return OpenFile(thepath, password, false);
}

Result CDbBackend::OpenDatabaseReadOnly(const std::wstring& thepath, const std::wstring& password)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::OpenDatabaseReadOnly", L"thepath.c_str()=" + thepath);
    return OpenFile(thepath, password, true);
}

Result CDbBackend::OpenFile(const std::wstring& thepath, const std::wstring& password, bool readOnly)
{
    if (const Result refused = RefuseOpenOrCloseNow(); IsError(refused))
        return refused;
    if (mConnection)
        return Result(ERR_ALREADY_OPEN);
    SetEncrypted(false);

    std::string path;
    std::string key;
    try
    {
        path = WcharToUtf8Converter(thepath.c_str()).GetResult();
        key = WcharToUtf8Converter(password.c_str()).GetResult();
    }
    catch (const Result& failure)
    {
        return failure;
    }

    // A file that is there but may not be read: the engine would only say that it cannot open a file.
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && !CanOpen(path, O_RDONLY) && (errno == EACCES || errno == EPERM))
    {
        KV_LOG(LOG_FAILURE) << "No permission to read the file";
        return Result(std::wstring(L"The file cannot be read: permission denied."));
    }

    // The lock is taken first and held from here on: a second opener is refused before it touches the
    // file, and no other opener can slip in between our checks and the engine's open. A reader changes
    // nothing, so it needs no lock and makes no file beside the database.
    const std::wstring lockPath = readOnly ? std::wstring() : CDbLockFile::LockPathOf(thepath);
    if (!readOnly)
    {
        const Result locked = mLockFile.Acquire(WideToUtf8(lockPath));
        if (IsError(locked))
            return locked;
        // Before anything opens the file: a refused opener must not even close a descriptor of it, which
        // would drop the engine's locks of a holder in this process.
        if (const Result same = LockIdentity(mIdentityLock, path); IsError(same))
        {
            mLockFile.Release();
            return same;
        }
    }

    const bool exists = CanOpen(path, O_RDONLY);
    mReadOnly = readOnly || (exists && !CanOpen(path, O_WRONLY | O_APPEND));
    KV_LOG(LOG_DETAIL) << "exists=" << (exists ? 1 : 0) << " readonly=" << (mReadOnly ? 1 : 0);

    sqlite3* connection = nullptr;
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    int rc = sqlite3_open_v2(path.c_str(), &connection, flags, nullptr);
    if (rc != SQLITE_OK)
    {
        KV_LOG(LOG_FAILURE) << "Engine error: " << rc;
        if (connection)
            sqlite3_close_v2(connection);
        mIdentityLock.Release();
        mLockFile.Release();
        // The connection's message is gone with it; the code's own text says at least what failed.
        return Result(ERR_ENGINE, rc, sqlite3_errstr(rc));
    }
    // A new file exists from the engine's open on; another link to it may already have been made.
    if (const Result same = readOnly ? Result(RESULT_OK) : LockIdentity(mIdentityLock, path); IsError(same))
    {
        sqlite3_close_v2(connection);
        mLockFile.Release();
        return same;
    }
    rc = RegisterUpper2Function(connection);
    if (rc != SQLITE_OK)
    {
        KV_LOG(LOG_FAILURE) << "Engine error registering upper2: " << rc;
        sqlite3_close_v2(connection);
        mIdentityLock.Release();
        mLockFile.Release();
        return Result(ERR_ENGINE, rc);
    }
    mConnection = connection;

    try
    {
        if (!key.empty())
        {
            rc = sqlite3_key(mConnection, key.data(), static_cast<int>(key.size()));
            if (rc != SQLITE_OK)
                KV_RAISE(Result(ERR_ENGINE, rc, sqlite3_errmsg(mConnection)));
            SetEncrypted(true);
        }

        mTransaction.SetConnection(mConnection);
        mItems = std::make_unique<CDbItems>(mConnection, *this);
        mTokens = std::make_unique<CDbTokens>(*this, mConnection);
        mIcons = std::make_shared<CDbIcons>(mConnection, *this);
        mIconsConnection = mConnection;
        mEnum = std::make_unique<CDbEnum>(*this);
        mScalars = std::make_unique<CDbScalars>(*this, mConnection);

        mTransaction.BeginTransaction();
        // The first read of the file: a wrong or missing password fails here with the engine's code 26.
        // A file without any table (empty, or left so by a creation that was cut short) is made anew.
        const bool hasTables = exists && HasAnyTable(mConnection);
        CDbUtil::ExecSql(kVersionTableSql, mConnection);
        mVersionMajor = 0;
        mVersionMinor = 3;
        if (hasTables)
            CheckDbVersion();
        else
            WriteDbVersion();
        if (hasTables)
        {
            mItems->DetectFeatures();
            // Index rows written by another program get an index on their item ids, so that lookups need no
            // scans. The upkeep of a large file written elsewhere takes a while once: the host hears of it.
            OpenProgressGuard progress(mConnection, mOpenProgress, mOpenProgressContext, mTransaction);
            mTokens->PrepareKeys(mReadOnly);
            if (!mReadOnly)
                mItems->PrepareIndexes();
        }
        else
        {
            mItems->CreateTables();
            mTokens->CreateTables();
            mIcons->CreateTables();
            mScalars->CreateTables();
            mItems->PrepareIndexes();
        }
        mTransaction.Commit();

        // Every commit reaches the disk before it is reported: with the rollback journal (which other
        // programs read) a power loss or a crash of the system then keeps each commit whole.
        CDbUtil::ExecSql(L"PRAGMA synchronous = FULL; ", mConnection);
        // A write that fills a level of the full-text index's segments merges it inside its commit; past
        // the page cache's size the engine writes changed pages out early, and every such spill syncs
        // the journal twice more (a save of one item took 11 syncs instead of 3). Changed pages may now
        // fill this much before they spill; clean pages are still held to the cache's own size.
        SetCacheSpill(mConnection, kCacheSpillBytes);

        mDbPath = thepath;
        mOpened = true;
        mPublisher.OnOpenDatabase(mDbPath);
        mLockFilePath = lockPath;
        return Result(RESULT_OK);
    }
    catch (const Result& failure)
    {
        if (mTransaction.GetDepth() > 0)
            mTransaction.Rollback();
        CloseDatabase();
        return failure;
    }
}

void CDbBackend::CheckDbVersion()
{
    KV_ENTRY("Korvel::CDbBackend::CheckDbVersion");
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        KV_RAISE(closed);
    CSqliteQuery query(mConnection);
    query.Prepare(L"SELECT * FROM DatabaseVersionInfo");
    const Result step = query.Execute();
    if (step.mResult == RESULT_DONE)
        KV_RAISE(Result(ERR_NO_VERSION_INFO));
    if (step.mResult != RESULT_ROW)
        KV_RAISE(step);
    query.GetRowUInt(0, mVersionMajor);
    query.GetRowUInt(1, mVersionMinor);
    KV_LOG(LOG_DETAIL) << "DB file version: " << mVersionMajor << "." << mVersionMinor;
    if (mVersionMajor != 0)
        KV_RAISE(Result(ERR_VERSION_NOT_SUPPORTED));
}

void CDbBackend::WriteDbVersion()
{
    KV_ENTRY("Korvel::CDbBackend::WriteDbVersion");
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        KV_RAISE(closed);
    uint32_t major = mVersionMajor;
    uint32_t minor = mVersionMinor;
    if (CSimErrors::Instance().GetSimulateErrorOn(CSimErrors::VERSION_MINOR_PLUS_ONE))
        ++minor;
    if (CSimErrors::Instance().GetSimulateErrorOn(CSimErrors::VERSION_MAJOR_PLUS_ONE))
        ++major;
    CDbUtil::ExecSql(L"INSERT INTO DatabaseVersionInfo (VersionMaj, VersionMin) VALUES (" + std::to_wstring(major) +
                         L", " + std::to_wstring(minor) + L")",
                     mConnection);
}

void CDbBackend::DestroyTableObjects()
{
    KV_ENTRY("Korvel::CDbBackend::DestroyTableObjects");
    ClearSchemaCache();
    mItems.reset();
    mTokens.reset();
    mIcons.reset();
    mIconsConnection = nullptr;
    mEnum.reset();
    mScalars.reset();
}

Result CDbBackend::CloseDatabase()
{
    KV_DBENTRY("Korvel::CDbBackend::CloseDatabase");
    if (const Result refused = RefuseOpenOrCloseNow(); IsError(refused))
        return refused;
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;

    // The statements kept for reads are finalized first, or the engine would refuse to close.
    ClearSchemaCache();
    int rc = sqlite3_close(mConnection);
    if (rc != SQLITE_OK)
    {
        // A statement still runs somewhere: the engine frees the connection once it is finalized,
        // instead of keeping the file open for the rest of the process.
        sqlite3_close_v2(mConnection);
    }
    DestroyTableObjects();

    SetEncrypted(false);
    mConnection = nullptr;
    mDbPath.clear();
    // An open batch went with the connection; its events tell of nothing that stays.
    mPublisher.DropHeld();
    mTransaction.SetConnection(nullptr);

    mPublisher.OnCloseDatabase();
    mOpened = false;

    mIdentityLock.Release();
    mLockFile.Release();
    mLockFilePath.clear();

    if (rc != SQLITE_OK)
    {
        KV_LOG(LOG_FAILURE) << "Engine error: " << rc;
        return Result(ERR_ENGINE, rc);
    }
    return Result(RESULT_OK);
}

Result CDbBackend::EncryptDatabaseTo(const std::wstring& newPassword, const std::wstring& targetPath,
                                     ProgressCallback progress, void* context)
{
    KV_DBENTRY("Korvel::CDbBackend::EncryptDatabaseTo");
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;

    ProgressRelay relay{progress, context, false, &mTransaction};
    sqlite3_progress_handler(mConnection, 10, &ProgressRelay::OnProgress, &relay);
    bool attached = false;
    Result outcome(RESULT_OK);
    try
    {
        const std::string target = WcharToUtf8Converter(targetPath.c_str()).GetResult();
        const std::string key = WcharToUtf8Converter(newPassword.c_str()).GetResult();
        ExecWithBoundTexts(mConnection, "ATTACH DATABASE ? AS encrypted KEY ?", {target, key});
        attached = true;
        CDbUtil::ExecSql(L"SELECT sqlcipher_export('encrypted');", mConnection);
        CDbUtil::ExecSql(L"DETACH DATABASE encrypted;", mConnection);
        attached = false;
    }
    catch (const Result& failure)
    {
        outcome = failure;
        if (relay.cancelled && outcome.mResult == ERR_ENGINE)
            outcome.mEngineCode = SQLITE_INTERRUPT;
    }
    sqlite3_progress_handler(mConnection, 0, nullptr, nullptr);
    if (attached)
    {
        // An interrupted export can leave its transaction on the attached file open, which would
        // refuse the detach.
        if (!sqlite3_get_autocommit(mConnection) && mTransaction.GetDepth() == 0)
            CDbUtil::ExecSql(L"ROLLBACK;", mConnection, true);
        CDbUtil::ExecSql(L"DETACH DATABASE encrypted;", mConnection, true);
    }
    return outcome;
}

Result CDbBackend::Vacuum()
{
    KV_DBENTRY("Korvel::CDbBackend::Vacuum");
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;
    try
    {
        CDbUtil::ExecSql(L"VACUUM", mConnection);
        mTokens->Optimize();
    }
    catch (const Result& failure)
    {
        return failure;
    }
    mPublisher.OnVacuum();
    return Result(RESULT_OK);
}

Result CDbBackend::ReadScalarString(const std::wstring& key, std::wstring& value)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::ReadScalarString", L"key.c_str()=" + key);
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;
    try
    {
        value = mScalars->Read(key);
    }
    catch (const Result& failure)
    {
        return failure;
    }
    return Result(RESULT_OK);
}

Result CDbBackend::WriteScalarString(const std::wstring& key, const std::wstring& value)
{
    KV_DBENTRY_ARGS("Korvel::CDbBackend::WriteScalarString", L"key.c_str()=" + key);
    if (const Result refused = RefuseChangeMidOperation(); IsError(refused))
        return refused;
    if (const Result closed = CheckOpen(OpenNeed::CONNECTION); IsError(closed))
        return closed;
    try
    {
        mScalars->Write(key, value);
    }
    catch (const Result& failure)
    {
        return failure;
    }
    return Result(RESULT_OK);
}

} // namespace Korvel
