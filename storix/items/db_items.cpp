// The Items and Blobs tables: schema, optional columns, inserts, writes by column and revisions.
#include "db_items.h"

#include <ctime>

#include "logger.h"
#include "raise.h"
#include "sql_text.h"
#include "sqlite_query.h"
#include "text_case.h"

namespace Korvel
{
namespace
{
// The schema text is kept exactly as existing files were made with it, missing blanks included.
const wchar_t* const kSchema =
    L"CREATE TABLE IF NOT EXISTS Items (ItemId INTEGER PRIMARY KEY, ParentId INTEGER NOT NULL, KeyText TEXT, "
    L"Formatting TEXT, Icon INTEGER,TimeCreated INTEGER,TimeModified INTEGER, Author TEXT, Status INTEGER, "
    L"IsTemplate INTEGER, SortingOrder INTEGER, DataType TEXT, SeqNumber INTEGER); "
    L"CREATE INDEX IF NOT EXISTS ItemsParentIdIndex ON Items(ParentId); "
    L"CREATE TABLE IF NOT EXISTS Blobs (ItemId INTEGER PRIMARY KEY, TheData BLOB); ";

// The order of siblings, for the largest, the adjacent and a given sequence number under one parent. It
// changes no stored value; a file opened for writing gets it, whoever made the file.
const wchar_t* const kSiblingOrderIndex =
    L"CREATE INDEX IF NOT EXISTS ItemsParentSeqIndex ON Items(ParentId, SeqNumber)";

// Each statement ends with a semicolon, so that AddMissingColumns can join both into one text.
const wchar_t* const kAddTemplates = L"ALTER TABLE Items ADD COLUMN IsTemplate INTEGER; ";
const wchar_t* const kAddSortingOrder = L"ALTER TABLE Items ADD COLUMN SortingOrder INTEGER; ";

// The bits 0x20 and 0x40 have no column here. WriteItem accepts them in a mask but writes nothing
// for them.
const int32_t WRITE_KEYTEXT = 0x1;
const int32_t WRITE_FORMATTING = 0x2;
const int32_t WRITE_ICONID = 0x4;
const int32_t WRITE_AUTHOR = 0x8;
const int32_t WRITE_BLOB = 0x10;
const int32_t WRITE_ISTEMPLATE = 0x80;
const int32_t WRITE_SORTINGORDER = 0x100;
// WRITE_BLOB belongs to this set although the data goes to the Blobs table, because a new blob
// also sets TimeModified in the item's row.
const int32_t ITEMS_TABLE_BITS = WRITE_KEYTEXT | WRITE_FORMATTING | WRITE_ICONID | WRITE_AUTHOR | WRITE_BLOB |
                                 WRITE_ISTEMPLATE | WRITE_SORTINGORDER;

int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

// The probe is a SELECT naming the column, which the engine refuses when it compiles the
// statement, so the answer is right for an empty table too. A missing table also gives false.
bool ColumnExists(sqlite3* connection, const wchar_t* probe)
{
    try
    {
        CDbUtil::ExecSql(probe, connection);
        return true;
    }
    catch (const Result&)
    {
        return false;
    }
}
} // namespace

// Nothing is probed here: CreateTables or DetectFeatures must settle the two column flags before
// items are written. The listener captures this object, so the destructor has to take it back.
CDbItems::CDbItems(sqlite3* connection, CDbBackend& backend)
    : CDbItems_Seq(connection, backend), mOwner(backend)
{
    KV_ENTRY("Korvel::CDbItems::CDbItems");
    // A rollback may also have removed a column or table that the back end's schema cache lists.
    mOwner.GetTransaction().SetRollbackListener(
        [this]
        {
            // AddMissingColumns and AddItem set a flag along with the ALTER TABLE. After a
            // rollback the column is gone while the flag still says it exists, and the next write
            // would name a missing column, so the flags are read from the file again.
            mOwner.ClearSchemaCache();
            mOwner.DropHeldIndexRows();
            DetectFeatures();
        });
}

CDbItems::~CDbItems()
{
    KV_ENTRY("Korvel::CDbItems::~CDbItems");
    // A rollback after this point would otherwise call into a destroyed object.
    mOwner.GetTransaction().SetRollbackListener(nullptr);
}

// The flags follow from kSchema and are not probed. IF NOT EXISTS leaves an Items table that is
// already there with the columns it has, so the flags hold only if the table is new or has both
// columns.
void CDbItems::CreateTables()
{
    KV_ENTRY("Korvel::CDbItems::CreateTables");
    CDbUtil::ExecSql(kSchema, mConnection);
    mOwner.ClearSchemaCache();
    mDbHasTemplates = true;
    mDbHasSortingOrder = true;
}

// CreateTables makes only the index on ParentId, so a new file needs this call as well. Repeating
// it changes nothing, since the statement has IF NOT EXISTS.
void CDbItems::PrepareIndexes()
{
    KV_ENTRY("Korvel::CDbItems::PrepareIndexes");
    // A file without the table or its SeqNumber column reads as it is; the index only speeds it up, so
    // that an engine that refuses it (a full disk) does not refuse the file.
    if (!ColumnExists(mConnection, L"SELECT SeqNumber from Items LIMIT 1"))
        return;
    CDbUtil::ExecSql(kSiblingOrderIndex, mConnection, true);
}

// Sets both flags from the file itself, to false as well as to true, which the rollback listener
// depends on.
void CDbItems::DetectFeatures()
{
    KV_ENTRY("Korvel::CDbItems::DetectFeatures");
    mDbHasTemplates = ColumnExists(mConnection, L"SELECT IsTemplate from Items LIMIT 1");
    KV_LOG(LOG_DETAIL) << "mDbHasTemplates = " << mDbHasTemplates;
    mDbHasSortingOrder = ColumnExists(mConnection, L"SELECT SortingOrder from Items LIMIT 1");
    KV_LOG(LOG_DETAIL) << "mDbHasSortingOrder = " << mDbHasSortingOrder;
}

// Returns the statements without running them, yet sets the flags at once, so the caller must
// execute the text before any statement that names the columns. With mask 0x180 and neither column
// present it returns both ALTER statements; with mask 0x1 it returns an empty text.
std::wstring CDbItems::AddMissingColumns(int32_t writeMask)
{
    std::wstring sql;
    if ((writeMask & WRITE_ISTEMPLATE) && !mDbHasTemplates)
    {
        KV_LOG(LOG_ENTRY) << "Adding column IsTemplate";
        sql += kAddTemplates;
        mDbHasTemplates = true;
        mOwner.ClearSchemaCache();
    }
    if ((writeMask & WRITE_SORTINGORDER) && !mDbHasSortingOrder)
    {
        KV_LOG(LOG_ENTRY) << "Adding column SortingOrder";
        sql += kAddSortingOrder;
        mDbHasSortingOrder = true;
        mOwner.ClearSchemaCache();
    }
    return sql;
}

// Builds the statement and its values side by side: parameter ?n belongs to values[n-1]. The text
// depends on the mask alone, never on the item, so it can serve as the key of a kept statement.
// Mask 0x11 gives "UPDATE Items SET TimeModified=?1, KeyText=?2 WHERE ItemId=?3". The mask must
// hold at least one of ITEMS_TABLE_BITS, or the SET list would be empty.
CDbItems::UpdateStatement CDbItems::GenerateUpdateQuery(const IItem& item, int32_t writeMask)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbItems::GenerateUpdateQuery",
                         L"item.ItemId_()=" + std::to_wstring(item.ItemId_()) + L", writeMask=" +
                             std::to_wstring(writeMask));
    UpdateStatement update;
    update.sql = L"UPDATE Items SET ";
    auto assign = [&](const wchar_t* column, UpdateStatement::Value value)
    {
        // Tested before the value is added, so the first column gets no comma. The number is taken
        // after it is added, because parameters count from 1.
        if (!update.values.empty())
            update.sql += L", ";
        update.values.push_back(std::move(value));
        update.sql += std::wstring(column) + L"=?" + std::to_wstring(update.values.size());
    };
    // Only new data moves the modification time; a change of title or icon alone leaves it. The
    // time in the item is not used.
    if (writeMask & WRITE_BLOB)
        assign(L"TimeModified", static_cast<int64_t>(Now()));
    // An empty title is stored as "-" here, whereas AddItem binds the title as it is.
    if (writeMask & WRITE_KEYTEXT)
        assign(L"KeyText", item.KeyText_().empty() ? std::wstring(L"-") : item.KeyText_());
    if (writeMask & WRITE_FORMATTING)
        assign(L"Formatting", item.Formatting_());
    if (writeMask & WRITE_ICONID)
        assign(L"Icon", static_cast<int64_t>(item.IconId_()));
    if (writeMask & WRITE_AUTHOR)
        assign(L"Author", item.Author_());
    // Texts, as they always were written: the column's affinity makes them numbers.
    if (writeMask & WRITE_ISTEMPLATE)
        assign(L"IsTemplate", std::wstring(item.IsTemplate_() ? L"1" : L"0"));
    if (writeMask & WRITE_SORTINGORDER)
        assign(L"SortingOrder", std::to_wstring(item.SortingOrder_()));
    // The id comes after all columns, so its parameter number is one more than the number of
    // columns written.
    update.values.push_back(static_cast<int64_t>(item.ItemId_()));
    update.sql += L" WHERE ItemId=?" + std::to_wstring(update.values.size());
    return update;
}

// Adds the item as the last child of its parent: with siblings up to sequence number 4 it gets 5.
// An id already in the item is ignored; the engine chooses one, and the item receives it together
// with its sequence number. IsTemplate is not among the inserted columns.
void CDbItems::AddItem(IItem& item)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbItems::AddItem", L"item.ParentId_()=" + std::to_wstring(item.ParentId_()));
    // Parent 0 is the root, which has no row of its own and so is not looked up.
    if (item.ParentId_() != 0 && !Exists(item.ParentId_()))
        KV_RAISE(Result(ERR_PARENT_NOT_FOUND));
    const uint32_t maxSeq = GetMaxSeqNumberOfChildren(item.ParentId_());
    KV_LOG(LOG_DEBUG) << "maxSeq=" << maxSeq;

    // The INSERT below names SortingOrder whatever the item holds, so a file without the column
    // must get it first.
    if (!mDbHasSortingOrder)
    {
        KV_LOG(LOG_ENTRY) << "Adding column SortingOrder";
        CDbUtil::ExecSql(kAddSortingOrder, mConnection);
        mDbHasSortingOrder = true;
        mOwner.ClearSchemaCache();
    }
    // A time of 0 means not set and becomes the current time. Any other value is kept, which
    // CreateRevision needs to give a revision its earlier times.
    const int64_t created = item.TimeCreated_() != 0 ? item.TimeCreated_() : Now();
    const int64_t modified = item.TimeModified_() != 0 ? item.TimeModified_() : Now();
    // Kept with the values bound, since importers and pastes add thousands of items; a bound text is
    // stored as its literal was.
    {
        const CKeptRun insert(mOwner.KeptStatement(
            L"INSERT INTO Items (ParentId, KeyText, Formatting, Icon, TimeCreated, TimeModified, Author, "
            L"Status, "
            L"DataType, SortingOrder, SeqNumber) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)"));
        insert->BindInt(1, item.ParentId_());
        insert->BindText(2, item.KeyText_());
        insert->BindText(3, item.Formatting_());
        insert->BindInt(4, item.IconId_());
        insert->BindInt(5, created);
        insert->BindInt(6, modified);
        insert->BindText(7, item.Author_());
        insert->BindInt(8, static_cast<int32_t>(item.Status_()));
        insert->BindText(9, item.DataType_());
        insert->BindInt(10, item.SortingOrder_());
        insert->BindInt(11, static_cast<int64_t>(maxSeq) + 1);
        insert.Done();
    }

    // ItemId is the INTEGER PRIMARY KEY and thus the rowid, so the last rowid is the new item's
    // id. It must be read before anything else is inserted on this connection.
    item.ItemId_() = CDbUtil::LastInsertRowId(mConnection);
    KV_LOG(LOG_DEBUG) << "New item id = " << item.ItemId_();
    item.SeqNumber_() = maxSeq + 1;

    // The row is made even when the item has no data, because WriteItem later only updates Blobs
    // and would find nothing to change. The parameters are bound by number, so ?2 standing first
    // in the text does not matter.
    const CKeptRun blob(mOwner.KeptStatement(L"INSERT INTO Blobs (ItemId, TheData) VALUES (?2, ?1)"));
    blob->BindBlob(1, item.Data_(), true);
    blob->BindInt(2, item.ItemId_());
    blob.Done();
}

void CDbItems::ReadItem(uint32_t itemId, IItem& item, int32_t readMask)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbItems::ReadItem", L"itemId=" + std::to_wstring(itemId));
    CDbItems_Seq::ReadItem(itemId, item, readMask);
}

// All checks come first, then the revision, then the Items row and last the blob. The revision
// argument is filled only if createRevision is set and the mask has WRITE_BLOB; otherwise it stays
// as the caller passed it.
void CDbItems::WriteItem(const IItem& item, int32_t writeMask, bool createRevision, IItem& revision)
{
    KV_DETAIL_ENTRY_ARGS("Korvel::CDbItems::WriteItem", L"item.ItemId_()=" + std::to_wstring(item.ItemId_()) +
                                                     L", writeMask=" + std::to_wstring(writeMask) +
                                                     L", createRevision=" + (createRevision ? L"1" : L"0"));
    if (item.ItemId_() == 0)
        KV_RAISE(Result(ERR_ROOT));
    // 511 is the sum of the nine bits from 0x1 to 0x100, so 512 is the first value with a bit
    // beyond them.
    if (writeMask == 0 || writeMask >= 512)
        KV_RAISE(Result(ERR_WRITE_MASK));
    // The parent is checked but not written: no statement here changes ParentId, so this method
    // cannot move an item.
    if (item.ParentId_() != 0 && !Exists(item.ParentId_()))
        KV_RAISE(Result(ERR_PARENT_NOT_FOUND));
    // A write to an item purged meanwhile (by another window or program) would change no row and still
    // report success, and the caller would take its edits for saved.
    if (!Exists(item.ItemId_()))
        KV_RAISE(Result(ERR_NOT_FOUND));
    // Must run before the updates, since the revision is a copy of what the file still holds.
    // After them it would keep the new state instead of the old one.
    if (createRevision && (writeMask & WRITE_BLOB))
        CreateRevision(item, revision);
    // Placed after CreateRevision, so a simulated failure strikes when the revision is already
    // inserted but the item is not yet changed.
    if (CSimErrors::Instance().GetSimulateErrorOn(CSimErrors::ITEMS_TABLE_WRITE))
        KV_RAISE(Result(ERR_SIMULATED));
    if (writeMask & ITEMS_TABLE_BITS)
    {
        // The columns must exist before the UPDATE that names them is prepared.
        const std::wstring columns = AddMissingColumns(writeMask);
        if (!columns.empty())
            CDbUtil::ExecSql(columns, mConnection);
        // Kept per mask with the values bound: every save writes its item this way.
        const UpdateStatement update = GenerateUpdateQuery(item, writeMask);
        const CKeptRun run(mOwner.KeptStatement(update.sql));
        for (size_t i = 0; i < update.values.size(); ++i)
        {
            // SQLite counts parameters from 1, so values[0] goes to ?1.
            const int32_t parameter = static_cast<int32_t>(i + 1);
            if (const auto* number = std::get_if<int64_t>(&update.values[i]))
                run->BindInt(parameter, *number);
            else
                run->BindText(parameter, std::get<std::wstring>(update.values[i]));
        }
        run.Done();
    }
    if (writeMask & WRITE_BLOB)
    {
        const CKeptRun update(mOwner.KeptStatement(L"UPDATE Blobs SET TheData=?1 WHERE ItemId=?2"));
        update->BindBlob(1, item.Data_(), false);
        update->BindInt(2, item.ItemId_());
        update.Done();
    }
}

// Copies the stored item into a new child of that item: the revision of item 7 gets parent 7, the
// status REVISION and an id of its own from AddItem. The caller's new title or data does not enter
// the copy; only its times may.
void CDbItems::CreateRevision(const IItem& item, IItem& revision)
{
    KV_ENTRY_ARGS("Korvel::CDbItems::CreateRevision", L"item.ItemId_()=" + std::to_wstring(item.ItemId_()));
    ReadItem(item.ItemId_(), revision, -1);
    // Both times must be set to be used. If either is 0, both are taken from the file, because
    // AddItem would replace a 0 with the current time and the revision would look newer than the
    // state it keeps.
    if (item.TimeCreated_() != 0 && item.TimeModified_() != 0)
    {
        revision.TimeCreated_() = item.TimeCreated_();
        revision.TimeModified_() = item.TimeModified_();
    }
    else
    {
        KV_LOG(LOG_DETAIL) << "Reading original crea. and mod.time";
        // A separate item keeps this second read from touching the copy already in revision. Read
        // masks have their own bits: 0x2 fetches the times here, while as a write bit it means the
        // formatting.
        Item stored;
        ReadItem(item.ItemId_(), stored, 0x2);
        revision.TimeCreated_() = stored.TimeCreated_();
        revision.TimeModified_() = stored.TimeModified_();
    }
    revision.Status_() = IItem::REVISION;
    // Cleared so that the revision does not carry the id of its source if AddItem raises before
    // assigning a new one.
    revision.ItemId_() = 0;
    revision.ParentId_() = item.ItemId_();
    AddItem(revision);
    KV_LOG(LOG_DETAIL) << "Created revision with id " << revision.ItemId_();
}

// Sets the icon to 0 in all items that use it, in one statement and without touching their
// modification times.
void CDbItems::RemoveIcon(uint32_t iconId)
{
    KV_ENTRY_ARGS("Korvel::CDbItems::RemoveIcon", L"iconId=" + std::to_wstring(iconId));
    CDbUtil::ExecSql(L"UPDATE Items SET Icon=0 WHERE Icon=" + std::to_wstring(iconId), mConnection);
}

// Lists the columns the file really has, so an older file without IsTemplate or SortingOrder does
// not report them. Entries are appended; what info already holds stays.
void CDbItems::GetAttrInfo(std::vector<CDbBackend::AttrInfo>& info)
{
    KV_ENTRY("Korvel::CDbItems::GetAttrInfo");
    for (const wchar_t* table : {L"Items", L"Blobs"})
    {
        for (const CDbUtil::TableColumn& column : CDbUtil::ReadTableColumns(table, mConnection))
        {
            CDbBackend::AttrInfo attr;
            attr.mColumn = column.name;
            attr.mType = CDbBackend::AttrInfo::TypeFromString(column.type);
            attr.mTable = table;
            // SQLite ignores case in column names and a file may spell them differently, so they
            // are compared in lower case. The reported mColumn keeps the file's spelling.
            const std::wstring name = ToLowerText(attr.mColumn);
            // The sequence number is left out, and the ItemId of Blobs repeats the one already
            // listed from Items.
            if (name == L"seqnumber" || (name == L"itemid" && std::wstring(table) == L"Blobs"))
                continue;
            // The schema declares these columns as plain INTEGER, so the declared type cannot tell
            // a date or a flag from a number and the name has to decide.
            if (name == L"timemodified" || name == L"timecreated")
                attr.mType = CDbBackend::AttrInfo::TYPE_DATE_TIME;
            else if (name == L"istemplate")
                attr.mType = CDbBackend::AttrInfo::TYPE_BOOL;
            else if (name == L"sortingorder")
                attr.mType = CDbBackend::AttrInfo::TYPE_SORTING_ORDER;
            info.push_back(attr);
        }
    }
}

// Id 0, the root, has no row and passes to the base class unchecked; any other id must exist. The
// result is that of the base class.
bool CDbItems::ShiftBranch(uint32_t itemId, ShiftMode mode)
{
    KV_ENTRY_ARGS("Korvel::CDbItems::ShiftBranch", L"itemId=" + std::to_wstring(itemId));
    if (itemId != 0 && !CDbUtil::ItemExists(itemId, mConnection))
        KV_RAISE(Result(ERR_NOT_FOUND));
    return CDbItems_Seq::ShiftBranch(itemId, mode);
}

} // namespace Korvel
