// The back end's facade: one object per database connection, with the re-entrant transaction that the
// changing operations share and the publisher that tells subscribers of every committed change.
//
// Transaction depth (CReentrableTransaction::mCtr): 0 when no operation runs. Only the outermost
// begin (0 -> 1) and the outermost commit (1 -> 0) reach the engine; a rollback at any depth ends the
// engine transaction at once and lowers the depth by one. Calls that come in from inside a running
// operation are refused as i_db_backend.h says.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "db_lock.h"
#include "i_db_backend.h"
#include "records.h"
#include "results.h"
#include "storix_api.h"

// The engine's connection handle; only storix's own sources see the engine's header.
struct sqlite3;

namespace Korvel
{

class CDbEnum;
class CDbItems;
class CDbScalars;
class CDbTokens;
class CSqliteQuery;
// Branch operations, icons, incremental blobs and the clipboard paste (db_branches.cpp,
// db_icons_facade.cpp, incremental_blob.cpp, db_clipboard.cpp).
class CDbIcons;
class CClipboardBranch;
class CClipboardObject;
// Searching (db_queries.cpp) and the condition classes it compiles.
class ISearchCondition;
struct ClipboardProgress;
class CDbBackendTestAccess;

class STORIX_API CDbBackend : public IDbBackend
{
public:
    // ---- The object factory (db_factory.cpp): each new object is released by its own Delete ----
    IDbBackend* CreateDbObject() const override;
    IItem* CreateItemObject() const override;
    IClipboardObject* CreateClipboardObject() const override;
    IIcon* CreateIconObject() const override;
    IIncrementalBlob* CreateIncrementalBlob() const override;
    IResultInfo* CreateResultInfo() const override;

    // Shares one engine transaction between operations that call one another. Begin and commit throw
    // their failure as a Result: ERR_NOT_OPEN (1030) without a connection, ERR_TRANSACTION (1054) for
    // a commit at depth 0, ERR_ENGINE (1027) when the engine refuses BEGIN or COMMIT (depth
    // unchanged). Rollback never throws: the engine's refusal is ignored, and without a connection
    // there is nothing to roll back.
    class STORIX_API CReentrableTransaction
    {
    public:
        void BeginTransaction();
        void Commit();
        void Rollback();

        int32_t GetDepth() const { return mCtr; }
        // A new connection, or none, has no transaction open: the depth starts again at 0, and no
        // batch is open.
        void SetConnection(sqlite3* connection)
        {
            mConnection = connection;
            mCtr = 0;
            EndBatch();
        }

        // A batch holds depth 1 between BeginBatch and its end, so the operations inside it join one
        // engine transaction and none of them is the outermost. A rollback inside it ends the engine
        // transaction, so the batch is then rolled back as a whole: every later begin inside it raises
        // ERR_TRANSACTION (1054) instead of running outside a transaction, until the batch ends.
        // StartBatch raises as BeginTransaction does, and ERR_TRANSACTION while a transaction is open.
        void StartBatch();
        void EndBatch()
        {
            mBatchOpen = false;
            mBatchRolledBack = false;
        }
        bool IsBatchOpen() const { return mBatchOpen; }
        bool IsBatchRolledBack() const { return mBatchRolledBack; }
        // The depth of an operation that no other operation encloses: 1, or 2 inside a batch.
        int32_t GetOutermostDepth() const { return mBatchOpen ? 2 : 1; }
        // Called after every rollback, so that state kept beside the file (the items table's column
        // flags) can be made to agree with the file again.
        void SetRollbackListener(std::function<void()> listener) { mRollbackListener = std::move(listener); }

        // Marks a call out to the host (an event, a progress report) for its duration. Made while a
        // transaction is open, or inside work that holds the connection, it lets the host in
        // mid-operation: a change asked for then would join the operation's transaction and share
        // its fate, so the facade refuses it.
        class STORIX_API CHostCall
        {
        public:
            CHostCall(CReentrableTransaction& transaction, bool midOperation);
            ~CHostCall();
            CHostCall(const CHostCall&) = delete;
            CHostCall& operator=(const CHostCall&) = delete;

        private:
            CReentrableTransaction& mTransaction;
            bool mMidOperation;
        };
        // True while the host is being called from inside a running operation.
        bool IsHostCalledMidOperation() const { return mHostCallsMidOperation > 0; }

    private:
        sqlite3* mConnection = nullptr;
        int32_t mCtr = 0;
        bool mBatchOpen = false;
        bool mBatchRolledBack = false;
        int32_t mHostCallsMidOperation = 0;
        std::function<void()> mRollbackListener;
    };

    // The ordered subscriber list (not owning; a subscriber may stand in it more than once). A
    // subscriber removed during a publication is not called again in it; one added is called in it.
    class STORIX_API CPublisher
    {
    public:
        void Add(ISubscriber* subscriber);
        void Remove(ISubscriber* subscriber);
        // Events published while this transaction is open count as calls into a running operation.
        void SetTransaction(CReentrableTransaction* transaction) { mTransaction = transaction; }
        // True while an event is being delivered.
        bool IsPublishing() const { return mPublishing > 0; }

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

        // The change events of an open batch wait here until it commits; a rollback drops them.
        // Progress, opening, closing and vacuum events are never held.
        void PublishHeld();
        void DropHeld() { mHeld.clear(); }

    private:
        template <typename Call> void Publish(Call call);
        // True when the event was taken into the held list because a batch is open.
        bool Hold(std::function<void(CPublisher&)> event);

        struct Entry
        {
            ISubscriber* subscriber;
            bool removed;
        };
        std::vector<Entry> mSubscribers;
        int mPublishing = 0;
        CReentrableTransaction* mTransaction = nullptr;
        std::vector<std::function<void(CPublisher&)>> mHeld;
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
    void Delete() override;

    // 0: open. ERR_ALREADY_OPEN (1028): already open. ERR_LOCKED_BY_OTHER (1029): the lock file is held by
    // another opener, through this path or any other link to the same file. ERR_ENGINE (1027) (with the
    // engine's code): the engine cannot open the file or register upper2, or a statement failed (code 26 for
    // a wrong or missing password). ERR_NO_VERSION_INFO (1044): an existing file without a version row. ERR_VERSION_NOT_SUPPORTED (1045): a major version other than 0.
    // ERR_UNICODE (1031): a path or password that cannot be converted.
    Result OpenDatabase(const std::wstring& thepath, const std::wstring& password) override;
    // Opens an existing file for reading only, whatever its permissions allow: nothing is written into
    // it or beside it (no lock file, no upkeep of the index keys), and IsDatabaseReadOnly is true. For a
    // file that belongs to the installation, which every running copy may read at once. The results of
    // OpenDatabase, except that a missing file is not made: ERR_ENGINE (1027) with the engine's code.
    Result OpenDatabaseReadOnly(const std::wstring& thepath, const std::wstring& password);
    // 0, ERR_NOT_OPEN (1030) when closed, ERR_ENGINE (1027) when the engine refused to close (the back end is
    // closed all the same).
    Result CloseDatabase() override;
    bool IsDatabaseOpened() const override;
    // True while closed.
    bool IsDatabaseReadOnly() const override;
    // False while closed.
    bool IsDatabaseEncrypted() const override;
    // The copy of CClipboardObject::Copy for a record held through its interface (db_clipboard.cpp).
    Result CopyIntoClipboardObject(IClipboardObject& object, const std::vector<uint32_t>& ids,
                                   IClipboardObject::CopyMode mode,
                                   IDbProgressSubscriber* subscriber) const override;
    const std::wstring& GetDbPath() const override;
    // Copies the open database into a new file keyed with the password (empty: a plain copy); the open
    // database stays as it is. 0, ERR_NOT_OPEN (1030) when closed, ERR_ENGINE (1027) on a failure (engine
    // code 9 when the callback cancelled); the target may then exist half written and is the caller's to
    // delete.
    Result EncryptDatabaseTo(const std::wstring& newPassword, const std::wstring& targetPath,
                             ProgressCallback progress, void* context);
    // Called now and then while an open does its one-time upkeep of an existing file (the index keys of a
    // file written by another program, the indexes it lacks), so that a host can show a wait window when
    // that takes long; its answer is not used. Null: nothing is called.
    void SetOpenProgress(ProgressCallback progress, void* context)
    {
        mOpenProgress = progress;
        mOpenProgressContext = context;
    }
    // Compacts the file and optimises the full-text index. 0, ERR_NOT_OPEN (1030) when closed, ERR_ENGINE
    // (1027).
    Result Vacuum() override;
    // 0, ERR_NOT_OPEN (1030) when closed, ERR_NOT_FOUND (1032) when the key (or the scalars table) is
    // missing, ERR_ENGINE (1027), ERR_UNICODE (1031).
    Result ReadScalarString(const std::wstring& key, std::wstring& value);
    // 0, ERR_NOT_OPEN (1030) when closed, ERR_ENGINE (1027), ERR_UNICODE (1031).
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

    // ERR_POINTER (1039) for a null pointer, else 0; work with or without an open database.
    Result AddSubscriber(ISubscriber* subscriber) override;
    Result RemoveSubscriber(ISubscriber* subscriber) override;

    // ---- Batches (db_backend.cpp), as i_db_backend.h describes them ----
    // ERR_NOT_OPEN (1030) when closed; ERR_TRANSACTION (1054) from inside a running operation, for a
    // begin while a batch or an operation is open, and for an end without an open batch.
    Result BeginBatch() override;
    // Commits the batch and then publishes its events in order. ERR_TRANSACTION (1054) when an
    // operation inside failed and so rolled the batch back; ERR_ENGINE (1027) when the engine refused
    // the commit, after which the batch is rolled back. The batch is ended in every case.
    Result CommitBatch() override;
    Result RollbackBatch() override;

    // ---- Adding, reading and writing items (db_items_facade.cpp) ----
    // Every operation returns ERR_NOT_OPEN (1030) without a connection. Adding and writing check that the
    // item is normal (ERR_STATUS, 1040) and that title, author, data type and tags fit 256 UTF-16 code units
    // (ERR_STRING_TOO_LONG, 1050), then run in the transaction, which a failure rolls back.

    // Adds the item under its own parent (ERR_PARENT_NOT_FOUND (1033) when missing); the item receives its
    // id, its sequence number and "-" for an empty title. Publishes OnAddItem only when no caller's
    // transaction is open.
    Result AddItem(IItem& item) override;
    // Adds a copy of the item under parentId; newItem receives the copy as added.
    Result AddItem(const IItem& item, uint32_t parentId, IItem& newItem) override;
    // Fills the attributes the read mask chooses (1 to 2047, or negative: the low 11 bits). ERR_READ_MASK
    // (1048) for another mask, ERR_NOT_FOUND (1032) when the item has no row, ERR_TYPECAST (1041) when the
    // item is not an Item.
    Result ReadItem(uint32_t itemId, IItem& item, int32_t readMask) const override;
    // Stores the attributes the write mask chooses (1 to 511, or negative: the low 9 bits; ERR_WRITE_MASK
    // (1047) otherwise). With createRevision and the content bit 0x10 the stored state becomes a revision
    // first, whose id goes into revisionId (0 when none was made). ERR_ROOT (1035) for the root,
    // ERR_PARENT_NOT_FOUND (1033) for a missing parent, ERR_NOT_FOUND (1032) for an item without a row
    // (purged meanwhile). Publishes OnWriteItem at every depth.
    Result WriteItem(const IItem& item, int32_t writeMask, bool createRevision, uint32_t& revisionId) override;
    // Stores the item's stored state as a revision (status 4, child of the item) into revision.
    Result CreateRevision(const IItem& item, IItem& revision) override;

    // ---- Tree, search and attribute queries (db_queries.cpp) ----
    // Read only: no transaction, no event. Each returns ERR_NOT_OPEN (1030) without a connection; a status
    // mask of 0 or of 8 and above gives ERR_STATUS (1040) (negative masks pass). Containers are appended to.
    Result GetAllItems(int32_t itemStatus, std::vector<uint32_t>& ids) const override;
    // The root always exists; false without a connection or when the engine fails.
    bool ItemExists(uint32_t itemId) const override;
    Result GetChildren(uint32_t itemId, std::set<uint32_t>& ids, int32_t itemStatus) const override;
    // Every descendant of the item, the item itself left out; ERR_RECURSION (1034) beyond 200 levels.
    Result GetBranch(uint32_t itemId, std::set<uint32_t>& ids, int32_t itemStatus) const override;
    Result GetParentChain(uint32_t itemId, std::vector<uint32_t>& ids) const override;
    // The success code 3 when the item is the topmost of its siblings.
    Result GetUpperNeighbour(uint32_t itemId, uint32_t& neighbourId, int32_t itemStatus) const override;
    // The children with the columns of a tree row, in sequence order; withHasChildren false leaves every
    // HasChildren_ false unread (a check per child), for callers that find it out later or never need it.
    Result PreviewChildren(uint32_t itemId, std::vector<Item>& children, int32_t itemStatus,
                           bool withHasChildren = true) const;
    Result HasChildren(uint32_t itemId, IItem::Status itemStatus, bool& hasChildren) const;
    // ERR_NOT_FOUND (1032) when the item has no content row.
    Result GetBlobSize(uint32_t itemId, uint32_t& size) const;
    // The content sizes of many items at once, a few statements for all of them (a list showing the Size
    // column of thousands of rows); items without a content row get no entry.
    Result GetBlobSizes(const std::vector<uint32_t>& itemIds, std::map<uint32_t, uint32_t>& sizes) const;
    // The ids of the items whose part (mode) matches the text, with a status in the mask, below one of
    // the branch roots (all items when there are none).
    Result Search(const std::wstring& query, std::vector<uint32_t>& ids, SearchMode mode, int32_t itemStatus,
                  const std::set<uint32_t>& branchRoots) const override;
    // The items the condition selects, in the compiled statement's order. The condition's failures
    // (ERR_STATUS (1040), ERR_ARGUMENT (1042), ERR_SEARCH_MODE (1046), ERR_MISSING_OPERAND (1056),
    // ERR_MISSING_OPERATOR (1058), ERR_INVALID_OPERATOR (1059)) and the engine's (ERR_ENGINE, 1027) are
    // returned.
    Result Search2(const ISearchCondition& condition, std::vector<Item>& items) const;
    // The tags of normal items.
    Result GetAllTags(WordSet& tags) const override;
    Result GetAllTemplates(std::vector<uint32_t>& ids) const;
    // Words left out of stored full texts and of full-text searches.
    Result SetStopWords(const WordSet& stopWords) override;
    // Points stopWords at the back end's own set, valid until the database is closed.
    Result GetStopWords(const WordSet*& stopWords) const;
    // The searchable columns: those of Items and Blobs, then those of the full-text tables.
    Result GetAttrInfo(std::vector<AttrInfo>& info) const;
    // The names of an enumerated attribute's values ("SortingOrder"); none for another attribute.
    Result GetAttrEnum(const std::wstring& attr, std::vector<std::wstring>& names) const;

    // ---- What the compiler and the reads ask the schema, kept per open (db_queries.cpp) ----
    // Filled on first use and cleared whenever the schema may have changed: an optional column added, a table
    // created, any rollback, the close. Temporary views of searches do not count. The fills raise ERR_ENGINE
    // (1027) when the engine fails, and keep nothing then. The statements kept for ReadItem are finalized
    // with it.

    // Whether the main schema holds a table of that name.
    bool HasTable(const std::wstring& table) const;
    // The column names of the table as PRAGMA table_info lists them; none for a missing table.
    const std::vector<std::wstring>& GetTableColumns(const std::wstring& table) const;
    // The list of GetAttrInfo, the allow-list of attribute names. Raises ERR_NOT_OPEN (1030) when closed.
    const std::vector<AttrInfo>& GetSearchableColumns() const;
    void ClearSchemaCache() const;
    // After a rollback: the held index rows went with their item (CDbTokens::DropHeld).
    void DropHeldIndexRows();
    // The statement of that text prepared once per open for the operations that run it for every item
    // (adds, writes, existence checks), kept and finalized with the schema cache; run it through a
    // CKeptRun. Raises the engine's failure to prepare it.
    std::shared_ptr<CSqliteQuery> KeptStatement(const std::wstring& sql) const;
    // The same for a statement whose parameters are numbers, logged as CSqliteQuery::LogWithBoundNumbers
    // says: for reads that were logged with their ids as literals before they were kept. A walk that runs
    // the statement again while it steps takes a copy of its own for each level (copy 0, 1, ...).
    std::shared_ptr<CSqliteQuery> KeptStatementLoggingNumbers(const std::wstring& sql,
                                                              uint32_t copy = 0) const;

    // ---- Branch operations (db_branches.cpp) ----
    // Each returns ERR_NOT_OPEN (1030) when closed and publishes its event only on success, after the change.
    // ERR_ROOT (1035) for the root, ERR_NOT_FOUND (1032) for a missing item; the recycle bin is the status 2.
    Result DeleteBranch(uint32_t itemId) override;
    Result UndeleteBranch(uint32_t itemId) override;
    // Removes the branch's rows of every status and their full-text rows, in one transaction.
    Result PurgeBranch(uint32_t itemId) override;
    // One copy without children as the last child of newParent; newItem receives it. ERR_STATUS (1040) for a
    // source or parent that is not normal, ERR_TYPECAST (1041) when newItem is not an Item. Publishes only
    // when no caller's transaction is open.
    Result CopyItem(uint32_t itemId, uint32_t newParent, IItem& newItem) override;
    // Copies the normal items of the branch, depth first in sibling order; ERR_MOVE_INTO_OWN_BRANCH (1037)
    // into itself.
    Result CopyBranch(uint32_t itemId, uint32_t newParent) override;
    // ERR_MOVE_INTO_OWN_BRANCH (1037) into the branch itself, ERR_SOURCE_IS_DESTINATION (1036) to the present
    // parent, ERR_STATUS (1040) for an item that is not normal.
    Result MoveBranch(uint32_t itemId, uint32_t newParent) override;
    // 0 when the item moved; the success code 3, with no event, when it is already first or last.
    Result ShiftBranch(uint32_t itemId, ShiftMode mode) override;

    // ---- Icons (db_icons_facade.cpp) ----
    // ERR_OBJECT_ID (1043) for an icon whose id is set, ERR_ICON_TOO_LARGE (1053) for an image over 10,240
    // bytes, ERR_POINTER (1039) for none; an image already stored (same hash) gives its id. Publishes
    // OnAddIcon in both cases.
    Result AddIcon(IIcon& icon) override;
    // Takes the icon off every item that uses it, then removes it; ERR_NOT_FOUND (1032) when it is not
    // stored.
    Result RemoveIcon(uint32_t iconId) override;
    Result GetIcon(uint32_t iconId, IIcon& icon) const override;
    Result GetAllIcons(std::vector<Icon>& icons) const;
    // The icons table of the open database; null while closed.
    CDbIcons* GetIconsTable() const;

    // ---- Incremental blobs (incremental_blob.cpp) ----
    // Opens the item's content in place. ERR_NOT_OPEN (1030) when closed, ERR_ENGINE (1027) when the engine
    // refuses (no content row among others), ERR_TYPECAST (1041) for a blob object not made by storix. An
    // open blob is closed first.
    Result OpenIncrementalBlob(uint32_t itemId, bool write, IIncrementalBlob& blob) override;

    // ---- Clipboard paste (db_clipboard.cpp) ----
    // Recreates every branch of the record under targetItem (0: the root) with new ids, recorded in the
    // record's ids map. ERR_TYPECAST (1041) for a record not made by storix, ERR_NOT_OPEN (1030), ERR_STATUS
    // (1040) for a target that is not normal, ERR_INTERNAL (1024) for a branch whose items do not form a tree
    // from its first item, ERR_RECURSION (1034) for one deeper than 200 levels, ERR_CANCELLED (1055) when the
    // subscriber cancelled; rolled back on every failure.
    Result Paste(const IClipboardObject& object, uint32_t targetItem, IDbProgressSubscriber* subscriber) override;
    // Brings the branches of a cut, which sent them to the recycle bin, back under targetItem in one
    // transaction: exactly the record's items become normal again, with their ids, revisions and the
    // descendants that were in the recycle bin before the cut (those stay there), and each root becomes the
    // last child of targetItem unless it hangs there already. Nothing is changed when it fails: ERR_STATUS
    // (1040) when the target is not normal or an item of the record is no longer a deleted item of its
    // root's branch (restored, purged, or never cut), ERR_NOT_FOUND (1032) when a root was purged; the caller
    // then pastes a copy. ERR_TYPECAST (1041), ERR_NOT_OPEN (1030), ERR_ROOT (1035), ERR_MOVE_INTO_OWN_BRANCH
    // (1037) and the engine's failures otherwise. Publishes OnUndeleteBranch for each root, then
    // OnMoveBranch for each moved one.
    Result RestoreCut(const IClipboardObject& object, uint32_t targetItem);

    sqlite3* GetConnection() const { return mConnection; }
    CReentrableTransaction& GetTransaction() { return mTransaction; }
    CPublisher& GetPublisher() { return mPublisher; }

    // Set by the open: an encrypted database keeps the contents of text literals out of the statement log.
    void SetEncrypted(bool encrypted);

private:
    // The table tests' way to run the facade on a bare connection (db_backend_testing.h).
    friend class CDbBackendTestAccess;

    // ERR_TRANSACTION (1054) for a change asked for from inside the event or progress report of a
    // running operation, which would otherwise join that operation's transaction; 0 otherwise.
    Result RefuseChangeMidOperation() const;
    // An open batch that neither an operation nor a host call inside one is running in.
    bool CanEndBatch() const;
    // Rolls the batch back, ends it and drops the changes its subscribers were to hear.
    void DiscardBatch();
    // ERR_TRANSACTION (1054) for opening or closing while an operation runs or its events are being
    // delivered: the operation would carry on without its connection. 0 otherwise.
    Result RefuseOpenOrCloseNow() const;
    // What an operation needs of the open database: the connection alone, or with it the table
    // objects (items, index, enumerations) that the open makes for it.
    enum class OpenNeed
    {
        CONNECTION,
        TABLES,
    };
    // ERR_NOT_OPEN (1030) unless the database is open with what the operation needs; 0 otherwise. The
    // index rows of an item added in a batch and held for its first write (CDbTokens::AddItemHeld) are
    // written first unless the operation reads or writes nothing of them (settleHeld false); a failure
    // to write them is the operation's, and the batch's commit tries them again.
    Result CheckOpen(OpenNeed need, bool settleHeld = true) const;

    sqlite3* mConnection = nullptr;
    bool mEncrypted = false;
    CPublisher mPublisher;
    CReentrableTransaction mTransaction;
    struct SchemaCache
    {
        std::map<std::wstring, bool> tables;
        std::map<std::wstring, std::vector<std::wstring>> columns;
        bool searchableFilled = false;
        std::vector<AttrInfo> searchable;
        // The compiled statement of ReadItem per read mask, the item id its parameter 1.
        std::map<int32_t, std::shared_ptr<CSqliteQuery>> reads;
        // The has-children statement per status mask, the parent id its parameter 1.
        std::map<int32_t, std::shared_ptr<CSqliteQuery>> hasChildren;
        // KeptStatement's statements by their text.
        std::map<std::wstring, std::shared_ptr<CSqliteQuery>> kept;
        std::map<std::pair<std::wstring, uint32_t>, std::shared_ptr<CSqliteQuery>> keptLoggingNumbers;
    };
    mutable SchemaCache mSchema;

    // ---- Branch operations and paste ----
    struct ProgressTracker
    {
        uint32_t total = 0; // descendants of any status, plus the root
        uint32_t done = 0;
    };
    void DoCopyBranch(uint32_t itemId, uint32_t newParent, Item& newItem, ProgressTracker& tracker);
    void PasteIcons(const CClipboardObject& object, std::map<uint32_t, uint32_t>& iconMap);
    void PasteBranch(const CClipboardBranch& branch, const Item& source, uint32_t newParent, Item& newItem,
                     ClipboardProgress& progress, const std::map<uint32_t, uint32_t>& iconMap,
                     const CClipboardObject& object, size_t depth);
    // Made for the connection on first use; shared so that the file's close needs no icon header.
    mutable std::shared_ptr<CDbIcons> mIcons;
    mutable sqlite3* mIconsConnection = nullptr;

    // ---- The database file's life (db_file.cpp) ----
    Result OpenFile(const std::wstring& thepath, const std::wstring& password, bool readOnly);
    void CheckDbVersion();
    void WriteDbVersion();
    void DestroyTableObjects();

    bool mOpened = false;
    bool mReadOnly = true;
    std::wstring mDbPath;
    CDbLockFile mLockFile;
    ProgressCallback mOpenProgress = nullptr;
    void* mOpenProgressContext = nullptr;
    std::wstring mLockFilePath;
    // Held with mLockFile: keeps out an opener that reaches the same file through a hard link.
    CDbLockFile mIdentityLock;
    std::unique_ptr<CDbItems> mItems;
    std::unique_ptr<CDbTokens> mTokens;
    std::unique_ptr<CDbEnum> mEnum;
    std::unique_ptr<CDbScalars> mScalars;
    uint32_t mVersionMajor = 0;
    uint32_t mVersionMinor = 3;
    // ---- end of the database file's life ----
};

} // namespace Korvel
