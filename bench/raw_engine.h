// The same work as the back end's operations, done directly on the engine: the same schema, prepared
// statements with bound values, the index rows keyed by docid. What this design costs at the least,
// beside which the back end's figures are read.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench_content.h"

struct sqlite3;
struct sqlite3_stmt;

namespace Korvel::Bench
{

struct RawRow
{
    int64_t itemId = 0;
    int64_t parentId = 0;
    std::string title;
    std::string formatting;
    int64_t icon = 0;
    int64_t created = 0;
    int64_t modified = 0;
    std::string author;
    int64_t status = 1;
    std::string dataType;
    int64_t sortingOrder = 0;
    int64_t seqNumber = 0;
    std::string data;
    std::string tags;     // stored form
    std::string fullText; // stored form
};

// Inserts the index rows of a back-end file again in reverse item order, with docids that the engine
// chooses, as a program that writes only their ItemId column leaves them, and without the sibling-order
// index that the back end adds.
void RewriteIndexRowsElsewhere(const std::string& path);

class RawDb
{
public:
    // Creates the file with the back end's schema; every failure throws std::runtime_error.
    explicit RawDb(const std::string& path);
    ~RawDb();
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void Begin();
    void Commit();

    // Prepares the texts as the back end stores them, then inserts the four rows.
    uint32_t Add(uint32_t parentId, const ItemText& text, int32_t zeroBlobSize = 0);
    void Read(uint32_t itemId, RawRow& row);
    void WriteTitle(uint32_t itemId, const std::wstring& title);
    void WriteFullText(uint32_t itemId, const std::wstring& fullText);
    // column: "StringsTbl.KeyText", "StringsTbl.Tags" or "FullTextTbl.FullText"; the normal items.
    void Search(const std::string& column, const std::string& match, std::vector<uint32_t>& ids);
    void Children(uint32_t parentId, std::set<uint32_t>& ids);
    // The least a tree row needs: each normal child's id and title.
    void IdsAndTitles(uint32_t parentId, std::vector<std::pair<uint32_t, std::wstring>>& rows);

    // Normal descendants in depth-first sibling order, the root first.
    void Branch(uint32_t rootId, std::vector<uint32_t>& ids);
    // Every descendant of any status, the root included.
    void WholeBranch(uint32_t rootId, std::vector<uint32_t>& ids);
    uint32_t CopyBranch(uint32_t rootId, uint32_t newParent);
    void SetBranchStatus(uint32_t rootId, int32_t status);
    void PurgeBranch(uint32_t rootId);
    // The branch's rows, as a clipboard copy holds them; the root first.
    void ReadBranch(uint32_t rootId, std::vector<RawRow>& rows);
    // Inserts rows read by ReadBranch under the parent with new ids.
    void WriteBranch(const std::vector<RawRow>& rows, uint32_t parentId);

    void BlobWrite(uint32_t itemId, const std::string& chunk, int64_t total);
    void BlobRead(uint32_t itemId, std::string& chunk, int64_t total);

    sqlite3* Db() const { return mDb; }

private:
    sqlite3_stmt* Stmt(const char* sql);
    uint32_t NextSeq(uint32_t parentId);
    uint32_t InsertRow(const RawRow& row, uint32_t parentId, const std::string& keyText, int32_t zeroBlobSize = 0);

    sqlite3* mDb = nullptr;
    std::vector<std::pair<std::string, sqlite3_stmt*>> mStatements;
};

} // namespace Korvel::Bench
