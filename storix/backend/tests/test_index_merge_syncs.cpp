// A save of one item whose index write fills a level of the full-text engine's segments merges that
// level (and any level the merge fills in turn) inside its own commit. That merge must not add syncs to
// the save: its pages stay in memory until the commit, which syncs the journal and the file once each
// as any other commit does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "db_backend.h"
#include "records.h"
#include "search_conditions.h"
#include "sqlite_query.h"
#include "sync_counter.h"
#include "temp_dir.h"
#include "utf.h"

using namespace Korvel;
using namespace Korvel::Testing;

namespace
{

// A deterministic text of words from a vocabulary large enough that the index's segments hold many
// terms.
class Words
{
public:
    std::wstring Next(size_t count)
    {
        std::wstring text;
        for (size_t i = 0; i < count; ++i)
        {
            mState = mState * 6364136223846793005ULL + 1442695040888963407ULL;
            text += (i ? L" w" : L"w") + std::to_wstring((mState >> 33) % 20000) + L"x";
        }
        return text;
    }

private:
    uint64_t mState = 7;
};

// The number of the full-text table's segments at each level.
std::map<int, int> Levels(CDbBackend& db)
{
    std::map<int, int> levels;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db.GetConnection(), "SELECT level, count(*) FROM FullTextTbl_segdir GROUP BY level",
                       -1, &statement, nullptr);
    while (statement && sqlite3_step(statement) == SQLITE_ROW)
        levels[sqlite3_column_int(statement, 0)] = sqlite3_column_int(statement, 1);
    sqlite3_finalize(statement);
    return levels;
}

std::vector<uint32_t> Found(CDbBackend& db, const std::wstring& word)
{
    std::vector<uint32_t> ids;
    EXPECT_EQ(db.Search(word, ids, FULL_TEXT, IItem::NORMAL, {}).mResult, RESULT_OK);
    return ids;
}

TEST(IndexMergeSyncs, ASaveThatMergesLevelsOfTheIndexSyncsNoMoreThanAPlainSave)
{
    ASSERT_TRUE(SyncCounter::Install()); // before the open: a connection keeps the file layer it opened with
    TempDir dir;
    CDbBackend db;
    ASSERT_EQ(db.OpenDatabase(dir.WFile("merge.kvd"), L"").mResult, RESULT_OK);

    // The index written in many small commits, as imports and day-to-day edits write it: 250 commits
    // leave 15 segments of 16 commits each at level 1 and 10 at level 0, so that a few saves later one
    // save's segment fills level 0, whose merge fills level 1, whose merge rewrites most of the index.
    sqlite3_exec(db.GetConnection(), "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
    Words words;
    std::vector<uint32_t> ids;
    std::wstring lastText;
    for (int commit = 0; commit < 250; ++commit)
    {
        db.GetTransaction().BeginTransaction();
        for (int i = 0; i < 48; ++i)
        {
            Item item;
            item.KeyText_() = L"Note";
            item.FullText_() = words.Next(50);
            lastText = item.FullText_();
            ASSERT_EQ(db.AddItem(item).mResult, RESULT_OK);
            ids.push_back(item.ItemId_());
        }
        db.GetTransaction().Commit();
    }
    sqlite3_exec(db.GetConnection(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    ASSERT_EQ(Levels(db)[1], 15);

    // Saves until one merges level 1; each writes new words into one item, in its own commit.
    uint64_t plainSyncs = 0;
    uint64_t mergingSyncs = 0;
    int merged = -1;
    std::vector<std::pair<uint32_t, std::wstring>> saved;
    for (int save = 0; save < 40 && merged < 0; ++save)
    {
        Item item;
        item.ItemId_() = ids[static_cast<size_t>(save) * 97 % ids.size()];
        item.FullText_() = L"saved" + std::to_wstring(save) + L" " + words.Next(20);
        const int before = Levels(db)[1];
        const uint64_t syncs = SyncCounter::Syncs();
        uint32_t revision = 0;
        ASSERT_EQ(db.WriteItem(item, ItemWrite::kFullText, false, revision).mResult, RESULT_OK);
        const uint64_t used = SyncCounter::Syncs() - syncs;
        saved.emplace_back(item.ItemId_(), L"saved" + std::to_wstring(save));
        if (Levels(db)[1] < before)
        {
            merged = save;
            mergingSyncs = used;
        }
        else if (plainSyncs == 0)
            plainSyncs = used;
    }
    ASSERT_GE(merged, 0) << "no save merged level 1";
    EXPECT_GT(plainSyncs, 0u);
    EXPECT_EQ(mergingSyncs, plainSyncs) << "save " << merged;

    // The merge keeps every text findable: each save's own word, and the words of an item nobody saved.
    for (const auto& [id, word] : saved)
        EXPECT_EQ(Found(db, word), std::vector<uint32_t>{id}) << WideToUtf8(word);
    const std::vector<uint32_t> hits = Found(db, lastText.substr(0, lastText.find(L' ')));
    EXPECT_NE(std::find(hits.begin(), hits.end(), ids.back()), hits.end());
    EXPECT_EQ(db.CloseDatabase().mResult, RESULT_OK);
}

} // namespace
