// The back end's facade: one object per database connection, with the re-entrant transaction that the
// changing operations share and the publisher that tells subscribers of every committed change.
//
// Transaction depth (CReentrableTransaction::mCtr): 0 when no operation runs. Only the outermost
// begin (0 -> 1) and the outermost commit (1 -> 0) reach the engine; a rollback at any depth ends the
// engine transaction at once and lowers the depth by one.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "db_lock.h"
#include "records.h"
#include "results.h"
#include "sqlite_engine.h"
#include "storix_api.h"

namespace Korvel
{

class CDbItems;
class CDbScalars;
class CDbTokens;

// Direction of a sibling shift.
enum ShiftMode : int32_t
{
    UP = 0,
    DOWN = 1,
};

// Receives the back end's change events, synchronously and after the change was committed. Every
// operation does nothing unless overridden. Subscribers are never deleted through this interface.
class ISubscriber
{
public:
    virtual void DbEvent_OnOpenDatabase(const std::wstring& path) {}
    virtual void DbEvent_OnCloseDatabase() {}
    virtual void DbEvent_OnAddItem(const IItem& item) {}
    virtual void DbEvent_OnWriteItem(const Item& item, int writeMask) {}
    virtual void DbEvent_OnDeleteBranch(uint32_t rootId, const std::set<uint32_t>& itemIds) {}
    virtual void DbEvent_OnUndeleteBranch(uint32_t rootId) {}
    virtual void DbEvent_OnPurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds) {}
    virtual void DbEvent_OnMoveBranch(uint32_t itemId, uint32_t newParentId) {}
    virtual void DbEvent_OnCopyBranch(const Item& newRoot) {}
    virtual void DbEvent_OnShiftBranch(uint32_t itemId, ShiftMode mode) {}
    virtual void DbEvent_OnProgress(uint32_t percent) {}
    virtual void DbEvent_OnAddIcon(uint32_t iconId) {}
    virtual void DbEvent_OnRemoveIcon(uint32_t iconId) {}
    virtual void DbEvent_OnVacuum() {}

protected:
    ~ISubscriber() = default;
};

class STORIX_API CDbBackend
{
public:
    // Shares one engine transaction between operations that call one another. Every operation throws
    // its failure as a Result: 1030 without a connection, 1054 for a commit at depth 0, 1027 when the
    // engine refuses BEGIN or COMMIT (depth unchanged). The engine's refusal of ROLLBACK is ignored.
    class STORIX_API CReentrableTransaction
    {
    public:
        void BeginTransaction();
        void Commit();
        void Rollback();

        int32_t GetDepth() const { return mCtr; }
        void SetConnection(sqlite3* connection) { mConnection = connection; }
        // Called after every rollback, so that state kept beside the file (the items table's column
        // flags) can be made to agree with the file again.
        void SetRollbackListener(std::function<void()> listener) { mRollbackListener = std::move(listener); }

    private:
        sqlite3* mConnection = nullptr;
        int32_t mCtr = 0;
        std::function<void()> mRollbackListener;
    };

    // The ordered subscriber list (not owning; a subscriber may stand in it more than once). A
    // subscriber removed during a publication is not called again in it; one added is called in it.
    class STORIX_API CPublisher
    {
    public:
        void Add(ISubscriber* subscriber);
        void Remove(ISubscriber* subscriber);

        void OnOpenDatabase(const std::wstring& path);
        void OnCloseDatabase();
        void OnAddItem(const IItem& item);
        void OnWriteItem(const Item& item, int writeMask);
        void OnDeleteBranch(uint32_t rootId, const std::set<uint32_t>& itemIds);
        void OnUndeleteBranch(uint32_t rootId);
        void OnPurgeBranch(uint32_t rootId, const std::set<uint32_t>& itemIds);
        void OnMoveBranch(uint32_t itemId, uint32_t newParentId);
        void OnCopyItem(const Item& newRoot);
        void OnShiftBranch(uint32_t itemId, ShiftMode mode);
        void OnProgress(uint32_t percent);
        void OnAddIcon(uint32_t iconId);
        void OnRemoveIcon(uint32_t iconId);
        void OnVacuum();

    private:
        template <typename Call> void Publish(Call call);

        struct Entry
        {
            ISubscriber* subscriber;
            bool removed;
        };
        std::vector<Entry> mSubscribers;
        int mPublishing = 0;
    };

    // ---- The database file's life (db_file.cpp) ----
    //
    // States: closed (after construction and CloseDatabase: no connection, no table objects, no lock)
    // -> open (a successful OpenDatabase: connection, table objects, the held lock file) -> closed.
    // A failed open leaves the back end closed; when it failed after the connection was made,
    // subscribers hear OnCloseDatabase without an OnOpenDatabase before it.

    // One searchable column: its value type, table and column.
    struct STORIX_API AttrInfo
    {
        enum Type : int32_t
        {
            TYPE_TEXT = 0,
            TYPE_INTEGER = 1,
            TYPE_BOOL = 2,
            TYPE_SORTING_ORDER = 3,
            TYPE_DATE_TIME = 4,
            TYPE_BLOB = 5,
            TYPE_UNKNOWN = 6,
        };
        int32_t mType = TYPE_UNKNOWN;
        std::wstring mTable;
        std::wstring mColumn;

        // The code of a declared column type, in any letter case: text 0, integer or none 1, blob 5;
        // any other type is asserted and gives 6.
        static int32_t TypeFromString(const std::wstring& type);
    };

    // Engine progress callback of EncryptDatabaseTo: a non-zero answer cancels the copy.
    using ProgressCallback = int (*)(void* context);

    CDbBackend();
    // Closes an open database first (its result is dropped).
    ~CDbBackend();
    // Destroys the object; objects handed out by the factory are released this way.
    void Delete();

    // 0: open. 1028: already open. 1029: the lock file is held by another opener. 1027 (with the
    // engine's code): the engine cannot open the file or register upper2, or a statement failed (code 26
    // for a wrong or missing password). 1044: an existing file without a version row. 1045: a major
    // version other than 0. 1031: a path or password that cannot be converted.
    Result OpenDatabase(const std::wstring& thepath, const std::wstring& password);
    // 0, 1030 when closed, 1027 when the engine refused to close (the back end is closed all the same).
    Result CloseDatabase();
    bool IsDatabaseOpened() const;
    // True while closed.
    bool IsDatabaseReadOnly() const;
    // False while closed.
    bool IsDatabaseEncrypted() const;
    const std::wstring& GetDbPath() const;
    // Copies the open database into a new file keyed with the password (empty: a plain copy); the open
    // database stays as it is. 0, 1030 when closed, 1027 on a failure (engine code 9 when the callback
    // cancelled); the target may then exist half written and is the caller's to delete.
    Result EncryptDatabaseTo(const std::wstring& newPassword, const std::wstring& targetPath,
                             ProgressCallback progress, void* context);
    // Compacts the file and optimises the full-text index. 0, 1030 when closed, 1027.
    Result Vacuum();
    // 0, 1030 when closed, 1032 when the key (or the scalars table) is missing, 1027, 1031.
    Result ReadScalarString(const std::wstring& key, std::wstring& value);
    // 0, 1030 when closed, 1027, 1031.
    Result WriteScalarString(const std::wstring& key, const std::wstring& value);
    // When storix was built: the compiler's date and time texts, such as "Jan  7 2000 13:05:09".
    static std::wstring GetBuildTime();

    // The table objects of the open database; null while closed.
    CDbItems* GetItems() const { return mItems.get(); }
    CDbTokens* GetTokens() const { return mTokens.get(); }
    CDbScalars* GetScalars() const { return mScalars.get(); }
    // ---- end of the database file's life ----
    CDbBackend(const CDbBackend&) = delete;
    CDbBackend& operator=(const CDbBackend&) = delete;

    // 1039 for a null pointer, else 0; work with or without an open database.
    Result AddSubscriber(ISubscriber* subscriber);
    Result RemoveSubscriber(ISubscriber* subscriber);

    // 1030 without a connection, 1048 for a read mask of 0 or 2048 and above, 1032 when the item has
    // no row, 1041 when the item is not an Item.
    Result ReadItem(uint32_t itemId, IItem& item, int32_t readMask) const;

    sqlite3* GetConnection() const { return mConnection; }
    CReentrableTransaction& GetTransaction() { return mTransaction; }
    CPublisher& GetPublisher() { return mPublisher; }

    // Set by the open: an encrypted database keeps the contents of text literals out of the statement log.
    void SetEncrypted(bool encrypted);

    // TEST ONLY: adopt a connection opened by OpenConnectionForTesting (the items table's tests run on
    // it without the database file's full open). Detach before closing the connection.
    void AttachConnectionForTesting(sqlite3* connection);
    void DetachConnectionForTesting();
    // TEST ONLY: a plain engine connection to the file (created when missing), with upper2 registered.
    static sqlite3* OpenConnectionForTesting(const std::string& utf8Path);
    static void CloseConnectionForTesting(sqlite3* connection);

private:
    sqlite3* mConnection = nullptr;
    bool mEncrypted = false;
    CPublisher mPublisher;
    CReentrableTransaction mTransaction;

    // ---- The database file's life (db_file.cpp) ----
    void CheckDbVersion();
    void WriteDbVersion();
    void DestroyTableObjects();

    bool mOpened = false;
    bool mReadOnly = true;
    std::wstring mDbPath;
    CDbLockFile mLockFile;
    std::wstring mLockFilePath;
    std::unique_ptr<CDbItems> mItems;
    std::unique_ptr<CDbTokens> mTokens;
    std::unique_ptr<CDbScalars> mScalars;
    uint32_t mVersionMajor = 0;
    uint32_t mVersionMinor = 3;
    // ---- end of the database file's life ----
};

} // namespace Korvel
